// The control's one view of DIB section memory, which it reads and writes directly. The
// memory is laid out as the platform lays it out: rows padded to whole 32-bit words (the
// stride, from BytesPerScanline), bottom-up for a positive height so that image row 0 is the
// last row in memory, 24-bit pixels as blue, green, red and 1-bit pixels with the leftmost
// in the top bit of its byte. A view owns nothing and lasts for one operation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace anigif {

// Bit access in a row of 1-bit pixels.
inline bool GetBit(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetBit(uint8_t* row, int32_t x, bool on) {
    const uint8_t bit = uint8_t(0x80u >> (x & 7));
    row[x >> 3] = on ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
}
// The bits of x's byte that hold column x and the columns right of it, and those that hold
// column x and the columns left of it: for writing part of a byte.
inline uint8_t BitsFrom(int32_t x) { return uint8_t(0xFFu >> (x & 7)); }
inline uint8_t BitsThrough(int32_t x) { return uint8_t(0xFFu << (7 - (x & 7))); }

struct DibView {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;  // rows, always positive
    int32_t stride = 0;  // bytes per row
    int32_t bitsPerPixel = 0;
    bool bottomUp = true;

    bool Valid() const { return bits && width > 0 && height > 0 && stride > 0; }
    int32_t BytesPerPixel() const { return bitsPerPixel / 8; }  // 0 for 1-bit pixels
    // From a row to the one below it in the image.
    std::ptrdiff_t Down() const { return bottomUp ? -std::ptrdiff_t(stride) : std::ptrdiff_t(stride); }
    // Image row y, 0 = top.
    uint8_t* Row(int32_t y) const { return bits + std::ptrdiff_t(stride) * (bottomUp ? height - 1 - y : y); }
    // The first byte of pixel x of row y (for 1-bit pixels, the byte that holds it).
    uint8_t* At(int32_t x, int32_t y) const {
        return Row(y) + (bitsPerPixel == 1 ? std::ptrdiff_t(x >> 3) : std::ptrdiff_t(x) * BytesPerPixel());
    }
};

}  // namespace anigif
