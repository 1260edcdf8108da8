// Run-time errors: the one exception type that the platform and the control raise.
//
// "Trap errors locally, clear them and return" is a try/catch at that place; an error that is
// not trapped reaches the caller of the member, as on the desktop platform.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rt {

// Error numbers the code raises or tests for.
enum ErrorNumber : int32_t {
    kErrOverflow = 6,
    kErrSubscript = 9,
    kErrDivisionByZero = 11,
    kErrTypeMismatch = 13,
    kErrEndOfFile = 53,
    kErrInvalidCall = 5,
    kErrObjectRequired = 424,
    kErrNotSupported = 445,
    kErrHost = 50000,  // a failing host member; the test host raises it on request
};

class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int32_t number, std::string source, std::string description);

    int32_t number() const noexcept { return number_; }
    const std::string& source() const noexcept { return source_; }
    const std::string& description() const noexcept { return description_; }

private:
    int32_t number_;
    std::string source_;
    std::string description_;
};

[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseSubscript();
[[noreturn]] void RaiseTypeMismatch();
// Error 380 from `member`: a value the property does not take.
[[noreturn]] void RaiseInvalidPropertyValue(const std::string& member);
// What the GIF readers raise when the data ends: error 53 from "ReadGifFile".
[[noreturn]] void RaiseEndOfFile();
// A member whose behaviour this build does not provide.
[[noreturn]] void RaiseNotSupported(const std::string& member);

}  // namespace rt
