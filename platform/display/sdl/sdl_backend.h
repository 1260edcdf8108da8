// The real window, through SDL2: borderless at the display's size (full screen and above
// other windows when maximised), kept out of the task bar, the back buffer drawn straight
// into the window's own surface and only the dirty rectangles handed to the window system,
// the keyboard taken back when another window took it, input turned into the run time's
// events, message boxes shown modally. Software only: no renderer, no OpenGL.
#pragma once

#include <memory>

#include "platform/display/display.h"

namespace display {

class SdlBackend : public Backend {
public:
    // Initialises SDL's video with the drivers of the displays that DISPLAY and
    // WAYLAND_DISPLAY name; throws std::runtime_error, saying what was tried, when there is
    // no display. The drivers' own messages are kept off the standard error.
    SdlBackend();
    ~SdlBackend() override;

    int ScreenWidth() const override;
    int ScreenHeight() const override;
    void Open(const WindowSettings& settings) override;
    Surface BackBuffer() override;
    void Present(std::span<const Rect> dirty) override;
    bool NextInput(int64_t timeoutMs, InputEvent& event) override;
    void SetCursorVisible(bool visible) override;
    void Close() override;

private:
    // Turns one SDL event into the run time's; false for events it has no use for.
    bool Translate(const void* sdlEvent, InputEvent& event);
    void WindowEvent(uint8_t what);
    // Takes the window's surface, as the back buffer where its format and size allow;
    // DetachSurface moves what was drawn back into memory of our own first.
    void AttachSurface();
    void DetachSurface();
    // After the window's size changed: the new surface, shown whole.
    void ResizeSurface();
    // A rectangle of the staging buffer into the surface's own format.
    void ConvertIntoSurface(const Rect& r);
    void RegainKeyboardIfDue();

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace display
