// Text of the control's interface and its UTF-16 form.
//
// Texts travel as std::string holding UTF-8. The run time's own strings are UTF-16, and the
// control asks questions of their code units (is every character a single byte in the
// ANSI code page?), so the two conversions live here. Malformed input never fails: each
// byte of a broken UTF-8 sequence, and each unpaired surrogate, becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace rt {

std::u16string Utf16FromText(std::string_view text);
std::string TextFromUtf16(std::u16string_view units);

}  // namespace rt
