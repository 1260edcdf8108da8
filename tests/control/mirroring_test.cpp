// Mirroring: every pixel of the strip, the canvas and the mask moves to its mirror position
// and nothing else changes; the records' Left and Top follow; the accessor pauses, applies
// and resumes; a pending deferred build keeps its frame-1 mark.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/user/timers.h"
#include "support/dib_helpers.h"
#include "support/gif_writer.h"
#include "support/manual_clock_test.h"
#include "support/testable_control.h"

namespace {

using anigif::kActionPause;
using anigif::kActionPlay;
using anigif::kActionStep;
using anigif::kBuildAtOnce;
using anigif::kDelayNoAutoPlay;
using anigif::kFrameOneMark;
using anigif::kMirrorLeftRight;
using anigif::kMirrorNone;
using anigif::kMirrorStyleBits;
using anigif::kMirrorTopBottom;
using testing_support::Bytes;
using testing_support::Distinct;
using testing_support::GifWriter;
using testing_support::HostedControl;
using testing_support::TestableAniGIF;

// Geometry, transparency and pixel pattern of one input frame. `pattern` is a plain function
// pointer, to which a lambda without captures converts, so the table below can be constexpr.
struct FrameSpec {
    uint16_t left, top, width, height;
    int transparent;  // -1: opaque
    int (*pattern)(int x, int y);
};

// Overall 11 x 5 (a mask row of two bytes, five padding bits). Frame 1 does not cover the
// overall size and frames 1 and 3 are transparent, so the canvas has a mask; no pattern is
// symmetric, so every flip shows.
constexpr FrameSpec kFrames[] = {
    {0, 0, 9, 4, 0, [](int x, int y) { return (x + 4 * y) % 16; }},
    {1, 2, 3, 3, -1, [](int x, int y) { return (x * y + 3 + x) % 16; }},
    {8, 0, 3, 3, 5, [](int x, int y) { return (2 * x + y + 5) % 16; }},
};
// The union of the frame rectangles: frame 3 ends at column 8 + 3 = 11 and frame 2 at row 2 + 3 =
// 5. Whoever changes a frame above must adjust these sizes and the positions below.
constexpr int kGifWidth = 11, kGifHeight = 5;

// Left and Top of the three frames in each style (indexed by the style), mirrored within
// 11 x 5.
constexpr std::array<std::array<std::pair<int, int>, 3>, 4> kPositions = {{
    {{{0, 0}, {1, 2}, {8, 0}}},  // none
    {{{2, 0}, {7, 2}, {0, 0}}},  // left-right
    {{{0, 1}, {1, 0}, {8, 2}}},  // top-bottom
    {{{2, 1}, {7, 0}, {0, 2}}},  // both
}};

// Encodes the frame table as a GIF whose screen equals the overall size. The delay counts
// hundredths of a second, so the default 10 gives 100 ms a frame.
Bytes MirrorGif(uint16_t delayCs = 10) {
    GifWriter w;
    w.Screen(kGifWidth, kGifHeight).GlobalTable(Distinct(16));
    for (const auto& f : kFrames) {
        Bytes pixels;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) pixels.push_back(uint8_t(f.pattern(x, y)));
        // The graphic control must be written before its image, because the parser ties a control
        // to the image that follows it.
        if (f.transparent >= 0)
            w.Gce(1, delayCs, uint8_t(f.transparent));
        else
            w.Gce(1, delayCs);
        w.Image(f.left, f.top, f.width, f.height, pixels);
    }
    return w.Trailer().Data();
}

// A DIB's pixel memory copied out, read and written through the tests' reader.
struct RawDib {
    // An owned copy, so a captured picture keeps its pixels while the control goes on to change
    // its own.
    std::vector<uint8_t> bytes;
    int width = 0, height = 0, bpp = 0;

    // The view points into `bytes`, so it must not outlive this object or a resize of the vector.
    gdi_test::DibMemory Memory() { return {bytes.data(), width, height, bpp}; }
    uint32_t Get(int x, int y) const { return const_cast<RawDib*>(this)->Memory().Get(x, y); }
    void Set(int x, int y, uint32_t v) { Memory().Set(x, y, v); }
    // What a flip by style bits `flips` of the rectangle must leave: each pixel from its
    // mirror position, every other byte as it was.
    RawDib Flipped(int rx, int ry, int rw, int rh, int flips) const {
        // Reads come from this object and writes go to the copy. Within a single buffer, the
        // second half of a row would read pixels that the first half had already replaced.
        RawDib out = *this;
        for (int y = ry; y < ry + rh; ++y)
            for (int x = rx; x < rx + rw; ++x) {
                // For frame 3 in the strip (rx = 12, rw = 3), x = 12 reads from 12 + 3 - 1 - 0 =
                // 14, and the middle column 13 reads itself. A style bit that is not set leaves
                // its coordinate alone.
                int sx = flips & kMirrorLeftRight ? rx + rw - 1 - (x - rx) : x;
                int sy = flips & kMirrorTopBottom ? ry + rh - 1 - (y - ry) : y;
                out.Set(x, y, Get(sx, sy));
            }
        return out;
    }
    // Compares the snapshot bytes and not the sizes, so both sides must describe DIBs of the same
    // shape.
    friend bool operator==(const RawDib& a, const RawDib& b) { return a.bytes == b.bytes; }
};

RawDib Copy(uint8_t* bits, int width, int height, int bpp) {
    return {gdi_test::DibMemory{bits, width, height, bpp}.Snapshot(), width, height, bpp};
}

// Everything mirroring touches.
struct Picture {
    RawDib strip, canvas, mask;
    std::vector<std::pair<int, int>> positions;
    friend bool operator==(const Picture&, const Picture&) = default;
};

// The strip size is a parameter because it depends on the mode: three frames side by side at run
// time, frame 1 alone in a design environment. Sizes and bit depths must match the control's DIBs,
// since the copy is made by them.
Picture Capture(TestableAniGIF& c, int stripWidth, int stripHeight) {
    Picture p;
    p.strip = Copy(c.IndexedBits, stripWidth, stripHeight, 8);
    p.canvas = Copy(c.CanvasBits, kGifWidth, kGifHeight, 24);
    p.mask = Copy(c.MaskBits, kGifWidth, kGifHeight, 1);
    // Frame records count from 1 and the vector from 0, so positions[0] belongs to frame 1.
    for (int i = 1; i <= c.Frames.UBound(); ++i) p.positions.emplace_back(c.Frames(i).Left, c.Frames(i).Top);
    return p;
}

// The run-time strip holds all three frames side by side.
constexpr int kStripWidth = 9 + 3 + 3, kStripHeight = 4;  // the tallest frame

Picture Capture(TestableAniGIF& c) { return Capture(c, kStripWidth, kStripHeight); }

// What flipping `before` by `flips` must give: each built frame's strip rectangle, the
// canvas and the mask whole.
Picture Expected(const Picture& before, TestableAniGIF& c, int flips, int toStyle, int lastFrame = 3) {
    // Pixels move by the change of style, while Left and Top are looked up for the final style.
    // From left-right (1) to top-bottom (2), `flips` is 1 ^ 2 = 3, both axes, yet the positions
    // come from row 2 of the table.
    Picture want = before;
    for (int i = 1; i <= lastFrame; ++i) {
        const auto& f = c.Frames(i);
        // A frame turns within its own rectangle, not within the strip. Frames 2 and 3 are 3 rows
        // high in a strip of 4, so a top-bottom flip swaps their rows 0 and 2 and must leave row 3
        // as it was.
        want.strip = want.strip.Flipped(f.StripX, 0, f.Width, f.Height, flips);
        // The table follows from overall size - offset - frame size: frame 2 has Left 1 and width
        // 3, so its mirrored Left is 11 - 1 - 3 = 7, and its mirrored Top is 5 - 2 - 3 = 0.
        want.positions[std::size_t(i - 1)] = kPositions[std::size_t(toStyle)][std::size_t(i - 1)];
    }
    want.canvas = before.canvas.Flipped(0, 0, kGifWidth, kGifHeight, flips);
    want.mask = before.mask.Flipped(0, 0, kGifWidth, kGifHeight, flips);
    return want;
}

class MirroringTest : public testing_support::ManualClockTest {
protected:
    // Loads at run time with every frame built at once and steps to frame 3 of the second
    // pass, paused, so that the canvas holds all three frames composed. (The load's own
    // repaint draws frame 1 before the build mirrors it; stepping through frame 1 again
    // composes the canvas from built frames only.)
    void LoadPausedOnFrame3(HostedControl& hosted, int style) {
        auto& c = *hosted.control;
        // Stored in the field before the load, because the load builds its frames in the style it
        // finds there.
        c.Mirrored = style;
        c.DelayAnimation = kBuildAtOnce;
        // An ASSERT leaves just the function it stands in and needs that function to return void,
        // so a failure here ends this helper but not the test that called it.
        ASSERT_EQ(hosted.Load(MirrorGif()), 3);
        ASSERT_NE(c.CanvasDIB, 0u);
        ASSERT_NE(c.MaskDIB, 0u);
        // Starting on frame 1, the five steps show frames 2, 3, 1, 2 and 3.
        for (int step = 0; step < 5; ++step) {
            int32_t act = kActionStep;
            c.put_Action(act);
        }
        ASSERT_EQ(c.CurrentFrame, 3);
        ASSERT_EQ(c.Action, kActionPause);
        // Drops the notices and paints of loading and stepping, so the tests count just what their
        // own calls cause.
        hosted.host.ClearLog();
    }
};

TEST_F(MirroringTest, AFlipMovesEveryPixelToItsMirrorAndNothingElse) {
    constexpr int kNone = kMirrorNone, kLR = kMirrorLeftRight, kTB = kMirrorTopBottom, kBoth = kMirrorStyleBits;
    // The pairs cover changes from, to and between mirrored styles. None to both needs the same
    // two flips as left-right to top-bottom, but the two end with different positions.
    const struct {
        int from, to;
    } cases[] = {{kNone, kLR}, {kNone, kTB}, {kNone, kBoth}, {kLR, kTB}, {kBoth, kNone}, {kTB, kBoth}, {kBoth, kLR}};
    for (const auto& c : cases) {
        HostedControl hosted(true);
        auto& ctl = *hosted.control;
        LoadPausedOnFrame3(hosted, c.from);
        Picture before = Capture(ctl);
        ASSERT_EQ(before.positions, (std::vector<std::pair<int, int>>(kPositions[std::size_t(c.from)].begin(),
                                                                      kPositions[std::size_t(c.from)].end())))
            << "a load builds every frame in the style it finds";
        // MirrorFrames is given the old style and not the new one, so the new style has to be in
        // the field before the call. Calling it directly tests the flip apart from the accessor's
        // pausing and repainting.
        ctl.Mirrored = c.to;
        ctl.MirrorFrames(c.from, false, true);
        Picture want = Expected(before, ctl, c.from ^ c.to, c.to);
        Picture got = Capture(ctl);
        // Strip, canvas and mask are checked one by one, so a failure names the buffer that went
        // wrong.
        EXPECT_TRUE(got.strip == want.strip) << c.from << " -> " << c.to << ": strip";
        EXPECT_TRUE(got.canvas == want.canvas) << c.from << " -> " << c.to << ": canvas";
        EXPECT_TRUE(got.mask == want.mask) << c.from << " -> " << c.to << ": mask";
        EXPECT_EQ(got.positions, want.positions) << c.from << " -> " << c.to;
    }
}

TEST_F(MirroringTest, ALoadBuildsItsFramesInTheStoredStyle) {
    HostedControl plain(true);
    LoadPausedOnFrame3(plain, kMirrorNone);
    Picture unmirrored = Capture(*plain.control);
    for (int style = kMirrorLeftRight; style <= kMirrorStyleBits; ++style) {
        HostedControl hosted(true);
        LoadPausedOnFrame3(hosted, style);
        // The reference is unmirrored, so the style serves both as the flips to apply and as the
        // row of final positions.
        Picture want = Expected(unmirrored, *plain.control, style, style);
        Picture got = Capture(*hosted.control);
        EXPECT_TRUE(got.strip == want.strip) << "style " << style;
        // Composing mirrored frames at mirrored positions must give the same canvas as mirroring
        // the finished one. A frame flipped but left at its old position would fail here.
        EXPECT_TRUE(got.canvas == want.canvas) << "style " << style << ": the frames compose in the style";
        EXPECT_TRUE(got.mask == want.mask) << "style " << style;
        // Equality with the bare style also shows that no frame-1 mark is left after a build at
        // once.
        EXPECT_EQ(hosted.control->get_Mirrored(), style);
    }
}

TEST_F(MirroringTest, AChangeWhilePausedShowsAtOnceAndItsUndoRestoresEveryByte) {
    for (int style = kMirrorLeftRight; style <= kMirrorStyleBits; ++style) {
        HostedControl hosted(true);
        auto& ctl = *hosted.control;
        LoadPausedOnFrame3(hosted, kMirrorNone);
        Picture before = Capture(ctl);
        int32_t to = style, back = kMirrorNone;
        ctl.put_Mirrored(to);
        // The repaint composes frame 3 again over the flipped canvas: the same pixels.
        EXPECT_TRUE(Capture(ctl) == Expected(before, ctl, style, style)) << "style " << style;
        EXPECT_EQ(hosted.host.PaintCount(), 1) << "style " << style;
        ctl.put_Mirrored(back);
        // A flip is its own inverse, so going back to none applies the same bits again and must
        // end with the starting bytes and positions.
        EXPECT_TRUE(Capture(ctl) == before) << "style " << style << " and back";
        EXPECT_EQ(ctl.Action, kActionPause) << "still paused";
        EXPECT_EQ(hosted.host.Notices(), (std::vector<std::string>{"Mirrored", "Mirrored"}));
    }
}

TEST_F(MirroringTest, TheAccessorTakesOnlyStylesZeroToThreeAndSkipsTheStoredOne) {
    const struct {
        const char* name;
        bool loaded;
        int32_t before, style;
        int32_t after;
        int notices, paints;
    } cases[] = {
        {"4 ignored", false, kMirrorLeftRight, 4, kMirrorLeftRight, 0, 0},
        {"-1 ignored", false, kMirrorLeftRight, -1, kMirrorLeftRight, 0, 0},
        {"the frame-1 mark ignored", false, kMirrorLeftRight, kFrameOneMark, kMirrorLeftRight, 0, 0},
        {"4 ignored, loaded", true, kMirrorLeftRight, 4, kMirrorLeftRight, 0, 0},
        {"nothing loaded: stored and notified", false, kMirrorNone, kMirrorTopBottom, kMirrorTopBottom, 1, 0},
        {"nothing loaded: notified also when equal", false, kMirrorTopBottom, kMirrorTopBottom, kMirrorTopBottom, 1, 0},
        {"loaded: the stored style again does nothing", true, kMirrorTopBottom, kMirrorTopBottom, kMirrorTopBottom, 0,
         0},
        {"loaded: a new style", true, kMirrorTopBottom, kMirrorLeftRight, kMirrorLeftRight, 1, 1},
    };
    for (const auto& c : cases) {
        HostedControl hosted(true);
        auto& ctl = *hosted.control;
        // A loaded case goes through the helper, which also clears the log. Without a GIF the
        // start value is written to the field, so the accessor call under test is the sole call
        // that could notify.
        if (c.loaded) {
            LoadPausedOnFrame3(hosted, c.before);
        } else {
            ctl.Mirrored = c.before;
        }
        int32_t style = c.style;
        ctl.put_Mirrored(style);
        EXPECT_EQ(ctl.get_Mirrored(), c.after) << c.name;
        EXPECT_EQ(int(hosted.host.Notices().size()), c.notices) << c.name;
        EXPECT_EQ(hosted.host.PaintCount(), c.paints) << c.name;
    }
}

TEST_F(MirroringTest, InADesignEnvironmentOnlyFrameOneIsFlipped) {
    HostedControl hosted(false);
    auto& ctl = *hosted.control;
    ASSERT_EQ(hosted.Load(MirrorGif()), 3);
    ASSERT_EQ(ctl.CanvasDIB, 0u);
    const auto& f1 = ctl.Frames(1);
    // The strip has room for frame 1 alone here, so it is captured as 9 x 4 and not as the 15 x 4
    // of run time.
    Picture before = Capture(ctl, f1.Width, f1.Height);
    hosted.host.ClearLog();
    int32_t style = kMirrorStyleBits;
    ctl.put_Mirrored(style);
    Picture got = Capture(ctl, f1.Width, f1.Height);
    EXPECT_TRUE(got.strip == before.strip.Flipped(0, 0, f1.Width, f1.Height, style));
    // With both flips frame 1 moves from (0, 0) to (11 - 9, 5 - 4) = (2, 1).
    EXPECT_EQ(got.positions[0], kPositions[kMirrorStyleBits][0]);
    EXPECT_EQ(got.positions[1], before.positions[1]) << "frames 2 and 3 are never built here";
    EXPECT_EQ(got.positions[2], before.positions[2]);
    EXPECT_EQ(hosted.host.PaintCount(), 1);
    EXPECT_EQ(hosted.host.Notices(), std::vector<std::string>{"Mirrored"});
}

TEST_F(MirroringTest, AChangeWhilePlayingResumesTheFrameWithItsFullDelay) {
    HostedControl hosted(true);
    auto& ctl = *hosted.control;
    ctl.DelayAnimation = kBuildAtOnce;
    ASSERT_EQ(hosted.Load(MirrorGif(10)), 3);  // 100 ms a frame
    ASSERT_EQ(ctl.Action, kActionPlay);
    ASSERT_EQ(ctl.CurrentFrame, 1);
    // Frame 1 is now 60 ms into its 100. If the change kept the elapsed time, frame 2 would appear
    // 40 ms later.
    user::AdvanceClock(60);
    hosted.host.ClearLog();
    int32_t style = kMirrorLeftRight;
    ctl.put_Mirrored(style);
    EXPECT_EQ(ctl.Action, kActionPlay);
    EXPECT_EQ(hosted.host.PaintCount(), 0) << "the change shows with the next frame";
    EXPECT_EQ(hosted.host.Notices(), std::vector<std::string>{"Mirrored"});
    // 99 ms after the change is one short of a full delay, so frame 1 must still be current; the
    // next millisecond brings frame 2.
    user::AdvanceClock(99);
    EXPECT_EQ(ctl.CurrentFrame, 1) << "frame 1 starts its 100 ms again";
    user::AdvanceClock(1);
    EXPECT_EQ(ctl.CurrentFrame, 2);
    EXPECT_EQ(ctl.Frames(2).Left, kPositions[kMirrorLeftRight][1].first);
}

TEST_F(MirroringTest, AChangeDuringAPendingBuildReachesEveryFrameOnceBuilt) {
    // The reference: the same GIF built left-right mirrored.
    HostedControl reference(true);
    reference.control->Mirrored = kMirrorLeftRight;
    reference.control->DelayAnimation = kDelayNoAutoPlay;  // build, but do not start playing
    ASSERT_EQ(reference.Load(MirrorGif()), 3);
    // Moving the clock lets the deferred build run. The bare style asserted next proves that it
    // has finished, so the reference is complete.
    user::AdvanceClock(20);
    ASSERT_EQ(reference.control->get_Mirrored(), kMirrorLeftRight);

    HostedControl hosted(true);
    auto& ctl = *hosted.control;
    ctl.DelayAnimation = kDelayNoAutoPlay;
    ASSERT_EQ(hosted.Load(MirrorGif()), 3);
    // The load already reports 3 frames although just frame 1 is built. The mark sits beside the
    // style bits in the same value, here with style none.
    ASSERT_EQ(ctl.get_Mirrored(), kFrameOneMark) << "the deferred build is pending";
    const auto& f1 = ctl.Frames(1);
    Picture before = Capture(ctl);
    int32_t style = kMirrorLeftRight;
    ctl.put_Mirrored(style);
    EXPECT_EQ(ctl.get_Mirrored(), kMirrorLeftRight | kFrameOneMark);
    Picture pending = Capture(ctl);
    // The rest of the strip is compared too, so a flip that reached into the space of the unbuilt
    // frames 2 and 3 would fail.
    EXPECT_TRUE(pending.strip == before.strip.Flipped(f1.StripX, 0, f1.Width, f1.Height, style)) << "frame 1 at once";
    EXPECT_TRUE(pending.canvas == before.canvas.Flipped(0, 0, kGifWidth, kGifHeight, style));
    EXPECT_TRUE(pending.mask == before.mask.Flipped(0, 0, kGifWidth, kGifHeight, style));
    EXPECT_EQ(pending.positions[0], kPositions[kMirrorLeftRight][0]);
    EXPECT_EQ(pending.positions[1], before.positions[1]) << "not built yet";

    user::AdvanceClock(20);
    EXPECT_EQ(ctl.get_Mirrored(), kMirrorLeftRight) << "the finishing pass clears the mark";
    // Frame 1 was flipped by the accessor, frames 2 and 3 are built mirrored later. Flipping frame
    // 1 again in the finishing pass would turn it back and break the match with the reference.
    Picture built = Capture(ctl), want = Capture(*reference.control);
    EXPECT_TRUE(built.strip == want.strip);
    EXPECT_EQ(built.positions, want.positions);
}

TEST_F(MirroringTest, ALoadDuringAPendingBuildMirrorsItsFrameOneLikeTheOthers) {
    HostedControl reference(true);
    reference.control->Mirrored = kMirrorLeftRight;
    reference.control->DelayAnimation = kDelayNoAutoPlay;
    ASSERT_EQ(reference.Load(MirrorGif()), 3);
    user::AdvanceClock(20);

    HostedControl hosted(true);
    auto& ctl = *hosted.control;
    ctl.Mirrored = kMirrorLeftRight;
    ctl.DelayAnimation = kDelayNoAutoPlay;
    ASSERT_EQ(hosted.Load(MirrorGif()), 3);
    ASSERT_EQ(ctl.get_Mirrored(), kMirrorLeftRight | kFrameOneMark);
    // The second load starts with the mark of the first still set in the stored style. Frame 1
    // must come out mirrored exactly once: at Left 2, where an even number of flips would put it
    // back at 0.
    ASSERT_EQ(hosted.Load(MirrorGif()), 3);  // replaces the pending build
    user::AdvanceClock(20);
    EXPECT_EQ(ctl.get_Mirrored(), kMirrorLeftRight);
    Picture built = Capture(ctl), want = Capture(*reference.control);
    EXPECT_TRUE(built.strip == want.strip);
    EXPECT_EQ(built.positions, want.positions);
}

}  // namespace
