#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/ole/picture.h"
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
    for (uint32_t k = 0; k < 256; ++k) p.push_back(k);
    return p;
}

// A bottom-up DIB section selected into a memory DC.
class Target {
public:
    Target(int width, int height, uint16_t bitCount, const Palette& colors = {}) : width_(width), height_(height) {
        gdi::BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = bitCount;
        info.bmiHeader.biClrUsed = uint32_t(colors.size());
        for (std::size_t k = 0; k < colors.size(); ++k)
            info.bmiColors[k] = {uint8_t(colors[k]), uint8_t(colors[k] >> 8), uint8_t(colors[k] >> 16), 0};
        stride_ = (std::size_t(width) * bitCount / 8 + 3) & ~std::size_t(3);
        dc_ = gdi::CreateCompatibleDC(0);
        void* bits = nullptr;
        bitmap_ = gdi::CreateDIBSection(dc_, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0);
        bits_ = static_cast<uint8_t*>(bits);
        old_ = gdi::SelectObject(dc_, bitmap_);
    }
    ~Target() {
        gdi::SelectObject(dc_, old_);
        gdi::DeleteObject(bitmap_);
        gdi::DeleteDC(dc_);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    HDC dc() const { return dc_; }
    bool ok() const { return dc_ && bitmap_ && bits_; }
    // Row y from the top.
    const uint8_t* Row(int y) const { return bits_ + std::size_t(height_ - 1 - y) * stride_; }
    Bytes Indices() const {
        Bytes out;
        for (int y = 0; y < height_; ++y) out.insert(out.end(), Row(y), Row(y) + width_);
        return out;
    }

private:
    int width_, height_;
    std::size_t stride_ = 0;
    HDC dc_ = 0;
    HBITMAP bitmap_ = 0;
    uint8_t* bits_ = nullptr;
    HGDIOBJ old_ = 0;
};

HRESULT RenderUpright(const IPicture& p, HDC dc, int x = 0) {
    return p.Render(dc, x, 0, p.PixelWidth(), p.PixelHeight(), 0, p.Height(), p.Width(), -p.Height(), nullptr);
}

TEST(PictureRender, EveryIndexLandsInADibSectionWithTheSameTable) {
    Bytes px(16 * 16);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37) & 255);
    for (const Palette& table : {Distinct(256), IndexTable()}) {
        PictureRef p = LoadPictureFromBytes(
            GifWriter().Screen(16, 16).GlobalTable(table).Image(0, 0, 16, 16, px).Trailer().Data());
        ASSERT_TRUE(p);
        Target target(16, 16, 8, table);
        ASSERT_TRUE(target.ok());
        ASSERT_EQ(RenderUpright(*p, target.dc()), S_OK);
        EXPECT_EQ(target.Indices(), px);
    }
}

// How the control builds its frame strip: a frame with a short local table that holds the
// first entries of the strip's table still lands as its indices.
TEST(PictureRender, ShortLocalTableThatPrefixesTheTargetsTableGivesIndices) {
    const Palette table = IndexTable();
    const Palette local(table.begin(), table.begin() + 4);
    Bytes px = {0, 1, 2, 3, 3, 2, 1, 0};
    PictureRef p = LoadPictureFromBytes(GifWriter()
                                            .Screen(4, 2)
                                            .GlobalTable(IndexTable())
                                            .Image(0, 0, 4, 2, px, {local, false, 0})
                                            .Trailer()
                                            .Data());
    ASSERT_TRUE(p);
    Target strip(4, 2, 8, IndexTable());
    ASSERT_TRUE(strip.ok());
    ASSERT_EQ(RenderUpright(*p, strip.dc()), S_OK);
    EXPECT_EQ(strip.Indices(), px);
}

TEST(PictureRender, NegativeSourceHeightIsUprightPositiveIsMirrored) {
    // A 3 x 4 frame, pixel (x, y) = 1 + 3y + x, drawn at x = 2 of a 7 x 4 strip.
    Bytes px;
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
    const Case cases[] = {
        {"upright", 0, H, W, -H, false, false},
        {"mirrored vertically", 0, 0, W, H, false, true},
        {"mirrored horizontally", W, H, -W, -H, true, false},
    };
    for (const Case& c : cases) {
        Target strip(7, 4, 8, IndexTable());
        ASSERT_TRUE(strip.ok());
        ASSERT_EQ(p->Render(strip.dc(), 2, 0, 3, 4, c.xSrc, c.ySrc, c.cxSrc, c.cySrc, nullptr), S_OK) << c.what;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x) {
                int fx = c.mirrorX ? 4 - x : x - 2, fy = c.mirrorY ? 3 - y : y;
                uint8_t want = x >= 2 && x < 5 ? uint8_t(1 + 3 * fy + fx) : 0;
                EXPECT_EQ(strip.Row(y)[x], want) << c.what << " x " << x << " y " << y;
            }
    }
}

TEST(PictureRender, BitmapPixelsArriveOneToOne) {
    // 2 x 2, top-down: (x, y) is blue 10y + x, green 100 + x, red 200 + y.
    Bytes bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
                 1, 0, 24, 0};
    bmp.resize(54, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) bmp.insert(bmp.end(), {uint8_t(10 * y + x), uint8_t(100 + x), uint8_t(200 + y)});
        bmp.insert(bmp.end(), {0, 0});
    }
    PictureRef p = LoadPictureFromBytes(bmp);
    ASSERT_TRUE(p);
    Target target(2, 2, 24);
    ASSERT_TRUE(target.ok());
    ASSERT_EQ(RenderUpright(*p, target.dc()), S_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const uint8_t* px = target.Row(y) + 3 * x;
            EXPECT_EQ(px[0], 10 * y + x);
            EXPECT_EQ(px[1], 100 + x);
            EXPECT_EQ(px[2], 200 + y) << "x " << x << " y " << y;
        }
}

TEST(PictureRender, BadDeviceContextFails) {
    PictureRef p = LoadPictureFromBytes(
        GifWriter().Screen(2, 2).GlobalTable(IndexTable()).Image(0, 0, 2, 2, {1, 2, 3, 4}).Trailer().Data());
    ASSERT_TRUE(p);
    EXPECT_EQ(RenderUpright(*p, 0), E_INVALIDARG);
    HDC dc = gdi::CreateCompatibleDC(0);
    ASSERT_TRUE(gdi::DeleteDC(dc));
    EXPECT_EQ(RenderUpright(*p, dc), E_FAIL) << "a deleted DC";
}

}  // namespace
