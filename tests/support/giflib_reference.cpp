// The first image of a GIF file, decoded through giflib record by record.
//
// giflib's one-call reader drops a whole image at the first damaged byte, so the image is
// read line by line instead: the rows decoded before the damage stay, the rows after it
// keep index 0.
#include "support/giflib_reference.h"

#include <gif_lib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace testing_support {

namespace {

constexpr std::size_t kSignatureLength = 6;  // "GIF" and the version
constexpr std::size_t kMaxCanvasBytes = std::size_t(1) << 30;

// giflib reads image data a whole sub-block at a time and drops a sub-block that is cut
// short, with every row it holds. Once the image data has begun, every one-byte read is a
// sub-block length (giflib reads the length, then the block): the reader cuts a length down
// to what the file still holds and reads a terminator past its end. giflib then decodes every
// whole code that arrived before it reports the early end.
struct MemoryReader {
    std::span<const uint8_t> bytes;
    std::size_t pos = 0;
    bool inImageData = false;
    bool blockFollows = false;  // the last read was a length: the block comes next
};

uint8_t NextSubBlockLength(MemoryReader& reader) {
    std::size_t left = reader.bytes.size() - reader.pos;
    if (left == 0) return 0;
    uint8_t stored = reader.bytes[reader.pos++];
    return uint8_t(std::min<std::size_t>(stored, left - 1));
}

int ReadFromMemory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (reader->inImageData && !reader->blockFollows && wanted == 1) {
        *out = NextSubBlockLength(*reader);
        reader->blockFollows = *out != 0;
        return 1;
    }
    reader->blockFollows = false;
    std::size_t n = std::min(std::size_t(std::max(wanted, 0)), reader->bytes.size() - reader->pos);
    if (n != 0) std::memcpy(out, reader->bytes.data() + reader->pos, n);
    // The picture loader takes the signature in any case; giflib insists on upper case.
    for (std::size_t i = 0; i < n && reader->pos + i < kSignatureLength; ++i)
        out[i] = GifByteType(std::toupper(out[i]));
    reader->pos += n;
    return int(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

bool SkipExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    return true;
}

bool ReadFirstImageDescriptor(GifFileType* gif) {
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE || !SkipExtension(gif)) return false;
    }
}

std::vector<uint32_t> PaletteOf(const ColorMapObject* map) {
    std::vector<uint32_t> palette;
    if (map == nullptr) {
        for (uint32_t k = 0; k < 256; ++k) palette.push_back(k << 16 | k << 8 | k);
        return palette;
    }
    for (int k = 0; k < map->ColorCount; ++k) {
        const GifColorType& c = map->Colors[k];
        palette.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
    }
    return palette;
}

std::vector<int32_t> StoredRowOrder(int32_t height, bool interlaced) {
    std::vector<int32_t> rows;
    if (!interlaced) {
        for (int32_t y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    static constexpr int32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int32_t y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

void PlaceRow(GiflibImage& canvas, const GifImageDesc& desc, int32_t row, const std::vector<GifPixelType>& line) {
    int64_t y = int64_t(desc.Top) + row;
    if (y >= canvas.height || desc.Left >= canvas.width) return;
    std::size_t count = std::min<std::size_t>(line.size(), std::size_t(canvas.width - desc.Left));
    std::memcpy(&canvas.indices[std::size_t(y) * std::size_t(canvas.width) + std::size_t(desc.Left)], line.data(),
                count);
}

void DecodeRows(GifFileType* gif, GiflibImage& canvas, std::size_t pixelLimit) {
    const GifImageDesc desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0) {
        canvas.whole = true;
        return;
    }
    std::vector<GifPixelType> line(std::size_t(desc.Width));
    for (int32_t row : StoredRowOrder(desc.Height, desc.Interlace)) {
        std::fill(line.begin(), line.end(), GifPixelType(0));
        const std::size_t left = pixelLimit - canvas.pixels;
        // On damage the line holds the pixels decoded before it; keep them and stop.
        bool whole = DGifGetLine(gif, line.data(), desc.Width) != GIF_ERROR;
        if (left < line.size()) {
            std::fill(line.begin() + std::ptrdiff_t(left), line.end(), GifPixelType(0));
            whole = false;
        }
        // giflib does not say how far a damaged line got; the reference counts whole lines.
        canvas.pixels += whole ? line.size() : 0;
        PlaceRow(canvas, desc, row, line);
        if (!whole) return;
    }
    canvas.whole = true;
}

}  // namespace

std::optional<GiflibImage> GiflibDecodeFirstImage(std::span<const uint8_t> bytes, std::size_t pixelLimit) {
    if (bytes.size() < 3 || std::toupper(bytes[0]) != 'G' || std::toupper(bytes[1]) != 'I' ||
        std::toupper(bytes[2]) != 'F')
        return std::nullopt;
    MemoryReader reader{bytes};
    int error = 0;
    GifHandle gif(DGifOpen(&reader, &ReadFromMemory, &error));
    if (!gif || !ReadFirstImageDescriptor(gif.get())) return std::nullopt;
    reader.inImageData = true;
    const GifImageDesc& desc = gif->Image;
    GiflibImage canvas;
    canvas.width = gif->SWidth > 0 ? gif->SWidth : desc.Left + desc.Width;
    canvas.height = gif->SHeight > 0 ? gif->SHeight : desc.Top + desc.Height;
    if (canvas.width <= 0 || canvas.height <= 0) return std::nullopt;
    const std::size_t stride = (std::size_t(canvas.width) + 3) & ~std::size_t(3);
    if (stride > kMaxCanvasBytes / std::size_t(canvas.height)) return std::nullopt;
    canvas.indices.assign(std::size_t(canvas.width) * std::size_t(canvas.height), 0);
    canvas.palette = PaletteOf(desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap);
    DecodeRows(gif.get(), canvas, pixelLimit);
    return canvas;
}

CanvasSize ClaimedCanvas(std::span<const uint8_t> bytes) {
    if (bytes.size() < 13) return {};
    auto word = [&](std::size_t at) { return int32_t(bytes[at] | bytes[at + 1] << 8); };
    CanvasSize size{word(6), word(8)};
    if (size.width > 0 && size.height > 0) return size;
    // A screen of no size takes the first image's extent; find its descriptor past the
    // global table and any extensions.
    std::size_t at = 13;
    if (bytes[10] & 0x80) at += 3 * (std::size_t(2) << (bytes[10] & 7));
    while (at < bytes.size() && bytes[at] == 0x21) {
        at += 2;
        while (at < bytes.size() && bytes[at] != 0) at += std::size_t(bytes[at]) + 1;
        ++at;
    }
    if (at + 9 > bytes.size() || bytes[at] != 0x2C) return size;
    if (size.width == 0) size.width = word(at + 1) + word(at + 5);
    if (size.height == 0) size.height = word(at + 3) + word(at + 7);
    return size;
}

}  // namespace testing_support
