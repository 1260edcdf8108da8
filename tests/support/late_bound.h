// Late-bound calls of the control, made as a container's script makes them: a member by its
// name, the accessor and the arguments, through the member table's dispatch ids. Tables of
// cases are rows of these calls, not of code.
#pragma once

#include <string>
#include <vector>

#include "gif_control/ucAniGIF.h"
#include "platform/runtime/variant.h"

namespace testing_support {

struct Call {
    const char* member;
    anigif::AccessorKind kind;
    std::vector<rt::Variant> args;
};

inline Call Read(const char* member) { return {member, anigif::AccessorKind::Read, {}}; }
inline Call Write(const char* member, rt::Variant value) {
    return {member, anigif::AccessorKind::Write, {std::move(value)}};
}
inline Call ObjectWrite(const char* member, rt::Variant value) {
    return {member, anigif::AccessorKind::ObjectWrite, {std::move(value)}};
}
inline Call Method(const char* member, std::vector<rt::Variant> args = {}) {
    return {member, anigif::AccessorKind::Method, std::move(args)};
}

// Runs the call through ucAniGIF::Invoke by the dispatch id the member table gives the
// member; by-reference arguments come back in call.args. A member the table does not hold
// fails the test, so that a misspelt row cannot pass as a refused call.
rt::Variant Invoke(anigif::ucAniGIF& control, Call& call);
inline rt::Variant Invoke(anigif::ucAniGIF& control, Call&& call) { return Invoke(control, call); }

// The call as a line of script: "OffsetX = 5", "OffsetX", "Set MouseIcon = Nothing",
// "Refresh()". For failure messages.
std::string Describe(const Call& call);
std::string Describe(const rt::Variant& value);

}  // namespace testing_support
