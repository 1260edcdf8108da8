// The control's load (parse and frame build) beside a plain giflib decode of the same bytes,
// and the canvas paint of the saver-sized GIF onto full-screen 32-bit targets with HALFTONE
// beside a plain fill of the same target.
//
// The load decodes every frame once into the 8-bit strip through the picture loader; the
// giflib row is the floor for that work (the same LZW decode, no strip, no one-frame GIFs).
// The paint composes one frame into the 24-bit canvas and stretches the whole canvas onto
// the target; the fill row is the cost of writing the target once.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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

const Bytes& Saver() {
    static const Bytes gif = MakeGif({25, 509, 279, 256});
    return gif;
}
// The saver's own GIF, read from the source tree: real LZW compression rather than the
// literal codes the writer makes.
const Bytes& StoredGif() {
    static const Bytes gif = [] {
        std::ifstream in(std::filesystem::path(__FILE__).parent_path().parent_path() / "assets" / "quorl.gif",
                         std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return gif;
}
const Bytes& FullHd() {
    static const Bytes gif = MakeGif({100, 1920, 1080, 16});
    return gif;
}

// Frame pixels of a GIF made by MakeGif.
double FramePixels(const GifSpec& s) {
    double n = double(s.width) * s.height;
    for (int i = 1; i < s.frames; ++i) n += double(s.width) * (s.height - 9 - i % 6);
    return n;
}

void SetRate(benchmark::State& state, double pixelsPerIteration) {
    state.counters["Mpx/s"] =
        benchmark::Counter(pixelsPerIteration / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Load(benchmark::State& state, const Bytes& gif, const GifSpec& spec) {
    testing_support::HostedControl hosted;
    hosted.control->DelayAnimation = 0;
    hosted.host.SetSizePixels(spec.width, spec.height);
    for (auto _ : state) {
        const int32_t frames = hosted.Load(gif);
        if (frames != spec.frames) state.SkipWithError("the load failed");
    }
    SetRate(state, FramePixels(spec));
}

struct MemoryReader {
    const Bytes* bytes;
    std::size_t at = 0;
};

int ReadMemory(GifFileType* gif, GifByteType* to, int n) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t count = std::min(std::size_t(n), r->bytes->size() - r->at);
    std::memcpy(to, r->bytes->data() + r->at, count);
    r->at += count;
    return int(count);
}

void Slurp(benchmark::State& state, const Bytes& gif, const GifSpec& spec) {
    for (auto _ : state) {
        MemoryReader reader{&gif};
        int error = 0;
        GifFileType* file = DGifOpen(&reader, &ReadMemory, &error);
        if (!file || DGifSlurp(file) != GIF_OK || file->ImageCount != spec.frames) state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(file ? file->SavedImages : nullptr);
        if (file) DGifCloseFile(file, &error);
    }
    SetRate(state, FramePixels(spec));
}

constexpr GifSpec kSaverSpec{25, 509, 279, 256};
constexpr GifSpec kFullHdSpec{100, 1920, 1080, 16};

void BM_LoadSaverGif(benchmark::State& state) { Load(state, Saver(), kSaverSpec); }
void BM_GiflibSlurpSaverGif(benchmark::State& state) { Slurp(state, Saver(), kSaverSpec); }
void BM_LoadFullHdGif(benchmark::State& state) { Load(state, FullHd(), kFullHdSpec); }
void BM_GiflibSlurpFullHdGif(benchmark::State& state) { Slurp(state, FullHd(), kFullHdSpec); }

// The stored GIF's frames: frame 1 is 509 x 279, frames 2 to 25 are as wide and a little
// lower; the rate counts the overall size per frame, an upper bound of what is decoded.
constexpr GifSpec kStoredSpec{25, 509, 279, 256};
void BM_LoadStoredGif(benchmark::State& state) {
    if (StoredGif().empty()) return state.SkipWithError("assets/quorl.gif not found");
    Load(state, StoredGif(), kStoredSpec);
}
void BM_GiflibSlurpStoredGif(benchmark::State& state) {
    if (StoredGif().empty()) return state.SkipWithError("assets/quorl.gif not found");
    Slurp(state, StoredGif(), kStoredSpec);
}

BENCHMARK(BM_LoadStoredGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibSlurpStoredGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSaverGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibSlurpSaverGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFullHdGif)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GiflibSlurpFullHdGif)->Unit(benchmark::kMillisecond)->Iterations(3);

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
