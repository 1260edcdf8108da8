// Windows, window timers and the message loop.
//
// A window here is a handle that timers can be bound to. SetTimer(window, id, ms, proc)
// replaces a timer with the same window and id; a due timer calls proc(window, WM_TIMER, id,
// time) from the message loop, on the one user-interface thread, again and again every ms
// until KillTimer. Due timers fire in order of their due time. The loop reads time from a
// clock: the steady clock in the program, a manual clock in tests, so that no test sleeps.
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
// once. Returns how many fired.
int DoEvents();
// Advances the manual clock to now + ms, firing every timer that falls due on the way, in
// order, each at its own time (a timer due again within the span fires again).
void AdvanceClock(uint64_t ms);
// Milliseconds until the next timer is due, or -1 when none is armed.
int64_t MsUntilNextTimer();

}  // namespace user
