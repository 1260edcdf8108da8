// Forms: creation from design data, stacking, drawing, focus, input and unloading.
#include <algorithm>

#include "paint.h"
#include "platform/forms/forms.h"
#include "platform/runtime/errors.h"
#include "platform/user/timers.h"

namespace forms {
namespace {

std::unique_ptr<Control> MakeControl(Form& form, const ControlDesign& design, uintptr_t timerId) {
    switch (design.kind) {
    case ControlKind::Timer: return std::make_unique<Timer>(form, design, timerId);
    case ControlKind::Label: return std::make_unique<Label>(form, design);
    case ControlKind::TextBox: return std::make_unique<TextBox>(form, design);
    case ControlKind::Image: return std::make_unique<Image>(form, design);
    case ControlKind::UserControl: return std::make_unique<UserControlSite>(form, design);
    }
    return nullptr;
}

bool Contains(const display::Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

// Keeps a flag set for the length of a scope, also when an error leaves it.
struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

}  // namespace

Form::Form(Application& app, const FormDesign& design) : app_(app), name_(design.name), backColor_(design.backColor) {
    settings_.caption = design.caption;
    settings_.borderless = design.borderStyle == 0;
    settings_.maximised = design.windowState == 2;
    settings_.showInTaskbar = design.showInTaskbar;
    window_ = user::CreateWindowHandle();
    controls_.reserve(design.controls.size());
    uintptr_t timerId = 1;
    for (const ControlDesign& c : design.controls) controls_.push_back(MakeControl(*this, c, timerId++));
}

Form::~Form() { DestroyControls(); }

Control* Form::Find(const std::string& name) const {
    for (const auto& c : controls_)
        if (c->Name() == name) return c.get();
    return nullptr;
}

template <typename T> T& Form::Named(const std::string& name, ControlKind kind) const {
    Control* c = Find(name);
    if (!c || c->Kind() != kind)
        throw rt::RuntimeError(rt::kErrControlNotFound, name_, "Control '" + name + "' not found");
    return static_cast<T&>(*c);
}

Timer& Form::TimerNamed(const std::string& name) const { return Named<Timer>(name, ControlKind::Timer); }
Label& Form::LabelNamed(const std::string& name) const { return Named<Label>(name, ControlKind::Label); }
TextBox& Form::TextBoxNamed(const std::string& name) const { return Named<TextBox>(name, ControlKind::TextBox); }
Image& Form::ImageNamed(const std::string& name) const { return Named<Image>(name, ControlKind::Image); }
UserControlSite& Form::UserControlNamed(const std::string& name) const {
    return Named<UserControlSite>(name, ControlKind::UserControl);
}

Control* Form::ActiveControl() const {
    Control* best = nullptr;
    for (const auto& c : controls_)
        if (c->CanHoldFocus() && c->TabIndex() >= 0 && (!best || c->TabIndex() < best->TabIndex())) best = c.get();
    return best;
}

// ---- Lifetime ----
void Form::RunLoad() {
    if (OnLoad) OnLoad();
}

void Form::Show() {
    if (shown_ || unloading_) return;
    shown_ = true;
    app_.Backend().Open(settings_);
    for (const auto& c : controls_) c->Shown();
    Invalidate({0, 0, app_.BufferWidth(), app_.BufferHeight()});
}

void Form::Unload() {
    if (unloading_ || destroyed_) return;
    unloading_ = true;
    int16_t cancel = 0;
    if (OnUnload) OnUnload(cancel);
    if (cancel) {
        unloading_ = false;
        return;
    }
    // Nothing of the form may run once it is unloaded, even before its controls go.
    for (const auto& c : controls_)
        if (c->Kind() == ControlKind::Timer) c->Destroy();
    app_.FormUnloaded(*this);
}

void Form::DestroyControls() {
    if (destroyed_) return;
    destroyed_ = true;
    capture_ = nullptr;
    for (const auto& c : controls_) c->Destroy();
    controls_.clear();
    if (window_) user::DestroyWindowHandle(window_);
    window_ = 0;
}

// ---- Drawing ----
void Form::Invalidate(const display::Rect& rect) { dirty_ = display::Union(dirty_, rect); }

void Form::Compose() {
    if (composing_ || destroyed_) return;
    const display::Rect buffer{0, 0, app_.BufferWidth(), app_.BufferHeight()};
    const display::Rect d = display::Intersect(dirty_, buffer);
    dirty_ = {};
    if (d.Empty()) return;
    FlagScope scope(composing_);
    // A control that stopped covering its area is found by its own paint; the area is then
    // drawn again with everything under it.
    if (!ComposeArea(d, true)) ComposeArea(d, false);
    drawn_ = display::Union(drawn_, d);
}

bool Form::ComposeArea(const display::Rect& area, bool trustCovers) {
    const display::Surface back = app_.BackBuffer();
    PaintContext context{back.pixels, app_.BufferWidth(), app_.BufferHeight(), back.stride, area};
    // Controls are painted from `lowest` up; below a control that covers the whole area
    // opaquely, neither the form's background nor any control would show.
    std::size_t lowest = controls_.size();
    bool covered = false;
    for (std::size_t i = 0; trustCovers && i < controls_.size(); ++i) {
        const Control& c = *controls_[i];
        if (c.Visible() && c.HasArea() && c.CoversOpaquely() && display::Intersect(c.PixelRect(), area) == area) {
            lowest = i + 1;
            covered = true;
            break;
        }
    }
    if (!covered) paint::Fill(context, area, paint::OleToRgb(backColor_));
    for (std::size_t i = lowest; i-- > 0;) {
        Control& c = *controls_[i];
        if (!c.Visible() || !c.HasArea() || display::Intersect(area, c.PixelRect()).Empty()) continue;
        c.Paint(context);
        if (covered && i + 1 == lowest && !c.CoversOpaquely()) return false;
    }
    return true;
}

void Form::ComposeNow(const display::Rect& rect) {
    Invalidate(rect);
    Compose();
}

display::Rect Form::TakeDrawn() {
    display::Rect d = drawn_;
    drawn_ = {};
    return d;
}

// ---- Input ----
Control* Form::ControlAt(int x, int y) const {
    for (const auto& c : controls_) {
        if (!c->HasArea() || !c->Visible()) continue;
        display::Rect r = c->PixelRect();
        if (Contains(r, x, y) && c->HitTest(float(x - r.x), float(y - r.y))) return c.get();
    }
    return nullptr;
}

void Form::Dispatch(const display::InputEvent& event) {
    if (unloading_ || destroyed_) return;
    switch (event.kind) {
    case display::InputEvent::Close: Unload(); break;
    case display::InputEvent::KeyDown:
    case display::InputEvent::KeyUp:
    case display::InputEvent::KeyPress: DispatchKey(event); break;
    default: DispatchMouse(event); break;
    }
}

void Form::DispatchKey(const display::InputEvent& event) {
    Control* focus = ActiveControl();
    if (!focus) return;
    if (event.kind == display::InputEvent::KeyDown) focus->KeyDown(event.keyCode, event.shift);
    if (event.kind == display::InputEvent::KeyPress) focus->KeyPress(event.keyCode);
}

void Form::DispatchMouse(const display::InputEvent& event) {
    // A pressed button keeps the mouse with the control it was pressed on.
    Control* target = capture_ ? capture_ : ControlAt(event.x, event.y);
    if (!target) return;
    const display::Rect r = target->PixelRect();
    const float x = float(event.x - r.x), y = float(event.y - r.y);
    switch (event.kind) {
    case display::InputEvent::MouseDown:
        capture_ = target;
        target->MouseDown(event.button, event.shift, x, y);
        break;
    case display::InputEvent::MouseMove: target->MouseMove(event.button, event.shift, x, y); break;
    case display::InputEvent::MouseUp: {
        // A click is a press and a release on one control: a release over a control that
        // never saw the press is only a release.
        const bool pressedHere = capture_ == target;
        capture_ = nullptr;
        target->MouseUp(event.button, event.shift, x, y);
        if (pressedHere && !unloading_ && Contains(r, event.x, event.y)) target->Click();
        break;
    }
    default: break;
    }
}

}  // namespace forms
