// The first image of a GIF file, decoded by our own reader and LZW decoder (gif_lzw.cpp).
//
// It takes what giflib takes and gives the same indices, with these deliberate differences:
// - the signature compares without regard to case, as the control's parser takes it;
// - LZW code sizes 9 to 11 are decoded (giflib refuses them), a literal above 255 being
//   damage;
// - a code that names no string yet is damage, where giflib makes up a pixel and goes on;
// - a damaged or cut image keeps every pixel decoded before the damage, in the order the
//   file stores them, and the rest stays index 0: files in the wild are often cut short,
//   and browsers show the rows that arrived.
#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>

#include "decoded_image.h"
#include "gif_lzw.h"
#include "platform/ole/picture.h"

namespace ole {

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTableFlag = 0x80;      // packed fields: a colour table follows
constexpr uint8_t kTableSizeBits = 0x07;  // it holds 2^(bits + 1) entries
constexpr uint8_t kInterlaceFlag = 0x40;

// A bounds-checked reader over the file: every read first asks whether the bytes are there.
struct GifReader {
    std::span<const uint8_t> bytes;
    std::size_t pos = 0;

    bool Has(std::size_t n) const { return bytes.size() - pos >= n; }
    uint8_t Byte() { return bytes[pos++]; }
    uint16_t Word() {
        const uint16_t w = uint16_t(bytes[pos] | bytes[pos + 1] << 8);
        pos += 2;
        return w;
    }
    const uint8_t* Here() const { return bytes.data() + pos; }
};

std::size_t TableBytes(uint8_t packed) { return 3 * (std::size_t(2) << (packed & kTableSizeBits)); }

// Header and logical screen descriptor:
//   +0   6 bytes  "GIF" and a version (any case)
//   +6   WORD     logical screen width
//   +8   WORD     logical screen height
//   +10  BYTE     packed: bit 7 global table, bits 0-2 its size
//   +11  BYTE     background colour index
//   +12  BYTE     pixel aspect ratio
//   +13  3 x n    global colour table, when present
struct Screen {
    uint16_t width = 0, height = 0;
    std::span<const uint8_t> table;  // empty without a global table
};

bool ReadScreen(GifReader& r, Screen& screen) {
    if (!r.Has(13)) return false;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(r.Byte()) != "GIF"[i]) return false;
    r.pos = 6;
    screen.width = r.Word();
    screen.height = r.Word();
    const uint8_t packed = r.Byte();
    r.pos += 2;
    if (packed & kTableFlag) {
        if (!r.Has(TableBytes(packed))) return false;
        screen.table = {r.Here(), TableBytes(packed)};
        r.pos += TableBytes(packed);
    }
    return true;
}

// An extension: introducer 0x21, a label, then sub-blocks (a length byte, that many bytes)
// up to a zero length. Every sub-block must be there whole.
bool SkipExtension(GifReader& r) {
    if (!r.Has(1)) return false;
    r.pos += 1;  // the label
    for (;;) {
        if (!r.Has(1)) return false;
        const uint8_t n = r.Byte();
        if (n == 0) return true;
        if (!r.Has(n)) return false;
        r.pos += n;
    }
}

// Image descriptor, after its separator 0x2C:
//   +0   WORD     left
//   +2   WORD     top
//   +4   WORD     width
//   +6   WORD     height
//   +8   BYTE     packed: bit 7 local table, bit 6 interlaced, bits 0-2 the table's size
//   +9   3 x n    local colour table, when present
//   then BYTE     LZW minimum code size, and the image data as sub-blocks
struct ImageHeader {
    uint16_t left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::span<const uint8_t> table;  // empty without a local table
    int codeSize = 0;
};

// Walks the records up to the first image and reads its descriptor; false when the stream
// ends, or breaks, before the image data starts.
bool ReadFirstImageHeader(GifReader& r, ImageHeader& image) {
    for (;;) {
        if (!r.Has(1)) return false;
        const uint8_t introducer = r.Byte();
        if (introducer == kImageSeparator) break;
        if (introducer != kExtensionIntroducer || !SkipExtension(r)) return false;
    }
    if (!r.Has(9)) return false;
    image.left = r.Word();
    image.top = r.Word();
    image.width = r.Word();
    image.height = r.Word();
    const uint8_t packed = r.Byte();
    image.interlaced = (packed & kInterlaceFlag) != 0;
    if (packed & kTableFlag) {
        if (!r.Has(TableBytes(packed))) return false;
        image.table = {r.Here(), TableBytes(packed)};
        r.pos += TableBytes(packed);
    }
    if (!r.Has(1)) return false;
    image.codeSize = r.Byte();
    return image.codeSize >= kMinLzwCodeSize && image.codeSize <= kMaxLzwCodeSize;
}

// Buffers reused from one decode to the next: the pixels of an image that cannot be decoded
// in place (a very large one is let go at once), and the last colour table.
constexpr std::size_t kKeptScratchBytes = std::size_t(32) << 20;

struct Scratch {
    rt::HeapBytes pixels;
    // The colour table of the last image, as stored and as entries: the frames of an
    // animation mostly share one.
    std::vector<uint8_t> lastTable;
    ColourTable lastPalette;
    bool hasLast = false;

    uint8_t* Pixels(std::size_t n) {
        if (pixels.size() < n) pixels = rt::HeapBytes::Uninitialised(n);
        return pixels.data();
    }
    void Trim() {
        if (pixels.size() > kKeptScratchBytes) pixels = {};
    }
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// A file without any colour table decodes against a grey ramp, so indices stay visible.
void FillPalette(ColourTable& palette, std::span<const uint8_t> table) {
    if (table.empty()) {
        palette.resize(256);
        for (std::size_t k = 0; k < 256; ++k) palette[k] = {uint8_t(k), uint8_t(k), uint8_t(k), 0};
        return;
    }
    // Red, green, blue become blue, green, red, 0. On a little-endian machine four bytes
    // read as a word from an entry hold it in their low three; shifting them up and
    // swapping the byte order gives the entry's RGBQUAD. The last entry, whose word would
    // read past the table, is taken byte by byte.
    const std::size_t n = table.size() / 3;
    palette.resize(n);
    const uint8_t* t = table.data();
    std::size_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; k + 1 < n; ++k) {
            uint32_t word;
            std::memcpy(&word, t + 3 * k, sizeof word);
            const uint32_t quad = __builtin_bswap32(word << 8);
            std::memcpy(&palette[k], &quad, sizeof quad);
        }
    }
    for (; k < n; ++k) palette[k] = {t[3 * k + 2], t[3 * k + 1], t[3 * k], 0};
}

// The display rows in the order the file stores them: interlaced images come in four
// passes, rows 0, 8, 16 ..., then 4, 12 ..., then 2, 6 ..., then 1, 3 ...
class StoredRowOrder {
public:
    StoredRowOrder(int32_t height, bool interlaced) : height_(height), pass_(interlaced ? 0 : kInOrder) {}
    int32_t Next() {
        if (pass_ == kInOrder) return next_++;
        while (next_ >= height_ && pass_ < 3) next_ = kStart[++pass_];
        const int32_t row = next_;
        next_ += kStep[pass_];
        return row;
    }

private:
    static constexpr int kInOrder = -1;
    static constexpr int32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    int32_t height_;
    int pass_;
    int32_t next_ = 0;
};

// Copies the decoded pixels (stored order) to their places on the canvas, clipped to it.
void PlaceRows(DecodedImage& canvas, const ImageHeader& image, const uint8_t* pixels, std::size_t count) {
    const std::size_t w = image.width;
    if (image.left >= canvas.width) return;
    const std::size_t visible = std::min<std::size_t>(w, std::size_t(canvas.width - image.left));
    StoredRowOrder rows(image.height, image.interlaced);
    for (std::size_t first = 0; first < count; first += w) {
        const int64_t y = int64_t(image.top) + rows.Next();
        const std::size_t n = std::min(visible, count - first);
        if (y < canvas.height) std::memcpy(canvas.Row(int32_t(y)) + image.left, pixels + first, n);
    }
}

// Zero bytes at the end of every row, so that no byte of the image is left unwritten.
void ZeroRowPadding(DecodedImage& canvas) {
    const std::size_t pad = canvas.Stride() - std::size_t(canvas.width);
    if (pad == 0) return;
    for (int32_t y = 0; y < canvas.height; ++y) std::memset(canvas.Row(y) + canvas.width, 0, pad);
}

}  // namespace

std::optional<DecodedImage> DecodeGif(std::span<const uint8_t> bytes, GifDecodeReport* report) {
    GifReader r{bytes};
    Screen screen;
    ImageHeader image;
    if (!ReadScreen(r, screen) || !ReadFirstImageHeader(r, image)) return std::nullopt;
    // A screen of no size (some writers leave it 0) takes the extent of the image.
    const int32_t width = screen.width > 0 ? screen.width : image.left + image.width;
    const int32_t height = screen.height > 0 ? screen.height : image.top + image.height;
    if (width <= 0 || height <= 0) return std::nullopt;

    Scratch& s = scratch();
    const SubBlockData data = MeasureSubBlocks(bytes.subspan(r.pos));
    const std::size_t dataBytes = data.dataBytes;
    const std::size_t imagePixels = std::size_t(image.width) * image.height;
    // Pixels the data can hold, whatever the header claims: nothing is allocated for more.
    const std::size_t wanted = std::size_t(std::min<uint64_t>(imagePixels, MaxLzwPixels(image.codeSize, dataBytes)));
    const bool coversCanvas = image.left == 0 && image.top == 0 && image.width == width && image.height == height;

    std::optional<DecodedImage> canvas;
    LzwOutcome outcome{0, LzwEnd::Filled};
    if (coversCanvas && !image.interlaced && width % 4 == 0) {
        // The rows of a top-down canvas lie one after the other: decode straight into it.
        const bool fills = wanted == imagePixels;
        canvas = MakeImage(width, height, 8, fills ? ImageFill::WrittenWhole : ImageFill::Zeroed, kLzwOutputSlack);
        if (!canvas) return std::nullopt;
        canvas->topDown = true;
        uint8_t* out = canvas->bits.data();
        outcome = DecodeLzw(image.codeSize, data, out, wanted);
        // The bytes past the last pixel are index 0, whatever the string copies left there.
        const std::size_t clean = fills ? imagePixels : std::min(imagePixels, outcome.pixels + kLzwOutputSlack);
        std::memset(out + outcome.pixels, 0, clean - outcome.pixels);
    } else {
        // Stored rows below the canvas are not needed, unless rows come in passes. An image
        // far larger than its canvas is decoded no further than a picture may be large.
        const std::size_t below = image.top < height ? std::size_t(height - image.top) : 0;
        const std::size_t rows = image.interlaced ? image.height : std::min<std::size_t>(image.height, below);
        const std::size_t needed = std::min({wanted, rows * image.width, kMaxPictureBytes});
        uint8_t* pixels = s.Pixels(needed + kLzwOutputSlack);
        if (!pixels) return std::nullopt;
        outcome = DecodeLzw(image.codeSize, data, pixels, needed);
        const bool whole = coversCanvas && outcome.pixels == imagePixels;
        canvas = MakeImage(width, height, 8, whole ? ImageFill::WrittenWhole : ImageFill::Zeroed);
        if (!canvas) return std::nullopt;
        canvas->topDown = true;
        PlaceRows(*canvas, image, pixels, outcome.pixels);
        if (whole) ZeroRowPadding(*canvas);
    }
    s.Trim();
    const std::span<const uint8_t> table = !image.table.empty() ? image.table : screen.table;
    if (!s.hasLast || !std::equal(table.begin(), table.end(), s.lastTable.begin(), s.lastTable.end())) {
        FillPalette(s.lastPalette, table);
        s.lastTable.assign(table.begin(), table.end());
        s.hasLast = true;
    }
    canvas->palette = s.lastPalette;
    if (report) *report = {image.codeSize, outcome.pixels, outcome.end == LzwEnd::Damaged};
    return canvas;
}

bool DecodeGifImageIndices(std::span<const uint8_t> block, uint8_t* topRow, std::ptrdiff_t stride) {
    GifReader r{block};
    ImageHeader image;
    if (!ReadFirstImageHeader(r, image) || image.width == 0 || image.height == 0) return false;
    const std::size_t width = image.width, height = image.height;
    if (((width + 3) & ~std::size_t(3)) > kMaxPictureBytes / height) return false;

    const SubBlockData data = MeasureSubBlocks(block.subspan(r.pos), true);
    const std::size_t imagePixels = width * height;
    const std::size_t wanted =
        std::size_t(std::min<uint64_t>(imagePixels, MaxLzwPixels(image.codeSize, data.dataBytes)));
    // The pixels in stored order, for this image only: its caller holds its own copy of
    // every frame already, and a buffer kept for the next one would stay after the last.
    rt::HeapBytes stored = rt::HeapBytes::Uninitialised(wanted + kLzwOutputSlack);
    const uint8_t* pixels = stored.data();
    if (!pixels) return false;
    const std::size_t count = DecodeLzw(image.codeSize, data, stored.data(), wanted).pixels;

    // An index past the end of a local table names no colour: the picture loader gives such
    // a pixel the first entry of the target's table, index 0. Only literals up to 2^codeSize
    // can occur, so most images need no look-up.
    const std::size_t entries = image.table.size() / 3;
    const bool outOfTable = entries != 0 && entries < (std::size_t(1) << std::min(image.codeSize, 8));
    std::array<uint8_t, 256> lookup;
    if (outOfTable)
        for (std::size_t k = 0; k < lookup.size(); ++k) lookup[k] = k < entries ? uint8_t(k) : 0;
    // Rows that no pixel reached are left as they are: zero, and not touched.
    StoredRowOrder rows(int32_t(height), image.interlaced);
    for (std::size_t first = 0; first < count; first += width) {
        uint8_t* row = topRow + std::ptrdiff_t(rows.Next()) * stride;
        const std::size_t n = std::min(width, count - first);
        if (outOfTable)
            for (std::size_t x = 0; x < n; ++x) row[x] = lookup[pixels[first + x]];
        else
            std::memcpy(row, pixels + first, n);
    }
    return true;
}

}  // namespace ole
