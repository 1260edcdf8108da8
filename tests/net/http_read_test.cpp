// Reads over HTTP from a server on the loopback interface: what arrives, when it arrives, and
// every way the network or a hostile server can make a read fail.
#include <gtest/gtest.h>

#include <cstdio>

#include "net/reader_fixture.h"
#include "support/raised.h"

namespace net_tests {
namespace {

using testing_support::ErrorOf;

TEST_F(NetReader, DownloadArrivesWholeAfterProgressAndNeverInsideStart) {
    const std::vector<uint8_t> body = Pattern(300000);
    server.Route("/a.gif", HttpServer::Body(body));
    Read(server.Url("/a.gif"));
    // The report is posted from the worker; it runs only when the loop runs.
    ASSERT_TRUE(user::WaitForPostedMessage(10000));
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(Completed());
    ASSERT_EQ(Completions(), 1);
    const Heard& done = heard.back();
    EXPECT_EQ(done.kind, "complete");
    EXPECT_EQ(done.name, "remoteGIF");
    EXPECT_EQ(done.status, rt::kAsyncStatusComplete);
    EXPECT_EQ(done.bytesMax, int32_t(body.size()));
    EXPECT_EQ(done.lbound, 0);
    EXPECT_EQ(done.bytes, body);
    // Progress came first, each with the bytes received so far.
    const std::vector<int32_t> progress = ProgressStatuses();
    ASSERT_FALSE(progress.empty());
    for (int32_t s : progress) EXPECT_EQ(s, rt::kAsyncStatusReceiving);
    EXPECT_FALSE(Reader().Pending("remoteGIF"));
}

TEST_F(NetReader, StartRefusesWhatItCannotRead) {
    const struct {
        const char* location;
        int32_t type;
    } cases[] = {
        {"", rt::kAsyncTypeByteArray},
        {"ftp://127.0.0.1/a.gif", rt::kAsyncTypeByteArray},
        {"file://elsewhere/a.gif", rt::kAsyncTypeByteArray},
        {"http://[::1/a.gif", rt::kAsyncTypeByteArray},
        {"http://127.0.0.1/a.gif", 1},  // a read type other than byte array
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { Reader().Start(c.location, c.type, "remoteGIF", 0); }), rt::kErrInvalidCall)
            << c.location;
        EXPECT_FALSE(Reader().Pending("remoteGIF")) << c.location;
    }
}

TEST_F(NetReader, RedirectsAreFollowedToTheResource) {
    const std::vector<uint8_t> body = Pattern(1000);
    server.Route("/old.gif", HttpServer::Redirect("/hop.gif"));
    server.Route("/hop.gif", HttpServer::Redirect(server.Url("/new.gif")));
    server.Route("/new.gif", HttpServer::Body(body));
    Read(server.Url("/old.gif"));
    ASSERT_TRUE(Completed());
    EXPECT_EQ(LastCompletion().status, rt::kAsyncStatusComplete);
    EXPECT_EQ(LastCompletion().bytes, body);
}

TEST_F(NetReader, ABodyLongerThanItsDeclaredLengthIsCutToThatLength) {
    const std::vector<uint8_t> body = Pattern(5000);
    server.Route("/long.gif", [body](HttpServer::Exchange& x) {
        x.Send("HTTP/1.1 200 OK\r\nContent-Length: 4000\r\nConnection: close\r\n\r\n");
        x.Send(body);
    });
    Read(server.Url("/long.gif"));
    ASSERT_TRUE(Completed());
    EXPECT_EQ(LastCompletion().status, rt::kAsyncStatusComplete);
    EXPECT_EQ(LastCompletion().bytes, std::vector<uint8_t>(body.begin(), body.begin() + 4000));
}

// Every failure: a progress of status 0, then (the test's handler does not cancel) a
// completion of status 0 without bytes.
struct FailureCase {
    const char* name;
    HttpServer::Handler handler;
    int64_t noDataTimeoutMs;
    int64_t maxBytes;
};

std::string StalledHead() { return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nGIF89a"; }

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ReadFailure : public NetReader, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReadFailure, ReportsStatusZeroThenAnEmptyCompletion) {
    const FailureCase& c = GetParam();
    Lower(c.noDataTimeoutMs, c.maxBytes);
    server.Route("/x.gif", c.handler);
    server.Route("/loop.gif", HttpServer::Redirect("/loop.gif"));
    Read(server.Url("/x.gif"));
    ASSERT_TRUE(Completed());
    EXPECT_EQ(ProgressStatuses().back(), rt::kAsyncStatusFailed);
    ASSERT_EQ(Completions(), 1);
    EXPECT_EQ(LastCompletion().status, rt::kAsyncStatusFailed);
    EXPECT_EQ(LastCompletion().bytesMax, 0);
    EXPECT_FALSE(LastCompletion().hasStorage);
}

constexpr int64_t kCeiling = int64_t(256) << 20;
constexpr int64_t kPatient = 60000;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Http, ReadFailure, ::testing::Values(
    FailureCase{"NotFound", HttpServer::Status(404), kPatient, kCeiling},
    FailureCase{"ServerError", HttpServer::Status(503), kPatient, kCeiling},
    FailureCase{"RedirectWithoutTarget", HttpServer::Status(301), kPatient, kCeiling},
    FailureCase{"CutHalfWay", HttpServer::CutShort(Pattern(20000), 10000), kPatient, kCeiling},
    FailureCase{"SilentAfterHeaders", HttpServer::Stall(StalledHead()), 300, kCeiling},
    FailureCase{"SilentFromTheStart", HttpServer::Stall(""), 300, kCeiling},
    FailureCase{"LongerThanTheCeiling", HttpServer::Body(Pattern(70000)), kPatient, 69999},
    FailureCase{"EndlessBody", HttpServer::Endless(), kPatient, 1 << 20},
    // Refused on its declared length at once: no waiting for a body that never comes.
    FailureCase{"ClaimsAHugeLength", HttpServer::Stall(
        "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\nConnection: close\r\n\r\nGIF89a"), kPatient, kCeiling},
    FailureCase{"TooManyRedirects", HttpServer::Redirect("/loop.gif"), kPatient, kCeiling},
    // A server may not turn a download into a read of a local file.
    FailureCase{"RedirectToAFile", HttpServer::Redirect("file:///etc/hostname"), kPatient, kCeiling}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(NetReader, RefusedConnectionAndUnknownHostFail) {
    HttpServer gone;
    const std::string refused = gone.Url("/a.gif");
    gone.Stop();
    Lower(5000);
    for (const std::string& location : {refused, std::string("http://unknown-host.invalid/a.gif")}) {
        heard.clear();
        Read(location);
        ASSERT_TRUE(Completed()) << location;
        EXPECT_EQ(ProgressStatuses().back(), rt::kAsyncStatusFailed) << location;
        EXPECT_EQ(LastCompletion().status, rt::kAsyncStatusFailed) << location;
    }
}

TEST_F(NetReader, AHandlerThatCancelsOnFailureHearsNoCompletion) {
    cancelOnFailure = true;
    server.Route("/x.gif", HttpServer::Status(404));
    Read(server.Url("/x.gif"));
    ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }));
    // One more message for the read would have been queued behind it by now if it were sent.
    user::DoEvents();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].status, rt::kAsyncStatusFailed);
    EXPECT_FALSE(Reader().Pending("remoteGIF"));
}

TEST_F(NetReader, ASecondReadOfTheSameNameCancelsTheFirst) {
    server.Route("/stalled.gif", HttpServer::Stall(StalledHead()));
    server.Route("/b.gif", HttpServer::Body(Pattern(100)));
    Read(server.Url("/stalled.gif"));
    ASSERT_TRUE(PumpUntil([&] { return server.Requests("/stalled.gif") == 1; }));
    Read(server.Url("/b.gif"));
    ASSERT_TRUE(Completed());
    EXPECT_EQ(LastCompletion().bytes, Pattern(100));
    EXPECT_EQ(Completions(), 1);
    // The first read's connection was closed, not left to time out.
    EXPECT_TRUE(server.WaitForNoConnections(10000));
}

TEST_F(NetReader, ReadsOfOtherNamesRunSideBySide) {
    server.Route("/a.gif", HttpServer::Body(Pattern(10)));
    server.Route("/b.gif", HttpServer::Body(Pattern(20)));
    Read(server.Url("/a.gif"), 0, "first");
    Read(server.Url("/b.gif"), 0, "second");
    ASSERT_TRUE(PumpUntil([&] { return Completions() == 2; }));
    for (const Heard& h : heard) {
        if (h.kind != "complete") continue;
        EXPECT_EQ(h.bytes, Pattern(h.name == "first" ? 10 : 20)) << h.name;
    }
}

TEST_F(NetReader, ACancelledReadReportsNothingEvenWhenItsResultIsAlreadyQueued) {
    // Reads whose one report is their end: an empty file completes, a missing one fails.
    const std::string empty = TempPath("empty.gif");
    fclose(fopen(empty.c_str(), "w"));
    for (const std::string& location : {empty, TempPath("missing.gif")}) {
        Read(location);
        ASSERT_TRUE(user::WaitForPostedMessage(10000)) << location;
        Reader().Cancel("remoteGIF");
        user::DoEvents();
        EXPECT_TRUE(heard.empty()) << location;
    }
}

}  // namespace
}  // namespace net_tests
