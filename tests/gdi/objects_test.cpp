// The handle table, DC selections and DIB sections.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "support/dib_helpers.h"

namespace gdi_test {
namespace {

using ObjectsTest = GdiTest;

// Wrong-kind calls run while both handles are live, so a refusal has to come from the kind of the
// object and not from a missing entry. The same handles are tried again after deletion. Counts are
// compared with one taken at the start, so objects that already exist do not matter.
TEST_F(ObjectsTest, CallsOnZeroDeletedOrWrongKindHandlesFailWithoutEffect) {
    const std::size_t before = gdi::LiveObjectCount();
    HDC dc = gdi::CreateCompatibleDC(0);
    HBRUSH brush = gdi::CreateSolidBrush(0x112233);
    ASSERT_NE(dc, 0u);
    ASSERT_NE(brush, 0u);
    EXPECT_NE(dc, brush);
    EXPECT_EQ(gdi::LiveObjectCount(), before + 2);

    EXPECT_FALSE(gdi::DeleteDC(brush));  // a brush is not a DC
    EXPECT_EQ(gdi::SelectObject(brush, dc), 0u);
    EXPECT_FALSE(gdi::DeleteObject(dc));  // a DC is not a GDI object to DeleteObject
    EXPECT_EQ(gdi::SetStretchBltMode(brush, gdi::HALFTONE), 0);
    // Neither refused delete may have removed anything, which is also why the real deletes below
    // can still succeed.
    EXPECT_EQ(gdi::LiveObjectCount(), before + 2);

    EXPECT_TRUE(gdi::DeleteDC(dc));
    EXPECT_TRUE(gdi::DeleteObject(brush));
    EXPECT_EQ(gdi::LiveObjectCount(), before);

    // Deleted handles stay dead; 0 is never an object.
    for (HGDIOBJ h : {HGDIOBJ(0), dc, brush}) {
        EXPECT_FALSE(gdi::DeleteDC(h));
        EXPECT_FALSE(gdi::DeleteObject(h));
        // The stock brush is a valid argument, so a result of 0 can only be due to h.
        EXPECT_EQ(gdi::SelectObject(h, gdi::GetStockObject(gdi::WHITE_BRUSH)), 0u);
        EXPECT_EQ(gdi::GetStretchBltMode(h), 0);
        EXPECT_FALSE(gdi::BitBlt(h, 0, 0, 1, 1, h, 0, 0, gdi::SRCCOPY));
        EXPECT_FALSE(gdi::Rectangle(h, 0, 0, 2, 2));
    }
    // brush is deleted by now, so this is a non-zero reference that names nothing. A reference of
    // 0 is different: it is accepted and gives a memory DC.
    EXPECT_EQ(gdi::CreateCompatibleDC(brush), 0u);  // a reference that is no DC
    EXPECT_EQ(gdi::LiveObjectCount(), before);
}

// The helper's Dib arrives already selected into its own DC, with the handle it displaced kept in
// old. The test has to take it out of there before another DC will accept it.
TEST_F(ObjectsTest, MemoryDcStartsWithOneByOneMonochromeStockBitmap) {
    HDC dc = gdi::CreateCompatibleDC(0);
    Dib dib(3, 2, 24);
    const HGDIOBJ stock = gdi::SelectObject(dc, dib.bitmap);
    // dib is selected into its own DC: a bitmap lives in one DC at a time.
    EXPECT_EQ(stock, 0u);
    // Putting old back frees the bitmap from its DC. Without this the next select would return 0,
    // as the first one did.
    gdi::SelectObject(dib.dc, dib.old);
    const HGDIOBJ first = gdi::SelectObject(dc, dib.bitmap);
    ASSERT_NE(first, 0u);
    // With a zeroed header and no buffer, GetDIBits copies no lines and fills in the header
    // instead, which is how the size and depth of the stock bitmap are read.
    gdi::BITMAPINFO info{};
    EXPECT_NE(gdi::GetDIBits(dc, first, 0, 0, nullptr, &info, gdi::DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.bmiHeader.biWidth, 1);
    EXPECT_EQ(info.bmiHeader.biHeight, 1);
    EXPECT_EQ(info.bmiHeader.biBitCount, 1);
    EXPECT_FALSE(gdi::DeleteObject(first));  // stock objects are not deleted
    // SelectObject hands back what was selected, so the stock bitmap goes back in.
    EXPECT_EQ(gdi::SelectObject(dc, first), dib.bitmap);
    // This depends on the line above having taken the bitmap out of dc. It returns dib to the
    // state in which the helper set it up.
    EXPECT_EQ(gdi::SelectObject(dib.dc, dib.bitmap), dib.old);
    EXPECT_TRUE(gdi::DeleteDC(dc));
}

TEST_F(ObjectsTest, SelectedBitmapCannotBeDeletedAndDeleteDcLeavesTheBitmap) {
    HDC dc = gdi::CreateCompatibleDC(0);
    gdi::BITMAPINFO info{};
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = gdi::CreateDIBSection(dc, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0);
    ASSERT_NE(bmp, 0u);
    const HGDIOBJ old = gdi::SelectObject(dc, bmp);
    // A refused delete must also leave the selection alone: the next line still gets bmp back from
    // the DC, and only then does the delete succeed.
    EXPECT_FALSE(gdi::DeleteObject(bmp));
    EXPECT_EQ(gdi::SelectObject(dc, old), bmp);
    EXPECT_TRUE(gdi::DeleteObject(bmp));

    HBITMAP second = gdi::CreateDIBSection(0, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0);
    gdi::SelectObject(dc, second);
    // Counted after the select, so deleting the DC must lower it by exactly one. A drop of two
    // would mean that the selected bitmap went with its DC.
    const std::size_t live = gdi::LiveObjectCount();
    EXPECT_TRUE(gdi::DeleteDC(dc));
    EXPECT_EQ(gdi::LiveObjectCount(), live - 1);
    EXPECT_TRUE(gdi::DeleteObject(second));  // free again once its DC is gone
}

TEST_F(ObjectsTest, SelectedBrushCannotBeDeleted) {
    HDC dc = gdi::CreateCompatibleDC(0);
    HBRUSH brush = gdi::CreateSolidBrush(0x0000FF);
    const HGDIOBJ old = gdi::SelectObject(dc, brush);
    // A new DC holds the white stock brush. Selecting that brush again is what releases the solid
    // one for deletion.
    EXPECT_EQ(old, gdi::GetStockObject(gdi::WHITE_BRUSH));
    EXPECT_FALSE(gdi::DeleteObject(brush));
    EXPECT_EQ(gdi::SelectObject(dc, old), brush);
    EXPECT_TRUE(gdi::DeleteObject(brush));
    EXPECT_TRUE(gdi::DeleteDC(dc));
}

// One DIB shape and the bytes from one row to the next that it must give.
struct LayoutCase {
    int width, height, bpp;
    std::size_t stride;
};

TEST_F(ObjectsTest, DibSectionsUseThePlatformMemoryLayout) {
    // Rows are padded to a multiple of 4 bytes. 509 pixels of 24 bits are 1527 bytes, padded to
    // 1528; 33 pixels of 1 bit need 5 bytes, padded to 8; 3 pixels of 32 bits are 12 bytes and
    // need no padding.
    const LayoutCase cases[] = {{509, 279, 24, 1528}, {509, 279, 1, 64}, {5, 3, 8, 8}, {3, 2, 32, 12}, {33, 1, 1, 8}};
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
        Dib dib(c.width, c.height, c.bpp);
        ASSERT_NE(dib.bits, nullptr);
        EXPECT_EQ(dib.Stride(), c.stride);
        // ASSERT stops at the first byte that is not zero, so a bad buffer gives one failure and
        // not thousands.
        for (std::size_t i = 0; i < dib.Bytes(); ++i) ASSERT_EQ(dib.bits[i], 0) << "new DIBs are zero";
        gdi::BITMAPINFO info{};
        ASSERT_NE(gdi::GetDIBits(dib.dc, dib.bitmap, 0, 0, nullptr, &info, gdi::DIB_RGB_COLORS), 0);
        EXPECT_EQ(info.bmiHeader.biSize, 40u);
        EXPECT_EQ(info.bmiHeader.biWidth, c.width);
        EXPECT_EQ(info.bmiHeader.biHeight, c.height);
        EXPECT_EQ(info.bmiHeader.biPlanes, 1);
        EXPECT_EQ(info.bmiHeader.biBitCount, c.bpp);
        EXPECT_EQ(info.bmiHeader.biCompression, gdi::BI_RGB);
        // The image size includes the row padding: for the first case 1528 * 279 = 426312 bytes.
        EXPECT_EQ(info.bmiHeader.biSizeImage, c.stride * std::size_t(c.height));
    }
}

TEST_F(ObjectsTest, FillsLandWhereTheLayoutSays) {
    // Bottom-up: the DC's top row is the last row in memory; 24-bit pixels are B, G, R.
    Dib colour(3, 2, 24);
    // Right and bottom are exclusive, so this rectangle is the single pixel x = 2, y = 0.
    gdi::RECT topRight{2, 0, 3, 1};
    HBRUSH brush = gdi::CreateSolidBrush(0x00332211);  // red 0x11, green 0x22, blue 0x33
    ASSERT_TRUE(Fill(colour.dc, topRight, brush));
    // Three 24-bit pixels take 9 bytes, padded to a stride of 12, so with two rows the last one
    // starts at byte 12. Pixel 2 occupies its bytes 6 to 8, and bytes 0 to 5 belong to the two
    // untouched pixels.
    const uint8_t* lastRow = colour.bits + colour.Stride();
    EXPECT_EQ(lastRow[6], 0x33);
    EXPECT_EQ(lastRow[7], 0x22);
    EXPECT_EQ(lastRow[8], 0x11);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lastRow[i], 0);
    // 1-bit: the leftmost pixel is the top bit; a top-down DIB keeps row 0 first.
    Dib mask(10, 2, 1, {}, true);
    gdi::RECT second{1, 0, 2, 1};
    ASSERT_TRUE(Fill(mask.dc, second, gdi::GetStockObject(gdi::WHITE_BRUSH)));
    // Pixel 1 is the second bit from the top, 0x80 >> 1 = 0x40, and white sets it. Being top-down,
    // the mask has this row at the start of its memory.
    EXPECT_EQ(mask.bits[0], 0x40);
    // A selected brush cannot be deleted, so this also shows that Fill does not leave its brush in
    // the DC.
    EXPECT_TRUE(gdi::DeleteObject(brush));
}

TEST_F(ObjectsTest, RefusesOversizedAndMalformedDibSections) {
    gdi::BITMAPINFO info{};
    // 2^15 * 2^14 pixels of 4 bytes are 2^31 bytes, one more than a signed 32-bit size can hold.
    info.bmiHeader.biWidth = 1 << 15;
    info.bmiHeader.biHeight = 1 << 14;
    info.bmiHeader.biBitCount = 32;  // 2 GiB
    // Starts as a non-null value so that the null checked below must have been written by the
    // refused call.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(gdi::CreateDIBSection(0, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0), 0u);
    EXPECT_EQ(bits, nullptr);
    // From here on the size is small, so each request is refused for one reason alone: first the
    // depth, then a zero width, the colour usage and the section handle.
    info.bmiHeader.biHeight = 4;
    for (uint16_t bpp : {0, 4, 16}) {
        info.bmiHeader.biBitCount = bpp;
        EXPECT_EQ(gdi::CreateDIBSection(0, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0), 0u) << bpp;
    }
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biWidth = 0;
    EXPECT_EQ(gdi::CreateDIBSection(0, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0), 0u);
    info.bmiHeader.biWidth = 4;
    EXPECT_EQ(gdi::CreateDIBSection(0, &info, 1, &bits, 0, 0), 0u);
    EXPECT_EQ(gdi::CreateDIBSection(0, &info, gdi::DIB_RGB_COLORS, &bits, 7, 0), 0u);
}

TEST_F(ObjectsTest, ColourTablesOfTheSelectedDib) {
    Dib dib(4, 4, 8, {0x010203, 0x040506});
    gdi::RGBQUAD got[256]{};
    ASSERT_EQ(gdi::GetDIBColorTable(dib.dc, 0, 256, got), 256u);
    EXPECT_EQ(got[0].rgbRed, 1);
    EXPECT_EQ(got[1].rgbBlue, 6);
    EXPECT_EQ(got[2].rgbRed, 0);  // beyond biClrUsed: black
    const gdi::RGBQUAD put[2] = {{9, 8, 7, 0}, {6, 5, 4, 0}};
    // Entries 254 and 255 are all that is left of the 256, so 2 of the 5 are stored. put holds
    // just two colours, so the clipping also keeps the read inside it.
    EXPECT_EQ(gdi::SetDIBColorTable(dib.dc, 254, 5, put), 2u);  // clipped to the table
    ASSERT_EQ(gdi::GetDIBColorTable(dib.dc, 255, 1, got), 1u);
    EXPECT_EQ(got[0].rgbBlue, 6);
    EXPECT_EQ(gdi::SetDIBColorTable(dib.dc, 256, 1, put), 0u);
    gdi::BITMAPINFO info{};
    ASSERT_NE(gdi::GetDIBits(dib.dc, dib.bitmap, 0, 0, nullptr, &info, gdi::DIB_RGB_COLORS), 0);
    // The header query returns the colour table too, and it must show the change: entry 254 is
    // put[0], whose first member is blue.
    EXPECT_EQ(info.bmiColors[254].rgbBlue, 9);
    // No table on a colour DIB, nor on a DC without a DIB.
    Dib colour(2, 2, 24);
    EXPECT_EQ(gdi::SetDIBColorTable(colour.dc, 0, 1, put), 0u);
    // This DC holds only its stock monochrome bitmap, which is no DIB section.
    HDC bare = gdi::CreateCompatibleDC(0);
    EXPECT_EQ(gdi::GetDIBColorTable(bare, 0, 1, got), 0u);
    gdi::DeleteDC(bare);
}

TEST_F(ObjectsTest, GetDIBitsCopiesLinesInTheAskedFormat) {
    Dib dib(3, 4, 8, {0x000000, 0x102030, 0xFFFFFF});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) dib.Set(x, y, uint32_t((x + y) % 3));
    // Same format: the rows as stored, bottom-up.
    gdi::BITMAPINFO info{};
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biBitCount = 8;
    // Three 8-bit pixels pad to 4 bytes, so four rows take 16. The 0xAA filling makes the
    // comparison cover the padding as well: those bytes must be written too.
    std::vector<uint8_t> same(16, 0xAA);
    EXPECT_EQ(gdi::GetDIBits(dib.dc, dib.bitmap, 0, 4, same.data(), &info, gdi::DIB_RGB_COLORS), 4);
    EXPECT_TRUE(std::equal(same.begin(), same.end(), dib.bits));
    EXPECT_EQ(info.bmiColors[1].rgbGreen, 0x20);
    // As 32-bit colours, top-down, lines 1 and 2 from the bottom.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biHeight = -4;
    // Two lines of three pixels; 32-bit rows need no padding. The indices of DC rows 1 and 2 are
    // 1, 2, 0 and 2, 0, 1, so swapped lines would be noticed.
    std::vector<uint32_t> colours(6, 0xDEADBEEF);
    EXPECT_EQ(gdi::GetDIBits(dib.dc, dib.bitmap, 1, 2, colours.data(), &info, gdi::DIB_RGB_COLORS), 2);
    // Top-down scan lines count from the top: lines 1 and 2 are DC rows 1 and 2.
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(colours[std::size_t(x)], dib.Colour(x, 1));
        EXPECT_EQ(colours[std::size_t(3 + x)], dib.Colour(x, 2));
    }
}

TEST_F(ObjectsTest, StretchModeAndBrushOriginReturnWhatWasThere) {
    HDC dc = gdi::CreateCompatibleDC(0);
    EXPECT_EQ(gdi::GetStretchBltMode(dc), gdi::BLACKONWHITE);
    EXPECT_EQ(gdi::SetStretchBltMode(dc, gdi::HALFTONE), gdi::BLACKONWHITE);
    EXPECT_EQ(gdi::SetStretchBltMode(dc, gdi::COLORONCOLOR), gdi::HALFTONE);
    // An unknown mode gives 0, which is distinct from the previous modes returned above.
    EXPECT_EQ(gdi::SetStretchBltMode(dc, 99), 0);
    // Starts at -1 so that the 0 expected below has to come from the call.
    gdi::POINT previous{-1, -1};
    EXPECT_TRUE(gdi::SetBrushOrgEx(dc, 3, 4, &previous));
    EXPECT_EQ(previous.x, 0);
    EXPECT_TRUE(gdi::SetBrushOrgEx(dc, 0, 0, &previous));
    EXPECT_EQ(previous.x, 3);
    EXPECT_EQ(previous.y, 4);
    gdi::DeleteDC(dc);
}

TEST_F(ObjectsTest, DcOnMemoryDrawsIntoCallerMemoryOnly) {
    std::vector<uint32_t> memory(6 * 3, 0x777777);  // a 4 x 3 view in a buffer 6 wide
    // The view starts one pixel into the buffer and its stride is given in bytes, 6 * 4 = 24.
    // Columns 0 and 5 of each row thus lie outside the DC.
    HDC dc = gdi::CreateDCOnMemory(memory.data() + 1, 4, 3, 6 * 4);
    ASSERT_NE(dc, 0u);
    // Reaches past the view on all four sides, so the fill stays inside only if it is clipped.
    // Columns 1 to 4 turn black and the border columns keep 0x777777.
    gdi::RECT all{-10, -10, 100, 100};
    ASSERT_TRUE(Fill(dc, all, gdi::GetStockObject(gdi::BLACK_BRUSH)));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(memory[std::size_t(y * 6 + x)], x >= 1 && x <= 4 ? 0u : 0x777777u);
    // The white brush comes back because it is the default and Fill has restored it after using
    // the black one.
    EXPECT_EQ(gdi::SelectObject(dc, gdi::GetStockObject(gdi::WHITE_BRUSH)), gdi::GetStockObject(gdi::WHITE_BRUSH));
    // Four 32-bit pixels need 16 bytes a row, so a stride of 8 would make rows overlap.
    EXPECT_EQ(gdi::CreateDCOnMemory(memory.data(), 4, 3, 8), 0u);  // stride shorter than a row
    gdi::DeleteDC(dc);
}

}  // namespace
}  // namespace gdi_test
