// A value of a property or an argument passed by late binding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/runtime/array.h"
#include "platform/runtime/basic_types.h"

namespace rt {

// Base of every object that can travel in a variant (pictures, above all). A null
// ObjectRef is the null reference ("Nothing").
class Object {
public:
    virtual ~Object() = default;
    // The class name the run time reports for the object.
    virtual std::string ClassName() const = 0;
};
using ObjectRef = std::shared_ptr<Object>;

struct Empty {
    friend bool operator==(Empty, Empty) { return true; }
};

using LongArray = Array<int32_t>;
using Variant =
    std::variant<Empty, int16_t, int32_t, float, double, Bool16, std::string, ByteArray, LongArray, ObjectRef>;

// Conversions as the run time makes them: numbers convert with rounding half to even and
// overflow checks (error 6); anything that cannot convert is a type mismatch (error 13).
int16_t ToInt16(const Variant& v);
int32_t ToInt32(const Variant& v);
double ToDouble(const Variant& v);
float ToSingle(const Variant& v);
Bool16 ToBool(const Variant& v);
ByteArray ToBytes(const Variant& v);
LongArray ToLongs(const Variant& v);  // Empty gives an array that holds no storage
ObjectRef ToObject(const Variant& v);
std::string ToText(const Variant& v);

bool IsNumeric(const Variant& v);
// Equality as the property bag uses it: numbers compare by value whatever their width,
// byte arrays by content, objects by identity.
bool VariantEquals(const Variant& a, const Variant& b);

}  // namespace rt
