// Outlines drawn with a DC's pen.
#include <algorithm>

#include "gdi_internal.h"

namespace gdi {
namespace internal {
namespace {

// A dotted pen sets every other pixel, chosen on a fixed checkerboard so that the dots of
// the four sides meet the same way at every corner.
void Plot(const Surface& s, int x, int y, int style, uint32_t value) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    if (style == PS_DOT && ((x + y) & 1) != 0) return;
    WriteRaw(s, x, y, value);
}

}  // namespace
}  // namespace internal

using namespace internal;

bool Rectangle(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* d = FindDC(dc);
    Surface s;
    if (!d || !SurfaceOf(dc, &s)) return false;
    if (right <= left || bottom <= top) return true;
    const uint32_t value = TargetValueOfColour(s, d->penRgb);
    const int x1 = right - 1, y1 = bottom - 1;
    // Walk only the part of each side that can be on the surface.
    for (int x = std::max(left, 0); x <= std::min(x1, s.width - 1); ++x) {
        Plot(s, x, top, d->penStyle, value);
        Plot(s, x, y1, d->penStyle, value);
    }
    for (int y = std::max(top, 0); y <= std::min(y1, s.height - 1); ++y) {
        Plot(s, left, y, d->penStyle, value);
        Plot(s, x1, y, d->penStyle, value);
    }
    return true;
}

}  // namespace gdi
