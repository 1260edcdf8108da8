// The reader's insides (internal): locations, the cache, and the worker that runs the
// transfers.
#pragma once

#ifndef QUORL_INSIDE_PLATFORM_NET
#error "an internal header of its library: include the public header instead"
#endif

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net.h"

namespace net::detail {

// ---- Locations ----

struct Location {
    enum Kind { Http, File } kind = File;
    std::string text;  // as the caller gave it: the cache's key
    std::string url;   // Http: the URL handed to libcurl
    std::string path;  // File: the file's path, percent-decoded
};
// Raises rt::RuntimeError (5) for an empty location, a scheme other than http, https and
// file, a URL that does not parse and a file URL naming another machine.
Location ParseLocation(const std::string& text);

// ---- The cache (safe on any thread; several processes may share it) ----

// The cache's folder from the environment, "" when there is none. Reads the environment:
// call it on the user-interface thread.
std::string CacheDirectory();
// The entry's file for a location.
std::string CacheEntryPath(const std::string& dir, const std::string& location);
// The bytes last kept for `location`; false when none are kept, or more than maxBytes.
bool LoadCached(const std::string& dir, const std::string& location, int64_t maxBytes, std::vector<uint8_t>& bytes);
// The size of the entry that keeps n bytes for `location`.
int64_t CacheEntrySize(const std::string& location, std::size_t n);
// Keeps `bytes` for `location` and drops the oldest entries until the cache holds no more
// than cacheMaxBytes; keeps nothing larger than that. Failures only mean nothing is kept.
void StoreCached(const std::string& dir, const std::string& location, const std::vector<uint8_t>& bytes,
                 int64_t cacheMaxBytes);

// ---- The worker ----

// Shared by a read's worker side and its user-interface side.
struct ReadProgress {
    std::atomic<int64_t> received{0};
    std::atomic<bool> reportQueued{false};  // at most one progress report waits in the queue
};

// A read as the user-interface thread hands it to the worker.
struct ReadSpec {
    uint64_t id = 0;
    Location location;
    int32_t options = 0;
    Limits limits;
    std::string cacheDir;  // "" = no cache; only http(s) reads have one
    std::shared_ptr<ReadProgress> progress;
};

// What the worker hands back.
struct Report {
    enum Kind { Progress, Complete, Failed } kind = Failed;
    uint64_t id = 0;
    std::vector<uint8_t> bytes;  // Complete
    int32_t status = 0;          // Complete: rt::kAsyncStatusComplete or rt::kAsyncStatusFromCache
};
using ReportSink = std::function<void(Report&&)>;  // called on the worker thread

using SteadyTime = std::chrono::steady_clock::time_point;

// One read on the worker.
struct Transfer {
    ReadSpec spec;
    const ReportSink* sink = nullptr;
    std::vector<uint8_t> body;
    SteadyTime lastData;
    bool tooLarge = false;
    CURL* easy = nullptr;  // Http
    int fd = -1;           // File

    // Takes bytes that arrived; false (and tooLarge) when they pass the ceiling.
    bool Append(const void* data, std::size_t n);
    void Heard() { lastData = std::chrono::steady_clock::now(); }
};

// Http transfers (http_transfer.cpp).
void GlobalCurlInit();
CURL* OpenHttp(Transfer& t);  // nullptr when libcurl refuses the options
// Whether a transfer that libcurl finished with `result` delivered the whole resource.
bool HttpSucceeded(Transfer& t, CURLcode result);
void CloseHttp(Transfer& t);

// File transfers (file_transfer.cpp).
bool OpenFile(Transfer& t);  // false: not a regular file that can be opened
enum class FileStep { More, Done, Failed };
FileStep ReadFileChunk(Transfer& t);
void CloseFile(Transfer& t);

class Worker {
public:
    explicit Worker(ReportSink sink);
    ~Worker();  // stops the thread and joins it; every transfer is dropped unreported
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void Start(ReadSpec spec);
    void Cancel(uint64_t id);

private:
    struct Command {
        ReadSpec spec;  // Start when spec.id != 0
        uint64_t cancelId = 0;
    };
    void Run();
    bool TakeCommands(std::deque<Command>& into);  // false when stopping
    void Begin(ReadSpec&& spec);
    void Close(Transfer& t);  // its connection or file, not the record
    void Drop(uint64_t id);
    void Succeed(Transfer& t);
    void Fail(Transfer& t);
    void Finish(uint64_t id, bool succeeded);
    void CollectDoneHttp();
    void StepFiles();
    void FailSilent(SteadyTime now);
    int NextWaitMs(SteadyTime now);

    ReportSink sink_;
    CURLM* multi_ = nullptr;
    std::map<uint64_t, std::unique_ptr<Transfer>> transfers_;  // worker thread only

    std::mutex mutex_;
    std::deque<Command> commands_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace net::detail
