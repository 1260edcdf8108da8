// Uncompressed 24-bit BMP files.
//
//   +0   2  "BM"
//   +10  u32  offset of the pixel rows
//   +14  u32  header size (40)
//   +18  i32  width (> 0)
//   +22  i32  height: positive bottom-up, negative top-down
//   +26  u16  planes (1)
//   +28  u16  bits per pixel (24)
//   +30  u32  compression (0)
// Rows are padded to a multiple of 4 bytes.
#include <cstring>

#include "decoded_image.h"

namespace ole {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;

uint32_t U32(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(std::span<const uint8_t> b, std::size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace

std::optional<DecodedImage> DecodeBmp(std::span<const uint8_t> bytes) {
    if (bytes.size() < kFileHeaderBytes + kInfoHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    uint32_t offset = U32(bytes, 10);
    int32_t width = int32_t(U32(bytes, 18));
    int32_t height = int32_t(U32(bytes, 22));
    if (U32(bytes, 14) != kInfoHeaderBytes || U16(bytes, 26) != 1 || U16(bytes, 28) != 24 || U32(bytes, 30) != 0)
        return std::nullopt;
    if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    // The rows must all be in the file before any memory is taken for them.
    const std::size_t rows = std::size_t(height < 0 ? -int64_t(height) : height);
    const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    if (offset > bytes.size() || (bytes.size() - offset) / stride < rows) return std::nullopt;
    std::optional<DecodedImage> image = MakeImage(width, int32_t(rows), 24, ImageFill::WrittenWhole);
    if (!image) return std::nullopt;
    image->topDown = height < 0;
    std::memcpy(image->bits.data(), bytes.data() + offset, stride * rows);
    return image;
}

}  // namespace ole
