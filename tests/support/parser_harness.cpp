/*
 * Feeds bytes to a control's GIF parser and checks the arrays and header fields it fills.
 * ParseBytes clears the previous results, fills the buffer and parses; CheckParseResult then reads
 * the same control, colour tables first and frames after. That order matters, because the frame
 * checks index the tables by bounds already proved. ParseArbitraryBytes joins both steps on a new
 * control, and the seed corpus supplies starting inputs.
 */
#include "support/parser_harness.h"

#include <algorithm>
#include <string>

#include "support/gif_writer.h"
#include "support/seed_corpus.h"

namespace testing_support {

void FillGifBuffer(TestableAniGIF& gif, std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        gif.GIFBuffer.Erase();
        return;
    }
    // The bounds are 1 to the byte count, so 100 bytes occupy indices 1 to 100 and UBound doubles
    // as the size in CheckParseResult.
    gif.GIFBuffer.ReDim(1, int32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), gif.GIFBuffer.Data());
}

void BuildPow2(TestableAniGIF& gif) {
    gif.Pow2.ReDim(0, 8);
    for (int k = 0; k <= 8; ++k) gif.Pow2(k) = 1 << k;
}

int32_t ParseBytes(TestableAniGIF& gif, std::span<const uint8_t> bytes) {
    // One control can be parsed repeatedly; without these resets the checks could pass on what an
    // earlier parse left.
    gif.Frames.Erase();
    gif.ColorTables.Erase();
    gif.ImageBlocks.Erase();
    gif.ColorTableCount = 0;
    gif.Header = anigif::GifHeader{};
    BuildPow2(gif);
    FillGifBuffer(gif, bytes);
    return gif.ParseGIF();
}

namespace {

std::string At(const char* rule, int32_t frame) { return std::string(rule) + " (frame " + std::to_string(frame) + ")"; }

// The second index picks a slot; within it, row 256 holds the number of colours.
std::string CheckColorTables(const TestableAniGIF& gif) {
    if (!gif.ColorTables.HasStorage()) return gif.ColorTableCount == 0 ? "" : "ColorTableCount without tables";
    const int32_t slots = gif.ColorTables.UBound(2);
    if (gif.ColorTables.LBound(1) != 0 || gif.ColorTables.UBound(1) != 256 || gif.ColorTables.LBound(2) != 0)
        return "ColorTables bounds";
    // One spare slot is accepted: with ColorTableCount at 3, the last slot may be 3 or 4.
    if (slots != gif.ColorTableCount && slots != gif.ColorTableCount + 1)
        return "ColorTableCount does not match the slots";
    for (int32_t s = 0; s <= slots; ++s) {
        const int32_t count = gif.ColorTables(256, s);
        // A power of two shares no bit with its predecessor: 8 & 7 is 0, but 6 & 5 is 4. A count
        // of 0 passes here as an unfilled slot, and CheckFrame rejects it if a frame uses it.
        if (count != 0 && (count < 2 || count > 256 || (count & (count - 1)) != 0)) return "colour count of a slot";
    }
    return "";
}

std::string CheckFrame(const TestableAniGIF& gif, int32_t i, int64_t size) {
    const anigif::ImageBlock& block = gif.ImageBlocks(i);
    const anigif::FrameRecord& f = gif.Frames(i);
    // Eleven bytes are the 10-byte image descriptor and the code size byte. A block at 5 of length
    // 11 ends at byte 15, so the buffer needs at least 15. The sum is 64-bit so that it cannot
    // overflow, and the test must precede the read at block.Start below.
    if (block.Start < 1 || block.Length < 11 || int64_t(block.Start) + block.Length - 1 > size)
        return At("image block outside the buffer", i);
    if (gif.GIFBuffer(block.Start) != 0x2C) return At("image block does not start at a separator", i);
    if (f.FrameStart < 1 || f.FrameStart > block.Start) return At("FrameStart", i);
    // Slots up to ColorTableCount exist once CheckColorTables has passed, so this bound makes the
    // lookup below valid.
    if (f.ColorTableSlot < 0 || f.ColorTableSlot > gif.ColorTableCount) return At("ColorTableSlot", i);
    if (!gif.ColorTables.HasStorage() || gif.ColorTables(256, f.ColorTableSlot) == 0)
        return At("frame without colours", i);
    if (f.Disposal > 3 || f.Transparent > 1 || (!f.Transparent && f.TransparentIndex != 0)) return At("GCE fields", i);
    if (f.Left > 65535 || f.Top > 65535 || f.Width > 65535 || f.Height > 65535 || f.Left < 0 || f.Top < 0 ||
        f.Width < 0 || f.Height < 0)
        return At("rectangle", i);
    if (f.Left + f.Width > gif.Header.GifWidth || f.Top + f.Height > gif.Header.GifHeight)
        return At("frame outside the overall size", i);
    // GIF delays are 16-bit counts of hundredths of a second: 65535 * 10 ms gives 655350.
    if (f.DelayMs < 0 || f.DelayMs > 655350) return At("DelayMs", i);
    return "";
}

}  // namespace

std::string CheckParseResult(const TestableAniGIF& gif, int32_t frameCount) {
    if (frameCount < 0 || frameCount > 32767) return "frame count out of range";
    if (std::string bad = CheckColorTables(gif); !bad.empty()) return bad;
    if (gif.Header.Loops < 0 || gif.Header.Loops > 65535) return "Loops";
    if (frameCount == 0) return "";
    const int64_t size = gif.GIFBuffer.HasStorage() ? gif.GIFBuffer.UBound() : 0;
    if (gif.Frames.LBound() != 1 || gif.Frames.UBound() != frameCount) return "Frames does not run 1 to the count";
    // ImageBlocks may have spare entries past the last frame, whereas Frames must end exactly at
    // the count.
    if (gif.ImageBlocks.LBound() != 1 || gif.ImageBlocks.UBound() < frameCount) return "ImageBlocks too short";
    for (int32_t i = 1; i <= frameCount; ++i)
        if (std::string bad = CheckFrame(gif, i, size); !bad.empty()) return bad;
    return "";
}

std::string ParseArbitraryBytes(const uint8_t* data, std::size_t size) {
    HostedControl hosted;
    TestableAniGIF& gif = *hosted.control;
    const int32_t frames = ParseBytes(gif, std::span<const uint8_t>(data, size));
    return CheckParseResult(gif, frames);
}

std::vector<std::vector<uint8_t>> ParserSeedCorpus() {
    std::vector<Bytes> seeds;
    seeds.push_back(GifWriter().Screen(2, 2).GlobalTable(Grey(2)).Image(0, 0, 2, 2, Solid(2, 2, 1)).Trailer().Data());
    seeds.push_back(GifWriter()
                        .Screen(6, 4)
                        .GlobalTable(Grey(4))
                        .Loop(2)
                        .Comment("seed")
                        .Gce(1, 4)
                        .Image(0, 0, 6, 4, Solid(6, 4, 1))
                        .Gce(3, 4, 2)
                        .Image(1, 1, 4, 2, Solid(4, 2, 2))
                        .Gce(2, 0)
                        .Image(2, 0, 2, 4, Solid(2, 4, 3), {Distinct(8), true, 0})
                        .Trailer()
                        .Data());
    // Without a global table each image brings its own, of the smallest and the largest size, 2
    // and 256 colours.
    seeds.push_back(GifWriter()
                        .Screen(3, 3, "GIF87a")
                        .Image(0, 0, 3, 3, Solid(3, 3, 1), {Grey(2)})
                        .Image(0, 0, 1, 1, Solid(1, 1, 0), {Distinct(256)})
                        .Trailer()
                        .Data());
    // Stray bytes stand between the blocks, and the stream ends on a byte that introduces no GIF
    // block instead of on a trailer.
    seeds.push_back(GifWriter()
                        .Screen(2, 2)
                        .GlobalTable(Grey(2))
                        .Raw({0x21, 0xFF, 0x00, 0x03, 0x01, 0x05, 0x00, 0x00})  // empty identifier
                        .Raw({0x21, 0x01, 0x0C, 0, 0, 0, 0, 2, 0, 2, 0, 1, 1, 0, 1, 0x01, 'x', 0x00})  // plain text
                        .Raw({0x00})
                        .Image(0, 0, 2, 2, Solid(2, 2, 0))
                        .Raw({0x99})
                        .Data());
    // Dropping the last 9 bytes takes the trailer with them, so the stream ends early.
    Bytes cut = seeds[1];
    cut.resize(cut.size() - 9);
    seeds.push_back(cut);
    return seeds;
}

void WriteSeedCorpusIfAsked() { WriteSeedsIfAsked(ParserSeedCorpus); }

}  // namespace testing_support
