// The saver's assets are built into the program; these checks catch a stale
// or truncated copy and an embedding that picked up the wrong file.
#include "assets/assets.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Climbs from this source file's directory to the root of the tree, so the tests need the source
// tree present when they run, not just when they are built.
std::filesystem::path AssetFile(const char* name) {
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "assets" / name;
}

// Clamped to the span's size, so a truncated asset gives a shorter string and a failed comparison,
// not a read past the end.
std::string Head(std::span<const uint8_t> bytes, size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size()))};
}

TEST(EmbeddedAssets, StoredGifIsTheWholeCommittedFile) {
    auto gif = assets::StoredGif();
    EXPECT_EQ(gif.size(), std::filesystem::file_size(AssetFile("quorl.gif")));
    EXPECT_EQ(Head(gif, 6), "GIF89a");
    // Has to be fatal: back() on an empty span is undefined.
    ASSERT_FALSE(gif.empty());
    EXPECT_EQ(gif.back(), 0x3B) << "the trailer must be the last byte";
}

// The generator may change the picture, never these facts, on which the saver's design
// relies: read back by giflib, as a reference apart from the control's own decoder.
TEST(EmbeddedAssets, StoredGifKeepsItsSizeFramesTimingAndLoop) {
    struct Reader {
        std::span<const uint8_t> bytes;
        std::size_t at = 0;
    } reader{assets::StoredGif()};
    // giflib takes a plain function pointer, so the lambda captures nothing and finds its position
    // through UserData, the pointer given to DGifOpen. At the end of the data it returns fewer
    // bytes than asked, which giflib treats as a read error.
    auto read = [](GifFileType* gif, GifByteType* out, int n) {
        auto& r = *static_cast<Reader*>(gif->UserData);
        const std::size_t take = std::min(std::size_t(n), r.bytes.size() - r.at);
        std::memcpy(out, r.bytes.data() + r.at, take);
        r.at += take;
        return int(take);
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read, &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_EQ(gif->SWidth, 509);
    EXPECT_EQ(gif->SHeight, 279);
    ASSERT_NE(gif->SColorMap, nullptr);
    EXPECT_EQ(gif->SColorMap->ColorCount, 256);
    // Fatal because the code below indexes SavedImages by these counts.
    ASSERT_EQ(gif->ImageCount, 25);
    // giflib files the blocks before an image with that image.
    bool loopsForever = false;
    const SavedImage& first = gif->SavedImages[0];
    // The loop count sits in the block after the one with the application name, so the bound
    // leaves room for e[i + 1]. With no blocks or just one, the body never runs and the check
    // fails.
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock* e = first.ExtensionBlocks;
        // The length tests come before the bytes are read. The three data bytes are an id of 1 and
        // a 16-bit count, low byte first, so 1, 0, 0 means loop without end.
        if (e[i].Function == APPLICATION_EXT_FUNC_CODE && e[i].ByteCount == 11 &&
            std::memcmp(e[i].Bytes, "NETSCAPE2.0", 11) == 0 && e[i + 1].ByteCount == 3)
            loopsForever = e[i + 1].Bytes[0] == 1 && e[i + 1].Bytes[1] == 0 && e[i + 1].Bytes[2] == 0;
    }
    EXPECT_TRUE(loopsForever) << "a NETSCAPE2.0 block with loop count 0";
    for (int i = 0; i < gif->ImageCount; ++i) {
        const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
        GraphicsControlBlock gcb{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK) << "frame " << i + 1;
        // GIF delays are in hundredths of a second: 4 is 40 ms, so the 25 frames last one second.
        EXPECT_EQ(gcb.DelayTime, 4) << "frame " << i + 1;
        EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT) << "frame " << i + 1;
        // No local colour map, so each frame draws with the global one checked above.
        EXPECT_EQ(d.ColorMap, nullptr) << "frame " << i + 1;
        EXPECT_FALSE(d.Interlace) << "frame " << i + 1;
        EXPECT_EQ(d.Left, 0) << "frame " << i + 1;
        EXPECT_EQ(d.Width, 509) << "frame " << i + 1;
        if (i == 0) {
            EXPECT_EQ(d.Top, 0);
            EXPECT_EQ(d.Height, 279);
            EXPECT_EQ(gcb.TransparentColor, NO_TRANSPARENT_COLOR);
        } else {
            // Later frames cover only a band of the picture. As no frame is disposed of, what lies
            // outside the band or under transparent pixels stays from the frames before.
            EXPECT_TRUE(d.Top >= 9 && d.Top <= 14) << "frame " << i + 1 << " top " << d.Top;
            EXPECT_TRUE(d.Height >= 265 && d.Height <= 270) << "frame " << i + 1 << " height " << d.Height;
            EXPECT_TRUE(gcb.TransparentColor >= 218 && gcb.TransparentColor <= 238) << "frame " << i + 1;
        }
    }
    DGifCloseFile(gif, &error);
}

TEST(EmbeddedAssets, StillPictureIsTheWholeBitmap) {
    auto bmp = assets::StillPicture();
    // The literal size catches a changed bitmap even when the embedded copy and the file still
    // agree with each other.
    EXPECT_EQ(bmp.size(), 750738u);
    EXPECT_EQ(bmp.size(), std::filesystem::file_size(AssetFile("still.bmp")));
    EXPECT_EQ(Head(bmp, 2), "BM");
}

}  // namespace
