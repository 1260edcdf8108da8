// Where windows become pixels: the backend a forms run time draws through.
//
// A backend opens one top-level window, shows a 32-bit back buffer in it (0x00RRGGBB, rows
// top-down), reports the user's input as events and shows or hides the mouse cursor. The
// backend owns the back buffer's memory, so that it can be the very memory the window is
// shown from and presenting copies nothing of its own; the forms run time draws into it and
// runs the loop; the backend never draws by itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace display {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};
// The smallest rectangle that holds both (an empty one adds nothing).
Rect Union(const Rect& a, const Rect& b);
Rect Intersect(const Rect& a, const Rect& b);

// Memory of 32-bit pixels: width x height, rows top-down, stride pixels apart.
struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int stride = 0;
};

struct WindowSettings {
    std::string caption;
    bool borderless = false;
    bool maximised = false;
    bool showInTaskbar = true;
};

// Mouse buttons as the forms run time numbers them.
inline constexpr int16_t kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;
// Shift states.
inline constexpr int16_t kShiftMask = 1, kCtrlMask = 2, kAltMask = 4;

struct InputEvent {
    enum Kind { KeyDown, KeyUp, KeyPress, MouseMove, MouseDown, MouseUp, Close } kind = Close;
    int16_t keyCode = 0;  // KeyDown, KeyUp: virtual key code; KeyPress: the character
    int16_t shift = 0;
    int16_t button = 0;  // MouseDown, MouseUp: the button; MouseMove: the buttons held
    int x = 0, y = 0;    // pixels of the window's client area
};

class Backend {
public:
    virtual ~Backend() = default;
    // The size in pixels the window takes when maximised: the display's.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // Opens the window; the first Present shows it.
    virtual void Open(const WindowSettings& settings) = 0;
    // The back buffer, of the screen's size; what is drawn into it stays until it is drawn
    // over. Its memory may move only when Open, Close or NextInput is called (the window
    // brings memory of its own, anew when its size changes), and what was drawn moves with
    // it.
    virtual Surface BackBuffer() = 0;
    // Shows the back buffer; only the dirty rectangles need to have changed since the last
    // call.
    virtual void Present(std::span<const Rect> dirty) = 0;
    // The next input event: waits up to timeoutMs (-1 = until one arrives, 0 = poll).
    // Returns false when none arrived in time.
    virtual bool NextInput(int64_t timeoutMs, InputEvent& event) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void Close() = 0;
};

}  // namespace display
