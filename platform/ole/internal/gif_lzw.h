// The LZW decoder of GIF image data. Internal to the picture layer; tests include it to hold
// it to giflib.
#pragma once

#ifndef QUORL_INSIDE_PLATFORM_OLE
#error "an internal header of its library: include the public header instead"
#endif

#include <cstddef>
#include <cstdint>
#include <span>

namespace ole {

// The LZW code sizes this decoder takes. A GIF names 2 to 8 for 4 to 256 colours. Public
// conformance suites also hold images of code size 9 to 11 (giflib refuses them): their
// literals above 255 cannot be colour indices and count as damage. Sizes 0 and 1 lie
// outside the format, but giflib decodes them, and so does this decoder, with the same
// code widths.
inline constexpr int kMinLzwCodeSize = 0;
inline constexpr int kMaxLzwCodeSize = 11;

// Bytes the decoder may write past the pixels it was asked for: a string is copied whole,
// 16 bytes at a time, and none is longer than the 4096 entries of the table.
inline constexpr std::size_t kLzwOutputSlack = 4096 + 16;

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

// Image data as the file stores it: sub-blocks of a length byte and that many bytes, up to a
// zero length or the end of the file. A sub-block cut short by the end of the file gives the
// bytes that are there; with trailerAfterCut, the blocks are an image cut out of its file
// and read as the same image in a file of its own, which ends with a trailer (0x3B): a
// sub-block cut short then takes that byte as its last.
struct SubBlockData {
    std::span<const uint8_t> blocks;  // from the first length byte on
    std::size_t dataBytes = 0;        // the bytes the sub-blocks hold, without their lengths
    bool trailerAfterCut = false;
};
SubBlockData MeasureSubBlocks(std::span<const uint8_t> blocks, bool trailerAfterCut = false);

// The largest number of pixels that dataBytes bytes of LZW data of the given code size can
// produce, whatever they hold: the n-th code after a clear names a string of at most n
// pixels, and no string is longer than the table. Used to refuse allocating for pixels that
// the data cannot hold.
uint64_t MaxLzwPixels(int minCodeSize, std::size_t dataBytes);

// Decodes the data into out, which holds capacity + kLzwOutputSlack bytes. Pixels come out
// in the order the file stores them; out[pixels] onwards is unspecified. The sub-blocks are
// read through a small window, so no copy of the whole data is made.
LzwOutcome DecodeLzw(int minCodeSize, const SubBlockData& data, uint8_t* out, std::size_t capacity);

}  // namespace ole
