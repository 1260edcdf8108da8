// A backend without a screen, for tests: a fixed screen size, scripted input, and the last
// presented frame kept for reading apart from the back buffer, so that a test sees only
// what was presented.
#pragma once

#include <deque>
#include <vector>

#include "platform/display/display.h"

namespace display {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(int width = 1920, int height = 1080)
        : width_(width), height_(height), back_(std::size_t(width) * std::size_t(height), 0) {}

    int ScreenWidth() const override { return width_; }
    int ScreenHeight() const override { return height_; }
    void Open(const WindowSettings& settings) override;
    Surface BackBuffer() override { return {back_.data(), width_, height_, width_}; }
    void Present(std::span<const Rect> dirty) override;
    // Never waits: the tests move time by hand.
    bool NextInput(int64_t timeoutMs, InputEvent& event) override;
    void SetCursorVisible(bool visible) override { cursorVisible_ = visible; }
    void Close() override { open_ = false; }

    // ---- Scripted input, delivered in order ----
    void Push(const InputEvent& event) { queue_.push_back(event); }
    void PushKey(int16_t keyCode, int16_t character);  // KeyDown, KeyPress (when character != 0), KeyUp
    void PushMouseMove(int x, int y, int16_t buttons = 0);
    void PushClick(int x, int y, int16_t button = kLeftButton);  // down, up
    std::size_t PendingInput() const { return queue_.size(); }

    // ---- What was shown ----
    bool IsOpen() const { return open_; }
    const WindowSettings& Settings() const { return settings_; }
    bool CursorVisible() const { return cursorVisible_; }
    int PresentCount() const { return presents_; }
    const std::vector<Rect>& LastDirty() const { return lastDirty_; }
    // The last presented frame, 0x00RRGGBB, rows top-down, ScreenWidth() wide.
    const std::vector<uint32_t>& Frame() const { return frame_; }
    uint32_t Pixel(int x, int y) const {
        return frame_.at(std::size_t(y) * std::size_t(width_) + std::size_t(x)) & 0xFFFFFF;
    }

private:
    int width_, height_;
    bool open_ = false;
    bool cursorVisible_ = true;
    int presents_ = 0;
    WindowSettings settings_;
    std::deque<InputEvent> queue_;
    std::vector<uint32_t> back_;
    std::vector<uint32_t> frame_;
    std::vector<Rect> lastDirty_;
};

}  // namespace display
