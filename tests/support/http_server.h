// A small HTTP server on the loopback interface for tests, run on threads of its own.
//
// Each route is a handler that writes the raw response, so a test can be as wrong as a
// hostile server: lengths that lie, connections cut half way, bodies without end, silence.
// One request per connection ("Connection: close"); a thread per connection, so a stalled
// handler holds up nothing else. Stop() closes the listener and every connection and joins
// every thread; afterwards the port refuses connections.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

class HttpServer {
public:
    struct Request {
        std::string method, path;
    };
    // One request and its connection, as a handler sees it.
    class Exchange {
    public:
        Exchange(HttpServer& server, int fd, Request request)
            : server_(server), fd_(fd), request_(std::move(request)) {}
        const Request& request() const { return request_; }
        // Writes bytes as they are; false once the client or the server has gone.
        bool Send(std::string_view bytes);
        bool Send(const std::vector<uint8_t>& bytes);
        // A whole response with its Content-Length.
        bool Respond(int status, const std::vector<uint8_t>& body, const std::string& extraHeaders = "");
        // Waits for the test's next Release() of this server; false when the server stops.
        bool WaitForRelease();
        // Waits until the client closes the connection or the server stops.
        void WaitUntilClientGoes();

    private:
        HttpServer& server_;
        int fd_;
        Request request_;
        int released_ = 0;  // releases this exchange has used
    };
    using Handler = std::function<void(Exchange&)>;

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void Route(const std::string& path, Handler handler);  // other paths answer 404
    std::string Url(const std::string& path) const;
    int Port() const { return port_; }
    void Stop();

    // Lets every exchange waiting in WaitForRelease take one more step.
    void Release();
    int Requests(const std::string& path) const;
    int OpenConnections() const;
    // Blocks until no connection is open (true) or the timeout passes.
    bool WaitForNoConnections(int timeoutMs) const;

    // ---- Ready-made handlers ----
    static Handler Body(std::vector<uint8_t> body);
    static Handler Status(int status);
    static Handler Redirect(std::string to);
    // Declares the whole body's length, sends the first `sent` bytes and closes.
    static Handler CutShort(std::vector<uint8_t> body, std::size_t sent);
    // Sends `head` (status line, headers, perhaps part of a body) and then nothing more.
    static Handler Stall(std::string head);
    // A body without a length that never ends.
    static Handler Endless();
    // The headers at once, then the body in `pieces` parts, each after a Release().
    static Handler Gated(std::vector<uint8_t> body, std::size_t pieces);

private:
    void AcceptLoop();
    void Serve(int fd);
    bool Stopping() const { return stopping_.load(); }

    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};  // readable once the server stops: wakes every poll
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, Handler> routes_;
    std::map<std::string, int> requests_;
    std::set<int> open_;
    std::vector<std::thread> connections_;
    int releases_ = 0;
};

}  // namespace testing_support
