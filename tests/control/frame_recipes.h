// Multi-frame GIF recipes and read-outs of the frame strip, canvas and mask, shared by the
// tests of the frame strip, the load pipeline, the renderer and the layout.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "support/gif_writer.h"
#include "support/testable_control.h"

namespace recipes {

using testing_support::Bytes;
using testing_support::GifWriter;
using testing_support::Palette;

// One image of a recipe: its rectangle, disposal, transparency and pixels (display order).
struct Frame {
    uint16_t left = 0, top = 0, width = 1, height = 1;
    uint8_t disposal = 1;
    std::optional<uint8_t> transparent;
    Bytes pixels;  // empty: solid index `fill`
    uint8_t fill = 1;
    GifWriter::ImageOptions options{};
    bool gce = true;
};

inline Frame Solid(uint16_t width, uint16_t height, uint8_t fill, uint8_t disposal = 1) {
    Frame f;
    f.width = width;
    f.height = height;
    f.fill = fill;
    f.disposal = disposal;
    return f;
}

inline Frame At(Frame f, uint16_t left, uint16_t top) {
    f.left = left;
    f.top = top;
    return f;
}

inline Frame Transparent(Frame f, uint8_t index) {
    f.transparent = index;
    return f;
}

// Colours of the global table used by the recipes: entry k is distinct for every k.
inline Palette Colors() { return testing_support::Distinct(16); }

inline Bytes Gif(const std::vector<Frame>& frames, const Palette& global = Colors()) {
    GifWriter w;
    w.Screen(1, 1).GlobalTable(global);
    for (const Frame& f : frames) {
        if (f.gce) w.Gce(f.disposal, 4, f.transparent);
        const Bytes pixels = f.pixels.empty() ? testing_support::Solid(f.width, f.height, f.fill) : f.pixels;
        w.Image(f.left, f.top, f.width, f.height, pixels, f.options);
    }
    return w.Trailer().Data();
}

// The 0x00RRGGBB colour of entry k of a table.
inline uint32_t ColorOf(const Palette& p, int k) { return p[std::size_t(k)]; }

// A bottom-up DIB section's pixel memory read by image coordinates.
struct DibView {
    int32_t width = 0, height = 0, bitCount = 0, stride = 0;
    const uint8_t* bits = nullptr;

    static DibView Of(HDC dc, HBITMAP dib, const uint8_t* bits) {
        gdi::BITMAPINFO info{};
        gdi::GetDIBits(dc, dib, 0, 0, nullptr, &info, gdi::DIB_RGB_COLORS);
        DibView v;
        v.width = info.bmiHeader.biWidth;
        v.height = info.bmiHeader.biHeight;
        v.bitCount = info.bmiHeader.biBitCount;
        v.stride = ((v.bitCount * v.width + 31) & ~31) / 8;
        v.bits = bits;
        return v;
    }
    const uint8_t* Row(int y) const { return bits + std::size_t(height - 1 - y) * std::size_t(stride); }
    uint8_t Index(int x, int y) const { return Row(y)[x]; }                     // 8-bit
    int Bit(int x, int y) const { return (Row(y)[x / 8] >> (7 - x % 8)) & 1; }  // 1-bit
    uint32_t Rgb(int x, int y) const {                                          // 24-bit
        const uint8_t* p = Row(y) + 3 * x;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    std::vector<uint8_t> Bytes() const {
        return std::vector<uint8_t>(bits, bits + std::size_t(stride) * std::size_t(height));
    }
};

inline DibView Strip(const testing_support::TestableAniGIF& c) {
    return DibView::Of(c.IndexedDC, c.IndexedDIB, c.IndexedBits);
}
inline DibView Canvas(const testing_support::TestableAniGIF& c) {
    return DibView::Of(c.CanvasDC, c.CanvasDIB, c.CanvasBits);
}
inline DibView Mask(const testing_support::TestableAniGIF& c) { return DibView::Of(c.CanvasDC, c.MaskDIB, c.MaskBits); }

}  // namespace recipes
