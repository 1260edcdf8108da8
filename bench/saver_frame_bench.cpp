// The saver's cost per shown frame: the window Quorl on the headless display at full-screen
// sizes, its timers on a manual clock, each iteration moving time on until the animation's
// next frame has been composed into the back buffer and presented. The headless present
// copies the dirty rectangles out, as a window system takes them from a real window.
//
// Beside it, the once-a-second update of a paused and of a stopped saver: the clock label's
// new caption recomposes only the label's area (the aim: at most a tenth of a full frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "gif_control/codes.h"
#include "gif_control/ucAniGIF.h"
#include "platform/display/headless.h"
#include "platform/forms/forms.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"
#include "saver_window/quorl.h"

namespace {

// The saver running on a screen of its own, its clock and date set by the benchmark.
class Saver {
public:
    Saver(int width, int height) : screen_(width, height) {
        user::SetClock(&clock_);
        // Not a day of the still picture; the time moves on one second per clock tick.
        forms::SetDateTimeSource([this] { return forms::DateTime{2026, 3, 7, 9, 5, seconds_ % 60}; });
        app_ = std::make_unique<forms::Application>(screen_);
        window_ = quorl::Start(*app_);
    }
    ~Saver() {
        window_.reset();
        app_.reset();
        user::ShowCursor(true);
        forms::SetDateTimeSource({});
        user::SetClock(nullptr);
    }
    bool Running() const { return app_->FormNamed("Quorl") != nullptr; }
    // Moves time on in small steps until one more frame has been presented.
    void NextFrame() {
        const int presented = screen_.PresentCount();
        while (screen_.PresentCount() == presented) {
            user::AdvanceClock(5);
            app_->DoEvents();
        }
    }
    // Moves time on by a second, to the clock's next tick.
    void NextSecond() {
        ++seconds_;
        user::AdvanceClock(1000);
        app_->DoEvents();
    }
    void SetAction(int32_t action) {
        auto& control =
            dynamic_cast<anigif::ucAniGIF&>(*app_->FormNamed("Quorl")->UserControlNamed("ucAniGIF1").Instance());
        control.put_Action(action);
        app_->DoEvents();
    }

private:
    user::ManualClock clock_;
    display::HeadlessBackend screen_;
    std::unique_ptr<forms::Application> app_;
    std::unique_ptr<quorl::Quorl> window_;
    int seconds_ = 3;
};

void SaverSizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
}

void BM_SaverFrame(benchmark::State& state) {
    Saver saver(int(state.range(0)), int(state.range(1)));
    if (!saver.Running()) {
        state.SkipWithError("the saver did not open");
        return;
    }
    // The first frames build the animation; the loop measures it playing.
    for (int i = 0; i < 30; ++i) saver.NextFrame();
    // One iteration is one shown frame, so the CPU time reported is the time per frame.
    for (auto _ : state) saver.NextFrame();
}

// One iteration is one second of a saver whose animation does not run: the clock label
// gets its new caption and its area is recomposed and presented.
void ClockTick(benchmark::State& state, int32_t action) {
    Saver saver(int(state.range(0)), int(state.range(1)));
    if (!saver.Running()) {
        state.SkipWithError("the saver did not open");
        return;
    }
    for (int i = 0; i < 30; ++i) saver.NextFrame();
    saver.SetAction(action);
    saver.NextSecond();
    for (auto _ : state) saver.NextSecond();
}

void BM_PausedSaverClockTick(benchmark::State& state) { ClockTick(state, anigif::kActionPause); }
void BM_StoppedSaverClockTick(benchmark::State& state) { ClockTick(state, anigif::kActionStop); }

BENCHMARK(BM_SaverFrame)->Apply(SaverSizes);
BENCHMARK(BM_PausedSaverClockTick)->Apply(SaverSizes);
BENCHMARK(BM_StoppedSaverClockTick)->Apply(SaverSizes);

}  // namespace

BENCHMARK_MAIN();
