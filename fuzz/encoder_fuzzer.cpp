// Loads arbitrary bytes through LoadAnimatedGIF_Array in a hosted control at run time, steps
// through the frames and reads AnimatedGIF for each frame shown; giflib must decode every
// picture's stream to the frame's indices in the strip, with its colours and transparent
// index. A broken rule aborts with its description. Its seed corpus (the parser's) replays
// as an ordinary test (tests/control/fuzz_corpus_test.cpp).
//
// With QUORL_SEED_DIR set, the seeds are first written into that directory, so that a run
// can start from them (scripts/fuzz.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/encoder_harness.h"
#include "support/parser_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    testing_support::WriteSeedCorpusIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broken = testing_support::EncodeArbitraryBytes(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "encoder broke a rule: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
