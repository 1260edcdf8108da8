// Replays the fuzz targets' seed corpus, and damaged variants of it, through the same entries
// as the fuzzers (fuzz/parser_fuzzer.cpp, fuzz/encoder_fuzzer.cpp).
#include <gtest/gtest.h>

#include "support/encoder_harness.h"
#include "support/parser_harness.h"

namespace {

using testing_support::EncodeArbitraryBytes;
using testing_support::ParseArbitraryBytes;
using testing_support::ParserSeedCorpus;

TEST(FuzzCorpusTest, SeedsParseToWholeRecords) {
    const auto seeds = ParserSeedCorpus();
    ASSERT_GE(seeds.size(), 5u);
    for (std::size_t i = 0; i < seeds.size(); ++i)
        EXPECT_EQ(ParseArbitraryBytes(seeds[i].data(), seeds[i].size()), "") << "seed " << i;
}

// Every single-byte change of every seed to a few values that steer the parser (block
// introducers, labels, the largest lengths): a cheap sweep of what a fuzzer finds first.
TEST(FuzzCorpusTest, SeedsWithOneByteChangedParseToWholeRecords) {
    const uint8_t values[] = {0x00, 0x01, 0x03, 0x0B, 0x21, 0x2C, 0x3B, 0x80, 0x87, 0xF9, 0xFF};
    for (const auto& seed : ParserSeedCorpus()) {
        for (std::size_t at = 0; at < seed.size(); ++at) {
            for (uint8_t v : values) {
                auto bytes = seed;
                bytes[at] = v;
                ASSERT_EQ(ParseArbitraryBytes(bytes.data(), bytes.size()), "") << "byte " << at << " = " << int(v);
            }
        }
    }
}

// Every frame of every seed, loaded through the array loader, encodes to a stream that
// giflib decodes to the strip's indices.
TEST(FuzzCorpusTest, SeedsEncodeToStreamsGiflibReadsBack) {
    for (const auto& seed : ParserSeedCorpus()) {
        SCOPED_TRACE(seed.size());
        EXPECT_EQ(EncodeArbitraryBytes(seed.data(), seed.size()), "");
    }
}

}  // namespace
