// The load pipeline and the reset: failed loads, loads over a loaded GIF, the build's
// states, termination and the buffer copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/frame_recipes.h"
#include "platform/gdi/gdi.h"
#include "platform/user/timers.h"
#include "support/manual_clock_test.h"
#include "support/raised.h"

namespace {

using anigif::kActionPlay;
using anigif::kActionStop;
using anigif::kBuildAtOnce;
using anigif::kBuildDeferred;
using anigif::kBuildDeferredNoPlay;
using anigif::kDelayNoAutoPlay;
using anigif::kFrameOneMark;
using recipes::Frame;
using recipes::Solid;
using testing_support::Bytes;
using testing_support::GifWriter;
using testing_support::HostedControl;
using testing_support::HostRecord;

// Playback runs on a clock the test moves.
class Pipeline : public testing_support::ManualClockTest {};

// An image descriptor of any size whose data is only an end code: the parser indexes it
// without decoding anything.
Bytes Descriptor(uint16_t width, uint16_t height) {
    // Width and height go in low byte first, as GIF stores them: 40000 is 0x9C40, so it is written
    // as 0x40 and then 0x9C. The casts drop the upper bits on purpose.
    return {0x21,
            0xF9,
            4,
            0x04,
            4,
            0,
            0,
            0,
            0x2C,
            0,
            0,
            0,
            0,
            uint8_t(width),
            uint8_t(width >> 8),
            uint8_t(height),
            uint8_t(height >> 8),
            0,
            2,
            1,
            0x05,
            0};
}

// The screen is declared as only 1 x 1, so the large sizes the failure cases expect back can come
// only from the frames' own descriptors. The file stays tiny whatever size it claims, which lets a
// case ask for gigantic bitmaps at no cost to the test.
Bytes HugeFrames(int count, uint16_t width, uint16_t height) {
    GifWriter w;
    w.Screen(1, 1).GlobalTable(recipes::Colors());
    for (int i = 0; i < count; ++i) w.Raw(Descriptor(width, height));
    return w.Trailer().Data();
}

// Shared picture of a control that holds nothing. It leaves GIFBuffer out, so a test that cares
// about the raw bytes checks them itself. The checks are non-fatal, so one run reports every
// member that was left behind.
void ExpectEmpty(const testing_support::TestableAniGIF& c) {
    EXPECT_EQ(c.CurrentFrame, 0);
    EXPECT_FALSE(c.Frames.HasStorage());
    EXPECT_FALSE(c.ColorTables.HasStorage());
    EXPECT_FALSE(c.ImageBlocks.HasStorage());
    EXPECT_FALSE(c.MaskPalette.HasStorage());
    EXPECT_FALSE(c.Pow2.HasStorage());
    // The handles are ORed together, so the result is zero only if all five are zero. A failure
    // here does not tell which one survived.
    EXPECT_EQ(c.IndexedDC | c.IndexedDIB | c.CanvasDC | c.CanvasDIB | c.MaskDIB, 0u);
    EXPECT_EQ(c.ThunkMemory, 0u);
    EXPECT_EQ(c.TimerID, 0);
    EXPECT_EQ(c.Action, kActionStop);
    EXPECT_EQ(c.LoadedTableSlot, 0) << "no slot's colours stand loaded";
}

// The size cases fail at different points. One frame of 65535 x 65535 is about 4.29 billion
// pixels, and one of 40000 x 40000 is 1.6 billion. With 300 frames of 65535 x 64 the canvas needs
// only 4,194,240 pixels, but the strip, which sets frames side by side, needs 300 times that,
// about 1.26 billion. That last case proves that a canvas already made is released when the strip
// then fails.
TEST_F(Pipeline, FailedLoadsLeaveTheControlEmptyAndRepainted) {
    GifWriter noTable;
    // Neither GlobalTable nor a local table is given, so the image data is sound but has no
    // colours to be drawn with.
    noTable.Screen(2, 2).Image(0, 0, 2, 2, testing_support::Solid(2, 2, 1)).Trailer();
    const struct {
        const char* name;
        Bytes gif;
        int32_t delayAnimation;
        int32_t parsedWidth, parsedHeight;  // what the failed parse found
    } cases[] = {
        {"no bytes", {}, kBuildAtOnce, 0, 0},
        {"not a GIF", Bytes(40, 'x'), kBuildAtOnce, 0, 0},
        {"no colour table", noTable.Data(), kBuildAtOnce, 0, 0},
        {"strip too large", HugeFrames(1, 65535, 65535), kBuildAtOnce, 65535, 65535},
        {"canvas too large", HugeFrames(2, 40000, 40000), kBuildAtOnce, 40000, 40000},
        {"canvas made, strip too large", HugeFrames(300, 65535, 64), kBuildAtOnce, 65535, 64},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        HostedControl hosted;
        // Counted after the control is hosted, so that objects belonging to the hosting itself do
        // not upset the comparison after the failed load.
        const std::size_t objectsBefore = gdi::LiveObjectCount();
        auto& c = *hosted.control;
        c.DelayAnimation = tc.delayAnimation;
        EXPECT_EQ(hosted.Load(tc.gif), 0);
        ExpectEmpty(c);
        EXPECT_FALSE(c.GIFBuffer.HasStorage());
        // Fatal, unlike its neighbours, because calling back() on an empty log would be undefined
        // behaviour.
        ASSERT_FALSE(hosted.host.log.empty());
        EXPECT_EQ(hosted.host.log.back().kind, HostRecord::Paint) << "the control is repainted last";
        EXPECT_TRUE(hosted.host.EventNumbers().empty());
        EXPECT_EQ(gdi::LiveObjectCount(), objectsBefore);
        // The size found by the parser outlives the failure and is reported multiplied by 15: a
        // width of 65535 reads as 983025, and input that never parsed reads as 0.
        EXPECT_EQ(c.get_ActualWidth(), tc.parsedWidth * 15);
        EXPECT_EQ(c.get_ActualHeight(), tc.parsedHeight * 15);
        EXPECT_EQ(c.LoadGIFFromBuffer(), 0) << "the bytes are gone: loading again fails";
    }
}

// The repaint that ends a failed load, with the design environment's outline, asks the host
// for its device context and size; a host that fails there does not make the load raise.
TEST_F(Pipeline, AHostErrorInTheFailedLoadsRepaintStaysInTheLoad) {
    // ScaleWidth is made to fail only in the design environment, where the outline needs the size;
    // hDC is tried in both modes.
    const struct {
        bool userMode;
        const char* failing;
    } cases[] = {{true, "Refresh"}, {true, "hDC"}, {false, "hDC"}, {false, "ScaleWidth"}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.failing) + (tc.userMode ? " at run time" : " in a design environment"));
        HostedControl hosted(tc.userMode);
        hosted.host.failing.insert(tc.failing);
        // Starts at a value no load returns, so the 0 checked below proves that the call returned
        // normally and assigned its result.
        int32_t frames = -1;
        EXPECT_NO_THROW(frames = hosted.Load(Bytes(40, 'x')));
        EXPECT_EQ(frames, 0);
        ExpectEmpty(*hosted.control);
        EXPECT_FALSE(hosted.control->GIFBuffer.HasStorage());
    }
}

// Two reloads are covered: a good GIF over a playing one, where the object count must stay level,
// and a bad one over a playing one, where objects and timers must fall back to the counts taken
// before the first load.
TEST_F(Pipeline, LoadOverALoadedGifReleasesEveryOldObject) {
    HostedControl hosted;
    const std::size_t objectsBefore = gdi::LiveObjectCount(), timersBefore = user::ArmedTimerCount();
    auto& c = *hosted.control;
    c.DelayAnimation = kBuildAtOnce;
    const Bytes masked = recipes::Gif({recipes::Transparent(Solid(4, 4, 1), 1), Solid(4, 4, 2, 3), Solid(2, 2, 3)});
    ASSERT_EQ(hosted.Load(masked), 3);
    // Without a mask here, the later object counts would say nothing about whether an old mask is
    // released.
    ASSERT_NE(c.MaskDIB, 0u);
    ASSERT_EQ(c.Action, kActionPlay);
    const std::size_t objectsLoaded = gdi::LiveObjectCount();
    // The cache is filled by hand so that the next load has something to drop.
    c.Cached.ColorTableCount = 1;
    c.Cached.ColorTables = c.ColorTables;

    ASSERT_EQ(hosted.Load(masked), 3);
    EXPECT_EQ(gdi::LiveObjectCount(), objectsLoaded) << "the old strip, canvas and mask are gone";
    EXPECT_EQ(user::ArmedTimerCount(), timersBefore + 1) << "only the new frame timer is armed";
    EXPECT_EQ(c.Cached.ColorTableCount, 0) << "no colour-table cache survives a load";
    EXPECT_FALSE(c.Cached.ColorTables.HasStorage());

    EXPECT_EQ(hosted.Load(Bytes(20, 0)), 0);
    ExpectEmpty(c);
    EXPECT_EQ(gdi::LiveObjectCount(), objectsBefore);
    EXPECT_EQ(user::ArmedTimerCount(), timersBefore);
}

// The clock is not moved in this test, so even the deferred modes must deliver their events within
// the load itself. At run time the two modes that do not start playing raise the event twice, the
// others once; a design environment gets none.
TEST_F(Pipeline, OneFrameGifReportsItsFrameAtRunTime) {
    const struct {
        bool userMode;
        int32_t delayAnimation;
        std::size_t events;
    } cases[] = {{true, kBuildAtOnce, 1},         {true, kBuildDeferred, 1}, {true, kDelayNoAutoPlay, 2},
                 {true, kBuildDeferredNoPlay, 2}, {false, kBuildAtOnce, 0},  {false, kDelayNoAutoPlay, 0}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.userMode ? "run time" : "design") + ", DelayAnimation " +
                     std::to_string(tc.delayAnimation));
        HostedControl hosted(tc.userMode);
        hosted.control->DelayAnimation = tc.delayAnimation;
        ASSERT_EQ(hosted.Load(recipes::Gif({Solid(2, 2, 1)})), 1);
        // Parentheses matter: this builds tc.events copies of the event number, so 2 gives two
        // equal entries and 0 an empty list. Any other event in the log would make the comparison
        // fail.
        EXPECT_EQ(hosted.host.EventNumbers(), std::vector<int32_t>(tc.events, anigif::kEventFrameChanged));
        for (const auto& r : hosted.host.log) {
            if (r.kind != HostRecord::Event) continue;
            // The first argument is the frame number, the second tells whether a timer tick caused
            // the change; here the load did.
            EXPECT_EQ(rt::ToInt32(r.args[0].value), 1);
            EXPECT_FALSE(rt::ToBool(r.args[1].value));
        }
        EXPECT_EQ(hosted.control->TimerID, 0) << "no timer for a single frame";
    }
}

TEST_F(Pipeline, DeferredBuildShowsFrameOneThenBuildsTheRestOnTheTick) {
    // The 40000 loops of the last case do not fit in a signed 16-bit count, yet the tick must
    // still finish the build and start playing.
    const struct {
        int32_t delayAnimation;
        uint16_t loops;
        int32_t actionAfterTick;
        bool frameChanged;
    } cases[] = {{kBuildDeferred, 0, kActionPlay, false},
                 {kDelayNoAutoPlay, 0, kActionStop, true},
                 {kBuildDeferred, 40000, kActionPlay, false}};
    for (const auto& tc : cases) {
        SCOPED_TRACE("DelayAnimation " + std::to_string(tc.delayAnimation) + ", Loops " + std::to_string(tc.loops));
        HostedControl hosted;
        auto& c = *hosted.control;
        c.DelayAnimation = tc.delayAnimation;
        GifWriter w;
        w.Screen(4, 1).GlobalTable(recipes::Colors()).Loop(tc.loops);
        // Frame k is filled with colour k and is 4 pixels wide, so in the strip frames 1, 2 and 3
        // begin at x = 0, 4 and 8, and a single pixel shows whether a frame has been built.
        for (uint8_t k = 1; k <= 3; ++k) w.Gce(1, 4).Image(0, 0, 4, 1, testing_support::Solid(4, 1, k));
        ASSERT_EQ(hosted.Load(w.Trailer().Data()), 3);
        // Taken once and read again after the tick, where (4, 0) changes from 0 to 2, so it has to
        // reflect the control's live pixels and not a snapshot.
        const auto strip = recipes::Strip(c);
        EXPECT_EQ(strip.Get(0, 0), 1);
        EXPECT_EQ(strip.Get(4, 0), 0) << "frame 2 is not built yet";
        EXPECT_EQ(c.Action, kActionStop);
        EXPECT_EQ(c.TimerID, c.DeferredTimerId());
        // This bit in Mirrored marks a build still pending, and the GIF's bytes are kept as long
        // as it is set. The tick clears both.
        EXPECT_EQ(c.Mirrored & kFrameOneMark, kFrameOneMark);
        EXPECT_TRUE(c.GIFBuffer.HasStorage());
        // Drops what the load logged, so the event count at the end covers the tick alone.
        hosted.host.ClearLog();

        // Long enough for the deferred build's timer but too short for a frame tick after it, so
        // the control is seen just as the build leaves it.
        user::AdvanceClock(20);
        EXPECT_EQ(strip.Get(4, 0), 2);
        EXPECT_EQ(strip.Get(8, 0), 3);
        EXPECT_EQ(c.Mirrored & kFrameOneMark, 0);
        EXPECT_FALSE(c.GIFBuffer.HasStorage());
        EXPECT_FALSE(c.FrameGIF.HasStorage());
        EXPECT_FALSE(c.Pow2.HasStorage());
        EXPECT_EQ(c.Action, tc.actionAfterTick);
        EXPECT_EQ(hosted.host.EventNumbers().size(), tc.frameChanged ? 1u : 0u);
    }
}

TEST_F(Pipeline, ResetAndTerminationReleaseEverythingOnce) {
    // Taken outside the blocks below, so the final object count is compared after both hosted
    // controls have been destroyed.
    const std::size_t objectsBefore = gdi::LiveObjectCount(), timersBefore = user::ArmedTimerCount();
    {
        SCOPED_TRACE("never loaded");
        HostedControl hosted;
        EXPECT_NO_THROW(hosted.control->ClearGIF());
        EXPECT_NO_THROW(hosted.control->ClearGIF());
        EXPECT_NO_THROW(hosted.control->UserControl_Terminate());
        ExpectEmpty(*hosted.control);
    }
    {
        SCOPED_TRACE("playing, the host no longer answering the run-mode query");
        HostedControl hosted;
        auto& c = *hosted.control;
        c.DelayAnimation = kBuildAtOnce;
        ASSERT_EQ(hosted.Load(recipes::Gif({Solid(2, 2, 1), Solid(2, 2, 2), Solid(2, 2, 3)})), 3);
        ASSERT_EQ(c.Action, kActionPlay);
        ASSERT_NE(c.ThunkMemory, 0u);
        // Has to be set before terminating: the release must not depend on an answer from the
        // host.
        hosted.host.ambientFails = true;
        c.UserControl_Terminate();
        ExpectEmpty(c);
        EXPECT_EQ(user::ArmedTimerCount(), timersBefore);
        hosted.host.ClearLog();
        // A frame timer that survived would fire many times in this span and show up as paints.
        user::AdvanceClock(1000);
        EXPECT_EQ(hosted.host.PaintCount(), 0) << "no tick after termination";
        EXPECT_TRUE(c.GIFBuffer.HasStorage() == false);
    }
    EXPECT_EQ(gdi::LiveObjectCount(), objectsBefore);
}

// The copy stops at whichever array ends first. From index 2 of five bytes, a buffer of 3 gets 20,
// 30, 40, while a buffer of 8 gets four bytes and keeps zeros behind them. Indexes 0 and 6 lie
// outside the source's bounds of 1 to 5, and an unsized buffer fails even with a valid index.
TEST_F(Pipeline, CopyToGIFBufferNeverReadsOrWritesOutsideEitherArray) {
    const rt::ByteArray source = [] {
        auto a = rt::ByteArray::Sized(1, 5);
        for (int i = 1; i <= 5; ++i) a(i) = uint8_t(10 * i);
        return a;
    }();
    // clang-format off
    const struct {
        int32_t bufferSize;  // 0: not sized
        int32_t sourceIndex;
        std::vector<uint8_t> want;  // empty: error 9
    } cases[] = {
        {3, 2, {20, 30, 40}}, {8, 2, {20, 30, 40, 50, 0, 0, 0, 0}}, {2, 5, {50, 0}}, {5, 1, {10, 20, 30, 40, 50}},
        {4, 0, {}},           {4, 6, {}},                           {0, 1, {}},
    };
    // clang-format on
    for (const auto& tc : cases) {
        SCOPED_TRACE("size " + std::to_string(tc.bufferSize) + ", from " + std::to_string(tc.sourceIndex));
        HostedControl hosted;
        auto& c = *hosted.control;
        if (tc.bufferSize > 0) c.GIFBuffer.ReDim(1, tc.bufferSize);
        // An empty expectation can stand for the error because a copy that succeeds always leaves
        // a buffer of at least one byte.
        if (tc.want.empty()) {
            EXPECT_EQ(testing_support::ErrorOf([&] { c.CopyToGIFBuffer(source, tc.sourceIndex); }), rt::kErrSubscript);
            continue;
        }
        c.CopyToGIFBuffer(source, tc.sourceIndex);
        // Compares the whole buffer, so the untouched tail is checked as well as the copied bytes.
        EXPECT_EQ(std::vector<uint8_t>(c.GIFBuffer.Data(), c.GIFBuffer.Data() + c.GIFBuffer.Count()), tc.want);
    }
}

}  // namespace
