// The saver's per-frame blits: its 509 x 279 canvas stretched with HALFTONE onto a full
// screen 32-bit back buffer, opaque (SRCCOPY) and transparent (a 1-bit mask with SRCAND,
// then the canvas with SRCPAINT), beside a plain fill and copy of the same target: the cost
// of writing the target once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "support/dib_helpers.h"

namespace {

constexpr int kCanvasWidth = 509, kCanvasHeight = 279;

using gdi_test::Dib;

struct Screen {
    std::vector<uint32_t> pixels;
    HDC dc;
    int width, height;
    Screen(int w, int h) : pixels(std::size_t(w) * std::size_t(h)), width(w), height(h) {
        dc = gdi::CreateDCOnMemory(pixels.data(), w, h, std::ptrdiff_t(w) * 4);
        gdi::SetStretchBltMode(dc, gdi::HALFTONE);
    }
    ~Screen() { gdi::DeleteDC(dc); }
};

// A canvas with some picture in it, a mask with a ragged transparent edge, and a screen of
// the benchmark's size to stretch them onto.
struct Scene {
    Dib canvas{kCanvasWidth, kCanvasHeight, 24};
    Dib mask{kCanvasWidth, kCanvasHeight, 1};
    Screen screen;

    explicit Scene(const benchmark::State& state) : screen(int(state.range(0)), int(state.range(1))) {
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kCanvasWidth * 3; ++x)
                canvas.bits[std::size_t(y) * canvas.Stride() + std::size_t(x)] = uint8_t(x * 7 + y * 3);
        for (int y = 0; y < kCanvasHeight; ++y)
            for (std::size_t x = 0; x < mask.Stride(); ++x)
                mask.bits[std::size_t(y) * mask.Stride() + x] = (x + std::size_t(y)) % 5 == 0 ? 0xFF : 0x0F;
    }
    void Stretch(const Dib& source, uint32_t rop) {
        gdi::StretchBlt(screen.dc, 0, 0, screen.width, screen.height, source.dc, 0, 0, kCanvasWidth, kCanvasHeight,
                        rop);
    }
};

void SetPixelCounters(benchmark::State& state, int width, int height) {
    state.counters["Mpx/s"] =
        benchmark::Counter(double(width) * height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_HalftoneCopy(benchmark::State& state) {
    Scene scene(state);
    for (auto _ : state) {
        scene.Stretch(scene.canvas, gdi::SRCCOPY);
        benchmark::DoNotOptimize(scene.screen.pixels.data());
    }
    SetPixelCounters(state, scene.screen.width, scene.screen.height);
}

void BM_HalftoneMaskThenPaint(benchmark::State& state) {
    Scene scene(state);
    for (auto _ : state) {
        scene.Stretch(scene.mask, gdi::SRCAND);
        scene.Stretch(scene.canvas, gdi::SRCPAINT);
        benchmark::DoNotOptimize(scene.screen.pixels.data());
    }
    SetPixelCounters(state, scene.screen.width, scene.screen.height);
}

void BM_Memset(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uint32_t> target(std::size_t(w) * std::size_t(h));
    int v = 0;
    for (auto _ : state) {
        std::memset(target.data(), ++v & 0xFF, target.size() * 4);
        benchmark::DoNotOptimize(target.data());
    }
    SetPixelCounters(state, w, h);
}

void BM_Memcpy(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uint32_t> from(std::size_t(w) * std::size_t(h), 0x123456), target(from.size());
    for (auto _ : state) {
        std::memcpy(target.data(), from.data(), target.size() * 4);
        benchmark::DoNotOptimize(target.data());
    }
    SetPixelCounters(state, w, h);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_HalftoneCopy)->Apply(Sizes);
BENCHMARK(BM_HalftoneMaskThenPaint)->Apply(Sizes);
BENCHMARK(BM_Memset)->Apply(Sizes);
BENCHMARK(BM_Memcpy)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
