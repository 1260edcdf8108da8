// What a user control relies on of its host: the container that gives it an area, a device
// context, units, ambient properties, property bags and events.
//
// Two hosts implement it: the forms run time of the program and the test host under tests/.
// Any member may fail; a failure is a RuntimeError of the calling member.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/runtime/events.h"
#include "platform/runtime/handles.h"
#include "platform/runtime/property_bag.h"
#include "platform/runtime/variant.h"

namespace rt {

// Unit codes of ScaleX/ScaleY.
enum ScaleUnit : int16_t {
    kUnitTwips = 1,
    kUnitPixels = 3,
    kUnitContainerPosition = 9,
    kUnitContainerSize = 10,
};

// Back styles of SetBackStyle, and of a control's own BackStyle.
enum BackStyleCode : int16_t {
    kBackStyleTransparent = 0,
    kBackStyleOpaque = 1,
};
inline constexpr int16_t kDrawStyleDot = 2;    // SetDrawStyle: dotted lines
inline constexpr int16_t kHitResultHit = 3;    // UserControl_HitTest: the point hits the control
inline constexpr int16_t kPointerDefault = 0;  // SetMousePointer: the container's own pointer

// Asynchronous reads. The one read type: the download arrives as a byte array. The one
// option: when the read fails, the copy kept from an earlier download of the same location
// is delivered instead.
inline constexpr int32_t kAsyncTypeByteArray = 2;
inline constexpr int32_t kAsyncReadCachedOnFailure = 0x80000;

// Status codes of a read's notifications.
enum AsyncStatus : int32_t {
    kAsyncStatusFailed = 0,     // the read failed; nothing usable was downloaded
    kAsyncStatusReceiving = 1,  // progress: bytes are arriving
    kAsyncStatusComplete = 2,   // the whole download is here
    kAsyncStatusFromCache = 3,  // the read failed and the cached copy is here instead
};

// What an asynchronous read hands back: the downloaded value, the name the read was
// started under, the byte count and a status code (0 = failed). In a progress notification
// Value is empty and BytesMax counts the bytes received so far.
struct AsyncProperty {
    ByteArray Value;
    std::string PropertyName;
    int32_t BytesMax = 0;
    int32_t StatusCode = 0;
};

class UserControlHost : public EventSink {
public:
    // Units. ScaleMode 3 makes the control's own units pixels; ScaleWidth and ScaleHeight
    // give its inner size in those units.
    virtual void SetScaleMode(int16_t mode) = 0;
    virtual float ScaleWidth() = 0;
    virtual float ScaleHeight() = 0;
    virtual float ScaleX(float value, int16_t fromUnit, int16_t toUnit) = 0;
    virtual float ScaleY(float value, int16_t fromUnit, int16_t toUnit) = 0;

    // Size in twips; raises the control's Resize before it returns.
    virtual void Size(float widthTwips, float heightTwips) = 0;
    // A late-bound property write on the extender ("Width", "Height" in container size
    // units); raises the control's Resize before it returns.
    virtual void SetExtenderProperty(const std::string& name, const Variant& value) = 0;

    // Drawing. hDC is drawable during Paint; Refresh runs the control's Paint before it
    // returns.
    virtual HDC hDC() = 0;
    virtual void Refresh() = 0;
    virtual void SetDrawStyle(int16_t style) = 0;
    virtual void SetForeColor(int32_t oleColor) = 0;
    virtual int32_t BackColor() = 0;
    virtual void SetBackColor(int32_t oleColor) = 0;
    virtual void SetBackStyle(int16_t style) = 0;  // a BackStyleCode

    // Windows: the control's own window (0 when it has none) and the window that the
    // control's timers are bound to, a real window that outlives them.
    virtual HWND hWnd() = 0;
    virtual HWND TimerHwnd() = 0;

    // Kept by the host.
    virtual Bool16 Enabled() = 0;
    virtual void SetEnabled(Bool16 enabled) = 0;
    virtual ObjectRef MouseIcon() = 0;
    virtual void SetMouseIcon(const ObjectRef& picture) = 0;
    virtual int16_t MousePointer() = 0;
    virtual void SetMousePointer(int16_t pointer) = 0;

    // Ambient.UserMode: True when a host runs the control, False in a design environment.
    virtual Bool16 AmbientUserMode() = 0;

    // Tells the host that a persisted property changed, under its public name.
    virtual void PropertyChanged(const std::string& name) = 0;

    // Asynchronous reads, named by property: type kAsyncTypeByteArray; options
    // kAsyncReadCachedOnFailure. Progress and completion arrive later as notifications of
    // the control, on the user-interface thread between other messages, never inside
    // AsyncRead; a read that fails reports a progress of status 0 and, unless the control
    // cancels it then, a completion of status 0. A cancelled read reports nothing more.
    virtual void AsyncRead(const std::string& target, int32_t asyncType, const std::string& propertyName,
                           int32_t options) = 0;
    virtual void CancelAsyncRead(const std::string& propertyName) = 0;
};

// The notifications a host sends to its user control, in the class's order.
class UserControlEvents {
public:
    virtual ~UserControlEvents() = default;
    virtual void UserControl_AsyncReadComplete(AsyncProperty& property) = 0;
    virtual void UserControl_AsyncReadProgress(AsyncProperty& property) = 0;
    virtual void UserControl_Hide() = 0;
    virtual void UserControl_HitTest(float x, float y, int16_t& hitResult) = 0;
    virtual void UserControl_Click() = 0;
    virtual void UserControl_MouseDown(int16_t button, int16_t shift, float x, float y) = 0;
    virtual void UserControl_MouseMove(int16_t button, int16_t shift, float x, float y) = 0;
    virtual void UserControl_MouseUp(int16_t button, int16_t shift, float x, float y) = 0;
    virtual void UserControl_Paint() = 0;
    virtual void UserControl_Initialize() = 0;
    virtual void UserControl_Terminate() = 0;
    virtual void UserControl_ReadProperties(PropertyBag& bag) = 0;
    virtual void UserControl_WriteProperties(PropertyBag& bag) = 0;
    virtual void UserControl_Resize() = 0;
    virtual void UserControl_Show() = 0;
};

}  // namespace rt
