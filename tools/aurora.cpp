// A night sky over a mountain lake with two aurora curtains. Every moving
// term is periodic in the frame count, so the last frame flows into the first.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "asset_images.h"

namespace make_assets {
namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;
constexpr float kWaterLine = 226;

struct Curtain {
    float base;     // row of the lower edge
    float sway[3];  // amplitudes of two static folds and the travelling ripple
    float phase[3];
    float reach;  // typical height of the rays above the edge
    float brightness;
    Rgb low, high;  // colour at the lower edge and at the tips
};

const Curtain kCurtains[] = {
    {158, {16, 8, 2.6f}, {0.4f, 1.9f, 0.7f}, 52, 0.85f, {0.20f, 0.95f, 0.55f}, {0.45f, 0.30f, 0.85f}},
    {108, {11, 6, 2.0f}, {2.3f, 0.2f, 2.9f}, 36, 0.45f, {0.30f, 0.75f, 0.85f}, {0.72f, 0.30f, 0.80f}},
};

float EdgeRow(const Curtain& c, float u, float theta) {
    return c.base + c.sway[0] * std::sin(kTau * 1.3f * u + c.phase[0]) +
           c.sway[1] * std::sin(kTau * 3.1f * u + c.phase[1]) + c.sway[2] * std::sin(kTau * 2 * u - theta + c.phase[2]);
}

// Fine vertical rays drifting slowly along the curtain.
float Rays(float u, float theta, float salt) {
    float s = 0.45f * std::sin(kTau * 23 * u + theta + salt) + 0.30f * std::sin(kTau * 37 * u - theta + 2 * salt) +
              0.20f * std::sin(kTau * 61 * u + 2 * theta + 3 * salt) + 0.15f * std::sin(kTau * 97 * u + theta);
    float r = 0.5f + 0.5f * s / 1.1f;
    return r * r;
}

Rgb CurtainLight(const Curtain& c, float u, float y, float theta, float salt) {
    float edge = EdgeRow(c, u, theta);
    float above = edge - y;  // positive above the lower edge
    if (above < -8) return {};
    float rays = Rays(u, theta, salt);
    float reach = c.reach * (0.55f + 0.9f * rays);
    float profile = above < 0 ? std::exp(-(above * above) / 6.0f)
                              : std::exp(-above / reach) * (0.35f + 0.65f * std::exp(-above / 6.0f));
    float pulse = 0.88f + 0.12f * std::sin(kTau * u - theta + salt);
    float strength = c.brightness * profile * (0.35f + 0.65f * rays) * pulse;
    return Mix(c.low, c.high, Smoothstep(0, 1.6f * c.reach, above)) * strength;
}

// A pale moon in the top-right corner, where the clock and the date are
// written in black. The saver stretches the picture over the whole screen,
// whatever its shape, while the labels keep their size in screen pixels, so
// each screen puts the text over a different part of the corner: the text
// and a few pixels around it reach from column 435 (at 1024 x 768) and down
// to row 24 (at 1280 x 720), but cover only the last 20 columns and 8 rows at
// 3840 x 2160. The disc and the bright aureole around it cover all of that.
constexpr float kMoonX = 471, kMoonY = 7, kMoonRadius = 31;

Rgb Moon(int x, int y, float& cover) {
    float d = std::hypot(static_cast<float>(x) - kMoonX, static_cast<float>(y) - kMoonY);
    cover = 1 - Smoothstep(kMoonRadius - 0.8f, kMoonRadius + 0.8f, d);
    // Faint maria: a few soft grey patches on the visible part of the disc.
    static constexpr float kMaria[][4] = {
        {-11, 9, 7, 0.10f}, {-4, 17, 5, 0.08f}, {-18, 0, 5, 0.07f}, {4, 13, 4, 0.06f}};
    float maria = 0;
    for (const auto& m : kMaria)
        maria +=
            m[3] * std::exp(-(std::pow(x - kMoonX - m[0], 2.0f) + std::pow(y - kMoonY - m[1], 2.0f)) / (m[2] * m[2]));
    Rgb disc = Rgb{0.93f, 0.92f, 0.86f} * (1 - maria);
    float out = std::max(0.0f, d - kMoonRadius);
    // The aureole of thin haze keeps much of its light for some 10 pixels past the
    // rim and then fades into a faint halo.
    float aureole = 0.62f * std::exp(-std::pow(out / 19, 2.0f)) + 0.12f * std::exp(-out / 20);
    Rgb glow = Rgb{0.84f, 0.89f, 1.0f} * aureole;
    return disc * cover + glow * (1 - cover);
}

Rgb Sky(int x, int y) {
    Rgb top{0.012f, 0.020f, 0.070f}, horizon{0.055f, 0.120f, 0.210f};
    Rgb c = Mix(top, horizon, std::pow(static_cast<float>(y) / kWaterLine, 1.6f));
    float cover = 0;
    Rgb moon = Moon(x, y, cover);
    uint32_t h = Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 7);
    bool star = h % 1000 < 3 && y < 200 && std::hypot(x - kMoonX, y - kMoonY) > kMoonRadius + 40;
    if (star) c = c + Rgb{0.75f, 0.78f, 0.85f} * (0.25f + 0.6f * static_cast<float>(h >> 24) / 255.0f);
    return c * (1 - cover) + moon;
}

float RidgeRow(float u, float far) {
    if (far > 0)
        return 206 + 7 * std::sin(kTau * 1.7f * u + 0.8f) + 5 * std::sin(kTau * 4.3f * u + 2.1f) +
               2 * std::sin(kTau * 11.0f * u);
    return 216 + 7 * std::sin(kTau * 1.1f * u + 2.6f) + 4 * std::sin(kTau * 5.9f * u + 0.3f) +
           1.5f * std::sin(kTau * 17.0f * u + 1.0f);
}

// Sky, aurora and mountains above the water line.
Rgb Landscape(int width, int x, float y, float theta) {
    float u = static_cast<float>(x) / width;
    Rgb c = Sky(x, static_cast<int>(y));
    Rgb light{};
    float salt = 0;
    for (const Curtain& curtain : kCurtains) light = light + CurtainLight(curtain, u, y, theta, salt += 1.3f);
    // The top rows stay exactly the same in every frame.
    c = c + light * Smoothstep(16, 60, y);
    // Ridges with soft edges, so the scaled-up skyline does not show steps.
    c = Mix(c, Rgb{0.030f, 0.052f, 0.090f}, std::clamp(y - RidgeRow(u, 1) + 0.5f, 0.0f, 1.0f));
    return Mix(c, Rgb{0.012f, 0.020f, 0.034f}, std::clamp(y - RidgeRow(u, 0) + 0.5f, 0.0f, 1.0f));
}

Rgb Water(int width, int x, int y, float theta) {
    float depth = static_cast<float>(y) - kWaterLine;
    int sx = x + static_cast<int>(std::lround(1.5f * std::sin(0.8f * depth + 0.15f * x)));
    sx = std::clamp(sx, 0, width - 1);
    float mirrored = kWaterLine - 1 - depth * 2.2f;
    Rgb reflected = Landscape(width, sx, mirrored, theta);
    return reflected * (0.55f - 0.006f * depth) + Rgb{0.004f, 0.010f, 0.022f};
}

}  // namespace

std::vector<Image> RenderAurora(int width, int height, int frames) {
    std::vector<Image> out;
    for (int f = 0; f < frames; ++f) {
        float theta = kTau * static_cast<float>(f) / frames;
        Image img(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                img.at(x, y) =
                    y < kWaterLine ? Landscape(width, x, static_cast<float>(y), theta) : Water(width, x, y, theta);
        out.push_back(std::move(img));
    }
    return out;
}

}  // namespace make_assets
