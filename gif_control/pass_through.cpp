// Members that hold a plain value for the renderer or hand a value straight to the host, and
// the host events passed on as the control's own.
//
// Only the icon, pointer and colour writes swallow host errors (a container that refuses a
// cursor or colour must not break the form that sets it); every other member lets a failing
// host call reach its caller. No write here compares with the old value: assigning the
// current value repeats the repaint and the notice.
#include <cmath>

#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"
#include "platform/ole/picture.h"

namespace anigif {

namespace {

// Mouse positions leave the control in the container's position units, whole units only
// (floored, so a point left of a unit's edge never rounds into it).
struct ContainerPoint {
    float x, y;
};
ContainerPoint ToContainerPosition(rt::UserControlHost& host, float X, float Y) {
    float x = std::floor(host.ScaleX(X, rt::kUnitPixels, rt::kUnitContainerPosition));
    float y = std::floor(host.ScaleY(Y, rt::kUnitPixels, rt::kUnitContainerPosition));
    return {x, y};
}

}  // namespace

int32_t ucAniGIF::get_CurrentFrame() { return CurrentFrame; }

int32_t ucAniGIF::get_FrameCount() { return CurrentFrame == 0 ? 0 : Frames.UBound(); }

// The frame count is the GIF's; the write exists only so that containers can show the
// property as writable, and ignores what it is given.
void ucAniGIF::put_FrameCount(int32_t&) {}

Bool16 ucAniGIF::get_Enabled() { return UserControl.Enabled(); }

void ucAniGIF::put_Enabled(Bool16& Enable) {
    UserControl.SetEnabled(Enable);
    UserControl.PropertyChanged("Enabled");
}

rt::ObjectRef ucAniGIF::get_MouseIcon() { return UserControl.MouseIcon(); }

void ucAniGIF::put_MouseIcon(rt::ObjectRef& MousePic) { putref_MouseIcon(MousePic); }

void ucAniGIF::putref_MouseIcon(rt::ObjectRef& MousePic) {
    TrapRuntimeErrors([&] {
        // Only a picture can be a cursor; anything else leaves the host's icon alone.
        auto picture = std::dynamic_pointer_cast<ole::IPicture>(MousePic);
        if (MousePic && !picture) rt::RaiseTypeMismatch();
        UserControl.SetMouseIcon(picture);
    });
    // Without an icon a custom pointer would show nothing: fall back to the default pointer.
    if (!MousePic) TrapRuntimeErrors([&] { UserControl.SetMousePointer(rt::kPointerDefault); });
    TrapRuntimeErrors([&] { UserControl.PropertyChanged("MouseIcon"); });
}

int32_t ucAniGIF::get_MousePointer() { return UserControl.MousePointer(); }

void ucAniGIF::put_MousePointer(int32_t& Pointer) {
    // A value outside 16 bits fails its conversion, and the host is not asked.
    TrapRuntimeErrors([&] { UserControl.SetMousePointer(rt::CInt16(Pointer)); });
    TrapRuntimeErrors([&] { UserControl.PropertyChanged("MousePointer"); });
}

// Reading OffsetX repaints and writing it does not; OffsetY is the other way round. Both
// leave a playing animation alone: its next frame shows the new offsets.
int32_t ucAniGIF::get_OffsetX() {
    int32_t value = OffsetX;
    if (!(IsUserMode() && Action == kActionPlay)) UserControl.Refresh();
    return value;
}

void ucAniGIF::put_OffsetX(int32_t& NewOffset) {
    OffsetX = NewOffset;
    UserControl.PropertyChanged("OffsetX");
}

int32_t ucAniGIF::get_OffsetY() { return OffsetY; }

void ucAniGIF::put_OffsetY(int32_t& NewOffset) {
    OffsetY = NewOffset;
    if (!(IsUserMode() && Action == kActionPlay)) UserControl.Refresh();
    UserControl.PropertyChanged("OffsetY");
}

int32_t ucAniGIF::get_BackColor() { return UserControl.BackColor(); }

void ucAniGIF::put_BackColor(int32_t Color) {
    // A refused colour changes nothing the host would need to hear of.
    if (!TrapRuntimeErrors([&] { UserControl.SetBackColor(Color); })) return;
    // The colour shows only where a background is drawn: an opaque style or a window.
    TrapRuntimeErrors([&] {
        if (!IsUserMode() && (BackStyle == kBackStyleOpaque || IsWindowed)) UserControl.Refresh();
    });
    TrapRuntimeErrors([&] { UserControl.PropertyChanged("BackColor"); });
}

int32_t ucAniGIF::get_BackStyle() { return BackStyle; }

void ucAniGIF::put_BackStyle(int32_t newStyle) {
    if (newStyle != kBackStyleTransparent && newStyle != kBackStyleOpaque) return;
    BackStyle = newStyle;
    // A control with a window of its own is always filled, so only a windowless one shows
    // the change.
    if (!IsUserMode() && !IsWindowed) UserControl.Refresh();
    UserControl.PropertyChanged("BackStyle");
}

void ucAniGIF::Refresh() { UserControl.Refresh(); }

// Every point of the control's area is a hit, transparent pixels included, so that clicks
// on the picture's holes still reach the control.
void ucAniGIF::UserControl_HitTest(float, float, int16_t& HitResult) { HitResult = rt::kHitResultHit; }

void ucAniGIF::UserControl_Click() { RaiseClick(); }

void ucAniGIF::UserControl_MouseDown(int16_t Button, int16_t Shift, float X, float Y) {
    auto at = ToContainerPosition(UserControl, X, Y);
    RaiseMouseEvent(kEventMouseDown, Button, Shift, at.x, at.y);
}

void ucAniGIF::UserControl_MouseMove(int16_t Button, int16_t Shift, float X, float Y) {
    auto at = ToContainerPosition(UserControl, X, Y);
    RaiseMouseEvent(kEventMouseMove, Button, Shift, at.x, at.y);
}

void ucAniGIF::UserControl_MouseUp(int16_t Button, int16_t Shift, float X, float Y) {
    auto at = ToContainerPosition(UserControl, X, Y);
    RaiseMouseEvent(kEventMouseUp, Button, Shift, at.x, at.y);
}

}  // namespace anigif
