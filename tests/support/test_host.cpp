/*
 * Stands in for the control's container: it draws on a memory surface, records what the control
 * asks for and passes resizes, paints and read results back to it. Fields set by the test decide
 * which requests fail, are refused or are ignored. A size change replaces the surface and its DC
 * before the control hears of it. Notices, paints and events share one log, so their relative
 * order can be checked.
 */
#include "support/test_host.h"

#include <cmath>

#include "platform/gdi/gdi.h"
#include "platform/runtime/errors.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"

namespace testing_support {
namespace {

// The host's pen follows DrawStyle and ForeColor, an OLE colour.
void ApplyPen(HDC dc, int16_t drawStyle, int32_t foreColor) {
    // An OLE colour may name a system colour instead of an RGB value, so it is translated before
    // GDI gets it. Styles other than dot draw solid.
    const COLORREF color = user::TranslateOleColor(foreColor);
    gdi::SetPen(dc, drawStyle == rt::kDrawStyleDot ? gdi::PS_DOT : gdi::PS_SOLID, color);
}

}  // namespace

TestHost::TestHost() { SetSizePixels(100, 100); }

// The reader goes first, as its callbacks point back at this host. TimerHwnd may have made several
// windows, and they all are destroyed here.
TestHost::~TestHost() {
    reader_.reset();
    if (dc_) gdi::DeleteDC(dc_);
    for (HWND w : timerWindows_) user::DestroyWindowHandle(w);
}

// Callers run this before changing anything, so a member made to fail leaves the host's state as
// it was.
void TestHost::Fail(const std::string& member) const {
    if (failing.count(member)) throw rt::RuntimeError(rt::kErrHost, "TestHost", member + " failed");
}

// The DC draws straight into surface_'s memory, so it must be remade whenever the vector is
// reassigned. Rows are 4 bytes per pixel: a width of 100 gives a stride of 400. The pen belongs to
// the DC and has to be set again.
void TestHost::RebuildDC() {
    if (dc_) gdi::DeleteDC(dc_);
    dc_ = gdi::CreateDCOnMemory(surface_.data(), width_, height_, std::ptrdiff_t(width_) * 4);
    ApplyPen(dc_, drawStyle, foreColor);
}

void TestHost::SetSizePixels(int width, int height, uint32_t fill) {
    width_ = width;
    height_ = height;
    // At least one pixel is allocated even for a zero or negative size, while width_ and height_
    // keep the values asked for. Earlier drawing is lost.
    surface_.assign(std::size_t(std::max(width, 1)) * std::size_t(std::max(height, 1)), fill);
    RebuildDC();
}

void TestHost::FillSurface(uint32_t color) { std::fill(surface_.begin(), surface_.end(), color); }

void TestHost::ResizeByContainer(int width, int height) {
    SetSizePixels(width, height);
    if (control_) control_->UserControl_Resize();
}

// Drops the top byte, so 0xFF102030 reads as 0x102030. An index beyond the surface throws
// std::out_of_range.
uint32_t TestHost::Pixel(int x, int y) const {
    return surface_.at(std::size_t(y) * std::size_t(width_) + std::size_t(x)) & 0xFFFFFF;
}

std::vector<std::string> TestHost::Notices() const {
    std::vector<std::string> out;
    for (const auto& r : log)
        if (r.kind == HostRecord::Notice) out.push_back(r.name);
    return out;
}

std::vector<int32_t> TestHost::EventNumbers() const {
    std::vector<int32_t> out;
    for (const auto& r : log)
        if (r.kind == HostRecord::Event) out.push_back(r.event);
    return out;
}

int TestHost::CountOf(HostRecord::Kind kind) const {
    int n = 0;
    for (const auto& r : log) n += r.kind == kind;
    return n;
}

void TestHost::SetScaleMode(int16_t mode) { scaleMode = mode; }

float TestHost::ScaleWidth() {
    Fail("ScaleWidth");
    return float(width_);
}
float TestHost::ScaleHeight() {
    Fail("ScaleWidth");
    return float(height_);
}

// Every conversion goes through pixels: with twipsPerPixel at 15, 150 twips become 10 pixels,
// which FromPixels turns into the target unit. Position and size units share one factor, and the
// axis flag is ignored, so both axes scale alike.
float TestHost::ToPixels(float v, int16_t unit, bool) const {
    switch (unit) {
    case rt::kUnitPixels: return v;
    case rt::kUnitTwips: return v / twipsPerPixel;
    case rt::kUnitContainerPosition:
    case rt::kUnitContainerSize: return v / containerUnitsPerPixel;
    default: throw rt::RuntimeError(rt::kErrInvalidCall, "TestHost", "Invalid procedure call or argument");
    }
}
float TestHost::FromPixels(float v, int16_t unit, bool) const {
    switch (unit) {
    case rt::kUnitPixels: return v;
    case rt::kUnitTwips: return v * twipsPerPixel;
    case rt::kUnitContainerPosition:
    case rt::kUnitContainerSize: return v * containerUnitsPerPixel;
    default: throw rt::RuntimeError(rt::kErrInvalidCall, "TestHost", "Invalid procedure call or argument");
    }
}

float TestHost::ScaleX(float value, int16_t fromUnit, int16_t toUnit) {
    Fail("ScaleX");
    return FromPixels(ToPixels(value, fromUnit, true), toUnit, true);
}
float TestHost::ScaleY(float value, int16_t fromUnit, int16_t toUnit) {
    Fail("ScaleY");
    return FromPixels(ToPixels(value, fromUnit, false), toUnit, false);
}

void TestHost::Size(float widthTwips, float heightTwips) {
    Fail("Size");
    ++sizeCalls;
    // With acceptsSize off the surface keeps its size, yet the control still gets its resize call
    // and can find its request ignored.
    if (acceptsSize)
        SetSizePixels(int(std::lround(widthTwips / twipsPerPixel)), int(std::lround(heightTwips / twipsPerPixel)));
    if (control_) control_->UserControl_Resize();
}

void TestHost::SetExtenderProperty(const std::string& name, const rt::Variant& value) {
    Fail("Extender");
    ++extenderWrites;
    // The attempt is already counted, so a test can see writes that were refused.
    if (!acceptsExtender) rt::RaiseNoSuchMember("TestHost");
    // The value arrives in container units: at 2 units per pixel, 50 becomes 25 pixels.
    float px = rt::ToSingle(value) / containerUnitsPerPixel;
    if (name == "Width")
        SetSizePixels(int(std::lround(px)), height_);
    else if (name == "Height")
        SetSizePixels(width_, int(std::lround(px)));
    else
        rt::RaiseNoSuchMember("TestHost");
    if (control_) control_->UserControl_Resize();
}

HDC TestHost::hDC() {
    Fail("hDC");
    return dc_;
}

void TestHost::Refresh() {
    Fail("Refresh");
    // Logged before painting, so whatever the paint itself logs comes after this record.
    log.push_back({HostRecord::Paint, "", 0, {}});
    if (control_) control_->UserControl_Paint();
}

void TestHost::SetDrawStyle(int16_t style) {
    drawStyle = style;
    ApplyPen(dc_, drawStyle, foreColor);
}
void TestHost::SetForeColor(int32_t oleColor) {
    foreColor = oleColor;
    ApplyPen(dc_, drawStyle, foreColor);
}

int32_t TestHost::BackColor() {
    Fail("BackColor");
    return backColor_;
}
void TestHost::SetBackColor(int32_t oleColor) {
    Fail("SetBackColor");
    // A refused colour throws before the assignment, so the old one stays.
    if (refusedColors.count(oleColor)) rt::RaiseInvalidPropertyValue("TestHost");
    backColor_ = oleColor;
}
void TestHost::SetBackStyle(int16_t style) { backStyleSet = style; }

HWND TestHost::hWnd() { return window; }

HWND TestHost::TimerHwnd() {
    Fail("TimerHwnd");
    // The window is made on first use and then reused; with timerWindowChanges set, each call
    // makes a new one. Older handles stay alive until the destructor.
    if (timerWindows_.empty() || timerWindowChanges) timerWindows_.push_back(user::CreateWindowHandle());
    return timerWindows_.back();
}

rt::Bool16 TestHost::Enabled() {
    Fail("Enabled");
    return enabled_;
}
void TestHost::SetEnabled(rt::Bool16 enabled) {
    Fail("SetEnabled");
    enabled_ = enabled;
}
rt::ObjectRef TestHost::MouseIcon() {
    Fail("MouseIcon");
    return mouseIcon_;
}
void TestHost::SetMouseIcon(const rt::ObjectRef& picture) {
    Fail("SetMouseIcon");
    mouseIcon_ = picture;
}
int16_t TestHost::MousePointer() {
    Fail("MousePointer");
    return mousePointer_;
}
void TestHost::SetMousePointer(int16_t pointer) {
    Fail("SetMousePointer");
    if (refusedPointers.count(pointer)) rt::RaiseInvalidPropertyValue("TestHost");
    mousePointer_ = pointer;
}

rt::Bool16 TestHost::AmbientUserMode() {
    if (ambientFails) throw rt::RuntimeError(rt::kErrClientSiteNotAvailable, "TestHost", "Client site not available");
    return userMode;
}

void TestHost::PropertyChanged(const std::string& name) {
    Fail("PropertyChanged");
    log.push_back({HostRecord::Notice, name, 0, {}});
}

void TestHost::RaiseEvent(int32_t number, std::span<rt::EventArg> args) {
    // The log gets its own vector of arguments before the handler runs; the handler works on the
    // caller's span, so its changes can reach the caller.
    log.push_back({HostRecord::Event, "", number, std::vector<rt::EventArg>(args.begin(), args.end())});
    if (!onEvent) return;
    try {
        onEvent(number, args);
    } catch (const rt::RuntimeError& e) {
        // The error is recorded and passed on, so the code that raised the event still receives
        // it.
        log.push_back({HostRecord::HandlerError, e.description(), number, {}, e.number()});
        throw;
    }
}

void TestHost::AsyncRead(const std::string& target, int32_t asyncType, const std::string& propertyName,
                         int32_t options) {
    Fail("AsyncRead");
    asyncReads.push_back({target, propertyName, asyncType, options});
    // One reader serves all reads and is made by the first. Its callbacks look up control_ when
    // they run and do nothing if none is set.
    if (!reader_)
        reader_ = std::make_unique<net::AsyncReader>(
            [this](rt::AsyncProperty& p) {
                if (control_) control_->UserControl_AsyncReadProgress(p);
            },
            [this](rt::AsyncProperty& p) {
                if (control_) control_->UserControl_AsyncReadComplete(p);
            });
    reader_->Start(target, asyncType, propertyName, options);
}

void TestHost::CancelAsyncRead(const std::string& propertyName) {
    // Marks every recorded read of this name, including ones already finished. The reader may not
    // exist yet if nothing was read.
    for (auto& a : asyncReads)
        if (a.property == propertyName) a.cancelled = true;
    if (reader_) reader_->Cancel(propertyName);
}

}  // namespace testing_support
