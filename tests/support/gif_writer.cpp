/*
 * Builds GIF files in memory for tests, including damaged ones, by appending each block to one
 * byte buffer in call order. A stream starts with the screen descriptor, and a global table must
 * follow it directly, because adding the table goes back to patch the descriptor's packed byte.
 * Image data passes through three steps: rows are reordered if interlaced, the indices become LZW
 * codes, and the codes are cut into sub-blocks. The block order is not checked, so a recipe can
 * also produce a malformed stream.
 */
#include "support/gif_writer.h"

#include <algorithm>
#include <cstdint>

namespace testing_support {

namespace {

// Stops at 7, the largest value the three-bit field holds. Five colours give 2, a table of 8; two
// or fewer give 0, a table of 2.
int TableBits(std::size_t n) {  // size field: the table has 2^(bits + 1) entries
    int bits = 0;
    while ((std::size_t(1) << (bits + 1)) < n && bits < 7) ++bits;
    return bits;
}

// Low byte first, as GIF stores its 16-bit fields: 300 goes out as 0x2C, 0x01.
void Word(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t(v >> 8));
}

// Readers take the table's length from bits alone, so a short palette is padded with black: 3
// colours with bits = 1 still write 4 entries, 12 bytes.
void Table(Bytes& out, const Palette& colors, int bits) {
    std::size_t n = std::size_t(1) << (bits + 1);
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t c = i < colors.size() ? colors[i] : 0;
        out.push_back(uint8_t(c >> 16));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c));
    }
}

}  // namespace

Palette Grey(int n) {
    Palette p;
    for (int k = 0; k < n; ++k) {
        // The divisor is kept at 1 or more, so a single level gives black and no division by zero.
        // Four levels give 0, 85, 170 and 255.
        uint32_t g = uint32_t(k * 255 / std::max(n - 1, 1));
        p.push_back(g << 16 | g << 8 | g);
    }
    return p;
}

Palette Distinct(int n) {
    Palette p;
    for (int k = 0; k < n; ++k) p.push_back(uint32_t(k) << 16 | uint32_t(255 - k) << 8 | uint32_t((k * 7) & 255));
    return p;
}

Bytes LzwEncode(const Bytes& indices, int minCodeSize) {
    // Literal codes only: after clear the table holds the roots, and every literal adds one
    // entry, so a clear is sent before the code width would grow past minCodeSize + 1.
    const int clear = 1 << minCodeSize, end = clear + 1, width = minCodeSize + 1;
    // Comes to 2^minCodeSize - 3 literals between clears: 1 for size 2, 253 for size 8. The first
    // code after a clear adds no entry in a decoder, and the spare place leaves the end code at
    // the same width.
    const int room = (1 << width) - (clear + 2) - 1;
    Bytes out;
    uint32_t acc = 0;
    int nbits = 0;
    auto put = [&](int code) {
        acc |= uint32_t(code) << nbits;
        nbits += width;
        while (nbits >= 8) {
            out.push_back(uint8_t(acc));
            acc >>= 8;
            nbits -= 8;
        }
    };
    put(clear);
    int sinceClear = 0;
    for (uint8_t px : indices) {
        if (sinceClear == room) {
            put(clear);
            sinceClear = 0;
        }
        // An index outside the code range is wrapped, since unmasked it would be read as a clear,
        // an end or a string: with size 2, index 5 becomes 1.
        put(px & (clear - 1));
        ++sinceClear;
    }
    put(end);
    // The last byte is padded with zero bits above the end code.
    if (nbits > 0) out.push_back(uint8_t(acc));
    return out;
}

namespace {

// Writes codes at the widths a decoder reads them (see LzwPack).
class CodeWriter {
public:
    explicit CodeWriter(int minCodeSize) : minCodeSize_(minCodeSize), clear_(1 << minCodeSize) { Reset(); }
    // A code must fit in the current width, or its high bits run into the code that follows. Fewer
    // than 8 bits stay in acc_ between calls.
    void Put(int code) {
        acc_ |= uint64_t(code) << held_;
        held_ += width_;
        for (; held_ >= 8; held_ -= 8, acc_ >>= 8) out_.push_back(uint8_t(acc_));
        // The clear itself goes out at the old width; the reset applies from the next code on.
        if (code == clear_) return Reset();
        if (running_ < kMaxCode + 2) ++running_;
        // With minCodeSize 2, running_ starts at 6 and width_ at 3. The third code after a clear
        // brings running_ to 9, above 8, so the fourth is written with 4 bits. At 12 bits the
        // width stays put until a clear.
        if (running_ > (1 << width_) && width_ < kMaxBits) ++width_;
    }
    Bytes Finish() {
        if (held_ > 0) out_.push_back(uint8_t(acc_));
        return std::move(out_);
    }

private:
    static constexpr int kMaxBits = 12, kMaxCode = 4095;
    void Reset() {
        width_ = minCodeSize_ + 1;
        running_ = clear_ + 2;  // the first free entry
    }
    int minCodeSize_, clear_;
    int width_ = 0, running_ = 0;  // running_ = next free entry + 1 once a code has been read
    uint64_t acc_ = 0;
    int held_ = 0;
    Bytes out_;
};

}  // namespace

Bytes LzwPack(const std::vector<int>& codes, int minCodeSize) {
    CodeWriter w(minCodeSize);
    for (int code : codes) w.Put(code);
    return w.Finish();
}

// Greedy matching: string grows while the table knows it plus the next pixel; otherwise its code
// goes out and the longer string gets the next entry. Pixels 1 1 1 1 with size 2 give the codes 4
// (clear), 1, 6, 1, 5 (end), where 6 is the pair 1 1 just added.
Bytes LzwCompress(const Bytes& indices, int minCodeSize, int codesAfterFull) {
    const int clear = 1 << minCodeSize, first = clear + 2, tableSize = 4096;
    // child[string * 256 + pixel]: the entry for a string followed by a pixel, 0 = none (no
    // entry below first is ever a child). Kept between calls; only the slots used are reset.
    thread_local std::vector<uint16_t> child(std::size_t(tableSize) * 256, 0);
    thread_local std::vector<std::size_t> used;
    int next = first, full = 0;
    auto reset = [&] {
        for (std::size_t slot : used) child[slot] = 0;
        used.clear();
        next = first;
        full = 0;
    };
    // Removes what the previous call on this thread left in child, which would otherwise match
    // strings this stream has not defined.
    reset();
    CodeWriter w(minCodeSize);
    w.Put(clear);
    if (!indices.empty()) {
        int string = indices[0] & (clear - 1);
        for (std::size_t i = 1; i < indices.size(); ++i) {
            const int pixel = indices[i] & (clear - 1);
            const std::size_t slot = std::size_t(string) * 256 + std::size_t(pixel);
            if (child[slot] != 0) {
                string = child[slot];
                continue;
            }
            w.Put(string);
            if (next < tableSize) {
                child[slot] = uint16_t(next++);
                used.push_back(slot);
            } else {
                ++full;
            }
            // The code that fills the table is not counted in full, so 0 clears right behind it
            // and 2 lets two more codes out first.
            if (next == tableSize && codesAfterFull >= 0 && full >= codesAfterFull) {
                w.Put(clear);
                reset();
            }
            // Still right after a clear: the pixel has not been written yet, and a single pixel is
            // a root code that every table holds.
            string = pixel;
        }
        w.Put(string);
    }
    w.Put(clear + 1);
    return w.Finish();
}

// A height of 5 gives rows 0, 4, 2, 1, 3. pixels must hold at least width * height entries, as
// rows are copied without a check.
Bytes InterlacedRows(const Bytes& pixels, int width, int height) {
    Bytes ordered;
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass])
            ordered.insert(ordered.end(), pixels.begin() + std::ptrdiff_t(y) * width,
                           pixels.begin() + std::ptrdiff_t(y + 1) * width);
    return ordered;
}

// 300 bytes become a length of 255 and its bytes, a length of 45 and its bytes, then 0: 303 in
// all. Empty data gives the terminator alone.
Bytes SubBlocks(const Bytes& data) {
    Bytes out;
    for (std::size_t i = 0; i < data.size(); i += 255) {
        std::size_t n = std::min<std::size_t>(255, data.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(i), data.begin() + std::ptrdiff_t(i + n));
    }
    out.push_back(0);
    return out;
}

GifWriter& GifWriter::Screen(uint16_t width, uint16_t height, const std::string& signature, uint8_t background,
                             uint8_t aspect, uint8_t packedExtra) {
    out_.insert(out_.end(), signature.begin(), signature.end());
    Word(out_, width);
    Word(out_, height);
    // Remembered because the table's flag and size are known only once GlobalTable() runs.
    packedPos_ = out_.size();
    out_.push_back(packedExtra);
    out_.push_back(background);
    out_.push_back(aspect);
    return *this;
}

GifWriter& GifWriter::GlobalTable(const Palette& colors) {
    global_ = colors;
    int bits = TableBits(colors.size());
    // Keeps the colour-resolution and sort bits and replaces the flag and size: 0x70 with 4
    // colours becomes 0xF1.
    out_[packedPos_] = uint8_t((out_[packedPos_] & 0x78) | 0x80 | bits);
    Table(out_, colors, bits);
    return *this;
}

// The identifier's length goes into one byte, so it can be 255 characters at most. The count sits
// in a 3-byte sub-block after the marker byte 1.
GifWriter& GifWriter::Loop(uint16_t count, const std::string& identifier) {
    out_.insert(out_.end(), {0x21, 0xFF, uint8_t(identifier.size())});
    out_.insert(out_.end(), identifier.begin(), identifier.end());
    out_.insert(out_.end(), {0x03, 0x01});
    Word(out_, count);
    out_.push_back(0);
    return *this;
}

GifWriter& GifWriter::Comment(const std::string& text) {
    out_.insert(out_.end(), {0x21, 0xFE});
    Bytes sb = SubBlocks(Bytes(text.begin(), text.end()));
    out_.insert(out_.end(), sb.begin(), sb.end());
    return *this;
}

// Disposal sits in bits 2 to 4 and the transparency flag in bit 0: disposal 2 with a transparent
// index gives 0x09.
GifWriter& GifWriter::Gce(uint8_t disposal, uint16_t delayCs, std::optional<uint8_t> transparent, uint8_t indexByte) {
    out_.insert(out_.end(), {0x21, 0xF9, 0x04, uint8_t((disposal & 7) << 2 | (transparent ? 1 : 0))});
    Word(out_, delayCs);
    out_.push_back(transparent ? *transparent : indexByte);
    out_.push_back(0);
    return *this;
}

// Sizes and offsets are written as given, and pixels is not compared with width * height unless
// rows are reordered, so a fixture can carry too little or too much data.
GifWriter& GifWriter::Image(uint16_t left, uint16_t top, uint16_t width, uint16_t height, const Bytes& pixels,
                            const ImageOptions& options) {
    out_.push_back(0x2C);
    Word(out_, left);
    Word(out_, top);
    Word(out_, width);
    Word(out_, height);
    // Without a local table, the global one given earlier only sets the code size here; its size
    // is not repeated in the image's packed byte.
    std::size_t tableSize = options.localTable ? options.localTable->size() : std::max<std::size_t>(global_.size(), 2);
    int bits = TableBits(tableSize);
    uint8_t packed = options.interlaced ? 0x40 : 0;
    if (options.localTable) packed |= uint8_t(0x80 | bits);
    out_.push_back(packed);
    if (options.localTable) Table(out_, *options.localTable, bits);
    // GIF has no code size below 2, so a two-colour table still uses 2; 256 colours use 8. An
    // explicit size is taken unchanged, even one that does not suit the table.
    int minCode = options.minCodeSize ? options.minCodeSize : std::max(2, bits + 1);
    const Bytes ordered = options.interlaced && width > 0 ? InterlacedRows(pixels, width, height) : pixels;
    out_.push_back(uint8_t(minCode));
    Bytes sb = SubBlocks(options.compressed ? LzwCompress(ordered, minCode) : LzwEncode(ordered, minCode));
    out_.insert(out_.end(), sb.begin(), sb.end());
    return *this;
}

// Bytes go in unchecked, for blocks the other methods do not build or for deliberate damage.
GifWriter& GifWriter::Raw(const Bytes& bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
}

GifWriter& GifWriter::Trailer() {
    out_.push_back(0x3B);
    return *this;
}

Bytes Solid(int width, int height, uint8_t index) { return Bytes(std::size_t(width) * std::size_t(height), index); }

}  // namespace testing_support
