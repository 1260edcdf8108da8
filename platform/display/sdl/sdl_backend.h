// The real window, through SDL2: borderless at the display's size, kept out of the task
// bar, the back buffer shown through a streaming texture on a software renderer (and, once
// the window is open, drawn straight into the texture's own memory), input
// turned into the run time's events, message boxes shown modally.
#pragma once

#include <memory>

#include "platform/display/display.h"

namespace display {

class SdlBackend : public Backend {
public:
    // Initialises SDL's video; throws std::runtime_error when there is no display.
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
    // Makes the texture's locked memory the back buffer, where a lock keeps it.
    void DrawIntoTexture();
    // Copies the texture to the window and shows it.
    void ShowTexture();

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace display
