// Writes the screen saver's two committed assets, the animation quorl.gif and
// the still picture still.bmp, into the folder named on the command line.
// The output depends on nothing but this code, so a rerun gives the same bytes.
#include <cstdio>
#include <exception>
#include <string>

#include "asset_images.h"

namespace {

constexpr int kWidth = 509, kHeight = 279, kFrames = 25;

void MakeAnimation(const std::string& folder) {
    make_assets::GifLayout layout;
    layout.width = kWidth;
    layout.height = kHeight;
    layout.delay = 4;
    layout.reservedFirst = 218;
    layout.reservedLast = 238;
    layout.minTop = 9;
    layout.maxTop = 14;
    layout.minHeight = 265;
    layout.maxHeight = 270;
    layout.comment = "Quorl: aurora over a mountain lake";
    auto frames = make_assets::RenderAurora(kWidth, kHeight, kFrames);
    auto indexed = make_assets::Quantize(frames, layout.reservedFirst, layout.reservedLast);
    make_assets::WriteGif(folder + "/quorl.gif", indexed, layout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        MakeAnimation(argv[1]);
        make_assets::WriteBmp(std::string(argv[1]) + "/still.bmp", make_assets::RenderStill(689, 363));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
