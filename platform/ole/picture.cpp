// Picture objects: decoded pixels plus the file they came from.
#include "platform/ole/picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>

#include "decoded_image.h"

namespace ole {

namespace {

// The file a picture was loaded from: a copy of its bytes, or the stream that holds them.
struct PictureFile {
    std::vector<uint8_t> copy;
    StreamRef stream;
    std::span<const uint8_t> bytes;

    PictureFile(std::span<const uint8_t> from, StreamRef owner) : stream(std::move(owner)) {
        if (!stream) copy.assign(from.begin(), from.end());
        bytes = stream ? from : std::span<const uint8_t>(copy);
    }
};

class Picture final : public IPicture {
public:
    Picture(PictureKind kind, DecodedImage image, PictureFile file)
        : kind_(kind), image_(std::move(image)), file_(std::move(file)) {
        FillBitmapInfo();
    }

    int32_t Width() const override { return PixelsToHimetric(image_.width); }
    int32_t Height() const override { return PixelsToHimetric(image_.height); }
    int32_t PixelWidth() const override { return image_.width; }
    int32_t PixelHeight() const override { return image_.height; }
    PictureKind Kind() const override { return kind_; }
    uint8_t PersistKind() const override { return uint8_t(kind_); }
    std::vector<uint8_t> PersistBytes() const override { return {file_.bytes.begin(), file_.bytes.end()}; }
    HRESULT Render(HDC dc, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xSrc, int32_t ySrc, int32_t cxSrc,
                   int32_t cySrc, const void* bounds) const override;

    const DecodedImage& Image() const { return image_; }

private:
    void FillBitmapInfo();

    PictureKind kind_;
    DecodedImage image_;
    PictureFile file_;
    gdi::BITMAPINFO info_;  // header and the colours in use; the rest of the table is never read
};

void Picture::FillBitmapInfo() {
    info_.bmiHeader = gdi::BITMAPINFOHEADER{};
    gdi::BITMAPINFOHEADER& h = info_.bmiHeader;
    h.biWidth = image_.width;
    h.biHeight = image_.topDown ? -image_.height : image_.height;
    h.biBitCount = image_.bitCount;
    h.biCompression = gdi::BI_RGB;
    h.biSizeImage = uint32_t(image_.Stride() * std::size_t(image_.height));
    h.biClrUsed = uint32_t(image_.palette.size());
    std::copy(image_.palette.begin(), image_.palette.end(), info_.bmiColors);  // at most 256 entries
}

// picture units * pixels / picture extent, to the nearest pixel.
int32_t ToPixels(int32_t himetric, int32_t pixels, int32_t extent) {
    // The product is formed in double because two int32 values can overflow when multiplied. With
    // 96 pixels over an extent of 2540, 1270 units give pixel 48.
    return int32_t(std::llround(double(himetric) * pixels / extent));
}

// A rectangle in picture units runs between pixel edges; a blit with a negative extent
// starts at the first pixel it reads, which lies one before the edge it starts from.
int32_t FirstPixel(int32_t edge, int32_t extent) { return extent < 0 ? edge - 1 : edge; }

// The source rectangle arrives in picture units with the vertical axis pointing up: y =
// Height is the top edge, and a negative height runs downwards on screen, which is upright.
HRESULT Picture::Render(HDC dc, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xSrc, int32_t ySrc, int32_t cxSrc,
                        int32_t cySrc, const void* /*bounds*/) const {
    if (dc == 0) return E_INVALIDARG;
    const int32_t w = Width(), h = Height();
    const int32_t scx = ToPixels(cxSrc, image_.width, w);
    const int32_t scy = ToPixels(-cySrc, image_.height, h);
    const int32_t sx = FirstPixel(ToPixels(xSrc, image_.width, w), scx);
    const int32_t sy = FirstPixel(ToPixels(h - ySrc, image_.height, h), scy);
    if (cx == 0 || cy == 0 || scx == 0 || scy == 0) return S_OK;
    int lines = gdi::StretchDIBits(dc, x, y, cx, cy, sx, sy, scx, scy, image_.bits.data(), &info_, gdi::DIB_RGB_COLORS,
                                   gdi::SRCCOPY);
    return lines == 0 ? E_FAIL : S_OK;
}

PictureRef MakePicture(PictureKind kind, std::optional<DecodedImage> image, std::span<const uint8_t> bytes,
                       StreamRef owner) {
    if (!image) return nullptr;
    return std::make_shared<Picture>(kind, std::move(*image), PictureFile(bytes, std::move(owner)));
}

bool StartsWith(std::span<const uint8_t> bytes, const char* signature, std::size_t n) {
    return bytes.size() >= n && std::equal(signature, signature + n, bytes.begin());
}

// GIF signatures are taken in any case, as the control's parser takes them.
bool IsGif(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && std::toupper(bytes[0]) == 'G' && std::toupper(bytes[1]) == 'I' &&
           std::toupper(bytes[2]) == 'F';
}

// owner: the stream that holds bytes and keeps them while it lives, or none (then the
// picture copies them).
PictureRef LoadPicture(std::span<const uint8_t> bytes, StreamRef owner) {
    try {
        if (IsGif(bytes)) return MakePicture(PictureKind::Gif, DecodeGif(bytes), bytes, std::move(owner));
        if (StartsWith(bytes, "BM", 2))
            return MakePicture(PictureKind::Bitmap, DecodeBmp(bytes), bytes, std::move(owner));
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

}  // namespace

int32_t PixelsToHimetric(int32_t pixels) {
    // 96 pixels give 2540 and 1 pixel gives 26 (from 26.46). A positive width of one pixel or more
    // therefore never becomes a zero extent for ToPixels to divide by.
    return int32_t(std::llround(double(pixels) * kHimetricPerInch / kPixelsPerInch));
}

std::optional<DecodedImage> MakeImage(int32_t width, int32_t height, uint16_t bitCount, ImageFill fill,
                                      std::size_t extraBytes) {
    if (width <= 0 || height <= 0) return std::nullopt;
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.bitCount = bitCount;
    if (image.Stride() > kMaxPictureBytes / std::size_t(height)) return std::nullopt;
    const std::size_t bytes = image.Stride() * std::size_t(height) + extraBytes;
    image.bits = fill == ImageFill::Zeroed ? rt::HeapBytes::Zeroed(bytes) : rt::HeapBytes::Uninitialised(bytes);
    if (!image.bits) return std::nullopt;
    return image;
}

const DecodedImage* DecodedImageOf(const IPicture& picture) {
    // The pointer form of the cast gives null for another IPicture class instead of throwing. The
    // result points into the picture and is valid only while it lives.
    const auto* ours = dynamic_cast<const Picture*>(&picture);
    return ours ? &ours->Image() : nullptr;
}

PictureRef LoadPictureFromBytes(std::span<const uint8_t> bytes) { return LoadPicture(bytes, nullptr); }

HRESULT OleLoadPicture(const StreamRef& stream, int32_t size, bool /*runMode*/, PictureRef* picture) {
    if (picture == nullptr || !stream) return E_POINTER;
    *picture = nullptr;
    std::span<const uint8_t> bytes = stream->Bytes();
    if (size < 0 || std::size_t(size) > bytes.size()) return E_INVALIDARG;
    if (size != 0) bytes = bytes.first(std::size_t(size));
    *picture = LoadPicture(bytes, stream->OwnsMemory() ? stream : nullptr);
    return *picture ? S_OK : E_FAIL;
}

void RegisterPictureLoader() {
    rt::SetObjectLoader([](uint8_t kind, std::span<const uint8_t> bytes) -> rt::ObjectRef {
        PictureRef picture = LoadPictureFromBytes(bytes);
        // The stored kind must agree with what the bytes decode to: GIF bytes filed under kind 2
        // give no object.
        if (!picture || uint8_t(picture->Kind()) != kind) return nullptr;
        return picture;
    });
}

}  // namespace ole
