// The frame strip builder: decodes every frame once into colour indices in one 8-bit DIB
// section, frame i at x = StripX, and decides whether the control draws through a canvas
// and whether that canvas needs a mask.
//
// The control has no GIF decoder of its own. The picture layer decodes each frame's image
// block straight out of GIFBuffer into the frame's place in the strip, as colour indices;
// real colours enter the strip's colour table only when a frame is drawn. Neither a copy of
// the frame's bytes nor a decoded picture is made on the way, so that a load holds little
// more than its file, its strip and its canvas.
//
// A frame whose graphic control extension is not laid out as the usual 4-byte block is the
// exception: the picture loader, reading a file that holds just this frame, follows the
// extension's stored lengths into the image, and such a frame is decoded as that file, in
// FrameGIF, and rendered into the strip, whose colour table is then the index table.
#include <algorithm>
#include <array>
#include <cstring>

#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/ole/picture.h"
#include "platform/user/user.h"

namespace anigif {

namespace {

// The one-frame GIF of such a frame, 1-based positions:
//   1-6     signature and version, as stored
//   7-10    logical screen width and height: the frame's own (copies of P+5..P+8)
//   11      packed field Or 0x87: a global table of 256 entries
//   12-13   background index and aspect ratio, as stored
//   14-781  global colour table: the index table
//   782-789 the graphic control extension as stored, transparent flag cleared (if any)
//   P       image separator (P = 790 with an extension, 782 without)
//   P+1-P+4 image left and top: 0
//   P+5-P+8 image width and height, as stored
//   P+9     image packed field, as stored
//   P+10..  a local table of n entries: the first n entries of the index table
//   ..P+L-1 LZW code size and data sub-blocks, as stored
//   P+L     trailer
constexpr int32_t kHeaderBytes = 13;
constexpr int32_t kGlobalTableAt = 14;
constexpr int32_t kIndexTableBytes = 768;
constexpr int32_t kExtensionAt = 782;
constexpr int32_t kExtensionBytes = 8;
constexpr int32_t kImageAtAfterExtension = 790;
constexpr int32_t kFrameGIFSlack = 790;  // FrameGIF = the image block + this
constexpr int32_t kExtensionBlockSize = 4;
constexpr uint8_t kGlobalTable256 = 0x87;
constexpr uint8_t kTransparentFlag = 0x01;
constexpr uint8_t kTrailer = 0x3B;

// The most that one load may hold in its strip, canvas and mask together. Each of them may
// take up to the layer's 1 GiB, which real GIFs need (300 frames of 1920 x 1080 make a
// 622 MB strip), but a few bytes of header can claim three such objects; a load that would
// pass this fails as a load whose canvas cannot be made.
constexpr int64_t kLoadBudgetBytes = int64_t(3) << 29;  // 1.5 GiB

// Bytes of a bottom-up DIB of the given size, rows padded to 4 bytes.
int64_t DibBytes(int bitsPerPixel, int64_t width, int64_t height) {
    return (bitsPerPixel * width + 31) / 32 * 4 * height;
}

// The index table as GIF colour-table bytes: entry k = 0, 0, k.
const std::array<uint8_t, kIndexTableBytes>& IndexPalette() {
    static const auto table = [] {
        std::array<uint8_t, kIndexTableBytes> t{};
        for (int k = 0; k < 256; ++k) t[std::size_t(3 * k + 2)] = uint8_t(k);
        return t;
    }();
    return table;
}

// The index table as RGBQUAD entries: entry k = blue k.
const std::array<gdi::RGBQUAD, 256>& IndexQuads() {
    static const auto table = [] {
        std::array<gdi::RGBQUAD, 256> t{};
        for (int k = 0; k < 256; ++k) t[std::size_t(k)] = {uint8_t(k), 0, 0, 0};
        return t;
    }();
    return table;
}

// Copies n bytes into dst from position at on; both ends are checked against dst's bounds.
void CopyInto(rt::ByteArray& dst, int32_t at, const uint8_t* src, int32_t n) {
    if (n <= 0) return;
    dst.Ptr(int64_t(at) + n - 1);  // raises error 9 when the copy would run past the end
    std::memmove(dst.Ptr(at), src, std::size_t(n));
}

// The first pass's scan over all frames.
struct FrameScan {
    int32_t totalWidth = 0;
    int32_t maxHeight = 0;
    bool anyTransparent = false;
    bool allRestoreBackground = true;
    bool needMask = false;
};

FrameScan ScanFrames(const rt::Array<FrameRecord>& frames) {
    FrameScan s;
    for (int32_t i = 1; i <= frames.UBound(); ++i) {
        const FrameRecord& f = frames(i);
        s.totalWidth = rt::Add32(s.totalWidth, f.Width);
        s.maxHeight = std::max(s.maxHeight, f.Height);
        s.anyTransparent = s.anyTransparent || f.Transparent == 1;
        // Only frames that all clear their area (disposal 2) can be drawn without a canvas;
        // a frame that clears or restores its area (2, 3) makes the canvas need a mask.
        if (f.Disposal != 2) s.allRestoreBackground = false;
        if (f.Disposal >= 2) s.needMask = true;
    }
    return s;
}

// Sets StretchMode for one layout step and puts the stored mode back on every way out.
class StretchModeScope {
public:
    StretchModeScope(int32_t& mode, int32_t during) : mode_(mode), saved_(mode) { mode_ = during; }
    ~StretchModeScope() { mode_ = saved_; }
    StretchModeScope(const StretchModeScope&) = delete;
    StretchModeScope& operator=(const StretchModeScope&) = delete;

private:
    int32_t& mode_;
    int32_t saved_;
};

}  // namespace

// The passes of one build and their steps.
struct FrameStripBuilder {
    ucAniGIF& c;

    int32_t FrameCount() const { return c.Frames.UBound(); }

    Bool16 FirstPass(Bool16& firstPass) {
        c.Mirrored &= ~kFrameOneMark;  // whatever build left it: frame 1 here is not flipped yet
        FrameScan scan = ScanFrames(c.Frames);
        int32_t stripWidth = scan.totalWidth, stripHeight = scan.maxHeight;
        const FrameRecord& first = c.Frames(1);
        if (!c.IsUserMode() || FrameCount() == 1) {
            stripWidth = first.Width;
            stripHeight = first.Height;
            scan.needMask = false;
        } else if (scan.allRestoreBackground) {
            scan.needMask = false;
        } else {
            // Transparent pixels of frame 1, or areas frame 1 leaves uncovered while some
            // frame is transparent, must let the background show: the canvas needs a mask.
            const bool partialFirst = first.Width != c.Header.GifWidth || first.Height != c.Header.GifHeight;
            scan.needMask = scan.needMask || first.Transparent == 1 || (scan.anyTransparent && partialFirst);
            const int64_t gifWidth = c.Header.GifWidth, gifHeight = c.Header.GifHeight;
            const int64_t held = DibBytes(8, stripWidth, stripHeight) + DibBytes(24, gifWidth, gifHeight) +
                                 (scan.needMask ? DibBytes(1, gifWidth, gifHeight) : 0);
            if (held > kLoadBudgetBytes || !c.CreateCanvasDIBs(scan.needMask)) return false;
        }
        if (!MakeStrip(stripWidth, stripHeight)) return false;
        if (scan.anyTransparent || scan.needMask) c.MaskPalette.ReDim(0, 255);
        DecodeFrames(1, 1);
        // Frame 1 takes the mirror style before the layout step first paints it, so that it
        // never shows, nor lies on the canvas, unmirrored; the mark makes the finishing
        // steps leave it alone.
        c.MirrorFrames(kMirrorNone, true, false);
        c.Mirrored |= kFrameOneMark;
        return AfterFirstPass(firstPass);
    }

    Bool16 LaterPass() {
        const int32_t n = FrameCount();
        // A paint of frame 1 since the first pass loaded real colours into the strip; a frame
        // rendered by the loader needs the index table there.
        if (n > 1) gdi::SetDIBColorTable(c.IndexedDC, 0, 256, IndexQuads().data());
        DecodeFrames(2, n);
        return Finish();
    }

    bool MakeStrip(int32_t width, int32_t height) {
        gdi::BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;  // positive: bottom-up
        info.bmiHeader.biBitCount = 8;
        info.bmiHeader.biClrUsed = 256;
        std::copy(IndexQuads().begin(), IndexQuads().end(), info.bmiColors);
        const HDC screen = user::GetDC(0);
        c.IndexedDC = gdi::CreateCompatibleDC(screen);
        if (c.IndexedDC != 0) {
            void* bits = nullptr;
            c.IndexedDIB = gdi::CreateDIBSection(screen, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0);
            c.IndexedBits = static_cast<uint8_t*>(bits);
            if (c.IndexedDIB == 0) {
                gdi::DeleteDC(c.IndexedDC);
                c.IndexedDC = 0;
            }
        }
        user::ReleaseDC(0, screen);
        if (c.IndexedDC == 0 || c.IndexedDIB == 0) return false;
        c.IndexedOldBitmap = gdi::SelectObject(c.IndexedDC, c.IndexedDIB);
        return true;
    }

    // Whether the picture loader, reading frame i as a file of its own, would find the image
    // right after the frame's graphic control extension (or has none to read): its block
    // size byte 4 and a terminator after those 4 bytes. Error 9 when the file lacks them.
    bool ImageFollowsExtension(int32_t i) const {
        const FrameRecord& f = c.Frames(i);
        if (c.ImageBlocks(i).Start == f.FrameStart) return true;
        c.GIFBuffer.Ptr(int64_t(f.FrameStart) + kExtensionBytes - 1);
        return c.GIFBuffer(int64_t(f.FrameStart) + 2) == kExtensionBlockSize &&
               c.GIFBuffer(int64_t(f.FrameStart) + kExtensionBytes - 1) == 0;
    }

    // Writes frame i's one-frame GIF into FrameGIF; returns the bytes to hand over (P + L).
    int32_t AssembleFrameGIF(int32_t i) {
        const FrameRecord& f = c.Frames(i);
        const ImageBlock& block = c.ImageBlocks(i);
        c.FrameGIF.ReDim(1, rt::Add32(block.Length, kFrameGIFSlack));
        c.GIFBuffer.Ptr(kHeaderBytes);  // error 9 unless the file holds the 13 header bytes
        CopyInto(c.FrameGIF, 1, c.GIFBuffer.Ptr(1), kHeaderBytes);
        CopyInto(c.FrameGIF, kGlobalTableAt, IndexPalette().data(), kIndexTableBytes);
        c.FrameGIF(11) |= kGlobalTable256;
        int32_t p = kExtensionAt;
        if (block.Start != f.FrameStart) {
            // The parser recorded the graphic control extension's position in FrameStart.
            // With its transparent flag clear the loader keeps the transparent index as it
            // is, like any other index.
            c.GIFBuffer.Ptr(int64_t(f.FrameStart) + kExtensionBytes - 1);
            CopyInto(c.FrameGIF, kExtensionAt, c.GIFBuffer.Ptr(f.FrameStart), kExtensionBytes);
            c.FrameGIF(kExtensionAt + 3) &= uint8_t(~kTransparentFlag);
            p = kImageAtAfterExtension;
        }
        const int32_t length = block.Length;
        c.GIFBuffer.Ptr(int64_t(block.Start) + length - 1);
        CopyInto(c.FrameGIF, p, c.GIFBuffer.Ptr(block.Start), length);
        for (int32_t k = 1; k <= 4; ++k) c.FrameGIF(p + k) = 0;  // image left and top
        for (int32_t k = 0; k < 4; ++k) c.FrameGIF(7 + k) = c.FrameGIF(p + 5 + k);
        if (f.ColorTableSlot != 0) {
            // Every index k of a local table still decodes to blue k.
            const int32_t entries = c.Pow2((c.FrameGIF(p + 9) & 7) + 1);
            CopyInto(c.FrameGIF, p + 10, IndexPalette().data(), 3 * entries);
        }
        const int32_t end = rt::Add32(p, length);
        c.FrameGIF(end) = kTrailer;
        return end;
    }

    // The frame loop of both passes.
    void DecodeFrames(int32_t first, int32_t last) {
        c.LoadedTableSlot = -1;  // the strip's table holds no frame's colours
        const DibView strip = c.StripView();
        for (int32_t i = first; i <= last; ++i) {
            const bool direct = ImageFollowsExtension(i);
            const int32_t byteCount = direct ? 0 : AssembleFrameGIF(i);
            const ImageBlock& block = c.ImageBlocks(i);
            c.GIFBuffer.Ptr(int64_t(block.Start) + block.Length - 1);  // error 9 past the file's end
            FrameRecord& f = c.Frames(i);
            f.StripX = i == 1 ? 0 : rt::Add32(c.Frames(i - 1).StripX, c.Frames(i - 1).Width);
            if (direct) {
                DecodeIntoStrip(f, block, strip);
                continue;
            }
            const ole::PictureRef picture = c.PictureFromBytes(c.FrameGIF, byteCount);
            if (!picture) continue;  // a rejected frame keeps index 0
            // From the bottom edge with a negative height: the frame goes in upright.
            picture->Render(c.IndexedDC, f.StripX, 0, f.Width, f.Height, 0, picture->Height(), picture->Width(),
                            -picture->Height(), nullptr);
        }
    }

    // The strip is new and holds index 0 wherever no frame has been decoded yet; a frame the
    // decoder rejects keeps it.
    void DecodeIntoStrip(const FrameRecord& f, const ImageBlock& block, const DibView& strip) {
        // Every frame lies inside the strip, which is made for them; this only guards memory.
        if (!strip.Valid() || f.StripX < 0 || int64_t(f.StripX) + f.Width > strip.width || f.Height > strip.height)
            return;
        ole::DecodeGifImageIndices({c.GIFBuffer.Ptr(block.Start), std::size_t(block.Length)}, strip.At(f.StripX, 0),
                                   strip.Down());
    }

    Bool16 AfterFirstPass(Bool16& firstPass) {
        c.CurrentFrame = 1;
        if (!c.IsUserMode()) {
            // The control takes the overall size once; the stored mode stays for later
            // resizes by the designer.
            {
                StretchModeScope imageSize(c.StretchMode, kStretchImageSize);
                c.UserControl_Resize();
            }
            return Finish();
        }
        c.UserControl_Resize();  // frame 1 shows at once
        if (c.DelayAnimation == kBuildAtOnce) {
            firstPass = false;
            c.BuildFrameStrip(firstPass);
            return true;
        }
        if (FrameCount() == 1) return Finish();
        if (c.SetAnimationTimer(true, true)) return true;
        // No timer callback: playback cut the GIF down to frame 1, a still picture.
        return Finish();
    }

    Bool16 Finish() {
        c.FrameGIF.Erase();
        c.Pow2.Erase();
        c.ImageBlocks.Erase();
        const bool userMode = c.IsUserMode();
        c.MirrorFrames(kMirrorNone, !userMode, false);
        if (!userMode) return true;
        c.GIFBuffer.Erase();
        if (c.DelayAnimation & kDelayNoAutoPlay) {
            c.RaiseFrameChanged(1, false);
        } else {
            c.LoopsRemaining = c.LoopsToPlay();
            c.SetAnimationTimer(true, false);
        }
        return true;
    }
};

Bool16 ucAniGIF::BuildFrameStrip(Bool16& FirstPass) {
    FrameStripBuilder builder{*this};
    // An error ends a pass and makes its result False.
    if (!FirstPass) return TrapErrors([&] { return builder.LaterPass(); }).value_or(false);
    const Bool16 built = TrapErrors([&] { return builder.FirstPass(FirstPass); }).value_or(false);
    // The load drops the strip of a failed first pass, and with it the flipped frame 1 that
    // the mark stands for.
    if (!built) Mirrored &= ~kFrameOneMark;
    return built;
}

ole::PictureRef ucAniGIF::PictureFromBytes(const rt::ByteArray& Bytes, int32_t ByteCount) {
    const uint8_t* from = Bytes.Ptr(Bytes.LBound());  // error 9 for an array without elements
    if (ByteCount < 1) return nullptr;
    Bytes.Ptr(int64_t(Bytes.LBound()) + ByteCount - 1);
    const HGLOBAL block = kernel::GlobalAlloc(kernel::GMEM_MOVEABLE, std::size_t(ByteCount));
    if (block == 0) return nullptr;
    void* to = kernel::GlobalLock(block);
    if (to == nullptr) {
        kernel::GlobalFree(block);
        return nullptr;
    }
    kernel::RtlMoveMemory(to, from, std::size_t(ByteCount));
    kernel::GlobalUnlock(block);
    ole::StreamRef stream;
    if (ole::CreateStreamOnHGlobal(block, true, &stream) != ole::S_OK) {
        kernel::GlobalFree(block);
        return nullptr;
    }
    // From here the stream owns the block. The loader's result is not needed: a picture it
    // cannot load stays none.
    ole::PictureRef picture;
    ole::OleLoadPicture(stream, 0, false, &picture);
    return picture;
}

}  // namespace anigif
