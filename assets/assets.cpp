#include "assets/assets.h"

// Each file is placed between two labels in read-only data. The paths come
// from the build, which also rebuilds this object when a file changes.
// clang-format off
#define QUORL_EMBED(name, path)              \
  asm(".pushsection .rodata\n"               \
      ".balign 16\n"                         \
      ".globl " #name "_begin\n"             \
      ".hidden " #name "_begin\n"            \
      #name "_begin:\n"                      \
      ".incbin \"" path "\"\n"               \
      ".globl " #name "_end\n"               \
      ".hidden " #name "_end\n"              \
      #name "_end:\n"                        \
      ".popsection\n")
// clang-format on

QUORL_EMBED(quorl_stored_gif, QUORL_STORED_GIF_PATH);
QUORL_EMBED(quorl_still_picture, QUORL_STILL_PICTURE_PATH);

extern "C" {
extern const uint8_t quorl_stored_gif_begin[];
extern const uint8_t quorl_stored_gif_end[];
extern const uint8_t quorl_still_picture_begin[];
extern const uint8_t quorl_still_picture_end[];
}

namespace assets {

std::span<const uint8_t> StoredGif() { return {quorl_stored_gif_begin, quorl_stored_gif_end}; }

std::span<const uint8_t> StillPicture() { return {quorl_still_picture_begin, quorl_still_picture_end}; }

}  // namespace assets
