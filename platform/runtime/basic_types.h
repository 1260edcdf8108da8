// The scalar types of the control's interface: the 16-bit Boolean and checked conversions.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "platform/runtime/errors.h"

namespace rt {

// A 16-bit Boolean: True is -1 (all bits set), False is 0. Any non-zero value reads as true.
struct Bool16 {
    int16_t value = 0;

    constexpr Bool16() = default;
    constexpr Bool16(bool b) : value(b ? int16_t(-1) : int16_t(0)) {}  // NOLINT: implicit by design
    static constexpr Bool16 FromRaw(int16_t raw) {
        Bool16 b;
        b.value = raw;
        return b;
    }
    constexpr operator bool() const { return value != 0; }  // NOLINT
    friend constexpr bool operator==(Bool16 a, Bool16 b) { return bool(a) == bool(b); }
};
inline constexpr Bool16 kTrue{true};
inline constexpr Bool16 kFalse{false};

// Nearest whole number with halves going to the even neighbour, the rounding of every
// conversion from a floating-point value to an integer.
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// Checked narrowing: a value outside the target's range raises error 6 (overflow).
template <typename To, typename From> To CheckedInt(From v) {
    if constexpr (std::is_floating_point_v<From>) {
        if (std::isnan(v)) RaiseOverflow();
        double r = RoundHalfEven(static_cast<double>(v));
        if (r < double(std::numeric_limits<To>::min()) || r > double(std::numeric_limits<To>::max())) RaiseOverflow();
        return static_cast<To>(r);
    } else {
        if (!std::in_range<To>(v)) RaiseOverflow();
        return static_cast<To>(v);
    }
}
template <typename From> int16_t CInt16(From v) { return CheckedInt<int16_t>(v); }
template <typename From> int32_t CInt32(From v) { return CheckedInt<int32_t>(v); }

// Overflow-checked 32-bit arithmetic, for the sums and products the control must check.
inline int32_t Add32(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_add_overflow(a, b, &r)) RaiseOverflow();
    return r;
}
inline int32_t Sub32(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_sub_overflow(a, b, &r)) RaiseOverflow();
    return r;
}
inline int32_t Mul32(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_mul_overflow(a, b, &r)) RaiseOverflow();
    return r;
}

}  // namespace rt
