// Global memory blocks: a handle table of zero-filled byte blocks.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/kernel/kernel.h"
#include "platform/runtime/heap_bytes.h"

namespace kernel {

namespace {

struct Block {
    rt::HeapBytes bytes;  // zeroed: untouched pages of a large block cost nothing until written
    uint32_t locks = 0;
};

struct BlockTable {
    std::mutex mutex;
    std::map<HGLOBAL, Block> blocks;
    HGLOBAL next = 1;
};

BlockTable& Table() {
    static BlockTable table;
    return table;
}

// The block of a handle, nullptr for 0 or a freed handle; the caller holds the table's lock.
Block* Find(BlockTable& t, HGLOBAL handle) {
    auto it = t.blocks.find(handle);
    return it == t.blocks.end() ? nullptr : &it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(uint32_t flags, std::size_t bytes) {
    if ((flags & ~GMEM_MOVEABLE) != 0) return 0;
    Block block;
    block.bytes = rt::HeapBytes::Zeroed(bytes);
    if (!block.bytes) return 0;
    BlockTable& t = Table();
    std::lock_guard lock(t.mutex);
    HGLOBAL handle = t.next++;
    t.blocks.emplace(handle, std::move(block));
    return handle;
}

void* GlobalLock(HGLOBAL block) {
    BlockTable& t = Table();
    std::lock_guard lock(t.mutex);
    Block* b = Find(t, block);
    if (!b || b->bytes.empty()) return nullptr;
    ++b->locks;
    return b->bytes.data();
}

bool GlobalUnlock(HGLOBAL block) {
    BlockTable& t = Table();
    std::lock_guard lock(t.mutex);
    Block* b = Find(t, block);
    if (!b || b->locks == 0) return false;
    // After two locks, the first unlock returns true and the second false. A further call also
    // returns false, but leaves the count at 0.
    return --b->locks != 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    BlockTable& t = Table();
    std::lock_guard lock(t.mutex);
    // The lock count is not consulted: a locked block is freed too, and its pointers become
    // invalid.
    return t.blocks.erase(block) ? 0 : block;
}

std::size_t GlobalSize(HGLOBAL block) {
    BlockTable& t = Table();
    std::lock_guard lock(t.mutex);
    const Block* b = Find(t, block);
    return b ? b->bytes.size() : 0;
}

void RtlMoveMemory(void* dst, const void* src, std::size_t bytes) {
    // memmove permits overlapping ranges. The test lets a null pointer pass with 0 bytes, which
    // the C function does not allow.
    if (bytes != 0) std::memmove(dst, src, bytes);
}

void RtlFillMemory(void* dst, std::size_t bytes, uint8_t fill) {
    if (bytes != 0) std::memset(dst, fill, bytes);
}

}  // namespace kernel
