// Scale factors and layout: the Stretch modes with and without AutoSize, containers that
// refuse a size, the resize mark, Show, and the accessors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/frame_recipes.h"
#include "platform/user/timers.h"

namespace {

using anigif::kActionPause;
using anigif::kActionPlay;
using anigif::kActionStop;
using anigif::kAutoSizeBit;
using anigif::kStretchActualSize;
using anigif::kStretchFill;
using anigif::kStretchFit;
using anigif::kStretchFitNoEnlarge;
using anigif::kStretchImageSize;
using recipes::Solid;
using testing_support::Bytes;
using testing_support::HostedControl;

// The GIF is built on the first call and kept in a static, so the returned reference stays valid
// for the whole run.
const Bytes& Square30() {
    static const Bytes gif = recipes::Gif({Solid(30, 30, 1)});
    return gif;
}

// A one-frame 30 x 30 GIF loaded at run time into a control of w x h pixels.
struct Laid : HostedControl {
    // Mode and control size are set before Load because loading already lays the control out with
    // them; set later, they would need a layout step of their own.
    Laid(int32_t stretchMode, int w, int h) {
        control->StretchMode = stretchMode;
        host.SetSizePixels(w, h);
        loaded = Load(Square30());
    }
    // What Load returned: the number of frames, 1 for this GIF.
    int32_t loaded = 0;
};

// Fit takes the smaller of the two ratios: 15 x 30 gives min(15/30, 30/30) = 0.5. NoEnlarge also
// caps it at 1: 60 x 90 gives min(2, 3) = 2, cut to 1. Fill keeps one ratio per side, 60/30 = 2
// and 15/30 = 0.5. With AutoSize the two fitting modes then shrink the control to 30 x factor on
// both sides, while Fill and ActualSize leave it alone.
TEST(Layout, ScaleFactorsAndWantedSizeByMode) {
    // clang-format off
    const struct {
        int32_t stretchMode;
        int w, h;
        // Multiples of one half, which a float holds exactly, so the test can compare them with
        // EXPECT_EQ.
        float sx, sy;
        int wantW, wantH;
    } cases[] = {
        {kStretchFit,                          60, 30, 1.0f, 1.0f, 60, 30},
        {kStretchFit | kAutoSizeBit,           60, 30, 1.0f, 1.0f, 30, 30},
        {kStretchFit,                          15, 30, 0.5f, 0.5f, 15, 30},
        {kStretchFit | kAutoSizeBit,           15, 30, 0.5f, 0.5f, 15, 15},
        {kStretchFitNoEnlarge,                 60, 90, 1.0f, 1.0f, 60, 90},
        {kStretchFitNoEnlarge | kAutoSizeBit,  60, 90, 1.0f, 1.0f, 30, 30},
        {kStretchFitNoEnlarge,                 60, 15, 0.5f, 0.5f, 60, 15},
        {kStretchFitNoEnlarge,                 60, 30, 1.0f, 1.0f, 60, 30},
        {kStretchFill,                         60, 15, 2.0f, 0.5f, 60, 15},
        {kStretchFill | kAutoSizeBit,          60, 15, 2.0f, 0.5f, 60, 15},
        {kStretchActualSize,                   10, 50, 1.0f, 1.0f, 10, 50},
        {kStretchActualSize | kAutoSizeBit,    10, 50, 1.0f, 1.0f, 10, 50},
        {kStretchImageSize,                    10, 50, 1.0f, 1.0f, 30, 30},
        {kStretchImageSize | kAutoSizeBit,     10, 50, 1.0f, 1.0f, 30, 30},
        {6,                                    15, 30, 0.5f, 0.5f, 15, 30},  // no mode: as Fit
        {6 | kAutoSizeBit,                     15, 30, 0.5f, 0.5f, 15, 15},
        {kStretchFit | kAutoSizeBit,           45, 99, 1.5f, 1.5f, 45, 45},  // 1.5 x 30 = 45 exactly
    };
    // clang-format on
    for (const auto& tc : cases) {
        SCOPED_TRACE("StretchMode " + std::to_string(tc.stretchMode) + ", control " + std::to_string(tc.w) + " x " +
                     std::to_string(tc.h));
        Laid laid(tc.stretchMode, tc.w, tc.h);
        ASSERT_EQ(laid.loaded, 1);
        EXPECT_EQ(laid.control->Header.ScaleFactorX, tc.sx);
        EXPECT_EQ(laid.control->Header.ScaleFactorY, tc.sy);
        EXPECT_EQ(laid.host.widthPx(), tc.wantW);
        EXPECT_EQ(laid.host.heightPx(), tc.wantH);
        // The getter gives back the stored value without the AutoSize bit, even the 6 that is laid
        // out as Fit.
        EXPECT_EQ(laid.control->get_Stretch(), tc.stretchMode & ~kAutoSizeBit);
        // The resize mark is a negative GifHeight, so a positive height shows that the layout step
        // has ended.
        EXPECT_GT(laid.control->Header.GifHeight, 0) << "the resize mark is removed";
    }
}

TEST(Layout, WantedSizeRoundsHalvesToEven) {
    // A 5 x 10 GIF fitted with AutoSize: in 25 x 100 the factor is 5 (25 x 50); in 25 x 25
    // it is 2.5, and 2.5 x 5 = 12.5 goes to the even 12.
    HostedControl hosted;
    hosted.control->StretchMode = kStretchFit | kAutoSizeBit;
    hosted.host.SetSizePixels(25, 100);
    ASSERT_EQ(hosted.Load(recipes::Gif({Solid(5, 10, 1)})), 1);
    EXPECT_EQ(hosted.control->Header.ScaleFactorX, 5.0f);
    EXPECT_EQ(hosted.host.widthPx(), 25);
    EXPECT_EQ(hosted.host.heightPx(), 50);
    int32_t w = 0, h = 0;
    hosted.host.SetSizePixels(25, 25);
    // Called directly, the calculation only fills w and h. The height is 2.5 x 10 = 25 with
    // nothing to round; rounding halves up would make the width 13.
    hosted.control->CalcScaleFactors(w, h);  // factor 2.5: 12.5 x 25
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 25);
}

TEST(Layout, ContainersThatRefuseASize) {
    const struct {
        const char* name;
        bool acceptsSize, acceptsExtender;
        // Counts attempts, not successes: the container that refuses both still shows 2 and stays
        // 60 pixels wide.
        int wantW, wantH, extenderWrites;
    } cases[] = {
        {"takes Size", true, true, 30, 30, 0},
        {"refuses Size: the extender is written", false, true, 30, 30, 2},
        {"refuses both: the size stays", false, false, 60, 30, 2},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        HostedControl hosted;
        hosted.host.acceptsSize = tc.acceptsSize;
        hosted.host.acceptsExtender = tc.acceptsExtender;
        hosted.control->StretchMode = kStretchFit | kAutoSizeBit;
        hosted.host.SetSizePixels(60, 30);
        // A refused size is no load error: the frame count comes back in all three cases.
        EXPECT_EQ(hosted.Load(Square30()), 1);
        EXPECT_EQ(hosted.host.widthPx(), tc.wantW);
        EXPECT_EQ(hosted.host.heightPx(), tc.wantH);
        EXPECT_EQ(hosted.host.extenderWrites, tc.extenderWrites);
        EXPECT_EQ(hosted.control->Header.GifHeight, 30);
    }
    {
        SCOPED_TRACE("a failing Size reaches the caller, the mark removed");
        // In 60 x 45 the Fit factor is min(2, 1.5) = 1.5, so turning AutoSize on wants 45 x 45.
        // That differs from the present width, which makes the control call Size.
        Laid laid(kStretchFit, 60, 45);
        // Set after the load, so only the AutoSize change meets the failure. Unlike a refusal,
        // which falls back to the extender, this error is passed on.
        laid.host.failing = {"Size"};
        EXPECT_THROW(laid.control->put_AutoSize(true), rt::RuntimeError);
        // If the height stayed at -30, later resizes would be taken for nested ones and ignored.
        EXPECT_EQ(laid.control->Header.GifHeight, 30);
    }
}

// A host that records, in order, the members a layout step asks of it.
struct CallOrderHost : testing_support::TestHost {
    // ScaleX and ScaleY entries carry the target unit, which tells the conversion for Size from
    // the later one for the extender.
    std::vector<std::string> calls;
    float ScaleWidth() override {
        calls.push_back("ScaleWidth");
        return TestHost::ScaleWidth();
    }
    float ScaleHeight() override {
        calls.push_back("ScaleHeight");
        return TestHost::ScaleHeight();
    }
    float ScaleX(float v, int16_t from, int16_t to) override {
        calls.push_back("ScaleX " + std::to_string(to));
        return TestHost::ScaleX(v, from, to);
    }
    float ScaleY(float v, int16_t from, int16_t to) override {
        calls.push_back("ScaleY " + std::to_string(to));
        return TestHost::ScaleY(v, from, to);
    }
    // Recorded before the call is passed on, so the entry is there even when the base refuses, and
    // anything a nested Resize asked would come after it.
    void Size(float w, float h) override {
        calls.push_back("Size");
        TestHost::Size(w, h);
    }
};

TEST(Layout, ResizeAsksTheHostInItsOrderAndRereadsBothSides) {
    // A container that takes neither Size nor the extender: every step runs.
    CallOrderHost host;
    host.acceptsSize = host.acceptsExtender = false;
    host.SetSizePixels(60, 30);
    // This test uses its own host type, so it does the set-up, the load from the buffer and the
    // final Terminate itself. The control is declared after the host and is therefore destroyed
    // before it.
    testing_support::TestableAniGIF c(host);
    host.Attach(&c);
    c.UserControl_Initialize();
    c.StretchMode = kStretchFit | kAutoSizeBit;
    const Bytes& gif = Square30();
    // The bounds run from 1 to the size of the GIF, so the copy below fills the buffer exactly.
    c.GIFBuffer.ReDim(1, int32_t(gif.size()));
    std::copy(gif.begin(), gif.end(), c.GIFBuffer.Data());
    ASSERT_EQ(c.LoadGIFFromBuffer(), 1);
    // The load has already run a layout step; without clearing the list and the counter, its calls
    // would be mixed with those of the Resize under test.
    host.calls.clear();
    host.extenderWrites = 0;
    c.UserControl_Resize();
    const std::vector<std::string> want = {
        "ScaleWidth", "ScaleHeight", "ScaleWidth", "ScaleHeight",  // the layout step, then the factors
        "ScaleX 1",   "ScaleY 1",    "Size",                       // the nested Resize asks nothing
        "ScaleWidth", "ScaleHeight",                               // both sides read again
        "ScaleX 10",  "ScaleY 10",                                 // the extender, in container units
    };
    EXPECT_EQ(host.calls, want);
    EXPECT_EQ(host.extenderWrites, 2);
    c.UserControl_Terminate();
}

TEST(Layout, ResizeRepaintsOnlyWhenTheSizeStaysAndIgnoresNestedCalls) {
    Laid laid(kStretchImageSize, 30, 30);
    auto& host = laid.host;
    host.ClearLog();
    laid.control->UserControl_Resize();
    EXPECT_EQ(host.PaintCount(), 1) << "the wanted size is the present one: a repaint";
    host.ClearLog();
    host.ResizeByContainer(50, 70);
    EXPECT_EQ(host.widthPx(), 30) << "ImageSize undoes the container's resize";
    EXPECT_EQ(host.heightPx(), 30);
    EXPECT_EQ(host.PaintCount(), 0) << "after a resize the host repaints, not the layout step";
    // With the mark set, Resize must return at once: the control stays at 10 x 10 although
    // ImageSize wants 30 x 30, and nothing is painted.
    laid.control->Header.GifHeight = -30;  // the mark set
    host.SetSizePixels(10, 10);
    laid.control->UserControl_Resize();
    EXPECT_EQ(host.widthPx(), 10);
    EXPECT_EQ(host.PaintCount(), 0);
    // The getter multiplies GifHeight as it stands, so the mark shows through as a negative
    // result: -30 x 15 = -450.
    EXPECT_EQ(laid.control->get_ActualHeight(), -30 * 15) << "read while the mark is set";
}

TEST(Layout, AutoSizeAndStretchAccessors) {
    Laid laid(kStretchFit, 60, 30);
    auto& c = *laid.control;
    auto& host = laid.host;
    host.ClearLog();
    // The factor in 60 x 30 is 1, so AutoSize narrows the control from 60 to 30.
    c.put_AutoSize(true);
    EXPECT_EQ(host.widthPx(), 30);
    c.put_AutoSize(true);
    EXPECT_EQ(host.Notices(), std::vector<std::string>{"AutoSize"}) << "the second True does nothing";
    host.ClearLog();
    c.put_AutoSize(false);
    EXPECT_EQ(host.Notices(), std::vector<std::string>{"AutoSize"});
    EXPECT_EQ(host.PaintCount(), 0);
    EXPECT_FALSE(c.get_AutoSize());
    EXPECT_EQ(host.widthPx(), 30) << "turning AutoSize off keeps the size";

    host.ClearLog();
    for (int32_t ignored : {kStretchFit, 5, -1}) c.put_Stretch(ignored);
    EXPECT_TRUE(host.log.empty()) << "the present mode and values outside 0-4 change nothing";
    EXPECT_EQ(c.StretchMode, kStretchFit);

    // With no GIF loaded, a new mode is still stored, repainted once and notified.
    HostedControl empty;
    empty.host.ClearLog();
    int32_t fill = kStretchFill;
    empty.control->put_Stretch(fill);
    EXPECT_EQ(empty.control->get_Stretch(), kStretchFill);
    EXPECT_EQ(empty.host.PaintCount(), 1);
    EXPECT_EQ(empty.host.Notices(), std::vector<std::string>{"Stretch"});
}

// Playback runs on a clock the test moves.
struct ManualTime {
    user::ManualClock clock;
    ManualTime() { user::SetClock(&clock); }
    // The destructor body runs before the clock member is destroyed, so the timers are never left
    // with a pointer to a dead clock.
    ~ManualTime() { user::SetClock(nullptr); }
};

TEST(Layout, StretchWritesBackThePlaybackStateItFound) {
    // Declared ahead of the controls in the loop, so the manual clock outlives them all.
    ManualTime time;
    const struct {
        const char* name;
        int32_t action;  // set before the change
        int32_t wantAction, wantFrame;
        bool frameChanged;
    } cases[] = {
        {"playing", kActionPlay, kActionPlay, 2, false},
        {"paused", kActionPause, kActionPause, 2, false},
        {"stopped on the last frame", kActionStop, kActionStop, 1, true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        HostedControl hosted;
        auto& c = *hosted.control;
        c.DelayAnimation = anigif::kBuildAtOnce;
        // The control has the size of the GIF, so Fill keeps both factors at 1 and the cases
        // differ only in playback state.
        hosted.host.SetSizePixels(4, 1);
        ASSERT_EQ(hosted.Load(recipes::Gif({Solid(4, 1, 1), Solid(4, 1, 2), Solid(4, 1, 3)})), 3);
        // The recipe gives each frame a delay of 4 hundredths of a second. 50 ms lies between the
        // change to frame 2 at 40 and the one to frame 3 at 80.
        user::AdvanceClock(50);
        ASSERT_EQ(c.CurrentFrame, 2);
        int32_t act = tc.action;
        if (act != kActionPlay) c.put_Action(act);
        // The frame is written directly, so the stopped control stands on the last one. Writing
        // Stop back then moves it to frame 1, which raises the single event expected below.
        if (act == kActionStop) c.CurrentFrame = 3;
        hosted.host.ClearLog();
        int32_t fill = kStretchFill;
        c.put_Stretch(fill);
        EXPECT_EQ(c.Action, tc.wantAction);
        EXPECT_EQ(c.CurrentFrame, tc.wantFrame);
        const auto events = hosted.host.EventNumbers();
        EXPECT_EQ(events.size(), tc.frameChanged ? 1u : 0u);
        EXPECT_EQ(hosted.host.Notices(), std::vector<std::string>{"Stretch"});
    }
}

TEST(Layout, ShowNotesAWindowComputesFactorsAndResumes) {
    Laid laid(kStretchFit, 60, 30);
    auto& c = *laid.control;
    auto& host = laid.host;
    c.UserControl_Show();
    EXPECT_FALSE(c.IsWindowed) << "no window of its own";
    EXPECT_EQ(host.backStyleSet, 0);
    host.window = 77;
    c.UserControl_Show();
    EXPECT_TRUE(c.IsWindowed);
    EXPECT_EQ(host.backStyleSet, rt::kBackStyleOpaque);
    // Reset by hand, so that a second write of the style would show.
    host.backStyleSet = 0;
    c.UserControl_Show();
    EXPECT_EQ(host.backStyleSet, 0) << "the background style is set once";

    // Factors of 0 make Show compute them afresh: min(15/30, 90/30) = 0.5.
    c.Header.ScaleFactorX = c.Header.ScaleFactorY = 0;
    host.SetSizePixels(15, 90);
    host.ClearLog();
    c.UserControl_Show();
    EXPECT_EQ(c.Header.ScaleFactorX, 0.5f);
    EXPECT_EQ(host.widthPx(), 15) << "Show never resizes";
    EXPECT_EQ(host.sizeCalls, 0);
}

TEST(Layout, ActualSizeIsInContainerUnitsRoundedDown) {
    HostedControl hosted;
    auto& c = *hosted.control;
    EXPECT_EQ(c.get_ActualWidth(), 0);
    EXPECT_EQ(c.get_ActualHeight(), 0);
    hosted.host.containerUnitsPerPixel = 2.5f;
    ASSERT_EQ(hosted.Load(recipes::Gif({Solid(509, 3, 1)})), 1);
    EXPECT_EQ(c.get_ActualWidth(), 1272) << "509 x 2.5 = 1272.5";
    // 3 x 2.5 = 7.5 becomes 7. This is the case that tells rounding down from rounding halves to
    // even, which would give 8 here but the same 1272 for the width.
    EXPECT_EQ(c.get_ActualHeight(), 7);
    // The units change after the load and the next read follows them, so the size is worked out at
    // each read.
    hosted.host.containerUnitsPerPixel = 15;
    EXPECT_EQ(c.get_ActualWidth(), 509 * 15);
}

}  // namespace
