// The blit entry points: resolve handles to surfaces, plan the clipped geometry, take a
// private copy of the source when it shares memory with the target, and run a path.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "gdi_internal.h"

namespace gdi {
namespace internal {
namespace {

thread_local BlitPath tPath = BlitPath::Fast;

bool KnownRop(uint32_t rop) { return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT || rop == kSrcCopySkipIndex; }

bool KnownFormat(const Surface& s) {
    return s.Valid() && (s.bpp == 1 || s.bpp == 8 || s.bpp == 24 || s.bpp == 32) && (s.bpp > 8 || s.palette);
}

bool Overlap(const Surface& a, const Surface& b) {
    return a.MemoryBegin() < b.MemoryEnd() && b.MemoryBegin() < a.MemoryEnd();
}

// The source positions a plan reads, as [lo, hi].
void SourceRange(const AxisPlan& plan, int* lo, int* hi) {
    *lo = *std::min_element(plan.nearest.begin(), plan.nearest.end());
    *hi = *std::max_element(plan.nearest.begin(), plan.nearest.end());
    for (const Tap& t : plan.taps) {
        *lo = std::min(*lo, t.src);
        *hi = std::max(*hi, t.src);
    }
}

void Rebase(AxisPlan& plan, int by) {
    for (int& s : plan.nearest) s -= by;
    for (Tap& t : plan.taps) t.src -= by;
    plan.lowestSource -= by;
    plan.highestSource -= by;
}

// Copies the part of src that the plans read into scratch and points the plans at the copy,
// so that a blit within one surface (an in-place mirror) reads every pixel before any is
// overwritten.
Surface Snapshot(const Surface& src, AxisPlan& cols, AxisPlan& rows, std::vector<uint8_t>& scratch) {
    int x0, x1, y0, y1;
    SourceRange(cols, &x0, &x1);
    SourceRange(rows, &y0, &y1);
    if (src.bpp == 1) x0 &= ~7;  // keep bit positions within each byte
    const std::size_t offset = std::size_t(x0) * std::size_t(src.bpp) / 8;
    const std::size_t rowBytes = RowBytes(src.bpp, x1 - x0 + 1);
    const std::size_t copied = std::min(rowBytes, RowBytes(src.bpp, src.width) - offset);
    scratch.resize(rowBytes * std::size_t(y1 - y0 + 1));
    for (int y = y0; y <= y1; ++y) std::memcpy(&scratch[std::size_t(y - y0) * rowBytes], src.Row(y) + offset, copied);
    Rebase(cols, x0);
    Rebase(rows, y0);
    Surface copy = src;
    copy.top = scratch.data();
    copy.stride = std::ptrdiff_t(rowBytes);
    copy.width = x1 - x0 + 1;
    copy.height = y1 - y0 + 1;
    return copy;
}

bool Stretched(const BlitRequest& r) {
    return std::abs(int64_t(r.cx)) != std::abs(int64_t(r.scx)) || std::abs(int64_t(r.cy)) != std::abs(int64_t(r.scy));
}

// Everything one axis's plan depends on.
struct PlanKey {
    int dst, dstExtent, dstLo, dstHi, src, srcExtent, srcSize, weightBits;
    bool area;
    friend bool operator==(const PlanKey&, const PlanKey&) = default;
};

// The last few plans made, so that a blit repeated with the same geometry (every frame of
// an animation, every repaint of a label's area) plans nothing. The least recently used
// entry makes room.
class PlanCache {
public:
    const AxisPlan& Get(const PlanKey& k) {
        Entry* lru = &entries_[0];
        for (Entry& e : entries_) {
            if (e.used != 0 && e.key == k) {
                e.used = ++clock_;
                return e.plan;
            }
            if (e.used < lru->used) lru = &e;
        }
        PlanAxis(k.dst, k.dstExtent, k.dstLo, k.dstHi, k.src, k.srcExtent, k.srcSize, k.area, k.weightBits, lru->plan);
        lru->key = k;
        lru->used = ++clock_;
        return lru->plan;
    }

private:
    struct Entry {
        PlanKey key{};
        uint64_t used = 0;  // 0: empty
        AxisPlan plan;
    };
    std::array<Entry, 8> entries_{};
    uint64_t clock_ = 0;
};

}  // namespace

void SetBlitPath(BlitPath path) { tPath = path; }

uint32_t BlitValueOfColour(const BlitJob& job, uint32_t rgb) {
    if (job.dst->bpp == 1 && job.src->bpp > 1 && job.monoBackground) return rgb == *job.monoBackground ? 1 : 0;
    return TargetValueOfColour(*job.dst, rgb);
}

bool Blit(const BlitRequest& r, RECT* written) {
    if (written) *written = {0, 0, 0, 0};
    if (!KnownRop(r.rop) || !KnownFormat(r.dst) || !KnownFormat(r.src)) return false;
    thread_local PlanCache plans;
    thread_local AxisPlan ownCols, ownRows;
    thread_local std::vector<uint8_t> scratch;
    const RECT clip = IntersectRects(r.clip, {0, 0, r.dst.width, r.dst.height});
    if (EmptyRect(clip)) return true;
    // Area averaging only where something is stretched; 1:1 it equals the nearest pixel.
    const bool area = r.halftone && Stretched(r);
    const bool enlarging = std::abs(int64_t(r.scx)) <= std::abs(int64_t(r.cx));
    const int colBits = area && enlarging ? kCoarseWeightBits : kFineWeightBits;
    const AxisPlan* cols =
        &plans.Get({r.x, r.cx, clip.left, clip.right, r.sx, r.scx, r.src.width, area ? colBits : 0, area});
    const AxisPlan* rows =
        &plans.Get({r.y, r.cy, clip.top, clip.bottom, r.sy, r.scy, r.src.height, area ? kFineWeightBits : 0, area});
    if (cols->count == 0 || rows->count == 0) return true;
    Surface src = r.src;
    if (Overlap(r.src, r.dst)) {
        // The copy's positions are its own: rebase private copies, never the cached plans.
        ownCols = *cols;
        ownRows = *rows;
        src = Snapshot(r.src, ownCols, ownRows, scratch);
        cols = &ownCols;
        rows = &ownRows;
    }
    const BlitJob job{&r.dst, &src, cols, rows, r.rop, area, r.monoBackground, r.skipIndex};
    if (written) *written = {cols->first, rows->first, cols->first + cols->count, rows->first + rows->count};
    if (tPath == BlitPath::General)
        BlitGeneral(job);
    else
        BlitFast(job, tPath == BlitPath::Fast && HasAvx2());
    return true;
}

namespace {

// A surface over memory that a BITMAPINFO describes; its colour table is converted into
// palette, entries the header does not announce left black.
Surface DibView(const BITMAPINFO& info, const void* bits, std::array<uint32_t, 256>& palette) {
    const BITMAPINFOHEADER& h = info.bmiHeader;
    const uint32_t entries = ColourTableEntries(h);
    RgbsFromQuads(info.bmiColors, entries, palette.data());
    std::fill(palette.begin() + entries, palette.end(), 0);
    return DibSurface(static_cast<uint8_t*>(const_cast<void*>(bits)), h.biWidth, h.biHeight, h.biBitCount,
                      palette.data());
}

uint32_t BackgroundOf(HDC dc) {
    DeviceContext* d = FindDC(dc);
    return d ? d->bkRgb : 0xFFFFFF;
}

// A request onto dst's surface, within its clip, with the given rectangles, or false when
// dst is not a DC.
bool StretchRequest(HDC dst, int x, int y, int cx, int cy, int sx, int sy, int scx, int scy, uint32_t rop,
                    BlitRequest* r) {
    DeviceContext* d = FindDC(dst);
    if (!d || !SurfaceOf(dst, &r->dst)) return false;
    r->clip = DrawableArea(*d, r->dst);
    r->x = x, r->y = y, r->cx = cx, r->cy = cy;
    r->sx = sx, r->sy = sy, r->scx = scx, r->scy = scy;
    r->rop = rop;
    r->halftone = d->stretchMode == HALFTONE;
    return true;
}

// Runs a request onto dst and records what an opaque one covered.
bool BlitOnto(HDC dst, const BlitRequest& r) {
    RECT written;
    if (!Blit(r, &written)) return false;
    if (r.rop == SRCCOPY)
        if (DeviceContext* d = FindDC(dst)) NoteOpaque(*d, written);
    return true;
}

// Lines of a bitmap in the format info asks for (same bits per pixel: the bitmap's own
// colour table is reported; otherwise colours are converted, into info's table if indexed).
int CopyLines(Bitmap& b, uint32_t start, uint32_t lines, void* bits, BITMAPINFO& info) {
    const Surface from = b.View();
    const uint32_t available = uint32_t(from.height);
    if (start >= available || lines == 0) return 0;
    lines = std::min(lines, available - start);
    BITMAPINFO want = info;
    want.bmiHeader.biHeight = info.bmiHeader.biHeight < 0 ? -int32_t(lines) : int32_t(lines);
    if (!ValidDibHeader(want.bmiHeader)) return 0;
    if (want.bmiHeader.biBitCount == b.bpp)
        for (int i = 0; i < PaletteSizeFor(b.bpp); ++i)
            info.bmiColors[i] = want.bmiColors[i] = QuadFromRgb(b.palette[i]);
    thread_local std::array<uint32_t, 256> palette;
    BlitRequest r;
    r.dst = DibView(want, bits, palette);
    r.src = from;
    // Scan lines count from the bottom of a bottom-up bitmap and from the top otherwise.
    const int firstRow = info.bmiHeader.biHeight < 0 ? int(start) : int(available - start - lines);
    if (want.bmiHeader.biBitCount == b.bpp && r.dst.width == from.width) {
        // The rows as stored, padding included.
        for (int v = 0; v < int(lines); ++v)
            std::memcpy(r.dst.Row(v), from.Row(firstRow + v), RowBytes(b.bpp, b.width));
        return int(lines);
    }
    r.cx = r.scx = std::min(r.dst.width, from.width);
    r.cy = r.scy = int(lines);
    r.sy = firstRow;
    return Blit(r) ? int(lines) : 0;
}

}  // namespace
}  // namespace internal

using namespace internal;

// Unscaled, the stretch mode makes no difference: area averaging only runs where something
// is stretched.
bool BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, uint32_t rop) {
    return StretchBlt(dst, x, y, cx, cy, src, sx, sy, cx, cy, rop);
}

bool StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy, uint32_t rop) {
    BlitRequest r;
    if (!StretchRequest(dst, x, y, cx, cy, sx, sy, scx, scy, rop, &r) || !SurfaceOf(src, &r.src)) return false;
    r.monoBackground = BackgroundOf(src);  // the colour DC's, as a mask is made from it
    return BlitOnto(dst, r);
}

bool TransparentIndexBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, uint8_t transparentIndex) {
    BlitRequest r;
    if (!StretchRequest(dst, x, y, cx, cy, sx, sy, cx, cy, SRCCOPY, &r) || !SurfaceOf(src, &r.src)) return false;
    r.monoBackground = BackgroundOf(src);
    if (r.src.bpp == 8) {
        r.rop = kSrcCopySkipIndex;
        r.skipIndex = transparentIndex;
    }
    return BlitOnto(dst, r);
}

int StretchDIBits(HDC dst, int x, int y, int cx, int cy, int sx, int sy, int scx, int scy, const void* bits,
                  const BITMAPINFO* info, uint32_t usage, uint32_t rop) {
    if (!bits || !info || usage != DIB_RGB_COLORS || !ValidDibHeader(info->bmiHeader)) return 0;
    thread_local std::array<uint32_t, 256> palette;
    BlitRequest r;
    if (!StretchRequest(dst, x, y, cx, cy, sx, sy, scx, scy, rop, &r)) return 0;
    r.src = DibView(*info, bits, palette);
    r.monoBackground = BackgroundOf(dst);
    if (!BlitOnto(dst, r)) return 0;
    return std::max(1, std::abs(scy));
}

int GetDIBits(HDC dc, HBITMAP bitmap, uint32_t start, uint32_t lines, void* bits, BITMAPINFO* info, uint32_t usage) {
    Bitmap* b = FindBitmap(bitmap);
    if (!FindDC(dc) || !b || !info || usage != DIB_RGB_COLORS) return 0;
    if (bits) return CopyLines(*b, start, lines, bits, *info);
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = 40;
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = uint16_t(b->bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = uint32_t(b->memory.size());
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    for (int i = 0; i < PaletteSizeFor(b->bpp); ++i) info->bmiColors[i] = QuadFromRgb(b->palette[i]);
    return 1;
}

}  // namespace gdi
