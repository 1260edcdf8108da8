// What a location names: the kind of read and the file's path, or a refusal.
#include <gtest/gtest.h>

#include "net_internal.h"
#include "support/raised.h"

namespace {

using net::detail::Location;
using testing_support::ErrorOf;

// The last three rows fix what stays a path: an escape in a plain path, a colon after a slash, and
// a colon with no slashes behind it.
TEST(Location, NamesAUrlOrAFile) {
    const struct {
        const char* text;
        Location::Kind kind;
        const char* path;  // File
    } cases[] = {
        {"http://127.0.0.1:8080/a.gif", Location::Http, ""},
        {"HTTPS://example.org/a.gif?x=1", Location::Http, ""},
        {"file:///tmp/a%20b.gif", Location::File, "/tmp/a b.gif"},
        {"file://localhost/tmp/a.gif", Location::File, "/tmp/a.gif"},
        {"/tmp/a%20b.gif", Location::File, "/tmp/a%20b.gif"},  // a path is taken as it is
        {"pictures/a:b.gif", Location::File, "pictures/a:b.gif"},
        {"C:pictures", Location::File, "C:pictures"},
    };
    for (const auto& c : cases) {
        const Location loc = net::detail::ParseLocation(c.text);
        EXPECT_EQ(loc.kind, c.kind) << c.text;
        EXPECT_EQ(loc.text, c.text);
        EXPECT_EQ(loc.kind == Location::File ? loc.path : loc.url, c.kind == Location::File ? c.path : c.text);
    }
}

TEST(Location, RefusesWhatItCannotRead) {
    // Refused are an empty text, unsupported schemes, a file host other than localhost, an escape
    // for a zero byte and a space in a host.
    for (const char* text : {"", "ftp://example.org/a.gif", "gopher://example.org/", "file://elsewhere/tmp/a.gif",
                             "file:///tmp/a%00b.gif", "http://exa mple.org/a.gif"})
        EXPECT_EQ(ErrorOf([&] { net::detail::ParseLocation(text); }), rt::kErrInvalidCall) << text;
}

}  // namespace
