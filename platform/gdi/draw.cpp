// Outlines drawn with a DC's pen.
#include <algorithm>

#include "gdi_internal.h"

namespace gdi {
namespace internal {
namespace {

// A dotted pen sets every other pixel, chosen on a fixed checkerboard so that the dots of
// the four sides meet the same way at every corner.
void Plot(const Surface& s, const RECT& area, int x, int y, int style, uint32_t value) {
    if (x < area.left || y < area.top || x >= area.right || y >= area.bottom) return;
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
    const RECT area = DrawableArea(*d, s);
    const int x1 = right - 1, y1 = bottom - 1;
    // Walk only the part of each side that can be drawn.
    for (int x = std::max(left, area.left); x <= std::min(x1, area.right - 1); ++x) {
        Plot(s, area, x, top, d->penStyle, value);
        Plot(s, area, x, y1, d->penStyle, value);
    }
    for (int y = std::max(top, area.top); y <= std::min(y1, area.bottom - 1); ++y) {
        Plot(s, area, left, y, d->penStyle, value);
        Plot(s, area, x1, y, d->penStyle, value);
    }
    return true;
}

}  // namespace gdi
