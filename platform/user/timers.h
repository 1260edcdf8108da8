// Windows, window timers, posted messages and the message loop.
//
// A window here is a handle that timers can be bound to. SetTimer(window, id, ms, proc)
// replaces a timer with the same window and id; a due timer calls proc(window, WM_TIMER, id,
// time) from the message loop, on the one user-interface thread, again and again every ms
// until KillTimer. Due timers fire in order of their due time. The loop reads time from a
// clock: the steady clock in the program, a manual clock in tests, so that no test sleeps.
//
// Other threads reach the user-interface thread only through posted messages: PostCallback
// queues a call that the loop's next pass runs there, after the timers that are due.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/runtime/handles.h"

namespace user {

inline constexpr uint32_t WM_TIMER = 0x0113;
// The shortest and the longest period a timer takes; SetTimer raises or cuts others to these.
inline constexpr uint32_t USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr uint32_t USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// The timer procedure: (window, message, id, milliseconds since the clock's start).
using TIMERPROC = void (*)(HWND, uint32_t, uintptr_t, uint32_t);

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs() = 0;
};

// Time that moves only when a test advances it.
class ManualClock : public Clock {
public:
    uint64_t NowMs() override { return now_; }
    void Set(uint64_t ms) { now_ = ms; }

private:
    uint64_t now_ = 0;
};

// Sets the clock the loop reads (nullptr: the steady clock). Tests install a ManualClock.
void SetClock(Clock* clock);
Clock& CurrentClock();

HWND CreateWindowHandle();
bool DestroyWindowHandle(HWND window);  // kills its timers
bool IsWindow(HWND window);

// Returns id, or 0 when window is not a window or proc is null. With window 0 the loop
// picks an id of its own and returns it. The period is raised to USER_TIMER_MINIMUM and cut
// to USER_TIMER_MAXIMUM.
uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t elapseMs, TIMERPROC proc);
bool KillTimer(HWND window, uintptr_t id);
// A timer whose callback is a C++ function (the forms run time's timer controls use these).
// Its period follows the same limits.
uintptr_t SetTimerFunction(HWND window, uintptr_t id, uint32_t elapseMs, std::function<void()> fn);
std::size_t ArmedTimerCount();

// One pass over pending messages: fires every timer due now, in order of due time, each
// once, then runs the messages that were posted before the pass began, in the order they
// were posted. Returns how many timers and messages ran. A message that raises leaves the
// ones behind it queued for the next pass.
int DoEvents();
// Advances the manual clock to now + ms, firing every timer that falls due on the way, in
// order, each at its own time (a timer due again within the span fires again).
void AdvanceClock(uint64_t ms);
// Milliseconds until the next timer is due, or -1 when none is armed.
int64_t MsUntilNextTimer();

// ---- Posted messages (safe from any thread) ----

// Queues `message` to run on the user-interface thread in a later DoEvents; never inside
// the call that posts it.
void PostCallback(std::function<void()> message);
bool HasPostedMessages();
// Blocks until a message is posted or timeoutMs passes (-1 = no limit); true when one is
// queued. For loops that have no display backend to wait in, such as the tests'.
bool WaitForPostedMessage(int64_t timeoutMs);
// Called from the posting thread whenever a message arrives at an empty queue, so that a
// loop asleep in a display backend's wait wakes up; the hook must be safe from any thread.
// nullptr removes it; once SetWakeHook returns, the previous hook is neither running nor
// called again.
void SetWakeHook(std::function<void()> hook);

}  // namespace user
