/*
 * Builds the run-time error exception and throws it from one helper per common error, so that each
 * number keeps a single wording.
 */
#include "platform/runtime/errors.h"

namespace rt {

// The base class is constructed first, so it reads description before the move empties it; number
// 6 with "Overflow" gives "run-time error 6: Overflow".
RuntimeError::RuntimeError(int32_t number, std::string source, std::string description)
    : std::runtime_error("run-time error " + std::to_string(number) + ": " + description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

void RaiseOverflow() { throw RuntimeError(kErrOverflow, "", "Overflow"); }
void RaiseSubscript() { throw RuntimeError(kErrSubscript, "", "Subscript out of range"); }
void RaiseTypeMismatch() { throw RuntimeError(kErrTypeMismatch, "", "Type mismatch"); }
void RaiseInvalidPropertyValue(const std::string& member) {
    throw RuntimeError(kErrInvalidPropertyValue, member, "Invalid property value");
}
void RaiseNoSuchMember(const std::string& source) {
    throw RuntimeError(kErrNoSuchMember, source, "Object doesn't support this property or method");
}
void RaiseEndOfFile() { throw RuntimeError(kErrEndOfFile, "ReadGifFile", "End of File"); }

}  // namespace rt
