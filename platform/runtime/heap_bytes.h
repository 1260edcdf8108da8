// A block of bytes from the C allocator, for pixel memory.
//
// Pixel memory is either written whole before anyone reads it, or it must read zero
// wherever nothing draws. The first kind is taken uninitialised, because a fill would be
// written over at once. The second kind is taken zeroed from the allocator, which hands a
// large zeroed block out as untouched pages: they cost no resident memory until something
// writes them, where a fill would touch every page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

}  // namespace rt
