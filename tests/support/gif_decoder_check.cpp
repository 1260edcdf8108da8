/*
 * Holds ole::DecodeGif to giflib on the first image of a GIF, and builds the GIFs that put its
 * edge cases to the test. CheckAgainstGiflib runs our decoder first, because its damage report
 * decides how many pixels giflib is asked for, and returns the first difference as text, or an
 * empty string. GifCorners assembles its files in memory: pixels go through LzwCompress, or
 * handwritten codes through LzwPack, and the data is then wrapped by OneImage or a GifWriter
 * chain. Seeds are fixed, so a failing corner comes back with the same bytes on the next run.
 */
#include "support/gif_decoder_check.h"

#include <limits>
#include <sstream>

#include "decoded_image.h"
#include "gif_lzw.h"
#include "support/giflib_reference.h"

namespace testing_support {

namespace {

// Takes 64-bit values so that sizes, indices and colours all fit. Colours print in decimal too: a
// pure red, 0xFF0000, reads 16711680.
std::string Describe(const char* what, int64_t have, int64_t want) {
    std::ostringstream s;
    s << what << ": have " << have << ", want " << want;
    return s.str();
}

// Packs to 0x00RRGGBB, the form of the reference palette, and leaves the reserved byte out of the
// comparison.
uint32_t Rgb(const gdi::RGBQUAD& q) { return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue; }

// Pixel values with runs and noise, below `colours`, from a small LCG.
Bytes Pattern(int width, int height, int colours, uint32_t seed, int runs) {
    Bytes px(std::size_t(width) * std::size_t(height));
    uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < px.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The top four bits give 0 to 15, so runs = 6 repeats the previous pixel in about 6 of 16
        // cases and runs = 0 adds no repeats. The test of i keeps the first pixel from reading
        // before the array.
        const bool keep = runs > 0 && i > 0 && int(state >> 28) < runs;
        // colours must be 1 to 256: zero would divide by zero, and a larger value would be cut off
        // by the byte.
        px[i] = keep ? px[i - 1] : uint8_t((state >> 16) % uint32_t(colours));
    }
    return px;
}

// An image descriptor at (0, 0) without a local table, and the given LZW data.
Bytes ImageWithData(int width, int height, int codeSize, const Bytes& lzw, bool interlaced = false) {
    // Sizes are stored low byte first: a width of 300 becomes 44, 1.
    Bytes out = {0x2C, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
    out.push_back(interlaced ? 0x40 : 0x00);
    out.push_back(uint8_t(codeSize));
    const Bytes blocks = SubBlocks(lzw);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

// One image covering a screen of its size, with a global table of `colours` greys.
Bytes OneImage(int width, int height, int codeSize, const Bytes& lzw, bool interlaced = false, int colours = 256) {
    // The greys need not match the code size: a 4-colour table with code size 8 lets pixels name
    // colours that the table lacks.
    return GifWriter()
        .Screen(uint16_t(width), uint16_t(height))
        .GlobalTable(Grey(colours))
        .Raw(ImageWithData(width, height, codeSize, lzw, interlaced))
        .Trailer()
        .Data();
}

}  // namespace

std::string CheckAgainstGiflib(std::span<const uint8_t> bytes) {
    ole::GifDecodeReport report;
    const std::optional<ole::DecodedImage> ours = ole::DecodeGif(bytes, &report);
    // After damage only the pixels decoded before it are asked of giflib. The loop below still
    // covers the whole canvas, so what lies beyond the limit has to agree as well.
    const std::size_t limit = report.damaged ? report.pixels : std::numeric_limits<std::size_t>::max();
    const std::optional<GiflibImage> want = GiflibDecodeFirstImage(bytes, limit);
    // A refusal by giflib has to be matched by ours, except for the larger code sizes: a file of
    // code size 9 passes either way, one of code size 8 that only ours decodes is reported.
    if (!want) {
        // giflib refuses code sizes above 8; ours decodes up to 11.
        if (!ours || (report.codeSize > 8 && report.codeSize <= ole::kMaxLzwCodeSize)) return "";
        return "ours decodes a file that giflib refuses";
    }
    if (!ours) return "ours refuses a file that giflib decodes";
    if (ours->width != want->width) return Describe("canvas width", ours->width, want->width);
    if (ours->height != want->height) return Describe("canvas height", ours->height, want->height);
    // Equal sizes are settled before the loops, which index our table and rows by giflib's counts.
    if (ours->palette.size() != want->palette.size())
        return Describe("colour table size", int64_t(ours->palette.size()), int64_t(want->palette.size()));
    for (std::size_t k = 0; k < want->palette.size(); ++k)
        if (Rgb(ours->palette[k]) != want->palette[k])
            return Describe(("colour " + std::to_string(k)).c_str(), Rgb(ours->palette[k]), want->palette[k]);
    for (int32_t y = 0; y < want->height; ++y)
        for (int32_t x = 0; x < want->width; ++x) {
            // Ours is read through Row, while giflib's indices are packed, width entries to a row:
            // (2, 3) on a canvas 5 wide is entry 17.
            const uint8_t have = ours->Row(y)[x], expected = want->indices[std::size_t(y * want->width + x)];
            if (have != expected) {
                std::ostringstream at;
                at << "index at (" << x << ", " << y << ")" << (report.damaged ? " after damage" : "");
                return Describe(at.str().c_str(), have, expected);
            }
        }
    return "";
}

// A corner carries its indices when they are known in advance, and std::nullopt when the list
// gives no expected pixels, as for clipped or damaged images.
std::vector<GifCorner> GifCorners() {
    std::vector<GifCorner> corners;
    auto add = [&](std::string name, Bytes gif, std::optional<Bytes> indices) {
        corners.push_back({std::move(name), std::move(gif), std::move(indices)});
    };

    // Every code size a GIF names, and the two below it that giflib also decodes.
    for (int m = 0; m <= 8; ++m) {
        // Code size 0 has the single literal 0, so its pixels are all 0. Its table still gets two
        // entries below, the fewest a GIF colour table can have.
        const int colours = m == 0 ? 1 : 1 << m;
        const Bytes px = Pattern(24, 10, colours, uint32_t(m), 6);
        add("code size " + std::to_string(m), OneImage(24, 10, m, LzwCompress(px, m), false, std::max(colours, 2)), px);
    }

    // Clear codes anywhere (code size 2: clear 4, end 5, first free entry 6).
    struct Codes {
        const char* name;
        // Traced for 4, 1, 2, 6, 8, 5: 1 and 2 are literals and make entry 6 = "1 2"; 6 prints it
        // and makes entry 7 = "2 1"; 8 is the entry just being made, so it is the last string plus
        // its own first pixel, "1 2 1". Together that is 1 2 1 2 1 2 1.
        std::vector<int> codes;
        // The expected pixels also set the size: the image is one row, as wide as this list is
        // long.
        Bytes px;
    };
    // clang-format off
    const Codes codes[] = {
        {"no clear code before the first code",     {1, 2, 3, 5},                      {1, 2, 3}},
        {"a clear code before every code",          {4, 1, 4, 2, 4, 3, 5},             {1, 2, 3}},
        {"two clear codes in a row",                {4, 4, 1, 2, 5},                   {1, 2}},
        {"a clear code once the width has grown",   {4, 0, 1, 2, 3, 4, 2, 3, 1, 5},    {0, 1, 2, 3, 2, 3, 1}},
        {"a clear code right before the end code",  {4, 1, 2, 4, 5},                   {1, 2}},
        {"a string that repeats itself after a clear", {4, 1, 6, 5},                   {1, 1, 1}},
        {"strings of strings",                      {4, 1, 2, 6, 8, 5},                {1, 2, 1, 2, 1, 2, 1}},
        {"no end code after the last pixel",        {4, 1, 2},                         {1, 2}},
        {"a string running past the image's end",   {4, 3, 6, 7, 8, 5},                {3, 3, 3, 3, 3, 3}},
    };
    // clang-format on
    for (const Codes& c : codes) add(c.name, OneImage(int(c.px.size()), 1, 2, LzwPack(c.codes, 2), false, 4), c.px);

    // The code table full at 4096 entries: cleared at once, kept for good, or cleared later.
    const Bytes noise = Pattern(128, 96, 256, 7, 0);
    // 12288 pixels of noise with hardly a string repeated: the 3838 free entries, 258 to 4095,
    // fill long before the image ends, which leaves room for the clear 600 codes later.
    add("the table full, then a clear", OneImage(128, 96, 8, LzwCompress(noise, 8, 0)), noise);
    add("the table full and kept", OneImage(128, 96, 8, LzwCompress(noise, 8, -1)), noise);
    add("the table full, a clear 600 codes later", OneImage(128, 96, 8, LzwCompress(noise, 8, 600)), noise);
    const Bytes fourColours = Pattern(256, 160, 4, 9, 2);
    // Four colours repeat much more, so strings are longer and filling entries 6 to 4095 takes
    // more pixels, hence the larger image.
    add("the table full at code size 2", OneImage(256, 160, 2, LzwCompress(fourColours, 2, -1), false, 4), fourColours);
    const Bytes solid = Solid(300, 40, 5);  // strings that repeat themselves, longer than a row
    add("one colour: every string repeats itself", OneImage(300, 40, 8, LzwCompress(solid, 8, -1)), solid);

    // Interlaced images of 1 to 9 rows, on canvases whose width is and is not a multiple of 4.
    for (int h = 1; h <= 9; ++h)
        for (int w : {4, 5}) {
            Bytes px;
            // Within an image no two pixels share a value (at most 16 * 8 + 4 = 132), so a row put
            // in the wrong place shows where it came from. Nine rows is the first height at which
            // the first pass, every eighth row, has a second row.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) px.push_back(uint8_t(16 * y + x));
            // The data is compressed in interlaced order, but the expected pixels stay in plain
            // top-down order.
            add("interlaced, " + std::to_string(w) + " x " + std::to_string(h),
                OneImage(w, h, 8, LzwCompress(InterlacedRows(px, w, h), 8), true), px);
        }

    // Placement on the screen: at an offset, clipped, outside it, and on a screen of no size.
    {
        const Bytes px = Pattern(6, 5, 256, 3, 3);
        GifWriter::ImageOptions compressed;
        compressed.compressed = true;
        struct Place {
            const char* name;
            uint16_t screenW, screenH, left, top;
            bool interlaced;
        };
        // clang-format off
        const Place places[] = {
            {"an image inside a larger screen",       11, 9, 3, 2, false},
            {"an image reaching past the screen",     7, 6, 4, 3, false},
            {"an interlaced image past the screen",   7, 3, 2, 1, true},
            {"an image wholly outside the screen",    4, 4, 9, 9, false},
            {"a screen of no size",                   0, 0, 2, 1, false},
        };
        // clang-format on
        for (const Place& p : places) {
            // The options are shared by all the places, so the flag is set anew for each.
            compressed.interlaced = p.interlaced;
            Bytes gif = GifWriter()
                            .Screen(p.screenW, p.screenH)
                            .GlobalTable(Grey(256))
                            .Image(p.left, p.top, 6, 5, px, compressed)
                            .Trailer()
                            .Data();
            // No indices: the result is the whole screen, not the 6 x 5 image. On the 7 x 6 screen
            // at (4, 3), for instance, only 3 columns and 3 rows of it fall inside.
            add(p.name, std::move(gif), std::nullopt);
        }
    }

    // Colour tables and data layout.
    {
        GifWriter::ImageOptions local;
        // Eight colours against four in the global table: a decoder that took the global one would
        // fail on the table's size.
        local.localTable = Distinct(8);
        local.compressed = true;
        const Bytes px = Pattern(9, 4, 8, 11, 2);
        add("a local colour table",
            GifWriter().Screen(9, 4).GlobalTable(Grey(4)).Image(0, 0, 9, 4, px, local).Trailer().Data(), px);
        add("no colour table at all", GifWriter().Screen(9, 4).Image(0, 0, 9, 4, px, local).Trailer().Data(),
            std::nullopt);
        Bytes oneByteBlocks = {0x2C, 0, 0, 0, 0, 9, 0, 4, 0, 0x00, 8};
        // Codes start at 9 bits here, so even the first one straddles two sub-blocks, and the
        // decoder must carry its bits across the boundary.
        for (uint8_t b : LzwCompress(px, 8)) oneByteBlocks.insert(oneByteBlocks.end(), {1, b});
        oneByteBlocks.push_back(0);
        add("image data in sub-blocks of one byte",
            GifWriter().Screen(9, 4).GlobalTable(Grey(256)).Raw(oneByteBlocks).Trailer().Data(), px);
        // 200 and 250 have no entry in the table, yet the indices must come out unchanged.
        const Bytes beyond = {200, 1, 3, 250};
        add("literals beyond a 4-colour table", OneImage(4, 1, 8, LzwCompress(beyond, 8), false, 4), beyond);
        add("an image of no width", OneImage(0, 3, 2, LzwPack({4, 5}, 2), false, 4), std::nullopt);
    }

    // Damage: giflib stops, or makes pixels up; ours keeps what came before.
    struct Damage {
        const char* name;
        // In 4, 1, 2, 3, 9, 5 the literals make entries 6 and 7, so 8 is the highest code that
        // could still be valid and 9 names nothing; three of the five pixels precede it.
        std::vector<int> codes;
        int width;
    };
    // clang-format off
    const Damage damage[] = {
        {"an end code before the last pixel",        {4, 1, 2, 5},          5},
        {"a code that names no string yet",          {4, 1, 2, 3, 9, 5},    5},
        {"a string code as the first after a clear", {4, 6, 1, 5},          3},
        {"data that ends before the last pixel",     {4, 1, 2, 3, 6, 7},    9},
    };
    // clang-format on
    for (const Damage& d : damage) add(d.name, OneImage(d.width, 1, 2, LzwPack(d.codes, 2), false, 4), std::nullopt);
    {
        const Bytes px = Pattern(20, 20, 256, 5, 4);
        // The first 40 bytes hold at most 35 codes of 9 bits, too few for these 400 noisy pixels,
        // so the image breaks off early.
        Bytes lzw = LzwCompress(px, 8);
        // The data ends at the zero length; what follows it is not read as image data.
        Bytes early = ImageWithData(20, 20, 8, Bytes(lzw.begin(), lzw.begin() + 40));
        early.insert(early.end(), lzw.begin() + 40, lzw.end());
        add("a zero-length sub-block in the middle of the data",
            GifWriter().Screen(20, 20).GlobalTable(Grey(256)).Raw(early).Trailer().Data(), std::nullopt);
    }
    return corners;
}

}  // namespace testing_support
