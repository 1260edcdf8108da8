// A remote load of a 10 MB GIF from a server on the loopback interface, beside its parts done
// by other means: `curl -s -o /dev/null` fetching the same location (the Debian command,
// its start-up included) plus the control's load of the same bytes from an array. Prints the
// medians of interleaved rounds (wall time) and the ratio
//
//     remote load / (curl + array load)
//
// which the remote load keeps at or below 1.2. The remote load counts from the call of
// LoadAnimatedGIF_Remote to the end of the build, so it includes the transfer, the
// hand-over to the user-interface thread and the copy into GIFBuffer; the cache entry is
// written meanwhile, beside the build.
//
//   remote_load_bench [ROUNDS]   (default 9)
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gif_control/codes.h"
#include "platform/user/timers.h"
#include "support/gif_writer.h"
#include "support/http_server.h"
#include "support/pump.h"
#include "support/temp_cache_home.h"
#include "support/testable_control.h"

extern char** environ;

namespace {

using testing_support::Bytes;
using Clock = std::chrono::steady_clock;

// Frames of noise, which LZW cannot shrink: about 10 MB from 34 frames of 512 x 512.
Bytes TenMegabyteGif() {
    testing_support::GifWriter w;
    w.Screen(512, 512).GlobalTable(testing_support::Distinct(256));
    uint32_t seed = 12345;
    for (int f = 0; f < 34; ++f) {
        Bytes pixels(512 * 512);
        for (uint8_t& p : pixels) {
            seed = seed * 1664525u + 1013904223u;
            p = uint8_t(seed >> 24);
        }
        w.Gce(1, 4).Image(0, 0, 512, 512, pixels);
    }
    return w.Trailer().Data();
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double TimeCurl(const std::string& url) {
    std::string a0 = "curl", a1 = "-s", a2 = "-o", a3 = "/dev/null", a4 = url;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "curl is not installed (scripts/deps.sh tests installs it)\n");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return Seconds(start);
}

// A control that builds every frame within the load, as the remote load's does.
std::unique_ptr<testing_support::HostedControl> FreshControl() {
    auto hosted = std::make_unique<testing_support::HostedControl>();
    int32_t atOnce = anigif::kBuildAtOnce;
    hosted->control->put_DelayAnimation(atOnce);
    return hosted;
}

double TimeArrayLoad(const Bytes& gif) {
    auto hosted = FreshControl();
    rt::ByteArray bytes = rt::ByteArray::Sized(0, int32_t(gif.size()) - 1);
    std::copy(gif.begin(), gif.end(), bytes.Data());
    const auto start = Clock::now();
    const bool loaded = hosted->control->LoadAnimatedGIF_Array(bytes);
    const double t = Seconds(start);
    if (!loaded) std::fprintf(stderr, "the array load failed\n");
    return t;
}

struct RemoteTimes {
    double total = 0, untilAnnounced = 0;  // the second: the download, up to RemoteLoadComplete
};

RemoteTimes TimeRemoteLoad(const std::string& url, int32_t frames) {
    auto hosted = FreshControl();
    RemoteTimes t;
    const auto start = Clock::now();
    hosted->host.onEvent = [&](int32_t number, std::span<rt::EventArg>) {
        if (number == anigif::kEventRemoteLoadComplete) t.untilAnnounced = Seconds(start);
    };
    hosted->control->LoadAnimatedGIF_Remote(url);
    const bool loaded = testing_support::PumpUntil([&] { return hosted->control->get_FrameCount() == frames; }, 60000);
    t.total = Seconds(start);
    if (!loaded) std::fprintf(stderr, "the remote load failed\n");
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    testing_support::TempCacheHome cacheHome;  // the downloads' cache writes go here
    user::ManualClock clock;                   // no animation tick runs between the rounds
    user::SetClock(&clock);
    const Bytes gif = TenMegabyteGif();
    testing_support::HttpServer server;
    server.Route("/big.gif", testing_support::HttpServer::Body(gif));
    const std::string url = server.Url("/big.gif");
    constexpr int32_t kFrames = 34;

    std::vector<double> curl, array, remote, announced;
    TimeRemoteLoad(url, kFrames);  // warm-up: libcurl's set-up, the page cache, the heap
    for (int r = 0; r < rounds; ++r) {
        curl.push_back(TimeCurl(url));
        array.push_back(TimeArrayLoad(gif));
        const RemoteTimes t = TimeRemoteLoad(url, kFrames);
        remote.push_back(t.total);
        announced.push_back(t.untilAnnounced);
    }
    const double c = Median(curl), a = Median(array), m = Median(remote);
    std::printf("GIF of %.1f MB, %d interleaved rounds, medians of wall time:\n", double(gif.size()) / 1e6, rounds);
    std::printf("  curl -s -o /dev/null   %7.1f ms\n", c * 1e3);
    std::printf("  array load             %7.1f ms\n", a * 1e3);
    std::printf("  remote load            %7.1f ms  (%.1f ms of it until RemoteLoadComplete)\n", m * 1e3,
                Median(announced) * 1e3);
    std::printf("ratio remote / (curl + array) = %.2f (at most 1.2 wanted)\n", m / (c + a));
    user::SetClock(nullptr);
    return 0;
}
