// Picture objects and the picture loader: a whole GIF or BMP file held in memory becomes a
// picture that can be rendered into a device context.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/runtime/handles.h"
#include "platform/runtime/property_bag.h"

namespace ole {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = int32_t(0x80004005);
inline constexpr HRESULT E_POINTER = int32_t(0x80004003);
inline constexpr HRESULT E_INVALIDARG = int32_t(0x80070057);

// HIMETRIC: hundredths of a millimetre; 2540 per inch, at 96 pixels per inch.
inline constexpr int32_t kHimetricPerInch = 2540;
inline constexpr int32_t kPixelsPerInch = 96;
int32_t PixelsToHimetric(int32_t pixels);

enum class PictureKind : uint8_t { Gif = 1, Bitmap = 2 };

// A loaded picture. Width and Height are in HIMETRIC. Render draws the source rectangle
// (picture units, vertical axis pointing up: y = Height is the top edge) onto the
// rectangle x, y, cx, cy of dc; a negative source height draws the picture upright, a
// positive one mirrors it vertically. Rendered 1:1 into an 8-bit DIB section whose colour
// table equals the picture's, every pixel receives the picture's colour index. Render gives
// E_INVALIDARG for DC 0 and E_FAIL when the drawing fails. A picture keeps the bytes it was
// loaded from (PersistBytes) and its kind (PersistKind).
class IPicture : public rt::PersistableObject {
public:
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual int32_t PixelWidth() const = 0;
    virtual int32_t PixelHeight() const = 0;
    virtual HRESULT Render(HDC dc, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xSrc, int32_t ySrc,
                           int32_t cxSrc, int32_t cySrc, const void* bounds) const = 0;
    virtual PictureKind Kind() const = 0;
    std::string ClassName() const override { return "Picture"; }
};
using PictureRef = std::shared_ptr<IPicture>;

// A stream over a global memory block; with deleteOnRelease the stream frees the block
// when the last reference goes.
class IStream {
public:
    virtual ~IStream() = default;
    virtual std::span<const uint8_t> Bytes() const = 0;
    // True when the stream frees its memory with its last reference and nothing else may
    // free it: a picture loaded from it then keeps the stream instead of a copy of its bytes.
    virtual bool OwnsMemory() const { return false; }
};
using StreamRef = std::shared_ptr<IStream>;

// E_POINTER without stream, E_INVALIDARG for a bad or empty block; on failure the block stays
// the caller's.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, bool deleteOnRelease, StreamRef* stream);
// size 0 reads the whole stream, a larger size its first size bytes (E_INVALIDARG beyond its
// end). Decodes a GIF (its first image) or an uncompressed 24-bit BMP; anything else fails
// with E_FAIL and leaves *picture null.
//
// A GIF becomes 8-bit colour indices on a canvas of its logical screen size, the image at its
// Left and Top, with its colour table (local, else global); the transparent colour is not
// applied. Rows lost to damage or a cut-off file are index 0. A BMP keeps its 24-bit pixels.
HRESULT OleLoadPicture(const StreamRef& stream, int32_t size, bool runMode, PictureRef* picture);

// The same decode straight from bytes (the property bag's loader uses it).
PictureRef LoadPictureFromBytes(std::span<const uint8_t> bytes);

// Decodes one image of a GIF into 8-bit colour indices in the caller's memory, without a
// picture: the indices a file holding just this image would leave when loaded and rendered
// 1:1 into an 8-bit target whose colour table is the file's own. `block` runs from the image
// separator (0x2C) through the data sub-blocks. Pixel (x, y) of the Width x Height image
// goes to topRow[y * stride + x] (a negative stride for bottom-up memory); Left and Top are
// not read, interlaced rows land in display order. The memory must hold 0: pixels that do
// not arrive (damaged or cut-off data) are not written, and a cut-off sub-block ends with the
// trailer (0x3B) such a file would end with. An index past the end of the image's local
// colour table becomes 0. False, with nothing written, when the block holds no image that
// the loader takes (no LZW code size of 0 to 11, a width or height of 0, too many pixels).
bool DecodeGifImageIndices(std::span<const uint8_t> block, uint8_t* topRow, std::ptrdiff_t stride);

// Registers LoadPictureFromBytes as the property bag's object loader.
void RegisterPictureLoader();

}  // namespace ole
