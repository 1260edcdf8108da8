// The saver's message loop on its real window (SDL, run on a virtual X display by
// tests/e2e/with_xvfb.sh): asleep between its timers while a download is pending, and woken
// by a message that another thread posts. Measured with the user-interface thread's own
// counts of voluntary context switches (each wait that sleeps is one) and CPU time.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "gif_control/ucAniGIF.h"
#include "platform/display/sdl/sdl_backend.h"
#include "platform/forms/forms.h"
#include "platform/user/timers.h"
#include "saver_window/quorl.h"
#include "support/http_server.h"
#include "support/temp_cache_home.h"

namespace {

using testing_support::HttpServer;

struct ThreadUsage {
    long wakeUps = 0;  // voluntary context switches
    double cpuSeconds = 0;
};

ThreadUsage UsageOfThisThread() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {u.ru_nvcsw, seconds(u.ru_utime) + seconds(u.ru_stime)};
}

// A thread of this process as the scheduler sees it: its state ('S': asleep in a wait) and
// how often it has gone to sleep.
struct Seen {
    char state = '?';
    long sleeps = -1;
    bool operator==(const Seen&) const = default;
};

Seen Look(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    Seen seen;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("State:", 0) == 0 && line.size() > 7) seen.state = line[line.find_first_not_of(" \t", 6)];
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) seen.sleeps = std::stol(line.substr(24));
    }
    return seen;
}

// Waits until the thread has slept in one wait, without waking, for `quiet`; false when it
// has not within `limit`. Looks every 10 ms: the test waits on the thread, not on the clock.
bool SettlesAsleep(pid_t tid, std::chrono::milliseconds quiet, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    Seen last = Look(tid);
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const Seen now = Look(tid);
        if (now != last || now.state != 'S') {
            last = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since >= quiet) {
            return true;
        }
    }
    return false;
}

class SaverLoop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display: run through tests/e2e/with_xvfb.sh";
    }
    testing_support::TempCacheHome cacheHome;
};

TEST_F(SaverLoop, SleepsBetweenItsTimersWhileADownloadIsPending) {
    HttpServer server;
    server.Route("/slow.gif", HttpServer::Stall("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nGIF89a"));
    display::SdlBackend backend;
    forms::Application app(backend);
    auto window = quorl::Start(app);
    forms::Form& form = *app.FormNamed("Quorl");
    forms::UserControlSite& site = form.UserControlNamed("ucAniGIF1");
    int frames = 0;
    site.OnEvent(anigif::kEventFrameChanged, [&](std::span<rt::EventArg>) { ++frames; });
    dynamic_cast<anigif::ucAniGIF&>(*site.Instance()).LoadAnimatedGIF_Remote(server.Url("/slow.gif"));

    // One second of the saver with the read pending, ended by a timer of the test's own.
    uintptr_t stop = 0;
    stop = user::SetTimerFunction(0, 0, 1000, [&] {
        user::KillTimer(0, stop);
        form.Unload();
    });
    const auto start = std::chrono::steady_clock::now();
    const ThreadUsage before = UsageOfThisThread();
    app.Run();
    const ThreadUsage after = UsageOfThisThread();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long wakeUps = after.wakeUps - before.wakeUps;
    const double cpuShare = (after.cpuSeconds - before.cpuSeconds) / wall;
    std::printf("%.2f s: %d frames, %ld wake-ups, %.0f%% of a core\n", wall, frames, wakeUps, cpuShare * 100);

    EXPECT_EQ(server.Requests("/slow.gif"), 1);
    EXPECT_GE(frames, 10) << "the animation did not play on";
    // Each frame, the clock's tick and the read's progress wake the loop and may block a few
    // times more in X while it presents; a loop that polled every millisecond would wake a
    // thousand times, one that spun would take a whole core.
    EXPECT_LT(wakeUps, 8 * (frames + 10));
    EXPECT_LT(cpuShare, 0.8);
    // Unloading terminated the control, which ended the read.
    EXPECT_TRUE(server.WaitForNoConnections(10000));
}

TEST_F(SaverLoop, AMessagePostedFromAnotherThreadWakesALoopThatWaitsForNothingElse) {
    display::SdlBackend backend;
    forms::Application app(backend);
    forms::FormDesign design;
    design.name = design.caption = "Waiting";
    forms::Form& form = app.Start(design, nullptr);
    ASSERT_EQ(user::MsUntilNextTimer(), -1) << "no timer: the loop waits without a limit";
    const pid_t uiThread = pid_t(syscall(SYS_gettid));
    bool slept = false, ran = false;
    std::thread poster([&] {
        // Posts once the loop has gone to sleep in the backend's wait for good.
        slept = SettlesAsleep(uiThread, std::chrono::milliseconds(300), std::chrono::seconds(10));
        user::PostCallback([&] {
            ran = true;
            form.Unload();
        });
    });
    app.Run();
    poster.join();
    EXPECT_TRUE(slept);
    EXPECT_TRUE(ran);
}

}  // namespace
