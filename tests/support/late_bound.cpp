/*
 * Runs a scripted call against the control and renders calls and values as text for failure
 * messages. Invoke searches the member table for the row matching the call, then hands that row's
 * dispatch id and the call's own argument vector to the control. Describing a call builds on
 * describing a value.
 */
#include "support/late_bound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace testing_support {

rt::Variant Invoke(anigif::ucAniGIF& control, Call& call) {
    // Name and kind must both match, so a Read row never serves a Write of the same name.
    for (const anigif::MemberInfo& m : anigif::ucAniGIF::Members())
        if (std::strcmp(m.name, call.member) == 0 && m.kind == call.kind)
            return control.Invoke(m.dispId, m.kind, call.args);
    // ADD_FAILURE does not stop the test, so a value must still be returned.
    ADD_FAILURE() << "the member table holds no " << Describe(call);
    return rt::Empty{};
}

std::string Describe(const rt::Variant& value) {
    std::ostringstream out;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // In the arithmetic branch, unary plus promotes a byte to int: 65 prints as 65, not as
            // A.
            if constexpr (std::is_same_v<T, rt::Empty>)
                out << "Empty";
            else if constexpr (std::is_same_v<T, rt::Bool16>)
                out << (v ? "True" : "False");
            else if constexpr (std::is_same_v<T, std::string>)
                out << '"' << v << '"';
            else if constexpr (std::is_same_v<T, rt::ObjectRef>)
                out << (v ? v->ClassName() : "Nothing");
            else if constexpr (std::is_arithmetic_v<T>)
                out << +v;
            else
                out << "(array)";
        },
        value);
    return out.str();
}

std::string Describe(const Call& call) {
    std::string line = call.member;
    switch (call.kind) {
    case anigif::AccessorKind::Read: return line;
    case anigif::AccessorKind::Write: return line + " = " + (call.args.empty() ? "?" : Describe(call.args[0]));
    case anigif::AccessorKind::ObjectWrite:
        return "Set " + line + " = " + (call.args.empty() ? "?" : Describe(call.args[0]));
    case anigif::AccessorKind::Method: break;
    }
    line += "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) line += (i ? ", " : "") + Describe(call.args[i]);
    return line + ")";
}

}  // namespace testing_support
