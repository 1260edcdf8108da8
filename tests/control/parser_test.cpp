// The GIF stream parser: what it records for each block, where it stops, and what survives
// damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/gif_writer.h"
#include "support/parser_harness.h"
#include "support/raised.h"
#include "support/testable_control.h"

namespace {

using testing_support::Bytes;
using testing_support::GifWriter;
using testing_support::Grey;
using testing_support::HostedControl;
using testing_support::Solid;

// Parses byte buffers straight into the control. A test may parse many inputs with the same
// control, so a parse must not depend on what the one before it left behind.
class ParserTest : public ::testing::Test {
protected:
    HostedControl hosted;
    // Bound to the control inside `hosted`, so it has to stay declared after that member: members
    // are initialised in the order of their declaration.
    testing_support::TestableAniGIF& gif = *hosted.control;

    // Returns the number of frames found; 0 stands for a GIF that cannot be used.
    int32_t Parse(const Bytes& bytes) { return testing_support::ParseBytes(gif, bytes); }
    const anigif::FrameRecord& Frame(int i) { return gif.Frames(i); }
};

// A GIF with a global table of 4 greys on a 4 x 2 screen, ready for blocks.
GifWriter Start(const std::string& signature = "GIF89a") {
    // Signature, screen descriptor and table take 6 + 7 + 4 * 3 = 25 bytes, so the first block
    // written afterwards begins at 1-based position 26.
    GifWriter w;
    w.Screen(4, 2, signature).GlobalTable(Grey(4));
    return w;
}

TEST_F(ParserTest, SignatureIsComparedWithoutCaseAndOnlyTwoVersionsPass) {
    const struct {
        const char* signature;
        int32_t frames;
    } cases[] = {{"GIF89a", 1}, {"gif89a", 1}, {"GiF89A", 1}, {"GIF87a", 1}, {"gif87A", 1},
                 {"GIF88a", 0}, {"GIF90a", 0}, {"JIF89a", 0}, {"GIF89b", 0}, {"GIF8\0a", 0}};
    for (const auto& c : cases) {
        // The length is given because one signature holds a zero byte; built from the pointer
        // alone, that string would end after "GIF8".
        auto w = Start(std::string(c.signature, 6));
        w.Image(0, 0, 4, 2, Solid(4, 2, 1)).Trailer();
        EXPECT_EQ(Parse(w.Data()), c.frames) << "signature " << c.signature;
    }
}

TEST_F(ParserTest, BuffersUpToTheEndOfTheScreenDescriptorGiveNoFrame) {
    const Bytes full = GifWriter().Screen(4, 2).Data();  // 13 bytes, no global table
    // The loop includes the full 13 bytes: a whole screen descriptor with nothing behind it still
    // gives no frame.
    for (std::size_t size = 0; size <= full.size(); ++size) {
        EXPECT_EQ(Parse(Bytes(full.begin(), full.begin() + std::ptrdiff_t(size))), 0) << "size " << size;
    }
}

TEST_F(ParserTest, GlobalTableEndingAtTheLastByteIsReadAndEndsTheParse) {
    // No frame is found, but the table was read before the data ran out, so its contents can be
    // checked.
    EXPECT_EQ(Parse(Start().Data()), 0);
    // UBound(2) is the highest slot, and slot 0 belongs to the global table. Entry 256 of a slot,
    // past the highest colour index 255, holds the number of colours read.
    ASSERT_EQ(gif.ColorTables.UBound(2), 0);
    EXPECT_EQ(gif.ColorTables(256, 0), 4);
    const int32_t want[4] = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gif.ColorTables(i, 0), want[i]) << "entry " << i;
    EXPECT_EQ(gif.ColorTables(4, 0), 0);
}

TEST_F(ParserTest, ByteAtABlockBoundaryDecidesWhetherTheParseGoesOn) {
    const struct {
        // A zero byte between blocks is skipped, so the second image counts. The trailer 0x3B and
        // unknown bytes end the parse with frame 1 kept. 0x20 and 0x2D lie just beside the real
        // block starts 0x21 and 0x2C.
        uint8_t byte;
        int32_t frames;
    } cases[] = {{0x00, 2}, {0x3B, 1}, {0x99, 1}, {0x2D, 1}, {0x20, 1}, {0xFF, 1}};
    for (const auto& c : cases) {
        auto w = Start();
        w.Image(0, 0, 4, 2, Solid(4, 2, 1)).Raw({c.byte}).Image(0, 0, 4, 2, Solid(4, 2, 2)).Trailer();
        EXPECT_EQ(Parse(w.Data()), c.frames) << "byte " << int(c.byte);
    }
}

TEST_F(ParserTest, FrameRecordTakesTheLastGraphicControlBeforeItsImage) {
    struct Want {
        int32_t delayMs, frameStartOffset;
        uint8_t disposal, transparent, index;
    };
    // Each recipe writes blocks after the global table and returns the 1-based position
    // that FrameStart must hold.
    const struct {
        const char* name;
        int32_t (*write)(GifWriter&);
        Want want;
    } cases[] = {
        {"no graphic control", [](GifWriter& w) { return int32_t(w.Size()) + 1; }, {0, 0, 0, 0, 0}},
        {"two graphic controls",
         [](GifWriter& w) {
             // The first control has transparent index 3 and the second has none, so a parser that
             // merged the two would report transparency here.
             w.Gce(1, 7, 3);
             const int32_t second = int32_t(w.Size()) + 1;
             w.Gce(2, 12);
             return second;
         },
         {120, 0, 2, 0, 0}},
        {"comment between control and image",
         [](GifWriter& w) {
             const int32_t p = int32_t(w.Size()) + 1;
             w.Gce(1, 4, 5).Comment("between");
             return p;
         },
         {40, 0, 1, 1, 5}},
        {"index byte without the flag",
         [](GifWriter& w) {
             const int32_t p = int32_t(w.Size()) + 1;
             // 65535 hundredths are 655350 ms, which needs more than 16 bits. The index byte 9 is
             // present, but its flag is off, so the record must hold 0.
             w.Gce(0, 65535, std::nullopt, 9);
             return p;
         },
         {655350, 0, 0, 0, 0}},
        {"transparent index 255",
         [](GifWriter& w) {
             const int32_t p = int32_t(w.Size()) + 1;
             w.Gce(2, 1, 255);
             return p;
         },
         {10, 0, 2, 1, 255}},
    };
    for (const auto& c : cases) {
        auto w = Start();
        // The recipe has to run before the image is written, since it adds the blocks in front of
        // it and works out the position from the current size.
        const int32_t frameStart = c.write(w);
        w.Image(1, 0, 3, 2, Solid(3, 2, 1)).Trailer();
        ASSERT_EQ(Parse(w.Data()), 1) << c.name;
        const auto& f = Frame(1);
        EXPECT_EQ(f.DelayMs, c.want.delayMs) << c.name;
        EXPECT_EQ(f.Disposal, c.want.disposal) << c.name;
        EXPECT_EQ(f.Transparent, c.want.transparent) << c.name;
        EXPECT_EQ(f.TransparentIndex, c.want.index) << c.name;
        EXPECT_EQ(f.FrameStart, frameStart) << c.name;
        EXPECT_EQ(f.ColorTableSlot, 0) << c.name;
        EXPECT_EQ(std::vector<int32_t>({f.Left, f.Top, f.Width, f.Height}), std::vector<int32_t>({1, 0, 3, 2}))
            << c.name;
    }
}

TEST_F(ParserTest, DisposalThreeOnlyFromTheSecondImageAndReservedValuesBecomeZero) {
    const struct {
        // The disposal field has three bits, so 0 to 7 are all its values. Value 3 restores what
        // was there before the frame, and the first image has nothing before it, so it becomes 0
        // there.
        uint8_t written;
        uint8_t first, later;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 0, 3}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}};
    for (const auto& c : cases) {
        auto w = Start();
        for (int i = 0; i < 3; ++i) w.Gce(c.written, 1).Image(0, 0, 4, 2, Solid(4, 2, 1));
        ASSERT_EQ(Parse(w.Trailer().Data()), 3);
        EXPECT_EQ(Frame(1).Disposal, c.first) << "disposal " << int(c.written);
        EXPECT_EQ(Frame(2).Disposal, c.later) << "disposal " << int(c.written);
        EXPECT_EQ(Frame(3).Disposal, c.later) << "disposal " << int(c.written);
    }
}

TEST_F(ParserTest, GraphicControlWithoutImageAddsNoFrame) {
    auto w = Start();
    // The control after the image would give a delay of 100 ms; the last check shows that it does
    // not reach back into frame 1.
    w.Image(0, 0, 4, 2, Solid(4, 2, 1)).Gce(1, 10).Trailer();
    EXPECT_EQ(Parse(w.Data()), 1);
    EXPECT_EQ(gif.Frames.UBound(), 1);
    EXPECT_EQ(Frame(1).DelayMs, 0);
}

Bytes ApplicationBlock(const std::string& identifier, const Bytes& subBlocks) {
    Bytes b(identifier.begin(), identifier.end());
    // The length byte is the identifier's real size, so the wrong identifiers still form well-made
    // blocks: "NETSCAPE2." gets 10, not 11. The caller's sub-blocks must bring their own length
    // bytes and terminator.
    b.insert(b.begin(), {0x21, 0xFF, uint8_t(identifier.size())});
    b.insert(b.end(), subBlocks.begin(), subBlocks.end());
    return b;
}

Bytes Joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(ParserTest, LoopCountComesOnlyFromAThreeByteLoopBlock) {
    // A loop sub-block is length 3, the byte 1, then the count with its low byte first: 0x34, 0x12
    // gives 0x1234. An expected 0 means either endless looping or that no count was accepted.
    const struct {
        const char* name;
        Bytes block;
        int32_t loops;
    } cases[] = {
        {"forever", ApplicationBlock("NETSCAPE2.0", {3, 1, 0, 0, 0}), 0},
        {"largest", ApplicationBlock("NETSCAPE2.0", {3, 1, 0xFF, 0xFF, 0}), 65535},
        {"lower case", ApplicationBlock("netscape2.0", {3, 1, 5, 0, 0}), 5},
        {"mixed case", ApplicationBlock("NetScape2.0", {3, 1, 0x34, 0x12, 0}), 0x1234},
        {"other identifier", ApplicationBlock("NETSCAPE2.1", {3, 1, 5, 0, 0}), 0},
        {"short identifier", ApplicationBlock("NETSCAPE2.", {3, 1, 5, 0, 0}), 0},
        {"four-byte sub-block", ApplicationBlock("NETSCAPE2.0", {4, 1, 5, 0, 9, 2, 7, 7, 0}), 0},
        {"two-byte sub-block", ApplicationBlock("NETSCAPE2.0", {2, 1, 5, 0}), 0},
        {"empty identifier", ApplicationBlock("", {3, 1, 5, 0, 0}), 0},
        {"no sub-blocks", ApplicationBlock("NETSCAPE2.0", {0}), 0},
        {"a later block of another shape",
         Joined(ApplicationBlock("NETSCAPE2.0", {3, 1, 7, 0, 0}), ApplicationBlock("NETSCAPE2.0", {2, 1, 5, 0})), 7},
        {"a later loop block",
         Joined(ApplicationBlock("NETSCAPE2.0", {3, 1, 7, 0, 0}), ApplicationBlock("NETSCAPE2.0", {3, 1, 0, 0, 0})), 0},
    };
    for (const auto& c : cases) {
        auto w = Start();
        w.Raw(c.block).Image(0, 0, 4, 2, Solid(4, 2, 1)).Trailer();
        // The image stands right behind the block, so finding one frame shows that the parser left
        // the block at its terminator, also when it ignored the contents.
        EXPECT_EQ(Parse(w.Data()), 1) << c.name;
        EXPECT_EQ(gif.Header.Loops, c.loops) << c.name;
    }
}

TEST_F(ParserTest, LocalTablesWithoutGlobalTableFillSlotsFromOne) {
    GifWriter w;
    w.Screen(4, 2);
    // The first member of the options is the local colour table. The two differ in size so that
    // the counts show which table landed in which slot.
    GifWriter::ImageOptions four{Grey(4)}, two{Grey(2)};
    w.Image(0, 0, 4, 2, Solid(4, 2, 3), four).Image(0, 0, 2, 2, Solid(2, 2, 1), two).Trailer();
    ASSERT_EQ(Parse(w.Data()), 2);
    EXPECT_EQ(gif.ColorTableCount, 2);
    ASSERT_EQ(gif.ColorTables.UBound(2), 2);
    // Slot 0 stays reserved for the missing global table: it exists with a count of 0, and the
    // local tables start at slot 1.
    EXPECT_EQ(gif.ColorTables(256, 0), 0);
    EXPECT_EQ(gif.ColorTables(0, 0), 0);
    EXPECT_EQ(gif.ColorTables(256, 1), 4);
    EXPECT_EQ(gif.ColorTables(3, 1), 0xFFFFFF);
    EXPECT_EQ(gif.ColorTables(256, 2), 2);
    EXPECT_EQ(gif.ColorTables(1, 2), 0xFFFFFF);
    EXPECT_EQ(gif.ColorTables(2, 2), 0);
    EXPECT_EQ(Frame(1).ColorTableSlot, 1);
    EXPECT_EQ(Frame(2).ColorTableSlot, 2);
}

TEST_F(ParserTest, ImageWithoutAnyColourTableMakesTheGifUnusable) {
    GifWriter w;
    w.Screen(4, 2);
    // The first image has its own table and would be fine alone. The second finds neither a local
    // nor a global one, and that discards the whole GIF, unlike truncated data, which keeps its
    // earlier frames.
    w.Image(0, 0, 4, 2, Solid(4, 2, 1), {Grey(2)}).Image(0, 0, 4, 2, Solid(4, 2, 1)).Trailer();
    EXPECT_EQ(Parse(w.Data()), 0);
}

TEST_F(ParserTest, OverallSizeIsTheUnionOfFrameRectangles) {
    const struct {
        uint16_t screenW, screenH;
        std::vector<std::vector<uint16_t>> rects;  // left, top, width, height
        int32_t width, height;
    } cases[] = {
        {100, 100, {{0, 0, 4, 2}}, 4, 2},
        {10, 10, {{5, 6, 10, 20}}, 15, 26},
        {10, 10, {{0, 0, 3, 3}, {8, 1, 2, 2}, {1, 9, 1, 1}}, 10, 10},
        {1, 1, {{65535, 65535, 1, 1}}, 65536, 65536},
    };
    for (const auto& c : cases) {
        GifWriter w;
        w.Screen(c.screenW, c.screenH).GlobalTable(Grey(2));
        for (const auto& r : c.rects) w.Image(r[0], r[1], r[2], r[3], Solid(r[2], r[3], 1));
        ASSERT_EQ(Parse(w.Trailer().Data()), int32_t(c.rects.size()));
        EXPECT_EQ(gif.Header.GifWidth, c.width);
        EXPECT_EQ(gif.Header.GifHeight, c.height);
    }
}

TEST_F(ParserTest, ImageBlocksRunFromSeparatorThroughTerminator) {
    auto w = Start();
    std::vector<std::pair<int32_t, int32_t>> want;  // start, length
    for (int i = 0; i < 12; ++i) {                  // more than the first 10 records
        // The 1-based position of the graphic control. That block is 8 bytes long, so the image
        // separator stands at start + 8.
        const int32_t start = int32_t(w.Size()) + 1;
        w.Gce(1, 2).Image(0, 0, 4, 2, Solid(4, 2, uint8_t(i & 3)));
        // After the image, Size() + 1 is the position just past its terminator; less the
        // separator's position, that is the block's length.
        want.emplace_back(start + 8, int32_t(w.Size()) + 1 - (start + 8));
    }
    ASSERT_EQ(Parse(w.Trailer().Data()), 12);
    // The record array must have grown past its first size and keep at least one record beyond the
    // twelfth frame.
    EXPECT_GE(gif.ImageBlocks.UBound(), 13);
    for (int i = 1; i <= 12; ++i) {
        EXPECT_EQ(gif.ImageBlocks(i).Start, want[i - 1].first) << "frame " << i;
        EXPECT_EQ(gif.ImageBlocks(i).Length, want[i - 1].second) << "frame " << i;
        EXPECT_EQ(gif.GIFBuffer(want[i - 1].first), 0x2C);
        // Start + Length - 1 is the last byte of the block and must be the zero that ends the
        // image data.
        EXPECT_EQ(gif.GIFBuffer(want[i - 1].first + want[i - 1].second - 1), 0);
        EXPECT_EQ(Frame(i).FrameStart, want[i - 1].first - 8);
    }
}

// The shape of the GIF the screen saver stores: one opaque full frame, then 24 transparent
// strips placed a few pixels down, every one after a graphic control of delay 4.
TEST_F(ParserTest, SaverShapedGifGivesTwentyFiveFramesOverItsScreen) {
    GifWriter w;
    w.Screen(509, 279).GlobalTable(Grey(256)).Comment("saver").Loop(0);
    w.Gce(1, 4).Image(0, 0, 509, 279, Solid(509, 279, 7));
    // The tops run from 9 to 14 and a strip is 3 rows high, so the lowest ends at row 17. The
    // strips stay inside frame 1 and do not enlarge the overall size.
    for (int i = 2; i <= 25; ++i) w.Gce(1, 4, 0).Image(0, uint16_t(9 + i % 6), 509, 3, Solid(509, 3, 1));
    ASSERT_EQ(Parse(w.Trailer().Data()), 25);
    EXPECT_EQ(gif.Header.GifWidth, 509);
    EXPECT_EQ(gif.Header.GifHeight, 279);
    EXPECT_EQ(gif.Header.Loops, 0);
    // The global table is not counted here, just local ones.
    EXPECT_EQ(gif.ColorTableCount, 0);
    for (int i = 1; i <= 25; ++i) {
        EXPECT_EQ(Frame(i).DelayMs, 40) << i;
        EXPECT_EQ(Frame(i).Disposal, 1) << i;
        EXPECT_EQ(Frame(i).ColorTableSlot, 0) << i;
        EXPECT_EQ(Frame(i).Transparent, i == 1 ? 0 : 1) << i;
    }
    EXPECT_EQ(gif.ParseCursor, int32_t(w.Size()) + 1);  // ended at the trailer
}

// A 3-frame GIF cut after every byte: a frame counts exactly when the cut leaves its LZW
// minimum code size byte, the last byte its descriptor reads; nothing ever lies outside the
// buffer.
TEST_F(ParserTest, TruncatedAtEveryOffsetKeepsTheFramesWhoseDescriptorsAreWhole) {
    GifWriter v;
    v.Screen(6, 4).GlobalTable(Grey(4));
    // The loop block has 3 + 11 bytes up to its identifier's end, then the sub-block's length, the
    // byte 1, the count's low byte and, as byte 18, its high byte.
    const int32_t loopRead = int32_t(v.Size()) + 18;  // the loop count's high byte, 1-based
    v.Loop(3).Comment("three frames");
    std::vector<int32_t> codeSizePos;  // 1-based
    GifWriter::ImageOptions local{Grey(2)};
    for (int i = 0; i < 3; ++i) {
        // Frames differ in disposal, transparency and table, so the cuts fall into varied blocks.
        v.Gce(uint8_t(i), 5, i == 1 ? std::optional<uint8_t>(2) : std::nullopt);
        const int32_t separator = int32_t(v.Size()) + 1;
        if (i == 2)
            v.Image(1, 1, 5, 3, Solid(5, 3, 1), local);
        else
            v.Image(0, 0, 6, 4, Solid(6, 4, uint8_t(i)));
        // The separator and nine descriptor bytes come first, which puts the code size at
        // separator + 10. The local table of frame 3 adds 2 * 3 = 6 bytes before it.
        codeSizePos.push_back(separator + 10 + (i == 2 ? 6 : 0));
    }
    const Bytes full = v.Trailer().Data();
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        const Bytes part(full.begin(), full.begin() + std::ptrdiff_t(cut));
        // A cut keeps the positions 1 to `cut`, so a frame counts once its code size position is
        // at most `cut`, even with no image data behind it.
        const int32_t want = int32_t(
            std::count_if(codeSizePos.begin(), codeSizePos.end(), [&](int32_t p) { return p <= int32_t(cut); }));
        ASSERT_EQ(Parse(part), want) << "cut at " << cut;
        EXPECT_EQ(testing_support::CheckParseResult(gif, want), "") << "cut at " << cut;
        // A cut just before the high byte leaves half a count, which must not be stored.
        EXPECT_EQ(gif.Header.Loops, int32_t(cut) >= loopRead ? 3 : 0) << "cut at " << cut;
    }
}

TEST_F(ParserTest, CutTableLeavesItsSlotPresentAndEmpty) {
    GifWriter w;
    w.Screen(4, 2).GlobalTable(Grey(2)).Image(0, 0, 4, 2, Solid(4, 2, 1), {Grey(4)});
    const Bytes full = w.Data();
    // Cut two bytes into the local table: 13 + 6 + 10 + 2.
    ASSERT_EQ(Parse(Bytes(full.begin(), full.begin() + 31)), 0);
    // Two of the table's 12 bytes remain. Its slot has been added by then, but both the slot's
    // colour count and the number of local tables stay 0.
    ASSERT_EQ(gif.ColorTables.UBound(2), 1);
    EXPECT_EQ(gif.ColorTables(256, 0), 2);
    EXPECT_EQ(gif.ColorTables(256, 1), 0);
    EXPECT_EQ(gif.ColorTableCount, 0);
}

// More images than the 16-bit frame count holds: the parse ends after frame 32767 with every
// record whole, as at a trailer.
TEST_F(ParserTest, FrameCountStopsAt32767) {
    GifWriter w;
    w.Screen(1, 1).GlobalTable(Grey(2));
    // The smallest image block this test needs: 10 descriptor bytes, the code size and a
    // terminator, 12 bytes in all, which makes the positions below easy to compute.
    const Bytes image = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x02, 0x00};  // 1 x 1, no data
    Bytes blocks;
    // Two images more than the limit, so the parser has to stop on its own with further images
    // still waiting.
    for (int i = 0; i < 32769; ++i) blocks.insert(blocks.end(), image.begin(), image.end());
    w.Raw(blocks).Trailer();
    ASSERT_EQ(Parse(w.Data()), 32767);
    EXPECT_EQ(gif.Frames.UBound(), 32767);
    // The usual spare record would be number 32768, one more than a signed 16-bit index can hold.
    EXPECT_LE(gif.ImageBlocks.UBound(), 32767);
    // 13 header bytes and 6 table bytes put the first image at 20 = 14 + 6. Frame 32767 has 32766
    // images of 12 bytes before it.
    EXPECT_EQ(gif.ImageBlocks(32767).Start, 14 + 6 + 32766 * 12);
    EXPECT_EQ(gif.ImageBlocks(32767).Length, 12);
    EXPECT_EQ(testing_support::CheckParseResult(gif, 32767), "");
}

// ---- The readers ----

class ReaderTest : public ParserTest {
protected:
    // The readers are called without a parse here, so this sets up the buffer, the table of powers
    // and the 1-based cursor itself.
    void Buffer(const Bytes& bytes, int32_t cursor) {
        testing_support::FillGifBuffer(gif, bytes);
        testing_support::BuildPow2(gif);
        gif.ParseCursor = cursor;
    }
};

void ExpectEndOfFile(const std::function<void()>& read) {
    const auto e = testing_support::RaisedBy(read);
    // Has to be an ASSERT: the checks below dereference the result and need an error to be there.
    ASSERT_TRUE(e) << "no error raised";
    EXPECT_EQ(e->number(), rt::kErrEndOfFile);
    EXPECT_EQ(e->source(), "ReadGifFile");
    EXPECT_EQ(e->description(), "End of File");
}

TEST_F(ReaderTest, ByteAndWordReadLittleEndianAndRaiseAtTheEndWithoutMoving) {
    Buffer({0x34, 0x12, 0xFF}, 1);
    EXPECT_EQ(gif.ReadWord(), 0x1234);
    EXPECT_EQ(gif.ParseCursor, 3);
    // One byte is left where two are needed. The cursor must stay at 3, so that this byte can
    // still be read by the next call.
    ExpectEndOfFile([&] { gif.ReadWord(); });
    EXPECT_EQ(gif.ParseCursor, 3);
    EXPECT_EQ(gif.ReadByte(), 0xFF);
    ExpectEndOfFile([&] { gif.ReadByte(); });
    EXPECT_EQ(gif.ParseCursor, 4);
    Buffer({0xFF, 0xFF}, 1);
    // The word is unsigned: 0xFF, 0xFF must give 65535 and not -1.
    EXPECT_EQ(gif.ReadWord(), 65535);
    Buffer({}, 1);
    ExpectEndOfFile([&] { gif.ReadByte(); });
}

TEST_F(ReaderTest, ReadBytesCopiesOnlyWhenAllBytesRemain) {
    Buffer({1, 2, 3, 4}, 2);
    gif.ReadBytes(3);
    EXPECT_EQ(gif.ParseCursor, 5);
    ASSERT_EQ(gif.Scratch.UBound(), 2);
    // One sum checks the three bytes and their order: 2, 3, 4 gives 234.
    EXPECT_EQ(gif.Scratch(0) * 100 + gif.Scratch(1) * 10 + gif.Scratch(2), 234);
    gif.ParseCursor = 3;
    // From position 3 just two bytes remain. Unlike ReadByte and ReadWord this does not raise: the
    // cursor stays, and Scratch comes back at the requested size filled with zeros, without the 2,
    // 3, 4 of the first read.
    gif.ReadBytes(3);
    EXPECT_EQ(gif.ParseCursor, 3);
    ASSERT_EQ(gif.Scratch.UBound(), 2);
    EXPECT_EQ(gif.Scratch(0) + gif.Scratch(1) + gif.Scratch(2), 0);
}

TEST_F(ReaderTest, SkipSubBlocksStopsPastTheTerminatorOrOnePastTheEnd) {
    // clang-format off
    const struct {
        Bytes bytes;
        // Both are 1-based cursors. In the second case the chain is length 2, two data bytes and
        // the zero at position 4, so the cursor ends on the 7 at position 5. Cases that run out of
        // data end at size + 1, even when the cursor started beyond that.
        int32_t from, to;
    } cases[] = {
        {{0}, 1, 2},
        {{2, 9, 9, 0, 7}, 1, 5},
        {{2, 9, 9, 1, 9, 0}, 1, 7},
        {{2, 9, 9}, 1, 4},       // no terminator
        {{200, 1, 2}, 1, 4},     // a length past the end
        {{5, 255}, 2, 3},        // a length past the end, from the last byte
        {{1, 2}, 3, 3},          // already past the end
        {{1, 2}, 9, 3},
    };
    // clang-format on
    for (const auto& c : cases) {
        Buffer(c.bytes, c.from);
        gif.SkipSubBlocks();
        EXPECT_EQ(gif.ParseCursor, c.to) << "from " << c.from << " over " << c.bytes.size() << " bytes";
    }
}

TEST_F(ReaderTest, ColorTableReadsRgbAndRecordsItsCount) {
    Buffer({0x11, 0x22, 0x33, 0xAA, 0xBB, 0xCC, 0x99}, 1);
    // The arguments are the slot and the power of two of the colour count: 2^1 = 2 colours, 6
    // bytes, so the cursor goes from 1 to 7 and the byte 0x99 is left unread.
    gif.ReadColorTable(2, 1);
    EXPECT_EQ(gif.ParseCursor, 7);
    ASSERT_EQ(gif.ColorTables.UBound(2), 2);
    // The first byte read, red, ends up in the highest of the three bytes.
    EXPECT_EQ(gif.ColorTables(0, 2), 0x112233);
    EXPECT_EQ(gif.ColorTables(1, 2), 0xAABBCC);
    EXPECT_EQ(gif.ColorTables(2, 2), 0);
    EXPECT_EQ(gif.ColorTables(256, 2), 2);
    // Filling slot 2 in an empty array also creates the slots below it, with a count of 0.
    EXPECT_EQ(gif.ColorTables(256, 0), 0);
    gif.ParseCursor = 3;  // 5 of the 6 bytes remain
    ExpectEndOfFile([&] { gif.ReadColorTable(3, 1); });
    EXPECT_EQ(gif.ParseCursor, 3);
    // The slot is added before the bytes are checked, so a failed read leaves slot 3 present with
    // a count of 0. Growing the array must keep the colours already in slot 2.
    ASSERT_EQ(gif.ColorTables.UBound(2), 3);
    EXPECT_EQ(gif.ColorTables(256, 3), 0);
    EXPECT_EQ(gif.ColorTables(0, 2), 0x112233);
}

}  // namespace
