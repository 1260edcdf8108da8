// Posted messages: the one way other threads hand work to the user-interface thread.
//
// The queue is the only state here that several threads touch; its mutex is never held while
// a message runs, so a message may post again. The wake hook has a mutex of its own, held
// while the hook runs, so that removing it waits for a call in progress: a display backend
// can clear its hook and then shut down safely.
#include "posted_messages.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/user/timers.h"

namespace user {

namespace {

struct PostedQueue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> messages;
    std::mutex hookMutex;
    std::function<void()> wakeHook;
};

PostedQueue& Queue() {
    static PostedQueue queue;
    return queue;
}

}  // namespace

void PostCallback(std::function<void()> message) {
    if (!message) return;
    PostedQueue& q = Queue();
    bool wasEmpty = false;
    {
        std::lock_guard lock(q.mutex);
        wasEmpty = q.messages.empty();
        q.messages.push_back(std::move(message));
    }
    q.posted.notify_all();
    // A loop only goes to sleep with an empty queue (it looks before it waits), so only the
    // first message of a batch needs to wake it.
    if (!wasEmpty) return;
    std::lock_guard hookLock(q.hookMutex);
    if (q.wakeHook) q.wakeHook();
}

bool HasPostedMessages() {
    PostedQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return !q.messages.empty();
}

bool WaitForPostedMessage(int64_t timeoutMs) {
    PostedQueue& q = Queue();
    std::unique_lock lock(q.mutex);
    auto pending = [&q] { return !q.messages.empty(); };
    if (timeoutMs < 0) {
        q.posted.wait(lock, pending);
        return true;
    }
    return q.posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), pending);
}

void SetWakeHook(std::function<void()> hook) {
    PostedQueue& q = Queue();
    std::lock_guard hookLock(q.hookMutex);
    q.wakeHook = std::move(hook);
}

namespace detail {

std::size_t PostedMessageCount() {
    PostedQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return q.messages.size();
}

int RunPostedMessages(std::size_t count) {
    PostedQueue& q = Queue();
    int ran = 0;
    for (; count > 0; --count) {
        std::function<void()> message;
        {
            std::lock_guard lock(q.mutex);
            if (q.messages.empty()) break;
            message = std::move(q.messages.front());
            q.messages.pop_front();
        }
        message();
        ++ran;
    }
    return ran;
}

}  // namespace detail

}  // namespace user
