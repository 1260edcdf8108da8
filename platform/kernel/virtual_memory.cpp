// Executable memory over mmap/mprotect/munmap, and the code-pointer check.
//
// A page is never writable and executable at once: blocks are committed read-write, the
// caller writes its code and then turns the pages execute-read. A request for both at once is
// refused rather than quietly downgraded, so a caller that relies on it fails visibly.
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace kernel {

namespace {

struct VirtualBlock {
    std::size_t bytes = 0;  // whole pages
    uint32_t protect = PAGE_READWRITE;
};

struct CodeRange {
    uintptr_t begin, end;
};

struct VirtualState {
    std::mutex mutex;
    std::map<uintptr_t, VirtualBlock> blocks;
    std::vector<CodeRange> codeRanges;  // cache of the executable mappings; empty until read
};

VirtualState& State() {
    static VirtualState state;
    return state;
}

std::size_t PageSize() {
    static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t RoundUpToPages(std::size_t bytes) {
    std::size_t page = PageSize();
    return (bytes + page - 1) / page * page;
}

int ProtectionBits(uint32_t protect) {
    switch (protect) {
    case PAGE_READWRITE: return PROT_READ | PROT_WRITE;
    case PAGE_EXECUTE_READ: return PROT_READ | PROT_EXEC;
    default: return -1;
    }
}

// The block that wholly holds [address, address + bytes), or end().
std::map<uintptr_t, VirtualBlock>::iterator BlockHolding(VirtualState& s, uintptr_t address, std::size_t bytes) {
    auto it = s.blocks.upper_bound(address);
    if (it == s.blocks.begin()) return s.blocks.end();
    --it;
    if (address - it->first > it->second.bytes || bytes > it->second.bytes - (address - it->first))
        return s.blocks.end();
    return it;
}

// Lines of /proc/self/maps: "begin-end perms offset dev inode path", addresses in hex.
std::vector<CodeRange> ReadCodeRanges() {
    std::vector<CodeRange> ranges;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::size_t dash = line.find('-');
        std::size_t space = line.find(' ', dash);
        if (dash == std::string::npos || space == std::string::npos || space + 3 >= line.size()) continue;
        if (line[space + 3] != 'x') continue;
        uintptr_t begin = 0, end = 0;
        const char* text = line.data();
        if (std::from_chars(text, text + dash, begin, 16).ec != std::errc{}) continue;
        if (std::from_chars(text + dash + 1, text + space, end, 16).ec != std::errc{}) continue;
        ranges.push_back({begin, end});
    }
    return ranges;
}

bool InCodeRanges(const std::vector<CodeRange>& ranges, uintptr_t address) {
    for (const CodeRange& r : ranges)
        if (address >= r.begin && address < r.end) return true;
    return false;
}

// Our own blocks change protection or disappear: the cached ranges may then claim memory
// that is no longer executable, so they are read afresh at the next check.
void ForgetCodeRanges(VirtualState& s) { s.codeRanges.clear(); }

}  // namespace

void* VirtualAlloc(void* address, std::size_t bytes, uint32_t type, uint32_t protect) {
    if (address != nullptr || bytes == 0 || protect != PAGE_READWRITE) return nullptr;
    if ((type & MEM_COMMIT) == 0 || (type & ~(MEM_COMMIT | MEM_RESERVE)) != 0) return nullptr;
    std::size_t size = RoundUpToPages(bytes);
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    VirtualState& s = State();
    std::lock_guard lock(s.mutex);
    s.blocks[uintptr_t(p)] = VirtualBlock{size, PAGE_READWRITE};
    return p;
}

bool VirtualProtect(void* address, std::size_t bytes, uint32_t protect, uint32_t* oldProtect) {
    int bits = ProtectionBits(protect);
    if (bits < 0 || bytes == 0) return false;
    VirtualState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = BlockHolding(s, uintptr_t(address), bytes);
    if (it == s.blocks.end()) return false;
    uintptr_t first = uintptr_t(address) / PageSize() * PageSize();
    uintptr_t last = RoundUpToPages(uintptr_t(address) + bytes);
    if (mprotect(reinterpret_cast<void*>(first), last - first, bits) != 0) return false;
    if (protect == PAGE_EXECUTE_READ)
        __builtin___clear_cache(reinterpret_cast<char*>(first), reinterpret_cast<char*>(last));
    if (oldProtect) *oldProtect = it->second.protect;
    it->second.protect = protect;
    ForgetCodeRanges(s);
    return true;
}

bool VirtualFree(void* address, std::size_t bytes, uint32_t type) {
    if (bytes != 0 || type != MEM_RELEASE) return false;
    VirtualState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.blocks.find(uintptr_t(address));
    if (it == s.blocks.end()) return false;
    if (munmap(address, it->second.bytes) != 0) return false;
    s.blocks.erase(it);
    ForgetCodeRanges(s);
    return true;
}

bool IsBadCodePtr(const void* address) {
    if (address == nullptr) return true;
    VirtualState& s = State();
    std::lock_guard lock(s.mutex);
    if (InCodeRanges(s.codeRanges, uintptr_t(address))) return false;
    // A miss may be code that appeared since the last read (a new code block, a library).
    s.codeRanges = ReadCodeRanges();
    return !InCodeRanges(s.codeRanges, uintptr_t(address));
}

}  // namespace kernel
