/*
 * Checks the timer table against a hand-driven clock, so due times are exact and no test sleeps.
 * Timers call Record, which logs the firing and then runs onFire, through which a test changes the
 * table in the middle of a pass. Setting the clock and calling DoEvents makes one late pass, while
 * AdvanceClock stops at each due time on the way. The log and the hook are globals that the
 * fixture resets before each of its tests, and its teardown expects no timer to be left armed.
 */
#include "platform/user/timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One call of the timer procedure with its arguments as received; the defaulted comparison lets a
// test match a whole log at once.
struct Fire {
    HWND window;
    uint32_t message;
    uintptr_t id;
    uint32_t time;
    bool operator==(const Fire&) const = default;
};

// Global because Record is a plain function and has no object to carry state in.
std::vector<Fire> fired;
// What the procedure does when it runs, so a test can re-enter the timer table from inside.
std::function<void(uintptr_t id)> onFire;

void Record(HWND window, uint32_t message, uintptr_t id, uint32_t time) {
    fired.push_back({window, message, id, time});
    // Runs after the entry is logged, so a firing is on record even when the hook kills its timer
    // or destroys its window.
    if (onFire) onFire(id);
}

std::vector<uintptr_t> FiredIds() {
    std::vector<uintptr_t> ids;
    for (const Fire& f : fired) ids.push_back(f.id);
    return ids;
}

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        fired.clear();
        onFire = nullptr;
        // Starting at 1000 makes logged times read as 1000 plus the delay: a 30 ms timer fires at
        // 1030.
        clock.Set(1000);
        user::SetClock(&clock);
        window = user::CreateWindowHandle();
        other = user::CreateWindowHandle();
    }
    void TearDown() override {
        onFire = nullptr;
        // Takes the window's timers with it. A test may have destroyed the window already; a
        // second call just returns false.
        user::DestroyWindowHandle(window);
        user::DestroyWindowHandle(other);
        // Timers without a window are not reached by destroying windows, so they are killed by id.
        for (uintptr_t id : ownIds) user::KillTimer(0, id);
        user::SetClock(nullptr);
        EXPECT_EQ(user::ArmedTimerCount(), 0u);
    }
    user::ManualClock clock;
    HWND window = 0, other = 0;
    std::vector<uintptr_t> ownIds;
};

TEST_F(Timers, RefusesWhatCannotBeArmed) {
    // Failure is reported as 0. A missing procedure, an unknown window and an empty function are
    // each refused, and the count below shows that none left a timer behind.
    EXPECT_EQ(user::SetTimer(window, 5, 10, nullptr), 0u);
    EXPECT_EQ(user::SetTimer(0xDEAD, 5, 10, &Record), 0u);
    EXPECT_EQ(user::SetTimerFunction(window, 5, 10, nullptr), 0u);
    EXPECT_FALSE(user::KillTimer(window, 5));
    EXPECT_EQ(user::ArmedTimerCount(), 0u);
    EXPECT_FALSE(user::IsWindow(0));
    EXPECT_TRUE(user::IsWindow(window));
}

TEST_F(Timers, SameWindowAndIdReplacesTheTimer) {
    EXPECT_EQ(user::SetTimer(window, 7, 100, &Record), 7u);
    EXPECT_EQ(user::SetTimer(window, 7, 30, &Record), 7u);
    EXPECT_EQ(user::SetTimer(other, 7, 50, &Record), 7u);  // another window: a timer of its own
    // The 100 ms timer would not be due within the 60 ms below, so only this count shows that it
    // was replaced and not kept alongside.
    EXPECT_EQ(user::ArmedTimerCount(), 2u);
    user::AdvanceClock(60);
    EXPECT_EQ(fired, (std::vector<Fire>{{window, user::WM_TIMER, 7, 1030},
                                        {other, user::WM_TIMER, 7, 1050},
                                        {window, user::WM_TIMER, 7, 1060}}));
}

TEST_F(Timers, WithoutAWindowTheLoopChoosesTheId) {
    // The requested 5 is not honoured as a key: two requests for it give two timers with different
    // ids.
    uintptr_t a = user::SetTimer(0, 5, 10, &Record);
    uintptr_t b = user::SetTimer(0, 5, 10, &Record);
    ownIds = {a, b};
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(user::SetTimer(0, a, 40, &Record), a);  // its own id replaces its own timer
    EXPECT_EQ(user::ArmedTimerCount(), 2u);
    // Timer a was re-armed for 1040, so only b is due at 1010.
    user::AdvanceClock(10);
    EXPECT_EQ(FiredIds(), std::vector<uintptr_t>{b});
}

TEST_F(Timers, DoEventsFiresEachDueTimerOnceInOrderOfDueTime) {
    user::SetTimer(window, 1, 30, &Record);
    user::SetTimer(window, 2, 10, &Record);
    user::SetTimer(other, 3, 20, &Record);
    user::SetTimer(window, 4, 500, &Record);
    // The dues are 1010 for 2, 1020 for 3 and 1030 for 1. Periods missed while the loop was late
    // are not made up, and the logged time is that of the pass, 1100.
    clock.Set(1100);  // every timer but 4 is overdue by several periods
    EXPECT_EQ(user::DoEvents(), 3);
    EXPECT_EQ(FiredIds(), (std::vector<uintptr_t>{2, 3, 1}));
    EXPECT_EQ(fired[0].time, 1100u);
    EXPECT_EQ(user::DoEvents(), 0);  // re-armed a full period after the pass
    // Timer 2 is next, at 1100 + 10; counting from its old due time would give a different
    // schedule.
    EXPECT_EQ(user::MsUntilNextTimer(), 10);
}

// The platform keeps periods within its limits: a shorter one would let a timer procedure
// take the whole thread, a longer one does not fit its signed millisecond count.
TEST_F(Timers, PeriodsAreKeptBetweenTheMinimumAndTheMaximum) {
    const struct {
        uint32_t askedMs, periodMs;
    } cases[] = {
        {0, user::USER_TIMER_MINIMUM},
        {3, user::USER_TIMER_MINIMUM},
        {user::USER_TIMER_MINIMUM, user::USER_TIMER_MINIMUM},
        {11, 11},
        {user::USER_TIMER_MAXIMUM, user::USER_TIMER_MAXIMUM},
        {0x80000000u, user::USER_TIMER_MAXIMUM},
        {0xFFFFFFFFu, user::USER_TIMER_MAXIMUM},
    };
    for (const auto& c : cases) {
        user::SetTimer(window, 1, c.askedMs, &Record);
        // The clock has not moved since arming, so the time left equals the whole period actually
        // used.
        EXPECT_EQ(user::MsUntilNextTimer(), int64_t(c.periodMs)) << "asked " << c.askedMs;
        user::SetTimerFunction(window, 1, c.askedMs, [] {});
        EXPECT_EQ(user::MsUntilNextTimer(), int64_t(c.periodMs)) << "asked " << c.askedMs << " (function)";
        user::KillTimer(window, 1);
    }
}

// A procedure that changes the timer table while a pass runs.
struct ReentryCase {
    const char* name;
    std::function<void(uintptr_t id, HWND w)> action;  // run when timer 1 fires
    std::vector<uintptr_t> firstPass;                  // ids fired by the pass at 1100
    // Timers repeat, so 1 and 2 both stay armed after a pass unless the action removes them.
    std::size_t armedAfter;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const ReentryCase& c, std::ostream* os) { *os << c.name; }

class TimerReentry : public Timers, public ::testing::WithParamInterface<ReentryCase> {};

TEST_P(TimerReentry, PassSeesTheChange) {
    const ReentryCase& c = GetParam();
    user::SetTimer(window, 1, 10, &Record);
    user::SetTimer(window, 2, 20, &Record);
    // Only timer 1 acts; timer 2 merely shows by firing or not whether the pass noticed the
    // change.
    onFire = [&](uintptr_t id) {
        if (id == 1) c.action(id, window);
    };
    // Both timers, due at 1010 and 1020, are overdue, so one pass has both to run when timer 1
    // makes its change.
    clock.Set(1100);
    user::DoEvents();
    EXPECT_EQ(FiredIds(), c.firstPass);
    EXPECT_EQ(user::ArmedTimerCount(), c.armedAfter);
}

// A due timer that is killed or replaced before its turn is skipped: the new timer 2 is due only
// after 1100. Timers armed during the pass wait as well, even with a 1 ms request, so a procedure
// that re-arms itself cannot loop within a pass.
INSTANTIATE_TEST_SUITE_P(
    Timers, TimerReentry,
    ::testing::Values(
        ReentryCase{"KillsItself", [](uintptr_t id, HWND w) { user::KillTimer(w, id); }, {1, 2}, 1},
        ReentryCase{"KillsTheNextDue", [](uintptr_t, HWND w) { user::KillTimer(w, 2); }, {1}, 1},
        ReentryCase{"ReplacesTheNextDue", [](uintptr_t, HWND w) { user::SetTimer(w, 2, 5, &Record); }, {1}, 2},
        ReentryCase{"ArmsANewTimer", [](uintptr_t, HWND w) { user::SetTimer(w, 3, 1, &Record); }, {1, 2}, 3},
        ReentryCase{"RearmsItself", [](uintptr_t id, HWND w) { user::SetTimer(w, id, 1, &Record); }, {1, 2}, 2},
        ReentryCase{"DestroysTheWindow", [](uintptr_t, HWND w) { user::DestroyWindowHandle(w); }, {1}, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(Timers, AdvanceClockFiresEveryTimerAtItsOwnTime) {
    user::SetTimer(window, 1, 30, &Record);
    user::SetTimer(window, 2, 20, &Record);
    user::AdvanceClock(65);
    std::vector<std::pair<uintptr_t, uint32_t>> seen;
    for (const Fire& f : fired) seen.push_back({f.id, f.time});
    // Both are due at 1060 and each fires there. Timer 2 is next due at 1080, hence the 15 ms left
    // from 1065.
    EXPECT_EQ(seen,
              (std::vector<std::pair<uintptr_t, uint32_t>>{{2, 1020}, {1, 1030}, {2, 1040}, {1, 1060}, {2, 1060}}));
    EXPECT_EQ(clock.NowMs(), 1065u);
    EXPECT_EQ(user::MsUntilNextTimer(), 15);
}

TEST_F(Timers, AdvanceClockFollowsTimersArmedOnTheWay) {
    // One-shot chain: each firing kills itself and arms the next 25 ms on, as a frame timer does.
    onFire = [&](uintptr_t id) {
        // Timers repeat until killed; without this, timer 1 would fire again at 1050.
        user::KillTimer(window, id);
        if (id < 4) user::SetTimer(window, id + 1, 25, &Record);
    };
    user::SetTimer(window, 1, 25, &Record);
    user::AdvanceClock(100);
    std::vector<uint32_t> times;
    for (const Fire& f : fired) times.push_back(f.time);
    EXPECT_EQ(FiredIds(), (std::vector<uintptr_t>{1, 2, 3, 4}));
    EXPECT_EQ(times, (std::vector<uint32_t>{1025, 1050, 1075, 1100}));
    // Timer 4 kills itself and arms no successor, and -1 reports an empty table.
    EXPECT_EQ(user::MsUntilNextTimer(), -1);
}

TEST_F(Timers, DestroyingAWindowKillsOnlyItsTimers) {
    user::SetTimer(window, 1, 10, &Record);
    user::SetTimer(window, 2, 10, &Record);
    user::SetTimer(other, 1, 10, &Record);
    EXPECT_TRUE(user::DestroyWindowHandle(window));
    EXPECT_FALSE(user::IsWindow(window));
    EXPECT_FALSE(user::DestroyWindowHandle(window));
    // The survivor has the same id 1 as a killed timer but belongs to the other window.
    EXPECT_EQ(user::ArmedTimerCount(), 1u);
    EXPECT_EQ(user::SetTimer(window, 3, 10, &Record), 0u);
    user::AdvanceClock(10);
    EXPECT_EQ(fired, (std::vector<Fire>{{other, user::WM_TIMER, 1, 1010}}));
}

TEST_F(Timers, FunctionTimersMayReplaceThemselvesWhileRunning) {
    int runs = 0;
    user::SetTimerFunction(window, 9, 10, [&] {
        ++runs;
        // Replacing the running callable must not destroy it under its own feet.
        user::SetTimerFunction(window, 9, 10, [&] { runs += 100; });
    });
    user::AdvanceClock(20);
    // The first callable runs once at 1010 and adds 1; its replacement runs at 1020 and adds 100.
    // Had the original stayed, the sum would be 2.
    EXPECT_EQ(runs, 101);
}

// Uses no fixture, because that would install a manual clock.
TEST(TimerClock, SteadyByDefaultAndAdvanceNeedsAManualClock) {
    user::SetClock(nullptr);
    uint64_t a = user::CurrentClock().NowMs();
    // Two reads may fall in the same millisecond, so equal is allowed.
    EXPECT_GE(user::CurrentClock().NowMs(), a);
    EXPECT_THROW(user::AdvanceClock(1), std::logic_error);
    EXPECT_EQ(user::MsUntilNextTimer(), -1);
}

}  // namespace
