// Waiting for the network in tests: the reads run in real time on threads of their own and
// report through posted messages, so a test runs the loop's passes and, in between, waits
// for the next message (never a fixed sleep).
#pragma once

#include <chrono>
#include <functional>

#include "platform/user/timers.h"

namespace testing_support {

// Runs the loop's passes (user::DoEvents, or a forms application's) until done() holds;
// false when timeoutMs passes first.
inline bool PumpUntil(
    const std::function<bool()>& done, int timeoutMs = 10000,
    const std::function<void()>& pass = [] { user::DoEvents(); }) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pass();
        if (done()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        user::WaitForPostedMessage(left.count());
    }
}

}  // namespace testing_support
