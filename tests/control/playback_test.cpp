// Playback on the manual clock: frame ticks, loops, the delay rule, the Action state machine,
// the deferred build, hide and show, reloads and termination while playing.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "platform/user/timers.h"
#include "support/gif_writer.h"
#include "support/late_bound.h"
#include "support/manual_clock_test.h"
#include "support/raised.h"
#include "support/testable_control.h"

namespace {

using anigif::kActionPause;
using anigif::kActionPlay;
using anigif::kActionRestart;
using anigif::kActionStep;
using anigif::kActionStop;
using anigif::kBuildAtOnce;
using anigif::kBuildDeferred;
using anigif::kDelayNoAutoPlay;
using testing_support::Bytes;
using testing_support::Call;
using testing_support::ErrorOf;
using testing_support::GifWriter;
using testing_support::Grey;
using testing_support::HostedControl;
using testing_support::HostRecord;
using testing_support::Read;
using testing_support::Solid;
using testing_support::Write;

// A 4 x 2 GIF of `delaysCs.size()` frames, frame i solid in grey i.
Bytes Animation(const std::vector<uint16_t>& delaysCs, std::optional<uint16_t> loops = std::nullopt) {
    GifWriter w;
    w.Screen(4, 2).GlobalTable(Grey(4));
    if (loops) w.Loop(*loops);
    for (std::size_t i = 0; i < delaysCs.size(); ++i)
        w.Gce(1, delaysCs[i]).Image(0, 0, 4, 2, Solid(4, 2, uint8_t(i % 4)));
    return w.Trailer().Data();
}

// The two arguments of one FrameChanged event. The defaulted comparison lets whole event sequences
// be checked in a single expectation.
struct Changed {
    int32_t frame;
    bool viaTimer;
    bool operator==(const Changed&) const = default;
};

class PlaybackTest : public testing_support::ManualClockTest {
protected:
    void TearDown() override {
        hosted.reset();
        ManualClockTest::TearDown();
        EXPECT_EQ(user::ArmedTimerCount(), 0u);
    }

    testing_support::TestableAniGIF& Gif() { return *hosted->control; }
    testing_support::TestHost& Host() { return hosted->host; }

    // Loads with the given DelayAnimation; by default it starts playing within the load.
    void Load(const Bytes& gif, int32_t delayMode = kBuildAtOnce) {
        Gif().put_DelayAnimation(delayMode);
        ASSERT_GT(hosted->Load(gif), 0);
        Host().ClearLog();
    }
    void Act(int32_t act) { Gif().put_Action(act); }

    // Paints, notices and other events are skipped, so a sequence can be compared without regard
    // to what was logged in between. The order of the log is kept.
    std::vector<Changed> FrameChanges() const {
        std::vector<Changed> out;
        for (const HostRecord& r : hosted->host.log)
            if (r.kind == HostRecord::Event && r.event == anigif::kEventFrameChanged)
                out.push_back({rt::ToInt32(r.args[0].value), bool(rt::ToBool(r.args[1].value))});
        return out;
    }

    std::unique_ptr<HostedControl> hosted = std::make_unique<HostedControl>();
};

TEST_F(PlaybackTest, TwoLoopsOfThreeFramesEndOnTheLastFrame) {
    Load(Animation({10, 10, 10}, 2));
    ASSERT_EQ(Gif().get_Action(), kActionPlay);
    std::vector<int32_t> shown;
    for (int tick = 0; tick < 6; ++tick) {
        user::AdvanceClock(100);
        shown.push_back(Gif().CurrentFrame);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{2, 3, 1, 2, 3, 3}));
    EXPECT_EQ(FrameChanges(), (std::vector<Changed>{{1, true}, {2, true}, {3, true}, {1, true}, {2, true}, {3, true}}));
    EXPECT_EQ(Host().EventNumbers().back(), anigif::kEventLoopsEnded);
    EXPECT_EQ(Host().PaintCount(), 6);
    EXPECT_EQ(Gif().get_Action(), kActionStop);
    EXPECT_EQ(Gif().get_LoopsRemaining(), 2);
    EXPECT_EQ(user::ArmedTimerCount(), 0u);
    user::AdvanceClock(1000);
    EXPECT_EQ(Gif().CurrentFrame, 3);
}

// A FrameChanged handler runs after the repaint and before the re-arming; on the last loop
// the control is already stopped on the last frame when the handler runs, and LoopsEnded
// comes after it.
TEST_F(PlaybackTest, TickOrderAsAFrameChangedHandlerSeesIt) {
    Load(Animation({10, 10}, 1));
    struct Seen {
        int32_t frame, action, remaining;
        std::size_t armed;
        bool afterPaint;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    Host().onEvent = [&](int32_t number, std::span<rt::EventArg>) {
        if (number != anigif::kEventFrameChanged) return;
        const auto& log = Host().log;
        const bool afterPaint = log.size() >= 2 && log[log.size() - 2].kind == HostRecord::Paint;
        seen.push_back(
            {Gif().CurrentFrame, Gif().get_Action(), Gif().get_LoopsRemaining(), user::ArmedTimerCount(), afterPaint});
    };
    user::AdvanceClock(200);
    Host().onEvent = nullptr;
    EXPECT_EQ(seen, (std::vector<Seen>{{2, kActionPlay, 1, 0, true}, {2, kActionStop, 1, 0, true}}));
    EXPECT_EQ(Host().EventNumbers(),
              (std::vector<int32_t>{anigif::kEventFrameChanged, anigif::kEventFrameChanged, anigif::kEventLoopsEnded}));
    EXPECT_EQ(FrameChanges(), (std::vector<Changed>{{1, true}, {2, true}}));
}

TEST_F(PlaybackTest, ATickThatFindsOneFrameStopsWithNoLoopsLeft) {
    Load(Animation({10, 10, 10}, 2));
    Gif().Frames.ReDimPreserve(1, 1);  // the frames went while the timer was armed
    user::AdvanceClock(100);
    EXPECT_EQ(Gif().get_Action(), kActionStop);
    EXPECT_EQ(Gif().CurrentFrame, 1);
    EXPECT_EQ(Gif().get_LoopsRemaining(), 0);
    EXPECT_EQ(FrameChanges(), (std::vector<Changed>{{1, true}}));
    EXPECT_EQ(Host().EventNumbers().back(), anigif::kEventLoopsEnded);
    EXPECT_EQ(user::ArmedTimerCount(), 0u);
}

TEST_F(PlaybackTest, LoopsZeroPlaysForEver) {
    Load(Animation({5, 5}));
    user::AdvanceClock(50 * 41);
    EXPECT_EQ(Gif().get_Action(), kActionPlay);
    EXPECT_EQ(Gif().CurrentFrame, 2);
    EXPECT_EQ(Gif().get_LoopsRemaining(), 0x7FFFFFFF);
}

TEST_F(PlaybackTest, FrameDelayRule) {
    // clang-format off
    const struct {
        uint16_t delayCs;
        int32_t minFrameDelay, steppedDelay;
        int64_t expectedMs;
    } cases[] = {
        {0, 50, 0, 50},    // no delay of its own: the floor
        {2, 50, 0, 50},    // below the floor
        {12, 50, 0, 120},  // above it
        {12, 200, 0, 200},
        {0, 10, 0, 10},
        {12, 50, 30, 30},  // SteppedDelay replaces every delay and is not floored
        {0, 50, 7, 10},    // not floored by the control, but by the platform's shortest timer
    };
    // clang-format on
    for (const auto& c : cases) {
        hosted = std::make_unique<HostedControl>();
        Gif().put_MinFrameDelay(c.minFrameDelay);
        Gif().put_SteppedDelay(c.steppedDelay);
        Load(Animation({c.delayCs, c.delayCs}));
        EXPECT_EQ(user::MsUntilNextTimer(), c.expectedMs)
            << c.delayCs << " " << c.minFrameDelay << " " << c.steppedDelay;
        user::AdvanceClock(uint64_t(c.expectedMs - 1));
        EXPECT_EQ(Gif().CurrentFrame, 1);
        user::AdvanceClock(1);
        EXPECT_EQ(Gif().CurrentFrame, 2);
        EXPECT_EQ(user::MsUntilNextTimer(), c.expectedMs);  // the next frame is armed the same way
    }
}

// The starting points that the test below reaches by playing, pausing, or letting the only loop
// run out.
enum class State { Playing, Paused, Ended };

// One row of the state machine: the starting state and the command, then Action, frame, events,
// time to the next tick and paints expected after it. Events and paints count from the command
// only, as the log is cleared just before it.
struct ActionCase {
    State from;
    int32_t act;
    int32_t action, frame;
    std::vector<Changed> events;
    int64_t msToNextTick;  // -1: no timer armed
    int paints;
};

// From each state on frame 2 (Ended: stopped on frame 3 after its one loop), 30 ms into the
// frame's 100 ms.
// clang-format off
const ActionCase kActionCases[] = {
    {State::Playing, kActionStop,    kActionStop,  1, {{1, false}}, -1,  1},
    {State::Playing, kActionPlay,    kActionPlay,  2, {},           70,  0},  // the armed timer keeps its delay
    {State::Playing, kActionPause,   kActionPause, 2, {},           -1,  0},
    {State::Playing, kActionStep,    kActionPause, 3, {{3, false}}, -1,  1},
    {State::Playing, kActionRestart, kActionPlay,  1, {{1, false}}, 100, 1},
    {State::Playing, 5,              kActionPlay,  2, {},           70,  0},
    {State::Playing, -1,             kActionPlay,  2, {},           70,  0},
    {State::Paused,  kActionStop,    kActionStop,  1, {{1, false}}, -1,  1},
    {State::Paused,  kActionPlay,    kActionPlay,  2, {},           100, 0},  // resumes with the frame's full delay
    {State::Paused,  kActionPause,   kActionPause, 2, {},           -1,  0},
    {State::Paused,  kActionStep,    kActionPause, 3, {{3, false}}, -1,  1},
    {State::Paused,  kActionRestart, kActionPlay,  1, {{1, false}}, 100, 1},
    {State::Ended,   kActionStop,    kActionStop,  1, {{1, false}}, -1,  1},
    {State::Ended,   kActionPlay,    kActionPlay,  1, {},           100, 0},  // from frame 1, no repaint until it ticks
    {State::Ended,   kActionPause,   kActionStop,  3, {},           -1,  0},
    {State::Ended,   kActionStep,    kActionPause, 1, {{1, false}}, -1,  1},  // the step wraps
    {State::Ended,   kActionRestart, kActionPlay,  1, {{1, false}}, 100, 1},
};
// clang-format on

class ActionTable : public PlaybackTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionTable, TakesTheControlToTheExpectedState) {
    const ActionCase& c = GetParam();
    Load(Animation({10, 10, 10}, 1));  // one loop
    user::AdvanceClock(c.from == State::Ended ? 300 : 100);
    if (c.from == State::Paused) Act(kActionPause);
    user::AdvanceClock(30);
    Host().ClearLog();
    Act(c.act);
    EXPECT_EQ(Gif().get_Action(), c.action);
    EXPECT_EQ(Gif().CurrentFrame, c.frame);
    EXPECT_EQ(FrameChanges(), c.events);
    EXPECT_EQ(user::MsUntilNextTimer(), c.msToNextTick);
    EXPECT_EQ(Host().PaintCount(), c.paints);
    EXPECT_LE(user::ArmedTimerCount(), 1u);
    EXPECT_EQ(Gif().get_LoopsRemaining(), 1);
}

// "PlayingThenStep", "PausedThenRestart", "PlayingThenAction5", "PlayingThenActionMinus1".
std::string Name(const ActionCase& c) {
    static const char* const kStates[] = {"Playing", "Paused", "Ended"};
    static const char* const kCommands[] = {"Stop", "Play", "Pause", "Step", "Restart"};
    std::string name = std::string(kStates[int(c.from)]) + "Then";
    if (c.act >= kActionStop && c.act <= kActionRestart) return name + kCommands[c.act];
    return name + "Action" + (c.act < 0 ? "Minus" + std::to_string(-c.act) : std::to_string(c.act));
}
void PrintTo(const ActionCase& c, std::ostream* os) { *os << Name(c); }

INSTANTIATE_TEST_SUITE_P(Playback, ActionTable, ::testing::ValuesIn(kActionCases),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return Name(info.param); });

TEST_F(PlaybackTest, ActionDoesNothingWhileEmptyOrInADesignEnvironment) {
    for (int32_t act = kActionStop; act <= kActionRestart; ++act) {
        Act(act);
        EXPECT_EQ(Gif().get_Action(), kActionStop);
        EXPECT_TRUE(Host().log.empty());
    }
    hosted = std::make_unique<HostedControl>(false);
    Load(Animation({10, 10, 10}));
    for (int32_t act = kActionStop; act <= kActionRestart; ++act) {
        Act(act);
        EXPECT_EQ(Gif().get_Action(), kActionStop);
        EXPECT_EQ(Gif().CurrentFrame, 1);
    }
    EXPECT_TRUE(Host().log.empty());
    EXPECT_EQ(user::ArmedTimerCount(), 0u);
}

TEST_F(PlaybackTest, OneFrameNeverArmsATimer) {
    Load(Animation({10}));
    Act(kActionPlay);
    EXPECT_EQ(Gif().get_Action(), kActionStop);
    Act(kActionStep);
    EXPECT_EQ(Gif().get_Action(), kActionPause);
    EXPECT_EQ(Gif().CurrentFrame, 1);
    EXPECT_EQ(user::ArmedTimerCount(), 0u);
}

// A handler of FrameChanged that commands the control from inside the tick.
TEST_F(PlaybackTest, CommandsFromInsideATickHaveTheLastWord) {
    const struct {
        int32_t act;
        int32_t action;
        std::size_t armed;
    } cases[] = {{kActionStop, kActionStop, 0},
                 {kActionPause, kActionPause, 0},
                 {kActionStep, kActionPause, 0},
                 {kActionRestart, kActionPlay, 1},
                 {kActionPlay, kActionPlay, 1}};
    for (const auto& c : cases) {
        hosted = std::make_unique<HostedControl>();
        Load(Animation({10, 10, 10}));
        int32_t act = c.act;
        Host().onEvent = [&](int32_t number, std::span<rt::EventArg> args) {
            if (number == anigif::kEventFrameChanged && rt::ToBool(args[1].value)) Gif().put_Action(act);
        };
        user::AdvanceClock(100);
        Host().onEvent = nullptr;
        EXPECT_EQ(Gif().get_Action(), c.action) << "Action " << c.act;
        EXPECT_EQ(user::ArmedTimerCount(), c.armed) << "Action " << c.act;
        if (c.armed) {
            EXPECT_EQ(Gif().TimerID, Gif().FrameTimerId());
        }
    }
}

// A handler's error inside a tick goes to the host (this one records it and passes it on);
// the tick still ends as it must: re-armed while playing, with LoopsEnded after the last loop.
TEST_F(PlaybackTest, AnErrorInAHandlerNeitherFreezesNorCutsShortATick) {
    const struct {
        const char* name;
        int32_t failingEvent;
        uint16_t loops;
        int32_t action, frame, errors;
        std::size_t armed;
    } cases[] = {
        {"FrameChanged while looping", anigif::kEventFrameChanged, 0, 1, 1, 3, 1},
        {"FrameChanged on the last tick", anigif::kEventFrameChanged, 1, 0, 3, 3, 0},
        {"LoopsEnded", anigif::kEventLoopsEnded, 1, 0, 3, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hosted = std::make_unique<HostedControl>();
        Load(Animation({10, 10, 10}, c.loops));
        Host().onEvent = [&](int32_t number, std::span<rt::EventArg>) {
            if (number == c.failingEvent) throw rt::RuntimeError(rt::kErrInvalidCall, "Handler", "Handler failed");
        };
        user::AdvanceClock(300);
        Host().onEvent = nullptr;
        EXPECT_EQ(Host().CountOf(HostRecord::HandlerError), c.errors);
        EXPECT_EQ(Gif().get_Action(), c.action);
        EXPECT_EQ(Gif().CurrentFrame, c.frame);
        EXPECT_EQ(user::ArmedTimerCount(), c.armed);
        if (c.loops != 0) {
            EXPECT_EQ(Host().EventNumbers().back(), anigif::kEventLoopsEnded);
        }
    }
}

// The host names another timer window at every start: a handler that starts the animation
// again moves its timer there, and the tick must not re-arm the one it came with as well.
TEST_F(PlaybackTest, AStartFromInsideATickOnAnotherTimerWindowLeavesOneTimer) {
    const struct {
        const char* name;
        std::vector<int32_t> acts;
        int32_t frameAfter;  // 100 ms after the tick
    } cases[] = {
        {"pause and play", {anigif::kActionPause, anigif::kActionPlay}, 3},
        {"restart", {anigif::kActionRestart}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hosted = std::make_unique<HostedControl>();
        Host().timerWindowChanges = true;
        Load(Animation({10, 10, 10}));
        bool done = false;
        Host().onEvent = [&](int32_t number, std::span<rt::EventArg> args) {
            if (number != anigif::kEventFrameChanged || !rt::ToBool(args[1].value) || done) return;
            done = true;
            for (int32_t act : c.acts) Act(act);
        };
        user::AdvanceClock(100);
        Host().onEvent = nullptr;
        EXPECT_EQ(user::ArmedTimerCount(), 1u);
        user::AdvanceClock(100);
        EXPECT_EQ(Gif().CurrentFrame, c.frameAfter);
        Act(anigif::kActionStop);
        EXPECT_EQ(user::ArmedTimerCount(), 0u) << "a timer no stop can kill";
    }
}

TEST_F(PlaybackTest, DeferredBuildFollowsItsMode) {
    const struct {
        int32_t mode;
        int32_t actionAfter;
        std::vector<Changed> eventsAfter;
    } cases[] = {{kBuildDeferred, kActionPlay, {}}, {kDelayNoAutoPlay, kActionStop, {{1, false}}}};
    for (const auto& c : cases) {
        hosted = std::make_unique<HostedControl>();
        Load(Animation({10, 10, 10}), c.mode);
        EXPECT_EQ(Gif().CurrentFrame, 1);
        EXPECT_EQ(Gif().get_Action(), kActionStop);
        EXPECT_EQ(Gif().TimerID, Gif().DeferredTimerId());
        EXPECT_EQ(user::MsUntilNextTimer(), 20);
        user::AdvanceClock(20);
        EXPECT_EQ(Gif().get_Action(), c.actionAfter) << "mode " << c.mode;
        EXPECT_EQ(FrameChanges(), c.eventsAfter) << "mode " << c.mode;
        EXPECT_FALSE(Gif().GIFBuffer.HasStorage());  // the build finished
        EXPECT_EQ(user::ArmedTimerCount(), c.actionAfter == kActionPlay ? 1u : 0u);
    }
}

// A command while the deferred build is pending finishes the build first and then applies.
TEST_F(PlaybackTest, ActionDuringAPendingBuildFinishesItFirst) {
    const struct {
        int32_t act;
        int32_t action, frame;
        bool pendingAfter;
    } cases[] = {{kActionStop, kActionStop, 1, false},
                 {kActionPlay, kActionPlay, 1, false},
                 {kActionPause, kActionStop, 1, true},
                 {kActionStep, kActionPause, 2, false},
                 {kActionRestart, kActionPlay, 1, false}};
    for (const auto& c : cases) {
        hosted = std::make_unique<HostedControl>();
        Load(Animation({10, 10, 10}), kBuildDeferred);
        Act(c.act);
        EXPECT_EQ(Gif().get_Action(), c.action) << "Action " << c.act;
        EXPECT_EQ(Gif().CurrentFrame, c.frame) << "Action " << c.act;
        EXPECT_EQ(Gif().TimerID == Gif().DeferredTimerId(), c.pendingAfter) << "Action " << c.act;
        EXPECT_EQ(Gif().GIFBuffer.HasStorage(), c.pendingAfter) << "Action " << c.act;
        EXPECT_EQ(user::ArmedTimerCount(), c.action == kActionPlay || c.pendingAfter ? 1u : 0u) << "Action " << c.act;
        if (c.action == kActionPlay) {
            user::AdvanceClock(100);
            EXPECT_EQ(Gif().CurrentFrame, 2);  // every frame was built: the animation moves
        }
    }
}

// The build that a command finishes may raise FrameChanged, whose handler loads another GIF
// with a build of its own pending: that one is finished too before the command applies.
TEST_F(PlaybackTest, ACommandFinishesEveryBuildPendingBeforeItApplies) {
    const struct {
        int32_t act;
        int32_t action, frame;
    } cases[] = {{anigif::kActionStop, 0, 1},
                 {anigif::kActionPlay, 1, 1},
                 {anigif::kActionStep, 2, 2},
                 {anigif::kActionRestart, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Action " << c.act);
        hosted = std::make_unique<HostedControl>();
        Load(Animation({10, 10, 10}), anigif::kBuildDeferredNoPlay);
        bool reloaded = false;
        Host().onEvent = [&](int32_t number, std::span<rt::EventArg>) {
            if (number != anigif::kEventFrameChanged || reloaded) return;
            reloaded = true;
            int32_t deferred = anigif::kBuildDeferred;
            Gif().put_DelayAnimation(deferred);
            hosted->Load(Animation({10, 10, 10, 10}));
        };
        Act(c.act);
        Host().onEvent = nullptr;
        ASSERT_TRUE(reloaded);
        EXPECT_EQ(Gif().get_FrameCount(), 4);
        EXPECT_NE(Gif().TimerID, Gif().DeferredTimerId());
        EXPECT_FALSE(Gif().GIFBuffer.HasStorage());
        EXPECT_EQ(Gif().get_Mirrored(), anigif::kMirrorNone) << "the mark of a pending build";
        EXPECT_EQ(Gif().get_Action(), c.action);
        EXPECT_EQ(Gif().CurrentFrame, c.frame);
        EXPECT_EQ(user::ArmedTimerCount(), c.action == 1 ? 1u : 0u);
    }
}

TEST_F(PlaybackTest, HideAndShowPauseAndResumeOnTheSameFrame) {
    Load(Animation({10, 20, 10}));
    user::AdvanceClock(150);  // frame 2, 50 ms into its 200
    Gif().UserControl_Hide();
    EXPECT_EQ(Gif().get_Action(), kActionPause);
    EXPECT_EQ(user::ArmedTimerCount(), 0u);
    user::AdvanceClock(1000);
    EXPECT_EQ(Gif().CurrentFrame, 2);
    Gif().UserControl_Show();
    EXPECT_EQ(Gif().get_Action(), kActionPlay);
    EXPECT_EQ(user::MsUntilNextTimer(), 200);
    user::AdvanceClock(200);
    EXPECT_EQ(Gif().CurrentFrame, 3);
}

TEST_F(PlaybackTest, LoadOverAPlayingGifLeavesOneTimerForTheNewOne) {
    Load(Animation({10, 10, 10}));
    user::AdvanceClock(100);
    // Loaded halfway through the old animation, which stood on frame 2 with a 100 ms timer armed.
    // The 300 ms checked below can only belong to the new GIF.
    Load(Animation({30, 30}));
    EXPECT_EQ(Gif().CurrentFrame, 1);
    EXPECT_EQ(user::ArmedTimerCount(), 1u);
    EXPECT_EQ(user::MsUntilNextTimer(), 300);
    user::AdvanceClock(300);
    EXPECT_EQ(Gif().CurrentFrame, 2);
    EXPECT_EQ(FrameChanges(), (std::vector<Changed>{{1, true}}));
}

TEST_F(PlaybackTest, TerminationWhilePlayingLeavesNoTimerOnTheReleasedThunk) {
    for (int32_t mode : {kBuildAtOnce, kBuildDeferred}) {  // playing, and with the deferred build pending
        hosted = std::make_unique<HostedControl>();
        Load(Animation({10, 10, 10}), mode);
        ASSERT_EQ(user::ArmedTimerCount(), 1u);
        Host().ambientFails = true;  // a host tearing down answers no ambient query
        Gif().UserControl_Terminate();
        EXPECT_EQ(Gif().ThunkMemory, 0u);
        EXPECT_EQ(user::ArmedTimerCount(), 0u);
        user::AdvanceClock(1000);
        EXPECT_EQ(Host().PaintCount(), 0);
    }
}

TEST_F(PlaybackTest, ARepaintTheHostRefusesDoesNotStopTheTick) {
    Load(Animation({10, 10, 10}));
    // Refresh now fails on each tick. Both ticks must still advance the frame, raise the event and
    // arm the next timer.
    Host().failing.insert("Refresh");
    user::AdvanceClock(200);
    EXPECT_EQ(Gif().CurrentFrame, 3);
    EXPECT_EQ(FrameChanges(), (std::vector<Changed>{{1, true}, {2, true}}));
    EXPECT_EQ(user::ArmedTimerCount(), 1u);
}

TEST_F(PlaybackTest, LoopCountsAtTheirLimitsNeverFailATick) {
    // Loops above 32767 (the accessor reported error 6) when the last loop ends.
    Load(Animation({10, 10}));
    int32_t many = 40000;
    EXPECT_THROW(Gif().put_Loops(many), rt::RuntimeError);
    Gif().LoopsRemaining = 1;
    user::AdvanceClock(200);
    EXPECT_EQ(Gif().get_Action(), kActionStop);
    EXPECT_EQ(Gif().get_LoopsRemaining(), 32767);
    // A start that finds the count at the bottom of the 16-bit range fills it again.
    int32_t five = 5;
    Gif().put_Loops(five);
    Gif().LoopsRemaining = std::numeric_limits<int16_t>::min();
    Act(kActionPlay);
    user::AdvanceClock(400);  // two passes of 2 x 100 ms
    EXPECT_EQ(Gif().get_Action(), kActionPlay);
    EXPECT_EQ(Gif().get_LoopsRemaining(), 3);
}

// A GIF may ask for up to 65535 loops; LoopsRemaining holds 32767 at most, and a build
// plays that many rather than failing.
TEST_F(PlaybackTest, LoopCountsAboveSixteenBitsLoadAndPlay) {
    const struct {
        std::size_t frames;
        int32_t delayMode;
    } cases[] = {{1, kBuildAtOnce}, {1, kBuildDeferred}, {3, kBuildAtOnce}, {3, kBuildDeferred}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, DelayAnimation " << c.delayMode);
        hosted = std::make_unique<HostedControl>();
        int32_t mode = c.delayMode;
        Gif().put_DelayAnimation(mode);
        ASSERT_EQ(hosted->Load(Animation(std::vector<uint16_t>(c.frames, 10), 40000)), int32_t(c.frames));
        user::AdvanceClock(20);  // a deferred build finishes
        EXPECT_EQ(Gif().get_Loops(), 40000);
        EXPECT_EQ(Gif().get_LoopsRemaining(), 32767);
        EXPECT_FALSE(Gif().GIFBuffer.HasStorage());
        int32_t stretch = anigif::kStretchFill;
        if (c.frames == 1) {
            // A single frame stays stopped; Stretch writes the stop back and repaints.
            EXPECT_EQ(Gif().get_Action(), kActionStop);
            Host().ClearLog();
            EXPECT_EQ(ErrorOf([&] { Gif().put_Stretch(stretch); }), 0);
            EXPECT_EQ(Gif().get_Stretch(), anigif::kStretchFill);
            EXPECT_GT(Host().PaintCount(), 0);
            EXPECT_EQ(Gif().get_LoopsRemaining(), 32767);
            continue;
        }
        EXPECT_EQ(Gif().get_Action(), kActionPlay);
        EXPECT_NO_THROW(Gif().put_Stretch(stretch));  // pauses and resumes: no refill
        user::AdvanceClock(100);
        EXPECT_EQ(Gif().CurrentFrame, 2);
    }
}

// A build that does not start playing leaves LoopsRemaining unset; the first start fills
// it, so the GIF plays its own number of loops.
TEST_F(PlaybackTest, AStartWithNoLoopsLeftRefillsThem) {
    for (int32_t mode : {anigif::kDelayNoAutoPlay, anigif::kBuildDeferredNoPlay}) {
        SCOPED_TRACE(testing::Message() << "DelayAnimation " << mode);
        hosted = std::make_unique<HostedControl>();
        Load(Animation({10, 10, 10}, 2), mode);
        user::AdvanceClock(20);
        ASSERT_EQ(Gif().get_Action(), kActionStop);
        Act(anigif::kActionPlay);
        EXPECT_EQ(Gif().get_LoopsRemaining(), 2);
        user::AdvanceClock(1000);
        EXPECT_EQ(Gif().get_Action(), kActionStop);
        EXPECT_EQ(Gif().CurrentFrame, 3);
        EXPECT_EQ(Gif().get_LoopsRemaining(), 2);
        EXPECT_EQ(FrameChanges().size(), 1u + 6u);  // the build's, then two passes
        EXPECT_EQ(Host().EventNumbers().back(), anigif::kEventLoopsEnded);
    }
}

// A stop or restart whose refill of LoopsRemaining overflows reports error 6 after the stop
// and before anything else: the control stays stopped on the frame it showed.
TEST_F(PlaybackTest, StopOrRestartWithLoopsTooLargeStopsOnTheFrameShown) {
    for (int32_t act : {kActionStop, kActionRestart}) {
        hosted = std::make_unique<HostedControl>();
        Load(Animation({10, 10, 10}));
        user::AdvanceClock(100);
        int32_t many = 40000;
        EXPECT_THROW(Gif().put_Loops(many), rt::RuntimeError);
        Host().ClearLog();
        EXPECT_EQ(ErrorOf([&] { Act(act); }), rt::kErrOverflow) << "Action " << act;
        EXPECT_EQ(Gif().get_Action(), kActionStop) << "Action " << act;
        EXPECT_EQ(Gif().CurrentFrame, 2) << "Action " << act;
        EXPECT_EQ(Host().PaintCount(), 0) << "Action " << act;
        EXPECT_TRUE(FrameChanges().empty()) << "Action " << act;
        EXPECT_EQ(user::ArmedTimerCount(), 0u) << "Action " << act;
    }
}

TEST_F(PlaybackTest, NoThunkLeavesFrameOneStill) {
    Load(Animation({10, 10, 10}), kDelayNoAutoPlay);
    user::AdvanceClock(20);     // built and stopped; the thunk is held
    Gif().CallbackAddress = 0;  // a start now finds a block held and cannot build another
    Act(kActionPlay);
    EXPECT_EQ(Gif().get_Action(), kActionStop);
    EXPECT_EQ(Gif().get_FrameCount(), 1);
    EXPECT_EQ(Gif().Frames(1).Disposal, 0);
    EXPECT_EQ(user::ArmedTimerCount(), 0u);
}

// ---- Accessors ----

TEST_F(PlaybackTest, LoopsAccessor) {
    // clang-format off
    const struct {
        int32_t before, count;
        int32_t loops, remaining;
        bool notice, overflow;
    } cases[] = {
        {3, 3, 3, 1, false, false},   // exactly the current value: nothing
        {3, -3, 3, 3, true, false},   // the sign counts: refilled and noticed
        {3, 7, 7, 7, true, false},
        {3, 40000, 40000, 1, false, true},
        {3, std::numeric_limits<int32_t>::min(), 3, 1, false, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        Gif().Header.Loops = c.before;
        Gif().LoopsRemaining = 1;
        Host().ClearLog();
        int32_t count = c.count;
        EXPECT_EQ(ErrorOf([&] { Gif().put_Loops(count); }), c.overflow ? rt::kErrOverflow : 0) << c.count;
        EXPECT_EQ(Gif().get_Loops(), c.loops) << c.count;
        EXPECT_EQ(Gif().LoopsRemaining, c.remaining) << c.count;
        EXPECT_EQ(Host().Notices(), c.notice ? std::vector<std::string>{"Loops"} : std::vector<std::string>{})
            << c.count;
    }
    EXPECT_EQ(Gif().get_LoopsRemaining(), 0);  // nothing loaded
}

TEST_F(PlaybackTest, TimingAccessorsClampAndNotice) {
    // clang-format off
    const struct {
        Call write;
        int32_t stored;  // what the read gives afterwards
        std::vector<std::string> notices;
    } cases[] = {
        {Write("MinFrameDelay", 5),      10,    {"Delay"}},
        {Write("MinFrameDelay", 40000),  32700, {"Delay"}},
        {Write("MinFrameDelay", anigif::kDefaultMinFrameDelay), anigif::kDefaultMinFrameDelay, {}},
        {Write("SteppedDelay", -5),      0,     {"SteppedDelay"}},
        {Write("SteppedDelay", 0),       0,     {"SteppedDelay"}},
        {Write("SteppedDelay", 30),      30,    {"SteppedDelay"}},
        {Write("DelayAnimation", 4),     kBuildDeferred, {}},
        {Write("DelayAnimation", -1),    kBuildDeferred, {}},
        {Write("DelayAnimation", kBuildDeferred), kBuildDeferred, {}},
        {Write("DelayAnimation", anigif::kBuildDeferredNoPlay), anigif::kBuildDeferredNoPlay, {"DelayAnimation"}},
    };
    // clang-format on
    for (auto c : cases) {
        hosted = std::make_unique<HostedControl>();
        testing_support::Invoke(Gif(), c.write);
        EXPECT_EQ(rt::ToInt32(testing_support::Invoke(Gif(), Read(c.write.member))), c.stored)
            << testing_support::Describe(c.write);
        EXPECT_EQ(Host().Notices(), c.notices) << testing_support::Describe(c.write);
    }
}

}  // namespace
