// Our GIF decoder held to giflib over the corners of the format, cut files and the fuzz
// target's corpus, and the places where it differs from giflib on purpose.
#include <gtest/gtest.h>

#include <cctype>

#include "decoded_image.h"
#include "support/gif_decoder_check.h"
#include "support/gif_writer.h"
#include "support/giflib_reference.h"

namespace testing_support {
void PrintTo(const GifCorner& corner, std::ostream* os) { *os << corner.name; }
}  // namespace testing_support

namespace {

using namespace testing_support;

Bytes Indices(const ole::DecodedImage& image) {
    Bytes out;
    for (int32_t y = 0; y < image.height; ++y) out.insert(out.end(), image.Row(y), image.Row(y) + image.width);
    return out;
}

class GifCornerTest : public testing::TestWithParam<GifCorner> {};

TEST_P(GifCornerTest, DecodesAsGiflibDoes) {
    const GifCorner& corner = GetParam();
    EXPECT_EQ(CheckAgainstGiflib(corner.gif), "");
    if (!corner.indices) return;
    // A sound file: both give the pixels it was written from, giflib without an error.
    const auto ours = ole::DecodeGif(corner.gif);
    const auto want = GiflibDecodeFirstImage(corner.gif);
    ASSERT_TRUE(ours && want);
    EXPECT_TRUE(want->whole);
    EXPECT_EQ(Indices(*ours), *corner.indices);
}

std::string CornerName(const testing::TestParamInfo<GifCorner>& info) {
    std::string name;
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corners, GifCornerTest, testing::ValuesIn(GifCorners()), CornerName);

// Cut at every byte from the image descriptor on: the header of the image, its colour
// table, the code size and every byte of the data.
TEST(GifDecoderAgainstGiflib, ImagesCutAtEveryByteKeepWhatArrived) {
    struct Image {
        const char* name;
        uint16_t width, height;
        bool interlaced;
        std::optional<Palette> local;
    };
    const Image images[] = {{"plain", 40, 30, false, std::nullopt},
                            {"interlaced", 23, 17, true, std::nullopt},
                            {"local table", 12, 9, false, Grey(4)}};
    for (const Image& image : images) {
        Bytes px(std::size_t(image.width) * image.height);
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 7 / 5 + i / 33) % 4);
        GifWriter writer;
        writer.Screen(image.width, image.height).GlobalTable(Grey(16));
        const std::size_t start = writer.Size();
        GifWriter::ImageOptions options;
        options.interlaced = image.interlaced;
        options.localTable = image.local;
        options.compressed = true;
        const Bytes full = writer.Image(0, 0, image.width, image.height, px, options).Trailer().Data();
        for (std::size_t cut = start; cut <= full.size(); ++cut) {
            const std::string broken = CheckAgainstGiflib(std::span(full).first(cut));
            ASSERT_EQ(broken, "") << image.name << " cut at " << cut << " of " << full.size();
        }
    }
}

// giflib refuses code sizes above 8; conformance suites hold images of 9 to 11, whose
// literals are indices as long as they stay below 256.
TEST(GifDecoder, TakesCodeSizesNineToElevenThatGiflibRefuses) {
    const Bytes px = {1, 0, 255, 7, 1, 1};
    for (int m : {9, 10, 11}) {
        const int clear = 1 << m;
        Bytes white = GifWriter()
                          .Screen(1, 1)
                          .GlobalTable(Grey(2))
                          .Raw({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, uint8_t(m)})
                          .Raw(SubBlocks(LzwPack({clear, 1, clear + 1}, m)))
                          .Trailer()
                          .Data();
        EXPECT_FALSE(GiflibDecodeFirstImage(white)) << "code size " << m;
        const auto one = ole::DecodeGif(white);
        ASSERT_TRUE(one) << "code size " << m;
        EXPECT_EQ(Indices(*one), Bytes{1}) << "code size " << m;

        Bytes strings = GifWriter()
                            .Screen(3, 2)
                            .GlobalTable(Grey(256))
                            .Raw({0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0x00, uint8_t(m)})
                            .Raw(SubBlocks(LzwCompress(px, m)))
                            .Trailer()
                            .Data();
        const auto six = ole::DecodeGif(strings);
        ASSERT_TRUE(six) << "code size " << m;
        EXPECT_EQ(Indices(*six), px) << "code size " << m;
    }
}

// Where our decoder stops and giflib goes on making pixels up, or refuses: what arrived
// before the damage stays, the rest is index 0.
TEST(GifDecoder, DamageKeepsThePixelsBeforeIt) {
    struct Case {
        const char* name;
        int codeSize;
        std::vector<int> codes;
        Bytes want;
    };
    // clang-format off
    const Case cases[] = {
        {"a literal above 255",              9, {512, 1, 2, 300, 3, 513},  {1, 2, 0, 0, 0}},
        {"a code past the next free entry",  2, {4, 1, 2, 3, 9, 1, 5},     {1, 2, 3, 0, 0, 0}},
        {"a string code right after a clear", 2, {4, 1, 4, 6, 1, 5},       {1, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const uint16_t w = uint16_t(c.want.size());
        Bytes gif = GifWriter()
                        .Screen(w, 1)
                        .GlobalTable(Grey(4))
                        .Raw({0x2C, 0, 0, 0, 0, uint8_t(w), 0, 1, 0, 0x00, uint8_t(c.codeSize)})
                        .Raw(SubBlocks(LzwPack(c.codes, c.codeSize)))
                        .Trailer()
                        .Data();
        ole::GifDecodeReport report;
        const auto image = ole::DecodeGif(gif, &report);
        ASSERT_TRUE(image) << c.name;
        EXPECT_TRUE(report.damaged) << c.name;
        EXPECT_EQ(Indices(*image), c.want) << c.name;
        EXPECT_EQ(CheckAgainstGiflib(gif), "") << c.name;
    }
}

// Damage inside a row of a taller image: the rows stored before it stay, the damaged row
// keeps its pixels up to the damage and is index 0 from there, and the rows stored after it
// are index 0. In each way the decoder writes rows: straight into a canvas the image covers,
// placed at an offset on a larger screen, and in interlaced passes.
TEST(GifDecoder, DamageInsideARowKeepsThatRowUpToTheDamage) {
    // Row 0 of 4 x 3 pixels, then two pixels of the next stored row, then a code past the
    // next free entry (entry 11 after six literals), then the end code.
    const std::vector<int> codes = {4, 1, 1, 1, 1, 2, 2, 15, 5};
    struct Case {
        const char* name;
        uint16_t screenW, screenH;
        uint8_t left, top, packed;
        Bytes want;  // the screen, top row first
    };
    // clang-format off
    const Case cases[] = {
        {"covering the screen", 4, 3, 0, 0, 0x00, {1, 1, 1, 1,
                                                  2, 2, 0, 0,
                                                  0, 0, 0, 0}},
        {"at an offset", 6, 4, 1, 1, 0x00, {0, 0, 0, 0, 0, 0,
                                           0, 1, 1, 1, 1, 0,
                                           0, 2, 2, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0}},
        // Stored rows 0, 2, 1: the damaged row is display row 2.
        {"interlaced", 4, 3, 0, 0, 0x40, {1, 1, 1, 1,
                                         0, 0, 0, 0,
                                         2, 2, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Bytes gif = GifWriter()
                              .Screen(c.screenW, c.screenH)
                              .GlobalTable(Grey(4))
                              .Raw({0x2C, c.left, 0, c.top, 0, 4, 0, 3, 0, c.packed, 2})
                              .Raw(SubBlocks(LzwPack(codes, 2)))
                              .Trailer()
                              .Data();
        ole::GifDecodeReport report;
        const auto image = ole::DecodeGif(gif, &report);
        ASSERT_TRUE(image) << c.name;
        EXPECT_TRUE(report.damaged) << c.name;
        EXPECT_EQ(report.pixels, 6u) << c.name;
        EXPECT_EQ(Indices(*image), c.want) << c.name;
    }
}

// The fuzz target's seeds (fuzz/gif_decoder_fuzzer.cpp) and every one-byte change of the
// small ones to values that steer a decoder: a cheap sweep of what the fuzzer finds first.
TEST(GifDecoderFuzzCorpus, SeedsAndTheirOneByteChangesDecodeAsGiflibDoes) {
    const uint8_t values[] = {0x00, 0x01, 0x02, 0x07, 0x08, 0x0B, 0x21, 0x2C, 0x3B, 0x40, 0x80, 0xFF};
    for (const GifCorner& seed : GifCorners()) {
        ASSERT_EQ(CheckAgainstGiflib(seed.gif), "") << seed.name;
        if (seed.gif.size() > 400) continue;
        for (std::size_t at = 0; at < seed.gif.size(); ++at)
            for (uint8_t v : values) {
                Bytes bytes = seed.gif;
                bytes[at] = v;
                ASSERT_EQ(CheckAgainstGiflib(bytes), "") << seed.name << ", byte " << at << " = " << int(v);
            }
    }
}

}  // namespace
