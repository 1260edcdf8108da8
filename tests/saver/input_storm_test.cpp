// Seeded storms of mouse and key input on the headless screen, interleaved with clock
// advances: the window must close exactly when its rules say, and leave nothing behind.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>

#include "platform/display/headless.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"
#include "saver/window_fixture.h"
#include "saver_window/quorl.h"

namespace {

using display::InputEvent;
using display::Rect;

bool Inside(const Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

// What the window should do, from the input alone: the control under the mouse (the one
// the button was pressed on while it is held), the time of the first movement over the
// animation or the picture, and whether it has closed.
class Expected {
public:
    enum Target { Label, Picture, Animation };

    Expected(forms::Form& f, bool pictureShown)
        : label1_(f.LabelNamed("Label1").PixelRect()),
          label2_(f.LabelNamed("Label2").PixelRect()),
          picture_(f.ImageNamed("Image1").PixelRect()),
          pictureShown_(pictureShown) {}

    Target At(int x, int y) const {
        if (Inside(label1_, x, y) || Inside(label2_, x, y)) return Label;
        if (pictureShown_ && Inside(picture_, x, y)) return Picture;
        return Animation;
    }
    void Input(const InputEvent& e, uint64_t nowMs) {
        if (closed) return;
        const Target target = captured_ ? *captured_ : At(e.x, e.y);
        switch (e.kind) {
        case InputEvent::KeyDown:
        case InputEvent::KeyPress: closed = true; break;
        case InputEvent::MouseDown: captured_ = target; break;
        case InputEvent::MouseUp:
            // A click needs the press on the animation too; the whole screen is its area, so
            // the release is always inside it.
            closed = captured_ == Animation;
            captured_.reset();
            break;
        case InputEvent::MouseMove:
            if (target == Label) break;
            if (firstMoveMs_ && Count(nowMs) > 10) closed = true;
            if (!firstMoveMs_) firstMoveMs_ = nowMs;
            break;
        default: break;
        }
    }
    // Timer1's count: one every 100 ms from the first movement on.
    int Count(uint64_t nowMs) const { return firstMoveMs_ ? int((nowMs - *firstMoveMs_) / 100) : 0; }
    bool Counting() const { return firstMoveMs_.has_value(); }

    bool closed = false;

private:
    Rect label1_, label2_, picture_;
    bool pictureShown_;
    std::optional<Target> captured_;
    std::optional<uint64_t> firstMoveMs_;
};

int Pick(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

class InputStorm : public saver_test::WindowTest {
protected:
    // One storm on the given screen on the given day of the month.
    void Storm(uint32_t seed, display::HeadlessBackend& screen, int day);
    static InputEvent RandomInput(std::mt19937& rng, int width, int height);
};

InputEvent InputStorm::RandomInput(std::mt19937& rng, int width, int height) {
    InputEvent e;
    // Movement mostly, aimed at each kind of target in turn; keys and buttons now and then.
    const int roll = Pick(rng, 0, 99);
    e.x = Pick(rng, 0, width - 1);
    e.y = Pick(rng, 0, height - 1);
    if (roll < 30) {  // over a label
        e.x = Pick(rng, width - 150, width - 1);
        e.y = Pick(rng, 0, 60);
    } else if (roll < 45) {  // over the middle, the picture when it shows
        e.x = width / 2 + Pick(rng, -40, 40);
        e.y = height / 2 + Pick(rng, -40, 40);
    }
    if (roll < 93) {
        e.kind = InputEvent::MouseMove;
        e.button = int16_t(Pick(rng, 0, 3) == 0 ? 1 : 0);
    } else if (roll < 96) {
        e.kind = InputEvent::MouseDown;
        e.button = int16_t(1 << Pick(rng, 0, 2));
    } else if (roll < 98) {
        e.kind = InputEvent::MouseUp;
        e.button = 1;
    } else {
        static constexpr InputEvent::Kind keys[] = {InputEvent::KeyDown, InputEvent::KeyPress, InputEvent::KeyUp};
        e.kind = keys[Pick(rng, 0, 2)];
        e.keyCode = int16_t(Pick(rng, 8, 127));
    }
    return e;
}

void InputStorm::Storm(uint32_t seed, display::HeadlessBackend& screen, int day) {
    now.day = day;
    app = std::make_unique<forms::Application>(screen);
    window = quorl::Start(*app);
    forms::Form* form = app->FormNamed("Quorl");
    ASSERT_NE(form, nullptr);
    Expected expected(*form, day % 5 == 0);
    std::mt19937 rng(seed);
    const std::string where = "seed " + std::to_string(seed) + " day " + std::to_string(day);
    for (int step = 0; step < 80 && !expected.closed; ++step) {
        if (Pick(rng, 0, 2) == 0) {
            user::AdvanceClock(uint64_t(Pick(rng, 0, 300)));
            app->DoEvents();
        } else {
            // A burst of input handled in one pass.
            for (int n = Pick(rng, 1, 4); n > 0; --n) {
                const InputEvent e = RandomInput(rng, screen.ScreenWidth(), screen.ScreenHeight());
                screen.Push(e);
                expected.Input(e, clock.NowMs());
            }
            app->DoEvents();
        }
        ASSERT_EQ(app->Ended(), expected.closed) << where << " step " << step;
        if (!expected.closed) {
            ASSERT_EQ(form->TimerNamed("Timer1").Enabled(), expected.Counting()) << where << " step " << step;
            ASSERT_EQ(forms::Val(form->TextBoxNamed("Text1").Text()), expected.Count(clock.NowMs()))
                << where << " step " << step;
        }
    }
    if (!expected.closed) {
        screen.PushKey('Q', 'q');  // a storm that never closed it ends with a key
        app->DoEvents();
        ASSERT_TRUE(app->Ended()) << where;
    }
    // Input and time that arrive after the window closed change nothing.
    screen.PushClick(5, 5);
    screen.PushMouseMove(6, 6);
    user::AdvanceClock(1000);
    app->DoEvents();
    EXPECT_EQ(user::CursorDisplayCount(), cursorAtStart) << where;
    EXPECT_EQ(user::ArmedTimerCount(), 0u) << where;
    EXPECT_EQ(gdi::LiveObjectCount(), objectsAtStart) << where;
    window.reset();
    app.reset();
}

constexpr uint32_t kStorms = 32;

// Without the picture the screen can be the animation's own size, which draws fastest.
TEST_F(InputStorm, OverTheLabelsAndTheAnimation) {
    for (uint32_t seed = 1; seed <= kStorms; ++seed) {
        display::HeadlessBackend screen{509, 279};
        Storm(seed, screen, 7);
        if (HasFatalFailure()) return;
    }
}

// The picture (689 x 363) needs a screen that leaves some of the animation around it.
TEST_F(InputStorm, OverTheLabelsThePictureAndTheAnimation) {
    for (uint32_t seed = 1; seed <= kStorms / 3; ++seed) {
        display::HeadlessBackend screen{740, 400};
        Storm(1000 + seed, screen, 10);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
