// Remote load against a server on the loopback interface: the header test, the size
// announced, the Cancel rule, the failed-load path, every failure of the network, the cache,
// and the animation shown playing on while a download runs.
#include <gtest/gtest.h>

#include "platform/net/net.h"
#include "platform/user/timers.h"
#include "support/gif_writer.h"
#include "support/http_server.h"
#include "support/manual_clock_test.h"
#include "support/pump.h"
#include "support/temp_cache_home.h"
#include "support/testable_control.h"

namespace {

using testing_support::Bytes;
using testing_support::GifWriter;
using testing_support::Grey;
using testing_support::HostedControl;
using testing_support::HostRecord;
using testing_support::HttpServer;
using testing_support::PumpUntil;
using testing_support::Solid;

// The GIF shown before a download: two 4 x 2 frames of 50 ms, playing.
Bytes Shown() {
    // The delay of 5 is in hundredths of a second, as GIF stores it, which is why the tests step
    // the clock by 50. Pixel indices 0 and 1 make the two frames differ.
    GifWriter w;
    w.Screen(4, 2).GlobalTable(Grey(4));
    for (uint8_t i = 0; i < 2; ++i) w.Gce(1, 5).Image(0, 0, 4, 2, Solid(4, 2, i));
    return w.Trailer().Data();
}

// A download: three 8 x 6 frames on a logical screen of the given size.
Bytes Remote(uint16_t screenWidth = 509, uint16_t screenHeight = 279, const std::string& signature = "GIF89a") {
    // Three frames of 8 x 6 set this apart from Shown(), which has two of 4 x 2, so a frame count
    // of 3 proves the replacement. The default screen is much larger than the frames, so the
    // announced size cannot be mistaken for the size of the loaded picture.
    GifWriter w;
    w.Screen(screenWidth, screenHeight, signature).GlobalTable(Grey(4));
    for (uint8_t i = 0; i < 3; ++i) w.Gce(1, 5).Image(0, 0, 8, 6, Solid(8, 6, i));
    return w.Trailer().Data();
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RemoteLoad : public testing_support::ManualClockTest {
protected:
    // The control goes first, so the messages still queued are pumped without it. The limits are
    // process-wide and a Download case changes them; an empty Limits puts the defaults back for
    // the next test. The base class ends its own part last.
    void TearDown() override {
        hosted.reset();
        net::SetLimits({});
        user::DoEvents();
        ManualClockTest::TearDown();
    }

    testing_support::TestableAniGIF& Gif() { return *hosted->control; }
    testing_support::TestHost& Host() { return hosted->host; }

    // The control, in a run-time or design host, showing Shown().
    void ShowFirst(bool userMode = true) {
        // Each call replaces the control together with its host, so settings such as `failing` or
        // `onEvent` made on the old host are gone and must be made after this call. Loops rely on
        // that to start clean. A failed ASSERT in here leaves this helper but not the test that
        // called it.
        hosted = std::make_unique<HostedControl>(userMode);
        int32_t buildAtOnce = anigif::kBuildAtOnce;
        Gif().put_DelayAnimation(buildAtOnce);
        ASSERT_EQ(hosted->Load(Shown()), 2);
        // Loading Shown() may leave records of its own; without them the log holds just what the
        // remote load causes.
        Host().ClearLog();
    }
    // The remote-load events raised so far.
    std::vector<int32_t> RemoteEvents() const {
        std::vector<int32_t> out;
        for (int32_t n : hosted->host.EventNumbers())
            if (n == anigif::kEventRemoteLoadComplete || n == anigif::kEventRemoteLoadFailure) out.push_back(n);
        return out;
    }
    const HostRecord* LastEvent(int32_t number) const {
        // Searches from the newest record back. The pointer leads into the host's log, so it must
        // not be used after ClearLog() or another ShowFirst().
        for (auto it = hosted->host.log.rbegin(); it != hosted->host.log.rend(); ++it)
            if (it->kind == HostRecord::Event && it->event == number) return &*it;
        return nullptr;
    }
    // Loads from `location` and runs the loop until a remote-load event has been raised and
    // the read is over.
    bool LoadRemote(const std::string& location) {
        // No remote-load event may be in the log yet, or the wait would end at once on the old
        // one. Calling ShowFirst() beforehand ensures this.
        Gif().LoadAnimatedGIF_Remote(location);
        return PumpUntil([&] { return !RemoteEvents().empty(); });
    }
    // Still showing Shown(), and still playing it on the clock.
    void ExpectShownUnchanged(const std::string& why) {
        EXPECT_EQ(Gif().get_FrameCount(), 2) << why;
        EXPECT_EQ(Gif().get_ActualWidth(), 4 * 15) << why;
        // Shown() has two frames of 50 ms, so one step of 50 must land on the other frame. A step
        // of 100 would come back to the same frame and look like a stopped animation. The check
        // itself moves the animation on by a frame.
        const int32_t before = Gif().CurrentFrame;
        user::AdvanceClock(50);
        EXPECT_NE(Gif().CurrentFrame, before) << why << ": the animation stopped";
    }

    // Members are built in this order and destroyed in reverse, so the cache directory is there
    // before any control or server and outlasts both.
    testing_support::TempCacheHome cacheHome;
    std::unique_ptr<HostedControl> hosted;
    HttpServer server;
};

TEST_F(RemoteLoad, AnEmptyLocationStartsNoReadAndRaisesNothing) {
    ShowFirst();
    Gif().LoadAnimatedGIF_Remote("");
    // An event that was queued rather than raised inside the call would show up here.
    user::DoEvents();
    EXPECT_TRUE(Host().asyncReads.empty());
    EXPECT_TRUE(Host().log.empty());
}

TEST_F(RemoteLoad, StartsOneByteArrayReadNamedRemoteGifThatTakesTheCacheOnFailure) {
    ShowFirst();
    server.Route("/a.gif", HttpServer::Body(Remote()));
    Gif().LoadAnimatedGIF_Remote(server.Url("/a.gif"));
    ASSERT_EQ(Host().asyncReads.size(), 1u);
    const auto& read = Host().asyncReads[0];
    EXPECT_EQ(read.target, server.Url("/a.gif"));
    EXPECT_EQ(read.type, rt::kAsyncTypeByteArray);
    EXPECT_EQ(read.property, "remoteGIF");
    EXPECT_EQ(read.options, rt::kAsyncReadCachedOnFailure);
    // Nothing happens inside the call: the GIF shown plays on until the download is here.
    EXPECT_TRUE(Host().log.empty());
    ASSERT_TRUE(PumpUntil([&] { return !RemoteEvents().empty(); }));
    EXPECT_EQ(RemoteEvents(), std::vector<int32_t>{anigif::kEventRemoteLoadComplete});
    EXPECT_EQ(Gif().get_FrameCount(), 3);
}

TEST_F(RemoteLoad, AReadTheHostRefusesToStartRaisesRemoteLoadFailureAndNoError) {
    for (bool hostFails : {true, false}) {
        // The new host of the second pass has an empty `failing` set, so the scheme alone causes
        // that failure. No route is set up, because neither read gets as far as the server.
        ShowFirst();
        if (hostFails) Host().failing.insert("AsyncRead");
        EXPECT_NO_THROW(Gif().LoadAnimatedGIF_Remote(hostFails ? server.Url("/a.gif") : "gopher://127.0.0.1/a.gif"));
        // At once, inside the call: the read never started.
        EXPECT_EQ(RemoteEvents(), std::vector<int32_t>{anigif::kEventRemoteLoadFailure}) << hostFails;
        ExpectShownUnchanged(hostFails ? "host refused" : "scheme refused");
    }
}

TEST_F(RemoteLoad, AnnouncesTheLogicalScreenInTheContainersUnitsFlooredThenLoads) {
    const struct {
        float unitsPerPixel;
        float width, height;
    } cases[] = {
        {15, 7635, 4185},     // the saver's window: twips at 15 a pixel
        {15.3f, 7787, 4268},  // 7787.7 and 4268.7, rounded down
    };
    server.Route("/a.gif", HttpServer::Body(Remote(509, 279)));
    for (const auto& c : cases) {
        ShowFirst();
        // Set after ShowFirst(), so the first GIF was still loaded at the default scale and the
        // new factor applies to the download.
        Host().containerUnitsPerPixel = c.unitsPerPixel;
        ASSERT_TRUE(LoadRemote(server.Url("/a.gif")));
        const HostRecord* complete = LastEvent(anigif::kEventRemoteLoadComplete);
        ASSERT_NE(complete, nullptr);
        EXPECT_EQ(rt::ToSingle(complete->args[0].value), c.width);
        EXPECT_EQ(rt::ToSingle(complete->args[1].value), c.height);
        // The third argument is Cancel. It is raised as false, so a handler that leaves it alone
        // lets the load go ahead.
        EXPECT_FALSE(rt::ToBool(complete->args[2].value));
        // The overall size is the union of the frames, not the announced screen.
        EXPECT_EQ(Gif().get_FrameCount(), 3);
        // The frames are 8 pixels wide: 8 * 15 = 120, and 8 * 15.3 = 122.4, cut to 122. The
        // announced width for the same download is 7635 or 7787.
        EXPECT_EQ(Gif().get_ActualWidth(), int32_t(8 * c.unitsPerPixel));
        EXPECT_EQ(RemoteEvents(), std::vector<int32_t>{anigif::kEventRemoteLoadComplete});
    }
}

// What a finished download does, or what a failed read does, to the GIF shown.
enum class Outcome { Unchanged, Replaced, Emptied };

// One row of the table below. The two limits come last with defaults of 60 seconds and 256 MiB, so
// a row names them just when it tests them; a row that sets maxBytes has to repeat the timeout
// before it.
struct DownloadCase {
    const char* name;
    HttpServer::Handler handler;
    std::vector<int32_t> events;
    Outcome outcome;
    int64_t noDataTimeoutMs = 60000;
    int64_t maxBytes = int64_t(256) << 20;
};

// GoogleTest finds this by argument lookup and prints the case's name on a failure instead of the
// raw bytes of the struct.
void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

class Download : public RemoteLoad, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(Download, EndsAsTheHeaderAndTheNetworkSay) {
    const DownloadCase& c = GetParam();
    net::Limits limits;
    limits.noDataTimeoutMs = c.noDataTimeoutMs;
    limits.maxBytes = c.maxBytes;
    // The limits must be in place before the read starts, so that the stalled and oversized cases
    // end soon instead of running to the defaults.
    net::SetLimits(limits);
    ShowFirst();
    server.Route("/x.gif", c.handler);
    // The redirect case ends up here; the other cases never ask for this path.
    server.Route("/target.gif", HttpServer::Body(Remote()));
    ASSERT_TRUE(LoadRemote(server.Url("/x.gif")));
    user::DoEvents();  // what else the read might have queued
    EXPECT_EQ(RemoteEvents(), c.events);
    switch (c.outcome) {
    case Outcome::Unchanged: ExpectShownUnchanged(c.name); break;
    case Outcome::Replaced:
        EXPECT_EQ(Gif().get_FrameCount(), 3);
        EXPECT_EQ(Gif().get_ActualWidth(), 8 * 15);
        break;
    // The header passed and the completion event was raised, but the body gave no frame. The old
    // GIF is gone by then: frame number 0 means nothing is shown.
    case Outcome::Emptied:
        EXPECT_EQ(Gif().CurrentFrame, 0);
        EXPECT_FALSE(Gif().GIFBuffer.HasStorage());
        break;
    }
}

constexpr int32_t kComplete = anigif::kEventRemoteLoadComplete;
constexpr int32_t kFailure = anigif::kEventRemoteLoadFailure;

// These 24 bytes are more than the 15 with which a GIF signature passes, so it is the signature
// and not the length that gets this download refused.
Bytes Png() {
    return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(RemoteLoad, Download, ::testing::Values(
    DownloadCase{"AGif", HttpServer::Body(Remote()), {kComplete}, Outcome::Replaced},
    DownloadCase{"MixedCaseSignature", HttpServer::Body(Remote(509, 279, "gIf89A")), {kComplete}, Outcome::Replaced},
    DownloadCase{"ThroughARedirect", HttpServer::Redirect("/target.gif"), {kComplete}, Outcome::Replaced},
    DownloadCase{"FourteenBytesWithASignature", HttpServer::Body(Text("GIF89a12345678")), {kFailure}, Outcome::Unchanged},
    DownloadCase{"FifteenBytesWithASignature", HttpServer::Body(Text("GIF89a123456789")), {kComplete}, Outcome::Emptied},
    DownloadCase{"Version88a", HttpServer::Body(Remote(509, 279, "GIF88a")), {kFailure}, Outcome::Unchanged},
    DownloadCase{"APng", HttpServer::Body(Png()), {kFailure}, Outcome::Unchanged},
    DownloadCase{"DamagedBodyAfterAGoodHeader",
                 HttpServer::Body(Concat({'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0}, Bytes(40, 0x99))), {kComplete},
                 Outcome::Emptied},
    // A hostile header: the screen it claims is only announced; the frames are what counts.
    DownloadCase{"AHugeClaimedScreen", HttpServer::Body(Remote(65535, 65535)), {kComplete}, Outcome::Replaced},
    DownloadCase{"NotFound", HttpServer::Status(404), {kFailure}, Outcome::Unchanged},
    DownloadCase{"CutHalfWay", HttpServer::CutShort(Remote(), 40), {kFailure}, Outcome::Unchanged},
    DownloadCase{"Stalled", HttpServer::Stall("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nGIF89a"), {kFailure},
                 Outcome::Unchanged, 300},
    DownloadCase{"OverTheCeiling", HttpServer::Body(Remote()), {kFailure}, Outcome::Unchanged, 60000, 50},
    DownloadCase{"EndlessBody", HttpServer::Endless(), {kFailure}, Outcome::Unchanged, 60000, 1 << 20}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(RemoteLoad, ARefusedConnectionRaisesRemoteLoadFailureOnce) {
    // A second server lends its port: the address is read while it runs, and after Stop() nothing
    // listens there. The fixture's own server is not involved.
    HttpServer gone;
    const std::string location = gone.Url("/a.gif");
    gone.Stop();
    ShowFirst();
    ASSERT_TRUE(LoadRemote(location));
    // Gives a second failure event the chance to arrive, so that the comparison below really
    // proves there was one.
    user::DoEvents();
    EXPECT_EQ(RemoteEvents(), std::vector<int32_t>{kFailure});
    EXPECT_TRUE(Host().asyncReads[0].cancelled);
    ExpectShownUnchanged("refused");
}

TEST_F(RemoteLoad, CancelInTheHandlerKeepsTheGifShownAndItsBytes) {
    for (bool userMode : {true, false}) {
        ShowFirst(userMode);
        const rt::ByteArray bytesBefore = Gif().GIFBuffer;  // kept in a design environment only
        EXPECT_EQ(bytesBefore.HasStorage(), !userMode);
        // The handler belongs to the host that ShowFirst() just made, so it is set again in each
        // pass. It checks the event number before touching args[2], since other events need not
        // have three arguments.
        Host().onEvent = [](int32_t number, std::span<rt::EventArg> args) {
            if (number == kComplete) args[2].value = rt::kTrue;
        };
        server.Route("/a.gif", HttpServer::Body(Remote()));
        ASSERT_TRUE(LoadRemote(server.Url("/a.gif")));
        EXPECT_EQ(RemoteEvents(), std::vector<int32_t>{kComplete});
        EXPECT_EQ(Gif().get_FrameCount(), 2);
        EXPECT_TRUE(Gif().GIFBuffer == bytesBefore) << "design environment: " << !userMode;
        if (userMode) ExpectShownUnchanged("cancelled");
    }
}

TEST_F(RemoteLoad, ASecondLoadWhileTheFirstIsPendingReplacesIt) {
    ShowFirst();
    server.Route("/stalled.gif", HttpServer::Stall("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nGIF89a"));
    server.Route("/a.gif", HttpServer::Body(Remote()));
    Gif().LoadAnimatedGIF_Remote(server.Url("/stalled.gif"));
    // Waits until the server holds the first connection, so the second load replaces a read that
    // is truly under way and not one that has yet to connect. The stalled reply promises 500 bytes
    // and sends six.
    ASSERT_TRUE(PumpUntil([&] { return server.OpenConnections() == 1; }));
    ASSERT_TRUE(LoadRemote(server.Url("/a.gif")));
    // The replaced read must also let go of its connection. The event list below then shows that
    // it ended silently, with no failure raised for it.
    EXPECT_TRUE(server.WaitForNoConnections(10000));
    user::DoEvents();
    EXPECT_EQ(RemoteEvents(), std::vector<int32_t>{kComplete});
    EXPECT_EQ(Gif().get_FrameCount(), 3);
}

TEST_F(RemoteLoad, TheCachedCopyLoadsWhenTheServerIsGone) {
    ShowFirst();
    server.Route("/a.gif", HttpServer::Body(Remote()));
    const std::string location = server.Url("/a.gif");
    ASSERT_TRUE(LoadRemote(location));
    server.Stop();
    // A fresh control and host, so the copy can come from nowhere but the cache in cacheHome, and
    // the one event checked below belongs to the second load.
    ShowFirst();
    ASSERT_TRUE(LoadRemote(location));
    EXPECT_EQ(RemoteEvents(), std::vector<int32_t>{kComplete});
    EXPECT_EQ(Gif().get_FrameCount(), 3);
}

// The completion handler given downloads no real host delivers: a byte count that differs
// from the array, an array with another lower bound, no array, a failing conversion. In a
// design environment GIFBuffer keeps what the handler put there.
TEST_F(RemoteLoad, TheByteCountDecidesHowManyBytesGoIntoGifBuffer) {
    const Bytes gif = Remote();
    // In the first case the count is n + 5, and the five bytes that the array lacks come out as
    // zeros. In the second, ten bytes of 0xEE follow the GIF and a count of n drops them.
    const int32_t n = int32_t(gif.size());
    const struct {
        const char* name;
        Bytes delivered;
        int32_t lbound;
        int32_t byteCount;
        Bytes wantBuffer;
    } cases[] = {
        {"count larger than the array", gif, 0, n + 5, Concat(gif, Bytes(5, 0))},
        {"count smaller than the array", Concat(gif, Bytes(10, 0xEE)), 5, n, gif},
    };
    for (const auto& c : cases) {
        ShowFirst(false);
        rt::AsyncProperty download;
        // Both bounds are inclusive: with a lower bound of 5 and s bytes, the indices run from 5
        // to s + 4. The buffer checked below starts at 1 whatever the bound here.
        download.Value = rt::ByteArray::Sized(c.lbound, c.lbound + int32_t(c.delivered.size()) - 1);
        std::copy(c.delivered.begin(), c.delivered.end(), download.Value.Data());
        download.PropertyName = "remoteGIF";
        download.BytesMax = c.byteCount;
        download.StatusCode = rt::kAsyncStatusComplete;
        // The handler is called directly, so its event is in the log on return and no pumping is
        // needed.
        Gif().UserControl_AsyncReadComplete(download);
        EXPECT_EQ(RemoteEvents(), std::vector<int32_t>{kComplete}) << c.name;
        ASSERT_TRUE(Gif().GIFBuffer.HasStorage()) << c.name;
        EXPECT_EQ(Gif().GIFBuffer.LBound(), 1);
        EXPECT_EQ(Bytes(Gif().GIFBuffer.Data(), Gif().GIFBuffer.Data() + Gif().GIFBuffer.Count()), c.wantBuffer)
            << c.name;
        EXPECT_EQ(Gif().get_FrameCount(), 3) << c.name;
    }
}

TEST_F(RemoteLoad, ADownloadThatCannotBeReadOrConvertedFailsAndChangesNothing) {
    for (const char* what : {"no array", "ScaleX fails", "ScaleY fails"}) {
        ShowFirst(false);
        const rt::ByteArray bytesBefore = Gif().GIFBuffer;
        rt::AsyncProperty download;
        // With "no array" Value keeps its default, while the count still claims 100 bytes, so the
        // count alone must not make the download pass.
        download.BytesMax = 100;
        download.StatusCode = rt::kAsyncStatusComplete;
        if (std::string(what) != "no array") {
            const Bytes gif = Remote();
            download.Value = rt::ByteArray::Adopt(Bytes(gif), 0);
            // The first six characters, "ScaleX" or "ScaleY", are the name of the host call that
            // is to fail. The GIF itself is good, so the failure comes from converting the
            // announced size.
            Host().failing.insert(std::string(what).substr(0, 6));
        }
        Gif().UserControl_AsyncReadComplete(download);
        EXPECT_EQ(RemoteEvents(), std::vector<int32_t>{kFailure}) << what;
        EXPECT_TRUE(Gif().GIFBuffer == bytesBefore) << what;
        EXPECT_EQ(Gif().get_FrameCount(), 2) << what;
    }
}

TEST_F(RemoteLoad, TheGifShownPlaysOnWhileASlowDownloadArrives) {
    ShowFirst();
    const std::size_t pieces = 4;
    // The server holds back each of the four pieces until Release(), so the test decides how far
    // the download has come at any clock step.
    server.Route("/slow.gif", HttpServer::Gated(Remote(), pieces));
    Gif().LoadAnimatedGIF_Remote(server.Url("/slow.gif"));
    std::vector<int32_t> shown;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        // Two frame delays of the GIF shown on the test's clock, then the next piece.
        for (int tick = 0; tick < 2; ++tick) {
            user::AdvanceClock(50);
            shown.push_back(Gif().CurrentFrame);
        }
        // Checked before the release, because after the last piece the completion may be handled
        // by the DoEvents() below.
        EXPECT_TRUE(RemoteEvents().empty()) << "piece " << piece;
        server.Release();
        // Its bytes bring a progress notification, which changes nothing.
        ASSERT_TRUE(user::WaitForPostedMessage(10000)) << "piece " << piece;
        user::DoEvents();
    }
    // Playing starts on frame 1, so the first step shows 2 and the next 1 again. Four pieces with
    // two steps each give eight entries, unbroken by the arriving data.
    EXPECT_EQ(shown, (std::vector<int32_t>{2, 1, 2, 1, 2, 1, 2, 1}));
    ASSERT_TRUE(PumpUntil([&] { return !RemoteEvents().empty(); }));
    EXPECT_EQ(RemoteEvents(), std::vector<int32_t>{kComplete});
    EXPECT_EQ(Gif().get_FrameCount(), 3);
}

}  // namespace
