// A block of bytes from the C allocator, for pixel memory.
//
// Pixel memory is either written whole before anyone reads it, or it must read zero
// wherever nothing draws. The first kind is taken uninitialised, because a fill would be
// written over at once. The second kind is taken zeroed from the allocator, which hands a
// large zeroed block out as untouched pages: they cost no resident memory until something
// writes them, where a fill would touch every page.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace rt {

class HeapBytes {
public:
    HeapBytes() = default;
    // Both give an empty block (data() == nullptr) when the memory cannot be had.
    static HeapBytes Zeroed(std::size_t size) { return HeapBytes(std::calloc(size ? size : 1, 1), size); }
    static HeapBytes Uninitialised(std::size_t size) { return HeapBytes(std::malloc(size ? size : 1), size); }

    HeapBytes(HeapBytes&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    HeapBytes& operator=(HeapBytes&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    HeapBytes(const HeapBytes&) = delete;
    HeapBytes& operator=(const HeapBytes&) = delete;
    ~HeapBytes() { std::free(data_); }

    explicit operator bool() const { return data_ != nullptr; }
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    HeapBytes(void* data, std::size_t size) : data_(static_cast<uint8_t*>(data)), size_(data ? size : 0) {}

    uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Whether n bytes all read zero; stops at the first 64 bytes that do not. Reading pages that
// were never written costs no resident memory.
inline bool AllZero(const uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        uint64_t any = 0;
        for (std::size_t k = 0; k < 64; k += 8) {
            uint64_t word;
            std::memcpy(&word, p + i + k, sizeof word);
            any |= word;
        }
        if (any != 0) return false;
    }
    for (; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

// Sets n bytes to zero a page at a time, leaving pages that already read zero unwritten: a
// zeroed block cleared again keeps the pages that nothing drew untouched.
inline void ClearKeepingZeroPages(uint8_t* p, std::size_t n) {
    constexpr std::size_t kPage = 4096;
    for (std::size_t at = 0; at < n; at += kPage) {
        const std::size_t count = std::min(kPage, n - at);
        if (!AllZero(p + at, count)) std::memset(p + at, 0, count);
    }
}

}  // namespace rt
