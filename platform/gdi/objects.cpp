// The handle table and the objects in it: device contexts, DIB sections and brushes.
//
// Handles are never reused, so a deleted handle stays invalid for good. Stock objects live
// in the table from the start and are not counted as live.
#include <algorithm>
#include <map>
#include <variant>

#include "gdi_internal.h"

namespace gdi {
namespace internal {
namespace {

using Object = std::variant<DeviceContext, Bitmap, Brush>;

// Owns each object by value under an increasing integer key. The map never relocates its entries,
// so a pointer from Find stays good while other handles are added or erased, and dies only with
// its own entry.
struct Table {
    std::map<uintptr_t, Object> objects;
    uintptr_t next = 1;
    std::size_t stockCount = 0;
    HGDIOBJ whiteBrush = 0, blackBrush = 0, monoBitmap = 0;

    // The stock objects take handles 1, 2 and 3, so the first object a caller creates gets 4.
    // Recording the size here is what lets LiveObjectCount leave them out.
    Table() {
        whiteBrush = Add(Brush{0xFFFFFF, 0, true});
        blackBrush = Add(Brush{0x000000, 0, true});
        Bitmap mono;
        mono.width = mono.height = 1;
        mono.bpp = 1;
        // One row of a single 1-bit pixel, padded to the 4-byte row size. Entry 0 of the palette
        // stays black, entry 1 is set to white below.
        mono.memory = rt::HeapBytes::Zeroed(4);
        mono.palette[1] = 0xFFFFFF;
        mono.stock = true;
        monoBitmap = Add(std::move(mono));
        stockCount = objects.size();
    }
    uintptr_t Add(Object object) {
        objects.emplace(next, std::move(object));
        return next++;
    }
    // Null for an unknown handle and also for a handle of another kind, since get_if checks the
    // variant's type. Handle 0 is never issued, so it finds nothing.
    template <typename T> T* Find(uintptr_t handle) {
        auto it = objects.find(handle);
        return it == objects.end() ? nullptr : std::get_if<T>(&it->second);
    }
};

// Built on first use, so the stock objects exist before any caller can hold a handle.
Table& table() {
    static Table t;
    return t;
}

bool IsStock(HGDIOBJ object) {
    if (Brush* b = table().Find<Brush>(object)) return b->stock;
    if (Bitmap* b = table().Find<Bitmap>(object)) return b->stock;
    return false;
}

// The defaults are stock objects shared by many DCs, so neither selectedInto nor the brush's
// selections is updated for them.
HDC NewDC(bool screen) {
    DeviceContext dc;
    dc.bitmap = table().monoBitmap;
    dc.brush = table().whiteBrush;
    dc.screen = screen;
    return table().Add(dc);
}

// What a DC lets go of, so that the bitmap or brush may be deleted afterwards.
void DeselectBitmap(HBITMAP bitmap) {
    if (Bitmap* b = table().Find<Bitmap>(bitmap); b && !b->stock) b->selectedInto = 0;
}
void DeselectBrush(HBRUSH brush) {
    // A new DC holds the white brush without having counted it, so letting go of it may find the
    // count already at 0; the test keeps it from going negative.
    if (Brush* b = table().Find<Brush>(brush); b && b->selections > 0) --b->selections;
}

// dc refers to the table entry itself, so both selections are released before the erase ends its
// life.
void DestroyDC(HDC handle, const DeviceContext& dc) {
    DeselectBitmap(dc.bitmap);
    DeselectBrush(dc.brush);
    table().objects.erase(handle);
}

HGDIOBJ SelectBitmap(HDC handle, DeviceContext& dc, HBITMAP bitmap, Bitmap& b) {
    if (dc.bitmap == 0) return 0;  // a DC over caller memory draws there and nowhere else
    // Selecting a bitmap again into the DC that already holds it is allowed; only another DC's
    // claim refuses it.
    if (!b.stock && b.selectedInto != 0 && b.selectedInto != handle) return 0;
    const HBITMAP previous = dc.bitmap;
    // Release comes before the claim. When previous and bitmap are the same, the other order would
    // leave the bitmap marked free, and DeleteObject would then erase it under the DC.
    DeselectBitmap(previous);
    if (!b.stock) b.selectedInto = handle;
    dc.bitmap = bitmap;
    return previous;
}

// Unlike a bitmap, a brush may be selected into several DCs at once, hence a count instead of an
// owner. Reselecting the same brush takes one off and puts it back.
HGDIOBJ SelectBrush(DeviceContext& dc, HBRUSH brush, Brush& b) {
    const HBRUSH previous = dc.brush;
    DeselectBrush(previous);
    ++b.selections;
    dc.brush = brush;
    return previous;
}

// Null for the stock bitmap too, so that no caller can recolour the one that all new DCs share.
Bitmap* SelectedDib(HDC dc) {
    DeviceContext* d = FindDC(dc);
    if (!d) return nullptr;
    Bitmap* b = table().Find<Bitmap>(d->bitmap);
    return b && !b->stock ? b : nullptr;
}

// The indexed DIB selected into dc and how many of count entries from start its colour
// table holds; 0 entries when there is none or start lies beyond it.
uint32_t ColourTableSpan(HDC dc, uint32_t start, uint32_t count, Bitmap** bitmap) {
    Bitmap* b = SelectedDib(dc);
    if (!b || b->bpp > 8) return 0;
    const uint32_t size = uint32_t(PaletteSizeFor(b->bpp));
    // Must precede the subtraction below, which would wrap for a start beyond the table. With 256
    // entries, start 250 and count 10 yield 6.
    if (start >= size) return 0;
    *bitmap = b;
    return std::min(count, size - start);
}

}  // namespace

// The view borrows the bitmap's memory and palette: it sees later colour table changes, and must
// not be used once the bitmap is deleted.
Surface Bitmap::View() { return DibSurface(memory.data(), width, height, bpp, palette.data()); }

DeviceContext* FindDC(HDC dc) { return table().Find<DeviceContext>(dc); }
Bitmap* FindBitmap(HBITMAP bitmap) { return table().Find<Bitmap>(bitmap); }
Brush* FindBrush(HBRUSH brush) { return table().Find<Brush>(brush); }

bool SurfaceOf(HDC dc, Surface* surface) {
    DeviceContext* d = FindDC(dc);
    if (!d) return false;
    // Bitmap 0 marks a DC made by CreateDCOnMemory, whose surface is stored in the DC itself.
    if (d->bitmap == 0) {
        *surface = d->memory;
        return true;
    }
    Bitmap* b = FindBitmap(d->bitmap);
    if (!b) return false;
    *surface = b->View();
    return true;
}

namespace {

bool Contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}
int64_t Area(const RECT& r) { return int64_t(r.right - r.left) * int64_t(r.bottom - r.top); }

// The larger of two opaque areas, or their union where that is a rectangle too: two
// rectangles that share both edges across one axis and meet or overlap along the other.
RECT MergeOpaque(const RECT& have, const RECT& add) {
    // Nothing new is covered, so the record stands.
    if (EmptyRect(add) || Contains(have, add)) return have;
    if (EmptyRect(have) || Contains(add, have)) return add;
    // Touching edges count as meeting: {0, 0, 10, 5} and {0, 5, 10, 8} merge into {0, 0, 10, 8}. A
    // gap of even one row fails the test, because the union would claim pixels nobody wrote.
    if (have.left == add.left && have.right == add.right && add.top <= have.bottom && have.top <= add.bottom)
        return {have.left, std::min(have.top, add.top), have.right, std::max(have.bottom, add.bottom)};
    if (have.top == add.top && have.bottom == add.bottom && add.left <= have.right && have.left <= add.right)
        return {std::min(have.left, add.left), have.top, std::max(have.right, add.right), have.bottom};
    // The union is not a rectangle, so one area is given up. The result may understate what was
    // covered but never overstates it; on a tie the earlier area stays.
    return Area(add) > Area(have) ? add : have;
}

}  // namespace

// The clip is stored as the caller gave it and cut here on each use, so it adapts when a bitmap of
// another size is selected.
RECT DrawableArea(const DeviceContext& dc, const Surface& surface) {
    const RECT whole{0, 0, surface.width, surface.height};
    return dc.clipped ? IntersectRects(dc.clip, whole) : whole;
}

void NoteOpaque(DeviceContext& dc, const RECT& area) { dc.opaque = MergeOpaque(dc.opaque, area); }

}  // namespace internal

using namespace internal;

HDC CreateScreenDC() { return NewDC(true); }

// Screen DCs end only here and DeleteDC refuses them, so each kind has one way out.
bool ReleaseScreenDC(HDC dc) {
    DeviceContext* d = FindDC(dc);
    if (!d || !d->screen) return false;
    DestroyDC(dc, *d);
    return true;
}

bool FillRectWithBrush(HDC dc, const RECT& rect, HBRUSH brush) {
    Surface surface;
    const Brush* b = FindBrush(brush);
    DeviceContext* d = FindDC(dc);
    if (!b || !d || !SurfaceOf(dc, &surface)) return false;
    const RECT area = IntersectRects(rect, DrawableArea(*d, surface));
    // A fill clipped away entirely still succeeds, and leaves the opaque area alone.
    if (EmptyRect(area)) return true;
    FillSurfaceRect(surface, area, b->rgb);
    NoteOpaque(*d, area);
    return true;
}

bool SetClipRect(HDC dc, const RECT* rect) {
    DeviceContext* d = FindDC(dc);
    if (!d) return false;
    // A null rect only clears the flag; the old rectangle stays in clip but is no longer read.
    d->clipped = rect != nullptr;
    if (rect) d->clip = *rect;
    return true;
}

bool GetClipBox(HDC dc, RECT* rect) {
    DeviceContext* d = FindDC(dc);
    Surface surface;
    if (!d || !rect || !SurfaceOf(dc, &surface)) return false;
    *rect = DrawableArea(*d, surface);
    return true;
}

bool ResetOpaqueArea(HDC dc) {
    DeviceContext* d = FindDC(dc);
    if (!d) return false;
    d->opaque = {0, 0, 0, 0};
    return true;
}

bool GetOpaqueArea(HDC dc, RECT* area) {
    DeviceContext* d = FindDC(dc);
    if (!d || !area) return false;
    *area = d->opaque;
    return true;
}

// The reference is only checked for being a DC; the new one takes no settings from it.
HDC CreateCompatibleDC(HDC reference) {
    if (reference != 0 && !FindDC(reference)) return 0;
    return NewDC(false);
}

bool DeleteDC(HDC dc) {
    DeviceContext* d = FindDC(dc);
    if (!d || d->screen) return false;
    DestroyDC(dc, *d);
    return true;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContext* d = FindDC(dc);
    if (!d) return 0;
    if (Bitmap* b = FindBitmap(object)) return SelectBitmap(dc, *d, object, *b);
    if (Brush* b = FindBrush(object)) return SelectBrush(*d, object, *b);
    return 0;
}

// A selected object is refused because its DC still holds the handle and would draw with an object
// that is gone. A DC handle ends in the last branch: DCs are freed by DeleteDC or ReleaseScreenDC.
bool DeleteObject(HGDIOBJ object) {
    if (IsStock(object)) return false;
    if (Bitmap* b = FindBitmap(object)) {
        if (b->selectedInto != 0) return false;
    } else if (Brush* br = FindBrush(object)) {
        if (br->selections > 0) return false;
    } else {
        return false;
    }
    table().objects.erase(object);
    return true;
}

HGDIOBJ GetStockObject(int which) {
    if (which == WHITE_BRUSH) return table().whiteBrush;
    if (which == BLACK_BRUSH) return table().blackBrush;
    return 0;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits, uintptr_t section,
                         uint32_t offset) {
    // Cleared first, so that every failure below leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section != 0 || offset != 0) return 0;
    if (dc != 0 && !FindDC(dc)) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (!ValidDibHeader(h)) return 0;
    // Widened before negating, since the lowest 32-bit height has no positive 32-bit counterpart.
    const std::size_t rows = std::size_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    const std::size_t rowBytes = RowBytes(h.biBitCount, h.biWidth);
    // Dividing the limit avoids a product that could overflow. Rows of 4000 bytes allow 2^30 /
    // 4000 = 268435 of them.
    if (rows > kMaxDibBytes / rowBytes) return 0;
    Bitmap b;
    b.width = h.biWidth;
    b.height = h.biHeight;
    b.bpp = h.biBitCount;
    b.memory = rt::HeapBytes::Zeroed(rows * rowBytes);
    if (!b.memory) return 0;  // refused like any request the platform cannot allocate
    RgbsFromQuads(info->bmiColors, ColourTableEntries(h), b.palette.data());
    const HBITMAP handle = table().Add(std::move(b));
    // Read from the stored bitmap, as b has been moved from.
    if (bits) *bits = FindBitmap(handle)->memory.data();
    return handle;
}

uint32_t SetDIBColorTable(HDC dc, uint32_t start, uint32_t count, const RGBQUAD* colors) {
    Bitmap* b = nullptr;
    const uint32_t n = colors ? ColourTableSpan(dc, start, count, &b) : 0;
    // b is set only when the span is non-zero, so this test also guards the pointer.
    if (n != 0) RgbsFromQuads(colors, n, b->palette.data() + start);
    return n;
}

uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, RGBQUAD* colors) {
    Bitmap* b = nullptr;
    const uint32_t n = colors ? ColourTableSpan(dc, start, count, &b) : 0;
    // The reserved byte of each entry comes back as 0, whatever was passed in when it was set.
    for (uint32_t i = 0; i < n; ++i) colors[i] = QuadFromRgb(b->palette[start + i]);
    return n;
}

int SetStretchBltMode(HDC dc, int mode) {
    DeviceContext* d = FindDC(dc);
    // Valid modes start at 1, so a returned 0 can only mean failure.
    if (!d || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    const int previous = d->stretchMode;
    d->stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC dc) {
    DeviceContext* d = FindDC(dc);
    return d ? d->stretchMode : 0;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    DeviceContext* d = FindDC(dc);
    if (!d) return CLR_INVALID;
    const uint32_t previous = d->bkRgb;
    d->bkRgb = RgbFromColorRef(color);
    // The conversion also drops the top byte, so a real colour can never equal CLR_INVALID. Red,
    // 0x0000FF as a COLORREF, is held as 0xFF0000 and returned as 0x0000FF.
    return RgbFromColorRef(previous);  // the swap of red and blue is its own inverse
}

COLORREF GetBkColor(HDC dc) {
    DeviceContext* d = FindDC(dc);
    return d ? RgbFromColorRef(d->bkRgb) : CLR_INVALID;
}

bool SetBrushOrgEx(HDC dc, int x, int y, POINT* previous) {
    DeviceContext* d = FindDC(dc);
    if (!d) return false;
    if (previous) *previous = d->brushOrigin;
    d->brushOrigin = POINT{x, y};
    return true;
}

HBRUSH CreateSolidBrush(COLORREF color) { return table().Add(Brush{RgbFromColorRef(color), 0, false}); }

bool SetPen(HDC dc, int style, COLORREF color) {
    DeviceContext* d = FindDC(dc);
    // Checked before anything is stored, so a refused style leaves the old colour in place as
    // well.
    if (!d || (style != PS_SOLID && style != PS_DOT)) return false;
    d->penStyle = style;
    d->penRgb = RgbFromColorRef(color);
    return true;
}

HDC CreateDCOnMemory(uint32_t* pixels, int width, int height, std::ptrdiff_t strideBytes) {
    // A row must hold width pixels of 4 bytes: width 100 needs a stride of at least 400. This also
    // rules out negative strides, so rows here run top-down only.
    if (!pixels || width <= 0 || height <= 0 || strideBytes < std::ptrdiff_t(width) * 4) return 0;
    // bitmap keeps its default 0, which makes SurfaceOf use memory and SelectBitmap refuse any
    // bitmap.
    DeviceContext dc;
    dc.memory.top = reinterpret_cast<uint8_t*>(pixels);
    dc.memory.stride = strideBytes;
    dc.memory.width = width;
    dc.memory.height = height;
    dc.memory.bpp = 32;
    dc.brush = table().whiteBrush;
    return table().Add(dc);
}

// Stock objects cannot be deleted, so the difference never drops below zero.
std::size_t LiveObjectCount() { return table().objects.size() - table().stockCount; }

std::size_t LiveBitmapBytes() {
    std::size_t bytes = 0;
    for (const auto& [handle, object] : table().objects)
        if (const Bitmap* b = std::get_if<Bitmap>(&object); b && !b->stock) bytes += b->memory.size();
    return bytes;
}

}  // namespace gdi
