// The pixels a picture holds once its file is decoded. Internal to the picture layer; tests
// include it to check decoded indices directly.
#pragma once

#ifndef QUORL_INSIDE_PLATFORM_OLE
#error "an internal header of its library: include the public header instead"
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/runtime/heap_bytes.h"

namespace ole {

// A colour table of up to 256 entries, held in place.
class ColourTable {
public:
    ColourTable() = default;
    // Copies only the entries in use.
    ColourTable(const ColourTable& other) : size_(other.size_) {
        std::memcpy(entries_.data(), other.entries_.data(), size_ * sizeof(gdi::RGBQUAD));
    }
    ColourTable& operator=(const ColourTable& other) {
        size_ = other.size_;
        std::memcpy(entries_.data(), other.entries_.data(), size_ * sizeof(gdi::RGBQUAD));
        return *this;
    }

    std::size_t size() const { return size_; }
    void resize(std::size_t n) { size_ = std::min<std::size_t>(n, entries_.size()); }
    gdi::RGBQUAD& operator[](std::size_t k) { return entries_[k]; }
    const gdi::RGBQUAD& operator[](std::size_t k) const { return entries_[k]; }
    const gdi::RGBQUAD* begin() const { return entries_.data(); }
    const gdi::RGBQUAD* end() const { return entries_.data() + size_; }

private:
    std::array<gdi::RGBQUAD, 256> entries_;
    std::size_t size_ = 0;
};

// A device-independent bitmap as StretchDIBits takes it: rows padded to a multiple of 4
// bytes, bottom-up or top-down; 8-bit colour indices with their colour table, or 24-bit
// blue, green, red.
struct DecodedImage {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;  // 8 or 24
    bool topDown = false;   // row 0 first in memory
    ColourTable palette;    // 8-bit only: the image's colour table
    rt::HeapBytes bits;     // at least Stride() * height bytes

    std::size_t Stride() const { return (std::size_t(width) * bitCount / 8 + 3) & ~std::size_t(3); }
    // Row y counted from the top.
    uint8_t* Row(int32_t y) { return bits.data() + RowOffset(y); }
    const uint8_t* Row(int32_t y) const { return bits.data() + RowOffset(y); }

private:
    std::size_t RowOffset(int32_t y) const { return std::size_t(topDown ? y : height - 1 - y) * Stride(); }
};

// The most pixel memory a picture may take, as for a DIB section; larger files are refused.
inline constexpr std::size_t kMaxPictureBytes = gdi::kMaxDibBytes;

// Whether the pixel memory of a new image must read zero where the decoder writes nothing,
// or will be written whole.
enum class ImageFill { Zeroed, WrittenWhole };

// An image of the given size, or nothing when it is empty or too large. extraBytes more are
// allocated past its rows.
std::optional<DecodedImage> MakeImage(int32_t width, int32_t height, uint16_t bitCount, ImageFill fill,
                                      std::size_t extraBytes = 0);

// How the decoding of a GIF's first image ended, for tests that hold the decoder to giflib.
struct GifDecodeReport {
    int codeSize = 0;        // the image's LZW minimum code size
    std::size_t pixels = 0;  // pixels decoded, in the order the file stores them
    bool damaged = false;    // stopped at a code that names no string, or a literal above 255
};

// The first image of a GIF file, on a canvas of the logical screen size; nothing when the
// file holds no image, breaks off before its image data starts, or its size is absurd.
std::optional<DecodedImage> DecodeGif(std::span<const uint8_t> bytes, GifDecodeReport* report = nullptr);
// An uncompressed 24-bit BMP file; nothing for any other file, or one that lacks rows.
std::optional<DecodedImage> DecodeBmp(std::span<const uint8_t> bytes);

class IPicture;
// The decoded pixels of a picture made by this layer, nullptr for any other object.
const DecodedImage* DecodedImageOf(const IPicture& picture);

}  // namespace ole
