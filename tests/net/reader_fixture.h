// A reader whose notifications the test records, a loopback server, and a cache folder of
// the test's own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/net/net.h"
#include "support/http_server.h"
#include "support/pump.h"
#include "support/temp_cache_home.h"

namespace net_tests {

using testing_support::HttpServer;
using testing_support::PumpUntil;

// Plain copies of a notification's values, so a test can check them after the handler has
// returned.
struct Heard {
    std::string kind;  // "progress" or "complete"
    std::string name;
    int32_t status = 0;
    int32_t bytesMax = 0;
    std::vector<uint8_t> bytes;
    int32_t lbound = 0;
    bool hasStorage = false;
};

// Starts 3, 10, 17 and wraps at 256, so index 37 holds 6. The sequence repeats only after 256
// bytes, so lost or shifted bytes usually show up in a comparison.
inline std::vector<uint8_t> Pattern(std::size_t n) {
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

class NetReader : public ::testing::Test {
protected:
    void TearDown() override {
        // The reader goes first because its handlers write into this fixture. The limits are set
        // through a free function and would otherwise carry over into the next test.
        reader_.reset();
        net::SetLimits({});
        user::DoEvents();  // what the reader left queued is dropped unseen
    }

    net::AsyncReader& Reader() {
        // Built on first use, so a test that calls DestroyReader() gets a new reader with its next
        // Read().
        if (!reader_)
            reader_ = std::make_unique<net::AsyncReader>(
                [this](rt::AsyncProperty& p) {
                    Record("progress", p);
                    // Cancels from inside the handler, after recording, so the failure itself is
                    // still in heard.
                    if (cancelOnFailure && p.StatusCode == rt::kAsyncStatusFailed) reader_->Cancel(p.PropertyName);
                },
                [this](rt::AsyncProperty& p) { Record("complete", p); });
        return *reader_;
    }
    void DestroyReader() { reader_.reset(); }

    void Read(const std::string& location, int32_t options = 0, const std::string& name = "remoteGIF") {
        Reader().Start(location, rt::kAsyncTypeByteArray, name, options);
    }
    // Waits for the completion of the read; false when none came in time.
    bool Completed(int timeoutMs = 10000) {
        // Counts every completion still in heard. A test that reads again has to clear heard
        // first, or this returns true at once for the earlier read.
        return PumpUntil([&] { return Completions() > 0; }, timeoutMs);
    }
    int Completions() const {
        int n = 0;
        for (const Heard& h : heard)
            if (h.kind == "complete") ++n;
        return n;
    }
    const Heard& LastCompletion() const {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it)
            if (it->kind == "complete") return *it;
        // The default status 0 is also what a failed read reports, so a test asserts Completed()
        // before it trusts this result.
        static const Heard none;
        return none;
    }
    std::vector<int32_t> ProgressStatuses() const {
        std::vector<int32_t> s;
        for (const Heard& h : heard)
            if (h.kind == "progress") s.push_back(h.status);
        return s;
    }
    static void Lower(int64_t noDataTimeoutMs, int64_t maxBytes = net::Limits{}.maxBytes) {
        // Starts from the defaults and replaces all limits, so trusted authorities set earlier are
        // dropped as well.
        net::Limits limits;
        limits.noDataTimeoutMs = noDataTimeoutMs;
        limits.maxBytes = maxBytes;
        net::SetLimits(limits);
    }
    std::string TempPath(const std::string& name) const { return cacheHome_.Path(name); }

    std::vector<Heard> heard;
    bool cancelOnFailure = false;
    HttpServer server;

private:
    void Record(const char* kind, rt::AsyncProperty& p) {
        Heard h;
        h.kind = kind;
        h.name = p.PropertyName;
        h.status = p.StatusCode;
        h.bytesMax = p.BytesMax;
        h.hasStorage = p.Value.HasStorage();
        // A failed read completes without storage; its bytes stay empty and its lower bound 0.
        if (h.hasStorage) {
            h.lbound = p.Value.LBound();
            h.bytes.assign(p.Value.Data(), p.Value.Data() + p.Value.Count());
        }
        heard.push_back(std::move(h));
    }

    testing_support::TempCacheHome cacheHome_;  // also where the tests' files go
    std::unique_ptr<net::AsyncReader> reader_;
};

}  // namespace net_tests
