// LZW decoding of GIF image data, whole strings at a time.
//
// Every string that a code names was written out once already: a new table entry is the
// previous code's string followed by the first pixel of the current code's string, and the
// two lie side by side in the output. An entry is therefore kept as the place where its
// string was written and its length, and a code is decoded by copying that run of pixels,
// 16 bytes at a time, instead of walking a chain of prefixes one pixel at a time. Literals
// are entries too, one pixel long, pointing into a constant table of the 256 indices, so
// that the common path does not branch on the kind of code; clear, end and the literals
// above 255 are entries of length 0, which leave it.
//
// Code widths grow as giflib grows them: after a code (other than a clear) has been read,
// the width goes up by one bit, at most to 12, when the next free entry has reached
// 2^width. For code sizes 2 to 11 that is the usual rule; for 0 and 1 it widens once right
// after the first code, as giflib does.
#include "gif_lzw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <tuple>
#include <utility>

namespace ole {

namespace {

constexpr uint32_t kMaxCodeBits = 12;
constexpr uint32_t kTableSize = 1u << kMaxCodeBits;
constexpr uint32_t kIndices = 256;
constexpr uint32_t kChunk = 16;

// The literal strings: byte k is index k, with room for a whole chunk read from the last.
constexpr std::array<uint8_t, kIndices + kChunk> kLiterals = [] {
    std::array<uint8_t, kIndices + kChunk> t{};
    for (uint32_t k = 0; k < kIndices; ++k) t[k] = uint8_t(k);
    return t;
}();

void CopyChunk(uint8_t* to, const uint8_t* from) {
    uint8_t chunk[kChunk];
    std::memcpy(chunk, from, sizeof chunk);
    std::memcpy(to, chunk, sizeof chunk);
}

// Copies a string of n pixels to `to`, writing up to 15 bytes past its end. The string
// ends at or before `to` (an entry's string was written before the code naming it is
// read), so each chunk reads only bytes that no earlier chunk of this copy has written, as
// far as they belong to the string.
void CopyString(uint8_t* to, const uint8_t* from, uint32_t n) {
    CopyChunk(to, from);
    for (uint32_t i = kChunk; i < n; i += kChunk) CopyChunk(to + i, from + i);
}

uint64_t LoadLittleEndian64(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

constexpr uint8_t kTrailer[1] = {0x3B};

// Walks sub-blocks: a length byte, then that many bytes (fewer when the file ends first).
class SubBlockWalker {
public:
    SubBlockWalker(std::span<const uint8_t> blocks, bool trailerAfterCut)
        : blocks_(blocks), trailerAfterCut_(trailerAfterCut) {}
    // The next sub-block's bytes; empty at a zero length or the end of the file.
    std::span<const uint8_t> Next() {
        if (pos_ >= blocks_.size()) {
            if (!trailerNext_) return {};
            trailerNext_ = false;
            return kTrailer;
        }
        const std::size_t stored = blocks_[pos_++];
        const std::size_t n = std::min(stored, blocks_.size() - pos_);
        const std::span<const uint8_t> block = blocks_.subspan(pos_, n);
        if (n < stored) {
            pos_ = blocks_.size();
            trailerNext_ = trailerAfterCut_;
            if (n == 0) return Next();
        } else {
            pos_ += n;
        }
        return block;
    }

private:
    std::span<const uint8_t> blocks_;
    std::size_t pos_ = 0;
    bool trailerAfterCut_;
    bool trailerNext_ = false;  // a cut sub-block goes on with the trailer
};

// The sub-blocks joined a window at a time, with zero padding behind, so that a code may
// span two of them and the reader may load eight bytes at any place.
class SubBlockWindow {
public:
    explicit SubBlockWindow(const SubBlockData& data) : blocks_(data.blocks, data.trailerAfterCut) {}
    // Moves the bytes from `in` to `end` to the front and appends sub-blocks behind them;
    // returns where those bytes now start and the new end. `in` lies past `end` (in the
    // padding) only once the data has ended.
    std::pair<const uint8_t*, const uint8_t*> Refill(const uint8_t* in, const uint8_t* end) {
        const uint8_t* keepFrom = std::min(in, end);
        const std::size_t keep = std::size_t(end - keepFrom), past = std::size_t(in - keepFrom);
        std::memmove(window_, keepFrom, keep);
        uint8_t* fill = window_ + keep;
        while (window_ + kWindow - fill >= 255) {
            const std::span<const uint8_t> block = blocks_.Next();
            if (block.empty()) break;
            std::memcpy(fill, block.data(), block.size());
            fill += block.size();
        }
        std::memset(fill, 0, kPadding);
        return {window_ + past, fill};
    }
    const uint8_t* Start() const { return window_; }

private:
    static constexpr std::size_t kWindow = 4096, kPadding = 16;
    SubBlockWalker blocks_;
    uint8_t window_[kWindow + kPadding];
};

// Codes least significant bit first. Its state is a few scalars that live in registers
// while the decoder runs; the window is apart, since pixel stores may alias it.
class CodeReader {
public:
    CodeReader(SubBlockWindow& window, std::size_t dataBytes) : window_(window), unloaded_(dataBytes) {
        std::tie(in_, end_) = window_.Refill(window_.Start(), window_.Start());
    }
    // False when the data holds no whole code of this width any more.
    bool Next(uint32_t width, uint32_t mask, uint32_t& code) {
        if (held_ < kMaxCodeBits) {
            Load();
            if (held_ < width) return false;
        }
        code = uint32_t(bits_) & mask;
        bits_ >>= width;
        held_ -= width;
        return true;
    }

private:
    // Loads whole bytes above the bits held; only bytes of the data count as held, so that
    // no code is ever taken from the padding past its end.
    void Load() {
        if (end_ - in_ < 8) std::tie(in_, end_) = window_.Refill(in_, end_);
        bits_ |= LoadLittleEndian64(in_) << held_;
        const uint32_t bytes = (63 - held_) >> 3;
        const uint32_t data = uint32_t(std::min<uint64_t>(bytes, unloaded_));
        in_ += bytes;
        held_ += 8 * data;
        unloaded_ -= data;
    }

    SubBlockWindow& window_;
    const uint8_t* in_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint64_t bits_ = 0;  // loaded bits, the next code in the lowest
    uint32_t held_ = 0;  // how many of them are the data's
    uint64_t unloaded_;  // data bytes not yet loaded
};

// The string table's entries: where each string was written and how long it is. Those
// below `clear` are the literals.
struct Strings {
    const uint8_t* from[kTableSize];
    uint16_t length[kTableSize];

    Strings(uint32_t clear, uint32_t firstFree) {
        for (uint32_t k = 0; k < firstFree; ++k) {
            from[k] = kLiterals.data() + std::min(k, kIndices - 1);
            length[k] = k < std::min(clear, kIndices) ? 1 : 0;
        }
    }
};

// Where the table stands, apart from its entries: a few scalars that stay in registers
// while pixels are stored (a byte store may alias any memory whose address is known).
// Entries firstFree up to nextFree - 1 are defined since the last clear.
struct TableState {
    uint32_t clear, firstFree, resetWidth;
    uint32_t nextFree = 0, width = 0, mask = 0, widenAt = 0;

    explicit TableState(int minCodeSize)
        : clear(1u << minCodeSize), firstFree(clear + 2), resetWidth(uint32_t(minCodeSize) + 1) {
        Reset();
    }
    void Reset() {
        nextFree = firstFree;
        width = resetWidth;
        mask = (1u << width) - 1;
        widenAt = WidenAt();
    }
    // Where the width grows next: when nextFree reaches it; never once codes have 12 bits.
    uint32_t WidenAt() const { return width < kMaxCodeBits ? 1u << width : ~0u; }
    void Define(Strings& strings, const uint8_t* string, uint32_t n) {
        if (nextFree < kTableSize) {
            strings.from[nextFree] = string;
            strings.length[nextFree] = uint16_t(n);
            ++nextFree;
        }
    }
    // After every code but a clear.
    void Widen() {
        if (nextFree >= widenAt) {
            ++width;
            mask = mask << 1 | 1;
            widenAt = WidenAt();
        }
    }
};

}  // namespace

SubBlockData MeasureSubBlocks(std::span<const uint8_t> blocks, bool trailerAfterCut) {
    SubBlockData data{blocks, 0, trailerAfterCut};
    SubBlockWalker walker(blocks, trailerAfterCut);
    for (std::span<const uint8_t> block = walker.Next(); !block.empty(); block = walker.Next())
        data.dataBytes += block.size();
    return data;
}

uint64_t MaxLzwPixels(int minCodeSize, std::size_t dataBytes) {
    const uint64_t codes = uint64_t(dataBytes) * 8 / uint64_t(minCodeSize + 1);
    if (codes <= kTableSize) return codes * (codes + 1) / 2;
    return uint64_t(kTableSize) * (kTableSize + 1) / 2 + (codes - kTableSize) * kTableSize;
}

LzwOutcome DecodeLzw(int minCodeSize, const SubBlockData& data, uint8_t* out, std::size_t capacity) {
    TableState t(minCodeSize);
    Strings strings(t.clear, t.firstFree);
    SubBlockWindow window(data);
    CodeReader reader(window, data.dataBytes);
    const uint32_t endCode = t.clear + 1;
    std::size_t pos = 0;
    uint8_t* previous = nullptr;  // the previous code's string
    uint32_t previousLength = 0;
    uint32_t code = 0;

    // At the start and after a clear the first code names a literal, and defines nothing.
    // False, with `end` set, when the decoding ends there. Inlined, so that the decoder's
    // state stays in registers.
    auto firstCode = [&](LzwEnd & end) __attribute__((always_inline)) {
        for (;;) {
            if (!reader.Next(t.width, t.mask, code)) return end = LzwEnd::DataEnded, false;
            if (code == t.clear) {
                t.Reset();
                continue;
            }
            if (code == endCode) return end = LzwEnd::EndCode, false;
            if (code >= t.clear || strings.length[code] != 1) return end = LzwEnd::Damaged, false;
            out[pos] = uint8_t(code);
            t.Widen();
            previous = out + pos;
            previousLength = 1;
            ++pos;
            return true;
        }
    };

    LzwEnd end = LzwEnd::Filled;
    if (capacity != 0 && !firstCode(end)) return {pos, end};
    while (pos < capacity) {
        if (!reader.Next(t.width, t.mask, code)) return {pos, LzwEnd::DataEnded};
        uint32_t n = code < t.nextFree ? strings.length[code] : 0;
        if (n != 0) [[likely]] {
            CopyString(out + pos, strings.from[code], n);
            t.Define(strings, previous, previousLength + 1);
        } else if (code == t.clear) {
            t.Reset();
            if (!firstCode(end)) return {pos, end};
            continue;
        } else if (code == endCode) {
            return {pos, LzwEnd::EndCode};
        } else if (code == t.nextFree) {
            // The entry that this very code defines: the previous string and its first pixel.
            n = previousLength + 1;
            CopyString(out + pos, previous, previousLength);
            out[pos + previousLength] = previous[0];
            t.Define(strings, previous, n);
        } else {
            return {pos, LzwEnd::Damaged};  // no string yet, or a literal above 255
        }
        t.Widen();
        previous = out + pos;
        previousLength = n;
        pos += n;
    }
    return {std::min(pos, capacity), LzwEnd::Filled};
}

}  // namespace ole
