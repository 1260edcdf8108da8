// A calm evening over the sea, in a light frame: the picture is shown at its
// own size in the middle of the screen, over the animation.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "asset_images.h"

namespace make_assets {
namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;
constexpr int kFrame = 10;  // outer mat width in pixels, inner line included

struct Scene {
    float width, height, horizon, sunX, sunY, sunRadius;
};

Rgb SkyAt(const Scene& s, float y) {
    Rgb top{0.20f, 0.28f, 0.52f}, middle{0.78f, 0.52f, 0.55f}, low{0.99f, 0.80f, 0.58f};
    float t = std::clamp(y / s.horizon, 0.0f, 1.0f);
    return t < 0.6f ? Mix(top, middle, Smoothstep(0, 0.6f, t)) : Mix(middle, low, Smoothstep(0.6f, 1, t));
}

Rgb SunLight(const Scene& s, float x, float y) {
    float d = std::hypot(x - s.sunX, y - s.sunY);
    Rgb glow = Rgb{1.0f, 0.68f, 0.38f} * (0.38f * std::exp(-d / (0.22f * s.height)));
    float disc = 1 - Smoothstep(s.sunRadius - 1.2f, s.sunRadius + 1.2f, d);
    return glow + Rgb{1.0f, 0.88f, 0.66f} * disc;
}

Rgb Sea(const Scene& s, float x, float y) {
    float depth = y - s.horizon;
    Rgb c = SkyAt(s, s.horizon - depth * 2.2f) * (0.62f - 0.25f * depth / (s.height - s.horizon));
    // The sun's path on the water: broken horizontal glints that widen towards us.
    float spread = 6 + depth * 0.55f;
    float across = std::exp(-std::pow((x - s.sunX) / spread, 2.0f));
    float ripple = 0.5f + 0.5f * std::sin(depth * 0.9f + 0.6f * std::sin(x * 0.07f) + 3 * std::sin(depth * 0.13f));
    return c + Rgb{1.0f, 0.80f, 0.55f} * (0.55f * across * ripple * ripple);
}

float Ridge(float u, float base, float a, float b, float phase) {
    return base + a * std::sin(kTau * 1.3f * u + phase) + b * std::sin(kTau * 3.7f * u + 2 * phase) +
           0.25f * b * std::sin(kTau * 11.0f * u + phase);
}

// Far hills on the horizon, and a dark headland on each side in front.
bool Land(const Scene& s, float x, float y, Rgb& out) {
    float u = x / s.width;
    if (y < s.horizon && y >= Ridge(u, s.horizon - 12, 6, 3, 0.7f)) {
        out = Mix(SkyAt(s, s.horizon), Rgb{0.45f, 0.30f, 0.42f}, 0.5f);
        return true;
    }
    // Each headland falls to the water and its beach curves towards us.
    float t = std::clamp((y - s.horizon) / (s.height - s.horizon), 0.0f, 1.0f);
    bool left = (u < 0.3f && y < s.horizon + 6 &&
                 y >= s.horizon + 6 - 80 * std::pow(1 - u / 0.3f, 1.5f) + 2 * std::sin(u * 40)) ||
                (y >= s.horizon + 6 && u < 0.3f + 0.12f * t);
    bool right = (u > 0.8f && y < s.horizon + 10 &&
                  y >= s.horizon + 10 - 110 * std::pow((u - 0.8f) / 0.2f, 1.3f) + 2 * std::sin(u * 55)) ||
                 (y >= s.horizon + 10 && u > 0.8f - 0.12f * t);
    if (left || right) {
        out = Mix(Rgb{0.22f, 0.15f, 0.24f}, Rgb{0.09f, 0.06f, 0.11f}, Smoothstep(s.horizon - 90, s.height, y));
        return true;
    }
    return false;
}

Rgb Picture(const Scene& s, float x, float y) {
    Rgb land;
    if (Land(s, x, y, land)) return land;
    if (y >= s.horizon) return Sea(s, x, y);
    return SkyAt(s, y) + SunLight(s, x, y);
}

Rgb Mat(int x, int y, int w, int h) {
    int edge = std::min({x, y, w - 1 - x, h - 1 - y});
    if (edge >= kFrame - 2) return {0.28f, 0.22f, 0.20f};  // thin line round the picture
    return Rgb{0.94f, 0.90f, 0.82f} * (0.9f + 0.1f * static_cast<float>(edge) / (kFrame - 2));
}

}  // namespace

Image RenderStill(int width, int height) {
    Image img(width, height);
    float innerW = static_cast<float>(width - 2 * kFrame), innerH = static_cast<float>(height - 2 * kFrame);
    Scene scene{innerW, innerH, innerH * 0.6f, innerW * 0.64f, innerH * 0.6f - innerH * 0.085f, innerH * 0.06f};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool inside = x >= kFrame && y >= kFrame && x < width - kFrame && y < height - kFrame;
            img.at(x, y) =
                inside ? Picture(scene, static_cast<float>(x - kFrame) + 0.5f, static_cast<float>(y - kFrame) + 0.5f)
                       : Mat(x, y, width, height);
        }
    return img;
}

}  // namespace make_assets
