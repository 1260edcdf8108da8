// Builds GIF streams block by block, so that a fixture reads as a recipe:
//
//   auto gif = GifWriter().Screen(4, 2).GlobalTable(Grey(4)).Gce(1, 10).Image(0, 0, 4, 2, pixels).Trailer().Data();
//
// Image data is LZW-encoded for real (literal codes with a clear code before the code size
// would grow), so the picture loader decodes every fixture. Pixels are given in display
// order; an interlaced image is written in interlace order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;
using Palette = std::vector<uint32_t>;  // 0x00RRGGBB entries

// n grey levels (n = 2, 4, ..., 256), entry k = k * 255 / (n - 1) in each channel.
Palette Grey(int n);
// Entries of distinct colours: entry k has red k, green 255 - k, blue (k * 7) & 255.
Palette Distinct(int n);

// LZW data of a pixel run: the minimum code size byte is not included.
Bytes LzwEncode(const Bytes& indices, int minCodeSize);
// Real LZW compression of a pixel run (strings, not literals), from a clear code to the end
// code. codesAfterFull: how many codes go out once the table holds all 4096 entries before a
// clear follows: 0 clears at once, -1 never.
Bytes LzwCompress(const Bytes& indices, int minCodeSize, int codesAfterFull = 0);
// Codes packed least significant bit first at the widths a decoder reads them: minCodeSize
// + 1 bits after a clear, one bit more (up to 12) each time the next free entry reaches
// 2^width. Taken as given, so that a recipe can place clears anywhere, name codes that are
// not defined yet or leave the end code out.
Bytes LzwPack(const std::vector<int>& codes, int minCodeSize);
// The rows of an interlaced image in the order the file stores them: rows 0, 8, 16 ...,
// then 4, 12 ..., then 2, 6 ..., then 1, 3 ...
Bytes InterlacedRows(const Bytes& pixels, int width, int height);
// Data cut into sub-blocks of at most 255 bytes, with the zero-length terminator.
Bytes SubBlocks(const Bytes& data);

class GifWriter {
public:
    // Signature and logical screen descriptor. The global-table bits of the packed field are
    // filled by GlobalTable(); pass packedExtra for the colour-resolution and sort bits.
    GifWriter& Screen(uint16_t width, uint16_t height, const std::string& signature = "GIF89a", uint8_t background = 0,
                      uint8_t aspect = 0, uint8_t packedExtra = 0x70);
    // A global colour table; its size is rounded up to a power of two (at least 2).
    GifWriter& GlobalTable(const Palette& colors);
    GifWriter& Loop(uint16_t count, const std::string& identifier = "NETSCAPE2.0");
    GifWriter& Comment(const std::string& text);
    // A graphic control extension: disposal 0-7, delay in 1/100 s, an optional transparent
    // index. indexByte is written at p + 6 when no index is given.
    GifWriter& Gce(uint8_t disposal, uint16_t delayCs, std::optional<uint8_t> transparent = std::nullopt,
                   uint8_t indexByte = 0);
    struct ImageOptions {
        std::optional<Palette> localTable;
        bool interlaced = false;
        int minCodeSize = 0;      // 0: from the table size, at least 2
        bool compressed = false;  // LzwCompress instead of literal codes
    };
    GifWriter& Image(uint16_t left, uint16_t top, uint16_t width, uint16_t height, const Bytes& pixels,
                     const ImageOptions& options);
    GifWriter& Image(uint16_t left, uint16_t top, uint16_t width, uint16_t height, const Bytes& pixels) {
        return Image(left, top, width, height, pixels, ImageOptions{});
    }
    GifWriter& Raw(const Bytes& bytes);
    GifWriter& Trailer();

    // The stream written so far.
    const Bytes& Data() const { return out_; }
    std::size_t Size() const { return out_.size(); }

private:
    Palette global_;
    std::size_t packedPos_ = 0;
    Bytes out_;
};

// A solid frame of width x height pixels of one index.
Bytes Solid(int width, int height, uint8_t index);

}  // namespace testing_support
