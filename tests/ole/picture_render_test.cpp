/*
 * Draws loaded pictures into DIB sections and reads the pixels back. RenderUpright wraps the
 * Render call with the source rectangle that keeps a picture the right way up. Most tests use
 * IndexTable for the target, whose colours all differ, so that the colour matching done while
 * drawing gives back the original index. The longest test compares this load-and-render path with
 * DecodeGifImageIndices, which writes indices straight into memory, and requires the same result
 * for complete and for cut data. Pixels that nothing draws on are expected to stay 0.
 */
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/ole/picture.h"
#include "support/dib_helpers.h"
#include "support/gif_writer.h"

namespace {

using namespace ole;
using testing_support::Bytes;
using testing_support::Distinct;
using testing_support::GifWriter;
using testing_support::Palette;

// The table the control decodes frames against: entry k is blue k.
Palette IndexTable() {
    Palette p;
    // Palette values are 0xRRGGBB, so the plain number k is a colour with blue k and no red or
    // green. No two entries are alike, hence a colour leads back to a single index.
    for (uint32_t k = 0; k < 256; ++k) p.push_back(k);
    return p;
}

using Target = gdi_test::Dib;
using PictureRender = gdi_test::GdiTest;  // rendering leaves no object alive

// Target::Pixels returns 32-bit values whatever the depth, so the byte indices are widened before
// comparing.
std::vector<uint32_t> Widened(const Bytes& indices) { return {indices.begin(), indices.end()}; }

// The destination is in pixels and the source in himetric. The source's y axis points up, so an
// upright picture starts at y = Height and runs with a negative height.
HRESULT RenderUpright(const IPicture& p, HDC dc) {
    return p.Render(dc, 0, 0, p.PixelWidth(), p.PixelHeight(), 0, p.Height(), p.Width(), -p.Height(), nullptr);
}

TEST_F(PictureRender, EveryIndexLandsInADibSectionWithTheSameTable) {
    Bytes px(16 * 16);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37) & 255);
    // With the source and the target sharing a table of 256 colours, each pixel must land on its
    // own index, in both tables.
    for (const Palette& table : {Distinct(256), IndexTable()}) {
        PictureRef p = LoadPictureFromBytes(
            GifWriter().Screen(16, 16).GlobalTable(table).Image(0, 0, 16, 16, px).Trailer().Data());
        ASSERT_TRUE(p);
        Target target(16, 16, 8, table);
        ASSERT_NE(target.bits, nullptr);
        ASSERT_EQ(RenderUpright(*p, target.dc), S_OK);
        EXPECT_EQ(target.Pixels(), Widened(px));
    }
}

// How the control builds its frame strip: a frame with a short local table that holds the
// first entries of the strip's table still lands as its indices.
TEST_F(PictureRender, ShortLocalTableThatPrefixesTheTargetsTableGivesIndices) {
    const Palette table = IndexTable();
    // Pixels pass through colours, not raw indices: index 3 becomes blue 3 in the local table, and
    // blue 3 is entry 3 of the strip's table.
    const Palette local(table.begin(), table.begin() + 4);
    Bytes px = {0, 1, 2, 3, 3, 2, 1, 0};
    PictureRef p = LoadPictureFromBytes(
        GifWriter().Screen(4, 2).GlobalTable(IndexTable()).Image(0, 0, 4, 2, px, {local, false, 0}).Trailer().Data());
    ASSERT_TRUE(p);
    Target strip(4, 2, 8, IndexTable());
    ASSERT_NE(strip.bits, nullptr);
    ASSERT_EQ(RenderUpright(*p, strip.dc), S_OK);
    EXPECT_EQ(strip.Pixels(), Widened(px));
}

TEST_F(PictureRender, NegativeSourceHeightIsUprightPositiveIsMirrored) {
    // A 3 x 4 frame, pixel (x, y) = 1 + 3y + x, drawn at x = 2 of a 7 x 4 strip.
    Bytes px;
    // Values run from 1 to 12, so each pixel is identifiable and none equals the strip's untouched
    // 0.
    for (int i = 0; i < 12; ++i) px.push_back(uint8_t(1 + i));
    PictureRef p =
        LoadPictureFromBytes(GifWriter().Screen(3, 4).GlobalTable(IndexTable()).Image(0, 0, 3, 4, px).Trailer().Data());
    ASSERT_TRUE(p);
    const int32_t W = p->Width(), H = p->Height();
    struct Case {
        const char* what;
        int32_t xSrc, ySrc, cxSrc, cySrc;
        bool mirrorX, mirrorY;
    };
    // A negative extent needs its origin at the far edge: x starts at W when cxSrc is -W, as y
    // starts at H when cySrc is -H.
    const Case cases[] = {
        {"upright", 0, H, W, -H, false, false},
        {"mirrored vertically", 0, 0, W, H, false, true},
        {"mirrored horizontally", W, H, -W, -H, true, false},
    };
    for (const Case& c : cases) {
        Target strip(7, 4, 8, IndexTable());
        ASSERT_NE(strip.bits, nullptr);
        ASSERT_EQ(p->Render(strip.dc, 2, 0, 3, 4, c.xSrc, c.ySrc, c.cxSrc, c.cySrc, nullptr), S_OK) << c.what;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x) {
                // Maps a strip position back to the frame pixel expected there. At x = 2, y = 0
                // the upright case wants fx 0, fy 0, value 1; the vertical mirror wants fy 3,
                // value 10; the horizontal mirror wants fx 2, value 3. Columns outside 2 to 4 must
                // remain 0.
                int fx = c.mirrorX ? 4 - x : x - 2, fy = c.mirrorY ? 3 - y : y;
                uint8_t want = x >= 2 && x < 5 ? uint8_t(1 + 3 * fy + fx) : 0;
                EXPECT_EQ(strip.Get(x, y), want) << c.what << " x " << x << " y " << y;
            }
    }
}

TEST_F(PictureRender, BitmapPixelsArriveOneToOne) {
    // 2 x 2, top-down: (x, y) is blue 10y + x, green 100 + x, red 200 + y.
    Bytes bmp = {'B', 'M', 70, 0, 0, 0, 0, 0,    0,    0,    54,   0, 0, 0,  40,
                 0,   0,   0,  2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0};
    // The 30 bytes given reach the bit count; the other header fields, compression among them, are
    // left at 0. The height bytes FE FF FF FF are -2, which means top-down rows.
    bmp.resize(54, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) bmp.insert(bmp.end(), {uint8_t(10 * y + x), uint8_t(100 + x), uint8_t(200 + y)});
        // Two pixels take 6 bytes, padded to 8. Two rows bring the file to 54 + 16 = 70, the size
        // in the header.
        bmp.insert(bmp.end(), {0, 0});
    }
    PictureRef p = LoadPictureFromBytes(bmp);
    ASSERT_TRUE(p);
    Target target(2, 2, 24);
    ASSERT_NE(target.bits, nullptr);
    ASSERT_EQ(RenderUpright(*p, target.dc), S_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(target.Get(x, y), uint32_t(200 + y) << 16 | uint32_t(100 + x) << 8 | uint32_t(10 * y + x))
                << "x " << x << " y " << y;
}

// Decoding an image block straight into memory leaves what its file, loaded and rendered
// upright into a target over the index table, leaves there: for whole images and for every
// cut of the block (the file then ends with its trailer right after the cut), with Left and
// Top not read, into bottom-up memory.
TEST_F(PictureRender, ImageDecodedIntoMemoryHoldsWhatItsFileRendersOverTheIndexTable) {
    using Options = GifWriter::ImageOptions;
    Bytes counting, noise, rows, high, small;
    for (int i = 0; i < 16 * 16; ++i) counting.push_back(uint8_t(i));
    uint32_t seed = 7;
    // A fixed seed and wrapping 32-bit arithmetic give the same sequence on each run. The shift
    // keeps the top 4 bits, so the indices are 0 to 15.
    for (int i = 0; i < 37 * 23; ++i) noise.push_back(uint8_t((seed = seed * 1664525u + 1013904223u) >> 28));
    for (int y = 0; y < 9; ++y) rows.insert(rows.end(), 5, uint8_t(y + 1));
    // Runs from 0 to 17 * 15 = 255, so all but the first pixel lie past a table of 4.
    for (int i = 0; i < 6 * 3; ++i) high.push_back(uint8_t(i * 15));
    for (int i = 0; i < 6 * 3; ++i) small.push_back(uint8_t(i % 4));
    const Palette table = IndexTable();
    const Palette four(table.begin(), table.begin() + 4), two(table.begin(), table.begin() + 2);
    const struct {
        const char* what;
        uint16_t width, height;
        const Bytes& pixels;
        Options options;
    } cases[] = {
        {"every index, literal codes", 16, 16, counting, {}},
        {"compressed, width not a multiple of 4", 37, 23, noise, {std::nullopt, false, 0, true}},
        {"interlaced", 5, 9, rows, {std::nullopt, true, 0, true}},
        {"indices past a local table of 4", 6, 3, high, {four, false, 8, false}},
        {"indices past a local table of 2", 6, 3, small, {two, false, 0, true}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        const Bytes file = GifWriter()
                               .Screen(tc.width, tc.height)
                               .GlobalTable(table)
                               .Image(0, 0, tc.width, tc.height, tc.pixels, tc.options)
                               .Trailer()
                               .Data();
        // The image block starts after the 6-byte signature, the 7-byte screen descriptor and 256
        // table entries of 3 bytes, at 781.
        const std::size_t at = 13 + 3 * 256, tableBytes = tc.options.localTable ? 3 * tc.options.localTable->size() : 0;
        // From the image descriptor up to, but without, the file's trailer byte.
        const Bytes whole(file.begin() + std::ptrdiff_t(at), file.end() - 1);
        // The shortest cut keeps the 10-byte descriptor, the local table and the code size byte,
        // with no image data at all. From there each length up to the whole block is tried.
        for (std::size_t cut = 11 + tableBytes; cut <= whole.size(); ++cut) {
            SCOPED_TRACE("block cut to " + std::to_string(cut) + " of " + std::to_string(whole.size()) + " bytes");
            Bytes cutFile(file.begin(), file.begin() + std::ptrdiff_t(at + cut));
            cutFile.push_back(0x3B);
            Target want(tc.width, tc.height, 8, table);
            const PictureRef picture = LoadPictureFromBytes(cutFile);
            // Without a picture the target stays blank, and the direct decoder is then expected to
            // return false and leave its memory blank too.
            if (picture) {
                ASSERT_EQ(RenderUpright(*picture, want.dc), S_OK);
            }

            Bytes block(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
            // These are the low bytes of Left and Top. The file keeps 0, 0, so a decoder that
            // applied them would shift its output and differ.
            block[1] = 10, block[3] = 20;  // Left 10, Top 20
            Target got(tc.width, tc.height, 8, table);
            // The DIB is stored bottom-up: the pointer starts at the top row and the negative
            // stride steps to lower addresses for each row below.
            EXPECT_EQ(DecodeGifImageIndices(block, got.RowPtr(0), -std::ptrdiff_t(got.Stride())), bool(picture));
            ASSERT_EQ(got.Pixels(), want.Pixels());
        }
    }
    // What the loader refuses, this refuses too, and writes nothing.
    Bytes block = {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 12, 1, 0, 0};
    Target untouched(2, 2, 8, table);
    EXPECT_FALSE(DecodeGifImageIndices(block, untouched.RowPtr(0), -std::ptrdiff_t(untouched.Stride())))
        << "code size 12";
    // The code size goes back to a valid 2, so the zero width is the one reason left to refuse.
    block[10] = 2, block[5] = 0;
    EXPECT_FALSE(DecodeGifImageIndices(block, untouched.RowPtr(0), -std::ptrdiff_t(untouched.Stride()))) << "width 0";
    // One target served both calls, so this covers both refusals.
    EXPECT_EQ(untouched.Pixels(), std::vector<uint32_t>(4, 0));
}

TEST_F(PictureRender, BadDeviceContextFails) {
    PictureRef p = LoadPictureFromBytes(
        GifWriter().Screen(2, 2).GlobalTable(IndexTable()).Image(0, 0, 2, 2, {1, 2, 3, 4}).Trailer().Data());
    ASSERT_TRUE(p);
    // A null DC and a stale handle give different errors: the null is an invalid argument, the
    // deleted DC a failed draw.
    EXPECT_EQ(RenderUpright(*p, 0), E_INVALIDARG);
    HDC dc = gdi::CreateCompatibleDC(0);
    ASSERT_TRUE(gdi::DeleteDC(dc));
    EXPECT_EQ(RenderUpright(*p, dc), E_FAIL) << "a deleted DC";
}

}  // namespace
