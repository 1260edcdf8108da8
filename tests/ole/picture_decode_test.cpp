/*
 * Builds small GIF and BMP files byte by byte, loads them and compares the decoded image with the
 * pixels that went in. The GIF tests go through OneFrameGif or a GifWriter chain, then Load, then
 * Indices, which flattens the decoded rows into one top-down array. The BMP tests use Bmp and read
 * 24-bit pixels straight from the rows. The last group checks what the loader refuses, the
 * himetric sizes and the bytes a picture keeps. Index 0 stands for "nothing decoded here", so most
 * test pixels avoid it where missing data matters.
 */
#include <gtest/gtest.h>

#include "decoded_image.h"
#include "platform/kernel/kernel.h"
#include "platform/ole/picture.h"
#include "support/gif_writer.h"

namespace {

using namespace ole;
using testing_support::Bytes;
using testing_support::Distinct;
using testing_support::GifWriter;
using testing_support::Grey;
using testing_support::Solid;

PictureRef Load(const Bytes& bytes) { return LoadPictureFromBytes(bytes); }

// The decoded colour indices, rows top-down.
Bytes Indices(const PictureRef& picture) {
    const DecodedImage* image = DecodedImageOf(*picture);
    EXPECT_NE(image, nullptr);
    // Copying width bytes per row is right for one-byte pixels; a 24-bit image would need three
    // times as many.
    EXPECT_EQ(image->bitCount, 8);
    Bytes out;
    for (int32_t y = 0; y < image->height; ++y) out.insert(out.end(), image->Row(y), image->Row(y) + image->width);
    return out;
}

// Row y of a w x h frame holds index y + 1 in every pixel.
Bytes RowNumbers(int w, int h) {
    Bytes px;
    // Numbering from 1 keeps the first row apart from rows the decoder never wrote, which hold 0.
    // A 3 x 2 frame gives 1,1,1,2,2,2.
    for (int y = 0; y < h; ++y) px.insert(px.end(), std::size_t(w), uint8_t(y + 1));
    return px;
}

// px holds w * h indices, rows top-down in display order even when interlaced is set. The table
// has 256 entries, so any byte is a valid index.
Bytes OneFrameGif(int w, int h, const Bytes& px, bool interlaced = false) {
    return GifWriter()
        .Screen(uint16_t(w), uint16_t(h))
        .GlobalTable(Distinct(256))
        .Image(0, 0, uint16_t(w), uint16_t(h), px, {std::nullopt, interlaced, 0})
        .Trailer()
        .Data();
}

TEST(GifDecode, EveryIndexOfAFrameComesOut) {
    Bytes px(16 * 16);
    // 37 is odd, so multiplying by it modulo 256 is a permutation: the 256 pixels hold each index
    // exactly once, in a scattered order. Pixel 7 holds 259 & 255 = 3.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37) & 255);
    PictureRef p = Load(OneFrameGif(16, 16, px));
    ASSERT_TRUE(p);
    EXPECT_EQ(Indices(p), px);
}

TEST(GifDecode, InterlacedImageComesOutInDisplayOrder) {
    // GIF stores interlaced rows in four passes: every 8th from 0, every 8th from 4, every 4th
    // from 2, every 2nd from 1. The heights leave passes empty or cut them short. Height 2 has
    // rows in the first and last pass alone; height 5 stores rows 0, 4, 2, 1, 3; height 17 reaches
    // a third row in the first pass. A wrong pass start or step puts a row number in the wrong
    // place.
    for (int h : {1, 2, 5, 9, 11, 17}) {
        Bytes px = RowNumbers(3, h);
        PictureRef p = Load(OneFrameGif(3, h, px, true));
        ASSERT_TRUE(p) << "height " << h;
        EXPECT_EQ(Indices(p), px) << "height " << h;
    }
}

TEST(GifDecode, DamagedImageKeepsTheRowsBeforeTheDamage) {
    const int w = 40, h = 30;  // the data spans several sub-blocks
    Bytes full = OneFrameGif(w, h, RowNumbers(w, h));
    // Cutting the terminator and trailer alone loses nothing; deeper cuts lose rows.
    const std::pair<std::size_t, bool> cuts[] = {{2, false}, {30, true}, {300, true}, {700, true}, {1200, true}};
    for (auto [dropped, losesRows] : cuts) {
        // The cut is counted from the end of the file, so the header and colour table stay whole
        // and the loss falls on the image data.
        std::size_t cut = full.size() - dropped;
        Bytes truncated(full.begin(), full.begin() + std::ptrdiff_t(cut));
        PictureRef p = Load(truncated);
        ASSERT_TRUE(p) << "cut at " << cut;
        Bytes got = Indices(p);
        // Whole rows, then at most one row cut short, then rows of index 0.
        int y = 0;
        // Row y counts as whole when all its w pixels hold y + 1. The scan stops at the first row
        // that does not, so y ends as the number of intact rows, or h if nothing was lost.
        while (y < h &&
               std::all_of(got.begin() + y * w, got.begin() + (y + 1) * w, [&](uint8_t v) { return v == y + 1; }))
            ++y;
        EXPECT_GE(y, 1) << "cut at " << cut;
        // y < h means that some row is incomplete, which must agree with the flag stored beside
        // the cut.
        EXPECT_EQ(y < h, losesRows) << "have " << y << " whole rows, cut at " << cut;
        // partial stays 1 while pixels still hold the row's number and drops to 0 for good at the
        // first that does not; from there on 0 is required. For y = 12, the row 13, 13, 0, 0
        // passes, while 13, 0, 13 fails at x = 2. The loop is skipped when y == h.
        for (int x = 0, partial = 1; y < h && x < w; ++x) {
            uint8_t v = got[std::size_t(y * w + x)];
            if (v != y + 1) partial = 0;
            EXPECT_EQ(v, partial ? y + 1 : 0) << "damaged row " << y << " x " << x;
        }
        // Nothing after the damaged row may hold stray data. With no rows lost the loop starts at
        // h + 1 and does not run.
        for (int r = y + 1; r < h; ++r)
            for (int x = 0; x < w; ++x) EXPECT_EQ(got[std::size_t(r * w + x)], 0) << "row " << r << " cut at " << cut;
    }
}

TEST(GifDecode, ImageDataInOneByteSubBlocksDecodes) {
    const int w = 5, h = 4;
    Bytes px = RowNumbers(w, h);
    Bytes data;
    // A sub-block is a length byte followed by that many data bytes, here {1, b}. With code size 8
    // the LZW codes are at least 9 bits wide, so each one crosses a sub-block boundary and the
    // decoder must carry its bit buffer over.
    for (uint8_t b : testing_support::LzwEncode(px, 8)) data.insert(data.end(), {1, b});
    // A sub-block of length 0 ends the image data.
    data.push_back(0);
    Bytes gif = GifWriter()
                    .Screen(w, h)
                    .GlobalTable(Distinct(256))
                    .Raw({0x2C, 0, 0, 0, 0, w, 0, h, 0, 0x00, 8})  // descriptor, no local table; code size 8
                    .Raw(data)
                    .Trailer()
                    .Data();
    PictureRef p = Load(gif);
    ASSERT_TRUE(p);
    EXPECT_EQ(Indices(p), px);
}

TEST(GifDecode, ImageIsPlacedAtItsOffsetOnTheScreen) {
    struct Case {
        uint16_t screenW, screenH, left, top, w, h;
    };
    // clang-format off
    const Case cases[] = {
        {10, 6, 3, 2, 4, 3},  // inside
        {10, 6, 8, 4, 4, 3},  // reaching past the right and bottom edges: clipped
        {10, 6, 12, 0, 2, 2}, // wholly outside
        {0, 0, 2, 1, 3, 2},   // a screen of no size takes the image's extent
    };
    // clang-format on
    for (const Case& c : cases) {
        // The image is solid 5, so a pixel of 0 in the result can only be screen that the image
        // does not cover.
        Bytes gif = GifWriter()
                        .Screen(c.screenW, c.screenH)
                        .GlobalTable(Grey(8))
                        .Image(c.left, c.top, c.w, c.h, Solid(c.w, c.h, 5))
                        .Trailer()
                        .Data();
        PictureRef p = Load(gif);
        ASSERT_TRUE(p);
        // Expected size: a zero screen dimension becomes the far edge of the image. The last case
        // gives 2 + 3 = 5 by 1 + 2 = 3.
        int sw = c.screenW ? c.screenW : c.left + c.w, sh = c.screenH ? c.screenH : c.top + c.h;
        ASSERT_EQ(p->PixelWidth(), sw);
        ASSERT_EQ(p->PixelHeight(), sh);
        Bytes got = Indices(p);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                // Edges past the screen need no special case, as x and y stop at sw and sh. The
                // clipped case at (8, 4) leaves columns 8 and 9 of rows 4 and 5; the image at left
                // 12 on a screen 10 wide leaves all pixels 0, and the load still succeeds.
                bool inside = x >= c.left && x < c.left + c.w && y >= c.top && y < c.top + c.h;
                ASSERT_EQ(got[std::size_t(y * sw + x)], inside ? 5 : 0)
                    << "x " << x << " y " << y << " image at " << c.left << "," << c.top;
            }
    }
}

TEST(GifDecode, ColourTableIsTheLocalOneElseTheGlobal) {
    testing_support::Palette local = {0x102030, 0x405060};
    Bytes withLocal =
        GifWriter().Screen(2, 1).GlobalTable(Grey(4)).Image(0, 0, 2, 1, {0, 1}, {local, false, 0}).Trailer().Data();
    // Same pixels without a local table, so the global one of 4 entries must be used.
    Bytes globalOnly = GifWriter().Screen(2, 1).GlobalTable(Grey(4)).Image(0, 0, 2, 1, {0, 1}).Trailer().Data();
    struct Case {
        const Bytes* gif;
        std::size_t size;
        gdi::RGBQUAD second;
    };
    // Entry 1 tells the tables apart. Palette values are 0xRRGGBB while RGBQUAD lists blue first,
    // so 0x405060 becomes {0x60, 0x50, 0x40}. The size is checked too: the local table must arrive
    // with its own 2 entries, not filled up from the global 4.
    const Case cases[] = {{&withLocal, 2, {0x60, 0x50, 0x40, 0}}, {&globalOnly, 4, {85, 85, 85, 0}}};
    for (const Case& c : cases) {
        PictureRef p = Load(*c.gif);
        ASSERT_TRUE(p);
        const auto& palette = DecodedImageOf(*p)->palette;
        ASSERT_EQ(palette.size(), c.size);
        EXPECT_EQ(palette[1].rgbBlue, c.second.rgbBlue);
        EXPECT_EQ(palette[1].rgbGreen, c.second.rgbGreen);
        EXPECT_EQ(palette[1].rgbRed, c.second.rgbRed);
    }
}

TEST(GifDecode, FirstImageIsTakenPastExtensionsAndTransparencyIsNotApplied) {
    Bytes gif = GifWriter()
                    .Screen(2, 1)
                    .GlobalTable(Grey(4))
                    .Loop(0)
                    .Comment("hello")
                    .Gce(2, 10, uint8_t(3))
                    .Image(0, 0, 2, 1, {3, 1})
                    .Gce(0, 10)
                    .Image(0, 0, 2, 1, {2, 2})
                    .Trailer()
                    .Data();
    PictureRef p = Load(gif);
    ASSERT_TRUE(p);
    // The first pixel uses index 3, the one marked transparent, and must still come out as 3. The
    // second image would give 2, 2.
    EXPECT_EQ(Indices(p), (Bytes{3, 1}));
}

// A 24-bit BMP of 3 x 2 pixels (rows padded from 9 to 12 bytes); pixel (x, y) is
// blue 10y + x, green 100 + x, red 200 + y.
Bytes Bmp(bool topDown, uint16_t bitCount = 24, uint32_t compression = 0, std::size_t dropTail = 0) {
    // A row takes 3 * 3 = 9 bytes, rounded up to a multiple of 4. bitCount and compression change
    // just the header fields; the rows written are the same 24-bit ones.
    const int w = 3, h = 2, stride = 12;
    Bytes b;
    // BMP fields are little-endian: low byte first here, low half first in u32.
    auto u16 = [&](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    b.push_back('B'), b.push_back('M');
    // The rows start after a 14-byte file header and a 40-byte info header, at 54; the file size
    // is 54 + 24 = 78.
    u32(54 + stride * h), u32(0), u32(54);  // file size, reserved, offset of the rows
    // A negative height marks rows stored top-down; -2 is written as 0xFFFFFFFE.
    u32(40), u32(w), u32(uint32_t(topDown ? -h : h)), u16(1), u16(bitCount), u32(compression);
    u32(stride * h), u32(0), u32(0), u32(0), u32(0);
    for (int row = 0; row < h; ++row) {
        // Bottom-up files begin with the lowest row, so file row 0 holds y = 1. The pixel values
        // depend on y rather than on the file row, which is why both orders must decode alike.
        int y = topDown ? row : h - 1 - row;
        for (int x = 0; x < w; ++x)
            b.push_back(uint8_t(10 * y + x)), b.push_back(uint8_t(100 + x)), b.push_back(uint8_t(200 + y));
        // The padding value 0xEE (238) occurs in no pixel, so padding read as pixels would show
        // up.
        b.insert(b.end(), 3, 0xEE);
    }
    // The header goes on declaring the full size when the tail is cut.
    b.resize(b.size() - dropTail);
    return b;
}

TEST(BmpDecode, TopDownAndBottomUpGiveTheSamePixels) {
    for (bool topDown : {false, true}) {
        PictureRef p = Load(Bmp(topDown));
        ASSERT_TRUE(p) << "top-down " << topDown;
        EXPECT_EQ(p->Kind(), PictureKind::Bitmap);
        const DecodedImage* image = DecodedImageOf(*p);
        ASSERT_EQ(image->bitCount, 24);
        ASSERT_EQ(image->width, 3);
        ASSERT_EQ(image->height, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const uint8_t* px = image->Row(y) + 3 * x;
                EXPECT_EQ(px[0], 10 * y + x);
                EXPECT_EQ(px[1], 100 + x);
                EXPECT_EQ(px[2], 200 + y) << "x " << x << " y " << y << " top-down " << topDown;
            }
    }
}

TEST(PictureLoad, FilesThatAreNotPicturesAreRejected) {
    Bytes noImage = GifWriter().Screen(4, 4).GlobalTable(Grey(2)).Comment("x").Trailer().Data();
    // The file itself is tiny; its declared screen of 65535 x 65535 would need over 4 billion
    // pixels.
    Bytes huge = GifWriter().Screen(65535, 65535).GlobalTable(Grey(2)).Image(0, 0, 1, 1, {1}).Trailer().Data();
    Bytes headerOnly = GifWriter().Screen(4, 4).Data();
    // The signature takes 6 bytes and the screen descriptor 7, so 8 bytes end inside the
    // descriptor.
    headerOnly.resize(8);
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"junk", {'h', 'e', 'l', 'l', 'o', 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"truncated screen", headerOnly},
        {"no image", noImage},
        {"absurd size", huge},
        {"8-bit BMP", Bmp(false, 8)},
        {"compressed BMP", Bmp(false, 24, 1)},
        {"BMP missing rows", Bmp(true, 24, 0, 1)},
    };
    // Each input goes through both entrances, the byte loader and OleLoadPicture over a stream,
    // and both must refuse it.
    for (const auto& [what, bytes] : cases) {
        EXPECT_EQ(LoadPictureFromBytes(bytes), nullptr) << what;
        HGLOBAL block = kernel::GlobalAlloc(kernel::GMEM_MOVEABLE, bytes.size());
        if (!bytes.empty()) kernel::RtlMoveMemory(kernel::GlobalLock(block), bytes.data(), bytes.size());
        StreamRef stream;
        // Passing true hands the block to the stream, which frees it on release. If no stream
        // could be made the block is still the test's to free, and that outcome is accepted for
        // the empty input alone.
        if (CreateStreamOnHGlobal(block, true, &stream) != S_OK) {
            EXPECT_TRUE(bytes.empty()) << what;
            kernel::GlobalFree(block);
            continue;
        }
        // The output starts as a real picture, so finding null afterwards proves that the failed
        // load cleared it.
        PictureRef picture = Load(OneFrameGif(1, 1, {0}));
        EXPECT_EQ(OleLoadPicture(stream, 0, false, &picture), E_FAIL) << what;
        EXPECT_EQ(picture, nullptr) << what;
    }
}

TEST(PictureLoad, SizesAreInHimetric) {
    // Himetric units are 0.01 mm, 2540 to the inch, at 96 pixels per inch: px * 2540 / 96 to the
    // nearest integer. 16 gives 423.3, so 423; 100 gives 2645.8, so 2646, which truncation would
    // miss.
    const std::pair<int32_t, int32_t> pixelsToHimetric[] = {{1, 26}, {16, 423}, {96, 2540}, {100, 2646}, {0, 0}};
    for (auto [px, hm] : pixelsToHimetric) EXPECT_EQ(PixelsToHimetric(px), hm) << px << " pixels";
    // Unequal sides, so that swapped width and height would fail.
    PictureRef p = Load(OneFrameGif(16, 100, Solid(16, 100, 1)));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), 423);
    EXPECT_EQ(p->Height(), 2646);
    EXPECT_EQ(p->PixelWidth(), 16);
    EXPECT_EQ(p->PixelHeight(), 100);
}

TEST(PictureLoad, PictureKeepsTheBytesItWasLoadedFrom) {
    Bytes gif = OneFrameGif(2, 2, {1, 2, 3, 4});
    gif.push_back(0x99);  // bytes after the trailer are part of the file too
    const std::pair<Bytes, PictureKind> cases[] = {{gif, PictureKind::Gif}, {Bmp(false), PictureKind::Bitmap}};
    for (const auto& [bytes, kind] : cases) {
        PictureRef p = Load(bytes);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Kind(), kind);
        // The kind kept for persisting is the enum's own numeric value in one byte.
        EXPECT_EQ(p->PersistKind(), uint8_t(kind));
        EXPECT_EQ(p->PersistBytes(), bytes);
        EXPECT_EQ(p->ClassName(), "Picture");
    }
}

}  // namespace
