// Scale factors and layout: from the Stretch mode, the AutoSize flag, the control's inner
// size and the overall GIF size, the two factors the renderer draws with and the size the
// control should have; a wanted size that differs from the present one resizes the control
// through its host.
#include <cmath>

#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"

namespace anigif {

namespace {

// Restores the resize mark's negation of GifHeight on every way out of the layout step.
struct ResizeMark {
    int32_t& height;
    explicit ResizeMark(int32_t& h) : height(h) { height = -height; }
    ~ResizeMark() { height = -height; }
    ResizeMark(const ResizeMark&) = delete;
    ResizeMark& operator=(const ResizeMark&) = delete;
};

// The container did not take the size: asks the extender, in the container's units and
// unrounded. Either write may fail without stopping the other, and no error is left over.
void WriteExtenderSize(rt::UserControlHost& host, int32_t widthPx, int32_t heightPx) {
    const auto write = [&](const char* name, bool horizontal, int32_t pixels) {
        TrapErrors([&] {
            const float units = horizontal ? host.ScaleX(float(pixels), rt::kUnitPixels, rt::kUnitContainerSize)
                                           : host.ScaleY(float(pixels), rt::kUnitPixels, rt::kUnitContainerSize);
            host.SetExtenderProperty(name, rt::Variant(units));
        });
    };
    write("Width", true, widthPx);
    write("Height", false, heightPx);
}

}  // namespace

void ucAniGIF::CalcScaleFactors(int32_t& WantWidth, int32_t& WantHeight) {
    if (CurrentFrame == 0) return;
    const int32_t w = rt::CInt32(UserControl.ScaleWidth());
    const int32_t h = rt::CInt32(UserControl.ScaleHeight());
    const int32_t mode = StretchMode & ~kAutoSizeBit;
    float& sx = Header.ScaleFactorX;
    float& sy = Header.ScaleFactorY;
    if (mode == kStretchActualSize || mode == kStretchImageSize) {
        sx = sy = 1.0f;
        WantWidth = mode == kStretchImageSize ? Header.GifWidth : w;
        WantHeight = mode == kStretchImageSize ? Header.GifHeight : h;
        return;
    }
    WantWidth = w;
    WantHeight = h;
    // A loaded GIF is at least 1 x 1; should that ever not hold, keep the factors rather
    // than divide by zero, and want the present size (the layout step then only repaints).
    if (Header.GifWidth <= 0 || Header.GifHeight <= 0) return;
    sx = float(double(w) / Header.GifWidth);
    sy = float(double(h) / Header.GifHeight);
    if (mode == kStretchFitNoEnlarge && sx > 1.0f && sy > 1.0f) {
        sx = sy = 1.0f;
    } else if (mode != kStretchFill) {
        // Fit, keeping the aspect ratio: both take the smaller factor.
        if (!(sx > sy))
            sy = sx;
        else
            sx = sy;
    }
    if (StretchMode & kAutoSizeBit) {
        WantWidth = rt::CInt32(double(sx) * Header.GifWidth);
        WantHeight = rt::CInt32(double(sy) * Header.GifHeight);
    }
}

void ucAniGIF::UserControl_Resize() {
    // The resize mark turns the nested Resize that the host raises inside Size into a no-op.
    if (CurrentFrame == 0 || Header.GifHeight < 0) return;
    const int32_t w = rt::CInt32(UserControl.ScaleWidth());
    const int32_t h = rt::CInt32(UserControl.ScaleHeight());
    int32_t wantWidth = w, wantHeight = h;
    CalcScaleFactors(wantWidth, wantHeight);
    if (w == wantWidth && h == wantHeight) {
        UserControl.Refresh();
        return;
    }
    ResizeMark mark(Header.GifHeight);
    // Width before height, each in its own statement: a call leaves its arguments unordered.
    const float twipsWide = UserControl.ScaleX(float(wantWidth), rt::kUnitPixels, rt::kUnitTwips);
    const float twipsHigh = UserControl.ScaleY(float(wantHeight), rt::kUnitPixels, rt::kUnitTwips);
    UserControl.Size(twipsWide, twipsHigh);
    // Both sides are read again, also when the width already shows that the size did not take.
    const float gotWidth = UserControl.ScaleWidth();
    const float gotHeight = UserControl.ScaleHeight();
    if (double(gotWidth) == wantWidth && double(gotHeight) == wantHeight) return;
    WriteExtenderSize(UserControl, wantWidth, wantHeight);
}

void ucAniGIF::UserControl_Show() {
    if (UserControl.hWnd() != 0 && !IsWindowed) {
        IsWindowed = true;
        UserControl.SetBackStyle(kBackStyleOpaque);  // the host fills the control's background
    }
    if (Header.ScaleFactorX == 0.0f) {
        int32_t wantWidth = 0, wantHeight = 0;  // Show never resizes
        CalcScaleFactors(wantWidth, wantHeight);
    }
    // Resumes every pause, from Hide or from the Action write, with the frame's full delay.
    if (Action == kActionPause) SetAnimationTimer(true, false);
}

void ucAniGIF::put_Stretch(int32_t& newScale) {
    if (newScale < kStretchActualSize || newScale > kStretchImageSize) return;
    if ((StretchMode & ~kAutoSizeBit) == newScale) return;
    StretchMode = newScale | (StretchMode & kAutoSizeBit);
    // A pending deferred build is left to finish: the stop that writing back a stopped state
    // makes would kill its timer, and frames 2 and later would never be built.
    if (CurrentFrame != 0 && TimerID == DeferredTimerId()) {
        UserControl_Resize();
        UserControl.Refresh();
        UserControl.PropertyChanged("Stretch");
        return;
    }
    const int32_t saved = Action;
    ApplyAction(kActionPause, false);
    UserControl_Resize();
    ApplyAction(saved, true);  // a stop is the full stop: frame 1, loops refilled, FrameChanged
    if (saved != kActionPlay) UserControl.Refresh();
    UserControl.PropertyChanged("Stretch");
}

int32_t ucAniGIF::get_Stretch() { return StretchMode & ~kAutoSizeBit; }

void ucAniGIF::put_AutoSize(Bool16 newValue) {
    if (bool(newValue) == bool(StretchMode & kAutoSizeBit)) return;
    StretchMode ^= kAutoSizeBit;
    if (newValue) UserControl_Resize();  // turning it off keeps the present size
    UserControl.PropertyChanged("AutoSize");
}

Bool16 ucAniGIF::get_AutoSize() { return (StretchMode & kAutoSizeBit) != 0; }

int32_t ucAniGIF::get_ActualWidth() {
    return rt::CInt32(
        std::floor(double(UserControl.ScaleX(float(Header.GifWidth), rt::kUnitPixels, rt::kUnitContainerSize))));
}

int32_t ucAniGIF::get_ActualHeight() {
    return rt::CInt32(
        std::floor(double(UserControl.ScaleY(float(Header.GifHeight), rt::kUnitPixels, rt::kUnitContainerSize))));
}

}  // namespace anigif
