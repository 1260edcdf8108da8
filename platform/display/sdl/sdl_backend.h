// The real window, through SDL2: borderless at the display's size, kept out of the task
// bar, the back buffer shown through a streaming texture on a software renderer, input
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
    void Present(const uint32_t* pixels, int width, int height, int stride, std::span<const Rect> dirty) override;
    bool NextInput(int64_t timeoutMs, InputEvent& event) override;
    void SetCursorVisible(bool visible) override;
    void Close() override;

private:
    // Turns one SDL event into the run time's; false for events it has no use for.
    bool Translate(const void* sdlEvent, InputEvent& event);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace display
