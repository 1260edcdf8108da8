// The forms run time: windows (forms) built from stored design data, their controls (timer,
// label, text box, image, user control), keyboard focus, mouse hit testing, the message
// loop, unloading, the screen size, the date and time and a few formatting helpers.
//
// Units: every position and size of a form's controls is in twips, 15 to the pixel (96
// dpi). A control covers the pixels from the nearest pixel of its left and top edge, for
// its width and height each rounded to the nearest pixel.
//
// Stacking: controls earlier in the stored order lie above later ones. Drawing goes from
// the bottom up into one 32-bit back buffer of the screen's size, clipped to the area that
// changed; what changed is handed to the display backend as dirty rectangles. What lies
// under a control whose last paint covered its whole area opaquely is not drawn.
//
// Everything runs on the one user-interface thread. Handlers are plain functions set after
// the form is created; an error that a handler does not trap ends the program after a
// message box, as an untrapped run-time error does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/text.h"
#include "platform/net/net.h"
#include "platform/ole/picture.h"
#include "platform/runtime/property_bag.h"
#include "platform/runtime/usercontrol_host.h"
#include "platform/user/user.h"

namespace forms {

inline constexpr float kTwipsPerPixel = 15.0f;
// The nearest pixel of a length in twips (halves go up).
int TwipsToPixels(double twips);

// ---- Date and time ----
struct DateTime {
    int year = 2000, month = 1, day = 1;   // month 1-12, day 1-31
    int hour = 0, minute = 0, second = 0;  // 24-hour clock
};
using DateTimeSource = std::function<DateTime()>;
// Where Now() reads the date and time; an empty source restores the local time of the system.
void SetDateTimeSource(DateTimeSource source);
DateTime Now();

// Formats a number with a pattern of zero digits ("00"): rounded to a whole number, at
// least as many digits as the pattern, zero-filled, nothing cut. Other patterns raise
// error 5.
std::string Format(double value, std::string_view pattern);
// Reads a text as a number: leading blanks skipped, then the longest decimal number at its
// start; a text that starts with none (the empty text too) reads 0.
double Val(std::string_view text);

// ---- Stored design data ----
enum class ControlKind { Timer, Label, TextBox, Image, UserControl };

struct FontDesign {
    std::string name = "MS Sans Serif";
    float size = 8.25f;  // points
    int16_t weight = 400;
    int16_t charset = 0;
    bool italic = false, underline = false, strikethrough = false;
};

// A user control's factory: the run time calls it with the host it made for the instance.
using UserControlFactory = std::function<std::unique_ptr<rt::UserControlEvents>(rt::UserControlHost&)>;

// One control as stored. Fields that a kind does not use are ignored; what is not stored
// keeps the default below, which is the run time's default for that kind.
struct ControlDesign {
    ControlKind kind = ControlKind::Label;
    std::string name;
    float left = 0, top = 0, width = 0, height = 0;  // twips
    int tabIndex = -1;                               // -1: not in the tab order
    bool visible = true;
    // Timer.
    int32_t interval = 0;  // ms; 0 = never fires
    bool enabled = true;
    // Label.
    std::string caption;
    int16_t alignment = 0;  // 0 left, 1 right, 2 centred
    int16_t backStyle = rt::kBackStyleOpaque;
    int32_t backColor = user::kOleButtonFace;  // OLE colours
    int32_t foreColor = user::kOleButtonText;
    FontDesign font;
    // Text box.
    std::string text;
    int16_t borderStyle = 1;
    // Image: the stored picture file, shown at its own size unless stretched.
    std::span<const uint8_t> picture;
    bool stretch = false;
    // User control.
    UserControlFactory create;
    rt::PropertyBag properties;
};

struct FormDesign {
    std::string name;
    std::string caption;
    int16_t windowState = 0;  // 2 = maximised
    int16_t borderStyle = 2;  // 0 = none
    bool showInTaskbar = true;
    int16_t startUpPosition = 3;
    float left = 0, top = 0, width = 0, height = 0;  // twips, as designed
    int32_t backColor = user::kOleButtonFace;
    std::vector<ControlDesign> controls;
};

class Application;
class Form;
struct PaintContext;

// ---- Controls ----
class Control {
public:
    Control(Form& form, const ControlDesign& design);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    ControlKind Kind() const { return kind_; }
    Form& Parent() const { return form_; }

    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    void SetLeft(float twips) { Move(twips, top_, width_, height_); }
    void SetTop(float twips) { Move(left_, twips, width_, height_); }
    void SetWidth(float twips) { Move(left_, top_, twips, height_); }
    void SetHeight(float twips) { Move(left_, top_, width_, twips); }
    // Moves and sizes in one step; a negative width or height raises error 380.
    virtual void Move(float left, float top, float width, float height);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    int TabIndex() const { return tabIndex_; }

    // The pixels the control covers on its form.
    display::Rect PixelRect() const;

    // ---- Used by the form ----
    virtual bool HasArea() const { return true; }
    virtual bool CanHoldFocus() const { return false; }
    // Whether a point (pixels of the control) belongs to the control for the mouse.
    virtual bool HitTest(float, float) { return true; }
    // Draws the part of the control inside context.clip.
    virtual void Paint(PaintContext&) {}
    // Whether the last paint wrote every pixel it was given without reading what was there,
    // so that the next is expected to do the same.
    virtual bool CoversOpaquely() const { return false; }
    // Mouse events, pixels of the control.
    virtual void MouseDown(int16_t, int16_t, float, float) {}
    virtual void MouseMove(int16_t, int16_t, float, float) {}
    virtual void MouseUp(int16_t, int16_t, float, float) {}
    virtual void Click() {}
    virtual void KeyDown(int16_t, int16_t) {}
    virtual void KeyPress(int16_t) {}
    // Called when the form is shown and when it is destroyed.
    virtual void Shown() {}
    virtual void Destroy() {}

protected:
    void Invalidate();
    // Mouse positions as a form's handlers get them: twips of the form.
    float ToFormX(float px) const;
    float ToFormY(float py) const;

    Form& form_;

private:
    std::string name_;
    ControlKind kind_;
    float left_, top_, width_, height_;
    bool visible_;
    int tabIndex_;
};

using MouseHandler = std::function<void(int16_t button, int16_t shift, float x, float y)>;

class Timer : public Control {
public:
    Timer(Form& form, const ControlDesign& design, uintptr_t id);
    bool HasArea() const override { return false; }
    int32_t Interval() const { return interval_; }
    void SetInterval(int32_t ms);
    bool Enabled() const { return enabled_; }
    // Enabling a running timer leaves its wait as it is.
    void SetEnabled(bool enabled);
    void Destroy() override;

    std::function<void()> OnTimer;

private:
    void Arm();
    void Disarm();
    uintptr_t id_;
    int32_t interval_;
    bool enabled_;
    bool armed_ = false;
};

class Label : public Control {
public:
    Label(Form& form, const ControlDesign& design);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    const FontDesign& Font() const { return font_; }
    // A label takes the mouse from what lies below it and has no handlers.
    void Paint(PaintContext& context) override;

private:
    std::string caption_;
    int16_t alignment_, backStyle_;
    int32_t backColor_, foreColor_;
    FontDesign font_;
    display::TextMask text_;
};

class TextBox : public Control {
public:
    TextBox(Form& form, const ControlDesign& design);
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    bool CanHoldFocus() const override { return Visible(); }
    void Paint(PaintContext& context) override;
    void KeyDown(int16_t keyCode, int16_t shift) override;
    void KeyPress(int16_t keyAscii) override;

    std::function<void(int16_t& keyCode, int16_t& shift)> OnKeyDown;
    std::function<void(int16_t& keyAscii)> OnKeyPress;

private:
    std::string text_;
    int16_t borderStyle_;
    // The text last rasterised, kept until a paint finds the text changed: a box off the
    // screen whose text changes often never rasterises it.
    std::string renderedText_;
    display::TextMask rendered_;
};

class Image : public Control {
public:
    Image(Form& form, const ControlDesign& design);
    const ole::PictureRef& Picture() const { return picture_; }
    // Unless the image stretches, it takes the picture's size.
    void SetPicture(ole::PictureRef picture);
    void Paint(PaintContext& context) override;
    void MouseMove(int16_t button, int16_t shift, float x, float y) override;

    MouseHandler OnMouseMove;  // x, y in twips of the form

private:
    ole::PictureRef picture_;
    bool stretch_;
};

// A user control placed on a form, and the host that serves it.
class UserControlSite : public Control, public rt::UserControlHost {
public:
    UserControlSite(Form& form, const ControlDesign& design);
    ~UserControlSite() override;

    rt::UserControlEvents* Instance() const { return instance_.get(); }
    // The handler of event `number` raised by the control (Click = 1, MouseMove = 4 ...). An
    // error it does not trap ends the program with its message, as any handler's does.
    using EventHandler = std::function<void(std::span<rt::EventArg> args)>;
    void OnEvent(int32_t number, EventHandler handler) { handlers_[number] = std::move(handler); }

    // ---- Control ----
    void Move(float left, float top, float width, float height) override;
    bool HitTest(float x, float y) override;
    // The control draws through its DC, which is clipped to context.clip for the paint.
    void Paint(PaintContext& context) override;
    bool CoversOpaquely() const override { return coversOpaquely_; }
    void MouseDown(int16_t button, int16_t shift, float x, float y) override;
    void MouseMove(int16_t button, int16_t shift, float x, float y) override;
    void MouseUp(int16_t button, int16_t shift, float x, float y) override;
    void Click() override;
    void Shown() override;
    void Destroy() override;

    // ---- UserControlHost ----
    void SetScaleMode(int16_t mode) override { scaleMode_ = mode; }
    float ScaleWidth() override;
    float ScaleHeight() override;
    float ScaleX(float value, int16_t fromUnit, int16_t toUnit) override;
    float ScaleY(float value, int16_t fromUnit, int16_t toUnit) override;
    void Size(float widthTwips, float heightTwips) override;
    void SetExtenderProperty(const std::string& name, const rt::Variant& value) override;
    HDC hDC() override;
    void Refresh() override;
    void SetDrawStyle(int16_t style) override { drawStyle_ = style; }
    void SetForeColor(int32_t oleColor) override { foreColor_ = oleColor; }
    int32_t BackColor() override { return backColor_; }
    void SetBackColor(int32_t oleColor) override;
    void SetBackStyle(int16_t style) override;
    HWND hWnd() override { return 0; }  // windowless: the form draws it
    HWND TimerHwnd() override { return timerWindow_; }
    rt::Bool16 Enabled() override { return enabled_; }
    void SetEnabled(rt::Bool16 enabled) override { enabled_ = enabled; }
    rt::ObjectRef MouseIcon() override { return mouseIcon_; }
    void SetMouseIcon(const rt::ObjectRef& picture) override;
    int16_t MousePointer() override { return mousePointer_; }
    void SetMousePointer(int16_t pointer) override;
    rt::Bool16 AmbientUserMode() override { return true; }
    // At run time nothing is stored, so the notice needs no answer.
    void PropertyChanged(const std::string&) override {}
    void RaiseEvent(int32_t number, std::span<rt::EventArg> args) override;
    // Reads through platform/net; their notifications reach the control from the message
    // loop, each guarded like any handler. Terminating the control ends its reads.
    void AsyncRead(const std::string& target, int32_t asyncType, const std::string& propertyName,
                   int32_t options) override;
    void CancelAsyncRead(const std::string& propertyName) override;

private:
    using Notification = void (rt::UserControlEvents::*)(rt::AsyncProperty&);
    void Notify(Notification notification, rt::AsyncProperty& property);
    float ToPixels(float value, int16_t unit) const;
    // A length in pixels in the control's own scale units.
    float InScaleUnits(float px) const;
    void ReleaseDC();
    void Create(const ControlDesign& design);

    std::unique_ptr<rt::UserControlEvents> instance_;
    std::map<int32_t, EventHandler> handlers_;
    std::unique_ptr<net::AsyncReader> reader_;  // from the first read
    HWND timerWindow_ = 0;
    HDC dc_ = 0;
    std::vector<uint32_t> scratch_;       // drawing surface while the control is not wholly on the buffer
    const uint32_t* dcBuffer_ = nullptr;  // the back buffer the DC was made on
    bool dcOnScratch_ = false;
    int16_t scaleMode_ = rt::kUnitTwips, drawStyle_ = 0, backStyle_ = rt::kBackStyleTransparent,
            mousePointer_ = rt::kPointerDefault;
    int32_t foreColor_ = 0, backColor_ = user::kOleButtonFace;
    rt::Bool16 enabled_{true};
    rt::ObjectRef mouseIcon_;
    bool terminated_ = false;
    bool coversOpaquely_ = false;
};

// ---- Forms ----
class Form {
public:
    Form(Application& app, const FormDesign& design);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    Application& App() const { return app_; }
    const std::string& Name() const { return name_; }
    const display::WindowSettings& Settings() const { return settings_; }
    HWND Window() const { return window_; }

    // Controls in stored order (which is also the stacking order, the first on top).
    const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }
    Control* Find(const std::string& name) const;
    Timer& TimerNamed(const std::string& name) const;
    Label& LabelNamed(const std::string& name) const;
    TextBox& TextBoxNamed(const std::string& name) const;
    Image& ImageNamed(const std::string& name) const;
    UserControlSite& UserControlNamed(const std::string& name) const;
    // The control with the keyboard focus: the first in tab order that can hold it.
    Control* ActiveControl() const;

    std::function<void()> OnLoad;
    std::function<void(int16_t& cancel)> OnUnload;

    // Asks the run time to unload the form: Unload runs now, the controls are destroyed once
    // the handler that asked returns, and the program ends with its last form.
    void Unload();
    bool Unloading() const { return unloading_; }

    // ---- Used by the run time ----
    void RunLoad();
    void Show();
    void Dispatch(const display::InputEvent& event);
    void Invalidate(const display::Rect& rect);
    // Draws what was invalidated into the back buffer now.
    void Compose();
    // What was drawn since the last call, to be presented.
    display::Rect TakeDrawn();
    bool IsShown() const { return shown_; }
    // Invalidates rect and composes at once (a control's Refresh).
    void ComposeNow(const display::Rect& rect);
    void DestroyControls();

private:
    template <typename T> T& Named(const std::string& name, ControlKind kind) const;
    // Draws area from the bottom up; with trustCovers, nothing under a control expected to
    // cover the area is drawn. False when such a control did not cover it after all.
    bool ComposeArea(const display::Rect& area, bool trustCovers);
    Control* ControlAt(int x, int y) const;
    void DispatchMouse(const display::InputEvent& event);
    void DispatchKey(const display::InputEvent& event);

    Application& app_;
    std::string name_;
    display::WindowSettings settings_;
    int32_t backColor_;
    HWND window_ = 0;
    std::vector<std::unique_ptr<Control>> controls_;
    Control* capture_ = nullptr;
    display::Rect dirty_{};
    display::Rect drawn_{};
    bool composing_ = false;
    bool shown_ = false;
    bool unloading_ = false;
    bool destroyed_ = false;
};

// What a control paints with: the back buffer and the rectangle being drawn.
struct PaintContext {
    uint32_t* pixels;
    int width, height;   // the back buffer's
    int stride;          // pixels
    display::Rect clip;  // only these pixels may change
};

// The screen: its size in twips.
struct ScreenSize {
    float Width = 0, Height = 0;
};

class Application {
public:
    explicit Application(display::Backend& backend);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Creates the form from its design data (its controls with it), lets bind attach the
    // handlers, runs its Load and, unless Load unloaded it, shows it.
    Form& Start(const FormDesign& design, const std::function<void(Form&)>& bind);
    // Waits for input and timers and dispatches them until the last form is unloaded.
    // Returns the program's exit code.
    int Run();
    // One pass over everything pending: input, due timers, then what changed is shown.
    void DoEvents();
    bool Ended() const { return forms_.empty() && started_; }
    // The loaded form of that name; null once it is unloaded.
    Form* FormNamed(const std::string& name) const;
    int ExitCode() const { return exitCode_; }

    ScreenSize Screen() const;
    display::Backend& Backend() const { return backend_; }
    // The backend's memory: its address may change when the window opens or closes.
    display::Surface BackBuffer() const { return backend_.BackBuffer(); }
    int BufferWidth() const { return width_; }
    int BufferHeight() const { return height_; }

    // ---- Used by forms and controls ----
    // Runs a handler of user code; counts the nesting so that a form unloaded inside is
    // destroyed when the outermost handler returns; an untrapped error ends the program.
    void Guard(const std::function<void()>& handler);
    void FormUnloaded(Form& form);
    // Presents what the forms composed and follows the cursor count.
    void Flush();

private:
    void Reap();
    // Hands every loaded form to Reap at once, none of them told.
    void DropForms();
    // Dispatches input (waiting up to waitMs for the first), runs due timers, then shows
    // what changed.
    void Pump(int64_t waitMs);
    void EndAfterError(const std::string& message);
    void Dispatch(const display::InputEvent& event);

    display::Backend& backend_;
    int width_, height_;
    std::vector<std::unique_ptr<Form>> forms_;
    std::vector<std::unique_ptr<Form>> unloaded_;
    int depth_ = 0;
    bool started_ = false;
    int exitCode_ = 0;
    int cursorShown_ = -1;  // -1: not told yet
};

// The application that runs the forms of this program (null when none runs).
Application* CurrentApplication();
// One pass over pending messages of the current application.
void DoEvents();
// The current application's screen in twips.
ScreenSize Screen();

}  // namespace forms
