// What a location names: a URL of a scheme we read, or a plain path.
#include <algorithm>
#include <cctype>
#include <memory>

#include "net_internal.h"
#include "platform/runtime/errors.h"

namespace net::detail {

namespace {

[[noreturn]] void Refuse(const std::string& why) {
    throw rt::RuntimeError(rt::kErrInvalidCall, "AsyncRead", "Invalid procedure call or argument: " + why);
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The scheme of "scheme://...", lower-cased; "" when the text does not start like a URL, so
// that a file name holding a colon stays a path.
std::string SchemeOf(const std::string& text) {
    const std::size_t colon = text.find("://");
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return {};
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return Lower(text.substr(0, colon));
}

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct TextDeleter {
    void operator()(char* p) const { curl_free(p); }
};

std::unique_ptr<char, TextDeleter> UrlPart(CURLU* url, CURLUPart part, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) text = nullptr;
    return std::unique_ptr<char, TextDeleter>(text);
}

std::unique_ptr<CURLU, UrlDeleter> ParseUrl(const std::string& text) {
    GlobalCurlInit();
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) Refuse("out of memory");
    if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) Refuse("not a URL: " + text);
    return url;
}

// The path of a file URL on this machine: no host, or localhost.
std::string FileUrlPath(const std::string& text) {
    auto url = ParseUrl(text);
    auto host = UrlPart(url.get(), CURLUPART_HOST, 0);
    if (host && *host.get() && Lower(host.get()) != "localhost") Refuse("a file on another machine: " + text);
    auto path = UrlPart(url.get(), CURLUPART_PATH, CURLU_URLDECODE);
    if (!path || !*path.get()) Refuse("no file named: " + text);
    return path.get();
}

}  // namespace

Location ParseLocation(const std::string& text) {
    if (text.empty()) Refuse("no location");
    Location loc;
    loc.text = text;
    const std::string scheme = SchemeOf(text);
    if (scheme.empty()) {
        loc.kind = Location::File;
        loc.path = text;
    } else if (scheme == "http" || scheme == "https") {
        ParseUrl(text);
        loc.kind = Location::Http;
        loc.url = text;
    } else if (scheme == "file") {
        loc.kind = Location::File;
        loc.path = FileUrlPath(text);
    } else {
        Refuse("a location this reader does not fetch: " + text);
    }
    // A decoded NUL would cut the path short of what was named.
    if (loc.path.find('\0') != std::string::npos || loc.url.find('\0') != std::string::npos)
        Refuse("a NUL in the location");
    return loc;
}

}  // namespace net::detail
