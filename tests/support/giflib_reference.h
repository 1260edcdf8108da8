// giflib as the reference that our GIF decoder is held to: the first image of a file,
// decoded by giflib row by row onto a canvas of the logical screen size, exactly as the
// picture loader did before it had a decoder of its own (rows that arrived before damage
// stay, the rest is index 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace testing_support {

struct GiflibImage {
    int32_t width = 0, height = 0;  // the canvas
    std::vector<uint32_t> palette;  // 0x00RRGGBB; a grey ramp when the file has no table
    std::vector<uint8_t> indices;   // width x height, rows top-down
    std::size_t pixels = 0;         // pixels decoded, in the order the file stores them
    bool whole = false;             // giflib read the image to its end without an error
};

// Nothing where the picture loader refuses the file: no image, a header or table cut short,
// an LZW code size giflib refuses, a canvas above 1 GiB. Decoding stops after pixelLimit
// pixels (in stored order), as if the data were damaged there.
std::optional<GiflibImage> GiflibDecodeFirstImage(std::span<const uint8_t> bytes,
                                                  std::size_t pixelLimit = std::numeric_limits<std::size_t>::max());

// The canvas size that a file claims (logical screen, else the first image's extent), 0 x 0
// when the file is not a GIF that far; for callers that skip very large canvases.
struct CanvasSize {
    int32_t width = 0, height = 0;
};
CanvasSize ClaimedCanvas(std::span<const uint8_t> bytes);

}  // namespace testing_support
