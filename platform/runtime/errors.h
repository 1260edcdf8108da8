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
    kErrInvalidCall = 5,
    kErrOverflow = 6,
    kErrOutOfMemory = 7,
    kErrSubscript = 9,
    kErrTypeMismatch = 13,
    kErrEndOfFile = 53,
    kErrInvalidPropertyValue = 380,
    kErrClientSiteNotAvailable = 398,
    kErrNoSuchMember = 438,
    kErrWrongArguments = 450,
    kErrControlNotFound = 730,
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
// Error 438 from `source`: an object without the property or method asked for.
[[noreturn]] void RaiseNoSuchMember(const std::string& source);
// What the GIF readers raise when the data ends: error 53 from "ReadGifFile".
[[noreturn]] void RaiseEndOfFile();

}  // namespace rt
