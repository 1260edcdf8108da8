// Presents one unchanging full-screen frame 20 times a second through SDL2's
// software renderer and a streaming texture, and does nothing else. Its CPU
// use is what any full-screen animation at that rate pays before drawing.
//
//   present_only [seconds]   (default: run until the window is closed)
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr Uint64 kFrameMs = 50;

bool FillOnce(SDL_Texture* texture) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | static_cast<uint32_t>(x * 255 / kWidth) << 16 |
                     static_cast<uint32_t>(y * 255 / kHeight) << 8 | 0x60;
    }
    SDL_UnlockTexture(texture);
    return true;
}

bool QuitRequested() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) return true;
    return false;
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
    SDL_Window* window = SDL_CreateWindow("present_only", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                          kHeight, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
    if (!window) return Fail("window");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return Fail("renderer");
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (!texture || !FillOnce(texture)) return Fail("texture");

    const Uint64 start = SDL_GetTicks64();
    for (Uint64 next = start; !QuitRequested(); next += kFrameMs) {
        if (runMs && SDL_GetTicks64() - start >= runMs) break;
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        const Uint64 now = SDL_GetTicks64();
        if (next + kFrameMs > now) SDL_Delay(static_cast<Uint32>(next + kFrameMs - now));
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
