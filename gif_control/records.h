// The records the control's concerns share.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/runtime/array.h"

namespace anigif {

// One per frame, in Frames (1-based).
struct FrameRecord {
    int32_t Left = 0;  // pixels, from the image descriptor; mirrored in place
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t DelayMs = 0;         // graphic control extension's delay x 10; 0 without one
    int32_t ColorTableSlot = 0;  // 0 = global table, k = k-th local table
    // 1-based position in GIFBuffer of the frame's graphic control extension (its 0x21), or
    // of its image separator when it has none. Kept until the frame is built.
    int32_t FrameStart = 0;
    int32_t StripX = 0;  // the frame's x in the frame strip, once built
    uint8_t TransparentIndex = 0;
    uint8_t Transparent = 0;  // 0 or 1
    uint8_t Disposal = 0;     // 0-3
};

// Where a frame's image block lies in GIFBuffer: from the image separator through the
// image data's terminating zero byte.
struct ImageBlock {
    int32_t Length = 0;
    int32_t Start = 0;  // 1-based position of the 0x2C
};

// Zeroed at the start of every load.
struct GifHeader {
    int32_t GifWidth = 0;    // largest Left + Width over the frames
    int32_t GifHeight = 0;   // largest Top + Height; negated while the layout step resizes
    int32_t Loops = 0;       // 0 = forever
    float ScaleFactorX = 0;  // 1.0 = actual size, 0 = not yet computed
    float ScaleFactorY = 0;
};

// A colour-table set: ColorTables(e, s) is entry e (0-255 as 0x00RRGGBB, 256 = colour
// count) of slot s (0 = global, k = k-th local table). Copied whole, the array by value.
struct ColorTableSet {
    int32_t ColorTableCount = 0;
    rt::Array<int32_t> ColorTables;
};
inline constexpr int32_t kColorCountEntry = 256;
// A slot's colour count, kept within what a table can hold, for the readers that index
// entries by it.
inline int32_t ColorCount(const rt::Array<int32_t>& tables, int32_t slot) {
    return std::clamp(tables(kColorCountEntry, slot), 0, kColorCountEntry);
}

// A destination rectangle: x, y, width, height (not right and bottom).
struct DestRect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
};

// Whether the six bytes from index `first` on are a GIF's signature and version, "GIF89a"
// or "GIF87a" in any case (the parser's test, also applied to a finished download).
bool IsGifSignature(const rt::ByteArray& bytes, int32_t first);

}  // namespace anigif
