// Seeded random sequences of public calls, host events, loads and clock advances, also made
// from inside the control's own event handlers. After every step the control must be in one
// of its playback states with exactly the timers that state arms; after termination nothing
// it held may remain.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/runtime/errors.h"
#include "platform/user/timers.h"
#include "support/gif_writer.h"
#include "support/manual_clock_test.h"
#include "support/raised.h"
#include "support/testable_control.h"

namespace {

using anigif::kActionPause;
using anigif::kActionPlay;
using anigif::kActionRestart;
using anigif::kActionStop;
using anigif::kBuildDeferred;
using anigif::kDelayNoAutoPlay;
using testing_support::Bytes;
using testing_support::ErrorOf;
using testing_support::GifWriter;
using testing_support::Grey;
using testing_support::HostedControl;
using testing_support::Solid;
using testing_support::TestableAniGIF;

constexpr uint8_t kClear = 0;
constexpr int32_t kHandlerError = 1001;  // a user error: nothing else raises it

// Three partial frames over a transparent background, each disposal kind, two loops.
Bytes DisposalMix() {
    return GifWriter()
        .Screen(6, 4)
        .GlobalTable(Grey(4))
        .Loop(2)
        .Gce(2, 3, kClear)
        .Image(0, 0, 4, 4, Bytes{0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 0})
        .Gce(3, 0, kClear)
        .Image(2, 1, 3, 2, Bytes{3, 0, 3, 0, 3, 0})
        .Gce(1, 7)
        .Image(1, 0, 5, 4, Solid(5, 4, 2))
        .Trailer()
        .Data();
}

// Four frames that all clear their area, endless, with a local table on one.
Bytes RestoreToBackground() {
    GifWriter w;
    w.Screen(5, 5).GlobalTable(Grey(4)).Loop(0);
    for (uint8_t i = 0; i < 4; ++i) {
        w.Gce(2, uint16_t(i * 4), kClear);
        if (i == 2)
            w.Image(i, 0, 2, 5, Solid(2, 5, 1), {.localTable = Grey(2)});
        else
            w.Image(0, i, 5, 2, Solid(5, 2, uint8_t(i)));
    }
    return w.Trailer().Data();
}

Bytes RestorePrevious() {
    GifWriter w;
    w.Screen(4, 4).GlobalTable(Grey(4)).Loop(1);
    for (uint8_t i = 0; i < 3; ++i) w.Gce(3, 2, uint8_t(3)).Image(i, i, 2, 2, Bytes{i, 3, 3, i});
    return w.Trailer().Data();
}

Bytes OneFrame() {
    return GifWriter().Screen(3, 3).GlobalTable(Grey(2)).Image(0, 0, 3, 3, Solid(3, 3, 1)).Trailer().Data();
}

Bytes Junk() { return Bytes{'G', 'I', 'F', '8', '9', 'a', 0x04, 0x00, 0x04, 0x00, 0xF7, 0x00, 0x00, 0x21, 0xF9, 0x99}; }

const std::vector<Bytes>& Fixtures() {
    static const std::vector<Bytes> all = {DisposalMix(), RestoreToBackground(), RestorePrevious(), OneFrame(), Junk(),
                                           Bytes{}};
    return all;
}

int32_t FrameCount(TestableAniGIF& c) { return c.Frames.HasStorage() ? c.Frames.UBound() : 0; }

// Timers this control's state should have armed: one while playing or while a deferred
// build is pending, none otherwise.
std::size_t TimersExpected(TestableAniGIF& c) {
    return c.Action == kActionPlay || (c.CurrentFrame != 0 && c.TimerID == c.DeferredTimerId()) ? 1 : 0;
}

// The state invariants; `where` names the step for the failure message.
void CheckState(TestableAniGIF& c, const std::string& where) {
    ASSERT_TRUE(c.Action == kActionStop || c.Action == kActionPlay || c.Action == kActionPause)
        << where << ": Action " << c.Action;
    if (c.CurrentFrame == 0) {
        ASSERT_EQ(c.Action, kActionStop) << where;
        ASSERT_EQ(c.TimerID, 0) << where;
        return;
    }
    ASSERT_GE(c.CurrentFrame, 1) << where;
    ASSERT_LE(c.CurrentFrame, FrameCount(c)) << where;
    if (c.Action == kActionPlay) {
        ASSERT_EQ(c.TimerID, c.FrameTimerId()) << where;
    }
    // Frames still to build wait for the deferred-build timer, never for nothing.
    if (c.Mirrored & anigif::kFrameOneMark) {
        ASSERT_EQ(c.TimerID, c.DeferredTimerId()) << where;
    }
}

// One control under random calls. Handlers of FrameChanged and LoopsEnded make calls of
// their own, nested at most two deep so that a reload inside a handler cannot recurse for
// ever, and now and then end in an error of their own.
class Driver {
public:
    Driver(HostedControl& hosted, uint32_t seed) : h_(hosted), c_(*hosted.control), rng_(seed) {
        h_.host.onEvent = [this](int32_t number, std::span<rt::EventArg>) { OnEvent(number); };
    }
    ~Driver() { h_.host.onEvent = nullptr; }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // One random step; returns its name.
    std::string Step() {
        const int kind = Pick(0, 21);
        std::string name = "step " + std::to_string(kind);
        const bool bigLoopsBefore = BigLoops();
        ExpectOnlyOverflowOfBigLoops(ErrorOf([&] { Run(kind, name); }), bigLoopsBefore, name);
        return name;
    }

    TestableAniGIF& Control() { return c_; }

private:
    // Loops above 16 bits do not fit LoopsRemaining: the Loops write and every stop or
    // restart written to Action report overflow. The errors this
    // driver's own handlers raise reach whoever raised the event (the host passes them on):
    // a call that raised one, or a tick, which must survive it. Nothing else may raise.
    bool BigLoops() const { return c_.Header.Loops > 32767; }
    void ExpectOnlyOverflowOfBigLoops(int32_t error, bool bigLoopsBefore, const std::string& name) {
        if (error == 0 || error == kHandlerError || (error == rt::kErrOverflow && (bigLoopsBefore || BigLoops())))
            return;
        ADD_FAILURE() << name << " raised error " << error;
    }

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    void LoadFixture(std::string& name) {
        int32_t mode = Pick(0, 3);
        c_.put_DelayAnimation(mode);
        const int which = Pick(0, int(Fixtures().size()) - 1);
        name += " load " + std::to_string(which) + " delay " + std::to_string(mode);
        h_.Load(Fixtures()[std::size_t(which)]);
    }

    void Run(int kind, std::string& name) {
        int32_t v = 0;
        switch (kind) {
        case 0:
        case 1: LoadFixture(name); break;
        case 2:
        case 3:
        case 4:
            v = Pick(-1, 5);
            name += " Action " + std::to_string(v);
            c_.put_Action(v);
            break;
        case 5:
            v = Pick(-1, 5);
            c_.put_Stretch(v);
            break;
        case 6: c_.put_AutoSize(Pick(0, 1) != 0); break;
        case 7:
            v = Pick(-1, 4);
            c_.put_Mirrored(v);
            break;
        case 8:
            v = Pick(-1, 4);
            c_.put_DelayAnimation(v);
            break;
        case 9: c_.put_MinFrameDelay(Pick(-5, 40000)); break;
        case 10: c_.put_SteppedDelay(Pick(-3, 3) * 10); break;
        case 11: {
            static constexpr std::array<int32_t, 6> loops{0, 1, 3, -2, 40000, -70000};
            v = loops[std::size_t(Pick(0, 5))];
            name += " Loops " + std::to_string(v);
            c_.put_Loops(v);
            break;
        }
        case 12:
            v = Pick(-8, 8);
            Pick(0, 1) ? c_.put_OffsetX(v) : c_.put_OffsetY(v);
            break;
        case 13: c_.put_BackStyle(Pick(-1, 2)); break;
        case 14: c_.Refresh(); break;
        case 15: c_.UserControl_Hide(); break;
        case 16: c_.UserControl_Show(); break;
        case 17: h_.host.ResizeByContainer(Pick(1, 40), Pick(1, 40)); break;
        case 18: MouseEvent(); break;
        default:
            name += " advance";
            user::AdvanceClock(uint64_t(Pick(0, 250)));
            break;
        }
    }

    void MouseEvent() {
        const float x = float(Pick(-5, 50)), y = float(Pick(-5, 50));
        switch (Pick(0, 3)) {
        case 0: c_.UserControl_MouseDown(1, 0, x, y); break;
        case 1: c_.UserControl_MouseMove(0, 0, x, y); break;
        case 2: c_.UserControl_MouseUp(1, 0, x, y); break;
        default: c_.UserControl_Click(); break;
        }
    }

    void OnEvent(int32_t number) {
        if (number != anigif::kEventFrameChanged && number != anigif::kEventLoopsEnded) return;
        if (depth_ < 2 && Pick(0, 5) == 0) CallFromHandler();
        if (Pick(0, 9) == 0) throw rt::RuntimeError(kHandlerError, "Handler", "the handler failed");
    }

    void CallFromHandler() {
        ++depth_;
        std::string name = "in handler";
        const bool bigLoopsBefore = BigLoops();
        const int32_t error = ErrorOf([&] {
            const int kind = Pick(0, 4);
            if (kind == 0) {
                LoadFixture(name);
            } else {
                Run(kind == 1 ? Pick(2, 13) : 2, name);
            }
        });
        ExpectOnlyOverflowOfBigLoops(error, bigLoopsBefore, name);
        --depth_;
    }

    HostedControl& h_;
    TestableAniGIF& c_;
    std::mt19937 rng_;
    int depth_ = 0;
};

class CallSequence : public testing_support::ManualClockTest {};

// A FrameChanged handler that reloads with a deferred build, inside a restart: the restart
// must not arm a frame timer over the build's, which would be left armed past termination.
TEST_F(CallSequence, ARestartWhoseHandlerReloadsLeavesOnlyTheDeferredBuildArmed) {
    HostedControl hosted;
    TestableAniGIF& c = *hosted.control;
    int32_t mode = kDelayNoAutoPlay;  // built in the background, not started
    c.put_DelayAnimation(mode);
    ASSERT_EQ(hosted.Load(RestorePrevious()), 3);
    user::AdvanceClock(100);
    ASSERT_EQ(c.TimerID, 0);
    bool reloaded = false;
    hosted.host.onEvent = [&](int32_t number, std::span<rt::EventArg>) {
        if (number != anigif::kEventFrameChanged || reloaded) return;
        reloaded = true;
        int32_t deferred = kBuildDeferred;
        c.put_DelayAnimation(deferred);
        hosted.Load(DisposalMix());
    };
    int32_t restart = kActionRestart;
    c.put_Action(restart);
    hosted.host.onEvent = nullptr;
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(c.TimerID, c.DeferredTimerId());
    EXPECT_EQ(user::ArmedTimerCount(), 1u);
    user::AdvanceClock(100);  // the build finishes and starts playing
    EXPECT_EQ(c.get_Action(), kActionPlay);
    EXPECT_EQ(user::ArmedTimerCount(), 1u);
    c.UserControl_Terminate();
    EXPECT_EQ(user::ArmedTimerCount(), 0u);
    hosted.control.reset();
}

constexpr int kSequences = 300;
constexpr int kSteps = 40;

TEST_F(CallSequence, OneControlStaysInAPlaybackStateAndReleasesEverything) {
    for (uint32_t seed = 1; seed <= kSequences; ++seed) {
        auto hosted = std::make_unique<HostedControl>(seed % 8 != 0);  // some in a design environment
        hosted->host.timerWindowChanges = seed % 3 == 0;               // a host that names a new window every start
        const std::size_t objectsAtStart = gdi::LiveObjectCount();
        {
            Driver driver(*hosted, seed);
            for (int i = 0; i < kSteps; ++i) {
                const std::string step = driver.Step();
                const std::string where = "seed " + std::to_string(seed) + " #" + std::to_string(i) + " " + step;
                CheckState(driver.Control(), where);
                ASSERT_EQ(user::ArmedTimerCount(), TimersExpected(driver.Control())) << where;
            }
        }
        hosted->control->UserControl_Terminate();
        ASSERT_EQ(user::ArmedTimerCount(), 0u) << "seed " << seed;
        ASSERT_EQ(gdi::LiveObjectCount(), objectsAtStart) << "seed " << seed;
        hosted->control.reset();
    }
}

TEST_F(CallSequence, TwoControlsNeverDisturbEachOthersTimers) {
    for (uint32_t seed = 1; seed <= kSequences / 2; ++seed) {
        std::array<std::unique_ptr<HostedControl>, 2> hosted{std::make_unique<HostedControl>(),
                                                             std::make_unique<HostedControl>()};
        const std::size_t objectsAtStart = gdi::LiveObjectCount();
        {
            Driver first(*hosted[0], seed), second(*hosted[1], seed * 7919u);
            std::mt19937 pick(seed);
            for (int i = 0; i < kSteps; ++i) {
                const int which = int(pick() % 2);
                const std::string step = (which ? second : first).Step();
                const std::string where = "seed " + std::to_string(seed) + " #" + std::to_string(i) + " control " +
                                          std::to_string(which) + " " + step;
                CheckState(first.Control(), where);
                CheckState(second.Control(), where);
                ASSERT_EQ(user::ArmedTimerCount(), TimersExpected(first.Control()) + TimersExpected(second.Control()))
                    << where;
            }
            // One goes; the other keeps exactly its own timer.
            const std::size_t kept = TimersExpected(second.Control());
            first.Control().UserControl_Terminate();
            ASSERT_EQ(user::ArmedTimerCount(), kept) << "seed " << seed;
            user::AdvanceClock(500);
            CheckState(second.Control(), "after the first went, seed " + std::to_string(seed));
        }
        hosted[1]->control->UserControl_Terminate();
        ASSERT_EQ(user::ArmedTimerCount(), 0u) << "seed " << seed;
        ASSERT_EQ(gdi::LiveObjectCount(), objectsAtStart) << "seed " << seed;
        for (auto& h : hosted) h->control.reset();
    }
}

}  // namespace
