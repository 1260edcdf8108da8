// Windows as timer anchors, window timers and the message loop's timer pass.
//
// Timers live in one table keyed by (window, id). A timer that fires is re-armed for its next
// period before its procedure runs, so a procedure that kills or replaces its own timer has
// the last word. Each timer carries a serial number that changes whenever it is set, so a
// pass never fires a timer that was replaced or re-created after the pass began.
#include "platform/user/timers.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "posted_messages.h"

namespace user {

namespace {

class SteadyClock : public Clock {
public:
    uint64_t NowMs() override {
        auto elapsed = std::chrono::steady_clock::now() - start_;
        return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

using TimerKey = std::pair<HWND, uintptr_t>;

struct Timer {
    uint64_t due = 0;
    uint32_t periodMs = 1;
    uint64_t serial = 0;
    TIMERPROC proc = nullptr;
    std::shared_ptr<std::function<void()>> fn;  // shared: a procedure may replace its own timer
};

struct TimerState {
    SteadyClock steady;
    Clock* clock = nullptr;
    std::set<HWND> windows;
    HWND nextWindow = 0x10000;
    uintptr_t nextOwnId = 0x7000;  // ids chosen for timers without a window
    uint64_t nextSerial = 1;
    std::map<TimerKey, Timer> timers;
};

TimerState& State() {
    static TimerState state;
    return state;
}

uint64_t Now() { return CurrentClock().NowMs(); }

uintptr_t OwnIdFor(TimerState& s, uintptr_t id) {
    if (id != 0 && s.timers.count({0, id})) return id;  // replaces the caller's own timer
    while (s.nextOwnId == 0 || s.timers.count({0, s.nextOwnId})) ++s.nextOwnId;
    return s.nextOwnId++;
}

uintptr_t Arm(HWND window, uintptr_t id, uint32_t elapseMs, TIMERPROC proc, std::function<void()> fn) {
    TimerState& s = State();
    if (window != 0 && !s.windows.count(window)) return 0;
    if (window == 0) id = OwnIdFor(s, id);
    Timer t;
    t.periodMs = std::clamp(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    t.due = Now() + t.periodMs;
    t.serial = s.nextSerial++;
    t.proc = proc;
    if (fn) t.fn = std::make_shared<std::function<void()>>(std::move(fn));
    s.timers[{window, id}] = std::move(t);
    return id;
}

struct DueTimer {
    uint64_t due, serial;
    TimerKey key;
};

// Earlier due time first; among equal due times, the one armed first.
bool FiresBefore(const DueTimer& a, const DueTimer& b) { return std::tie(a.due, a.serial) < std::tie(b.due, b.serial); }

// Fires the timer if it is still the one that was found due; true when it fired.
bool FireIfCurrent(const DueTimer& d, uint64_t now) {
    TimerState& s = State();
    auto it = s.timers.find(d.key);
    if (it == s.timers.end() || it->second.serial != d.serial || it->second.due > now) return false;
    Timer& t = it->second;
    t.due = now + t.periodMs;
    TIMERPROC proc = t.proc;
    std::shared_ptr<std::function<void()>> fn = t.fn;  // keeps the callable alive while it runs
    if (proc)
        proc(d.key.first, WM_TIMER, d.key.second, uint32_t(now));
    else if (fn)
        (*fn)();
    return true;
}

// Timers due at `now`, in firing order.
std::vector<DueTimer> DueAt(uint64_t now) {
    std::vector<DueTimer> due;
    for (const auto& [key, t] : State().timers)
        if (t.due <= now) due.push_back({t.due, t.serial, key});
    std::sort(due.begin(), due.end(), FiresBefore);
    return due;
}

// The first timer to fire among those due at or before `limit`, if any.
bool EarliestDue(uint64_t limit, DueTimer& out) {
    bool found = false;
    for (const auto& [key, t] : State().timers) {
        const DueTimer candidate{t.due, t.serial, key};
        if (t.due > limit || (found && !FiresBefore(candidate, out))) continue;
        out = candidate;
        found = true;
    }
    return found;
}

}  // namespace

void SetClock(Clock* clock) { State().clock = clock; }

Clock& CurrentClock() {
    TimerState& s = State();
    return s.clock ? *s.clock : s.steady;
}

HWND CreateWindowHandle() {
    TimerState& s = State();
    HWND w = s.nextWindow++;
    s.windows.insert(w);
    return w;
}

bool DestroyWindowHandle(HWND window) {
    TimerState& s = State();
    if (!s.windows.erase(window)) return false;
    std::erase_if(s.timers, [window](const auto& entry) { return entry.first.first == window; });
    return true;
}

bool IsWindow(HWND window) { return window != 0 && State().windows.count(window) != 0; }

uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t elapseMs, TIMERPROC proc) {
    if (!proc) return 0;
    return Arm(window, id, elapseMs, proc, nullptr);
}

uintptr_t SetTimerFunction(HWND window, uintptr_t id, uint32_t elapseMs, std::function<void()> fn) {
    if (!fn) return 0;
    return Arm(window, id, elapseMs, nullptr, std::move(fn));
}

bool KillTimer(HWND window, uintptr_t id) { return State().timers.erase({window, id}) != 0; }

std::size_t ArmedTimerCount() { return State().timers.size(); }

int DoEvents() {
    const std::size_t posted = detail::PostedMessageCount();  // those that a timer posts wait
    uint64_t now = Now();
    int fired = 0;
    for (const DueTimer& d : DueAt(now)) fired += FireIfCurrent(d, now);
    return fired + detail::RunPostedMessages(posted);
}

void AdvanceClock(uint64_t ms) {
    auto* manual = dynamic_cast<ManualClock*>(&CurrentClock());
    if (!manual) throw std::logic_error("AdvanceClock needs a ManualClock installed with SetClock");
    uint64_t target = manual->NowMs() + ms;
    DueTimer next{};
    while (EarliestDue(target, next)) {
        manual->Set(std::max(manual->NowMs(), next.due));
        FireIfCurrent(next, manual->NowMs());
    }
    manual->Set(target);
}

int64_t MsUntilNextTimer() {
    DueTimer next{};
    if (!EarliestDue(UINT64_MAX, next)) return -1;
    const uint64_t now = Now();
    return next.due <= now ? 0 : int64_t(next.due - now);
}

}  // namespace user
