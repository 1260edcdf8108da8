// http and https through libcurl's easy handles, driven by the worker's multi handle.
#include <mutex>

#include "net_internal.h"

namespace net::detail {

namespace {

// Bytes libcurl hands over per call: large enough that a download of megabytes takes a few
// hundred calls, not thousands.
constexpr long kReceiveBufferBytes = 256 * 1024;

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t.body.empty()) {
        // Room for the declared length at once (never past the ceiling), so that a large
        // download is not copied again each time the buffer grows.
        curl_off_t declared = -1;
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        if (declared > 0 && declared <= t.spec.limits.maxBytes) t.body.reserve(std::size_t(declared));
    }
    // A short count stops the transfer (CURLE_WRITE_ERROR).
    return t.Append(data, n) ? n : 0;
}

std::size_t OnHeader(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<Transfer*>(user)->Heard();
    return size * count;
}

template <typename T> bool Set(CURL* easy, CURLoption option, T value) {
    return curl_easy_setopt(easy, option, value) == CURLE_OK;
}

}  // namespace

void GlobalCurlInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* OpenHttp(Transfer& t) {
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    const Limits& limits = t.spec.limits;
    // Redirects stay on http(s): a server must not turn a download into a read of a local
    // file or any other protocol.
    bool ok = Set(easy, CURLOPT_URL, t.spec.location.url.c_str()) && Set(easy, CURLOPT_PROTOCOLS_STR, "http,https") &&
              Set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") && Set(easy, CURLOPT_FOLLOWLOCATION, 1L) &&
              Set(easy, CURLOPT_MAXREDIRS, long(limits.maxRedirects)) && Set(easy, CURLOPT_FAILONERROR, 1L) &&
              Set(easy, CURLOPT_NOSIGNAL, 1L) && Set(easy, CURLOPT_SSL_VERIFYPEER, 1L) &&
              Set(easy, CURLOPT_SSL_VERIFYHOST, 2L) &&
              Set(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes)) &&
              Set(easy, CURLOPT_CONNECTTIMEOUT_MS, long(limits.noDataTimeoutMs)) &&
              Set(easy, CURLOPT_WRITEFUNCTION, OnBody) && Set(easy, CURLOPT_WRITEDATA, &t) &&
              Set(easy, CURLOPT_HEADERFUNCTION, OnHeader) && Set(easy, CURLOPT_HEADERDATA, &t) &&
              Set(easy, CURLOPT_PRIVATE, &t) && Set(easy, CURLOPT_USERAGENT, "Quorl") &&
              Set(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    if (ok && !limits.trustedAuthorities.empty()) ok = Set(easy, CURLOPT_CAINFO, limits.trustedAuthorities.c_str());
    if (!ok) {
        curl_easy_cleanup(easy);
        return nullptr;
    }
    t.easy = easy;
    return easy;
}

bool HttpSucceeded(Transfer& t, CURLcode result) {
    if (result != CURLE_OK || t.tooLarge) return false;
    // FAILONERROR has turned 400 and above into errors; a final answer outside 2xx (a
    // redirect without a target, say) is no download either.
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status <= 299;
}

void CloseHttp(Transfer& t) {
    if (!t.easy) return;
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
}

}  // namespace net::detail
