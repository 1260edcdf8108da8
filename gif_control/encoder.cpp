// The frame-to-picture encoder: the read accessor of AnimatedGIF hands the frame shown out as
// a picture. The control keeps no picture and, at run time, no GIF bytes once every frame is
// built, so each read writes the frame's colour indices straight from the frame strip into a
// stand-alone one-frame GIF89a with an LZW encoder of its own and has the picture loader
// load that stream.
//
// The picture is the frame alone, at its own size and without its offset, as the strip holds
// it (mirroring included), in the colours its table holds now (SetPalette included), with its
// transparent colour marked.
//
// Every buffer is local to one encode: a read during a pending deferred build leaves the
// builder's one-frame GIF buffer and Pow2, which that build still needs, untouched.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "gif_control/dib_view.h"
#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"
#include "platform/gdi/gdi.h"

namespace anigif {

namespace {

// The one-frame GIF89a stream, 0-based positions:
//   0-5      "GIF89a"
//   6-9      logical screen width and height: the frame's own
//   10       0x87: a global table of 256 entries (whatever the frame's colour count)
//   11-12    background index 0, aspect ratio 0
//   13-780   global table: the frame's colours as red, green, blue, then black
//   781-788  only for a transparent frame: graphic control extension, transparent flag,
//            delay 0, the transparent index
//   P-P+9    image descriptor at 0, 0, the frame's size, no local table (P = 789 or 781)
//   P+10     LZW minimum code size 8
//   P+11..   data sub-blocks of 254 bytes (not the 255 the format allows), the last of 1 to
//            254, never an empty one; then the terminator 0 and the trailer 0x3B
constexpr uint8_t kSignature[6] = {'G', 'I', 'F', '8', '9', 'a'};
constexpr uint8_t kGlobalTable256 = 0x87;
constexpr int32_t kTableAt = 13;
constexpr int32_t kExtensionAt = 781;
constexpr uint8_t kExtension[4] = {0x21, 0xF9, 4, 0x01};  // introducer, label, size, transparent flag
constexpr int32_t kExtensionBytes = 8;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr int32_t kDescriptorBytes = 10;
constexpr uint8_t kMinCodeSize = 8;
constexpr uint8_t kTrailer = 0x3B;
constexpr int32_t kStreamSlack = 800;  // FrameGIF = one byte per pixel and this

// The LZW string table: 5003 slots (prime, so a probe visits every slot; fewer than 3840
// are ever in use, so a probe always ends), keys pixel x 4096 + prefix code. The slot of a
// key is (pixel x 16) Xor prefix: 5003 doubled 4 times reaches 65536.
constexpr int32_t kHashSlots = 5003;
constexpr int32_t kSlotShift = 4;
constexpr int32_t kEmptySlot = -1;
constexpr int32_t kClearCode = 256;
constexpr int32_t kEndOfInfoCode = 257;
constexpr int32_t kFirstStringCode = 258;
constexpr int32_t kCodeLimit = 4096;  // no string keeps this code: the table is cleared
constexpr int32_t kFirstCodeSize = 9;
constexpr int32_t kFlush = -1;

constexpr int32_t kSubBlockData = 254;
// FrameGIF grows when a full sub-block is copied within this many bytes of its end, to room
// for two more.
constexpr int32_t kGrowWithin = 260;
constexpr int32_t kGrowTo = 512;

// One encode: the stream, the sub-block being filled, the bit masks and the string table.
struct FrameEncoder {
    rt::ByteArray FrameGIF;                             // 0-based
    std::array<uint8_t, kSubBlockData + 1> SubBlock{};  // 0 = length byte, 1-254 data
    std::array<int32_t, 17> BitMasks{};                 // 2^k - 1
    // HashTable and CodeTable side by side, so that a lookup touches one cache line: a slot's
    // key (kEmptySlot = empty) and the code of the string it holds (never emptied).
    struct Slot {
        int32_t key;
        int32_t code;
    };
    std::vector<Slot> Slots = std::vector<Slot>(kHashSlots);
    int32_t OutPos = 0;  // where the next byte of the stream goes

    FrameEncoder() {
        for (std::size_t k = 1; k < BitMasks.size(); ++k) BitMasks[k] = (BitMasks[k - 1] + 1) * 2 - 1;
    }

    void Put(int32_t at, uint8_t byte) { FrameGIF(at) = byte; }
    void PutWord(int32_t at, int32_t value) {
        Put(at, uint8_t(value & 0xFF));
        Put(at + 1, uint8_t(value >> 8 & 0xFF));
    }

    // Positions 0 to the minimum code size; OutPos then stands where the data begins.
    void WriteHeader(const FrameRecord& f, const rt::Array<int32_t>& tables) {
        for (int32_t k = 0; k < 6; ++k) Put(k, kSignature[k]);
        PutWord(6, f.Width);
        PutWord(8, f.Height);
        Put(10, kGlobalTable256);
        OutPos = kTableAt;
        const int32_t colors = ColorCount(tables, f.ColorTableSlot);
        for (int32_t k = 0; k < colors; ++k) {
            // Integer division toward zero: an entry with its top bit set (SetPalette takes
            // any value) gives the bytes that division gives.
            const int32_t entry = tables(k, f.ColorTableSlot);
            Put(OutPos, uint8_t(entry / 65536 & 0xFF));
            Put(OutPos + 1, uint8_t(entry / 256 & 0xFF));
            Put(OutPos + 2, uint8_t(entry & 0xFF));
            OutPos += 3;
        }
        OutPos = kExtensionAt;  // the rest of the table stays black
        if (f.Transparent == 1) {
            for (int32_t k = 0; k < 4; ++k) Put(OutPos + k, kExtension[k]);
            Put(OutPos + 6, f.TransparentIndex);  // delay 0 before it, terminator 0 after it
            OutPos += kExtensionBytes;
        }
        Put(OutPos, kImageSeparator);
        PutWord(OutPos + 5, f.Width);
        PutWord(OutPos + 7, f.Height);
        Put(OutPos + kDescriptorBytes, kMinCodeSize);
        OutPos += kDescriptorBytes + 1;
    }

    // Copies SubBlock(0 to count) to the stream at outPos, growing the stream first when its
    // last index is below needed; returns the position after it.
    int32_t CopySubBlock(int32_t outPos, int32_t count, int32_t needed, int32_t growTo) {
        if (FrameGIF.UBound() < needed) FrameGIF.ReDimPreserve(0, growTo);
        FrameGIF.Ptr(int64_t(outPos) + count);  // error 9 rather than a write past the end
        std::memcpy(FrameGIF.Ptr(outPos), SubBlock.data(), std::size_t(count) + 1);
        return outPos + count + 1;
    }

    // Appends one code of CodeSize bits to the stream, lowest bit first, each code directly
    // above the bits still waiting; kFlush writes out what is still waiting. The state lives
    // in the caller's variables, so that the compiler keeps it in registers.
    void WriteLZWCode(int32_t Code, int32_t& outPos, int32_t& bitCount, int32_t& bitBuffer, int32_t codeSize,
                      int32_t& blockLen) {
        if (Code != kFlush) {
            bitBuffer |= Code << bitCount;  // Code x (BitMasks(bitCount) + 1)
            bitCount += codeSize;
            while (bitCount >= 8) {
                SubBlock[std::size_t(blockLen)] = uint8_t(bitBuffer & 0xFF);
                bitBuffer >>= 8;
                bitCount -= 8;
                if (blockLen == kSubBlockData) {
                    SubBlock[0] = kSubBlockData;
                    outPos = CopySubBlock(outPos, kSubBlockData, outPos + kGrowWithin, outPos + kGrowTo);
                    blockLen = 0;
                }
                ++blockLen;
            }
            return;
        }
        if (bitCount != 0) {
            SubBlock[std::size_t(blockLen)] = uint8_t(bitBuffer);  // the last byte, high bits 0
            ++blockLen;
        }
        // Nothing waiting writes nothing: there is never an empty sub-block.
        if (blockLen != 1) {
            SubBlock[0] = uint8_t(blockLen - 1);
            outPos = CopySubBlock(outPos, blockLen - 1, outPos + blockLen + 6, outPos + blockLen + 6);
        }
    }

    void ClearStrings() {
        for (Slot& slot : Slots) slot.key = kEmptySlot;
    }

    // The LZW data of width x height pixels whose top row starts at top, each next row
    // rowStep bytes on.
    void WriteImageData(const uint8_t* top, std::ptrdiff_t rowStep, int32_t width, int32_t height) {
        int32_t outPos = OutPos, bitCount = 0, bitBuffer = 0, blockLen = 1;
        int32_t codeSize = kFirstCodeSize;
        int32_t nextCode = kFirstStringCode;
        int32_t maxCode = BitMasks[std::size_t(codeSize)];
        Slot* const slots = Slots.data();
        ClearStrings();
        WriteLZWCode(kClearCode, outPos, bitCount, bitBuffer, codeSize, blockLen);  // data starts with a clear
        int32_t prefix = top[0];
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t* pixels = top + rowStep * row;
            for (int32_t x = row == 0 ? 1 : 0; x < width; ++x) {
                const int32_t c = pixels[x];
                const int32_t key = (c << 12) + prefix;
                int32_t i = (c << kSlotShift) ^ prefix;
                if (slots[i].key == key) {
                    prefix = slots[i].code;
                    continue;
                }
                if (slots[i].key != kEmptySlot) {
                    // The first test accepts a slot holding the key 0; going on takes only
                    // keys above 0, so a slot holding 0 also ends a probe.
                    const int32_t step = i == 0 ? 1 : kHashSlots - i;
                    bool found = false;
                    do {
                        i -= step;
                        if (i < 0) i += kHashSlots;
                        if (slots[i].key == key) {
                            found = true;
                            break;
                        }
                    } while (slots[i].key > 0);
                    if (found) {
                        prefix = slots[i].code;
                        continue;
                    }
                }
                // A new string, in the slot where the search stopped.
                WriteLZWCode(prefix, outPos, bitCount, bitBuffer, codeSize, blockLen);
                prefix = c;
                slots[i] = {key, nextCode};
                if (nextCode > maxCode) {
                    if (nextCode == kCodeLimit) {
                        // At 12 bits; the string just entered goes with the rest.
                        WriteLZWCode(kClearCode, outPos, bitCount, bitBuffer, codeSize, blockLen);
                        ClearStrings();
                        codeSize = kFirstCodeSize;
                        nextCode = kFirstStringCode - 1;
                    } else {
                        ++codeSize;
                    }
                    maxCode = BitMasks[std::size_t(codeSize)];
                }
                ++nextCode;
            }
        }
        // The end code at the last data code's width: no width test between the two.
        WriteLZWCode(prefix, outPos, bitCount, bitBuffer, codeSize, blockLen);
        WriteLZWCode(kEndOfInfoCode, outPos, bitCount, bitBuffer, codeSize, blockLen);
        WriteLZWCode(kFlush, outPos, bitCount, bitBuffer, codeSize, blockLen);
        OutPos = outPos;
    }
};

}  // namespace

rt::ObjectRef ucAniGIF::get_AnimatedGIF() {
    if (CurrentFrame == 0) return nullptr;
    return FrameToPicture(CurrentFrame);
}

rt::ObjectRef ucAniGIF::FrameToPicture(int32_t FrameIndex) {
    // Nothing reaches the caller: a failing encode or load gives none.
    return TrapErrors([&]() -> rt::ObjectRef {
               rt::ByteArray stream;
               const int32_t length = EncodeFrame(FrameIndex, stream);
               return length != 0 ? PictureFromBytes(stream, length) : nullptr;
           })
        .value_or(nullptr);
}

int32_t ucAniGIF::EncodeFrame(int32_t FrameIndex, rt::ByteArray& Stream) {
    const FrameRecord f = Frames(FrameIndex);
    // The strip's own size, not the records': rows and row length of its memory.
    const DibView strip = StripView();
    if (!strip.Valid()) return 0;
    // Every pixel read lies inside the strip's memory. A frame of no pixels has no first
    // pixel to read and gives none.
    if (f.Width < 1 || f.Height < 1 || f.StripX < 0 || int64_t(f.StripX) + f.Width > strip.stride ||
        f.Height > strip.height)
        return 0;

    FrameEncoder encoder;
    encoder.FrameGIF.ReDim(0, rt::Add32(rt::Mul32(f.Width, f.Height), kStreamSlack));
    encoder.WriteHeader(f, ColorTables);
    // Read in place: the frame's rows from its top one down, whichever way the strip lies.
    encoder.WriteImageData(strip.At(f.StripX, 0), strip.Down(), f.Width, f.Height);
    encoder.Put(encoder.OutPos, 0);  // the block terminator
    encoder.Put(encoder.OutPos + 1, kTrailer);
    Stream = std::move(encoder.FrameGIF);
    return encoder.OutPos + 2;
}

}  // namespace anigif
