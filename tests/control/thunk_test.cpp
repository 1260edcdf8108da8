// The timer callback thunk: real ticks through the generated code reach AnimationTimerProc of
// the instance that built it, with the timer's window and id; the design-environment guard;
// the error messages; release of the block.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"
#include "support/testable_control.h"

namespace {

using testing_support::HostedControl;
using testing_support::TestableAniGIF;

int32_t designRunMode = 0;
int32_t DesignRunMode() { return designRunMode; }

class ThunkTest : public ::testing::Test {
protected:
    void SetUp() override {
        user::SetClock(&clock);
        user::SetMessageBoxPresenter([this](const user::MessageBoxCall& call) {
            boxes.push_back(call);
            return user::IDOK;
        });
    }
    void TearDown() override {
        controls.clear();
        kernel::UnregisterModule("ide_runtime");
        user::SetMessageBoxPresenter(nullptr);
        user::SetClock(nullptr);
        EXPECT_EQ(user::ArmedTimerCount(), 0u);
    }

    // A control that looks loaded with three frames of `delayMs` each, without a strip, so
    // that a tick exercises only the timer path; the host refuses to repaint, which the tick
    // must swallow.
    TestableAniGIF& Playable(int32_t delayMs) {
        controls.push_back(std::make_unique<HostedControl>());
        HostedControl& h = *controls.back();
        h.host.failing.insert("Refresh");
        TestableAniGIF& c = *h.control;
        c.Frames.ReDim(1, 3);
        for (int i = 1; i <= 3; ++i) c.Frames(i).DelayMs = delayMs;
        c.CurrentFrame = 1;
        return c;
    }
    static void Start(TestableAniGIF& c) { ASSERT_TRUE(c.SetAnimationTimer(true, false)); }

    user::ManualClock clock;
    std::vector<std::unique_ptr<HostedControl>> controls;
    std::vector<user::MessageBoxCall> boxes;
};

TEST_F(ThunkTest, TicksReachTheInstanceThatBuiltTheThunk) {
    TestableAniGIF& a = Playable(100);
    TestableAniGIF& b = Playable(70);
    Start(a);
    Start(b);
    ASSERT_NE(a.ThunkMemory, 0u);
    ASSERT_NE(b.ThunkMemory, a.ThunkMemory);
    EXPECT_FALSE(kernel::IsBadCodePtr(reinterpret_cast<const void*>(a.CallbackAddress)));
    user::AdvanceClock(210);  // a ticks at 100, 200; b at 70, 140, 210
    EXPECT_EQ(a.CurrentFrame, 3);
    EXPECT_EQ(b.CurrentFrame, 1);
    EXPECT_EQ(a.Action, anigif::kActionPlay);
    EXPECT_EQ(b.Action, anigif::kActionPlay);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ThunkTest, EntryPassesWindowAndIdInTheirPlaces) {
    TestableAniGIF& a = Playable(100);
    Start(a);
    // A call as the system makes it, for a timer with the control's id on another window:
    // the tick kills the timer it was called for, there, and re-arms nothing, since the
    // control's own timer lives on its own window and was left alone.
    HWND elsewhere = user::CreateWindowHandle();
    auto entry = reinterpret_cast<user::TIMERPROC>(a.CallbackAddress);
    user::SetTimer(elsewhere, uintptr_t(a.FrameTimerId()), 1000, entry);
    entry(elsewhere, user::WM_TIMER, uintptr_t(a.FrameTimerId()), 12345);
    EXPECT_EQ(a.CurrentFrame, 2);
    EXPECT_FALSE(user::KillTimer(elsewhere, uintptr_t(a.FrameTimerId())));
    EXPECT_TRUE(user::KillTimer(a.TimerHwnd, uintptr_t(a.FrameTimerId())));
    user::DestroyWindowHandle(elsewhere);
}

TEST_F(ThunkTest, MethodIsTheLastSlotOfTheClassTable) {
    TestableAniGIF& a = Playable(100);
    auto table = anigif::ucAniGIF::MethodTable();
    const void* last = table[table.size() - 2].code;
    EXPECT_EQ(a.FindCallbackAddress(nullptr, 1), reinterpret_cast<uintptr_t>(last));
    EXPECT_EQ(a.FindCallbackAddress(nullptr, 2), reinterpret_cast<uintptr_t>(table[table.size() - 3].code));
    EXPECT_EQ(a.FindCallbackAddress(nullptr, 0), 0u);
    EXPECT_EQ(a.FindCallbackAddress(nullptr, int32_t(table.size()) + 5), 0u);
}

TEST_F(ThunkTest, OnlySlotZeroExistsAndOneBlockIsHeld) {
    TestableAniGIF& a = Playable(100);
    EXPECT_EQ(a.cb_Callback(1, 4, 1, nullptr, true), 0u);
    EXPECT_EQ(a.ThunkMemory, 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "nThunkNo doesn't exist.");
    EXPECT_EQ(boxes[0].caption, "Error in ucAniGIF.cb_Callback");
    EXPECT_EQ(boxes[0].flags, user::MB_OK | user::MB_ICONERROR);

    uintptr_t entry = a.cb_Callback(1, 4, 0, nullptr, true);
    EXPECT_NE(entry, 0u);
    uintptr_t block = a.ThunkMemory;
    EXPECT_EQ(a.cb_Callback(1, 4, 0, nullptr, true), 0u);  // a block is held: no second one, no message
    EXPECT_EQ(a.ThunkMemory, block);
    EXPECT_EQ(boxes.size(), 1u);
    // The block is code now, and no longer writable.
    uint32_t old = 0;
    ASSERT_TRUE(kernel::VirtualProtect(reinterpret_cast<void*>(block), 1, kernel::PAGE_EXECUTE_READ, &old));
    EXPECT_EQ(old, kernel::PAGE_EXECUTE_READ);
}

TEST_F(ThunkTest, DesignEnvironmentThatIsNotRunningKeepsTicksFromTheMethod) {
    designRunMode = 0;
    kernel::RegisterModuleExport("ide_runtime", "RunMode", reinterpret_cast<void*>(&DesignRunMode));
    TestableAniGIF& a = Playable(100);
    Start(a);
    user::AdvanceClock(300);
    EXPECT_EQ(a.CurrentFrame, 1);
    designRunMode = 1;  // the environment runs the program: the next tick goes through
    user::AdvanceClock(100);
    EXPECT_EQ(a.CurrentFrame, 2);
    a.SetAnimationTimer(false, false);
}

TEST_F(ThunkTest, FreedThunkIsRebuiltAtTheNextStart) {
    TestableAniGIF& a = Playable(100);
    Start(a);
    a.SetAnimationTimer(false, false);
    a.FreeCallbackThunk();
    EXPECT_EQ(a.ThunkMemory, 0u);
    a.FreeCallbackThunk();  // nothing held: nothing happens
    EXPECT_EQ(a.ThunkMemory, 0u);
    a.CallbackAddress = 0;  // as every load leaves it
    Start(a);
    EXPECT_NE(a.ThunkMemory, 0u);
    user::AdvanceClock(100);
    EXPECT_EQ(a.CurrentFrame, 2);
}

TEST_F(ThunkTest, ReleasingTheThunkFromInsideItsOwnTickIsSafe) {
    TestableAniGIF& a = Playable(100);
    HostedControl& h = *controls.back();
    // What a reload or termination from a FrameChanged handler does: stop, then release.
    h.host.onEvent = [&](int32_t number, std::span<rt::EventArg>) {
        if (number != anigif::kEventFrameChanged) return;
        a.SetAnimationTimer(false, false);
        a.FreeCallbackThunk();
    };
    Start(a);
    user::AdvanceClock(100);  // returns through the released block's code
    EXPECT_EQ(a.ThunkMemory, 0u);
    EXPECT_EQ(a.Action, anigif::kActionStop);
    EXPECT_EQ(user::ArmedTimerCount(), 0u);
    h.host.onEvent = nullptr;
    a.CallbackAddress = 0;
    Start(a);  // a new block; the retired one is unmapped now
    user::AdvanceClock(100);
    EXPECT_EQ(a.CurrentFrame, 3);
}

}  // namespace
