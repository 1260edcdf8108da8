// Run-time errors, the 16-bit Boolean and the checked conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/runtime/basic_types.h"
#include "platform/runtime/errors.h"
#include "support/raised.h"

namespace {

using testing_support::ErrorOf;
using testing_support::RaisedBy;

// Checks run-time errors, the 16-bit Boolean and the conversions and arithmetic that raise
// overflow. RaisedBy and ErrorOf run a callable and turn what it raises into a value, so an
// expected failure can be compared like an ordinary result. ErrorOf gives 0 when nothing is
// raised. The tests share no state and can run in any order.
TEST(RuntimeErrorTest, RaisersCarryNumberSourceAndDescription) {
    const struct {
        std::function<void()> raise;
        int32_t number;
        const char* source;
        const char* description;
    } cases[] = {
        {rt::RaiseOverflow, rt::kErrOverflow, "", "Overflow"},
        {rt::RaiseSubscript, rt::kErrSubscript, "", "Subscript out of range"},
        {rt::RaiseTypeMismatch, rt::kErrTypeMismatch, "", "Type mismatch"},
        {rt::RaiseEndOfFile, rt::kErrEndOfFile, "ReadGifFile", "End of File"},
    };
    for (const auto& c : cases) {
        const auto e = RaisedBy(c.raise);
        // Ends the test here when nothing was raised, since the lines below dereference e.
        ASSERT_TRUE(e) << "nothing raised for " << c.number;
        EXPECT_EQ(e->number(), c.number);
        EXPECT_EQ(e->source(), c.source);
        EXPECT_EQ(e->description(), c.description);
        EXPECT_NE(std::string(e->what()).find(std::to_string(c.number)), std::string::npos);
    }
}

TEST(Bool16Test, TrueIsAllBitsSetAndAnyNonZeroReadsTrue) {
    EXPECT_EQ(rt::kTrue.value, -1);
    EXPECT_EQ(rt::kFalse.value, 0);
    EXPECT_EQ(rt::Bool16(true).value, -1);
    EXPECT_TRUE(bool(rt::Bool16::FromRaw(1)));
    // Equality goes by truth and not by the stored bits: raw 1 equals kTrue although kTrue holds
    // -1.
    EXPECT_TRUE(rt::Bool16::FromRaw(1) == rt::kTrue);
    EXPECT_FALSE(bool(rt::Bool16()));
    static_assert(sizeof(rt::Bool16) == 2);
}

TEST(CheckedIntTest, RoundsHalfToEvenAndRaisesOverflowOutOfRange) {
    // clang-format off
    const struct {
        // The range is checked after rounding. 32767.4 rounds to 32767 and fits 16 bits, while
        // 32767.5 is a tie that goes to the even 32768 and overflows; -32768.5 goes to -32768 and
        // still fits.
        double in;
        int32_t want16;  // 0 with overflow16
        bool overflow16;
        int32_t want32;
        bool overflow32;
    } cases[] = {
        {0.5, 0, false, 0, false},         {1.5, 2, false, 2, false},        {2.5, 2, false, 2, false},
        {-0.5, 0, false, 0, false},        {-1.5, -2, false, -2, false},     {-2.5, -2, false, -2, false},
        {2.4999, 2, false, 2, false},      {32767.4, 32767, false, 32767, false},
        {32767.5, 0, true, 32768, false},  {-32768.5, -32768, false, -32768, false},
        {-32769, 0, true, -32769, false},  {2147483647.0, 0, true, 2147483647, false},
        {2147483647.5, 0, true, 0, true},  {-2147483648.5, 0, true, -2147483647 - 1, false},
        {std::nan(""), 0, true, 0, true},  {std::numeric_limits<double>::infinity(), 0, true, 0, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        if (c.overflow16)
            EXPECT_EQ(ErrorOf([&] { rt::CInt16(c.in); }), rt::kErrOverflow) << c.in;
        else
            EXPECT_EQ(rt::CInt16(c.in), c.want16) << c.in;
        if (c.overflow32)
            EXPECT_EQ(ErrorOf([&] { rt::CInt32(c.in); }), rt::kErrOverflow) << c.in;
        else
            EXPECT_EQ(rt::CInt32(c.in), c.want32) << c.in;
    }
}

TEST(CheckedIntTest, IntegersNarrowOnlyWithinRange) {
    EXPECT_EQ(rt::CInt16(int32_t(-32768)), -32768);
    EXPECT_EQ(ErrorOf([] { rt::CInt16(int32_t(32768)); }), rt::kErrOverflow);
    EXPECT_EQ(ErrorOf([] { rt::CInt32(int64_t(1) << 31); }), rt::kErrOverflow);
    // As a signed number these bits would be -2147483648, so the check has to look at the unsigned
    // value, 2147483648, which is one above the largest int32_t.
    EXPECT_EQ(ErrorOf([] { rt::CInt32(uint32_t(0x80000000u)); }), rt::kErrOverflow);
    EXPECT_EQ(rt::CInt32(uint32_t(0x7FFFFFFF)), 0x7FFFFFFF);
}

TEST(CheckedIntTest, ArithmeticRaisesOverflow) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(ErrorOf([] { rt::Add32(kMax, 1); }), rt::kErrOverflow);
    EXPECT_EQ(ErrorOf([] { rt::Sub32(kMin, 1); }), rt::kErrOverflow);
    // 65536 * 32768 is 2^31, one more than kMax. The negated product further down is exactly kMin
    // and must not raise.
    EXPECT_EQ(ErrorOf([] { rt::Mul32(65536, 32768); }), rt::kErrOverflow);
    EXPECT_EQ(rt::Add32(kMax - 1, 1), kMax);
    EXPECT_EQ(rt::Mul32(-65536, 32768), kMin);
}

}  // namespace
