// Drives the GIF stream parser of a hosted control directly, as the load does after its
// reset, and checks what the parser left behind. Shared by the parser tests, the fuzz target
// and the replay of its seed corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/testable_control.h"

namespace testing_support {

// GIFBuffer = bytes (1-based), or no storage for no bytes.
void FillGifBuffer(TestableAniGIF& gif, std::span<const uint8_t> bytes);
// Pow2 = 2^0 to 2^8, as the load builds it before parsing.
void BuildPow2(TestableAniGIF& gif);
// Resets what the load resets before a parse, builds Pow2 and runs ParseGIF on bytes.
int32_t ParseBytes(TestableAniGIF& gif, std::span<const uint8_t> bytes);
// What every parse must leave, whatever its input: frameCount whole records whose image
// blocks and positions lie in GIFBuffer, colour slots that exist, field values in range.
// Empty when all hold, else the first broken rule.
std::string CheckParseResult(const TestableAniGIF& gif, int32_t frameCount);

// The body of the fuzz target: parses arbitrary bytes in a fresh hosted control and checks
// the result. Empty when all is well.
std::string ParseArbitraryBytes(const uint8_t* data, std::size_t size);

// Small GIF files for the fuzz target's seed corpus, written from GifWriter recipes.
std::vector<std::vector<uint8_t>> ParserSeedCorpus();
// Writes the seed corpus into the directory named by QUORL_SEED_DIR, when that is set, so
// that a fuzz run can start from it.
void WriteSeedCorpusIfAsked();

}  // namespace testing_support
