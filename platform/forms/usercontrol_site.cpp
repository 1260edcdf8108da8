// The user-control host of the forms run time: a windowless control that draws into its
// area of the form's back buffer and hears about its size, the mouse and its lifetime.
#include <algorithm>

#include "paint.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/runtime/errors.h"
#include "platform/user/timers.h"

namespace forms {
UserControlSite::UserControlSite(Form& form, const ControlDesign& design) : Control(form, design) {
    timerWindow_ = user::CreateWindowHandle();
    Create(design);
}

UserControlSite::~UserControlSite() { Destroy(); }

void UserControlSite::Create(const ControlDesign& design) {
    if (!design.create) return;
    instance_ = design.create(*this);
    instance_->UserControl_Initialize();
    rt::PropertyBag bag = design.properties;
    instance_->UserControl_ReadProperties(bag);
    instance_->UserControl_Resize();
}

void UserControlSite::Destroy() {
    if (!terminated_) {
        terminated_ = true;
        if (instance_) instance_->UserControl_Terminate();
        instance_.reset();
    }
    // Its worker joined and every connection closed: nothing of a read outlives the control.
    reader_.reset();
    ReleaseDC();
    if (timerWindow_) user::DestroyWindowHandle(timerWindow_);
    timerWindow_ = 0;
}

// ---- Size and units ----
void UserControlSite::Move(float left, float top, float width, float height) {
    Control::Move(left, top, width, height);
    // Every change of the area comes through here, so a DC always covers the current one.
    ReleaseDC();
}

float UserControlSite::InScaleUnits(float px) const { return scaleMode_ == rt::kUnitPixels ? px : px * kTwipsPerPixel; }

float UserControlSite::ScaleWidth() { return InScaleUnits(float(PixelRect().w)); }
float UserControlSite::ScaleHeight() { return InScaleUnits(float(PixelRect().h)); }

float UserControlSite::ToPixels(float value, int16_t unit) const {
    switch (unit) {
    case rt::kUnitPixels: return value;
    // The form measures positions and sizes in twips, so the container's units are twips.
    case rt::kUnitTwips:
    case rt::kUnitContainerPosition:
    case rt::kUnitContainerSize: return value / kTwipsPerPixel;
    default: throw rt::RuntimeError(rt::kErrInvalidCall, "ScaleX", "Invalid procedure call or argument");
    }
}

float UserControlSite::ScaleX(float value, int16_t fromUnit, int16_t toUnit) {
    float px = ToPixels(value, fromUnit);
    ToPixels(0, toUnit);  // refuses an unknown unit
    return toUnit == rt::kUnitPixels ? px : px * kTwipsPerPixel;
}

float UserControlSite::ScaleY(float value, int16_t fromUnit, int16_t toUnit) { return ScaleX(value, fromUnit, toUnit); }

void UserControlSite::Size(float widthTwips, float heightTwips) {
    Move(Left(), Top(), widthTwips, heightTwips);
    if (instance_) instance_->UserControl_Resize();
}

void UserControlSite::SetExtenderProperty(const std::string& name, const rt::Variant& value) {
    float v = rt::ToSingle(value);
    if (name == "Width")
        Move(Left(), Top(), v, Height());
    else if (name == "Height")
        Move(Left(), Top(), Width(), v);
    else if (name == "Left")
        Move(v, Top(), Width(), Height());
    else if (name == "Top")
        Move(Left(), v, Width(), Height());
    else
        rt::RaiseNoSuchMember(name);
    if ((name == "Width" || name == "Height") && instance_) instance_->UserControl_Resize();
}

// ---- Drawing ----
HDC UserControlSite::hDC() {
    const display::Surface back = form_.App().BackBuffer();
    // The back buffer moves when the window opens: a DC on its old memory is given up.
    if (dc_ && !dcOnScratch_ && dcBuffer_ != back.pixels) ReleaseDC();
    if (dc_) return dc_;
    display::Rect r = PixelRect();
    const display::Rect buffer{0, 0, form_.App().BufferWidth(), form_.App().BufferHeight()};
    dcBuffer_ = back.pixels;
    int w = std::max(r.w, 1), h = std::max(r.h, 1);
    dcOnScratch_ = display::Intersect(r, buffer) != r || r.Empty();
    if (dcOnScratch_) {
        // Partly off the screen: draw on a surface of its own and copy what shows.
        scratch_.assign(std::size_t(w) * std::size_t(h), 0);
        dc_ = gdi::CreateDCOnMemory(scratch_.data(), w, h, std::ptrdiff_t(w) * 4);
    } else {
        uint32_t* origin = back.pixels + std::ptrdiff_t(r.y) * back.stride + r.x;
        dc_ = gdi::CreateDCOnMemory(origin, w, h, std::ptrdiff_t(back.stride) * 4);
    }
    return dc_;
}

void UserControlSite::ReleaseDC() {
    if (dc_) gdi::DeleteDC(dc_);
    dc_ = 0;
    scratch_.clear();
}

void UserControlSite::Refresh() { form_.ComposeNow(PixelRect()); }

void UserControlSite::Paint(PaintContext& context) {
    if (!instance_) return;
    const display::Rect r = PixelRect();
    const display::Rect shown = display::Intersect(r, context.clip);
    // Under a control that covers its area the background would be drawn over at once.
    if (backStyle_ == rt::kBackStyleOpaque && !coversOpaquely_) paint::Fill(context, r, paint::OleToRgb(backColor_));
    // The DC is clipped to the part being drawn, in the control's own coordinates, and
    // learns whether the paint covers it.
    const HDC dc = hDC();
    const gdi::RECT clip{shown.x - r.x, shown.y - r.y, shown.x - r.x + shown.w, shown.y - r.y + shown.h};
    gdi::SetClipRect(dc, &clip);
    gdi::ResetOpaqueArea(dc);
    struct Unclip {
        HDC dc;
        ~Unclip() { gdi::SetClipRect(dc, nullptr); }
    } unclip{dc};
    coversOpaquely_ = false;
    instance_->UserControl_Paint();
    gdi::RECT opaque{};
    gdi::GetOpaqueArea(dc, &opaque);
    coversOpaquely_ = !shown.Empty() && opaque.left <= clip.left && opaque.top <= clip.top &&
                      opaque.right >= clip.right && opaque.bottom >= clip.bottom;
    if (!dcOnScratch_ || scratch_.empty()) return;
    for (int y = shown.y; y < shown.y + shown.h; ++y)
        std::copy_n(scratch_.data() + std::ptrdiff_t(y - r.y) * r.w + (shown.x - r.x), shown.w,
                    context.pixels + std::ptrdiff_t(y) * context.stride + shown.x);
}

void UserControlSite::SetBackColor(int32_t oleColor) {
    if (user::IsOleSysColor(oleColor) && (uint32_t(oleColor) & 0x7FFFFF00u)) rt::RaiseInvalidPropertyValue("BackColor");
    backColor_ = oleColor;
}

void UserControlSite::SetBackStyle(int16_t style) {
    if (style != rt::kBackStyleTransparent && style != rt::kBackStyleOpaque) rt::RaiseInvalidPropertyValue("BackStyle");
    backStyle_ = style;
}

void UserControlSite::SetMouseIcon(const rt::ObjectRef& picture) {
    if (picture && !std::dynamic_pointer_cast<ole::IPicture>(picture)) rt::RaiseInvalidPropertyValue("MouseIcon");
    mouseIcon_ = picture;
}

void UserControlSite::SetMousePointer(int16_t pointer) {
    if ((pointer < 0 || pointer > 15) && pointer != 99) rt::RaiseInvalidPropertyValue("MousePointer");
    mousePointer_ = pointer;
}

// ---- Mouse ----
bool UserControlSite::HitTest(float x, float y) {
    if (!instance_ || !enabled_) return false;
    int16_t result = 0;
    instance_->UserControl_HitTest(x, y, result);
    return result != 0;
}

void UserControlSite::MouseDown(int16_t button, int16_t shift, float x, float y) {
    if (instance_) instance_->UserControl_MouseDown(button, shift, x, y);
}
void UserControlSite::MouseMove(int16_t button, int16_t shift, float x, float y) {
    if (instance_) instance_->UserControl_MouseMove(button, shift, x, y);
}
void UserControlSite::MouseUp(int16_t button, int16_t shift, float x, float y) {
    if (instance_) instance_->UserControl_MouseUp(button, shift, x, y);
}
void UserControlSite::Click() {
    if (instance_) instance_->UserControl_Click();
}

void UserControlSite::Shown() {
    if (instance_) instance_->UserControl_Show();
}

// ---- Events and reads ----
void UserControlSite::RaiseEvent(int32_t number, std::span<rt::EventArg> args) {
    // Once an error has ended the program, no handler runs any more.
    Application& app = form_.App();
    if (app.Ended()) return;
    auto it = handlers_.find(number);
    if (it == handlers_.end() || !it->second) return;
    // A handler's untrapped error ends the program with its message here, the same way
    // whether input or the control's own timer raised the event: a timer procedure has no
    // caller that could report it.
    app.Guard([&] { it->second(args); });
}

void UserControlSite::AsyncRead(const std::string& target, int32_t asyncType, const std::string& propertyName,
                                int32_t options) {
    if (!reader_)
        reader_ = std::make_unique<net::AsyncReader>(
            [this](rt::AsyncProperty& p) { Notify(&rt::UserControlEvents::UserControl_AsyncReadProgress, p); },
            [this](rt::AsyncProperty& p) { Notify(&rt::UserControlEvents::UserControl_AsyncReadComplete, p); });
    reader_->Start(target, asyncType, propertyName, options);
}

void UserControlSite::CancelAsyncRead(const std::string& propertyName) {
    if (reader_) reader_->Cancel(propertyName);
}

void UserControlSite::Notify(Notification notification, rt::AsyncProperty& property) {
    form_.App().Guard([&] {
        if (instance_) (instance_.get()->*notification)(property);
    });
}

}  // namespace forms
