// The saver's assets are built into the program; these checks catch a stale
// or truncated copy and an embedding that picked up the wrong file.
#include "assets/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::filesystem::path AssetFile(const char* name) {
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "assets" / name;
}

std::string Head(std::span<const uint8_t> bytes, size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size()))};
}

TEST(EmbeddedAssets, StoredGifIsTheWholeCommittedFile) {
    auto gif = assets::StoredGif();
    EXPECT_EQ(gif.size(), std::filesystem::file_size(AssetFile("quorl.gif")));
    EXPECT_EQ(Head(gif, 6), "GIF89a");
    ASSERT_FALSE(gif.empty());
    EXPECT_EQ(gif.back(), 0x3B) << "the trailer must be the last byte";
}

TEST(EmbeddedAssets, StillPictureIsTheWholeBitmap) {
    auto bmp = assets::StillPicture();
    EXPECT_EQ(bmp.size(), 750738u);
    EXPECT_EQ(bmp.size(), std::filesystem::file_size(AssetFile("still.bmp")));
    EXPECT_EQ(Head(bmp, 2), "BM");
}

}  // namespace
