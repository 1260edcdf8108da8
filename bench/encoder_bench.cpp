// The frame-to-picture encoder beside giflib's encoder, and the file loader beside the array
// loader.
//
// Encoder: a 1920 x 1080 frame of noise and one of a photograph-like image (smooth gradients
// with a little grain), encoded from the frame strip by the control (EncodeFrame: the stream
// alone; FrameToPicture: the stream handed to the picture loader, which decodes it again)
// and by giflib (EGifPutLine of the same indices, row by row, with the same 256-entry table,
// into memory).
//
// Loaders: a GIF of about 10 MB loaded through LoadAnimatedGIF_File and through
// LoadAnimatedGIF_Array, and one plain read of the file: the file loader should cost no more
// than the array loader plus the read.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "support/gif_writer.h"
#include "support/testable_control.h"

namespace {

using testing_support::Bytes;
using testing_support::GifWriter;
using testing_support::HostedControl;

constexpr int kWidth = 1920, kHeight = 1080;

Bytes NoisePixels(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes p(std::size_t(width) * std::size_t(height));
    for (auto& v : p) v = uint8_t(random());
    return p;
}

// Two slow gradients and a soft circle, with +-2 of grain: long runs of near colours, as in a
// quantised photograph.
Bytes PhotoPixels(int width, int height) {
    std::mt19937 random(5);
    Bytes p(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = x - width * 0.6, dy = y - height * 0.4;
            const double v = 90.0 * x / width + 60.0 * y / height + (dx * dx + dy * dy < 90000 ? 80 : 0);
            const int grain = int(random() % 5) - 2;
            p[std::size_t(y) * std::size_t(width) + std::size_t(x)] = uint8_t(std::clamp(int(v) + grain, 0, 255));
        }
    return p;
}

Bytes OneFrameGif(const Bytes& pixels) {
    GifWriter w;
    w.Screen(kWidth, kHeight).GlobalTable(testing_support::Distinct(256));
    w.Image(0, 0, kWidth, kHeight, pixels);
    return w.Trailer().Data();
}

// A control at run time with the frame built.
struct Loaded {
    HostedControl hosted;
    explicit Loaded(const Bytes& gif) {
        hosted.control->DelayAnimation = 0;
        hosted.Load(gif);
    }
};

Loaded& Noise() {
    static Loaded loaded(OneFrameGif(NoisePixels(kWidth, kHeight, 1)));
    return loaded;
}
Loaded& Photo() {
    static Loaded loaded(OneFrameGif(PhotoPixels(kWidth, kHeight)));
    return loaded;
}

void BM_EncodeFrame(benchmark::State& state, Loaded& (*frame)()) {
    auto& c = *frame().hosted.control;
    int64_t bytes = 0;
    for (auto _ : state) {
        rt::ByteArray stream;
        bytes = c.EncodeFrame(1, stream);
        benchmark::DoNotOptimize(stream.Data());
    }
    state.counters["stream_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_FrameToPicture(benchmark::State& state, Loaded& (*frame)()) {
    auto& c = *frame().hosted.control;
    for (auto _ : state) benchmark::DoNotOptimize(c.FrameToPicture(1));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

int WriteToVector(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// giflib's encoder on the strip's indices and the frame's colours.
void BM_GiflibEncode(benchmark::State& state, Loaded& (*frame)()) {
    auto& c = *frame().hosted.control;
    Bytes indices;
    const int stride = (kWidth + 3) & ~3;
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* row = c.IndexedBits + std::size_t(kHeight - 1 - y) * std::size_t(stride);
        indices.insert(indices.end(), row, row + kWidth);
    }
    GifColorType colors[256];
    for (int k = 0; k < 256; ++k) {
        const int32_t e = c.ColorTables(k, 0);
        colors[k] = {GifByteType(e >> 16), GifByteType(e >> 8), GifByteType(e)};
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        Bytes out;
        out.reserve(indices.size() + 800);
        int error = 0;
        GifFileType* gif = EGifOpen(&out, &WriteToVector, &error);
        EGifSetGifVersion(gif, true);
        ColorMapObject* map = GifMakeMapObject(256, colors);
        EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
        EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
        for (int y = 0; y < kHeight; ++y) EGifPutLine(gif, indices.data() + std::size_t(y) * kWidth, kWidth);
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        bytes = int64_t(out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["stream_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK_CAPTURE(BM_EncodeFrame, noise, &Noise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GiflibEncode, noise, &Noise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrameToPicture, noise, &Noise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeFrame, photo, &Photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GiflibEncode, photo, &Photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrameToPicture, photo, &Photo)->Unit(benchmark::kMillisecond);

// About 10 MB: four frames of 1920 x 1080 noise, written with literal codes.
struct BigGif {
    Bytes bytes;
    std::filesystem::path path;
    BigGif() {
        GifWriter w;
        w.Screen(kWidth, kHeight).GlobalTable(testing_support::Distinct(256));
        for (uint32_t i = 0; i < 4; ++i) w.Gce(1, 4).Image(0, 0, kWidth, kHeight, NoisePixels(kWidth, kHeight, i + 10));
        bytes = w.Trailer().Data();
        path = std::filesystem::temp_directory_path() / "quorl-encoder-bench.gif";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~BigGif() { std::filesystem::remove(path); }
};

BigGif& Big() {
    static BigGif big;
    return big;
}

void BM_LoadFile(benchmark::State& state) {
    HostedControl hosted;
    hosted.control->DelayAnimation = 0;
    for (auto _ : state) benchmark::DoNotOptimize(hosted.control->LoadAnimatedGIF_File(Big().path.string()));
    state.SetBytesProcessed(state.iterations() * int64_t(Big().bytes.size()));
}

void BM_LoadArray(benchmark::State& state) {
    HostedControl hosted;
    hosted.control->DelayAnimation = 0;
    rt::ByteArray array = rt::ByteArray::Sized(0, int32_t(Big().bytes.size()) - 1);
    std::memcpy(array.Data(), Big().bytes.data(), Big().bytes.size());
    for (auto _ : state) benchmark::DoNotOptimize(hosted.control->LoadAnimatedGIF_Array(array));
    state.SetBytesProcessed(state.iterations() * int64_t(Big().bytes.size()));
}

void BM_ReadFile(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(Big().path, std::ios::binary);
        Bytes bytes(std::filesystem::file_size(Big().path));
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(Big().bytes.size()));
}

BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
