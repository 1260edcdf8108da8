/*
 * Converts between UTF-8 and UTF-16 one code point at a time, without failing on malformed input.
 * Utf16FromText advances by the length that DecodeAt reports and splits code points above U+FFFF
 * into surrogate pairs; TextFromUtf16 joins such pairs again and encodes through AppendUtf8.
 * Broken input turns into replacement characters, so it does not survive a round trip.
 */
#include "platform/runtime/text.h"

#include <cstdint>

namespace rt {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point that starts at text[i], and how many bytes it takes; a malformed or
// overlong sequence, or an encoded surrogate, is one replacement character of one byte.
char32_t DecodeAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto lead = uint8_t(text[i]);
    // The length stays 1 on each failure, so decoding resumes at the very next byte: E2 82 41
    // gives two replacement characters and then "A".
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t n;
    // least is the smallest code point that needs n bytes; C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t cp, least;
    if ((lead & 0xE0) == 0xC0) {
        n = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        return kReplacement;
    }
    if (i + n > text.size()) return kReplacement;
    for (std::size_t k = 1; k < n; ++k) {
        const auto next = uint8_t(text[i + k]);
        if ((next & 0xC0) != 0x80) return kReplacement;
        cp = cp << 6 | (next & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    length = n;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::u16string Utf16FromText(std::string_view text) {
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 needs bytes, so this one reservation is enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length;
        const char32_t cp = DecodeAt(text, i, length);
        i += length;
        if (cp < 0x10000) {
            out += char16_t(cp);
        } else {
            // U+1F600 leaves 0xF600 after the subtraction: the top bits 0x3D give D83D and the low
            // ten bits 0x200 give DE00.
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string TextFromUtf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            AppendUtf8(out, 0x10000 + (char32_t(u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            // The low half is already used; without this step it would also come out as an
            // unpaired surrogate.
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace rt
