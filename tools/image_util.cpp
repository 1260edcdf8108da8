#include <algorithm>
#include <cmath>

#include "asset_images.h"

namespace make_assets {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t salt) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ salt * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float StaticDither(int x, int y) {
    // A 4x4 ordered pattern: regular, so it reads as texture rather than noise
    // once the frame is scaled up.
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (static_cast<float>(kBayer[y & 3][x & 3]) + 0.5f) / 16.0f - 0.5f;
}

float Smoothstep(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

Rgb8 ToBytes(Rgb c, float dither) {
    auto one = [dither](float v) {
        float scaled = std::clamp(v, 0.0f, 1.0f) * 255.0f + dither;
        return static_cast<uint8_t>(std::clamp(std::lround(scaled), 0l, 255l));
    };
    return {one(c.r), one(c.g), one(c.b)};
}

}  // namespace make_assets
