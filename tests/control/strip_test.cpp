// The frame strip builder: what the strip holds, and the canvas and mask decisions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/frame_recipes.h"

namespace {

using anigif::kBuildAtOnce;
using anigif::kBuildDeferred;
using anigif::kFrameOneMark;
using anigif::kMirrorLeftRight;
using recipes::Frame;
using testing_support::Bytes;
using testing_support::HostedControl;

// A control at run time that builds every frame within the load.
struct RunTime : HostedControl {
    // Set here because DelayAnimation has to be in place before Load: under kBuildDeferred a load
    // returns with frame 1 alone in the strip, and the pixel checks on later frames would fail.
    RunTime() : HostedControl(true) { control->DelayAnimation = kBuildAtOnce; }
};

// Fills rows from the top with indices that cycle through 1 to 15 and skip 0, the index of strip
// pixels no frame has written. A 4 x 3 frame gets 1 to 12, so a shifted, swapped or absent row
// cannot match by accident.
Bytes Counting(int width, int height) {
    Bytes p;
    for (int i = 0; i < width * height; ++i) p.push_back(uint8_t(1 + i % 15));
    return p;
}

// Each StripX is the sum of the widths before it: 0, 10, then 10 + 20 = 30. The strip is 10 + 20 +
// 30 = 60 wide and as high as the tallest frame, 5.
TEST(FrameStrip, FramesStandSideBySideFromTheTopRow) {
    RunTime hosted;
    auto& c = *hosted.control;
    ASSERT_EQ(hosted.Load(recipes::Gif({recipes::Solid(10, 2, 1), recipes::Solid(20, 5, 2), recipes::Solid(30, 3, 3)})),
              3);
    EXPECT_EQ(c.Frames(1).StripX, 0);
    EXPECT_EQ(c.Frames(2).StripX, 10);
    EXPECT_EQ(c.Frames(3).StripX, 30);
    const auto strip = recipes::Strip(c);
    EXPECT_EQ(strip.width, 60);
    EXPECT_EQ(strip.height, 5);
    // Both sides of each seam, and the rows under the shorter frames. Frame 1 is 2 high, so (9, 1)
    // is its last pixel and (9, 2) lies below it and stays 0; frame 3 is 3 high, so (59, 3) stays
    // 0 as well.
    const struct {
        int x, y;
        uint8_t index;
    } pixels[] = {{0, 0, 1}, {9, 1, 1}, {9, 2, 0}, {10, 0, 2}, {29, 4, 2}, {30, 0, 3}, {59, 2, 3}, {59, 3, 0}};
    for (const auto& p : pixels)
        EXPECT_EQ(strip.Get(p.x, p.y), p.index) << "strip pixel (" << p.x << ", " << p.y << ")";

    // A frame of width 0 takes no columns.
    ASSERT_EQ(hosted.Load(recipes::Gif({recipes::Solid(10, 2, 1), recipes::Solid(0, 2, 2), recipes::Solid(20, 2, 3)})),
              3);
    // 10 + 0 = 10: frame 3 starts where the empty frame 2 does, yet frame 2 still counts, as the
    // load returns 3.
    EXPECT_EQ(c.Frames(3).StripX, 10);
    EXPECT_EQ(recipes::Strip(c).Get(10, 0), 3);
}

// A frame's Left and Top say where it goes on the screen, not in the strip. The placed frame
// therefore starts at column 30, behind the 30 wide first frame, and in row 0, although its Left
// is 10 and its Top 20.
TEST(FrameStrip, PlacedAndInterlacedFramesLandUprightAtTheirStripX) {
    RunTime hosted;
    auto& c = *hosted.control;
    Frame placed = recipes::At(recipes::Solid(4, 3, 0), 10, 20);
    placed.pixels = Counting(4, 3);
    Frame interlaced = recipes::Solid(3, 9, 0);
    // Row y holds index y + 1, so each row is recognisable. With nine rows every interlace pass
    // has work: rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5 and 7.
    for (int y = 0; y < 9; ++y) interlaced.pixels.insert(interlaced.pixels.end(), 3, uint8_t(y + 1));
    interlaced.options.interlaced = true;
    ASSERT_EQ(hosted.Load(recipes::Gif({recipes::Solid(30, 30, 9), placed, interlaced})), 3);
    const auto strip = recipes::Strip(c);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(strip.Get(30 + x, y), placed.pixels[std::size_t(y * 4 + x)])
                << "placed frame (" << x << ", " << y << ")";
    // The interlaced frame starts at 30 + 4 = 34; its middle column is read. Rows left in pass
    // order would show 1, 9, 5 and so on instead of 1, 2, 3.
    for (int y = 0; y < 9; ++y) EXPECT_EQ(strip.Get(34 + 1, y), y + 1) << "interlaced row " << y;
    // The position is not lost: it stays in the frame's record, apart from StripX.
    EXPECT_EQ(c.Frames(2).Left, 10);
    EXPECT_EQ(c.Frames(2).Top, 20);
}

// Index 2 is transparent, but the strip must hold it as an ordinary index. Were it dropped or
// replaced during the build, nothing in the strip would tell the see-through pixels from the rest.
TEST(FrameStrip, TransparentIndexIsKeptInTheStrip) {
    RunTime hosted;
    Frame f = recipes::Transparent(recipes::Solid(4, 1, 0), 2);
    f.pixels = {1, 2, 3, 2};
    ASSERT_EQ(hosted.Load(recipes::Gif({recipes::Solid(4, 1, 5), f})), 2);
    const auto strip = recipes::Strip(*hosted.control);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(strip.Get(4 + x, 0), f.pixels[std::size_t(x)]) << "x " << x;
}

TEST(FrameStrip, FrameTheLoaderRejectsKeepsIndexZero) {
    RunTime hosted;
    auto& c = *hosted.control;
    // An image block whose LZW minimum code size (12) no decoder accepts.
    const Bytes broken = {0x21, 0xF9, 4, 0x04, 4, 0, 0, 0, 0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0, 12, 1, 0x00, 0};
    auto gif = recipes::Gif({recipes::Solid(3, 2, 7)});
    // Goes in ahead of the last byte, the GIF's trailer, so that the block is still part of the
    // file and is counted as frame 2.
    gif.insert(gif.end() - 1, broken.begin(), broken.end());
    ASSERT_EQ(hosted.Load(gif), 2);
    EXPECT_EQ(c.CurrentFrame, 1);
    // The rejected frame keeps its place: the strip has 3 + 3 columns, and columns 3 to 5 still
    // hold 0. The load itself succeeds and shows frame 1.
    const auto strip = recipes::Strip(c);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(strip.Get(x, y), x < 3 ? 7 : 0) << "(" << x << ", " << y << ")";
}

// Frame 1 is in the strip as soon as the first pass of a deferred build is over: every
// pixel, the transparent index included, whatever its Left and Top and its local table, and
// nothing else yet.
TEST(FrameStrip, FrameOneIsDecodedWhileTheDeferredBuildIsPending) {
    HostedControl hosted;
    auto& c = *hosted.control;
    c.DelayAnimation = kBuildDeferred;
    // The frame's far corner is at 10 + 4 = 14 and 20 + 2 = 22, the size of frame 2. Its pixels
    // use all four entries of the local table, with the transparent index 2 among them.
    Frame first = recipes::Transparent(recipes::At(recipes::Solid(4, 2, 0), 10, 20), 2);
    first.pixels = {0, 1, 2, 3, 3, 2, 1, 0};
    first.options.localTable = testing_support::Grey(4);
    ASSERT_EQ(hosted.Load(recipes::Gif({first, recipes::Solid(14, 22, 1)})), 2);
    // Checked first, because the zeros expected beyond frame 1 hold only until the second pass has
    // run.
    ASSERT_EQ(c.TimerID, c.DeferredTimerId()) << "the deferred build is pending";
    const auto strip = recipes::Strip(c);
    // The strip already has its final size, 4 + 14 = 18 by 22, so the later pass has room for
    // frame 2. Until then columns 4 to 17 are 0, as are the rows below frame 1.
    ASSERT_EQ(strip.width, 18);
    ASSERT_EQ(strip.height, 22);
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x)
            EXPECT_EQ(strip.Get(x, y), x < 4 && y < 2 ? first.pixels[std::size_t(4 * y + x)] : 0)
                << "(" << x << ", " << y << ")";
}

TEST(FrameStrip, FrameIsFoundPastItsExtensionAndWhatLiesBetween) {
    // Each case puts frame 1's image descriptor at another distance from the global table:
    // directly behind it, behind an extension, or behind an extension and a comment.
    const struct {
        const char* name;
        bool gce, commentBetween;
        std::string signature;
    } cases[] = {{"no extension", false, false, "GIF87a"},
                 {"extension", true, false, "GIF89a"},
                 {"extension, then a comment", true, true, "GIF89a"},
                 {"lower-case signature", true, false, "gif89a"}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        HostedControl hosted;
        auto& c = *hosted.control;
        // Deferred, so that the strip is read after the pass that builds frame 1 alone; frame 2's
        // columns, 3 to 5, must still be 0.
        c.DelayAnimation = kBuildDeferred;
        testing_support::GifWriter w;
        w.Screen(3, 2, tc.signature).GlobalTable(recipes::Colors());
        if (tc.gce) w.Gce(1, 4);
        if (tc.commentBetween) w.Comment("between");
        w.Image(0, 0, 3, 2, testing_support::Solid(3, 2, 5))
            .Gce(1, 4)
            .Image(0, 0, 3, 2, testing_support::Solid(3, 2, 6));
        ASSERT_EQ(hosted.Load(w.Trailer().Data()), 2);
        const auto strip = recipes::Strip(c);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(strip.Get(x, y), x < 3 ? 5 : 0) << "frame 1 alone, (" << x << ", " << y << ")";
    }
}

// The picture loader, reading a frame as a file of its own, follows the stored lengths of
// its graphic control extension: the usual 4 bytes lead it to the image, 5 bytes into the
// image's descriptor, where it finds no image, so that frame keeps index 0.
TEST(FrameStrip, FrameBehindAnExtensionOfAnotherLengthIsReadAsThePictureLoaderReadsIt) {
    const struct {
        const char* name;
        Bytes extension;
        // The index expected in columns 3 to 5. Both files load as two frames, so only the strip's
        // content tells the cases apart.
        uint8_t frameTwo;
    } cases[] = {{"4 bytes", {0x21, 0xF9, 4, 0x04, 0, 0, 0, 0}, 6},
                 {"5 bytes", {0x21, 0xF9, 5, 0x04, 0, 0, 0, 0, 0}, 0}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        RunTime hosted;
        testing_support::GifWriter w;
        w.Screen(3, 2).GlobalTable(recipes::Colors()).Image(0, 0, 3, 2, testing_support::Solid(3, 2, 5));
        w.Raw(tc.extension).Image(0, 0, 3, 2, testing_support::Solid(3, 2, 6));
        ASSERT_EQ(hosted.Load(w.Trailer().Data()), 2);
        const auto strip = recipes::Strip(*hosted.control);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(strip.Get(x, y), x < 3 ? 5 : tc.frameTwo) << "(" << x << ", " << y << ")";
    }
}

TEST(FrameStrip, CanvasAndMaskDecisions) {
    using recipes::At;
    using recipes::Solid;
    using recipes::Transparent;
    // clang-format off
    const struct {
        const char* name;
        bool userMode;
        std::vector<Frame> frames;
        // Whether the load leaves a canvas, a mask and a mask palette. The palette does not depend
        // on the mask: a single transparent frame has the palette but neither bitmap. In the rows
        // where every frame has disposal 2 there is no canvas either.
        bool canvas, mask, maskPalette;
        // At run time the widths add up and the greatest height counts: 5 x 4 and 6 x 7 give 11 x
        // 7. In a design environment only frame 1 counts, which gives 5 x 4.
        int stripWidth, stripHeight;
    } cases[] = {
        {"one frame", true, {Transparent(Solid(5, 4, 1), 1)}, false, false, true, 5, 4},
        {"design environment", false, {Solid(5, 4, 1), Solid(6, 7, 2)}, false, false, false, 5, 4},
        {"all disposal 2, opaque", true, {Solid(5, 4, 1, 2), Solid(6, 7, 2, 2)}, false, false, false, 11, 7},
        {"all disposal 2, one transparent", true, {Solid(5, 4, 1, 2), Transparent(Solid(6, 7, 2, 2), 2)}, false, false,
         true, 11, 7},
        {"frame 1 covers, frame 2 transparent", true, {Solid(6, 7, 1), Transparent(Solid(6, 7, 2), 2)}, true, false,
         true, 12, 7},
        {"frame 1 one pixel narrow, frame 2 transparent", true, {Solid(5, 7, 1), Transparent(Solid(6, 7, 2), 2)}, true,
         true, true, 11, 7},
        {"frame 1 transparent", true, {Transparent(Solid(6, 7, 1), 1), Solid(6, 7, 2)}, true, true, true, 12, 7},
        {"disposal 2 among 1", true, {Solid(6, 7, 1), Solid(6, 7, 2, 2)}, true, true, true, 12, 7},
        {"disposal 3 on frame 2", true, {Solid(6, 7, 1), Solid(6, 7, 2, 3)}, true, true, true, 12, 7},
        {"opaque, frame 1 partial", true, {Solid(2, 2, 1), At(Solid(6, 7, 2), 1, 1)}, true, false, false, 8, 7},
    };
    // clang-format on
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        HostedControl hosted(tc.userMode);
        auto& c = *hosted.control;
        // Everything below describes a finished build, so no pass may be left for a timer.
        c.DelayAnimation = kBuildAtOnce;
        ASSERT_EQ(hosted.Load(recipes::Gif(tc.frames)), int32_t(tc.frames.size()));
        EXPECT_EQ(c.CanvasDIB != 0, tc.canvas);
        EXPECT_EQ(c.MaskDIB != 0, tc.mask);
        EXPECT_EQ(c.MaskPalette.HasStorage(), tc.maskPalette);
        const auto strip = recipes::Strip(c);
        EXPECT_EQ(strip.width, tc.stripWidth);
        EXPECT_EQ(strip.height, tc.stripHeight);
        EXPECT_EQ(c.CurrentFrame, 1);
        // Working storage of the build: a finished load must have released both arrays, in either
        // mode.
        EXPECT_FALSE(c.FrameGIF.HasStorage());
        EXPECT_FALSE(c.ImageBlocks.HasStorage());
        EXPECT_EQ(c.GIFBuffer.HasStorage(), !tc.userMode) << "the bytes stay only in a design environment";
        // The canvas follows the GIF's screen, not the strip, whose width grows with the number of
        // frames. It holds 24-bit colours, while the strip holds palette indices.
        if (tc.canvas) {
            const auto canvas = recipes::Canvas(c);
            EXPECT_EQ(canvas.width, c.Header.GifWidth);
            EXPECT_EQ(canvas.height, c.Header.GifHeight);
            EXPECT_EQ(canvas.bpp, 24);
        }
    }
}

// The mark accompanies the mirror value only while a deferred build is pending; a load that
// completes its build leaves plain kMirrorLeftRight.
TEST(FrameStrip, FrameOneIsMirroredBeforeItIsFirstShown) {
    const struct {
        bool userMode;
        int32_t delayAnimation;
        int32_t mirroredAfterLoad;
    } cases[] = {{true, kBuildAtOnce, kMirrorLeftRight},
                 {true, kBuildDeferred, kMirrorLeftRight | kFrameOneMark},
                 {false, kBuildAtOnce, kMirrorLeftRight}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.userMode ? "run time" : "design") + ", DelayAnimation " +
                     std::to_string(tc.delayAnimation));
        HostedControl hosted(tc.userMode);
        auto& c = *hosted.control;
        c.Mirrored = kMirrorLeftRight;
        c.DelayAnimation = tc.delayAnimation;
        // The same size as the GIF, so that one host pixel shows one GIF pixel and the colours can
        // be compared exactly.
        hosted.host.SetSizePixels(5, 3, 0);
        Frame first = recipes::Solid(5, 3, 0);
        // Each row reads 1 2 3 4 5 and becomes 5 4 3 2 1 when flipped, so x = 1 shows 4 and x = 3
        // shows 2. Column 2 shows 3 either way and would prove nothing. Frame 2's index 6 occurs
        // nowhere in frame 1.
        for (int y = 0; y < 3; ++y) first.pixels.insert(first.pixels.end(), {1, 2, 3, 4, 5});
        ASSERT_EQ(hosted.Load(recipes::Gif({first, recipes::Solid(5, 3, 6)})), 2);
        ASSERT_GE(hosted.host.PaintCount(), 1);
        // Inside the design environment's outline: the load's own paint shows frame 1 flipped.
        EXPECT_EQ(hosted.host.Pixel(1, 1), recipes::ColorOf(recipes::Colors(), 4));
        EXPECT_EQ(hosted.host.Pixel(3, 1), recipes::ColorOf(recipes::Colors(), 2));
        EXPECT_EQ(c.Mirrored, tc.mirroredAfterLoad);
        // A second flip would bring the 1 back to this corner.
        EXPECT_EQ(recipes::Strip(c).Get(0, 0), 5) << "flipped once";
    }
}

// Frame 1 is flipped and marked before the layout step and the deferred-build timer; a host
// failure in either fails the load, and the empty control must not keep the mark.
TEST(FrameStrip, FailedFirstPassLeavesNoFrameOneMark) {
    // Each failing host member is paired with a mode that reaches it: Size with the design
    // environment's resize, TimerHwnd with the deferred build's timer.
    const struct {
        const char* failing;
        bool userMode;
        int32_t delayAnimation;
    } cases[] = {{"ScaleWidth", true, kBuildAtOnce},
                 {"ScaleWidth", true, kBuildDeferred},
                 {"Size", false, kBuildDeferred},
                 {"TimerHwnd", true, kBuildDeferred}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.failing) + (tc.userMode ? ", run time" : ", design") + ", DelayAnimation " +
                     std::to_string(tc.delayAnimation));
        HostedControl hosted(tc.userMode);
        auto& c = *hosted.control;
        c.Mirrored = kMirrorLeftRight;
        c.DelayAnimation = tc.delayAnimation;
        hosted.host.SetSizePixels(50, 50);  // a design environment resizes to the GIF's 3 x 2
        // Set after SetSizePixels, so that the failure strikes within Load and not during the
        // preparation.
        hosted.host.failing = {tc.failing};
        EXPECT_EQ(hosted.Load(recipes::Gif({recipes::Solid(3, 2, 1, 2), recipes::Solid(3, 2, 2, 2)})), 0);
        EXPECT_EQ(c.CurrentFrame, 0);
        // A mark left behind would make this differ from the value assigned before the load.
        EXPECT_EQ(c.get_Mirrored(), kMirrorLeftRight);
    }
}

// The overall size takes in both frames although only frame 1 is built: 2 + 6 = 8 wide and 3 + 7 =
// 10 high, not frame 1's 5 x 4.
TEST(FrameStrip, DesignEnvironmentBuildsFrameOneAtTheOverallSize) {
    HostedControl hosted(false);
    auto& c = *hosted.control;
    c.StretchMode = anigif::kStretchFit | anigif::kAutoSizeBit;
    hosted.host.SetSizePixels(50, 50);
    ASSERT_EQ(hosted.Load(recipes::Gif({recipes::Solid(5, 4, 1), recipes::At(recipes::Solid(6, 7, 2), 2, 3)})), 2);
    EXPECT_EQ(hosted.host.widthPx(), 8);
    EXPECT_EQ(hosted.host.heightPx(), 10);
    EXPECT_EQ(c.StretchMode, anigif::kStretchFit | anigif::kAutoSizeBit);
    // Had frame 2 been built, its StripX would be 5, the width of frame 1. The nonzero FrameStart
    // shows that it was nevertheless found in the file.
    EXPECT_EQ(c.Frames(2).StripX, 0) << "frame 2 is never built";
    EXPECT_NE(c.Frames(2).FrameStart, 0);
    // Two frames, but no timer: neither a deferred build nor an animation is under way in a design
    // environment, and the load raises no event.
    EXPECT_EQ(c.TimerID, 0);
    EXPECT_TRUE(hosted.host.EventNumbers().empty());
}

}  // namespace
