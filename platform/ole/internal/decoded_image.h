// The pixels a picture holds once its file is decoded. Internal to the picture layer; tests
// include it to check decoded indices directly.
#pragma once

#ifndef QUORL_INSIDE_PLATFORM_OLE
#error "an internal header of its library: include the public header instead"
#endif

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/gdi.h"

namespace ole {

// A device-independent bitmap as StretchDIBits takes it: rows bottom-up, each padded to a
// multiple of 4 bytes; 8-bit colour indices with their colour table, or 24-bit blue, green,
// red.
struct DecodedImage {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;              // 8 or 24
    std::vector<gdi::RGBQUAD> palette;  // 8-bit only: the image's colour table
    std::vector<uint8_t> bits;

    std::size_t Stride() const { return (std::size_t(width) * bitCount / 8 + 3) & ~std::size_t(3); }
    // Row y counted from the top.
    uint8_t* Row(int32_t y) { return bits.data() + std::size_t(height - 1 - y) * Stride(); }
    const uint8_t* Row(int32_t y) const { return bits.data() + std::size_t(height - 1 - y) * Stride(); }
};

// More pixel memory than any picture may take; larger files are refused.
inline constexpr std::size_t kMaxPictureBytes = std::size_t(1) << 30;

// Allocates a zeroed image of the given size, or nothing when it is empty or too large.
std::optional<DecodedImage> MakeImage(int32_t width, int32_t height, uint16_t bitCount);

// The first image of a GIF file, on a canvas of the logical screen size; nothing when giflib
// cannot open the file, it holds no image, or its size is absurd.
std::optional<DecodedImage> DecodeGif(std::span<const uint8_t> bytes);
// An uncompressed 24-bit BMP file; nothing for any other file.
std::optional<DecodedImage> DecodeBmp(std::span<const uint8_t> bytes);

class IPicture;
// The decoded pixels of a picture made by this layer, nullptr for any other object.
const DecodedImage* DecodedImageOf(const IPicture& picture);

}  // namespace ole
