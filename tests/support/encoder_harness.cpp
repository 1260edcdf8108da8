#include "support/encoder_harness.h"

#include <algorithm>
#include <climits>

#include "platform/gdi/gdi.h"
#include "platform/ole/picture.h"
#include "support/dib_helpers.h"
#include "support/giflib_reference.h"
#include "support/parser_harness.h"

namespace testing_support {

namespace {

// Where the data sub-blocks start: after the header, the table and the descriptor, with a
// graphic control extension before the descriptor for a transparent frame.
constexpr std::size_t kDataAt = 792, kDataAtTransparent = 800;

// Walks the data sub-blocks: every one but the last holds 254 bytes, the last 1 to 254, and
// the terminator and the trailer end the stream.
std::string CheckSubBlocks(const std::vector<uint8_t>& gif, std::size_t at) {
    std::size_t blocks = 0;
    while (at < gif.size() && gif[at] != 0) {
        if (blocks > 0 && gif[at - 255] != 254) return "a sub-block before the last is not full";
        if (gif[at] > 254) return "a sub-block of 255 bytes";
        at += std::size_t(gif[at]) + 1;
        ++blocks;
    }
    if (blocks == 0) return "no image data";
    if (at + 2 != gif.size() || gif[at + 1] != 0x3B) return "the stream does not end with 0 and the trailer";
    return "";
}

}  // namespace

std::vector<uint8_t> StripIndices(const TestableAniGIF& gif, int32_t frame) {
    gdi::BITMAPINFO info{};
    gdi::GetDIBits(gif.IndexedDC, gif.IndexedDIB, 0, 0, nullptr, &info, gdi::DIB_RGB_COLORS);
    const gdi_test::DibMemory strip{gif.IndexedBits, info.bmiHeader.biWidth, info.bmiHeader.biHeight, 8};
    const anigif::FrameRecord& f = gif.Frames(frame);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < f.Height; ++y) {
        const uint8_t* row = strip.RowPtr(y) + f.StripX;
        out.insert(out.end(), row, row + f.Width);
    }
    return out;
}

std::vector<uint8_t> EncodedFrame(TestableAniGIF& gif, int32_t frame) {
    const auto picture = std::dynamic_pointer_cast<ole::IPicture>(gif.FrameToPicture(frame));
    return picture ? picture->PersistBytes() : std::vector<uint8_t>{};
}

std::string CheckEncodedFrame(TestableAniGIF& gif, int32_t frame) {
    return CheckEncodedStream(gif, frame, EncodedFrame(gif, frame));
}

std::string CheckEncodedStream(const TestableAniGIF& gif, int32_t frame, const std::vector<uint8_t>& stream) {
    const std::string at = " (frame " + std::to_string(frame) + ")";
    if (stream.empty()) return "no picture" + at;
    const anigif::FrameRecord& f = gif.Frames(frame);
    if (std::string bad = CheckSubBlocks(stream, f.Transparent ? kDataAtTransparent : kDataAt); !bad.empty())
        return bad + at;
    // The transparent colour as the extension gives it: flag set, delay 0, the index.
    const std::size_t p = 781;
    const bool extension = stream[p] == 0x21;
    if (extension != (f.Transparent == 1)) return "graphic control extension" + at;
    if (extension && (stream[p + 1] != 0xF9 || stream[p + 2] != 4 || stream[p + 3] != 0x01 || stream[p + 4] != 0 ||
                      stream[p + 5] != 0 || stream[p + 6] != f.TransparentIndex || stream[p + 7] != 0))
        return "transparent index" + at;
    // The logical screen is the frame's own size, so giflib's canvas is the image itself.
    const auto image = GiflibDecodeFirstImage(stream);
    if (!image || !image->whole) return "giflib does not read the image to its end" + at;
    if (image->width != f.Width || image->height != f.Height) return "size" + at;
    if (image->indices != StripIndices(gif, frame)) return "indices differ from the strip" + at;
    const int32_t n = gif.ColorTables(256, f.ColorTableSlot);
    if (image->palette.size() != 256) return "colour table size" + at;
    for (int32_t k = 0; k < 256; ++k) {
        const uint32_t want = k < n ? uint32_t(gif.ColorTables(k, f.ColorTableSlot)) & 0xFFFFFF : 0;
        if (image->palette[std::size_t(k)] != want) return "colour " + std::to_string(k) + at;
    }
    return "";
}

namespace {

// The fuzzer's budget: GIFs whose frame strip or canvas would exceed this many pixels are
// not loaded (the load, the paints and the encodes grow with the pixels; the checks do not
// need large frames).
constexpr int64_t kLargestSurface = int64_t(1) << 22;

int64_t LargestSurface(const uint8_t* data, std::size_t size) {
    HostedControl hosted;
    auto& c = *hosted.control;
    const int32_t frames = ParseBytes(c, std::span<const uint8_t>(data, size));
    int64_t width = 0, height = 0;
    for (int32_t i = 1; i <= frames; ++i) {
        width += c.Frames(i).Width;
        height = std::max<int64_t>(height, c.Frames(i).Height);
    }
    return std::max(width * height, int64_t(c.Header.GifWidth) * c.Header.GifHeight);
}

}  // namespace

std::string EncodeArbitraryBytes(const uint8_t* data, std::size_t size) {
    if (LargestSurface(data, size) > kLargestSurface) return "";
    HostedControl hosted;
    auto& c = *hosted.control;
    c.DelayAnimation = anigif::kBuildAtOnce;
    rt::ByteArray bytes;
    if (size > 0) {
        bytes.ReDim(0, int32_t(size) - 1);
        std::copy(data, data + size, bytes.Data());
    }
    c.LoadAnimatedGIF_Array(bytes);
    if (c.CurrentFrame == 0) return "";
    const int32_t frames = std::min(c.get_FrameCount(), 64);
    for (int32_t shown = 1; shown <= frames; ++shown) {
        if (c.CurrentFrame != shown) return "stepping did not reach frame " + std::to_string(shown);
        const auto picture = std::dynamic_pointer_cast<ole::IPicture>(c.get_AnimatedGIF());
        if (!picture) {
            // Only a frame of no pixels, or one too large for the stream's 32-bit size, has
            // no picture.
            const anigif::FrameRecord& f = c.Frames(shown);
            const int64_t pixels = int64_t(f.Width) * f.Height;
            if (pixels > 0 && pixels + 800 <= INT32_MAX) return "no picture for frame " + std::to_string(shown);
        } else if (std::string bad = CheckEncodedStream(c, shown, picture->PersistBytes()); !bad.empty()) {
            return bad;
        }
        int32_t step = anigif::kActionStep;
        c.put_Action(step);
    }
    return "";
}

}  // namespace testing_support
