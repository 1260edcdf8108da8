// Mirroring: the orientation is baked into the data the renderer draws. Each built frame's
// pixels are flipped in place in the frame strip and its record's Left and Top are mirrored
// within the overall size; a style change at run time also flips the canvas and its mask
// whole, since they hold the composed picture in the overall size's coordinates.
//
// The flips are made in the DIB sections' memory rather than by blitting a DC onto itself:
// the strip holds colour indices, and a blit would map them through whatever colour table
// the last paint left loaded (real colours with duplicates, or a mask table), which could
// merge indices. Moving the bits themselves is exact whatever the table holds.
#include <algorithm>
#include <utility>

#include "gif_control/dib_view.h"
#include "gif_control/ucAniGIF.h"
#include "platform/gdi/gdi.h"

namespace anigif {

namespace {

// The pixels a flip moves: a rectangle of a DIB, by its left, top, width and height.
struct PixelArea {
    int32_t x, y, width, height;
};

// Swaps pixels a and b of one row.
void SwapPixels(uint8_t* rowA, int32_t a, uint8_t* rowB, int32_t b, int32_t bitsPerPixel) {
    if (bitsPerPixel == 1) {
        bool pa = GetBit(rowA, a), pb = GetBit(rowB, b);
        SetBit(rowA, a, pb);
        SetBit(rowB, b, pa);
        return;
    }
    const int32_t bytes = bitsPerPixel / 8;
    std::swap_ranges(rowA + std::ptrdiff_t(a) * bytes, rowA + std::ptrdiff_t(a + 1) * bytes,
                     rowB + std::ptrdiff_t(b) * bytes);
}

void ReverseColumns(const DibView& dib, const PixelArea& s) {
    for (int32_t y = s.y; y < s.y + s.height; ++y) {
        uint8_t* row = dib.Row(y);
        if (dib.bitsPerPixel == 8) {
            std::reverse(row + s.x, row + s.x + s.width);
            continue;
        }
        for (int32_t i = 0; i < s.width / 2; ++i)
            SwapPixels(row, s.x + i, row, s.x + s.width - 1 - i, dib.bitsPerPixel);
    }
}

void ReverseRows(const DibView& dib, const PixelArea& s) {
    for (int32_t i = 0; i < s.height / 2; ++i) {
        const int32_t top = s.y + i, bottom = s.y + s.height - 1 - i;
        if (dib.bitsPerPixel != 1) {
            std::swap_ranges(dib.At(s.x, top), dib.At(s.x + s.width, top), dib.At(s.x, bottom));
            continue;
        }
        uint8_t *a = dib.Row(top), *b = dib.Row(bottom);
        for (int32_t x = s.x; x < s.x + s.width; ++x) SwapPixels(a, x, b, x, 1);
    }
}

// Moves every pixel of the area to its mirror position within the area, by the style bits
// of `flips`; nothing outside the area changes. An area that does not lie inside the DIB is
// left alone rather than written past the pixel memory.
void FlipArea(const DibView& dib, const PixelArea& s, int32_t flips) {
    if (!dib.Valid() || s.width < 1 || s.height < 1) return;
    if (s.x < 0 || s.y < 0 || s.x > dib.width - s.width || s.y > dib.height - s.height) return;
    if (flips & kMirrorLeftRight) ReverseColumns(dib, s);
    if (flips & kMirrorTopBottom) ReverseRows(dib, s);
}

}  // namespace

void ucAniGIF::MirrorFrames(int32_t OldStyle, Bool16 FirstOnly, Bool16 IncludeCanvas) {
    int32_t first = 1;
    if (Mirrored & kFrameOneMark) {
        // Frame 1 of this build took the style in its first pass.
        Mirrored &= ~kFrameOneMark;
        first = 2;
    }
    int32_t flips = (OldStyle ^ Mirrored) & kMirrorStyleBits;
    if (flips == 0) return;
    int32_t last = FirstOnly ? 1 : Frames.UBound();

    const DibView strip = StripView();
    for (int32_t i = first; i <= last; ++i) {
        FrameRecord& f = Frames(i);
        FlipArea(strip, {f.StripX, 0, f.Width, f.Height}, flips);
        if (flips & kMirrorLeftRight) f.Left = Header.GifWidth - (f.Left + f.Width);
        if (flips & kMirrorTopBottom) f.Top = Header.GifHeight - (f.Top + f.Height);
    }

    if (!IncludeCanvas || !CanvasDIB) return;
    PixelArea whole{0, 0, Header.GifWidth, Header.GifHeight};
    FlipArea(CanvasView(), whole, flips);
    if (MaskDIB) FlipArea(MaskView(), whole, flips);
}

void ucAniGIF::put_Mirrored(int32_t& MirrorStyle) {
    if (MirrorStyle < kMirrorNone || MirrorStyle > kMirrorStyleBits) return;
    if (CurrentFrame == 0) {
        // Takes effect with the next load, which mirrors every frame as it builds it.
        Mirrored = MirrorStyle;
        UserControl.PropertyChanged("Mirrored");
        return;
    }
    if (MirrorStyle == Mirrored) return;

    int32_t found = Action;
    ApplyAction(kActionPause, false);
    bool pending = (Mirrored & kFrameOneMark) != 0;
    if (pending) {
        // Only frame 1 is built: flip it with the canvas and mask, and keep the mark so that
        // the finishing pass takes frames 2 to the last from no mirroring to the new style.
        Mirrored &= ~kFrameOneMark;
        MirrorFrames(MirrorStyle, true, true);
        Mirrored = MirrorStyle | kFrameOneMark;
    } else {
        // A design environment builds frame 1 alone and makes no canvas.
        Bool16 userMode = IsUserMode();
        MirrorFrames(MirrorStyle, !userMode, userMode);
        Mirrored = MirrorStyle;
    }
    if (found == kActionPlay) {
        // Starts the frame shown anew with its full delay; the next frame shows the change.
        ApplyAction(kActionPlay, false);
    } else {
        UserControl.Refresh();
    }
    UserControl.PropertyChanged("Mirrored");
}

int32_t ucAniGIF::get_Mirrored() { return Mirrored; }

}  // namespace anigif
