/*
 * Serves scripted HTTP responses on the loopback address, so that tests can play slow, broken or
 * endless servers against a client. One thread accepts connections and starts a thread for each,
 * which reads a single request, runs the handler routed to its path and closes. The mutex guards
 * the routes, counters, open sockets and thread list, and the condition variable announces
 * releases, closed connections and the stop. Stopping also writes a byte to a pipe that every poll
 * watches; no poller reads it, so it stays readable and wakes them all.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testing_support {

namespace {

// Each extra header must bring its own line end, as only the blank line that closes the head is
// added after them.
std::string Head(int status, std::size_t length, const std::string& extraHeaders) {
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n";
}

}  // namespace

// ---- Exchange ----

bool HttpServer::Exchange::Send(std::string_view bytes) {
    // A send may take only part of the bytes, so it repeats from where the last one ended.
    // MSG_NOSIGNAL turns a vanished client into an error return; otherwise SIGPIPE would end the
    // test process.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // Ends a long transfer once the server stops, even if the client keeps reading. A send
        // that is blocked at that moment is woken by the socket shutdown in Stop().
        if (n <= 0 || server_.Stopping()) return false;
        done += std::size_t(n);
    }
    return true;
}

bool HttpServer::Exchange::Send(const std::vector<uint8_t>& bytes) {
    return Send(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Content-Length comes from the body's real size; handlers that need a false or absent length send
// their own head.
bool HttpServer::Exchange::Respond(int status, const std::vector<uint8_t>& body, const std::string& extraHeaders) {
    return Send(Head(status, body.size(), extraHeaders)) && Send(body);
}

// Uses up one release per call, counted for this exchange alone, so one Release() lets every
// waiting exchange take a step. Releases made early are not lost: with releases_ at 3 and
// released_ at 1, the next two calls return at once. False means the server is stopping.
bool HttpServer::Exchange::WaitForRelease() {
    std::unique_lock lock(server_.mutex_);
    server_.changed_.wait(lock, [&] { return server_.Stopping() || server_.releases_ > released_; });
    if (server_.Stopping()) return false;
    ++released_;
    return true;
}

// Whatever the client still sends is read and dropped, because its close shows up as a read of 0
// bytes only after that data.
void HttpServer::Exchange::WaitUntilClientGoes() {
    char sink[4096];
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {server_.stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        // Also the path after an interrupted poll, as fds is set up afresh with no events on each
        // round.
        if (fds[0].revents == 0) continue;
        const ssize_t n = recv(fd_, sink, sizeof sink, 0);
        if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
}

// ---- Server ----

HttpServer::HttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at 0, so the system picks a free one and test servers can run side by side;
    // getsockname then tells which.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 64) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("the test server cannot listen");
    port_ = ntohs(address.sin_port);
    // Started last, because the loop uses the listener and the stop pipe at once. Clients that
    // connect before it runs wait in the listen queue.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// The pipe is closed only after Stop() has joined the threads that poll it.
HttpServer::~HttpServer() {
    Stop();
    for (int fd : stopPipe_)
        if (fd >= 0) close(fd);
}

// Can be called while the server runs: a new handler applies to later requests, and one already
// running keeps its own copy.
void HttpServer::Route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
}

std::string HttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Must not be called from a handler, since it joins the thread the handler runs on. Only the first
// call does the work; a later one returns at once.
void HttpServer::Stop() {
    if (stopping_.exchange(true)) return;
    const char stop = 1;
    (void)!write(stopPipe_[1], &stop, 1);
    // A waiter has either seen stopping_ or is asleep on changed_ by the time this lock is
    // taken, so the notice cannot fall between its look and its sleep.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
    // Joined before the sockets are shut down, so that no connection can be added after the sweep
    // below.
    acceptThread_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        // Only fds still open are shut down: a connection's thread takes its fd out of the set
        // under this lock before closing it, so no number reused by anyone else is touched.
        for (int fd : open_) shutdown(fd, SHUT_RDWR);
        // The threads are moved out and joined without the lock, because each needs it to take its
        // socket out of open_ before it can end.
        connections.swap(connections_);
    }
    for (std::thread& t : connections) t.join();
    close(listener_);
    listener_ = -1;
}

void HttpServer::Release() {
    {
        std::lock_guard lock(mutex_);
        ++releases_;
    }
    changed_.notify_all();
}

int HttpServer::Requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
}

// Counts accepted connections only; a client still in the listen queue is not included.
int HttpServer::OpenConnections() const {
    std::lock_guard lock(mutex_);
    return int(open_.size());
}

// Returns true at once when nothing is open, and false if a connection is still open when the time
// is up.
bool HttpServer::WaitForNoConnections(int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return open_.empty(); });
}

void HttpServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (!fds[0].revents) continue;
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept, such as a client that left the queue, does not end the server.
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        // Recorded before the thread starts and under the same lock, so Stop() finds both the
        // socket and its thread.
        open_.insert(fd);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void HttpServer::Serve(int fd) {
    // The request: its first line is all a route needs.
    std::string request;
    char buffer[4096];
    // Reads up to the blank line that ends the headers, or until about 64 KiB have come in. A
    // request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, std::size_t(n));
    }
    // In "GET /x HTTP/1.1" the spaces are at 3 and 6, which gives the method GET and the path /x.
    // A query string stays part of the path and must match the route too.
    const std::size_t firstSpace = request.find(' ');
    const std::size_t secondSpace = request.find(' ', firstSpace + 1);
    if (!Stopping() && firstSpace != std::string::npos && secondSpace != std::string::npos) {
        Request r{request.substr(0, firstSpace), request.substr(firstSpace + 1, secondSpace - firstSpace - 1)};
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            // Counted before the handler runs, and for paths without a route too, so a test can
            // see a request whose answer is still held back.
            ++requests_[r.path];
            auto it = routes_.find(r.path);
            // Copied so that the handler runs without the lock: it may take long, and
            // WaitForRelease() locks the same mutex.
            if (it != routes_.end()) handler = it->second;
        }
        Exchange exchange(*this, fd, r);
        if (handler)
            handler(exchange);
        else
            exchange.Respond(404, {});
    }
    // Tells the client that the response is over, which is how a body without a Content-Length
    // ends.
    shutdown(fd, SHUT_WR);
    {
        std::lock_guard lock(mutex_);
        open_.erase(fd);
        close(fd);
    }
    changed_.notify_all();
}

// ---- Ready-made handlers ----

HttpServer::Handler HttpServer::Body(std::vector<uint8_t> body) {
    return [body = std::move(body)](Exchange& x) { x.Respond(200, body, "Content-Type: image/gif\r\n"); };
}

HttpServer::Handler HttpServer::Status(int status) {
    return [status](Exchange& x) {
        const std::string text = "status " + std::to_string(status);
        x.Respond(status, std::vector<uint8_t>(text.begin(), text.end()));
    };
}

HttpServer::Handler HttpServer::Redirect(std::string to) {
    return [to = std::move(to)](Exchange& x) { x.Respond(302, {}, "Location: " + to + "\r\n"); };
}

// The head promises the whole body: with 100 bytes and sent = 40, the client is told 100, gets 40
// and then sees the connection close.
HttpServer::Handler HttpServer::CutShort(std::vector<uint8_t> body, std::size_t sent) {
    return [body = std::move(body), sent](Exchange& x) {
        x.Send(Head(200, body.size(), "")) &&
            x.Send(std::string_view(reinterpret_cast<const char*>(body.data()), std::min(sent, body.size())));
    };
}

// The head goes out as given, so it can stop in the middle of a header. The connection then stays
// silent until the client leaves or the server stops.
HttpServer::Handler HttpServer::Stall(std::string head) {
    return [head = std::move(head)](Exchange& x) {
        if (x.Send(head)) x.WaitUntilClientGoes();
    };
}

// Has no Content-Length, so the client cannot tell the size beforehand. The loop ends when a send
// fails or the server stops.
HttpServer::Handler HttpServer::Endless() {
    return [](Exchange& x) {
        if (!x.Send("HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nConnection: close\r\n\r\nGIF89a")) return;
        const std::string chunk(64 * 1024, 'x');
        while (x.Send(chunk)) {
        }
    };
}

// The head goes out at once, and each piece of the body waits for a release.
HttpServer::Handler HttpServer::Gated(std::vector<uint8_t> body, std::size_t pieces) {
    return [body = std::move(body), pieces](Exchange& x) {
        if (!x.Send(Head(200, body.size(), "Content-Type: image/gif\r\n"))) return;
        // Rounded up, so the last piece may be shorter: 10 bytes in 4 pieces go out as 3, 3, 3, 1.
        // There can also be fewer pieces than asked for: 10 bytes in 6 give five of 2. pieces must
        // not be 0.
        const std::size_t step = (body.size() + pieces - 1) / pieces;
        for (std::size_t at = 0; at < body.size(); at += step) {
            if (!x.WaitForRelease()) return;
            const std::size_t n = std::min(step, body.size() - at);
            if (!x.Send(std::string_view(reinterpret_cast<const char*>(body.data() + at), n))) return;
        }
    };
}

}  // namespace testing_support
