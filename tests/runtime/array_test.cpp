// The platform's array: bounds, two dimensions, preserving resizes and the no-storage state.
#include "platform/runtime/array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "support/raised.h"

namespace {

using testing_support::ErrorOf;

TEST(ArrayTest, NewAndErasedArraysHoldNoStorage) {
    rt::Array<int32_t> a;
    EXPECT_FALSE(a.HasStorage());
    EXPECT_EQ(a.Data(), nullptr);
    // Without storage there are no bounds to report, so asking for one raises the same error as
    // indexing.
    EXPECT_EQ(ErrorOf([&] { a.UBound(); }), rt::kErrSubscript);
    EXPECT_EQ(ErrorOf([&] { a(0); }), rt::kErrSubscript);
    a.ReDim(1, 3);
    EXPECT_TRUE(a.HasStorage());
    a.Erase();
    EXPECT_FALSE(a.HasStorage());
    // Count answers 0 for an erased array instead of raising, unlike UBound and indexing.
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(ErrorOf([&] { a(1); }), rt::kErrSubscript);
}

TEST(ArrayTest, AccessOutsideTheBoundsRaisesSubscript) {
    // Sized takes the lower and upper bound, both inclusive: indices 1, 2 and 3 exist.
    auto a = rt::Array<int32_t>::Sized(1, 3);
    const struct {
        int64_t index;
        int32_t error;
    } cases[] = {{0, rt::kErrSubscript},
                 {1, 0},
                 {3, 0},
                 {4, rt::kErrSubscript},
                 {-1, rt::kErrSubscript},
                 {int64_t(1) << 40, rt::kErrSubscript}};
    // ErrorOf yields 0 when nothing is raised, so the entries with error 0 are the accesses that
    // must succeed. Both bounds and their outer neighbours are tried, along with a negative index
    // and one beyond 32 bits.
    for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { a(c.index) = 7; }), c.error) << c.index;
    EXPECT_EQ(ErrorOf([&] { a(1, 1); }), rt::kErrSubscript);  // a one-dimensional array has no second index
    EXPECT_EQ(ErrorOf([&] { a.UBound(2); }), rt::kErrSubscript);
    // An upper bound below the lower one is refused.
    EXPECT_EQ(ErrorOf([&] { a.ReDim(2, 1); }), rt::kErrSubscript);
}

TEST(ArrayTest, TwoDimensionsKeepTheFirstIndexFastest) {
    rt::Array<int32_t> a;
    // Bounds come in pairs, first dimension first: i runs 0 to 2 and j 1 to 2.
    a.ReDim(0, 2, 1, 2);
    for (int j = 1; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i) a(i, j) = 10 * j + i;
    // Storage order is offset = i + 3 * (j - 1). Element (1, 2) has the value 21 and sits at 1 + 3
    // = 4.
    const int32_t want[] = {10, 11, 12, 20, 21, 22};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(a.Data()[k], want[k]) << k;
    // Dimensions are numbered from 1.
    EXPECT_EQ(a.Extent(1), 3);
    EXPECT_EQ(a.Extent(2), 2);
    // First index above its bound, then second index below its bound, then too few indices: all
    // raise the same error.
    EXPECT_EQ(ErrorOf([&] { a(3, 1); }), rt::kErrSubscript);
    EXPECT_EQ(ErrorOf([&] { a(0, 0); }), rt::kErrSubscript);
    EXPECT_EQ(ErrorOf([&] { a(0); }), rt::kErrSubscript);
}

// Elements are kept by index, not by position. Moving the bounds from 1..3 to 2..4 drops element
// 1, keeps 2 and 3 under their old indices and adds a zero at 4. Extending downwards to 0..3 puts
// the new zero at the front.
TEST(ArrayTest, ReDimPreserveKeepsOverlappingElements) {
    const struct {
        int32_t lb, ub;
        std::vector<int32_t> want;  // from the new lb
    } cases[] = {
        {1, 5, {1, 2, 3, 0, 0}},
        {1, 2, {1, 2}},
        {2, 4, {2, 3, 0}},
        {0, 3, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        auto a = rt::Array<int32_t>::Sized(1, 3);
        // Each value equals its index, so an element that moved to another index is noticed.
        for (int i = 1; i <= 3; ++i) a(i) = i;
        a.ReDimPreserve(c.lb, c.ub);
        ASSERT_EQ(a.LBound(), c.lb);
        ASSERT_EQ(a.UBound(), c.ub);
        for (int32_t i = c.lb; i <= c.ub; ++i) EXPECT_EQ(a(i), c.want[std::size_t(i - c.lb)]) << c.lb << ".." << c.ub;
    }
}

TEST(ArrayTest, ShrunkThenRegrownElementsComeBackZero) {
    auto a = rt::Array<int32_t>::Sized(1, 3);
    a(3) = 9;
    a.ReDimPreserve(1, 2);
    a.ReDimPreserve(1, 3);
    // The 9 is lost on shrinking; growing again must deliver a zeroed element, not what the
    // storage held before.
    EXPECT_EQ(a(3), 0);
}

TEST(ArrayTest, TwoDimensionalPreserveGrowsOnlyTheLastDimension) {
    rt::Array<int32_t> a;
    a.ReDimPreserve(0, 256, 0, 0);  // no storage yet: sized
    a(256, 0) = 4;
    // With the first index fastest, new values of the last index add elements after the old ones:
    // (256, 0) stays at offset 256 and the added ones start at 257.
    a.ReDimPreserve(0, 256, 0, 2);
    EXPECT_EQ(a(256, 0), 4);
    EXPECT_EQ(a(256, 2), 0);
    // The first dimension must keep its bounds, even when the last one grows in the same call.
    // Changing the number of dimensions, as the next line does, is refused as well.
    EXPECT_EQ(ErrorOf([&] { a.ReDimPreserve(0, 255, 0, 3); }), rt::kErrSubscript);
    EXPECT_EQ(ErrorOf([&] { a.ReDimPreserve(1, 3); }), rt::kErrSubscript);
}

TEST(ArrayTest, CopiesAreIndependentAndCompareByBoundsAndContent) {
    auto a = rt::Array<int32_t>::Sized(1, 2);
    auto b = a;
    b(1) = 5;
    // Had the copy shared its storage, this would read 5.
    EXPECT_EQ(a(1), 0);
    EXPECT_FALSE(a == b);
    auto c = rt::Array<int32_t>::Sized(0, 1);
    EXPECT_FALSE(a == c);  // same content, other bounds
    // Holds since a still has its initial zeros: equal bounds and equal content in separate arrays
    // compare equal.
    EXPECT_TRUE(a == rt::Array<int32_t>::Sized(1, 2));
}

TEST(ArrayTest, TwoDimensionsTooLargeToHoldRaiseOutOfMemory) {
    rt::Array<uint8_t> a;
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    // 2^32 x 2^32 elements would wrap to 0 in 64 bits; each dimension is refused first.
    EXPECT_EQ(ErrorOf([&] { a.ReDim(kMin, kMax, kMin, kMax); }), rt::kErrOutOfMemory);
    // (2^32 - 1)^2 elements fit the descriptor's counts but not memory.
    EXPECT_EQ(ErrorOf([&] { a.ReDim(kMin + 1, kMax, kMin + 1, kMax); }), rt::kErrOutOfMemory);
    // A refused ReDim leaves the array unsized rather than half set up.
    EXPECT_FALSE(a.HasStorage());
}

// The descriptor as a caller that walks memory finds it: the pointer stored in the array
// variable, then the descriptor's fields.
const rt::ArrayDescriptor* DescriptorOf(const void* variable) {
    const rt::ArrayDescriptor* d;
    // Reads the pointer out of the variable's own bytes, without going through the Array
    // interface. The result is null when the array has no descriptor.
    std::memcpy(&d, variable, sizeof d);
    return d;
}

TEST(ArrayTest, TheVariableHoldsItsDescriptorThroughEveryChange) {
    rt::Array<int32_t> a;
    EXPECT_EQ(DescriptorOf(a.VariableAddress()), nullptr) << "never sized";
    a.ReDim(-2, 7);
    const rt::ArrayDescriptor* d = DescriptorOf(a.VariableAddress());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cDims, 1);
    EXPECT_EQ(d->cbElements, 4u);
    EXPECT_EQ(d->pvData, a.Data());
    // -2 to 7 inclusive is 7 + 2 + 1 = 10 elements; the lower bound is stored with its sign.
    EXPECT_EQ(d->rgsabound[0].cElements, 10u);
    EXPECT_EQ(d->rgsabound[0].lLbound, -2);
    a.ReDimPreserve(-2, 100000);  // the storage moves
    // The descriptor is looked up again after the resize instead of trusting the earlier pointer;
    // its data pointer must follow the storage. -2 to 100000 makes 100003 elements.
    d = DescriptorOf(a.VariableAddress());
    EXPECT_EQ(d->pvData, a.Data());
    EXPECT_EQ(d->rgsabound[0].cElements, 100003u);

    rt::Array<uint8_t> b;
    b.ReDim(1, 10, 0, 99);
    d = DescriptorOf(b.VariableAddress());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cDims, 2);
    EXPECT_EQ(d->cbElements, 1u);
    // Entry 0 describes the first dimension (1 to 10) and entry 1 the second (0 to 99, so 100
    // elements).
    EXPECT_EQ(d->rgsabound[0].cElements, 10u);
    EXPECT_EQ(d->rgsabound[0].lLbound, 1);
    EXPECT_EQ(d->rgsabound[1].cElements, 100u);
    EXPECT_EQ(d->rgsabound[1].lLbound, 0);

    // A copy has a descriptor of its own; a moved-from array and an erased one hold none.
    rt::Array<uint8_t> copy = b;
    // b is still alive here, so d is its current descriptor and a shared one would compare equal.
    EXPECT_NE(DescriptorOf(copy.VariableAddress()), d);
    EXPECT_EQ(DescriptorOf(copy.VariableAddress())->pvData, copy.Data());
    rt::Array<uint8_t> moved = std::move(b);
    EXPECT_EQ(DescriptorOf(moved.VariableAddress())->pvData, moved.Data());
    EXPECT_EQ(DescriptorOf(b.VariableAddress()), nullptr);  // NOLINT: the moved-from state is defined
    EXPECT_FALSE(b.HasStorage());
    moved.Erase();
    EXPECT_EQ(DescriptorOf(moved.VariableAddress()), nullptr);
    // Assigning an empty array has the same effect on the descriptor as Erase: the variable goes
    // back to null.
    copy = rt::Array<uint8_t>();
    EXPECT_EQ(DescriptorOf(copy.VariableAddress()), nullptr);
}

TEST(ArrayTest, ADimensionTooLongForTheDescriptorRaisesOutOfMemory) {
    rt::Array<uint8_t> a;
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    // One-byte elements and a single dimension: the element count alone is what exceeds the limit
    // here, with no product of dimensions involved.
    EXPECT_EQ(ErrorOf([&] { a.ReDim(kMin, kMax); }), rt::kErrOutOfMemory) << "2^32 elements";
    EXPECT_FALSE(a.HasStorage());
}

}  // namespace
