// The screen saver's two assets, built into the program.
#pragma once

#include <cstdint>
#include <span>

namespace assets {

// The animation the saver plays: a whole GIF89a file, up to and including
// its trailer byte 0x3B. The bytes live for the whole run of the program.
std::span<const uint8_t> StoredGif();

// The still picture shown on some days: a whole Windows bitmap file
// (24 bits per pixel, 689 x 363). The bytes live for the whole run.
std::span<const uint8_t> StillPicture();

}  // namespace assets
