// Date and time, formatting and reading numbers: the run time's helpers for forms.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/forms/forms.h"
#include "platform/runtime/errors.h"

namespace forms {
namespace {

DateTimeSource& Source() {
    static DateTimeSource source;
    return source;
}

DateTime LocalNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

int TwipsToPixels(double twips) { return int(std::floor(twips / kTwipsPerPixel + 0.5)); }

void SetDateTimeSource(DateTimeSource source) { Source() = std::move(source); }

DateTime Now() { return Source() ? Source()() : LocalNow(); }

std::string Format(double value, std::string_view pattern) {
    if (pattern.empty() || pattern.find_first_not_of('0') != std::string_view::npos)
        throw rt::RuntimeError(rt::kErrInvalidCall, "Format", "Invalid procedure call or argument");
    double whole = rt::RoundHalfEven(value);
    std::string digits = std::to_string(static_cast<long long>(std::fabs(whole)));
    if (digits.size() < pattern.size()) digits.insert(0, pattern.size() - digits.size(), '0');
    return whole < 0 ? "-" + digits : digits;
}

double Val(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, digits = true;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, digits = true;
    }
    if (!digits) return 0;
    return std::strtod(std::string(text.substr(start, i - start)).c_str(), nullptr);
}

}  // namespace forms
