// Writes the animation with giflib's encoder: the first frame whole, every
// later frame as the rows band it may touch, with the pixels that did not
// change left transparent so the previous frame shows through.
#include <gif_lib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "asset_images.h"

namespace make_assets {
namespace {

// Owns the giflib handle of one output file, so a throw halfway through the writing still closes
// it in the destructor. Close is the normal end and reports a failure, which the destructor cannot
// do. Copying is disabled because two owners would close the same handle twice.
class GifOut {
public:
    explicit GifOut(const std::string& path) {
        int error = 0;
        gif_ = EGifOpenFileName(path.c_str(), false, &error);
        if (!gif_) throw std::runtime_error("cannot create " + path + ": " + GifErrorString(error));
        // The loop, comment and graphic control blocks are GIF89a extensions. giflib writes the
        // version together with the screen descriptor, so it has to be chosen before PutScreen
        // runs.
        EGifSetGifVersion(gif_, true);
    }
    ~GifOut() {
        if (gif_) EGifCloseFile(gif_, nullptr);
    }
    GifOut(const GifOut&) = delete;
    GifOut& operator=(const GifOut&) = delete;

    // Reads the error code from the open handle, so it must not be called after Close, which sets
    // gif_ to null.
    void Check(int status, const char* what) {
        if (status != GIF_OK) throw std::runtime_error(std::string(what) + ": " + GifErrorString(gif_->Error));
    }
    void Close() {
        int error = 0;
        GifFileType* gif = gif_;
        // Cleared before closing, so that the destructor does not close the handle a second time
        // if the throw below unwinds.
        gif_ = nullptr;
        if (EGifCloseFile(gif, &error) != GIF_OK)
            throw std::runtime_error(std::string("close: ") + GifErrorString(error));
    }
    GifFileType* get() { return gif_; }

private:
    GifFileType* gif_ = nullptr;
};

void PutScreen(GifOut& out, const IndexedFrames& frames, const GifLayout& layout) {
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {frames.palette[i][0], frames.palette[i][1], frames.palette[i][2]};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    map->SortFlag = false;
    // The status is kept and tested only after the map is freed, because Check can throw and would
    // leak it.
    int status = EGifPutScreenDesc(out.get(), layout.width, layout.height, 8, 0, map);
    GifFreeMapObject(map);
    out.Check(status, "screen descriptor");
}

void PutLoopForever(GifOut& out) {
    static const unsigned char kLoops[3] = {1, 0, 0};  // sub-block 1, loop count 0 = forever
    out.Check(EGifPutExtensionLeader(out.get(), APPLICATION_EXT_FUNC_CODE), "application extension");
    out.Check(EGifPutExtensionBlock(out.get(), 11, "NETSCAPE2.0"), "application identifier");
    out.Check(EGifPutExtensionBlock(out.get(), 3, kLoops), "loop count");
    out.Check(EGifPutExtensionTrailer(out.get()), "application extension end");
}

// The control block applies to the image that follows, so it is written just before each PutImage.
// Without DISPOSE_DO_NOT the transparent pixels would have no earlier frame to show.
void PutControl(GifOut& out, int delay, int transparent) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay;
    gcb.TransparentColor = transparent;
    GifByteType bytes[4];
    EGifGCBToExtension(&gcb, bytes);
    if (transparent == NO_TRANSPARENT_COLOR) bytes[3] = 0;  // unused then; keep the byte tidy
    out.Check(EGifPutExtension(out.get(), GRAPHICS_EXT_FUNC_CODE, 4, bytes), "graphic control");
}

// The buffer holds a whole screen even when only a band is written: top counts rows in both, and
// width must be the buffer's row length.
void PutImage(GifOut& out, const std::vector<uint8_t>& pixels, int width, int top, int height) {
    out.Check(EGifPutImageDesc(out.get(), 0, top, width, height, false, nullptr), "image descriptor");
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = top; y < top + height; ++y) {
        std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(y) * width, width, row.begin());
        out.Check(EGifPutLine(out.get(), row.data(), width), "image data");
    }
}

// The band a later frame covers: its top steps through the allowed rows and
// it always reaches the bottom of the screen.
std::pair<int, int> Band(const GifLayout& layout, int later) {
    // With tops 9 to 14 the cycle has six steps: later 0 gives row 9, later 5 gives row 14 and
    // later 6 starts again at 9. On a 279-row screen the heights then run from 270 down to 265.
    int top = layout.minTop + later % (layout.maxTop - layout.minTop + 1);
    int height = std::min(layout.maxHeight, layout.height - top);
    if (height < layout.minHeight) throw std::runtime_error("frame band does not fit the screen");
    return {top, height};
}

std::vector<uint8_t> ChangesOnly(const std::vector<uint8_t>& previous, const std::vector<uint8_t>& current,
                                 int transparent, const GifLayout& layout, int top, int height) {
    std::vector<uint8_t> out(current.size(), static_cast<uint8_t>(transparent));
    for (size_t p = 0; p < current.size(); ++p) {
        if (current[p] == previous[p]) continue;
        int row = static_cast<int>(p / static_cast<size_t>(layout.width));
        // Dropping such a change would leave a stale pixel on screen, so the run fails instead.
        // RenderAurora adds no moving light down to row 16, which is why tops up to 14 work; a
        // larger maxTop needs that fade checked too.
        if (row < top || row >= top + height) throw std::runtime_error("a change lies outside the frame band");
        // A visible pixel with the frame's transparent index would vanish. Quantize hands out no
        // reserved index, so this guards the agreement between the two.
        if (current[p] >= layout.reservedFirst && current[p] <= layout.reservedLast)
            throw std::runtime_error("a visible pixel uses a reserved index");
        out[p] = current[p];
    }
    return out;
}

}  // namespace

void WriteGif(const std::string& path, const IndexedFrames& frames, const GifLayout& layout) {
    GifOut out(path);
    PutScreen(out, frames, layout);
    PutLoopForever(out);
    out.Check(EGifPutComment(out.get(), layout.comment.c_str()), "comment");
    PutControl(out, layout.delay, NO_TRANSPARENT_COLOR);
    PutImage(out, frames.frames[0], layout.width, 0, layout.height);
    int reserved = layout.reservedLast - layout.reservedFirst + 1;
    for (size_t f = 1; f < frames.frames.size(); ++f) {
        int later = static_cast<int>(f) - 1;
        // With 218 to 238 reserved there are 21 choices: later 0 uses 218, later 20 uses 238 and
        // later 21 returns to 218.
        int transparent = layout.reservedFirst + later % reserved;
        auto [top, height] = Band(layout, later);
        PutControl(out, layout.delay, transparent);
        PutImage(out, ChangesOnly(frames.frames[f - 1], frames.frames[f], transparent, layout, top, height),
                 layout.width, top, height);
    }
    // Closing first brings any final write error to the caller before the permissions are changed.
    out.Close();
    // giflib creates the file readable by its owner only; it is a shared asset.
    namespace fs = std::filesystem;
    fs::permissions(path,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

}  // namespace make_assets
