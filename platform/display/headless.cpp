/*
 * Keeps the window in memory: drawing goes into back_, Present copies its dirty parts to frame_,
 * and input is taken from queue_ in order.
 */
#include "platform/display/headless.h"

#include <algorithm>

namespace display {

void HeadlessBackend::Open(const WindowSettings& settings) {
    settings_ = settings;
    open_ = true;
    frame_.assign(std::size_t(width_) * std::size_t(height_), 0);
}

void HeadlessBackend::Present(std::span<const Rect> dirty) {
    ++presents_;
    // Kept as passed in, before the clipping below.
    lastDirty_.assign(dirty.begin(), dirty.end());
    // Without a prior Open the frame starts as zeros, so pixels outside the dirty rectangles read
    // 0.
    if (frame_.empty()) frame_.assign(std::size_t(width_) * std::size_t(height_), 0);
    const Rect screen{0, 0, width_, height_};
    for (const Rect& d : dirty) {
        // Clipping keeps the row copies inside both buffers: at width 100, x = 90 with w = 20
        // copies 10 pixels.
        Rect r = Intersect(d, screen);
        for (int y = r.y; y < r.y + r.h; ++y)
            std::copy_n(back_.begin() + std::ptrdiff_t(y) * width_ + r.x, r.w,
                        frame_.begin() + std::ptrdiff_t(y) * width_ + r.x);
    }
}

// The timeout is ignored: an empty queue returns false at once, even for -1, and leaves event
// unchanged.
bool HeadlessBackend::NextInput(int64_t, InputEvent& event) {
    if (queue_.empty()) return false;
    event = queue_.front();
    queue_.pop_front();
    return true;
}

void HeadlessBackend::PushKey(int16_t keyCode, int16_t character) {
    Push({InputEvent::KeyDown, keyCode, 0, 0, 0, 0});
    // Character 0 stands for a key that types nothing, so no KeyPress comes between down and up.
    if (character) Push({InputEvent::KeyPress, character, 0, 0, 0, 0});
    Push({InputEvent::KeyUp, keyCode, 0, 0, 0, 0});
}

void HeadlessBackend::PushMouseMove(int x, int y, int16_t buttons) {
    Push({InputEvent::MouseMove, 0, 0, buttons, x, y});
}

void HeadlessBackend::PushClick(int x, int y, int16_t button) {
    Push({InputEvent::MouseDown, 0, 0, button, x, y});
    Push({InputEvent::MouseUp, 0, 0, button, x, y});
}

}  // namespace display
