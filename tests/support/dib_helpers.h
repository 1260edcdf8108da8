// Test helpers: the tests' one reader of DIB memory, a DIB section selected into its own
// memory DC, and a fixture that proves every test deletes what it makes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi_test {

// Palettes as 0x00RRGGBB.
inline std::vector<uint32_t> BlackWhite() { return {0x000000, 0xFFFFFF}; }

// A DIB's pixel memory, read and written by image coordinates exactly as the platform lays
// it out: rows padded to whole 32-bit words, bottom-up unless topDown, 1-bit pixels with the
// leftmost in the top bit of its byte, 24-bit pixels as blue, green, red. It owns nothing.
// Written apart from the code under test, so that the tests never read pixels through it.
struct DibMemory {
    uint8_t* bits = nullptr;
    int width = 0, height = 0, bpp = 0;
    bool topDown = false;

    static std::size_t StrideOf(int width, int bpp) { return ((std::size_t(width) * std::size_t(bpp) + 31) / 32) * 4; }
    std::size_t Stride() const { return StrideOf(width, bpp); }
    std::size_t ByteCount() const { return Stride() * std::size_t(height); }
    uint8_t* RowPtr(int y) const { return bits + Stride() * std::size_t(topDown ? y : height - 1 - y); }

    // An index for 1 and 8 bpp, a colour 0x00RRGGBB for 24 and 32 bpp.
    uint32_t Get(int x, int y) const {
        const uint8_t* r = RowPtr(y);
        switch (bpp) {
        case 1: return (r[x / 8] >> (7 - x % 8)) & 1;
        case 8: return r[x];
        case 24: return uint32_t(r[3 * x]) | uint32_t(r[3 * x + 1]) << 8 | uint32_t(r[3 * x + 2]) << 16;
        default: {
            uint32_t v;
            std::memcpy(&v, r + 4 * x, 4);
            return v & 0xFFFFFF;
        }
        }
    }
    void Set(int x, int y, uint32_t v) const {
        uint8_t* r = RowPtr(y);
        switch (bpp) {
        case 1:
            if (v & 1)
                r[x / 8] = uint8_t(r[x / 8] | (0x80 >> (x % 8)));
            else
                r[x / 8] = uint8_t(r[x / 8] & ~(0x80 >> (x % 8)));
            break;
        case 8: r[x] = uint8_t(v); break;
        case 24: r[3 * x] = uint8_t(v), r[3 * x + 1] = uint8_t(v >> 8), r[3 * x + 2] = uint8_t(v >> 16); break;
        default: std::memcpy(r + 4 * x, &v, 4); break;
        }
    }
    // Every pixel, top row first; and the memory's bytes as they lie.
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(Get(x, y));
        return out;
    }
    std::vector<uint8_t> Snapshot() const {
        return bits ? std::vector<uint8_t>(bits, bits + ByteCount()) : std::vector<uint8_t>{};
    }
};

class Dib {
public:
    // height > 0: bottom-up memory, as the platform lays it out; topDown flips that.
    Dib(int width, int height, int bpp, std::vector<uint32_t> palette = {}, bool topDown = false)
        : width_(width), height_(height), bpp_(bpp), topDown_(topDown) {
        gdi::BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = topDown ? -height : height;
        info.bmiHeader.biBitCount = uint16_t(bpp);
        if (bpp == 1 && palette.empty()) palette = BlackWhite();
        info.bmiHeader.biClrUsed = uint32_t(palette.size());
        for (std::size_t i = 0; i < palette.size(); ++i)
            info.bmiColors[i] =
                gdi::RGBQUAD{uint8_t(palette[i]), uint8_t(palette[i] >> 8), uint8_t(palette[i] >> 16), 0};
        palette_ = palette;
        palette_.resize(bpp == 1 ? 2 : bpp == 8 ? 256 : 0);
        dc = gdi::CreateCompatibleDC(0);
        void* p = nullptr;
        bitmap = gdi::CreateDIBSection(dc, &info, gdi::DIB_RGB_COLORS, &p, 0, 0);
        bits = static_cast<uint8_t*>(p);
        old = gdi::SelectObject(dc, bitmap);
    }
    ~Dib() {
        gdi::SelectObject(dc, old);
        gdi::DeleteObject(bitmap);
        gdi::DeleteDC(dc);
    }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int bpp() const { return bpp_; }
    const std::vector<uint32_t>& palette() const { return palette_; }
    DibMemory Memory() const { return {bits, width_, height_, bpp_, topDown_}; }
    std::size_t Stride() const { return Memory().Stride(); }
    std::size_t Bytes() const { return Memory().ByteCount(); }
    uint8_t* RowPtr(int y) const { return Memory().RowPtr(y); }
    uint32_t Get(int x, int y) const { return Memory().Get(x, y); }
    void Set(int x, int y, uint32_t v) { Memory().Set(x, y, v); }
    uint32_t Colour(int x, int y) const { return bpp_ <= 8 ? palette_[Get(x, y)] : Get(x, y); }
    // Pseudo-random pixels from a seed (every value the format can hold).
    void Scramble(uint32_t seed) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const uint32_t v = seed >> 8;
                Set(x, y, bpp_ == 1 ? v & 1 : bpp_ == 8 ? v & 0xFF : v & 0xFFFFFF);
            }
    }
    std::vector<uint32_t> Pixels() const { return Memory().Pixels(); }

    HDC dc = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ old = 0;
    uint8_t* bits = nullptr;

private:
    int width_, height_, bpp_;
    bool topDown_;
    std::vector<uint32_t> palette_;
};

inline bool Fill(HDC dc, gdi::RECT rect, HGDIOBJ brush) { return gdi::FillRectWithBrush(dc, rect, brush); }

// Every test ends with as many live objects as it started with.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override { live_ = gdi::LiveObjectCount(); }
    void TearDown() override { EXPECT_EQ(gdi::LiveObjectCount(), live_) << "a test left objects alive"; }

private:
    std::size_t live_ = 0;
};

}  // namespace gdi_test
