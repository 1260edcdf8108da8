// The canvas paint of a saver-sized GIF onto full-screen 32-bit targets with HALFTONE beside
// a plain fill of the same target. The paint composes one frame into the 24-bit canvas and
// stretches the whole canvas onto the target; the fill row is the cost of writing the target
// once. The load's own benchmarks are in gif_load_bench.cpp.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "support/gif_writer.h"
#include "support/testable_control.h"

namespace {

using testing_support::Bytes;
using testing_support::GifWriter;

struct GifSpec {
    int frames, width, height, colors;
};

Bytes Pattern(int width, int height, int seed, int colors, int transparentEvery) {
    Bytes p(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int v = (x / 7 + y / 5 + seed * 3) % (colors - 1) + 1;
            if (transparentEvery && (x + y + seed) % transparentEvery == 0) v = 0;
            p[std::size_t(y) * std::size_t(width) + std::size_t(x)] = uint8_t(v);
        }
    return p;
}

// Like the saver's GIF: frame 1 opaque over the whole size, the others transparent (index
// 0), as wide as the GIF and placed a few pixels down, all disposal 1.
Bytes MakeGif(const GifSpec& s) {
    GifWriter w;
    w.Screen(uint16_t(s.width), uint16_t(s.height)).GlobalTable(testing_support::Distinct(s.colors)).Loop(0);
    for (int i = 0; i < s.frames; ++i) {
        const int top = i == 0 ? 0 : 9 + i % 6;
        const int height = s.height - top;
        if (i == 0)
            w.Gce(1, 4);
        else
            w.Gce(1, 4, uint8_t(0));
        w.Image(0, uint16_t(top), uint16_t(s.width), uint16_t(height),
                Pattern(s.width, height, i, s.colors, i ? 3 : 0));
    }
    return w.Trailer().Data();
}

constexpr GifSpec kSaverSpec{25, 509, 279, 256};
const Bytes& Saver() {
    static const Bytes gif = MakeGif(kSaverSpec);
    return gif;
}

void SetRate(benchmark::State& state, double pixelsPerIteration) {
    state.counters["Mpx/s"] =
        benchmark::Counter(pixelsPerIteration / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The saver's paint: frames in turn composed on the canvas, the canvas stretched with
// HALFTONE over the whole target.
void BM_PaintCanvas(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    testing_support::HostedControl hosted;
    auto& c = *hosted.control;
    c.DelayAnimation = 0;
    hosted.host.SetSizePixels(kSaverSpec.width, kSaverSpec.height);
    if (hosted.Load(Saver()) != kSaverSpec.frames || c.CanvasDIB == 0) {
        state.SkipWithError("the load failed");
        return;
    }
    hosted.host.SetSizePixels(width, height);
    c.UserControl_Resize();  // scale factors for the target; the control keeps its size
    int32_t frame = 0;
    for (auto _ : state) {
        c.CurrentFrame = frame % kSaverSpec.frames + 1;
        ++frame;
        hosted.host.Refresh();
    }
    SetRate(state, double(width) * height);
}

void BM_PlainFill(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    testing_support::TestHost host;
    host.SetSizePixels(width, height);
    const HBRUSH brush = gdi::CreateSolidBrush(0x336699);
    const gdi::RECT all{0, 0, width, height};
    for (auto _ : state) user::FillRect(host.hDC(), &all, brush);
    gdi::DeleteObject(brush);
    SetRate(state, double(width) * height);
}

void Targets(benchmark::internal::Benchmark* b) { b->Args({1920, 1080})->Args({3840, 2160}); }

BENCHMARK(BM_PaintCanvas)->Apply(Targets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFill)->Apply(Targets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
