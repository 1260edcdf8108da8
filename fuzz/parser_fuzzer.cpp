// Feeds arbitrary bytes to the GIF stream parser of a hosted control. The parse must end
// with whole records that lie inside the buffer, whatever the bytes; a broken rule aborts
// with the rule's name. Its seed corpus replays as an ordinary test
// (tests/control/fuzz_corpus_test.cpp).
//
// With QUORL_SEED_DIR set, the seeds are first written into that directory, so that a run
// can start from them (scripts/fuzz.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/parser_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    testing_support::WriteSeedCorpusIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broken = testing_support::ParseArbitraryBytes(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "parser left a broken result: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
