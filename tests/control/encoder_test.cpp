// The frame-to-picture encoder: its streams byte for byte on the small frames whose codes
// are worked out by hand, the colour table, the clear at 4096 and the sub-blocks, round
// trips of whole GIFs through giflib, the picture it hands out, and a read while a deferred
// build is pending.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "control/frame_recipes.h"
#include "platform/ole/picture.h"
#include "platform/user/timers.h"
#include "support/dib_helpers.h"
#include "support/encoder_harness.h"
#include "support/giflib_reference.h"
#include "support/manual_clock_test.h"
#include "support/temp_dir.h"

namespace {

using recipes::Frame;
using recipes::Solid;
using testing_support::Bytes;
using testing_support::CheckEncodedFrame;
using testing_support::EncodedFrame;
using testing_support::GifWriter;
using testing_support::HostedControl;
using testing_support::Palette;

class Encoder : public testing_support::ManualClockTest {};

// A control at run time with every frame of gif built.
struct Built : HostedControl {
    explicit Built(const Bytes& gif, int32_t mirrored = 0, bool userMode = true) : HostedControl(userMode) {
        control->DelayAnimation = anigif::kBuildAtOnce;
        control->Mirrored = mirrored;
        frames = Load(gif);
    }
    int32_t frames = 0;
};

Bytes Noise(std::size_t n, uint32_t seed, int colors = 256) {
    std::mt19937 random(seed);
    Bytes pixels(n);
    for (auto& p : pixels) p = uint8_t(random() % uint32_t(colors));
    return pixels;
}

Frame WithPixels(uint16_t width, uint16_t height, Bytes pixels) {
    Frame f = Solid(width, height, 0);
    f.pixels = std::move(pixels);
    return f;
}

// The stream as the format table lays it out for a frame of the given size and colours.
Bytes ExpectedStream(uint16_t width, uint16_t height, const Palette& colors, std::optional<uint8_t> transparent,
                     const Bytes& data) {
    auto word = [](Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    word(b, width);
    word(b, height);
    b.insert(b.end(), {0x87, 0, 0});
    for (int k = 0; k < 256; ++k) {
        const uint32_t c = k < int(colors.size()) ? colors[std::size_t(k)] : 0;
        b.insert(b.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
    if (transparent) b.insert(b.end(), {0x21, 0xF9, 4, 0x01, 0, 0, *transparent, 0});
    b.insert(b.end(), {0x2C, 0, 0, 0, 0});
    word(b, width);
    word(b, height);
    b.insert(b.end(), {0, 8});
    b.insert(b.end(), data.begin(), data.end());
    b.insert(b.end(), {0, 0x3B});
    return b;
}

TEST_F(Encoder, SmallFramesGiveTheirStreamsByteForByte) {
    const Palette colors = testing_support::Distinct(256);
    const struct {
        const char* what;
        uint16_t width, height;
        Bytes pixels;
        std::optional<uint8_t> transparent;
        Bytes subBlock;  // codes 9 bits wide, lowest bit first
        std::size_t size;
    } cases[] = {
        {"1 x 1, index 0: 256, 0, 257", 1, 1, {0}, std::nullopt, {0x04, 0x00, 0x01, 0x04, 0x04}, 799},
        {"1 x 1, index 200", 1, 1, {200}, std::nullopt, {0x04, 0x00, 0x91, 0x05, 0x04}, 799},
        {"1 x 1 transparent, index 0", 1, 1, {0}, 5, {0x04, 0x00, 0x01, 0x04, 0x04}, 807},
        {"2 x 2 rows 1 2 / 1 2: 256, 1, 2, 258, 257",
         2,
         2,
         {1, 2, 1, 2},
         std::nullopt,
         {0x06, 0x00, 0x03, 0x08, 0x10, 0x18, 0x10},
         801},
        {"2 x 2 rows 1 2 / 3 3: 256, 1, 2, 3, 3, 257",
         2,
         2,
         {1, 2, 3, 3},
         std::nullopt,
         {0x07, 0x00, 0x03, 0x08, 0x18, 0x30, 0x20, 0x20},
         802},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        Frame f = WithPixels(tc.width, tc.height, tc.pixels);
        f.transparent = tc.transparent;
        Built b(recipes::Gif({f}, colors));
        ASSERT_EQ(b.frames, 1);
        const Bytes stream = EncodedFrame(*b.control, 1);
        EXPECT_EQ(stream.size(), tc.size);
        EXPECT_EQ(stream, ExpectedStream(tc.width, tc.height, colors, tc.transparent, tc.subBlock));
    }
}

// Colours come from the frame's table as it is now, by integer division toward zero, and the
// table is padded with black to 256 entries.
TEST_F(Encoder, TheColourTableIsWrittenFromTheFramesColumn) {
    const struct {
        const char* what;
        int32_t entry;
        uint8_t red, green, blue;
    } cases[] = {
        {"a plain colour", 0x00ABCDEF, 0xAB, 0xCD, 0xEF},
        {"-1", -1, 0, 0, 0xFF},
        {"top bit set: red and green one more", int32_t(0x80123456), 0x13, 0x35, 0x56},
        {"top bit set, low 16 bits 0", int32_t(0x80120000), 0x12, 0x00, 0x00},
        {"top bit set, low 8 bits 0", int32_t(0x80123400), 0x13, 0x34, 0x00},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        Built b(recipes::Gif({Solid(1, 1, 1)}, testing_support::Grey(2)));
        auto entries = rt::Array<int32_t>::Sized(0, 1);
        entries(0) = 0x00102030;
        entries(1) = tc.entry;
        ASSERT_TRUE(b.control->SetPalette(0, entries));
        const Bytes stream = EncodedFrame(*b.control, 1);
        ASSERT_EQ(stream.size(), 799u);
        EXPECT_EQ(Bytes(stream.begin() + 13, stream.begin() + 19),
                  (Bytes{0x10, 0x20, 0x30, tc.red, tc.green, tc.blue}));
        EXPECT_EQ(Bytes(stream.begin() + 19, stream.begin() + 781), Bytes(762, 0)) << "black up to 256 entries";
    }
}

// The codes of a stream, read the way a decoder reads them: 9 bits after a clear, one bit
// more once the decoder's next free code reaches the width's limit.
std::vector<int32_t> ReadCodes(const Bytes& stream, std::size_t dataAt) {
    Bytes data;
    for (std::size_t at = dataAt; stream[at] != 0; at += std::size_t(stream[at]) + 1)
        data.insert(data.end(), stream.begin() + std::ptrdiff_t(at) + 1,
                    stream.begin() + std::ptrdiff_t(at) + 1 + stream[at]);
    std::vector<int32_t> codes;
    int width = 9, next = 258;
    bool first = true;
    std::size_t bit = 0;
    while (bit + std::size_t(width) <= data.size() * 8) {
        int32_t code = 0;
        for (int k = 0; k < width; ++k, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << k;
        codes.push_back(code);
        if (code == 257) break;
        if (code == 256) {
            width = 9, next = 258, first = true;
            continue;
        }
        if (!first && next < 4096 && ++next == (1 << width) && width < 12) ++width;
        first = false;
    }
    return codes;
}

// Strings live in 5003 slots, slot (pixel x 16) Xor prefix. (1, 16), (0, 0) and (2, 32)
// all start at slot 0: (0, 0) is probed on to slot 5002; a probe for (2, 32) that meets the
// key 0 there ends (a slot of 0 only starts a probe), and (2, 32) takes that slot, so that
// the next pair 0, 0 is a new string again instead of code 260.
TEST_F(Encoder, AKeyOfZeroEndsAProbeAndGivesUpItsSlot) {
    Built b(recipes::Gif({WithPixels(8, 1, {16, 1, 0, 0, 32, 2, 0, 0})}, testing_support::Distinct(256)));
    const Bytes stream = EncodedFrame(*b.control, 1);
    EXPECT_EQ(ReadCodes(stream, 792), (std::vector<int32_t>{256, 16, 1, 0, 0, 32, 2, 0, 0, 257}));
    EXPECT_EQ(CheckEncodedFrame(*b.control, 1), "");
}

TEST_F(Encoder, TheStringTableIsClearedIn12BitsWhenItWouldReach4096) {
    Built b(recipes::Gif({WithPixels(128, 128, Noise(128 * 128, 7))}, testing_support::Distinct(256)));
    ASSERT_EQ(b.frames, 1);
    const Bytes stream = EncodedFrame(*b.control, 1);
    const std::vector<int32_t> codes = ReadCodes(stream, 792);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 257) << "the reader kept in step up to the end code";
    std::vector<std::size_t> clears;
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == 256) clears.push_back(i);
    // 3838 strings receive 258 to 4095; the code that would give the next one 4096 is
    // followed by the clear, and the cycle starts again at 258.
    ASSERT_GE(clears.size(), 3u);
    for (std::size_t k = 0; k < clears.size(); ++k) EXPECT_EQ(clears[k], 3840 * k) << "clear " << k;
    EXPECT_LT(codes[3841], 256) << "after a clear the pixel just read is the prefix";
    EXPECT_EQ(CheckEncodedFrame(*b.control, 1), "");
}

// Frames of 1 row and growing widths: the data of some fills its sub-blocks exactly, and
// then the terminator follows the last full sub-block.
TEST_F(Encoder, DataThatFillsWholeSubBlocksEndsWithoutAnEmptyOne) {
    std::vector<Frame> frames;
    for (uint16_t w = 300; w < 700; ++w) frames.push_back(WithPixels(w, 1, Noise(w, w)));
    Built b(recipes::Gif(frames, testing_support::Distinct(256)));
    ASSERT_EQ(b.frames, 400);
    int exact = 0;
    for (int32_t i = 1; i <= b.frames; ++i) {
        const Bytes stream = EncodedFrame(*b.control, i);
        ASSERT_GT(stream.size(), 800u);
        std::size_t last = 792;
        for (std::size_t at = 792; stream[at] != 0; at += std::size_t(stream[at]) + 1) last = at;
        if (stream[last] != 254) continue;
        ++exact;
        EXPECT_EQ(stream.size(), last + 255 + 2) << "frame " << i << ": the terminator and the trailer follow";
        EXPECT_EQ(CheckEncodedFrame(*b.control, i), "");
    }
    EXPECT_GT(exact, 0) << "no frame filled its sub-blocks exactly";
}

Bytes MixedFrames() {
    Frame local = WithPixels(5, 3, Noise(15, 3, 4));
    local.options.localTable = Palette{0x112233, 0x445566, 0x778899, 0xAABBCC};
    Frame interlaced = WithPixels(7, 9, Noise(63, 4, 16));
    interlaced.options.interlaced = true;
    Frame smaller = recipes::At(WithPixels(3, 1, {1, 2, 3}), 2, 4);
    return recipes::Gif({WithPixels(9, 9, Noise(81, 1, 16)),
                         recipes::Transparent(WithPixels(4, 4, Noise(16, 2, 16)), 3), local, interlaced, smaller});
}

// Every frame through giflib: the frame's own indices as the strip holds them, its colours
// and its transparent index.
TEST_F(Encoder, EveryFrameOfAGifRoundTripsThroughGiflib) {
    const auto stored = assets::StoredGif();
    const struct {
        const char* what;
        Bytes gif;
        int32_t mirrored;
        bool userMode;
    } cases[] = {
        {"the stored GIF", Bytes(stored.begin(), stored.end()), 0, true},
        {"a 256 x 256 noise frame",
         recipes::Gif({WithPixels(256, 256, Noise(65536, 9))}, testing_support::Distinct(256)), 0, true},
        {"local tables, transparency, interlace, a frame shorter than the strip", MixedFrames(), 0, true},
        {"the same, mirrored both ways", MixedFrames(), 3, true},
        {"the same, in a design environment (frame 1 only)", MixedFrames(), 0, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        const std::size_t objects = gdi::LiveObjectCount();
        {
            Built b(tc.gif, tc.mirrored, tc.userMode);
            ASSERT_GT(b.frames, 0);
            const int32_t built = tc.userMode ? b.frames : 1;
            for (int32_t i = 1; i <= built; ++i) EXPECT_EQ(CheckEncodedFrame(*b.control, i), "");
        }
        EXPECT_EQ(gdi::LiveObjectCount(), objects) << "the encodes leave no graphics object behind";
    }
}

TEST_F(Encoder, ThePictureRendersReportsItsSizeAndSavesAsAGif) {
    Built b(MixedFrames());
    auto& c = *b.control;
    int32_t step = anigif::kActionStep;
    c.put_Action(step);  // frame 2: 4 x 4, transparent
    const auto picture = std::dynamic_pointer_cast<ole::IPicture>(c.get_AnimatedGIF());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->PixelWidth(), 4);
    EXPECT_EQ(picture->PixelHeight(), 4);
    EXPECT_EQ(picture->Width(), ole::PixelsToHimetric(4));
    EXPECT_EQ(picture->Height(), ole::PixelsToHimetric(4));

    // Rendered 1:1, every pixel shows the colour of its index in the frame's table.
    const Bytes indices = testing_support::StripIndices(c, 2);
    {
        gdi_test::Dib target(4, 4, 24);
        ASSERT_EQ(
            picture->Render(target.dc, 0, 0, 4, 4, 0, picture->Height(), picture->Width(), -picture->Height(), nullptr),
            ole::S_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(target.Get(x, y), uint32_t(c.ColorTables(indices[std::size_t(y * 4 + x)], 0)))
                    << x << ", " << y;
    }

    // Saved to a file, it is a GIF that giflib reads back to the frame's indices.
    testing_support::TempDir dir;
    const std::string path = dir.Write("frame.gif", picture->PersistBytes());
    std::ifstream file(path, std::ios::binary);
    const Bytes saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto image = testing_support::GiflibDecodeFirstImage(saved);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->whole);
    EXPECT_EQ(image->indices, indices);

    const auto again = c.get_AnimatedGIF();
    EXPECT_NE(again, picture) << "every read makes a new picture";
    EXPECT_EQ(std::dynamic_pointer_cast<ole::IPicture>(again)->PersistBytes(), picture->PersistBytes());
}

TEST_F(Encoder, NoPictureWithoutAFrameOrAStripToReadItFrom) {
    HostedControl empty;
    EXPECT_EQ(empty.control->get_AnimatedGIF(), nullptr) << "nothing loaded";

    Built b(recipes::Gif({Solid(2, 2, 1)}));
    auto& c = *b.control;
    const HBITMAP strip = c.IndexedDIB;
    c.IndexedDIB = 0;  // the strip's size cannot be asked
    EXPECT_EQ(c.get_AnimatedGIF(), nullptr);
    c.IndexedDIB = strip;
    c.Frames(1).StripX = 3;  // past the strip's memory: its rows are 4 bytes long
    EXPECT_EQ(c.get_AnimatedGIF(), nullptr);
    c.Frames(1).StripX = 0;
    c.Frames(1).Height = 0;  // a frame of no pixels has no first pixel to read
    EXPECT_EQ(c.get_AnimatedGIF(), nullptr);
    c.Frames(1).Height = 2;
    EXPECT_NE(c.get_AnimatedGIF(), nullptr);
}

// The builder's pending pass still needs its one-frame GIF buffer and Pow2: a read in the
// meantime uses buffers of its own and changes nothing of the build.
TEST_F(Encoder, AReadDuringAPendingDeferredBuildLeavesTheBuildAsItWas) {
    const Bytes gif = recipes::Gif({Solid(3, 2, 1), Solid(3, 2, 2), Solid(3, 2, 3)});
    HostedControl hosted;
    auto& c = *hosted.control;
    c.DelayAnimation = anigif::kBuildDeferred;
    ASSERT_EQ(hosted.Load(gif), 3);
    ASSERT_EQ(c.TimerID, c.DeferredTimerId());
    const rt::ByteArray frameGif = c.FrameGIF;
    const rt::Array<int32_t> pow2 = c.Pow2;
    EXPECT_EQ(CheckEncodedFrame(c, 1), "") << "frame 1 is encoded from the strip like any other";
    const auto picture = c.get_AnimatedGIF();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(c.FrameGIF == frameGif);
    EXPECT_TRUE(c.Pow2 == pow2);

    user::AdvanceClock(20);
    EXPECT_EQ(c.Action, anigif::kActionPlay) << "the build finished and the animation started";
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(CheckEncodedFrame(c, i), "");
    EXPECT_EQ(testing_support::StripIndices(c, 3), Bytes(6, 3));
}

}  // namespace
