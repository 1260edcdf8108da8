// The first image of a GIF file, decoded through giflib record by record.
//
// giflib's one-call reader drops a whole image at the first damaged byte. Files in the wild
// are often cut short, and browsers show the rows that arrived, so the image is read line by
// line instead: the rows decoded before the damage stay, the rows after it keep index 0.
#include <gif_lib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "decoded_image.h"

namespace ole {

namespace {

constexpr std::size_t kSignatureLength = 6;  // "GIF" and the version

// giflib reads image data a whole sub-block at a time and drops a sub-block that is cut
// short, with every row it holds. Once the image data has begun, every one-byte read is a
// sub-block length (giflib reads the length, then the block): the reader cuts a length down
// to what the file still holds and reads a terminator past its end. giflib then decodes every
// whole code that arrived before it reports the early end, so the rows decoded before the
// damage are kept and the rest stay index 0.
struct MemoryReader {
    std::span<const uint8_t> bytes;
    std::size_t pos = 0;
    bool inImageData = false;
    bool blockFollows = false;  // the last read was a length: the block comes next
};

// The length of the next sub-block, cut down to what the file still holds; 0 past its end.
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
    // The signature and version compare without regard to case, as the control's parser
    // takes them; giflib insists on upper case, so it is shown the six bytes in upper case.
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

// Walks the records up to the first image descriptor and reads it; false when the stream
// ends, or breaks, before any image.
bool ReadFirstImageDescriptor(GifFileType* gif) {
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE || !SkipExtension(gif)) return false;
    }
}

// A file without any colour table decodes against a grey ramp, so indices stay visible.
std::vector<gdi::RGBQUAD> PaletteOf(const ColorMapObject* map) {
    std::vector<gdi::RGBQUAD> palette;
    if (map == nullptr) {
        for (int k = 0; k < 256; ++k) palette.push_back({uint8_t(k), uint8_t(k), uint8_t(k), 0});
        return palette;
    }
    for (int k = 0; k < map->ColorCount; ++k) {
        const GifColorType& c = map->Colors[k];
        palette.push_back({c.Blue, c.Green, c.Red, 0});
    }
    return palette;
}

// Image rows in the order the file stores them: interlaced images come in four passes.
std::vector<int32_t> StoredRowOrder(int32_t height, bool interlaced) {
    std::vector<int32_t> rows;
    rows.reserve(std::size_t(height));
    if (!interlaced) {
        for (int32_t y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    static constexpr int32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int32_t y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

// Copies one image row to its place on the canvas, clipped to the canvas.
void PlaceRow(DecodedImage& canvas, const GifImageDesc& desc, int32_t row, const std::vector<GifPixelType>& line) {
    int64_t y = int64_t(desc.Top) + row;
    if (y >= canvas.height || desc.Left >= canvas.width) return;
    std::size_t count = std::min<std::size_t>(line.size(), std::size_t(canvas.width - desc.Left));
    std::memcpy(canvas.Row(int32_t(y)) + desc.Left, line.data(), count);
}

void DecodeRows(GifFileType* gif, DecodedImage& canvas) {
    const GifImageDesc desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0) return;
    std::vector<GifPixelType> line(std::size_t(desc.Width));
    for (int32_t row : StoredRowOrder(desc.Height, desc.Interlace)) {
        std::fill(line.begin(), line.end(), GifPixelType(0));
        // On damage the line holds the pixels decoded before it; keep them and stop.
        bool whole = DGifGetLine(gif, line.data(), desc.Width) != GIF_ERROR;
        PlaceRow(canvas, desc, row, line);
        if (!whole) return;
    }
}

}  // namespace

std::optional<DecodedImage> DecodeGif(std::span<const uint8_t> bytes) {
    MemoryReader reader{bytes};
    int error = 0;
    GifHandle gif(DGifOpen(&reader, &ReadFromMemory, &error));
    if (!gif || !ReadFirstImageDescriptor(gif.get())) return std::nullopt;
    reader.inImageData = true;
    const GifImageDesc& desc = gif->Image;
    // A screen of no size (some writers leave it 0) takes the extent of the image.
    int32_t width = gif->SWidth > 0 ? gif->SWidth : desc.Left + desc.Width;
    int32_t height = gif->SHeight > 0 ? gif->SHeight : desc.Top + desc.Height;
    std::optional<DecodedImage> canvas = MakeImage(width, height, 8);
    if (!canvas) return std::nullopt;
    canvas->palette = PaletteOf(desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap);
    DecodeRows(gif.get(), *canvas);
    return canvas;
}

}  // namespace ole
