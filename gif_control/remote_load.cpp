// Remote load: a GIF from a location that the host's asynchronous reader fetches. The read
// runs while the GIF shown keeps playing; only a finished download that starts like a GIF
// file, and that the handler of RemoteLoadComplete does not cancel, replaces it.
//
// The control keeps no state of its own for a read: the host names it "remoteGIF", and a
// second read under that name replaces the first.
//
// What of a finished download is read before it is taken (1-based positions):
//
//   +1   6 bytes  "GIF89a" or "GIF87a" in any case   signature and version
//   +7   u16 LE   logical screen width               announced with RemoteLoadComplete
//   +9   u16 LE   logical screen height
#include <algorithm>
#include <cmath>
#include <utility>

#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"

namespace anigif {

namespace {

constexpr const char* kRemoteProperty = "remoteGIF";
// A download shorter than this is refused before anything of it is read.
constexpr int32_t kSmallestDownload = 15;
constexpr int32_t kHeaderScratchBytes = 10;

// The first bytes of the download, from its lower bound on, in a scratch of its own
// (1-based); bytes the download does not have stay 0. Error 9 when it holds nothing.
rt::ByteArray CopyHeader(const rt::ByteArray& download) {
    rt::ByteArray scratch = rt::ByteArray::Sized(1, kHeaderScratchBytes);
    const int32_t first = download.LBound();
    const int64_t n = std::min<int64_t>(kHeaderScratchBytes, download.Extent());
    for (int64_t i = 0; i < n; ++i) scratch(1 + i) = download(first + i);
    return scratch;
}

int32_t Word(const rt::ByteArray& scratch, int32_t at) { return scratch(at) | (scratch(at + 1) << 8); }

}  // namespace

void ucAniGIF::LoadAnimatedGIF_Remote(std::string RemotePath) {
    if (RemotePath.empty()) return;
    const bool started = TrapErrors([&] {
        UserControl.AsyncRead(RemotePath, rt::kAsyncTypeByteArray, kRemoteProperty, rt::kAsyncReadCachedOnFailure);
    });
    if (!started) RaiseRemoteLoadFailure();
}

void ucAniGIF::UserControl_AsyncReadProgress(rt::AsyncProperty& AsyncProp) {
    if (AsyncProp.StatusCode != rt::kAsyncStatusFailed) return;
    // By the download's own name: the control starts no read of another.
    UserControl.CancelAsyncRead(AsyncProp.PropertyName);
    RaiseRemoteLoadFailure();
}

void ucAniGIF::UserControl_AsyncReadComplete(rt::AsyncProperty& AsyncProp) {
    const int32_t byteCount = AsyncProp.BytesMax;
    if (byteCount < kSmallestDownload) {
        RaiseRemoteLoadFailure();
        return;
    }
    const rt::ByteArray& download = AsyncProp.Value;
    bool isGif = false;
    float gifWidth = 0, gifHeight = 0;
    const bool read = TrapErrors([&] {
        const rt::ByteArray scratch = CopyHeader(download);
        isGif = IsGifSignature(scratch, 1);
        if (isGif) {
            gifWidth = std::floor(UserControl.ScaleX(float(Word(scratch, 7)), rt::kUnitPixels, rt::kUnitContainerSize));
            gifHeight =
                std::floor(UserControl.ScaleY(float(Word(scratch, 9)), rt::kUnitPixels, rt::kUnitContainerSize));
        }
    });
    if (!read || !isGif) {
        RaiseRemoteLoadFailure();
        return;
    }

    Bool16 cancel = false;
    RaiseRemoteLoadComplete(gifWidth, gifHeight, cancel);
    if (cancel) return;

    // The download becomes GIFBuffer, byteCount bytes long whatever the array holds; until
    // the copy has succeeded the old bytes stay where they were.
    rt::ByteArray previous;
    std::swap(previous, GIFBuffer);
    const bool copied = TrapErrors([&] {
        GIFBuffer.ReDim(1, byteCount);
        CopyToGIFBuffer(download, download.LBound());
    });
    if (!copied) {
        std::swap(previous, GIFBuffer);
        RaiseRemoteLoadFailure();
        return;
    }
    // A download that does not load leaves the control as any failed load does.
    LoadGIFFromBuffer();
}

}  // namespace anigif
