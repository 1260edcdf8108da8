// Shared pieces of the asset generator: a floating-point RGB image and the
// writers that turn images into the two committed asset files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace make_assets {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb Mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // top-down rows

    Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

using Rgb8 = std::array<uint8_t, 3>;

// Display-space value in 0..1 to a byte, with a fixed per-pixel offset that
// breaks up banding in the dark gradients without changing between frames.
Rgb8 ToBytes(Rgb c, float dither);
float StaticDither(int x, int y);  // in -0.5 .. 0.5, same for every frame

float Smoothstep(float edge0, float edge1, float x);
uint32_t Hash(uint32_t x, uint32_t y, uint32_t salt);

// The animation: one image per frame; the last flows into the first.
std::vector<Image> RenderAurora(int width, int height, int frames);
// The still picture shown on some days.
Image RenderStill(int width, int height);

// A shared palette for every frame and the frames as indices into it.
struct IndexedFrames {
    std::array<Rgb8, 256> palette{};
    std::vector<std::vector<uint8_t>> frames;
};
// Indices in [reservedFirst, reservedLast] are kept out of the picture so that
// each later frame can pick one of them as its transparent colour.
IndexedFrames Quantize(const std::vector<Image>& frames, int reservedFirst, int reservedLast);

struct GifLayout {
    int width = 0, height = 0;
    int delay = 0;          // hundredths of a second
    int reservedFirst = 0;  // range of transparent indices
    int reservedLast = 0;
    int minTop = 0, maxTop = 0;  // allowed top rows of the later frames
    int minHeight = 0, maxHeight = 0;
    std::string comment;
};
// Throws std::runtime_error on any failure.
void WriteGif(const std::string& path, const IndexedFrames& frames, const GifLayout& layout);
void WriteBmp(const std::string& path, const Image& image);

}  // namespace make_assets
