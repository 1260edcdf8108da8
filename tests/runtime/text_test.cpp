// UTF-8 text and its UTF-16 form, both ways, malformed input included.
#include "platform/runtime/text.h"

#include <gtest/gtest.h>

namespace {

// Checks the conversion between UTF-8 and UTF-16 in both directions. Well-formed rows go through
// both functions; malformed ones go one way, because a replacement character no longer tells which
// bytes it stood for.
TEST(TextTest, WellFormedTextConvertsBothWays) {
    const struct {
        const char* what;
        // The row with a NUL passes its length, because a string built from the bare literal would
        // end at the NUL.
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"empty", "", u""},
        {"ASCII with a NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"Latin-1 letters", "caf\xC3\xA9 \xC3\xBF", u"caf\u00E9 \u00FF"},
        {"first character above U+00FF", "\xC4\x80", u"\u0100"},
        {"three bytes", "\xE4\xB8\xAD\xEF\xBF\xBF", u"\u4E2D\uFFFF"},
        {"outside the BMP: a surrogate pair", "\xF0\x9F\x8E\x9E\xF4\x8F\xBF\xBF", u"\U0001F39E\U0010FFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::Utf16FromText(c.utf8), c.utf16) << c.what;
        EXPECT_EQ(rt::TextFromUtf16(c.utf16), c.utf8) << c.what;
    }
}

TEST(TextTest, MalformedInputBecomesReplacementCharacters) {
    const struct {
        const char* what;
        std::string utf8;
        // Bad input is replaced byte by byte, not sequence by sequence: the cut-off E4 B8 gives
        // two U+FFFD and F4 90 80 80 gives four.
        std::u16string want;
    } fromText[] = {
        {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"cut-off sequence", "a\xE4\xB8", u"a\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead byte", "\xFF", u"\uFFFD"},
    };
    for (const auto& c : fromText) EXPECT_EQ(rt::Utf16FromText(c.utf8), c.want) << c.what;
    EXPECT_EQ(rt::TextFromUtf16(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx") << "unpaired high";
    EXPECT_EQ(rt::TextFromUtf16(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD") << "unpaired low";
}

}  // namespace
