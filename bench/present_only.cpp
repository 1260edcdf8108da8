// Presents one unchanging full-screen frame 20 times a second the way the saver presents:
// a borderless full-screen window whose own surface (32-bit 0x00RRGGBB) holds the frame,
// handed whole to the window system at every present, and does nothing else. Its CPU use is
// what any full-screen animation at that rate pays before drawing (cpu_compare.sh).
//
//   present_only [seconds]   (default: run until the window is closed or a key is pressed)
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr Uint64 kFrameMs = 50;

void Fill(SDL_Surface* surface) {
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
    if (!frame) return;
    for (int y = 0; y < frame->h; ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame->pixels) + std::ptrdiff_t(y) * frame->pitch);
        for (int x = 0; x < frame->w; ++x)
            row[x] = uint32_t(x * 255 / frame->w) << 16 | uint32_t(y * 255 / frame->h) << 8 | 0x60;
    }
    SDL_BlitSurface(frame, nullptr, surface, nullptr);
    SDL_FreeSurface(frame);
}

// Waits for input until the next frame is due, as the saver's loop does; true on a key or a
// close.
bool QuitBefore(Uint64 due) {
    for (;;) {
        const Uint64 now = SDL_GetTicks64();
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, now < due ? int(due - now) : 0)) return false;
        if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) return true;
    }
}

int Fail(const char* what) {
    std::fprintf(stderr, "present_only: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Uint64 runMs = argc > 1 ? static_cast<Uint64>(std::atof(argv[1]) * 1000) : 0;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("init");
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return Fail("display mode");
    SDL_Window* window = SDL_CreateWindow(
        "present_only", 0, 0, mode.w, mode.h,
        SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!window) return Fail("window");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return Fail("window surface");
    if (surface->format->format != SDL_PIXELFORMAT_RGB888)
        std::fprintf(stderr, "present_only: the window's surface is %s, not the saver's RGB888\n",
                     SDL_GetPixelFormatName(surface->format->format));
    Fill(surface);
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    const Uint64 start = SDL_GetTicks64();
    for (Uint64 next = start;; next += kFrameMs) {
        if (runMs && SDL_GetTicks64() - start >= runMs) break;
        SDL_UpdateWindowSurfaceRects(window, &whole, 1);
        if (QuitBefore(next + kFrameMs)) break;
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
