// Loading GIFs: the control's load (the parse, then every frame decoded into the strip)
// beside giflib's DGifSlurp of the same bytes, with the peak resident memory of each, and
// the fixed cost of a frame over its LZW decode; then the same for files whose
// headers claim far more than they hold (tests/support/size_claims.h), loaded as the saver
// loads its GIF, and two such stored "MouseIcon" pictures read back. bench/load_compare.sh
// runs these in interleaved rounds and prints them side by side.
//
// Counters: peak_MB, the resident memory a run added at its highest (the peak is reset when
// the run starts, with free heap memory handed back first); budget_MB, what a load may peak
// at: the decoded frames plus the file plus the canvas plus 2 MB.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gif_lzw.h"
#include "support/gif_writer.h"
#include "support/size_claims.h"
#include "support/testable_control.h"

namespace {

using testing_support::Bytes;
using testing_support::GifWriter;

// ---- Inputs ----

struct Input {
    Bytes gif;
    int frames = 0;
    int width = 0, height = 0;     // every frame covers the whole GIF
    std::vector<Bytes> frameData;  // each frame's LZW data, for the decode alone
};

// A frame of an animation: smooth bands of 64 colours that move from frame to frame, with a
// little noise, as a dithered video frame has; real LZW strings of a few pixels.
Bytes Scene(int width, int height, int frame) {
    Bytes px(std::size_t(width) * std::size_t(height));
    uint32_t noise = uint32_t(frame) * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int band = (x + 2 * frame) / 24 + (y + frame) / 16 + ((x / 5 + y / 7) & 3);
            const int dither = (noise >> 29) == 0 ? 1 : 0;
            px[std::size_t(y) * std::size_t(width) + std::size_t(x)] = uint8_t((band + dither) & 63);
        }
    return px;
}

Input Animation(int width, int height, int frames) {
    Input in;
    in.frames = frames;
    in.width = width;
    in.height = height;
    GifWriter w;
    w.Screen(uint16_t(width), uint16_t(height)).GlobalTable(testing_support::Distinct(64)).Loop(0);
    GifWriter::ImageOptions options;
    options.compressed = true;
    for (int i = 0; i < frames; ++i) {
        const Bytes px = Scene(width, height, i);
        w.Gce(1, 4).Image(0, 0, uint16_t(width), uint16_t(height), px, options);
        in.frameData.push_back(testing_support::LzwCompress(px, 6));
    }
    in.gif = w.Trailer().Data();
    return in;
}

// One frame of 256 x 256 pixels of noise over 256 colours: LZW at its worst.
Input Noise() {
    Input in;
    in.frames = 1;
    in.width = in.height = 256;
    Bytes px(256 * 256);
    uint32_t state = 12345;
    for (uint8_t& p : px) {
        state = state * 1664525u + 1013904223u;
        p = uint8_t(state >> 24);
    }
    GifWriter::ImageOptions options;
    options.compressed = true;
    in.gif = GifWriter()
                 .Screen(256, 256)
                 .GlobalTable(testing_support::Distinct(256))
                 .Image(0, 0, 256, 256, px, options)
                 .Trailer()
                 .Data();
    in.frameData.push_back(testing_support::LzwCompress(px, 8));
    return in;
}

// The saver's own GIF, read from the source tree: 25 frames of 509 x 279, written by
// giflib's encoder (frames 2 to 25 a little lower than frame 1).
Input Stored() {
    Input in;
    std::ifstream file(std::filesystem::path(__FILE__).parent_path().parent_path() / "assets" / "quorl.gif",
                       std::ios::binary);
    in.gif.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    in.frames = 25;
    in.width = 509;
    in.height = 279;
    return in;
}

const Input& StoredGif() {
    static const Input in = Stored();
    return in;
}
const Input& FullHd() {
    static const Input in = Animation(1920, 1080, 100);
    return in;
}
const Input& Uhd() {
    static const Input in = Animation(3840, 2160, 10);
    return in;
}
const Input& SmallFrames() {
    static const Input in = Animation(32, 32, 10000);
    return in;
}
const Input& NoiseGif() {
    static const Input in = Noise();
    return in;
}

// ---- Peak memory ----

long StatusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return 0;
}

// The resident memory a run adds at its highest: the kernel's high-water mark is reset to
// the current size when the run starts (free heap memory handed back to it first).
class PeakMemory {
public:
    PeakMemory() {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = StatusKilobytes("VmRSS:");
    }
    double Megabytes() const { return double(StatusKilobytes("VmHWM:") - start_) / 1024.0; }

private:
    long start_;
};

double Megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

// ---- The control's load ----

std::size_t Padded(std::size_t rowBytes) { return (rowBytes + 3) & ~std::size_t(3); }

void Load(benchmark::State& state, const Input& in) {
    if (in.gif.empty()) return state.SkipWithError("no input");
    testing_support::HostedControl hosted;
    hosted.control->DelayAnimation = 0;
    hosted.host.SetSizePixels(in.width, in.height);
    const PeakMemory peak;
    for (auto _ : state)
        if (hosted.Load(in.gif) != in.frames) state.SkipWithError("the load failed");
    const double strip = double(Padded(std::size_t(in.width) * std::size_t(in.frames))) * in.height;
    const double canvas = in.frames > 1 ? double(Padded(std::size_t(in.width) * 3)) * in.height : 0;
    state.counters["peak_MB"] = peak.Megabytes();
    state.counters["budget_MB"] = Megabytes(strip + double(in.gif.size()) + canvas) + 2;
    state.counters["frames"] = in.frames;
}

// ---- giflib ----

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

// frames: what giflib must read; a negative count takes whatever it reads before it
// refuses the file.
void Slurp(benchmark::State& state, const Bytes& gif, int frames) {
    if (gif.empty()) return state.SkipWithError("no input");
    const PeakMemory peak;
    for (auto _ : state) {
        MemoryReader reader{&gif};
        int error = 0;
        GifFileType* file = DGifOpen(&reader, &ReadMemory, &error);
        const bool read = file && DGifSlurp(file) == GIF_OK && file->ImageCount == frames;
        if (frames >= 0 && !read) state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(file ? file->SavedImages : nullptr);
        if (file) DGifCloseFile(file, &error);
    }
    state.counters["peak_MB"] = peak.Megabytes();
}

void Slurp(benchmark::State& state, const Input& in) {
    Slurp(state, in.gif, in.frames);
    state.counters["frames"] = in.frames;
}

// ---- The LZW decode alone, for the fixed cost of a frame ----

void LzwOnly(benchmark::State& state, const Input& in, int codeSize) {
    const std::size_t pixels = std::size_t(in.width) * std::size_t(in.height);
    std::vector<Bytes> blocks;
    for (const Bytes& data : in.frameData) blocks.push_back(testing_support::SubBlocks(data));
    std::vector<uint8_t> out(pixels + ole::kLzwOutputSlack);
    for (auto _ : state)
        for (const Bytes& frame : blocks) {
            const auto outcome = ole::DecodeLzw(codeSize, ole::MeasureSubBlocks(frame), out.data(), pixels);
            if (outcome.pixels != pixels) state.SkipWithError("the decode failed");
        }
    state.counters["frames"] = in.frames;
}

// ---- Files that claim far more than they hold ----

void LoadClaim(benchmark::State& state, const testing_support::SizeClaim& claim) {
    const PeakMemory peak;
    for (auto _ : state) {
        testing_support::HostedControl hosted;
        hosted.control->DelayAnimation = 0;
        hosted.host.SetSizePixels(1920, 1080);
        if (hosted.Load(claim.gif) != claim.frames) state.SkipWithError("the load gave another frame count");
    }
    state.counters["peak_MB"] = peak.Megabytes();
}

void ReadMouseIcon(benchmark::State& state, ole::PictureKind kind, const Bytes& file) {
    ole::RegisterPictureLoader();
    const rt::ByteArray contents = testing_support::StoredMouseIcon(kind, file);
    const PeakMemory peak;
    for (auto _ : state) {
        testing_support::HostedControl hosted;
        rt::PropertyBag stored =
            rt::PropertyBag::FromContents(std::span<const uint8_t>(contents.Data(), contents.Count()));
        hosted.control->UserControl_ReadProperties(stored);
        benchmark::DoNotOptimize(hosted.control->get_MouseIcon());
    }
    state.counters["peak_MB"] = peak.Megabytes();
}

void RegisterClaims() {
    for (const testing_support::SizeClaim& claim : testing_support::SizeClaims()) {
        benchmark::RegisterBenchmark(("LoadClaim/" + claim.name).c_str(), LoadClaim, claim)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("GiflibClaim/" + claim.name).c_str(),
                                     [gif = claim.gif](benchmark::State& s) { Slurp(s, gif, -1); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    const struct {
        const char* name;
        ole::PictureKind kind;
        Bytes file;
    } icons[] = {
        {"a BMP header claiming 18918 x 18918 pixels", ole::PictureKind::Bitmap,
         testing_support::BmpClaimingRowsItLacks()},
        {"a GIF screen of 32767 x 32767 around one pixel", ole::PictureKind::Gif,
         testing_support::GifWithAScreenAroundOnePixel()},
    };
    for (const auto& icon : icons)
        benchmark::RegisterBenchmark((std::string("MouseIcon/") + icon.name).c_str(), ReadMouseIcon, icon.kind,
                                     icon.file)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

// clang-format off
void BM_LoadStoredGif(benchmark::State& s)        { Load(s, StoredGif()); }
void BM_GiflibStoredGif(benchmark::State& s)      { Slurp(s, StoredGif()); }
void BM_LoadFullHd100(benchmark::State& s)        { Load(s, FullHd()); }
void BM_GiflibFullHd100(benchmark::State& s)      { Slurp(s, FullHd()); }
void BM_LoadUhd10(benchmark::State& s)            { Load(s, Uhd()); }
void BM_GiflibUhd10(benchmark::State& s)          { Slurp(s, Uhd()); }
void BM_LoadSmall10000(benchmark::State& s)       { Load(s, SmallFrames()); }
void BM_GiflibSmall10000(benchmark::State& s)     { Slurp(s, SmallFrames()); }
void BM_LzwOnlySmall10000(benchmark::State& s)    { LzwOnly(s, SmallFrames(), 6); }
void BM_LoadNoise256(benchmark::State& s)         { Load(s, NoiseGif()); }
void BM_GiflibNoise256(benchmark::State& s)       { Slurp(s, NoiseGif()); }
void BM_LzwOnlyNoise256(benchmark::State& s)      { LzwOnly(s, NoiseGif(), 8); }
// clang-format on

BENCHMARK(BM_LoadStoredGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibStoredGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFullHd100)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GiflibFullHd100)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadUhd10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GiflibUhd10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadSmall10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibSmall10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzwOnlySmall10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNoise256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibNoise256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzwOnlyNoise256)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    RegisterClaims();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
