// Holds the picture loader's GIF decoder to giflib: shared by the decoder's tests, its fuzz
// target and the replay of that target's corpus. Needs the picture layer's internals.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/gif_writer.h"

namespace testing_support {

// Decodes bytes with our decoder and with giflib (support/giflib_reference.h) and compares
// the two: both take the file or both refuse it, and on the same canvas size and colour
// table both give the same index for every pixel. Where our decoder stops at damage that
// giflib decodes past (a code that names no string yet), giflib is stopped at the same
// pixel. Our decoder alone takes LZW code sizes 9 to 11. Empty when all holds, else what
// differs.
std::string CheckAgainstGiflib(std::span<const uint8_t> bytes);

// A GIF file that exercises one corner of the format, with the indices every decoder must
// give (display order, the whole canvas), when the file is sound.
struct GifCorner {
    std::string name;
    Bytes gif;
    std::optional<Bytes> indices;
};
std::vector<GifCorner> GifCorners();

}  // namespace testing_support
