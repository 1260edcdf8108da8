// The platform's array: lower bounds, one or two dimensions, and a "holds no storage" state.
//
// The control tests whether an array holds storage (never sized, or erased), copies by
// bounds and indexes from the bounds it was sized with, so arrays carry their bounds instead
// of every caller doing index arithmetic. Two-dimensional arrays keep the first index
// fastest in memory: the entries of one column (one value of the second index) lie together.
// Every indexed access is checked and raises error 9 outside the bounds.
//
// Like the desktop platform's arrays, an array variable holds a pointer to the array's
// descriptor, nullptr while it holds no storage. Code that walks memory as the platform's
// callers do (take the variable's address, read the pointer stored there, read the
// descriptor) finds the layout below.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/runtime/errors.h"

namespace rt {

// One dimension of an array: its element count and lower bound.
struct ArrayBound {
    uint32_t cElements;
    int32_t lLbound;
};

// The array descriptor in this platform's 64-bit layout: a fixed part of 24 bytes (the data
// pointer is aligned to 8, after 4 bytes of padding), then one bound per dimension, in the
// order of the dimensions. Arrays here have one or two dimensions; the descriptor of a
// two-dimensional array is 40 bytes long.
struct ArrayDescriptor {
    uint16_t cDims;       // +0
    uint16_t fFeatures;   // +2, always 0 here
    uint32_t cbElements;  // +4, bytes per element
    uint32_t cLocks;      // +8, always 0 here
    void* pvData;         // +16, the first element
    ArrayBound rgsabound[2];
};
inline constexpr std::size_t kArrayDescriptorFixedBytes = 24;
inline constexpr std::size_t kArrayBoundBytes = 8;
static_assert(offsetof(ArrayDescriptor, pvData) == 16 && offsetof(ArrayDescriptor, rgsabound) == 24 &&
              sizeof(ArrayBound) == kArrayBoundBytes && sizeof(ArrayDescriptor) == 40);

template <typename T> class Array {
public:
    Array() = default;
    Array(const Array& other) : data_(other.data_), dims_(other.dims_), b_{other.b_[0], other.b_[1]} { sync(); }
    Array(Array&& other) noexcept : data_(std::move(other.data_)), dims_(other.dims_), b_{other.b_[0], other.b_[1]} {
        sync();
        other.reset();
    }
    Array& operator=(const Array& other) {
        if (this != &other) {
            data_ = other.data_;
            dims_ = other.dims_;
            b_[0] = other.b_[0];
            b_[1] = other.b_[1];
            sync();
        }
        return *this;
    }
    Array& operator=(Array&& other) noexcept {
        if (this != &other) {
            data_ = std::move(other.data_);
            dims_ = other.dims_;
            b_[0] = other.b_[0];
            b_[1] = other.b_[1];
            sync();
            other.reset();
        }
        return *this;
    }

    // A one-dimensional array sized lb..ub, every element value-initialised.
    static Array Sized(int32_t lb, int32_t ub) {
        Array a;
        a.ReDim(lb, ub);
        return a;
    }

    // A one-dimensional array that takes over `elements`, the first at index lb; no storage
    // when `elements` is empty. Nothing is copied.
    static Array Adopt(std::vector<T>&& elements, int32_t lb) {
        Array a;
        if (elements.empty()) return a;
        if (elements.size() > std::size_t(INT32_MAX) || int64_t(lb) + int64_t(elements.size()) - 1 > INT32_MAX)
            RaiseSubscript();
        a.data_ = std::move(elements);
        a.dims_ = 1;
        a.b_[0] = {lb, int32_t(int64_t(lb) + int64_t(a.data_.size()) - 1)};
        return a;
    }

    bool HasStorage() const { return dims_ != 0; }
    int Dims() const { return dims_; }
    std::size_t Count() const { return data_.size(); }

    int32_t LBound(int dim = 1) const { return bound(dim).lb; }
    int32_t UBound(int dim = 1) const { return bound(dim).ub; }
    // Number of elements along a dimension.
    int64_t Extent(int dim = 1) const { return int64_t(bound(dim).ub) - bound(dim).lb + 1; }

    // Sizes anew; the old content is dropped and every element is zero.
    void ReDim(int32_t lb, int32_t ub) {
        Bounds b = checked(lb, ub);
        std::vector<T> fresh;
        allocate(fresh, std::size_t(b.count()));
        data_.swap(fresh);
        dims_ = 1;
        b_[0] = b;
        b_[1] = {};
        sync();
    }
    // Sizes anew keeping the elements whose indices stay within the new bounds.
    void ReDimPreserve(int32_t lb, int32_t ub) {
        if (dims_ == 2) RaiseSubscript();
        Bounds nb = checked(lb, ub);
        if (dims_ == 1 && lb == b_[0].lb) {
            // Same lower bound: grow or cut in place, so that an array grown one element at
            // a time costs amortised constant time per element, not a copy of the whole.
            allocate(data_, std::size_t(nb.count()));
            b_[0] = nb;
            sync();
            return;
        }
        std::vector<T> fresh;
        allocate(fresh, std::size_t(nb.count()));
        if (dims_ == 1) {
            for (int64_t i = std::max<int64_t>(lb, b_[0].lb); i <= std::min<int64_t>(ub, b_[0].ub); ++i)
                fresh[std::size_t(i - lb)] = std::move(data_[std::size_t(i - b_[0].lb)]);
        }
        data_.swap(fresh);
        dims_ = 1;
        b_[0] = nb;
        sync();
    }
    void ReDim(int32_t lb1, int32_t ub1, int32_t lb2, int32_t ub2) {
        Bounds b1 = checked(lb1, ub1), b2 = checked(lb2, ub2);
        std::vector<T> fresh;
        allocate(fresh, product(b1, b2));
        data_.swap(fresh);
        dims_ = 2;
        b_[0] = b1;
        b_[1] = b2;
        sync();
    }
    // Two dimensions: only the last dimension's upper bound may change, as on the platform.
    void ReDimPreserve(int32_t lb1, int32_t ub1, int32_t lb2, int32_t ub2) {
        if (dims_ == 0) {
            ReDim(lb1, ub1, lb2, ub2);
            return;
        }
        if (dims_ != 2 || lb1 != b_[0].lb || ub1 != b_[0].ub || lb2 != b_[1].lb) RaiseSubscript();
        Bounds b2 = checked(lb2, ub2);
        allocate(data_, product(b_[0], b2));
        b_[1] = b2;
        sync();
    }
    // Back to "holds no storage".
    void Erase() {
        std::vector<T>().swap(data_);
        reset();
    }

    // The address of the array variable, where the pointer to its descriptor lies (nullptr
    // while the array holds no storage). Valid while the array lives; the descriptor it
    // leads to is valid until the array is next sized, erased or assigned.
    const void* VariableAddress() const { return &descriptor_; }

    T& operator()(int64_t i) { return data_[offset(i)]; }
    const T& operator()(int64_t i) const { return data_[offset(i)]; }
    T& operator()(int64_t i, int64_t j) { return data_[offset(i, j)]; }
    const T& operator()(int64_t i, int64_t j) const { return data_[offset(i, j)]; }

    // The elements in memory order; nullptr without storage.
    T* Data() { return dims_ ? data_.data() : nullptr; }
    const T* Data() const { return dims_ ? data_.data() : nullptr; }
    // Pointer to element i of a one-dimensional array, checked like an access.
    T* Ptr(int64_t i) { return &data_[offset(i)]; }
    const T* Ptr(int64_t i) const { return &data_[offset(i)]; }

    friend bool operator==(const Array& a, const Array& b) {
        return a.dims_ == b.dims_ && a.b_[0] == b.b_[0] && a.b_[1] == b.b_[1] && a.data_ == b.data_;
    }

private:
    struct Bounds {
        int32_t lb = 0, ub = -1;
        int64_t count() const { return int64_t(ub) - lb + 1; }
        friend bool operator==(const Bounds&, const Bounds&) = default;
    };

    [[noreturn]] static void OutOfMemory() { throw RuntimeError(kErrOutOfMemory, "", "Out of memory"); }
    static Bounds checked(int32_t lb, int32_t ub) {
        if (ub < lb) RaiseSubscript();
        // The descriptor counts a dimension's elements in 32 bits.
        if (uint64_t(int64_t(ub) - lb) + 1 > UINT32_MAX) OutOfMemory();
        return {lb, ub};
    }
    // Elements of a two-dimensional array; a count that does not fit cannot be allocated,
    // and must not wrap round to a small one that the bounds would then overrun.
    static std::size_t product(const Bounds& b1, const Bounds& b2) {
        std::size_t n;
        if (__builtin_mul_overflow(std::size_t(b1.count()), std::size_t(b2.count()), &n)) OutOfMemory();
        return n;
    }
    static void allocate(std::vector<T>& v, std::size_t n) {
        try {
            v.resize(n);
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        } catch (const std::length_error&) {
            OutOfMemory();
        }
    }
    const Bounds& bound(int dim) const {
        if (dim < 1 || dim > dims_) RaiseSubscript();
        return b_[dim - 1];
    }
    std::size_t offset(int64_t i) const {
        if (dims_ != 1 || i < b_[0].lb || i > b_[0].ub) RaiseSubscript();
        return std::size_t(i - b_[0].lb);
    }
    std::size_t offset(int64_t i, int64_t j) const {
        if (dims_ != 2 || i < b_[0].lb || i > b_[0].ub || j < b_[1].lb || j > b_[1].ub) RaiseSubscript();
        return std::size_t(i - b_[0].lb) + std::size_t(j - b_[1].lb) * std::size_t(b_[0].count());
    }

    void reset() {
        dims_ = 0;
        b_[0] = b_[1] = {};
        sync();
    }
    // Brings the descriptor in line with the bounds and the storage.
    void sync() {
        if (dims_ == 0) {
            descriptor_ = nullptr;
            return;
        }
        own_ = ArrayDescriptor{uint16_t(dims_), 0, uint32_t(sizeof(T)), 0, data_.data(), {}};
        for (int d = 0; d < dims_; ++d) own_.rgsabound[d] = {uint32_t(b_[d].count()), b_[d].lb};
        descriptor_ = &own_;
    }

    ArrayDescriptor* descriptor_ = nullptr;  // what the array variable holds
    ArrayDescriptor own_{};
    std::vector<T> data_;
    int dims_ = 0;
    Bounds b_[2]{};
};

using ByteArray = Array<uint8_t>;

}  // namespace rt
