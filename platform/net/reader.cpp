// The reader's user-interface side: which read each property name stands for, and the
// delivery of the worker's reports as the host's notifications.
//
// Reports travel as posted messages holding only a weak reference to this side, so a report
// that arrives after the reader is gone, or for a read that was cancelled or replaced in the
// meantime, is dropped unseen.
#include <limits>

#include "net_internal.h"
#include "platform/runtime/errors.h"
#include "platform/user/timers.h"

namespace net {

namespace {

std::mutex g_limitsMutex;
Limits g_limits;

}  // namespace

Limits CurrentLimits() {
    std::lock_guard lock(g_limitsMutex);
    return g_limits;
}

void SetLimits(const Limits& limits) {
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
}

struct AsyncReader::Core {
    struct Read {
        uint64_t id = 0;
        std::shared_ptr<detail::ReadProgress> progress;
    };
    Notification progress, complete;
    std::map<std::string, Read> reads;  // by property name
    uint64_t nextId = 1;
    bool closed = false;

    std::map<std::string, Read>::iterator Find(uint64_t id) {
        for (auto it = reads.begin(); it != reads.end(); ++it)
            if (it->second.id == id) return it;
        return reads.end();
    }
    // Forgets the read when it is still the one of that name; false when it is not.
    bool Forget(const std::string& name, uint64_t id) {
        auto it = reads.find(name);
        if (it == reads.end() || it->second.id != id) return false;
        reads.erase(it);
        return true;
    }
    void Deliver(detail::Report& report);
    void DeliverFailure(const std::string& name, uint64_t id);
};

void AsyncReader::Core::Deliver(detail::Report& report) {
    if (closed) return;
    auto it = Find(report.id);
    if (it == reads.end()) return;
    const std::string name = it->first;
    rt::AsyncProperty property;
    property.PropertyName = name;
    switch (report.kind) {
    case detail::Report::Progress: {
        it->second.progress->reportQueued.store(false);
        const int64_t received = it->second.progress->received.load();
        property.BytesMax = int32_t(std::min<int64_t>(received, std::numeric_limits<int32_t>::max()));
        property.StatusCode = rt::kAsyncStatusReceiving;
        progress(property);
        return;
    }
    case detail::Report::Complete:
        // Forgotten first: the handler may start the next read under the same name.
        reads.erase(it);
        property.BytesMax = int32_t(report.bytes.size());  // within Limits::maxBytes
        property.Value = rt::ByteArray::Adopt(std::move(report.bytes), 0);
        property.StatusCode = report.status;
        complete(property);
        return;
    case detail::Report::Failed: DeliverFailure(name, report.id); return;
    }
}

void AsyncReader::Core::DeliverFailure(const std::string& name, uint64_t id) {
    rt::AsyncProperty property;
    property.PropertyName = name;
    property.StatusCode = rt::kAsyncStatusFailed;
    try {
        progress(property);
    } catch (...) {
        Forget(name, id);
        throw;
    }
    // A handler that cancelled the read (or started another of that name) hears no more.
    if (closed || !Forget(name, id)) return;
    rt::AsyncProperty ended;
    ended.PropertyName = name;
    ended.StatusCode = rt::kAsyncStatusFailed;
    complete(ended);
}

AsyncReader::AsyncReader(Notification progress, Notification complete) : core_(std::make_shared<Core>()) {
    core_->progress = std::move(progress);
    core_->complete = std::move(complete);
}

AsyncReader::~AsyncReader() {
    core_->closed = true;
    CancelAll();
    worker_.reset();
}

void AsyncReader::Start(const std::string& location, int32_t asyncType, const std::string& propertyName,
                        int32_t options) {
    if (asyncType != rt::kAsyncTypeByteArray)
        throw rt::RuntimeError(rt::kErrInvalidCall, "AsyncRead", "Invalid procedure call or argument: read type");
    detail::Location parsed = detail::ParseLocation(location);
    // No two reads of one name: the later replaces the earlier.
    Cancel(propertyName);
    if (!worker_) {
        std::weak_ptr<Core> weak = core_;
        worker_ = std::make_unique<detail::Worker>([weak](detail::Report&& report) {
            auto boxed = std::make_shared<detail::Report>(std::move(report));
            user::PostCallback([weak, boxed] {
                if (std::shared_ptr<Core> core = weak.lock()) core->Deliver(*boxed);
            });
        });
    }
    detail::ReadSpec spec;
    spec.id = core_->nextId++;
    spec.options = options;
    spec.limits = CurrentLimits();
    if (parsed.kind == detail::Location::Http) spec.cacheDir = detail::CacheDirectory();
    spec.location = std::move(parsed);
    spec.progress = std::make_shared<detail::ReadProgress>();
    core_->reads[propertyName] = Core::Read{spec.id, spec.progress};
    worker_->Start(std::move(spec));
}

void AsyncReader::Cancel(const std::string& propertyName) {
    auto it = core_->reads.find(propertyName);
    if (it == core_->reads.end()) return;
    if (worker_) worker_->Cancel(it->second.id);
    core_->reads.erase(it);
}

void AsyncReader::CancelAll() {
    for (const auto& [name, read] : core_->reads)
        if (worker_) worker_->Cancel(read.id);
    core_->reads.clear();
}

bool AsyncReader::Pending(const std::string& propertyName) const { return core_->reads.count(propertyName) != 0; }

}  // namespace net
