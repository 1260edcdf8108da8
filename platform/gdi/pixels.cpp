// Pixel access one pixel at a time, colour matching and rectangle fills.
#include <algorithm>
#include <climits>
#include <cstring>

#include "gdi_internal.h"

namespace gdi::internal {

// With a negative stride the bottom row has the lowest address: for 3 rows and a stride of -8,
// memory begins 16 bytes before top.
const uint8_t* Surface::MemoryBegin() const { return stride >= 0 ? top : Row(height - 1); }

const uint8_t* Surface::MemoryEnd() const {
    const uint8_t* last = stride >= 0 ? Row(height - 1) : top;
    // The last row counts with its padded pixel bytes, not the stride, so a gap after it in wider
    // caller memory is left out.
    return last + RowBytes(bpp, width);
}

// Bits are rounded up to whole 32-bit words: 3 pixels at 24 bpp are 72 bits, (72 + 31) / 32 = 3
// words, 12 bytes.
std::size_t RowBytes(int bpp, int width) { return ((std::size_t(bpp) * std::size_t(width) + 31) / 32) * 4; }

Surface DibSurface(uint8_t* memory, int width, int height, int bpp, const uint32_t* palette) {
    Surface s;
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(RowBytes(bpp, width));
    s.width = width;
    s.height = height < 0 ? -height : height;
    s.bpp = bpp;
    s.palette = palette;
    s.stride = height < 0 ? rowBytes : -rowBytes;
    // Bottom-up memory starts with the lowest row, so the top row is the last one stored and the
    // stride leads back from it.
    s.top = height < 0 ? memory : memory + (s.height - 1) * rowBytes;
    return s;
}

bool ValidDibHeader(const BITMAPINFOHEADER& h) {
    const int bpp = h.biBitCount;
    // INT32_MIN is refused because DibSurface negates a negative height, which would overflow for
    // that value.
    return h.biWidth > 0 && h.biHeight != 0 && h.biHeight != INT32_MIN && h.biPlanes == 1 &&
           h.biCompression == BI_RGB && (bpp == 1 || bpp == 8 || bpp == 24 || bpp == 32);
}

uint32_t ColourTableEntries(const BITMAPINFOHEADER& h) {
    const uint32_t full = uint32_t(PaletteSizeFor(h.biBitCount));
    // An oversized count is cut to the format's table, which bounds the loop that fills a palette.
    // At 24 and 32 bpp the full size is 0, so the result is 0 whatever the header says.
    return h.biClrUsed == 0 || h.biClrUsed > full ? full : h.biClrUsed;
}

bool SamePalette(const Surface& a, const Surface& b) {
    // The depth tests come first, since direct-colour surfaces may carry no palette to compare.
    return a.bpp == b.bpp && a.bpp <= 8 &&
           std::memcmp(a.palette, b.palette, sizeof(uint32_t) * std::size_t(a.PaletteSize())) == 0;
}

uint32_t ReadRaw(const Surface& s, int x, int y) {
    const uint8_t* row = s.Row(y);
    switch (s.bpp) {
    case 1: return ReadBit(row, x);
    case 8: return row[x];
    case 24: return Read24(row, x);
    default: {
        uint32_t v;
        std::memcpy(&v, row + 4 * std::size_t(x), 4);
        return v & 0xFFFFFF;
    }
    }
}

void WriteRaw(const Surface& s, int x, int y, uint32_t value) {
    uint8_t* row = s.Row(y);
    switch (s.bpp) {
    case 1: WriteBit(row, x, value); break;
    case 8: row[x] = uint8_t(value); break;
    case 24:
        row[3 * x] = uint8_t(value);
        row[3 * x + 1] = uint8_t(value >> 8);
        row[3 * x + 2] = uint8_t(value >> 16);
        break;
    default: std::memcpy(row + 4 * std::size_t(x), &value, 4); break;
    }
}

uint32_t ReadColour(const Surface& s, int x, int y) {
    const uint32_t raw = ReadRaw(s, x, y);
    return s.bpp <= 8 ? s.palette[raw] : raw;
}

namespace {

uint32_t NearestIndex(const uint32_t* palette, int size, uint32_t rgb) {
    uint32_t best = 0;
    // Above the largest possible distance, 3 x 255 x 255 = 195075, so the first entry is always
    // taken. For 0x808080 against black and white, the distances are 49152 and 48387, and white
    // wins.
    int bestDistance = 1 << 30;
    for (int i = 0; i < size; ++i) {
        const int dr = int((palette[i] >> 16) & 0xFF) - int((rgb >> 16) & 0xFF);
        const int dg = int((palette[i] >> 8) & 0xFF) - int((rgb >> 8) & 0xFF);
        const int db = int(palette[i] & 0xFF) - int(rgb & 0xFF);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = uint32_t(i);
        }
    }
    return best;
}

}  // namespace

uint32_t TargetValueOfColour(const Surface& target, uint32_t rgb) {
    return target.bpp <= 8 ? NearestIndex(target.palette, target.PaletteSize(), rgb) : rgb;
}

void FillSurfaceRect(const Surface& s, RECT rect, uint32_t rgb) {
    // right and bottom are exclusive: left -5 and right 10 on a width of 8 fill columns 0 to 7.
    const int left = std::max(rect.left, 0), right = std::min(rect.right, s.width);
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, s.height);
    if (left >= right || top >= bottom) return;
    // Matched once for the whole rectangle, because the palette search is too costly to repeat per
    // pixel.
    const uint32_t value = TargetValueOfColour(s, rgb);
    for (int y = top; y < bottom; ++y) {
        if (s.bpp == 32) {
            std::fill_n(reinterpret_cast<uint32_t*>(s.Row(y)) + left, right - left, value);
            continue;
        }
        for (int x = left; x < right; ++x) WriteRaw(s, x, y, value);
    }
}

}  // namespace gdi::internal
