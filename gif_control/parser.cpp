// The GIF stream parser: indexes a whole GIF file held in GIFBuffer without decoding any
// image data. For every image it fills a FrameRecord in Frames, an ImageBlock in
// ImageBlocks and, for a local colour table, a slot of ColorTables; it takes the loop count
// from the "NETSCAPE2.0" block and the overall size from the union of the frame rectangles.
//
// Every byte is read through the readers below, which go through GIFBuffer's checked
// accessor, so no input can make the parser read outside the buffer. The readers raise
// error 53 when the data ends; ParseGIF traps it and keeps the frames completed so far.
//
// Where this parser differs on purpose from decoders that render GIFs:
// - the loop count is taken as stored (0 = forever), not incremented by one;
// - the overall size is the union of the frame rectangles, the logical screen size is
//   never read;
// - a disposal method of 3 on the first image has nothing to restore, so it becomes 0;
//   the reserved methods 4-7 become 0 as well;
// - a byte other than an introducer at a block boundary ends the stream as the trailer does.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"

namespace anigif {

namespace {

// Introducers and labels of the blocks.
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;

// The frame count is 16-bit. An image that would make it pass 32767 is never started: the
// parse ends after the 32767th frame, as at a trailer, so that every record kept is whole.
constexpr int16_t kMaxFrames = 32767;
// ImageBlocks starts with room for 10 images and grows 5 records at a time, never past the
// frame limit.
constexpr int32_t kInitialImageBlocks = 10;
constexpr int32_t kImageBlocksStep = 5;

constexpr uint8_t kGifPackedTableFlag = 0x80;  // packed fields, bit 7: colour table present
constexpr uint8_t kGifPackedTableSize = 0x07;  // bits 0-2: the table has 2^(size + 1) entries

bool TextEquals(const rt::ByteArray& bytes, const char* text, int (*fold)(int)) {
    const std::size_t n = std::strlen(text);
    if (!bytes.HasStorage() || std::size_t(bytes.Extent()) != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (fold(bytes(int64_t(i))) != text[i]) return false;
    return true;
}

// The position one past the last byte of GIFBuffer (1 when it holds nothing).
int64_t BufferEnd(const rt::ByteArray& buffer) { return buffer.HasStorage() ? int64_t(buffer.UBound()) + 1 : 1; }

}  // namespace

bool IsGifSignature(const rt::ByteArray& bytes, int32_t first) {
    if (!bytes.HasStorage() || first < bytes.LBound() || int64_t(first) + 5 > bytes.UBound()) return false;
    char text[7] = {};
    for (int32_t i = 0; i < 6; ++i) text[i] = char(std::tolower(bytes(int64_t(first) + i)));
    return std::strcmp(text, "gif89a") == 0 || std::strcmp(text, "gif87a") == 0;
}

// The working state of one parse, and one function per block of the stream.
struct GifStreamParser {
    explicit GifStreamParser(ucAniGIF& target) : gif(target) {}

    ucAniGIF& gif;
    int16_t frameCount = 0;
    bool hasGlobalTable = false;
    FrameRecord working;  // filled by a graphic control extension, then by the image

    // Header and logical screen descriptor, from position 1:
    //   +0   6 bytes  "GIF89a" or "GIF87a" (any case)
    //   +6   WORD     logical screen width   (not read)
    //   +8   WORD     logical screen height  (not read)
    //   +10  BYTE     packed: bit 7 global table, bits 0-2 its size
    //   +11  BYTE     background colour index (not read)
    //   +12  BYTE     pixel aspect ratio      (not read)
    //   +13  3 x n    global colour table, when present
    // False when the signature is not a GIF's.
    bool ParseHeader() {
        gif.ReadBytes(6);
        if (!IsGifSignature(gif.Scratch, 0)) return false;
        gif.ParseCursor = 11;
        const uint8_t packed = gif.ReadByte();
        gif.ParseCursor = 14;
        if (packed & kGifPackedTableFlag) {
            gif.ReadColorTable(0, (packed & kGifPackedTableSize) + 1);
            hasGlobalTable = true;
        }
        return true;
    }

    // The block loop, up to the end of the stream. False when an image makes the whole GIF
    // unusable.
    bool ParseBlocks() {
        for (;;) {
            switch (gif.ReadByte()) {
            case 0x00: break;  // stray padding between blocks, seen in files in the wild
            case kExtensionIntroducer: ParseExtension(); break;
            case kImageSeparator:
                if (!ParseImage()) return false;
                if (frameCount == kMaxFrames) return true;
                break;
            default: return true;  // the trailer (0x3B), or a byte that opens no block
            }
        }
    }

    void ParseExtension() {
        switch (gif.ReadByte()) {
        case kApplicationLabel: ParseApplicationExtension(); break;
        case kGraphicControlLabel: ParseGraphicControlExtension(); break;
        default: gif.SkipSubBlocks(); break;  // comment, plain text, anything unknown
        }
    }

    // Application extension, after its label:
    //   +0   BYTE     n, the size of identifier and authentication code
    //   +1   n bytes  "NETSCAPE2.0" for the loop block (any case)
    //   +n+1 BYTE     sub-block size, 3 in the loop block
    //   +n+2 BYTE     sub-block id (not read)
    //   +n+3 WORD     loop count, 0 = forever
    //   then sub-blocks up to a zero-length one
    // A size of 0 reads an empty identifier: no loop count, and the sub-blocks are skipped
    // from the same cursor. A damaged extension thus costs only itself.
    void ParseApplicationExtension() {
        const int32_t n = gif.ReadByte();
        gif.ReadBytes(n);
        auto upper = [](int c) { return std::toupper(c); };
        if (TextEquals(gif.Scratch, "NETSCAPE2.0", +upper)) {
            if (gif.ReadByte() == 3) {
                gif.ParseCursor += 1;
                gif.Header.Loops = gif.ReadWord();
            } else {
                gif.ParseCursor -= 1;  // back onto the size byte, skipped below
            }
        }
        gif.SkipSubBlocks();
    }

    // Graphic control extension, its introducer at p:
    //   p     0x21
    //   p+1   0xF9
    //   p+2   BYTE  block size (4 assumed)
    //   p+3   BYTE  packed: bits 2-4 disposal, bit 0 transparent flag
    //   p+4   WORD  delay, hundredths of a second
    //   p+6   BYTE  transparent index, read only with the flag
    //   p+7   0     terminator
    // A later extension before the same image replaces everything this one set.
    void ParseGraphicControlExtension() {
        working = FrameRecord{};
        working.FrameStart = gif.ParseCursor - 2;
        gif.ReadByte();
        const uint8_t packed = gif.ReadByte();
        uint8_t disposal = (packed >> 2) & 7;
        // 4-7 are reserved; "restore previous" on the first image has nothing to restore.
        if (disposal > 3 || (disposal == 3 && frameCount == 0)) disposal = 0;
        working.Disposal = disposal;
        working.DelayMs = gif.ReadWord() * 10;
        working.Transparent = packed & 1;
        if (working.Transparent)
            working.TransparentIndex = gif.ReadByte();
        else
            gif.ParseCursor = working.FrameStart + 7;
        gif.SkipSubBlocks();
    }

    // Image descriptor, its separator at s:
    //   s     0x2C
    //   s+1   WORD  left       s+5   WORD  width
    //   s+3   WORD  top        s+7   WORD  height
    //   s+9   BYTE  packed: bit 7 local table, bits 0-2 its size (interlace, sort not read)
    //   then the local table, the LZW minimum code size (not read) and the data sub-blocks.
    // False when the image has no colour table at all: the GIF is then unusable.
    bool ParseImage() {
        const int32_t start = gif.ParseCursor - 1;
        const int32_t index = frameCount + 1;
        gif.ImageBlocks(index).Start = start;
        if (working.FrameStart == 0) working.FrameStart = start;
        working.Left = gif.ReadWord();
        working.Top = gif.ReadWord();
        working.Width = gif.ReadWord();
        working.Height = gif.ReadWord();
        const uint8_t packed = gif.ReadByte();
        if (packed & kGifPackedTableFlag) {
            working.ColorTableSlot = gif.ColorTableCount + 1;
            gif.ReadColorTable(working.ColorTableSlot, (packed & kGifPackedTableSize) + 1);
            gif.ColorTableCount = working.ColorTableSlot;
        } else if (!hasGlobalTable) {
            return false;
        }
        gif.ReadByte();
        gif.SkipSubBlocks();
        // The image is complete: nothing below reads the stream, so it cannot stop half-way.
        StoreFrame(index, start);
        return true;
    }

    void StoreFrame(int32_t index, int32_t start) {
        frameCount = int16_t(index);
        gif.ImageBlocks(index).Length = gif.ParseCursor - start;
        gif.Frames.ReDimPreserve(1, index);
        const int32_t room = gif.ImageBlocks.UBound();
        if (index == room && index < kMaxFrames)
            gif.ImageBlocks.ReDimPreserve(1, std::min<int32_t>(room + kImageBlocksStep, kMaxFrames));
        gif.Frames(index) = working;
        gif.Header.GifWidth = std::max(gif.Header.GifWidth, working.Left + working.Width);
        gif.Header.GifHeight = std::max(gif.Header.GifHeight, working.Top + working.Height);
        working = FrameRecord{};
    }
};

int32_t ucAniGIF::ParseGIF() {
    ImageBlocks.ReDim(1, kInitialImageBlocks);
    ParseCursor = 1;
    GifStreamParser parser(*this);
    // Not a GIF's signature, or an image that spoils the whole file: nothing counts. Data that
    // ended (or could not be held) keeps what was completed.
    const std::optional<bool> usable = TrapRuntimeErrors([&] { return parser.ParseHeader() && parser.ParseBlocks(); });
    if (usable.has_value() && !*usable) return 0;
    return parser.frameCount;
}

void ucAniGIF::SkipSubBlocks() {
    const int64_t end = BufferEnd(GIFBuffer);
    int64_t cursor = ParseCursor;
    while (cursor >= 1 && cursor < end && GIFBuffer(cursor) != 0) cursor += int64_t(GIFBuffer(cursor)) + 1;
    if (cursor >= 1 && cursor < end)
        cursor += 1;  // past the terminator
    else
        cursor = end;  // the data ended first: one past the last byte, never further
    ParseCursor = int32_t(cursor);
}

uint8_t ucAniGIF::ReadByte() {
    if (ParseCursor < 1 || ParseCursor >= BufferEnd(GIFBuffer)) rt::RaiseEndOfFile();
    return GIFBuffer(ParseCursor++);
}

int32_t ucAniGIF::ReadWord() {
    if (ParseCursor < 1 || int64_t(ParseCursor) + 1 >= BufferEnd(GIFBuffer)) rt::RaiseEndOfFile();
    const int32_t value = GIFBuffer(ParseCursor) | int32_t(GIFBuffer(int64_t(ParseCursor) + 1)) << 8;
    ParseCursor += 2;
    return value;
}

void ucAniGIF::ReadBytes(int32_t ByteCount) {
    if (ByteCount <= 0) {
        Scratch.Erase();  // nothing asked for: an empty identifier
        return;
    }
    Scratch.ReDim(0, ByteCount - 1);
    if (ParseCursor < 1 || int64_t(ParseCursor) + ByteCount > BufferEnd(GIFBuffer)) return;
    for (int32_t i = 0; i < ByteCount; ++i) Scratch(i) = GIFBuffer(int64_t(ParseCursor) + i);
    ParseCursor += ByteCount;
}

void ucAniGIF::ReadColorTable(int32_t TableSlot, int32_t SizeBits) {
    const int32_t count = Pow2(SizeBits);
    ColorTables.ReDimPreserve(0, kColorCountEntry, 0, TableSlot);
    if (ParseCursor < 1 || int64_t(ParseCursor) + 3 * int64_t(count) > BufferEnd(GIFBuffer)) rt::RaiseEndOfFile();
    for (int32_t i = 0; i < count; ++i) {
        const int64_t p = ParseCursor;
        ColorTables(i, TableSlot) = GIFBuffer(p) << 16 | GIFBuffer(p + 1) << 8 | GIFBuffer(p + 2);
        ParseCursor += 3;
    }
    ColorTables(kColorCountEntry, TableSlot) = count;
}

}  // namespace anigif
