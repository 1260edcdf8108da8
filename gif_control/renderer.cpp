// The renderer: draws the current frame into the control, straight from the frame strip or
// composed on a 24-bit canvas with a 1-bit transparency mask, where the GIF's disposal
// methods are applied.
//
// Colours: the strip holds colour indices; a frame's real colours are loaded into the
// strip's colour table just before it is drawn, and LoadedTableSlot remembers which slot's
// colours are loaded unchanged (-1 = anything else), so that a run of opaque frames sharing
// one table loads it once. A transparent frame is drawn in two passes: its mask (the
// MaskPalette with white at the transparent index) ANDed on, then its colours with the
// transparent index black ORed on.
//
// Canvas and mask: wherever the mask holds 1 (transparent) the canvas holds black, so ANDing
// the mask and then ORing the canvas leaves the target untouched there. Clearing, drawing a
// frame and disposal method 2 all keep that pairing.
#include <algorithm>
#include <array>
#include <cstring>

#include "gif_control/dib_view.h"
#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"
#include "platform/gdi/gdi.h"
#include "platform/runtime/heap_bytes.h"
#include "platform/user/user.h"

namespace anigif {

namespace {

// Where one drawing reads from: a DC and a source rectangle.
struct Source {
    HDC dc = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
};

void Draw(HDC target, Bool16 scaled, const DestRect& to, const Source& from, uint32_t rop) {
    if (scaled)
        gdi::StretchBlt(target, to.X, to.Y, to.Width, to.Height, from.dc, from.x, from.y, from.width, from.height, rop);
    else
        gdi::BitBlt(target, to.X, to.Y, to.Width, to.Height, from.dc, from.x, from.y, rop);
}

// HALFTONE stretching with the brush origin at (0, 0) while a scaled draw lasts; the DC's
// own mode and then its origin are set back on every way out.
class HalftoneScope {
public:
    HalftoneScope(HDC dc, bool active) : dc_(dc), active_(active) {
        if (!active_) return;
        oldMode_ = gdi::SetStretchBltMode(dc_, gdi::HALFTONE);
        gdi::SetBrushOrgEx(dc_, 0, 0, &oldOrigin_);
    }
    ~HalftoneScope() {
        if (!active_) return;
        gdi::SetStretchBltMode(dc_, oldMode_);
        gdi::SetBrushOrgEx(dc_, oldOrigin_.x, oldOrigin_.y, nullptr);
    }
    HalftoneScope(const HalftoneScope&) = delete;
    HalftoneScope& operator=(const HalftoneScope&) = delete;

private:
    HDC dc_;
    bool active_;
    int oldMode_ = 0;
    gdi::POINT oldOrigin_{0, 0};
};

// Loads entries 0 to n - 1 of a colour-table slot into the strip; `black` (when within
// them) is loaded as black while the stored table keeps its colour.
void LoadSlotColors(HDC strip, const rt::Array<int32_t>& tables, int32_t slot, int32_t n, int32_t black) {
    std::array<gdi::RGBQUAD, 256> quads{};
    if (n > 0) std::memcpy(quads.data(), &tables(0, slot), std::size_t(n) * sizeof(int32_t));
    if (black >= 0 && black < n) quads[std::size_t(black)] = {0, 0, 0, 0};
    gdi::SetDIBColorTable(strip, 0, uint32_t(n), quads.data());
}

// Loads n entries of the all-black MaskPalette with the entry at `white` made white for
// this one load (white < 0: unchanged); the stored table stays all black.
void LoadMaskTable(HDC strip, const rt::Array<int32_t>& maskPalette, int32_t n, int32_t white) {
    std::array<gdi::RGBQUAD, 256> quads{};
    if (n > 0) std::memcpy(quads.data(), &maskPalette(0), std::size_t(n) * sizeof(int32_t));
    if (white >= 0 && white < 256) quads[std::size_t(white)] = {0xFF, 0xFF, 0xFF, 0};
    gdi::SetDIBColorTable(strip, 0, uint32_t(n), quads.data());
}

// The edges of a frame's rectangle cut to the canvas, in pixels; right and bottom exclusive.
struct CanvasEdges {
    int32_t left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

CanvasEdges ClipToCanvas(const FrameRecord& f, const GifHeader& h) {
    return {std::max(f.Left, 0), std::max(f.Top, 0), int32_t(std::min<int64_t>(int64_t(f.Left) + f.Width, h.GifWidth)),
            int32_t(std::min<int64_t>(int64_t(f.Top) + f.Height, h.GifHeight))};
}

// Saves (or, with restore, writes back) the canvas bytes of the frame's pixels, top row first.
void CopyCanvasRect(const DibView& canvas, const CanvasEdges& e, std::vector<uint8_t>& save, bool restore) {
    const std::size_t rowBytes = std::size_t(canvas.BytesPerPixel()) * std::size_t(e.right - e.left);
    if (!restore) save.resize(rowBytes * std::size_t(e.bottom - e.top));
    uint8_t* saved = save.data();
    for (int32_t y = e.top; y < e.bottom; ++y, saved += rowBytes) {
        uint8_t* pixels = canvas.At(e.left, y);
        if (restore)
            std::memcpy(pixels, saved, rowBytes);
        else
            std::memcpy(saved, pixels, rowBytes);
    }
}

// The same for the mask: whole bytes are kept, but only the bits of the frame's columns are
// written back, so pixels beside a frame whose Left is not a multiple of 8 stay as they are.
void CopyMaskRect(const DibView& mask, const CanvasEdges& e, std::vector<uint8_t>& save, bool restore) {
    const std::size_t rowBytes = std::size_t((e.right - 1) / 8 - e.left / 8 + 1);
    const uint8_t firstMask = BitsFrom(e.left);
    const uint8_t lastMask = BitsThrough(e.right - 1);
    if (!restore) save.resize(rowBytes * std::size_t(e.bottom - e.top));
    uint8_t* saved = save.data();
    for (int32_t y = e.top; y < e.bottom; ++y, saved += rowBytes) {
        uint8_t* bytes = mask.At(e.left, y);
        if (!restore) {
            std::memcpy(saved, bytes, rowBytes);
            continue;
        }
        for (std::size_t b = 0; b < rowBytes; ++b) {
            uint8_t keep = 0xFF;
            if (b == 0) keep &= firstMask;
            if (b == rowBytes - 1) keep &= lastMask;
            bytes[b] = uint8_t((bytes[b] & ~keep) | (saved[b] & keep));
        }
    }
}

}  // namespace

DibView ucAniGIF::StripView() {
    gdi::BITMAPINFO info{};
    if (!IndexedBits || !gdi::GetDIBits(IndexedDC, IndexedDIB, 0, 0, nullptr, &info, gdi::DIB_RGB_COLORS) ||
        info.bmiHeader.biBitCount != 8)
        return {};
    const int32_t w = info.bmiHeader.biWidth, h = info.bmiHeader.biHeight;
    return {IndexedBits, w, h < 0 ? -h : h, BytesPerScanline(8, w), 8, h > 0};
}

DibView ucAniGIF::CanvasView() {
    return {CanvasBits, Header.GifWidth, Header.GifHeight, BytesPerScanline(24, Header.GifWidth), 24};
}

DibView ucAniGIF::MaskView() {
    return {MaskBits, Header.GifWidth, Header.GifHeight, BytesPerScanline(1, Header.GifWidth), 1};
}

// The drawing steps that need the control's state.
struct FramePainter {
    ucAniGIF& c;

    void FillBackground(HDC dc) {
        const COLORREF color = user::TranslateOleColor(c.UserControl.BackColor());
        const gdi::RECT area{0, 0, rt::CInt32(double(c.Header.ScaleFactorX) * c.Header.GifWidth),
                             rt::CInt32(double(c.Header.ScaleFactorY) * c.Header.GifHeight)};
        const HBRUSH brush = gdi::CreateSolidBrush(color);
        user::FillRect(dc, &area, brush);
        gdi::DeleteObject(brush);
    }

    // The canvas as a source; with a mask its first pass is drawn here. Returns the final
    // pass's raster operation.
    uint32_t PrepareCanvas(HDC target, Bool16 scaled, const DestRect& to, Source& from) {
        from = {c.CanvasDC, 0, 0, c.Header.GifWidth, c.Header.GifHeight};
        if (c.MaskDIB == 0) return gdi::SRCCOPY;
        gdi::SelectObject(c.CanvasDC, c.MaskDIB);
        Draw(target, scaled, to, from, gdi::SRCAND);
        gdi::SelectObject(c.CanvasDC, c.CanvasDIB);
        return gdi::SRCPAINT;
    }

    // A strip frame as a source: the mask pass of a transparent frame, then its real colours
    // loaded as the LoadedTableSlot rule asks. Returns the final pass's raster operation.
    uint32_t PrepareStripFrame(int32_t k, HDC target, Bool16 scaled, const DestRect& to, Source& from) {
        const FrameRecord& f = c.Frames(k);
        from = {c.IndexedDC, f.StripX, 0, f.Width, f.Height};
        const int32_t n = ColorCount(c.ColorTables, f.ColorTableSlot);
        const bool transparent = f.Transparent == 1;
        uint32_t rop = gdi::SRCCOPY;
        if (transparent) {
            LoadMaskTable(c.IndexedDC, c.MaskPalette, n, f.TransparentIndex);
            Draw(target, scaled, to, from, gdi::SRCAND);
            rop = gdi::SRCPAINT;
        }
        if (transparent || f.ColorTableSlot != c.LoadedTableSlot)
            LoadSlotColors(c.IndexedDC, c.ColorTables, f.ColorTableSlot, n, transparent ? f.TransparentIndex : -1);
        c.LoadedTableSlot = transparent ? -1 : f.ColorTableSlot;
        return rop;
    }

    // A transparent frame composed into the canvas, unscaled: one pass that leaves the
    // canvas under the transparent index, the same pixels as the mask ANDed on and the
    // colours (the transparent entry black) ORed on. Where the index lies past the table's
    // colours neither load touches its entry, both passes draw the same stale colour, and
    // the pair is a plain copy. The strip's table and LoadedTableSlot end as after the pair.
    void ComposeTransparentFrame(int32_t k, const DestRect& to) {
        const FrameRecord& f = c.Frames(k);
        const int32_t n = ColorCount(c.ColorTables, f.ColorTableSlot);
        LoadSlotColors(c.IndexedDC, c.ColorTables, f.ColorTableSlot, n, f.TransparentIndex);
        c.LoadedTableSlot = -1;
        if (f.TransparentIndex < n)
            gdi::TransparentIndexBlt(c.CanvasDC, to.X, to.Y, to.Width, to.Height, c.IndexedDC, f.StripX, 0,
                                     f.TransparentIndex);
        else
            gdi::BitBlt(c.CanvasDC, to.X, to.Y, to.Width, to.Height, c.IndexedDC, f.StripX, 0, gdi::SRCCOPY);
    }

    // Draws frame f's mask into the canvas mask: its drawn pixels become 0, its transparent
    // pixels keep their bits.
    void DrawFrameMask(const FrameRecord& f) {
        const int32_t n = ColorCount(c.ColorTables, f.ColorTableSlot);
        const bool transparent = f.Transparent == 1;
        gdi::SelectObject(c.CanvasDC, c.MaskDIB);
        LoadMaskTable(c.IndexedDC, c.MaskPalette, n, transparent ? int32_t(f.TransparentIndex) : -1);
        gdi::BitBlt(c.CanvasDC, f.Left, f.Top, f.Width, f.Height, c.IndexedDC, f.StripX, 0,
                    transparent ? gdi::SRCAND : gdi::SRCCOPY);
        gdi::SelectObject(c.CanvasDC, c.CanvasDIB);
        c.LoadedTableSlot = -1;
    }

    void ClearCanvas() {
        // The canvas comes zeroed from the allocator: the pages that no frame has drawn on
        // stay untouched, and cost no memory, however large the GIF claims to be.
        const DibView canvas = c.CanvasView();
        rt::ClearKeepingZeroPages(canvas.bits, std::size_t(rt::Mul32(canvas.height, canvas.stride)));
        if (c.MaskDIB == 0) return;
        const DibView mask = c.MaskView();
        std::memset(mask.bits, 0xFF, std::size_t(rt::Mul32(mask.height, mask.stride)));
    }

    // Disposal method 2: the frame's area is empty (black) and transparent (white) again.
    void RestoreBackground(const FrameRecord& f) {
        const gdi::RECT area{f.Left, f.Top, rt::Add32(f.Left, f.Width), rt::Add32(f.Top, f.Height)};
        user::FillRect(c.CanvasDC, &area, gdi::GetStockObject(gdi::BLACK_BRUSH));
        if (c.MaskDIB == 0) return;
        gdi::SelectObject(c.CanvasDC, c.MaskDIB);
        user::FillRect(c.CanvasDC, &area, gdi::GetStockObject(gdi::WHITE_BRUSH));
        gdi::SelectObject(c.CanvasDC, c.CanvasDIB);
    }

    void SaveOrRestore(const FrameRecord& f, std::vector<uint8_t>& maskSave, std::vector<uint8_t>& imageSave,
                       bool restore) {
        const CanvasEdges e = ClipToCanvas(f, c.Header);
        if (e.empty()) return;
        CopyCanvasRect(c.CanvasView(), e, imageSave, restore);
        if (c.MaskDIB != 0) CopyMaskRect(c.MaskView(), e, maskSave, restore);
    }
};

void ucAniGIF::UserControl_Paint() {
    const HDC dc = UserControl.hDC();
    PaintFrame(CurrentFrame, dc);
    if (IsUserMode()) return;
    // The design environment's dotted outline in the window-frame colour, also without a GIF.
    gdi::SetPen(dc, gdi::PS_DOT, user::GetSysColor(user::COLOR_WINDOWFRAME));
    const int32_t right = rt::CInt32(UserControl.ScaleWidth());
    const int32_t bottom = rt::CInt32(UserControl.ScaleHeight());
    gdi::Rectangle(dc, 0, 0, right, bottom);
}

Bool16 ucAniGIF::PaintFrame(int32_t FrameIndex, HDC hDC) {
    if (FrameIndex == 0) return false;
    // While the layout step resizes the control GifHeight is negated; nothing may be drawn
    // with it, so a paint the host makes meanwhile draws nothing.
    if (Header.GifHeight < 0) return true;
    const FrameRecord f = Frames(FrameIndex);
    const Bool16 scaled = Header.ScaleFactorX != 1.0f || Header.ScaleFactorY != 1.0f;
    // Offsets so large that a position leaves the 32-bit range: nothing more is drawn.
    TrapError(rt::kErrOverflow, [&] {
        if (CanvasDIB == 0) {
            const double sx = Header.ScaleFactorX, sy = Header.ScaleFactorY;
            BlitFrame(FrameIndex, hDC, scaled,
                      {rt::CInt32(sx * rt::Add32(OffsetX, f.Left)), rt::CInt32(sy * rt::Add32(OffsetY, f.Top)),
                       rt::CInt32(sx * f.Width), rt::CInt32(sy * f.Height)});
            return;
        }
        std::vector<uint8_t> maskSave, imageSave;
        UpdateCanvas(FrameIndex, false, maskSave, imageSave);
        BlitFrame(FrameIndex, CanvasDC, false, {f.Left, f.Top, f.Width, f.Height});
        BlitFrame(-FrameIndex, hDC, scaled,
                  {OffsetX, OffsetY, rt::CInt32(UserControl.ScaleWidth()), rt::CInt32(UserControl.ScaleHeight())});
        if (f.Disposal == 2 || f.Disposal == 3) UpdateCanvas(FrameIndex, true, maskSave, imageSave);
    });
    return true;
}

void ucAniGIF::BlitFrame(int32_t Frame, HDC hDC, Bool16 Scaled, const DestRect& Rect) {
    if (Rect.Width < 1 || Rect.Height < 1) return;
    FramePainter painter{*this};
    HalftoneScope halftone(hDC, Scaled);
    // The background goes onto the control only, never into the canvas.
    if ((BackStyle == kBackStyleOpaque || IsWindowed) && hDC != CanvasDC) painter.FillBackground(hDC);
    if (Frame > 0 && hDC == CanvasDC && !Scaled && Frames(Frame).Transparent == 1) {
        painter.ComposeTransparentFrame(Frame, Rect);
        return;
    }
    Source from;
    const uint32_t rop = Frame < 0 ? painter.PrepareCanvas(hDC, Scaled, Rect, from)
                                   : painter.PrepareStripFrame(Frame, hDC, Scaled, Rect, from);
    Draw(hDC, Scaled, Rect, from, rop);
}

void ucAniGIF::UpdateCanvas(int32_t FrameIndex, Bool16 After, std::vector<uint8_t>& MaskSave,
                            std::vector<uint8_t>& ImageSave) {
    FramePainter painter{*this};
    const FrameRecord& f = Frames(FrameIndex);
    if (After) {
        if (f.Disposal == 2) painter.RestoreBackground(f);
        if (f.Disposal == 3) painter.SaveOrRestore(f, MaskSave, ImageSave, true);
        return;
    }
    // Every paint of frame 1 starts from an empty canvas: each loop and each repaint.
    if (FrameIndex == 1) painter.ClearCanvas();
    if (f.Disposal == 3) painter.SaveOrRestore(f, MaskSave, ImageSave, false);
    if (MaskDIB != 0) painter.DrawFrameMask(f);
}

Bool16 ucAniGIF::CreateCanvasDIBs(Bool16 WithMask) {
    gdi::BITMAPINFO info{};
    info.bmiHeader.biWidth = Header.GifWidth;
    info.bmiHeader.biHeight = Header.GifHeight;  // positive: bottom-up
    info.bmiHeader.biBitCount = 24;
    const HDC screen = user::GetDC(0);
    bool made = false;
    CanvasDC = gdi::CreateCompatibleDC(screen);
    void* bits = nullptr;
    if (CanvasDC != 0) CanvasDIB = gdi::CreateDIBSection(screen, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0);
    if (CanvasDIB != 0) {
        CanvasBits = static_cast<uint8_t*>(bits);
        CanvasOldBitmap = gdi::SelectObject(CanvasDC, CanvasDIB);
        made = true;
        if (WithMask) {
            info.bmiHeader.biBitCount = 1;
            info.bmiHeader.biClrUsed = 2;
            info.bmiHeader.biClrImportant = 2;
            info.bmiColors[0] = {0, 0, 0, 0};
            info.bmiColors[1] = {0xFF, 0xFF, 0xFF, 0};
            MaskDIB = gdi::CreateDIBSection(screen, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0);
            MaskBits = static_cast<uint8_t*>(bits);
            made = MaskDIB != 0;
        }
    }
    user::ReleaseDC(0, screen);
    return made;
}

int32_t ucAniGIF::BytesPerScanline(uint8_t BitsPerPixel, int32_t PixelWidth) {
    // Rows are padded to whole 32-bit words.
    return (rt::Add32(rt::Mul32(BitsPerPixel, PixelWidth), 31) & ~int32_t(31)) / 8;
}

}  // namespace anigif
