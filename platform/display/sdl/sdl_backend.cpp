#include "platform/display/sdl/sdl_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/user/timers.h"
#include "platform/user/user.h"

namespace display {

struct SdlBackend::State {
    int width = 0, height = 0;
    SDL_Window* window = nullptr;
    // The window's own surface (on X11 the shared-memory image the server copies from). Where
    // it is 32-bit 0x00RRGGBB of the screen's size it is the back buffer itself, and
    // presenting copies nothing of ours: the window system takes the dirty rectangles from it.
    SDL_Surface* surface = nullptr;
    bool drawsIntoSurface = false;
    // The back buffer while there is no window, and where the window's surface cannot be
    // drawn into (then presenting converts the dirty rectangles into it).
    std::vector<uint32_t> staging;
    // The rectangles of the last present, kept so that a frame allocates nothing.
    std::vector<SDL_Rect> presented;
    // The full-screen state is asked for once the first frame is shown: SDL waits about
    // 100 ms for the window manager's answer when it makes a window full screen.
    bool fullScreenPending = false;
    // The keyboard: when another window takes it, the window takes it back shortly after,
    // and again every so often while it is still elsewhere (SDL ticks, ms).
    bool focusLost = false;
    uint64_t regainAt = 0;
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

void CopyRows(const uint32_t* from, int fromStride, uint32_t* to, int toStride, int width, int height) {
    for (int y = 0; y < height; ++y)
        std::copy_n(from + std::ptrdiff_t(y) * fromStride, width, to + std::ptrdiff_t(y) * toStride);
}

uint32_t* SurfacePixels(SDL_Surface* surface) { return static_cast<uint32_t*>(surface->pixels); }

// A delay after the keyboard went elsewhere before it is taken back (the window manager
// first finishes giving it to the new window), and the pause between later tries.
constexpr uint64_t kRegainDelayMs = 100, kRegainRetryMs = 500;

// The video drivers of the displays this session names. Without a usable one SDL would go
// on to drivers that print complaints of their own (Wayland's about XDG_RUNTIME_DIR) or that
// show nothing at all.
struct Drivers {
    std::string names;  // as SDL takes them: "x11,wayland"
    std::string tried;  // as the user reads them: "x11 on DISPLAY=:0"
};

Drivers DisplayDrivers() {
    Drivers d;
    auto add = [&d](const char* driver, const char* variable) {
        const char* value = std::getenv(variable);
        if (!value || !*value) return;
        d.names += (d.names.empty() ? "" : ",") + std::string(driver);
        d.tried += (d.tried.empty() ? "" : ", ") + std::string(driver) + " on " + variable + "=" + value;
    };
    add("x11", "DISPLAY");
    add("wayland", "WAYLAND_DISPLAY");
    return d;
}

// Keeps what a library writes to the standard error away from the user for the length of a
// scope: the video drivers report their own failures there, and ours says it once.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ < 0 || sink < 0 || dup2(sink, STDERR_FILENO) < 0) Restore();
        if (sink >= 0) close(sink);
    }
    ~QuietStderr() { Restore(); }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    int saved_;
};

}  // namespace

SdlBackend::SdlBackend() : state_(std::make_unique<State>()) {
    // Software only: no OpenGL, not even a software one, behind the window surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    const Drivers drivers = DisplayDrivers();
    if (drivers.names.empty())
        throw std::runtime_error("no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.names.c_str());  // SDL_VIDEODRIVER, when set, still wins
    int failed = 0;
    {
        QuietStderr quiet;
        failed = SDL_Init(SDL_INIT_VIDEO);
    }
    if (failed != 0) throw std::runtime_error("no display to open (tried " + drivers.tried + "): " + SDL_GetError());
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
    State& s = *state_;
    if (s.window) return;
    uint32_t flags = SDL_WINDOW_SHOWN;
    if (settings.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (!settings.showInTaskbar) flags |= SDL_WINDOW_SKIP_TASKBAR;
    // Maximised and borderless is full screen: under a window manager the window takes the
    // full-screen state, which covers panels, and stays above other windows.
    s.fullScreenPending = settings.borderless && settings.maximised;
    if (s.fullScreenPending) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    s.window = SDL_CreateWindow(settings.caption.c_str(), 0, 0, s.width, s.height, flags);
    if (!s.window) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
    AttachSurface();
    SDL_RaiseWindow(s.window);
    // Where no window manager hands out the keyboard, the window takes it itself.
    SDL_SetWindowInputFocus(s.window);
    SDL_GetGlobalMouseState(&s.pointerX, &s.pointerY);
}

void SdlBackend::AttachSurface() {
    State& s = *state_;
    SDL_Surface* surface = SDL_GetWindowSurface(s.window);
    if (!surface) throw std::runtime_error(std::string("no window surface: ") + SDL_GetError());
    s.surface = surface;
    const bool fits = surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->w == s.width &&
                      surface->h == s.height && surface->pitch % 4 == 0 && !SDL_MUSTLOCK(surface);
    if (!fits) {
        s.staging.resize(std::size_t(s.width) * std::size_t(s.height), 0);
        return;
    }
    // What was drawn so far moves into the window's memory, which is the back buffer from now on.
    CopyRows(s.staging.data(), s.width, SurfacePixels(surface), surface->pitch / 4, s.width, s.height);
    std::vector<uint32_t>().swap(s.staging);
    s.drawsIntoSurface = true;
}

void SdlBackend::DetachSurface() {
    State& s = *state_;
    if (s.drawsIntoSurface) {
        s.staging.assign(std::size_t(s.width) * std::size_t(s.height), 0);
        CopyRows(SurfacePixels(s.surface), s.surface->pitch / 4, s.staging.data(), s.width, s.width, s.height);
        s.drawsIntoSurface = false;
    }
    s.surface = nullptr;
}

Surface SdlBackend::BackBuffer() {
    State& s = *state_;
    if (s.drawsIntoSurface) return {SurfacePixels(s.surface), s.width, s.height, s.surface->pitch / 4};
    return {s.staging.data(), s.width, s.height, s.width};
}

void SdlBackend::Present(std::span<const Rect> dirty) {
    State& s = *state_;
    if (!s.surface) return;
    std::vector<SDL_Rect>& rects = s.presented;
    rects.clear();
    for (const Rect& d : dirty) {
        const Rect r = Intersect(d, {0, 0, std::min(s.width, s.surface->w), std::min(s.height, s.surface->h)});
        if (r.Empty()) continue;
        if (!s.drawsIntoSurface) ConvertIntoSurface(r);
        rects.push_back({r.x, r.y, r.w, r.h});
    }
    if (!rects.empty() && SDL_UpdateWindowSurfaceRects(s.window, rects.data(), int(rects.size())) != 0)
        // The surface went stale (the window's size changed before its event came): take the
        // new one and show all of it.
        ResizeSurface();
    if (s.fullScreenPending) {
        s.fullScreenPending = false;
        // Should the state bring a new size, its event or the next present's failure brings
        // the new surface.
        SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

void SdlBackend::ConvertIntoSurface(const Rect& r) {
    State& s = *state_;
    if (r.Empty()) return;
    uint8_t* to = static_cast<uint8_t*>(s.surface->pixels) + std::ptrdiff_t(r.y) * s.surface->pitch +
                  std::ptrdiff_t(r.x) * s.surface->format->BytesPerPixel;
    SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, s.staging.data() + std::ptrdiff_t(r.y) * s.width + r.x,
                      s.width * 4, s.surface->format->format, to, s.surface->pitch);
}

void SdlBackend::ResizeSurface() {
    State& s = *state_;
    if (!s.window) return;
    DetachSurface();
    AttachSurface();
    if (!s.drawsIntoSurface)
        ConvertIntoSurface(Intersect({0, 0, s.width, s.height}, {0, 0, s.surface->w, s.surface->h}));
    SDL_UpdateWindowSurface(s.window);
}

void SdlBackend::RegainKeyboardIfDue() {
    State& s = *state_;
    if (!s.focusLost || !s.window || SDL_GetTicks64() < s.regainAt) return;
    SDL_RaiseWindow(s.window);          // above, and asks the window manager to activate it
    SDL_SetWindowInputFocus(s.window);  // the server's focus, whatever the window manager does
    s.regainAt = SDL_GetTicks64() + kRegainRetryMs;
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
    const State& s = *state_;
    constexpr uint64_t kNever = UINT64_MAX;
    uint64_t deadline = timeoutMs < 0 ? kNever : SDL_GetTicks64() + uint64_t(timeoutMs);
    SDL_Event e;
    for (;;) {
        RegainKeyboardIfDue();
        // The wait ends at the caller's deadline, or earlier to take the keyboard back.
        const uint64_t until = s.focusLost ? std::min(deadline, s.regainAt) : deadline;
        const uint64_t now = SDL_GetTicks64();
        const int64_t wait = until == kNever ? -1 : until > now ? int64_t(until - now) : 0;
        if (!WaitForEvent(wait, e)) {
            if (deadline != kNever && SDL_GetTicks64() >= deadline) return false;
            continue;
        }
        if (Translate(&e, event)) return true;
        // An event of no interest (a wake-up among them): look again without waiting, so
        // that the loop runs what was posted and works out its next wait afresh.
        deadline = SDL_GetTicks64();
    }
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
    case SDL_WINDOWEVENT: WindowEvent(e.window.event); return false;
    default: return false;
    }
}

void SdlBackend::WindowEvent(uint8_t what) {
    State& s = *state_;
    switch (what) {
    // The surface keeps what was drawn: an expose needs only a fresh present.
    case SDL_WINDOWEVENT_EXPOSED:
        if (s.surface) SDL_UpdateWindowSurface(s.window);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: ResizeSurface(); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        s.focusLost = true;
        s.regainAt = SDL_GetTicks64() + kRegainDelayMs;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: s.focusLost = false; break;
    default: break;
    }
}

void SdlBackend::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void SdlBackend::Close() {
    State& s = *state_;
    // The back buffer outlives the window: what was drawn moves back to memory of our own.
    if (s.surface) DetachSurface();
    if (s.window) SDL_DestroyWindow(s.window);
    s.window = nullptr;
    s.focusLost = false;
}

}  // namespace display
