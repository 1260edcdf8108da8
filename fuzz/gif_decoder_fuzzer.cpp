// Feeds arbitrary bytes to the picture loader's GIF decoder and to giflib, and requires the
// same indices from both wherever giflib decodes (support/gif_decoder_check.h); under the
// sanitizers, no read or write outside a buffer anywhere. Its seed corpus, the corners of
// the format, replays as an ordinary test (tests/ole/gif_decoder_test.cpp).
//
// With QUORL_SEED_DIR set, the seeds are first written into that directory, so that a run
// can start from them (scripts/fuzz.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "decoded_image.h"
#include "support/gif_decoder_check.h"
#include "support/giflib_reference.h"
#include "support/seed_corpus.h"

namespace {

// giflib's reference fills a canvas of the claimed size in full; past this many pixels the
// comparison would measure memory, so only our decoder runs.
constexpr int64_t kComparedCanvasPixels = int64_t(1) << 22;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    testing_support::WriteSeedsIfAsked([] {
        std::vector<testing_support::Bytes> seeds;
        for (const testing_support::GifCorner& corner : testing_support::GifCorners()) seeds.push_back(corner.gif);
        return seeds;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const testing_support::CanvasSize canvas = testing_support::ClaimedCanvas(bytes);
    if (int64_t(canvas.width) * canvas.height > kComparedCanvasPixels) {
        ole::DecodeGif(bytes);
        return 0;
    }
    const std::string broken = testing_support::CheckAgainstGiflib(bytes);
    if (!broken.empty()) {
        std::fprintf(stderr, "our decoder and giflib differ: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
