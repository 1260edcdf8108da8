// Multi-frame GIF recipes and read-outs of the frame strip, canvas and mask, shared by the
// tests of the frame strip, the load pipeline, the renderer and the layout.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "support/dib_helpers.h"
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

// The memory of the control's DIB sections, read through the tests' own reader with the size
// the platform reports for the bitmap (bottom-up: the control makes no other).
inline gdi_test::DibMemory MemoryOf(HDC dc, HBITMAP dib, uint8_t* bits) {
    gdi::BITMAPINFO info{};
    gdi::GetDIBits(dc, dib, 0, 0, nullptr, &info, gdi::DIB_RGB_COLORS);
    return {bits, info.bmiHeader.biWidth, info.bmiHeader.biHeight, info.bmiHeader.biBitCount};
}
inline gdi_test::DibMemory Strip(const testing_support::TestableAniGIF& c) {
    return MemoryOf(c.IndexedDC, c.IndexedDIB, c.IndexedBits);
}
inline gdi_test::DibMemory Canvas(const testing_support::TestableAniGIF& c) {
    return MemoryOf(c.CanvasDC, c.CanvasDIB, c.CanvasBits);
}
inline gdi_test::DibMemory Mask(const testing_support::TestableAniGIF& c) {
    return MemoryOf(c.CanvasDC, c.MaskDIB, c.MaskBits);
}

}  // namespace recipes
