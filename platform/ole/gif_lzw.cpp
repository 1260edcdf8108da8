// LZW decoding of GIF image data, whole strings at a time.
//
// Every string that a code names was written out once already: a new table entry is the
// previous code's string followed by the first pixel of the current code's string, and the
// two lie side by side in the output. An entry is therefore kept as the place in the output
// where its string starts and its length, and a code is decoded by copying that run of
// pixels, 16 bytes at a time, instead of walking a chain of prefixes one pixel at a time.
//
// Code widths grow as giflib grows them: after a code (other than a clear) has been read,
// the width goes up by one bit, at most to 12, when the next free entry has reached
// 2^width. For code sizes 2 to 11 that is the usual rule; for 0 and 1 it widens once right
// after the first code, as giflib does.
#include "gif_lzw.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ole {

namespace {

constexpr uint32_t kMaxCodeBits = 12;
constexpr uint32_t kTableSize = 1u << kMaxCodeBits;
constexpr uint32_t kLargestIndex = 255;

void Copy16(uint8_t* to, const uint8_t* from) {
    uint8_t chunk[16];
    std::memcpy(chunk, from, sizeof chunk);
    std::memcpy(to, chunk, sizeof chunk);
}

// Copies an earlier string of n pixels to `to`, writing up to 15 bytes past its end. The
// string ends at or before `to` (an entry's string was written before the code naming it
// is read), so each 16-byte chunk reads only bytes that no earlier chunk of this copy has
// written, as far as they belong to the string.
void CopyString(uint8_t* to, const uint8_t* from, uint32_t n) {
    Copy16(to, from);
    for (uint32_t i = 16; i < n; i += 16) Copy16(to + i, from + i);
}

uint64_t LoadLittleEndian64(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

}  // namespace

uint64_t MaxLzwPixels(int minCodeSize, std::size_t dataBytes) {
    const uint64_t codes = uint64_t(dataBytes) * 8 / uint64_t(minCodeSize + 1);
    if (codes <= kTableSize) return codes * (codes + 1) / 2;
    return uint64_t(kTableSize) * (kTableSize + 1) / 2 + (codes - kTableSize) * kTableSize;
}

LzwOutcome DecodeLzw(int minCodeSize, const uint8_t* data, std::size_t dataBytes, uint8_t* out, std::size_t capacity) {
    const uint32_t clear = 1u << minCodeSize, endCode = clear + 1, firstFree = clear + 2;
    const uint32_t resetWidth = uint32_t(minCodeSize) + 1;
    // Entries from firstFree up to nextFree - 1 are defined since the last clear.
    uint32_t start[kTableSize];
    uint16_t length[kTableSize];
    uint32_t width = resetWidth, nextFree = firstFree;

    const uint8_t* in = data;
    uint64_t bits = 0;                          // unread bits, the next code in the lowest
    uint32_t held = 0;                          // how many of them are valid
    uint64_t unread = uint64_t(dataBytes) * 8;  // bits of the data not yet taken as codes

    std::size_t pos = 0;
    std::size_t previousStart = 0;
    uint32_t previousLength = 0;  // 0: no code since the last clear
    while (pos < capacity) {
        if (held < kMaxCodeBits) {
            bits |= LoadLittleEndian64(in) << held;
            in += (63 - held) >> 3;
            held |= 56;
        }
        if (unread < width) return {pos, LzwEnd::DataEnded};
        const uint32_t code = uint32_t(bits) & ((1u << width) - 1);
        bits >>= width;
        held -= width;
        unread -= width;

        const uint8_t* from;  // the string to copy; nullptr for a literal
        uint32_t n;
        bool repeat = false;  // the string of the previous code and its own first pixel
        if (code >= firstFree && code < nextFree) {
            from = out + start[code];
            n = length[code];
        } else if (code < clear) {
            if (code > kLargestIndex) return {pos, LzwEnd::Damaged};
            from = nullptr;
            n = 1;
        } else if (code == clear) {
            width = resetWidth;
            nextFree = firstFree;
            previousLength = 0;
            continue;
        } else if (code == endCode) {
            return {pos, LzwEnd::EndCode};
        } else if (code == nextFree && previousLength != 0) {
            // The entry that this very code defines.
            from = out + previousStart;
            n = previousLength + 1;
            repeat = true;
        } else {
            return {pos, LzwEnd::Damaged};
        }

        const std::size_t room = capacity - pos;
        if (n > room) {
            // The image ends inside this string: the pixels that fit, and not a byte more. A
            // byte at a time, so that a repeat reads the first pixel it has just written.
            for (std::size_t i = 0; i < room; ++i) out[pos + i] = from ? from[i] : uint8_t(code);
            return {capacity, LzwEnd::Filled};
        }
        if (from == nullptr) {
            out[pos] = uint8_t(code);
        } else if (repeat) {
            CopyString(out + pos, from, previousLength);
            out[pos + previousLength] = from[0];
        } else {
            CopyString(out + pos, from, n);
        }

        if (previousLength != 0 && nextFree < kTableSize) {
            start[nextFree] = uint32_t(previousStart);
            length[nextFree] = uint16_t(previousLength + 1);
            ++nextFree;
        }
        if (nextFree >= (1u << width) && width < kMaxCodeBits) ++width;
        previousStart = pos;
        previousLength = n;
        pos += n;
    }
    return {pos, LzwEnd::Filled};
}

}  // namespace ole
