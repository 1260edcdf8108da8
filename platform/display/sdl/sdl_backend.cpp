#include "platform/display/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/user/timers.h"
#include "platform/user/user.h"

namespace display {

struct SdlBackend::State {
    int width = 0, height = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // The back buffer while there is no window, and for good where a texture's locked
    // memory is not the texture's own (then presenting uploads the dirty rectangles).
    std::vector<uint32_t> staging;
    // The texture's own memory, locked for drawing between presents: on the software
    // renderer a lock hands out the texture's pixels themselves, so drawing into them
    // leaves nothing to upload.
    bool drawsIntoTexture = false;
    uint32_t* texturePixels = nullptr;
    int textureStride = 0;
    // Where the pointer was last seen: X reports a motion when the window appears under a
    // pointer that did not move, which is no movement of the user's.
    int pointerX = -1, pointerY = -1;
};

namespace {

// Virtual key codes as the forms run time's key handlers expect them.
int16_t VirtualKey(SDL_Keycode key) {
    if (key >= 'a' && key <= 'z') return int16_t(key - 'a' + 'A');
    if ((key >= '0' && key <= '9') || key == ' ') return int16_t(key);
    switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    case SDLK_LALT:
    case SDLK_RALT: return 0x12;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_DELETE: return 0x2E;
    default:
        if (key >= SDLK_F1 && key <= SDLK_F12) return int16_t(0x70 + (key - SDLK_F1));
        return int16_t(key & 0xFF);
    }
}

// The character a key types, 0 for keys that type none.
int16_t Character(SDL_Keycode key, uint16_t mod) {
    if (key >= 32 && key < 127) {
        if ((mod & KMOD_SHIFT) && key >= 'a' && key <= 'z') return int16_t(key - 'a' + 'A');
        return int16_t(key);
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return 13;
    if (key == SDLK_ESCAPE) return 27;
    if (key == SDLK_BACKSPACE) return 8;
    if (key == SDLK_TAB) return 9;
    return 0;
}

int16_t ShiftState(uint16_t mod) {
    return int16_t(((mod & KMOD_SHIFT) ? kShiftMask : 0) | ((mod & KMOD_CTRL) ? kCtrlMask : 0) |
                   ((mod & KMOD_ALT) ? kAltMask : 0));
}

int16_t Button(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return kLeftButton;
    case SDL_BUTTON_RIGHT: return kRightButton;
    case SDL_BUTTON_MIDDLE: return kMiddleButton;
    default: return 0;
    }
}

int16_t Buttons(uint32_t state) {
    return int16_t(((state & SDL_BUTTON_LMASK) ? kLeftButton : 0) | ((state & SDL_BUTTON_RMASK) ? kRightButton : 0) |
                   ((state & SDL_BUTTON_MMASK) ? kMiddleButton : 0));
}

// Modal over the window, which covers the whole screen and would hide a box of its own.
int ShowMessageBox(const user::MessageBoxCall& call, SDL_Window* owner) {
    uint32_t flags = (call.flags & user::MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, call.caption.c_str(), call.text.c_str(), owner);
    return user::IDOK;
}

uint32_t* LockWhole(SDL_Texture* texture, int& stride) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0 || pitch % 4 != 0) return nullptr;
    stride = pitch / 4;
    return static_cast<uint32_t*>(pixels);
}

// Whether a lock hands out the texture's own memory, unchanged from the last lock. Where it
// does not, a lock's memory holds nothing of what was drawn before and cannot be drawn into
// across presents.
bool LockKeepsPixels(SDL_Texture* texture) {
    int stride = 0;
    uint32_t* first = LockWhole(texture, stride);
    if (!first) return false;
    constexpr uint32_t kMark = 0x00A5C3E1;
    first[0] = kMark;
    SDL_UnlockTexture(texture);
    uint32_t* again = LockWhole(texture, stride);
    const bool kept = again == first && again[0] == kMark;
    if (again) SDL_UnlockTexture(texture);
    return kept;
}

void CopyRows(const uint32_t* from, int fromStride, uint32_t* to, int toStride, int width, int height) {
    for (int y = 0; y < height; ++y)
        std::copy_n(from + std::ptrdiff_t(y) * fromStride, width, to + std::ptrdiff_t(y) * toStride);
}

}  // namespace

SdlBackend::SdlBackend() : state_(std::make_unique<State>()) {
    // Software only: no OpenGL, not even a software one, behind the window surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("no display: ") + SDL_GetError());
    // Without a real display SDL falls back to drivers that show nothing and never deliver
    // input; a saver there would run unseen for ever.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        SDL_Quit();
        throw std::runtime_error("no display to show the window on (video driver " + driver + ")");
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        SDL_Quit();
        throw std::runtime_error(std::string("no display mode: ") + SDL_GetError());
    }
    state_->width = mode.w;
    state_->height = mode.h;
    state_->staging.assign(std::size_t(mode.w) * std::size_t(mode.h), 0);
    State* state = state_.get();
    user::SetMessageBoxPresenter(
        [state](const user::MessageBoxCall& call) { return ShowMessageBox(call, state->window); });
    // A message posted from another thread ends a wait in NextInput with an event that
    // Translate ignores. The first registered number is SDL_USEREVENT itself, which carries
    // typed characters, so the second is ours.
    const uint32_t first = SDL_RegisterEvents(2);
    if (first != uint32_t(-1))
        user::SetWakeHook([type = first + 1] {
            SDL_Event wake{};
            wake.type = type;
            SDL_PushEvent(&wake);  // safe from any thread
        });
}

SdlBackend::~SdlBackend() {
    user::SetWakeHook(nullptr);
    Close();
    user::SetMessageBoxPresenter(nullptr);
    SDL_Quit();
}

int SdlBackend::ScreenWidth() const { return state_->width; }
int SdlBackend::ScreenHeight() const { return state_->height; }

void SdlBackend::Open(const WindowSettings& settings) {
    if (state_->window) return;
    uint32_t flags = SDL_WINDOW_SHOWN;
    if (settings.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (!settings.showInTaskbar) flags |= SDL_WINDOW_SKIP_TASKBAR;
    // Maximised and borderless: the window covers the display from its top-left corner.
    state_->window = SDL_CreateWindow(settings.caption.c_str(), 0, 0, state_->width, state_->height, flags);
    if (!state_->window) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
    state_->renderer = SDL_CreateRenderer(state_->window, -1, SDL_RENDERER_SOFTWARE);
    if (!state_->renderer) throw std::runtime_error(std::string("no renderer: ") + SDL_GetError());
    state_->texture = SDL_CreateTexture(state_->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                        state_->width, state_->height);
    if (!state_->texture) throw std::runtime_error(std::string("no texture: ") + SDL_GetError());
    DrawIntoTexture();
    SDL_RaiseWindow(state_->window);
    SDL_GetGlobalMouseState(&state_->pointerX, &state_->pointerY);
}

void SdlBackend::DrawIntoTexture() {
    State& s = *state_;
    if (!LockKeepsPixels(s.texture)) return;
    s.texturePixels = LockWhole(s.texture, s.textureStride);
    if (!s.texturePixels) return;
    s.drawsIntoTexture = true;
    CopyRows(s.staging.data(), s.width, s.texturePixels, s.textureStride, s.width, s.height);
    std::vector<uint32_t>().swap(s.staging);
}

Surface SdlBackend::BackBuffer() {
    State& s = *state_;
    if (s.drawsIntoTexture) return {s.texturePixels, s.width, s.height, s.textureStride};
    return {s.staging.data(), s.width, s.height, s.width};
}

void SdlBackend::Present(std::span<const Rect> dirty) {
    State& s = *state_;
    if (!s.texture) return;
    if (!s.drawsIntoTexture) {
        const Rect screen{0, 0, s.width, s.height};
        for (const Rect& d : dirty) {
            Rect r = Intersect(d, screen);
            if (r.Empty()) continue;
            SDL_Rect sr{r.x, r.y, r.w, r.h};
            SDL_UpdateTexture(s.texture, &sr, s.staging.data() + std::ptrdiff_t(r.y) * s.width + r.x, s.width * 4);
        }
    }
    ShowTexture();
}

void SdlBackend::ShowTexture() {
    State& s = *state_;
    if (s.drawsIntoTexture) SDL_UnlockTexture(s.texture);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
    if (!s.drawsIntoTexture) return;
    int stride = 0;
    // The forms hold the address between presents; the check at Open promised it stays.
    if (LockWhole(s.texture, stride) != s.texturePixels || stride != s.textureStride)
        throw std::runtime_error("the window's texture moved while it was drawn into");
}

namespace {

bool WaitForEvent(int64_t timeoutMs, SDL_Event& e) {
    if (timeoutMs < 0) return SDL_WaitEvent(&e) != 0;
    if (timeoutMs == 0) return SDL_PollEvent(&e) != 0;
    return SDL_WaitEventTimeout(&e, int(std::min<int64_t>(timeoutMs, 1 << 30))) != 0;
}

InputEvent KeyEvent(const SDL_KeyboardEvent& key) {
    InputEvent event{key.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp, VirtualKey(key.keysym.sym),
                     ShiftState(key.keysym.mod)};
    // The character a key types follows its key-down as an event of its own.
    if (key.type == SDL_KEYDOWN)
        if (int16_t ch = Character(key.keysym.sym, key.keysym.mod)) {
            SDL_Event typed{};
            typed.type = SDL_USEREVENT;
            typed.user.code = ch;
            SDL_PushEvent(&typed);
        }
    return event;
}

InputEvent ButtonEvent(const SDL_MouseButtonEvent& b) {
    return {b.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown : InputEvent::MouseUp,
            0,
            ShiftState(uint16_t(SDL_GetModState())),
            Button(b.button),
            b.x,
            b.y};
}

InputEvent MotionEvent(const SDL_MouseMotionEvent& m) {
    return {InputEvent::MouseMove, 0, ShiftState(uint16_t(SDL_GetModState())), Buttons(m.state), m.x, m.y};
}

}  // namespace

bool SdlBackend::NextInput(int64_t timeoutMs, InputEvent& event) {
    SDL_Event e;
    while (WaitForEvent(timeoutMs, e)) {
        if (Translate(&e, event)) return true;
        // An event of no interest (a wake-up among them): look again without waiting, so
        // that the loop runs what was posted and works out its next wait afresh.
        timeoutMs = 0;
    }
    return false;
}

bool SdlBackend::Translate(const void* sdlEvent, InputEvent& event) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
    case SDL_QUIT: event = {InputEvent::Close}; return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: event = KeyEvent(e.key); return true;
    case SDL_USEREVENT: event = {InputEvent::KeyPress, int16_t(e.user.code)}; return true;
    case SDL_MOUSEMOTION:
        if (e.motion.x == state_->pointerX && e.motion.y == state_->pointerY) return false;
        state_->pointerX = e.motion.x;
        state_->pointerY = e.motion.y;
        event = MotionEvent(e.motion);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: event = ButtonEvent(e.button); return true;
    case SDL_WINDOWEVENT:
        // The software renderer keeps the texture: an expose needs only a fresh present.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED && state_->texture) ShowTexture();
        return false;
    default: return false;
    }
}

void SdlBackend::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void SdlBackend::Close() {
    State& s = *state_;
    if (s.drawsIntoTexture) {
        // The back buffer outlives the window: what was drawn moves back to memory of our own.
        s.staging.assign(std::size_t(s.width) * std::size_t(s.height), 0);
        CopyRows(s.texturePixels, s.textureStride, s.staging.data(), s.width, s.width, s.height);
        SDL_UnlockTexture(s.texture);
        s.drawsIntoTexture = false;
        s.texturePixels = nullptr;
    }
    if (s.texture) SDL_DestroyTexture(s.texture);
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s.texture = nullptr;
    s.renderer = nullptr;
    s.window = nullptr;
}

}  // namespace display
