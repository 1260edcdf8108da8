// Writing a fuzz target's seed corpus where a fuzz run starts from it (scripts/fuzz.sh).
// Header-only, so that every fuzz target can use it whatever support code it links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// Writes each seed that makeSeeds() gives as seed_<i>.gif into the directory named by
// QUORL_SEED_DIR, when that is set; else does nothing, and makes no seeds.
template <class MakeSeeds> void WriteSeedsIfAsked(MakeSeeds makeSeeds) {
    const char* dir = std::getenv("QUORL_SEED_DIR");
    if (!dir) return;
    const std::vector<std::vector<uint8_t>> seeds = makeSeeds();
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(std::string(dir) + "/seed_" + std::to_string(i) + ".gif", std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
    }
}

}  // namespace testing_support
