// Variants' conversions and the property bag.
#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime/property_bag.h"
#include "platform/runtime/variant.h"
#include "support/raised.h"

namespace {

using rt::Variant;

using testing_support::ErrorOf;

// Checks how a Variant converts to numbers, text and arrays, how two of them compare, and how a
// PropertyBag stores them, leaves out defaults and survives being turned into bytes and back.
// Bytes builds the arrays with a chosen lower bound, which matters because both equality and the
// bag's contents keep that bound. The bag tests go from single writes to a full round trip and
// then to damaged contents, which must raise an error instead of giving a bag.
rt::ByteArray Bytes(int32_t lb, std::initializer_list<uint8_t> values) {
    rt::ByteArray a;
    // The upper bound is inclusive, so Bytes(1, {1, 2}) runs from 1 to 2 and the loop below starts
    // at lb, not at 0.
    a.ReDim(lb, lb + int32_t(values.size()) - 1);
    int32_t i = lb;
    for (uint8_t v : values) a(i++) = v;
    return a;
}

TEST(VariantTest, NumbersConvertWithHalfToEvenAndChecks) {
    // clang-format off
    const struct {
        Variant in;
        int32_t want;  // ToInt32
        // 0 means that the conversion succeeds and want is compared; otherwise want is ignored.
        // Text has to be a number as a whole: "1.5" rounds to 2, but "12x" is a type mismatch.
        int32_t error;
    } cases[] = {
        {int16_t(-7), -7, 0},        {int32_t(70000), 70000, 0}, {2.5f, 2, 0},
        {3.5, 4, 0},                 {rt::kTrue, -1, 0},          {rt::Empty{}, 0, 0},
        {std::string("12"), 12, 0},
        {std::string("1.5"), 2, 0},
        {std::string("12x"), 0, rt::kErrTypeMismatch},
        {std::string(""), 0, rt::kErrTypeMismatch},
        {1e12, 0, rt::kErrOverflow},
        {rt::ByteArray{}, 0, rt::kErrTypeMismatch},
        {rt::ObjectRef{}, 0, rt::kErrTypeMismatch},
    };
    // clang-format on
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        if (c.error)
            EXPECT_EQ(ErrorOf([&] { rt::ToInt32(c.in); }), c.error) << "case " << k;
        else
            EXPECT_EQ(rt::ToInt32(c.in), c.want) << "case " << k;
    }
    EXPECT_EQ(ErrorOf([] { rt::ToInt16(Variant(int32_t(32768))); }), rt::kErrOverflow);
    // Rounding comes before the range check, so -32768.4 becomes -32768 and fits.
    EXPECT_EQ(rt::ToInt16(Variant(-32768.4)), -32768);
    // 1e39 is an ordinary double but lies above the largest float, about 3.4e38.
    EXPECT_EQ(ErrorOf([] { rt::ToSingle(Variant(1e39)); }), rt::kErrOverflow);
}

TEST(VariantTest, BooleansTextAndArrays) {
    EXPECT_EQ(rt::ToBool(Variant(int32_t(5))).value, -1);
    EXPECT_EQ(rt::ToBool(Variant(0.0)).value, 0);
    EXPECT_EQ(rt::ToText(Variant(int32_t(-3))), "-3");
    EXPECT_EQ(rt::ToText(Variant(rt::kTrue)), "True");
    EXPECT_EQ(rt::ToText(Variant(rt::Empty{})), "");
    // Empty converts to an array without storage, where a number such as 1 raises a type mismatch.
    EXPECT_FALSE(rt::ToBytes(Variant(rt::Empty{})).HasStorage());
    EXPECT_FALSE(rt::ToLongs(Variant(rt::Empty{})).HasStorage());
    EXPECT_TRUE(rt::ToBytes(Variant(Bytes(1, {1, 2}))) == Bytes(1, {1, 2}));
    EXPECT_EQ(ErrorOf([] { rt::ToBytes(Variant(int32_t(1))); }), rt::kErrTypeMismatch);
    EXPECT_EQ(ErrorOf([] { rt::ToObject(Variant(int32_t(1))); }), rt::kErrTypeMismatch);
}

TEST(VariantTest, EqualityComparesNumbersByValueAndArraysByContent) {
    const struct {
        // Against numbers a Boolean counts as -1 and Empty as 0. Text "1" does not equal the
        // number 1, and arrays with the same bytes differ when their lower bounds do.
        Variant a, b;
        bool equal;
    } cases[] = {
        {int16_t(50), int32_t(50), true},
        {int32_t(1), 1.0, true},
        {rt::kTrue, int32_t(-1), true},
        {rt::Empty{}, int32_t(0), true},
        {int32_t(1), int32_t(2), false},
        {std::string("a"), std::string("a"), true},
        {std::string("1"), int32_t(1), false},
        {Bytes(1, {1, 2}), Bytes(1, {1, 2}), true},
        {Bytes(1, {1, 2}), Bytes(0, {1, 2}), false},
        {Bytes(1, {1, 2}), rt::Empty{}, false},
        {rt::ObjectRef{}, rt::ObjectRef{}, true},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(rt::VariantEquals(cases[k].a, cases[k].b), cases[k].equal) << "case " << k;
        // The operands can hold different types, so each row is also compared the other way round
        // to show that order does not matter.
        EXPECT_EQ(rt::VariantEquals(cases[k].b, cases[k].a), cases[k].equal) << "case " << k << " reversed";
    }
}

TEST(PropertyBagTest, ReadGivesTheStoredValueElseTheDefault) {
    rt::PropertyBag bag;
    EXPECT_EQ(rt::ToInt32(bag.ReadProperty("Delay", int32_t(50))), 50);
    bag.WriteProperty("Delay", int32_t(70), int32_t(50));
    EXPECT_EQ(rt::ToInt32(bag.ReadProperty("Delay", int32_t(50))), 70);
    // Names are matched without regard to case.
    EXPECT_EQ(rt::ToInt32(bag.ReadProperty("DELAY", int32_t(50))), 70);
    // Without a default, a missing name reads as Empty and raises nothing.
    EXPECT_TRUE(std::holds_alternative<rt::Empty>(bag.ReadProperty("Missing")));
}

TEST(PropertyBagTest, WriteEqualToTheDefaultStoresNothing) {
    rt::PropertyBag bag;
    // The value is an int16_t and the default an int32_t; they are equal by value, so nothing is
    // stored.
    bag.WriteProperty("Loops", int16_t(0), int32_t(0));
    EXPECT_FALSE(bag.Contains("Loops"));
    bag.WriteProperty("Loops", int32_t(3), int32_t(0));
    bag.WriteProperty("LOOPS", int32_t(0), int32_t(0));  // back to the default: the old value goes
    EXPECT_FALSE(bag.Contains("loops"));
    bag.WriteProperty("Stretch", int32_t(1));  // no default: always stored
    EXPECT_TRUE(bag.Contains("stretch"));
    // The name was written as "Stretch" and is listed in lower case.
    EXPECT_EQ(bag.Names(), std::vector<std::string>({"stretch"}));
}

TEST(PropertyBagTest, ContentsRoundTripGivesBackEveryValue) {
    rt::PropertyBag bag;
    const std::vector<std::pair<std::string, Variant>> values = {
        {"Int16", int16_t(-2)},
        {"Int32", int32_t(0x12345678)},
        {"Single", 1.25f},
        {"Double", -2.5e100},
        {"Bool", rt::kTrue},
        {"Text", std::string("h\xC3\xA9llo")},
        {"EmptyText", std::string()},
        {"Bytes", Bytes(1, {0x47, 0x49, 0x46, 0, 0xFF})},
        {"ZeroBased", Bytes(0, {9})},
        {"NoBytes", rt::ByteArray{}},
        {"Nothing", rt::ObjectRef{}},
        {"Empty", rt::Empty{}},
    };
    // Written without a default so that each value is stored, Empty included; the check of Size()
    // below depends on it.
    for (const auto& [name, value] : values) bag.WriteProperty(name, value);
    rt::ByteArray contents = bag.Contents();
    ASSERT_EQ(contents.LBound(), 0);
    rt::PropertyBag back = rt::PropertyBag::FromContents({contents.Data(), contents.Count()});
    EXPECT_EQ(back.Size(), values.size());
    for (const auto& [name, value] : values) {
        // The default is a text that no entry holds, so a lost entry shows: for most rows by its
        // type, for the two text rows by its value.
        Variant got = back.ReadProperty(name, std::string("missing"));
        // The type is checked apart from the value, so a failure tells which of the two the round
        // trip changed.
        EXPECT_EQ(got.index(), value.index()) << name;
        EXPECT_TRUE(got == value) << name;
    }
    EXPECT_EQ(rt::ToBytes(back.ReadProperty("bytes")).LBound(), 1);
}

TEST(PropertyBagTest, BytesThatAreNoBagRaiseTypeMismatch) {
    rt::PropertyBag bag;
    bag.WriteProperty("Bytes", Bytes(1, {1, 2, 3}));
    rt::ByteArray contents = bag.Contents();
    std::vector<uint8_t> good(contents.Data(), contents.Data() + contents.Count());
    // Tries each proper prefix, from no bytes at all to one byte short of the whole; the complete
    // contents are left out because they are valid.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<uint8_t> part(good.begin(), good.begin() + std::ptrdiff_t(cut));
        EXPECT_EQ(ErrorOf([&] { rt::PropertyBag::FromContents(part); }), rt::kErrTypeMismatch) << "cut at " << cut;
    }
    // A two-dimensional array of 2^32 x 2^32 bytes claimed by a 20-byte payload.
    std::vector<uint8_t> huge = {'Q', 'P', 'R', 'O', 'P',  'B',  'A', 'G', 1,  0, 0, 0, 1, 0, 0, 0, 1,
                                 0,   0,   0,   'b', 0x11, 0x20, 0,   0,   20, 0, 0, 0, 2, 0, 0, 0};
    // Each pass adds the bounds of one dimension. 2^32 times 2^32 is 2^64, which wraps to 0 in
    // 64-bit arithmetic, so a size multiplied out without a check would look small enough for the
    // payload.
    for (int d = 0; d < 2; ++d) huge.insert(huge.end(), {0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_EQ(ErrorOf([&] { rt::PropertyBag::FromContents(huge); }), rt::kErrTypeMismatch);
    std::vector<uint8_t> bad = good;
    // All the other bytes stay valid, so the error can come from the first byte alone.
    bad[0] = 'X';
    EXPECT_EQ(ErrorOf([&] { rt::PropertyBag::FromContents(bad); }), rt::kErrTypeMismatch);
}

}  // namespace
