// The LZW decoder of GIF image data. Internal to the picture layer; tests include it to hold
// it to giflib.
#pragma once

#ifndef QUORL_INSIDE_PLATFORM_OLE
#error "an internal header of its library: include the public header instead"
#endif

#include <cstddef>
#include <cstdint>

namespace ole {

// The LZW code sizes this decoder takes. A GIF names 2 to 8 for 4 to 256 colours. Public
// conformance suites also hold images of code size 9 to 11 (giflib refuses them): their
// literals above 255 cannot be colour indices and count as damage. Sizes 0 and 1 lie
// outside the format, but giflib decodes them, and so does this decoder, with the same
// code widths.
inline constexpr int kMinLzwCodeSize = 0;
inline constexpr int kMaxLzwCodeSize = 11;

// Bytes the decoder may write past the pixels it was asked for (strings are copied 16 bytes
// at a time), and zero bytes it reads past the end of the data.
inline constexpr std::size_t kLzwOutputSlack = 16;
inline constexpr std::size_t kLzwInputPadding = 16;

// Why the decoder stopped.
enum class LzwEnd : uint8_t {
    Filled,     // every pixel asked for arrived
    EndCode,    // the end-of-information code came first
    DataEnded,  // the data ran out in the middle of the image
    Damaged,    // a code that names no string yet, or a literal above 255
};

struct LzwOutcome {
    std::size_t pixels;  // pixels written, from the start of out
    LzwEnd end;
};

// The largest number of pixels that dataBytes bytes of LZW data of the given code size can
// produce, whatever they hold: the n-th code after a clear names a string of at most n
// pixels, and no string is longer than the table. Used to refuse allocating for pixels that
// the data cannot hold.
uint64_t MaxLzwPixels(int minCodeSize, std::size_t dataBytes);

// Decodes data (dataBytes bytes followed by kLzwInputPadding zero bytes) into out, which
// holds capacity + kLzwOutputSlack bytes. Pixels come out in the order the file stores
// them; out[pixels] onwards is unspecified.
LzwOutcome DecodeLzw(int minCodeSize, const uint8_t* data, std::size_t dataBytes, uint8_t* out, std::size_t capacity);

}  // namespace ole
