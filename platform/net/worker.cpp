// The worker thread: every transfer of one reader in one libcurl multi handle, plus the file
// reads, in a loop that sleeps in curl_multi_poll until a socket is ready, the next libcurl
// timeout or no-data deadline comes, or the user-interface thread wakes it with a command.
//
// The user-interface thread only queues commands (start, cancel, stop) and wakes the loop;
// it never waits on the network. Every libcurl handle is made, used and freed here, except
// the multi handle, which outlives the thread so that a wake-up can never reach a freed one.
#include <algorithm>
#include <climits>

#include "net_internal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/usercontrol_host.h"

namespace net::detail {

namespace {

// How long the loop sleeps with nothing to do; a command wakes it sooner.
constexpr int kIdleWaitMs = 60 * 60 * 1000;

}  // namespace

bool Transfer::Append(const void* data, std::size_t n) {
    Heard();
    if (int64_t(body.size()) + int64_t(n) > spec.limits.maxBytes) {
        tooLarge = true;
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    body.insert(body.end(), bytes, bytes + n);
    spec.progress->received.store(int64_t(body.size()));
    if (!spec.progress->reportQueued.exchange(true)) (*sink)(Report{Report::Progress, spec.id, {}, 0});
    return true;
}

Worker::Worker(ReportSink sink) : sink_(std::move(sink)) {
    GlobalCurlInit();
    multi_ = curl_multi_init();
    if (!multi_) throw rt::RuntimeError(rt::kErrOutOfMemory, "AsyncRead", "Out of memory");
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        curl_multi_cleanup(multi_);
        throw rt::RuntimeError(rt::kErrOutOfMemory, "AsyncRead", "Out of memory");
    }
}

Worker::~Worker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
}

void Worker::Start(ReadSpec spec) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(Command{std::move(spec), 0});
    }
    curl_multi_wakeup(multi_);
}

void Worker::Cancel(uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(Command{ReadSpec{}, id});
    }
    curl_multi_wakeup(multi_);
}

bool Worker::TakeCommands(std::deque<Command>& into) {
    std::lock_guard lock(mutex_);
    into.swap(commands_);
    return !stopping_;
}

void Worker::Run() {
    std::deque<Command> commands;
    while (TakeCommands(commands)) {
        for (Command& c : commands) {
            if (c.spec.id != 0)
                Begin(std::move(c.spec));
            else
                Drop(c.cancelId);
        }
        commands.clear();
        int running = 0;
        curl_multi_perform(multi_, &running);
        CollectDoneHttp();
        StepFiles();
        const SteadyTime now = std::chrono::steady_clock::now();
        FailSilent(now);
        curl_multi_poll(multi_, nullptr, 0, NextWaitMs(now), nullptr);
    }
    // Stopped: nothing more is reported.
    while (!transfers_.empty()) Drop(transfers_.begin()->first);
}

void Worker::Begin(ReadSpec&& spec) {
    auto t = std::make_unique<Transfer>();
    t->spec = std::move(spec);
    t->sink = &sink_;
    t->Heard();
    const uint64_t id = t->spec.id;
    Transfer& transfer = *t;
    transfers_[id] = std::move(t);
    if (transfer.spec.location.kind == Location::Http) {
        if (!OpenHttp(transfer) || curl_multi_add_handle(multi_, transfer.easy) != CURLM_OK) Finish(id, false);
    } else if (!OpenFile(transfer)) {
        Finish(id, false);
    }
}

void Worker::Close(Transfer& t) {
    if (t.easy) curl_multi_remove_handle(multi_, t.easy);
    CloseHttp(t);
    CloseFile(t);
}

void Worker::Drop(uint64_t id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Close(*it->second);
    transfers_.erase(it);
}

void Worker::Succeed(Transfer& t) {
    // The cache is written after the hand-over, from a copy, so that the disk write here and
    // the load on the user-interface thread run side by side.
    std::vector<uint8_t> kept;
    const bool keep = !t.spec.cacheDir.empty() && !t.body.empty() &&
                      CacheEntrySize(t.spec.location.text, t.body.size()) <= t.spec.limits.cacheMaxBytes;
    if (keep) kept = t.body;
    sink_(Report{Report::Complete, t.spec.id, std::move(t.body), rt::kAsyncStatusComplete});
    if (keep) StoreCached(t.spec.cacheDir, t.spec.location.text, kept, t.spec.limits.cacheMaxBytes);
}

void Worker::Fail(Transfer& t) {
    std::vector<uint8_t> cached;
    if ((t.spec.options & rt::kAsyncReadCachedOnFailure) &&
        LoadCached(t.spec.cacheDir, t.spec.location.text, t.spec.limits.maxBytes, cached)) {
        sink_(Report{Report::Complete, t.spec.id, std::move(cached), rt::kAsyncStatusFromCache});
        return;
    }
    sink_(Report{Report::Failed, t.spec.id, {}, rt::kAsyncStatusFailed});
}

void Worker::Finish(uint64_t id, bool succeeded) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Transfer& t = *it->second;
    // The connection and the file are given up before the report, so that nothing of the
    // read is open once the user-interface thread hears of its end.
    Close(t);
    if (succeeded)
        Succeed(t);
    else
        Fail(t);
    transfers_.erase(it);
}

void Worker::CollectDoneHttp() {
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
        if (!t) continue;
        Finish(t->spec.id, HttpSucceeded(*t, m->data.result));
    }
}

void Worker::StepFiles() {
    std::vector<std::pair<uint64_t, bool>> ended;
    for (auto& [id, t] : transfers_) {
        if (t->fd < 0) continue;
        const FileStep step = ReadFileChunk(*t);
        if (step != FileStep::More) ended.emplace_back(id, step == FileStep::Done);
    }
    for (auto [id, succeeded] : ended) Finish(id, succeeded);
}

void Worker::FailSilent(SteadyTime now) {
    std::vector<uint64_t> silent;
    for (auto& [id, t] : transfers_)
        if (t->easy && now - t->lastData >= std::chrono::milliseconds(t->spec.limits.noDataTimeoutMs))
            silent.push_back(id);
    for (uint64_t id : silent) Finish(id, false);
}

int Worker::NextWaitMs(SteadyTime now) {
    int64_t wait = kIdleWaitMs;
    long curlWait = -1;
    curl_multi_timeout(multi_, &curlWait);
    if (curlWait >= 0) wait = std::min<int64_t>(wait, curlWait);
    for (auto& [id, t] : transfers_) {
        if (t->fd >= 0) return 0;  // a file has more to read
        const auto deadline = t->lastData + std::chrono::milliseconds(t->spec.limits.noDataTimeoutMs);
        const int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        wait = std::min<int64_t>(wait, std::max<int64_t>(left + 1, 0));
    }
    return int(std::clamp<int64_t>(wait, 0, INT_MAX));
}

}  // namespace net::detail
