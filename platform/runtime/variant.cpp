#include "platform/runtime/variant.h"

#include <cmath>

namespace rt {

bool IsNumeric(const Variant& v) {
    return std::holds_alternative<int16_t>(v) || std::holds_alternative<int32_t>(v) ||
           std::holds_alternative<float>(v) || std::holds_alternative<double>(v) || std::holds_alternative<Bool16>(v) ||
           std::holds_alternative<Empty>(v);
}

double ToDouble(const Variant& v) {
    if (auto p = std::get_if<int16_t>(&v)) return *p;
    if (auto p = std::get_if<int32_t>(&v)) return *p;
    if (auto p = std::get_if<float>(&v)) return *p;
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<Bool16>(&v)) return p->value;
    if (std::holds_alternative<Empty>(v)) return 0;
    if (auto p = std::get_if<std::string>(&v)) {
        try {
            std::size_t used = 0;
            // stod stops at the first character it cannot use, so the count check below rejects
            // partly numeric text: "12abc" uses 2 of 5 characters and ends as a type mismatch.
            // Text beyond the range of double throws and ends there too, not as an overflow.
            double d = std::stod(*p, &used);
            if (used == p->size()) return d;
        } catch (const std::exception&) {
        }
    }
    RaiseTypeMismatch();
}

int16_t ToInt16(const Variant& v) { return CInt16(ToDouble(v)); }
int32_t ToInt32(const Variant& v) { return CInt32(ToDouble(v)); }
float ToSingle(const Variant& v) {
    double d = ToDouble(v);
    // Infinities and NaN skip the check and pass through; 1e39 is finite and raises.
    if (std::isfinite(d) && std::fabs(d) > 3.4028234663852886e38) RaiseOverflow();
    return float(d);
}
Bool16 ToBool(const Variant& v) { return Bool16(ToDouble(v) != 0); }

ByteArray ToBytes(const Variant& v) {
    if (auto p = std::get_if<ByteArray>(&v)) return *p;
    if (std::holds_alternative<Empty>(v)) return {};
    RaiseTypeMismatch();
}

LongArray ToLongs(const Variant& v) {
    if (auto p = std::get_if<LongArray>(&v)) return *p;
    if (std::holds_alternative<Empty>(v)) return {};
    RaiseTypeMismatch();
}

ObjectRef ToObject(const Variant& v) {
    if (auto p = std::get_if<ObjectRef>(&v)) return *p;
    RaiseTypeMismatch();
}

std::string ToText(const Variant& v) {
    if (auto p = std::get_if<std::string>(&v)) return *p;
    if (std::holds_alternative<Empty>(v)) return {};
    // Must come before the numeric branch, because IsNumeric accepts Bool16 too.
    if (auto p = std::get_if<Bool16>(&v)) return *p ? "True" : "False";
    if (IsNumeric(v)) {
        double d = ToDouble(v);
        // The bound keeps the cast within int64_t; 3.0 becomes "3".
        if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(int64_t(d));
        return std::to_string(d);
    }
    RaiseTypeMismatch();
}

bool VariantEquals(const Variant& a, const Variant& b) {
    // Text is never parsed here: "5" and the number 5 are unequal.
    if (std::holds_alternative<std::string>(a) || std::holds_alternative<std::string>(b)) return a == b;
    if (auto pa = std::get_if<ByteArray>(&a)) {
        auto pb = std::get_if<ByteArray>(&b);
        return pb && *pa == *pb;
    }
    if (auto pa = std::get_if<ObjectRef>(&a)) {
        auto pb = std::get_if<ObjectRef>(&b);
        return pb && pa->get() == pb->get();
    }
    if (auto pa = std::get_if<LongArray>(&a)) {
        auto pb = std::get_if<LongArray>(&b);
        return pb && *pa == *pb;
    }
    if (std::holds_alternative<ByteArray>(b) || std::holds_alternative<LongArray>(b) ||
        std::holds_alternative<ObjectRef>(b))
        return false;
    // Empty counts as 0, so it equals any numeric zero.
    return ToDouble(a) == ToDouble(b);
}

}  // namespace rt
