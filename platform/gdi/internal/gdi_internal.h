// The graphics layer's own structures, shared by its sources and by its own tests, which
// compare the fast blit paths with the general one. Nothing outside platform/gdi and
// tests/gdi can include it.
#pragma once

#ifndef QUORL_INSIDE_PLATFORM_GDI
#error "an internal header of its library: include the public header instead"
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/runtime/heap_bytes.h"

namespace gdi::internal {

// Colours inside the layer are 0x00RRGGBB, the order of a 32-bit pixel and of an RGBQUAD
// read as a little-endian word; COLORREF (0x00BBGGRR) is converted at the API's edge.
inline uint32_t RgbFromColorRef(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline uint32_t RgbFromQuad(const RGBQUAD& q) {
    return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}
// A run of table entries as colours: on a little-endian machine an RGBQUAD read as a word
// is the colour with its reserved byte on top.
inline void RgbsFromQuads(const RGBQUAD* quads, std::size_t n, uint32_t* rgb) {
    if constexpr (std::endian::native == std::endian::little) {
        static_assert(sizeof(RGBQUAD) == sizeof(uint32_t));
        std::memcpy(rgb, quads, n * sizeof(uint32_t));
        for (std::size_t i = 0; i < n; ++i) rgb[i] &= 0xFFFFFF;
    } else {
        for (std::size_t i = 0; i < n; ++i) rgb[i] = RgbFromQuad(quads[i]);
    }
}
inline RGBQUAD QuadFromRgb(uint32_t rgb) { return RGBQUAD{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0}; }

inline bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// The common part of two rectangles; all zero when they have none.
inline RECT IntersectRects(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return EmptyRect(r) ? RECT{0, 0, 0, 0} : r;
}

inline int PaletteSizeFor(int bpp) { return bpp == 1 ? 2 : bpp == 8 ? 256 : 0; }

// A view of pixel memory in one of the four formats. Row 0 is the top row; stride is the
// distance in bytes from a row to the one below it (negative for bottom-up memory).
struct Surface {
    uint8_t* top = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
    int bpp = 0;                        // 1, 8, 24 or 32
    const uint32_t* palette = nullptr;  // 1 bpp: 2 entries, 8 bpp: 256 entries (0x00RRGGBB)

    bool Valid() const { return top != nullptr && width > 0 && height > 0; }
    uint8_t* Row(int y) const { return top + std::ptrdiff_t(y) * stride; }
    int PaletteSize() const { return PaletteSizeFor(bpp); }
    // The lowest address and one past the highest address the view covers.
    const uint8_t* MemoryBegin() const;
    const uint8_t* MemoryEnd() const;
};

std::size_t RowBytes(int bpp, int width);  // padded to 4 bytes
// The surface over DIB memory of the given header dimensions: bottom-up when height is
// positive, top-down when negative.
Surface DibSurface(uint8_t* memory, int width, int height, int bpp, const uint32_t* palette);
// A header this layer can draw from or make a DIB section of: uncompressed, one plane,
// 1, 8, 24 or 32 bits per pixel, a positive width and a non-zero height.
bool ValidDibHeader(const BITMAPINFOHEADER& h);
// Entries of the colour table that a header announces: biClrUsed, 0 meaning all.
uint32_t ColourTableEntries(const BITMAPINFOHEADER& h);
// Both indexed with equal colour tables, so indices copy as they are.
bool SamePalette(const Surface& a, const Surface& b);

// The packed formats' pixel x of a row: 1 bit with the leftmost pixel in the top bit, and
// 24 bits as blue, green, red. Shared by the per-pixel access below and the row kernels.
inline uint32_t ReadBit(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void WriteBit(uint8_t* row, int x, uint32_t value) {
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    row[x >> 3] = value & 1 ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
}
inline uint32_t Read24(const uint8_t* row, int x) {
    const uint8_t* p = row + 3 * std::size_t(x);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// Pixels one at a time, for the general blit path, fills and outlines: an index for 1 and
// 8 bpp, a colour for 24 and 32 bpp.
uint32_t ReadRaw(const Surface& s, int x, int y);
void WriteRaw(const Surface& s, int x, int y, uint32_t value);
uint32_t ReadColour(const Surface& s, int x, int y);  // through the palette when indexed
// What a colour becomes in a target: itself, or the palette index nearest to it (squared
// distance, lowest index on a tie).
uint32_t TargetValueOfColour(const Surface& target, uint32_t rgb);

// Fills the rectangle (clipped to the surface) with a colour.
void FillSurfaceRect(const Surface& s, RECT rect, uint32_t rgb);

// ---- Handle table objects ----

struct Bitmap {
    // The DIB's pixels, as CreateDIBSection hands them out: zeroed by the allocator, so that
    // the pages of a large DIB that nothing draws cost no resident memory.
    rt::HeapBytes memory;
    int width = 0;
    int height = 0;  // as requested: positive means bottom-up
    int bpp = 0;
    std::array<uint32_t, 256> palette{};
    HDC selectedInto = 0;  // a bitmap is selected into at most one DC
    bool stock = false;    // the 1 x 1 monochrome bitmap of a new memory DC
    Surface View();
};

struct DeviceContext {
    HBITMAP bitmap = 0;  // 0 for a DC over caller memory
    HBRUSH brush = 0;
    Surface memory;  // CreateDCOnMemory's surface
    int stretchMode = BLACKONWHITE;
    uint32_t bkRgb = 0xFFFFFF;  // the background colour
    POINT brushOrigin{0, 0};
    int penStyle = PS_SOLID;
    uint32_t penRgb = 0;
    bool screen = false;
    bool clipped = false;  // clip applies; otherwise the whole surface may be drawn on
    RECT clip{0, 0, 0, 0};
    RECT opaque{0, 0, 0, 0};  // see GetOpaqueArea
};

struct Brush {
    uint32_t rgb = 0;
    int selections = 0;
    bool stock = false;
};

DeviceContext* FindDC(HDC dc);
Bitmap* FindBitmap(HBITMAP bitmap);
Brush* FindBrush(HBRUSH brush);
// The surface a DC draws on; false when dc is not a DC.
bool SurfaceOf(HDC dc, Surface* surface);
// The part of surface that drawing on dc may change: its clip rectangle cut to the surface.
RECT DrawableArea(const DeviceContext& dc, const Surface& surface);
// Records that a drawing on dc wrote every pixel of area without reading it.
void NoteOpaque(DeviceContext& dc, const RECT& area);

// ---- Blits ----

// An internal raster operation: SRCCOPY, except that target pixels under an 8-bit source
// pixel of the request's skipIndex are left as they are.
inline constexpr uint32_t kSrcCopySkipIndex = 0xFFCC0020;

struct BlitRequest {
    Surface dst;
    RECT clip{0, 0, INT32_MAX, INT32_MAX};  // only these pixels of dst may change
    int x = 0, y = 0, cx = 0, cy = 0;
    Surface src;
    int sx = 0, sy = 0, scx = 0, scy = 0;
    uint32_t rop = SRCCOPY;
    int skipIndex = -1;  // kSrcCopySkipIndex only
    bool halftone = false;
    // From a colour source into a 1-bit target: the colour that becomes 1 (every other one
    // becomes 0). Unset: the nearest entry of the target's table, as for 8-bit targets.
    std::optional<uint32_t> monoBackground;
};
// Returns false for an unknown raster operation or format. written, when given, receives
// the rectangle of dst that was drawn (empty when nothing was).
bool Blit(const BlitRequest& request, RECT* written = nullptr);

// The fixed-point weights of the area-averaging stretch. Vertical taps always sum to
// 1 << 16. Horizontal taps sum to 1 << 8 when enlarging (at most two taps, and a column
// average is then exactly an 8.8 fixed-point number that fits 16 bits, which lets a whole
// pixel be averaged in one 64-bit multiply), and to 1 << 16 when shrinking, where many
// small weights need the precision.
inline constexpr int kFineWeightBits = 16;
inline constexpr int kCoarseWeightBits = 8;

// One destination axis of a blit after clipping: destination positions first..first+count-1
// take source position nearest[i], or the weighted taps[tapStart[i] .. tapStart[i+1]).
// An enlarging area plan whose positions each take one pixel or two adjacent ones also
// holds them as pairs: the left pixel (relative to the lowest source position tapped) and
// the two weights, left | right << 16.
struct Tap {
    int src;
    uint32_t weight;
};
struct AxisPlan {
    int first = 0;
    int count = 0;
    std::vector<int> nearest;
    std::vector<int> tapStart;
    std::vector<Tap> taps;
    int maxTaps = 0;
    int weightBits = kFineWeightBits;         // taps of one position sum to 1 << weightBits
    int lowestSource = 0, highestSource = 0;  // of the taps (area plans)
    bool pairs = false;
    std::vector<int> pairLeft;
    std::vector<uint32_t> pairWeights;
};
// dst/dstExtent: the destination start and extent (negative runs backwards), of which only
// positions dstLo..dstHi-1 take part; src/srcExtent the same for the source, clipped to
// 0..srcSize-1. weightBits: the precision of area taps (unused for the nearest pixel).
void PlanAxis(int dst, int dstExtent, int dstLo, int dstHi, int src, int srcExtent, int srcSize, bool area,
              int weightBits, AxisPlan& plan);
// The column average of one source row: sum of channel x weight, rounded to 8.8 fixed point.
inline uint32_t ColumnAverage(uint32_t weightedSum, int weightBits) {
    const int shift = weightBits - 8;
    return shift == 0 ? weightedSum : (weightedSum + (1u << (shift - 1))) >> shift;
}
// One tapped row's share of a row average: an 8.8 column average times a vertical weight
// (of 1 << 16), truncated to 8.8. Truncating each share keeps the sum within 16 bits, which
// is what lets the row kernels blend eight channels per 16-bit vector multiply.
inline uint32_t RowShare(uint32_t columnAverage, uint32_t weight) {
    return uint32_t((uint64_t(columnAverage) * weight) >> 16);
}
// The sum of a pixel's row shares (8.8) rounded to a channel.
inline uint32_t RowAverage(uint32_t shares) { return (shares + 128) >> 8; }

// Which implementation Blit runs: the row kernels with the vector kernels chosen at start
// (AVX2 where the processor has it), the row kernels with SSE2 vector kernels, or the
// pixel-at-a-time reference that tests compare them with.
enum class BlitPath { Fast, Sse2, General };
void SetBlitPath(BlitPath path);

// The two implementations behind Blit; both take an already clipped, overlap-free request.
struct BlitJob {
    const Surface* dst;
    const Surface* src;
    const AxisPlan* cols;
    const AxisPlan* rows;
    uint32_t rop;
    bool area;
    std::optional<uint32_t> monoBackground;  // as in BlitRequest
    int skipIndex = -1;
};
// What a source colour becomes in the job's target: TargetValueOfColour, or the 1-bit
// background rule.
uint32_t BlitValueOfColour(const BlitJob& job, uint32_t rgb);
void BlitGeneral(const BlitJob& job);
void BlitFast(const BlitJob& job, bool avx2);
// Whether this processor runs the AVX2 kernels.
bool HasAvx2();

}  // namespace gdi::internal
