// The renderer: disposal methods on the canvas and mask, transparent drawing, the
// background fill, the colour-table rule and the row size.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "control/frame_recipes.h"
#include "platform/user/user.h"
#include "support/raised.h"

namespace {

using recipes::Frame;
using recipes::Solid;
using recipes::Transparent;
using testing_support::Bytes;
using testing_support::HostedControl;

constexpr uint32_t kFill = 0xFF00FF;  // what the control's surface holds before a paint

uint32_t Color(int index) { return recipes::ColorOf(recipes::Colors(), index); }
// A COLORREF keeps red in the low byte, while the pixels compared here keep it in the high one.
// Red and blue change places and green stays: 0x123456 becomes 0x563412.
uint32_t FromColorRef(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// The pixels are one index each, row by row from the top. The frame is taken by value, so calls
// can be nested to build up a frame in one expression.
Frame WithPixels(Frame f, Bytes pixels) {
    f.pixels = std::move(pixels);
    return f;
}

// Codes of 8 bits, so that pixels may hold indices past the table's colours.
Frame WithEightBitCodes(Frame f) {
    f.options.minCodeSize = 8;
    return f;
}

// A control at run time, 1:1 on a surface of the GIF's size, every frame built in the load.
struct Painted : HostedControl {
    // DelayAnimation and the surface size must be set before the load, which depends on both. The
    // second fill wipes whatever was painted during the load, so a pixel that differs from kFill
    // afterwards came from Paint().
    explicit Painted(const std::vector<Frame>& frames, int width, int height, bool userMode = true)
        : HostedControl(userMode) {
        control->DelayAnimation = anigif::kBuildAtOnce;
        host.SetSizePixels(width, height, kFill);
        loaded = Load(recipes::Gif(frames));
        host.FillSurface(kFill);
    }
    // Frame numbers start at 1. When there is a canvas, a frame is drawn over what the earlier
    // ones left there, so paint them in order.
    void Paint(int frame) { control->PaintFrame(frame, host.hDC()); }
    std::vector<uint32_t> Row(int y) const {
        std::vector<uint32_t> row;
        for (int x = 0; x < host.widthPx(); ++x) row.push_back(host.Pixel(x, y));
        return row;
    }
    int32_t loaded = 0;
};

TEST(Renderer, DisposalTwoAndThreeLeaveCanvasAndMaskAsTheyShould) {
    const struct {
        uint8_t disposal;
        uint16_t left, top;
    } cases[] = {{3, 3, 0}, {3, 8, 2}, {2, 3, 0}, {2, 11, 3}};
    // The 7 x 3 frame starts inside a mask byte (column 3), on a byte boundary (column 8), and at
    // column 11 with its last row on the bottom edge, so the clearing and restoring are tried at
    // different bit positions.
    for (const auto& tc : cases) {
        SCOPED_TRACE("disposal " + std::to_string(tc.disposal) + " at " + std::to_string(tc.left) + ", " +
                     std::to_string(tc.top));
        Bytes first, second;
        // As 20 is not a multiple of 3, the transparent pixels shift from row to row, and a mix-up
        // of rows or columns would show.
        for (int i = 0; i < 20 * 6; ++i) first.push_back(i % 3 == 0 ? 0 : 1);  // index 0 transparent
        for (int i = 0; i < 7 * 3; ++i) second.push_back(i % 4 == 0 ? 0 : 3);
        Frame f2 = Transparent(WithPixels(recipes::At(Solid(7, 3, 0, tc.disposal), tc.left, tc.top), second), 0);
        Painted p({Transparent(WithPixels(Solid(20, 6, 0), first), 0), f2, Solid(20, 6, 4)}, 20, 6);
        ASSERT_EQ(p.loaded, 3);
        auto& c = *p.control;
        ASSERT_NE(c.MaskDIB, 0u);
        p.Paint(1);
        // The state after frame 1 is what disposal 3 has to bring back, in the canvas as well as
        // in the mask.
        const auto canvasBefore = recipes::Canvas(c).Snapshot(), maskBefore = recipes::Mask(c).Snapshot();
        p.Paint(2);
        // What the control showed: frame 2 over frame 1.
        const uint32_t drawn = p.host.Pixel(tc.left + 1, tc.top);
        EXPECT_EQ(drawn, Color(3));
        if (tc.disposal == 3) {
            EXPECT_EQ(recipes::Canvas(c).Snapshot(), canvasBefore);
            EXPECT_EQ(recipes::Mask(c).Snapshot(), maskBefore);
            continue;
        }
        const auto canvas = recipes::Canvas(c), mask = recipes::Mask(c);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= tc.left && x < tc.left + 7 && y >= tc.top && y < tc.top + 3;
                const int idx = y * 20 + x;
                // Disposal 2 clears the whole rectangle, also where frame 2 was transparent: black
                // in the canvas, 1 in the mask. Outside it frame 1 stays. With the frame at (3,
                // 0), pixel (4, 1) is cleared, (1, 0) keeps Color(1) with mask bit 0, and (0, 0)
                // was transparent from the start.
                const uint32_t wantRgb = inside || first[std::size_t(idx)] == 0 ? 0 : Color(1);
                const int wantBit = inside || first[std::size_t(idx)] == 0 ? 1 : 0;
                EXPECT_EQ(canvas.Get(x, y), wantRgb) << "canvas (" << x << ", " << y << ")";
                EXPECT_EQ(mask.Get(x, y), wantBit) << "mask (" << x << ", " << y << ")";
            }
    }
}

// A frame whose edges fall inside mask bytes: disposal 3 writes back the frame's own mask
// bits and none of its neighbours in the same bytes. Within a paint nothing changes those
// neighbours between the save and the restore, so the test changes them itself.
TEST(Renderer, DisposalThreeRestoresOnlyTheFramesOwnMaskBits) {
    const struct {
        uint16_t left, width;  // in a 20-pixel row: mask bytes of columns 0-7, 8-15 and 16-19
    } cases[] = {{3, 7}, {9, 10}};
    for (const auto& tc : cases) {
        SCOPED_TRACE("columns " + std::to_string(tc.left) + " to " + std::to_string(tc.left + tc.width - 1));
        Bytes first;
        for (int i = 0; i < 20 * 6; ++i) first.push_back(i % 3 == 0 ? 0 : 1);  // index 0 transparent
        // Columns 3 to 9 cover parts of the first two mask bytes, columns 9 to 18 parts of the
        // last two. The frame is solid index 2 and its transparent index is 0, so all of its
        // pixels are opaque.
        const Frame f2 = Transparent(recipes::At(Solid(tc.width, 3, 2, 3), tc.left, 1), 0);
        Painted p({Transparent(WithPixels(Solid(20, 6, 0), first), 0), f2, Solid(20, 6, 4)}, 20, 6);
        ASSERT_EQ(p.loaded, 3);
        auto& c = *p.control;
        ASSERT_NE(c.MaskDIB, 0u);
        p.Paint(1);
        const auto mask = recipes::Mask(c);
        const std::vector<uint32_t> before = mask.Pixels();
        std::vector<uint8_t> maskSave, imageSave;
        // The two vectors carry the saved state from this call to the restoring one below, so both
        // calls must be given the same pair.
        c.UpdateCanvas(2, false, maskSave, imageSave);  // saves, then draws frame 2's mask
        const auto inFrame = [&](int x, int y) { return x >= tc.left && x < tc.left + tc.width && y >= 1 && y < 4; };
        // Without this change a restore of whole bytes would write back equal values and go
        // unnoticed. Take columns 3 to 9: pixel (2, 1) has mask bit 0 after frame 1 and is set to
        // 1 here; a whole-byte restore would return it to 0.
        for (int y = 1; y < 4; ++y)
            for (int x = 0; x < 20; ++x)
                if (!inFrame(x, y)) mask.Set(x, y, 1 - before[std::size_t(y * 20 + x)]);
        c.UpdateCanvas(2, true, maskSave, imageSave);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 20; ++x) {
                const uint32_t was = before[std::size_t(y * 20 + x)];
                // Rows 0, 4 and 5 were not touched and the frame's own bits are restored, so both
                // equal the old value. The flipped neighbours in rows 1 to 3 must stay flipped.
                const uint32_t want = inFrame(x, y) || y < 1 || y >= 4 ? was : 1 - was;
                EXPECT_EQ(mask.Get(x, y), want) << "mask (" << x << ", " << y << ")";
            }
    }
}

TEST(Renderer, TransparentFramesShowWhatLiesBeneath) {
    const uint32_t c1 = Color(1), c2 = Color(2), c3 = Color(3);
    // Entries past a table's colours keep what the strip's table held: after the build, the
    // index palette (entry i is blue i).
    const uint32_t beyond = 20;
    // clang-format off
    const struct {
        const char* name;
        std::vector<Frame> frames;
        std::vector<uint32_t> want;  // after painting every frame in order
    } cases[] = {
        {"canvas without a mask", {Solid(4, 1, 1), Transparent(WithPixels(Solid(4, 1, 0), {3, 2, 3, 2}), 2)},
         {c3, c1, c3, c1}},
        {"canvas with a mask", {Transparent(WithPixels(Solid(4, 1, 0), {1, 2, 1, 2}), 2), Solid(4, 1, 3)},
         {c3, c3, c3, c3}},
        {"direct, one frame", {Transparent(WithPixels(Solid(4, 1, 0), {3, 2, 2, 3}), 2)}, {c3, kFill, kFill, c3}},
        {"opaque after transparent, same table",
         {Solid(4, 1, 1), Transparent(WithPixels(Solid(4, 1, 0), {2, 2, 3, 3}), 2), Solid(4, 1, 2)}, {c2, c2, c2, c2}},
        {"canvas, a transparent index past the table's colours is drawn",
         {Solid(4, 1, 1), Transparent(WithEightBitCodes(WithPixels(Solid(4, 1, 0), {20, 2, 20, 2})), 20)},
         {beyond, c2, beyond, c2}},
    };
    // clang-format on
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Painted p(tc.frames, 4, 1);
        ASSERT_EQ(p.loaded, int32_t(tc.frames.size()));
        // The surface is not refilled between frames, so the row is the sum of all paints. In the
        // case of an opaque frame after a transparent one, the last frame uses the same table, yet
        // its colours must be loaded again because the transparent drawing altered them.
        for (int k = 1; k <= p.loaded; ++k) p.Paint(k);
        EXPECT_EQ(p.Row(0), tc.want);
    }
    // Frame 1 alone over the mask: the surface shows through its transparent pixels.
    Painted masked({Transparent(WithPixels(Solid(4, 1, 0), {1, 2, 1, 2}), 2), Solid(4, 1, 3)}, 4, 1);
    masked.Paint(1);
    EXPECT_EQ(masked.Row(0), (std::vector<uint32_t>{c1, kFill, c1, kFill}));
}

TEST(Renderer, BackgroundFillsFromTheOriginToTheScaledOverallSize) {
    const struct {
        int32_t backColor;
        uint32_t want;
    } cases[] = {
        {user::kOleButtonFace, FromColorRef(user::GetSysColor(user::COLOR_BTNFACE))},
        {0x0000FF, 0xFF0000},
        {0x123456, 0x563412},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.backColor);
        HostedControl hosted;
        auto& c = *hosted.control;
        c.StretchMode = anigif::kStretchActualSize;
        c.BackStyle = anigif::kBackStyleOpaque;
        // The overall size is 2 x 1, so the fill covers pixels 0 and 1, while the offset puts the
        // frame on pixels 1 and 2. Pixel 1 thus shows the fill through the transparent index and
        // pixel 3 is reached by neither.
        c.OffsetX = 1;
        hosted.host.SetSizePixels(4, 1, kFill);
        hosted.host.SetBackColor(tc.backColor);
        ASSERT_EQ(hosted.Load(recipes::Gif({Transparent(WithPixels(Solid(2, 1, 0), {2, 3}), 2)})), 1);
        hosted.host.FillSurface(kFill);
        hosted.control->PaintFrame(1, hosted.host.hDC());
        EXPECT_EQ(hosted.host.Pixel(0, 0), tc.want) << "the fill starts at 0 whatever the offset";
        EXPECT_EQ(hosted.host.Pixel(1, 0), tc.want) << "the frame's transparent pixel";
        EXPECT_EQ(hosted.host.Pixel(2, 0), Color(3));
        EXPECT_EQ(hosted.host.Pixel(3, 0), kFill) << "beyond the overall size";
    }
}

TEST(Renderer, BackgroundReachesTheControlButNotTheCanvas) {
    Painted p({Transparent(WithPixels(Solid(2, 1, 0), {1, 2}), 2), Transparent(WithPixels(Solid(2, 1, 0), {2, 3}), 2)},
              2, 1);
    auto& c = *p.control;
    // With this set, the paint puts the button-face colour behind transparent pixels, as the
    // single frame at the end shows.
    c.IsWindowed = true;
    p.Paint(1);
    EXPECT_EQ(recipes::Canvas(c).Get(1, 0), 0u) << "where the mask is transparent the canvas stays black";
    p.Paint(2);
    const uint32_t back = FromColorRef(user::GetSysColor(user::COLOR_BTNFACE));
    // Frame 1 gives the left pixel and is transparent on the right, frame 2 the other way round.
    // Together they cover the row, so no background is left in it.
    EXPECT_EQ(p.Row(0), (std::vector<uint32_t>{Color(1), Color(3)}));
    EXPECT_EQ(recipes::Canvas(c).Get(0, 0), Color(1)) << "the canvas keeps the frames drawn so far";
    Painted single({Transparent(WithPixels(Solid(2, 1, 0), {2, 3}), 2)}, 2, 1);
    single.control->IsWindowed = true;
    single.Paint(1);
    EXPECT_EQ(single.Row(0), (std::vector<uint32_t>{back, Color(3)}));
}

TEST(Renderer, ColorsAreLoadedOnlyWhenTheSlotChangesOrTheFrameIsTransparent) {
    testing_support::GifWriter::ImageOptions local;
    // A table of its own gives this frame a colour slot apart from the global table that the other
    // frames share.
    local.localTable = testing_support::Grey(4);
    Frame withLocal = Solid(2, 1, 3, 2);
    withLocal.options = local;
    // All frames disposal 2: no canvas, so only the draws themselves load colour tables.
    Painted p({Solid(2, 1, 1, 2), Solid(2, 1, 2, 2), withLocal, Transparent(Solid(2, 1, 5, 2), 1), Solid(2, 1, 6, 2)},
              2, 1);
    auto& c = *p.control;
    ASSERT_EQ(c.CanvasDIB, 0u);
    // Frames 1 and 2 share slot 0 and the local table is slot 1. A transparent draw leaves -1,
    // which matches no slot, so frame 5 has to load slot 0 again.
    const int32_t wantSlot[] = {0, 0, 1, -1, 0};
    for (int k = 1; k <= 5; ++k) {
        p.Paint(k);
        EXPECT_EQ(c.LoadedTableSlot, wantSlot[k - 1]) << "after frame " << k;
    }
    // An opaque frame of the slot already loaded loads nothing: a colour put into the strip's
    // table by hand stays and shows.
    p.Paint(1);
    // RGBQUAD lists blue, green, red and a reserved byte, so this is pure green. It goes into
    // entry 2, the index that frame 2 is filled with.
    const gdi::RGBQUAD green{0, 0xFF, 0, 0};
    gdi::SetDIBColorTable(c.IndexedDC, 2, 1, &green);
    p.Paint(2);
    EXPECT_EQ(p.host.Pixel(0, 0), 0x00FF00u);
}

TEST(Renderer, ScaleFactorsOfZeroAndOffsets) {
    {
        SCOPED_TRACE("factors still 0: the direct way draws nothing, the canvas way the whole canvas");
        // A single frame is drawn directly, while two frames that stay in place need a canvas. The
        // zero factors are set after the load, which would otherwise have worked out its own.
        Painted direct({Solid(2, 2, 1)}, 4, 4);
        Painted canvas({Solid(2, 2, 1), Solid(2, 2, 2)}, 4, 4);
        for (Painted* p : {&direct, &canvas}) {
            p->control->Header.ScaleFactorX = p->control->Header.ScaleFactorY = 0;
            p->Paint(1);
        }
        EXPECT_EQ(direct.host.Pixel(0, 0), kFill);
        EXPECT_EQ(canvas.host.Pixel(0, 0), Color(1));
        EXPECT_EQ(gdi::GetStretchBltMode(canvas.host.hDC()), gdi::BLACKONWHITE) << "the DC's own mode is set back";
        // The 2 x 2 canvas is stretched over the whole 4 x 4 surface, so even the far corner has
        // the frame's colour.
        EXPECT_EQ(canvas.host.Pixel(3, 3), Color(1));
    }
    {
        SCOPED_TRACE("factors 1.0 with a canvas: copied 1:1 from the offsets");
        Painted p({Solid(2, 2, 1), Solid(2, 2, 2)}, 2, 2);
        // The surface grows after the load, which leaves room round the picture. Offsets 1 and 2
        // put its 2 x 2 pixels on columns 1 to 2 and rows 2 to 3.
        p.host.SetSizePixels(4, 4, kFill);
        p.control->OffsetX = 1;
        p.control->OffsetY = 2;
        p.Paint(1);
        EXPECT_EQ(p.host.Pixel(0, 0), kFill);
        EXPECT_EQ(p.host.Pixel(1, 2), Color(1));
        EXPECT_EQ(p.host.Pixel(2, 3), Color(1));
    }
    {
        SCOPED_TRACE("an offset that leaves the 32-bit range draws nothing and raises nothing");
        Painted p({Solid(2, 2, 1)}, 2, 2);
        // The left edge plus the width of 2 no longer fits in 32 bits. The paint has to give up
        // quietly, since nothing may be thrown out of it.
        p.control->OffsetX = INT32_MAX;
        EXPECT_NO_THROW(p.Paint(1));
        EXPECT_EQ(p.host.Pixel(0, 0), kFill);
    }
}

TEST(Renderer, PaintDrawsTheOutlineOnlyInADesignEnvironment) {
    for (bool userMode : {true, false}) {
        for (bool loaded : {false, true}) {
            SCOPED_TRACE(std::string(userMode ? "run time" : "design") + (loaded ? ", loaded" : ", empty"));
            HostedControl hosted(userMode);
            hosted.host.SetSizePixels(6, 6, kFill);
            if (loaded) {
                ASSERT_EQ(hosted.Load(recipes::Gif({Solid(6, 6, 1)})), 1);
            }
            hosted.host.FillSurface(kFill);
            // Refresh() goes through the control's whole paint, outline included, whereas the
            // other tests call PaintFrame() for the picture alone.
            hosted.host.Refresh();
            // One changed pixel of two neighbours on the edge is enough, so a broken line that
            // skips the corner still counts as an outline.
            const bool outlined = hosted.host.Pixel(0, 0) != (loaded ? Color(1) : kFill) ||
                                  hosted.host.Pixel(0, 1) != (loaded ? Color(1) : kFill);
            EXPECT_EQ(outlined, !userMode);
            EXPECT_EQ(hosted.host.Pixel(3, 3), loaded ? Color(1) : kFill) << "the interior is not filled";
        }
    }
}

TEST(Renderer, BytesPerScanlineRoundsRowsUpToWholeWords) {
    HostedControl hosted;
    // For 24 bits and 509 pixels a row has 12216 bits, or 381.75 words of 32 bits; rounded up to
    // 382 words that is 1528 bytes. At 8 bits, 60 pixels fill 15 words exactly and one more pixel
    // adds a whole word.
    const struct {
        uint8_t bits;
        int32_t width, want;
    } cases[] = {{24, 509, 1528}, {1, 509, 64}, {8, 60, 60}, {8, 61, 64}, {1, 1, 4}, {24, 0, 0}, {32, 3, 12}};
    for (const auto& tc : cases)
        EXPECT_EQ(hosted.control->BytesPerScanline(tc.bits, tc.width), tc.want) << int(tc.bits) << " x " << tc.width;
    // At INT32_MAX / 8 pixels the row would be about 805 million bytes, which fits in 32 bits, but
    // its size in bits does not. The overflow error is therefore due on the bit count and not just
    // on the result.
    for (int32_t width : {INT32_MAX / 8, INT32_MAX})
        EXPECT_EQ(testing_support::ErrorOf([&] { hosted.control->BytesPerScanline(24, width); }), rt::kErrOverflow)
            << "width " << width;
}

}  // namespace
