// Asynchronous reads of a location: what a user-control host hands its control when the
// control asks for a download.
//
// Locations: http:// and https:// URLs (fetched with libcurl; certificates and host names
// verified; redirects followed to other http(s) URLs only, up to a limit), file:// URLs
// naming this machine, and plain paths of regular files (relative ones from the working
// directory). Anything else is refused when the read is started.
//
// Threads: a reader's calls and its notifications belong to the user-interface thread. The
// transfers run on one worker thread of the reader, started with its first read; results
// come back as posted messages (user::PostCallback), so they arrive from the message loop
// between other messages and never inside Start. Destroying the reader cancels every read
// and joins the worker: no thread, socket or file of it outlives the reader.
//
// Every failure of a started read (refused connection, unknown host, HTTP status outside
// 200-299, a connection cut short, no data for the no-data timeout, more bytes than the
// ceiling, an unreadable file) becomes a progress of status 0 followed, unless the handler
// cancels the read, by a completion of status 0 with no bytes. With
// rt::kAsyncReadCachedOnFailure, a failed read of a location whose earlier download is in
// the cache completes with those bytes instead (status rt::kAsyncStatusFromCache).
//
// The cache: every complete http(s) download is kept under $XDG_CACHE_HOME/quorl/downloads
// (~/.cache/quorl/downloads when XDG_CACHE_HOME is unset or not absolute), one file per
// location, the oldest dropped first when the whole passes Limits::cacheMaxBytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/usercontrol_host.h"

namespace net {

namespace detail {
class Worker;
}

// The bounds every read keeps to; a read takes those in force when it starts.
struct Limits {
    int64_t maxBytes = int64_t(256) << 20;  // a longer download fails
    int64_t noDataTimeoutMs = 30000;        // silence for this long fails a read
    int maxRedirects = 5;
    int64_t cacheMaxBytes = int64_t(64) << 20;  // the whole cache; a larger download is not kept
    std::string trustedAuthorities;             // a CA file in place of the system's ("" = the system's)
};
Limits CurrentLimits();
// Tests lower the limits and raise them back; the program keeps the defaults.
void SetLimits(const Limits& limits);

// Reads named by property, one at a time per name.
class AsyncReader {
public:
    using Notification = std::function<void(rt::AsyncProperty&)>;
    // Both notifications run on the user-interface thread from the message loop.
    AsyncReader(Notification progress, Notification complete);
    ~AsyncReader();
    AsyncReader(const AsyncReader&) = delete;
    AsyncReader& operator=(const AsyncReader&) = delete;

    // Starts reading `location` under `propertyName`, cancelling a read of that name still
    // running. Raises rt::RuntimeError (5) for a read type other than rt::kAsyncTypeByteArray
    // and for an empty or unreadable kind of location; options other than
    // rt::kAsyncReadCachedOnFailure are ignored.
    void Start(const std::string& location, int32_t asyncType, const std::string& propertyName, int32_t options);
    // The read of that name reports nothing more; no effect when there is none.
    void Cancel(const std::string& propertyName);
    void CancelAll();
    // Whether a read of that name has started and not yet completed or been cancelled.
    bool Pending(const std::string& propertyName) const;

private:
    struct Core;
    std::shared_ptr<Core> core_;
    std::unique_ptr<detail::Worker> worker_;  // from the first Start
};

}  // namespace net
