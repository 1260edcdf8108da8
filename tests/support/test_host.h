// A user-control host for tests. A test sets its run mode (or makes the ambient query fail),
// its twips per pixel and container units, whether it accepts Size and extender writes, the
// control's size, and failures of single members; the host records change notices, repaints
// and raised events in the order they happened. Its hDC draws onto a 32-bit surface of the
// control's size that a test reads pixel by pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/net/net.h"
#include "platform/runtime/usercontrol_host.h"
#include "platform/user/user.h"

namespace testing_support {

struct HostRecord {
    enum Kind { Notice, Paint, Event, HandlerError } kind;
    std::string name;                // the notice's property name; the handler error's description
    int32_t event = 0;               // the event's number (also of the one whose handler failed)
    std::vector<rt::EventArg> args;  // the event's arguments as the handlers left them
    int32_t error = 0;               // the handler error's number
};

class TestHost : public rt::UserControlHost {
public:
    TestHost();
    ~TestHost() override;

    // The control this host hosts; its notifications are sent there.
    void Attach(rt::UserControlEvents* control) { control_ = control; }

    // ---- Settings ----
    bool userMode = true;
    bool ambientFails = false;  // Ambient.UserMode raises
    float twipsPerPixel = 15;
    float containerUnitsPerPixel = 15;  // container position and size units (twips by default)
    bool acceptsSize = true;
    bool acceptsExtender = true;
    HWND window = 0;  // the control's own window, 0 = windowless
    // TimerHwnd names another window at every query (each lives as long as the host), as a
    // host may choose the window anew for every start.
    bool timerWindowChanges = false;
    // Members that raise a host error when called: "Refresh", "PropertyChanged", "BackColor",
    // "SetBackColor", "MouseIcon", "SetMouseIcon", "MousePointer", "SetMousePointer",
    // "Enabled", "SetEnabled", "ScaleX", "ScaleY", "ScaleWidth", "Size", "TimerHwnd", "hDC".
    std::set<std::string> failing;
    // Values the host refuses: a SetBackColor or SetMousePointer with one of these raises.
    std::set<int32_t> refusedColors;
    std::set<int16_t> refusedPointers;
    // Handlers of raised events, run inside the raise (after the record is taken). A run-time
    // error a handler raises is recorded and then passed on to the raiser, the hardest
    // thing a host can do with it.
    std::function<void(int32_t number, std::span<rt::EventArg> args)> onEvent;

    // Sets the control's inner size in pixels (without telling the control) and resizes
    // the drawing surface, cleared to `fill`.
    void SetSizePixels(int width, int height, uint32_t fill = 0xFF00FF);
    // As the container resizing the control: sets the size and sends Resize.
    void ResizeByContainer(int width, int height);

    // ---- What happened ----
    std::vector<HostRecord> log;
    std::vector<std::string> Notices() const;
    std::vector<int32_t> EventNumbers() const;
    int CountOf(HostRecord::Kind kind) const;
    int PaintCount() const { return CountOf(HostRecord::Paint); }
    void ClearLog() { log.clear(); }
    int widthPx() const { return width_; }
    int heightPx() const { return height_; }
    // The surface, 0x00RRGGBB, rows top-down.
    uint32_t Pixel(int x, int y) const;
    const std::vector<uint32_t>& Surface() const { return surface_; }
    void FillSurface(uint32_t color);
    int16_t scaleMode = 0, drawStyle = 0, backStyleSet = 0;
    int32_t foreColor = 0;
    int sizeCalls = 0, extenderWrites = 0;

    // ---- UserControlHost ----
    void SetScaleMode(int16_t mode) override;
    float ScaleWidth() override;
    float ScaleHeight() override;
    float ScaleX(float value, int16_t fromUnit, int16_t toUnit) override;
    float ScaleY(float value, int16_t fromUnit, int16_t toUnit) override;
    void Size(float widthTwips, float heightTwips) override;
    void SetExtenderProperty(const std::string& name, const rt::Variant& value) override;
    HDC hDC() override;
    void Refresh() override;
    void SetDrawStyle(int16_t style) override;
    void SetForeColor(int32_t oleColor) override;
    int32_t BackColor() override;
    void SetBackColor(int32_t oleColor) override;
    void SetBackStyle(int16_t style) override;
    HWND hWnd() override;
    HWND TimerHwnd() override;
    rt::Bool16 Enabled() override;
    void SetEnabled(rt::Bool16 enabled) override;
    rt::ObjectRef MouseIcon() override;
    void SetMouseIcon(const rt::ObjectRef& picture) override;
    int16_t MousePointer() override;
    void SetMousePointer(int16_t pointer) override;
    rt::Bool16 AmbientUserMode() override;
    void PropertyChanged(const std::string& name) override;
    void RaiseEvent(int32_t number, std::span<rt::EventArg> args) override;
    void AsyncRead(const std::string& target, int32_t asyncType, const std::string& propertyName,
                   int32_t options) override;
    void CancelAsyncRead(const std::string& propertyName) override;

    // Reads are real (platform/net): their notifications reach the control when the test runs
    // the message loop (user::DoEvents, testing_support::PumpUntil). Every call is recorded.
    struct AsyncCall {
        std::string target, property;
        int32_t type, options;
        bool cancelled = false;
    };
    std::vector<AsyncCall> asyncReads;
    // Ends every read, as the run time does when it terminates the control.
    void EndReads() { reader_.reset(); }

private:
    void Fail(const std::string& member) const;
    float ToPixels(float v, int16_t unit, bool horizontal) const;
    float FromPixels(float v, int16_t unit, bool horizontal) const;
    void RebuildDC();

    rt::UserControlEvents* control_ = nullptr;
    std::unique_ptr<net::AsyncReader> reader_;
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> surface_;
    HDC dc_ = 0;
    std::vector<HWND> timerWindows_;  // the last one is the current timer window
    rt::Bool16 enabled_{true};
    rt::ObjectRef mouseIcon_;
    int16_t mousePointer_ = 0;
    int32_t backColor_ = user::kOleButtonFace;
};

}  // namespace testing_support
