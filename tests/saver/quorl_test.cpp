// The window Quorl on the headless display, with the date and the timers under the test's
// control.
#include "saver_window/quorl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "assets/assets.h"
#include "platform/display/headless.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"
#include "saver/window_fixture.h"
#include "support/testable_control.h"

namespace {

// Drives the Quorl window on a headless screen and checks its layout, labels, timers, closing and
// drawn pixels. A test sets the date in now, calls Start, feeds in input or time, and then looks
// at the controls or at the screen. Input and elapsed time take effect when DoEvents runs, which
// Move and Advance call themselves; a test that pushes input directly has to call it, or Run, on
// its own. The cursor count and the number of live GDI objects are compared with the fixture's
// starting values to show that closing gives everything back.
constexpr int kScreenW = 1920, kScreenH = 1080;
// Forms measure in twips, 15 to a pixel here, so the screen is 28800 by 16200 twips.
constexpr float kTwipsW = kScreenW * 15.0f, kTwipsH = kScreenH * 15.0f;

class QuorlWindow : public saver_test::WindowTest {
protected:
    // The window is started on app, so app has to exist first. Loops that start several windows
    // reset window and then app before they call this again.
    void Start() {
        app = std::make_unique<forms::Application>(*screen);
        window = quorl::Start(*app);
    }
    forms::Form& Form() {
        forms::Form* f = app->FormNamed("Quorl");
        // Throwing makes a test that expects an open window fail with a message instead of
        // dereferencing null.
        if (!f) throw std::logic_error("Quorl is not loaded");
        return *f;
    }
    bool Open() const { return app->FormNamed("Quorl") != nullptr; }
    // Pixels of the screen where only the animation shows (below the labels, left of
    // them, above the bottom).
    static constexpr int kOverAnimationX = 200, kOverAnimationY = 200;
    void Move(int x = kOverAnimationX, int y = kOverAnimationY) {
        screen->PushMouseMove(x, y);
        app->DoEvents();
    }
    // The clock moves first so that DoEvents finds the timers due.
    void Advance(uint64_t ms) {
        user::AdvanceClock(ms);
        app->DoEvents();
    }

    // Tests that run the animation for long use a small screen: every frame is drawn whole.
    display::HeadlessBackend small{320, 180};
    display::HeadlessBackend large{kScreenW, kScreenH};
    // Start and Move go through this pointer, so a test that wants the small screen sets it before
    // Start. backend stays bound to large whatever this points to.
    display::HeadlessBackend* screen = &large;
    display::HeadlessBackend& backend = large;
};

TEST_F(QuorlWindow, OpensBorderlessMaximisedOutOfTheTaskBar) {
    Start();
    ASSERT_TRUE(backend.IsOpen());
    EXPECT_EQ(backend.Settings().caption, "Quorl");
    EXPECT_TRUE(backend.Settings().borderless);
    EXPECT_TRUE(backend.Settings().maximised);
    EXPECT_FALSE(backend.Settings().showInTaskbar);
    EXPECT_FALSE(backend.CursorVisible());
    // The count is exactly one lower, so a single matching show brings the cursor back.
    EXPECT_EQ(user::CursorDisplayCount(), cursorAtStart - 1);
}

TEST_F(QuorlWindow, LoadLaysTheControlsOutOnTheScreen) {
    Start();
    forms::Form& f = Form();
    EXPECT_FLOAT_EQ(f.LabelNamed("Label1").Left(), kTwipsW - 2300);
    EXPECT_FLOAT_EQ(f.LabelNamed("Label1").Top(), 0);
    EXPECT_FLOAT_EQ(f.LabelNamed("Label2").Left(), kTwipsW - 2300);
    EXPECT_FLOAT_EQ(f.LabelNamed("Label2").Top(), 500);
    // Label1's left edge is 28800 - 2300 = 26500 twips, or 1766.7 pixels, which rounds to 1767.
    // Label2's top of 500 twips is 33.3 pixels and becomes 33.
    EXPECT_EQ(f.LabelNamed("Label1").PixelRect(), (display::Rect{1767, 0, 153, 33}));
    EXPECT_EQ(f.LabelNamed("Label2").PixelRect(), (display::Rect{1767, 33, 153, 33}));
    // 16200 + 1000 twips is about pixel 1147, below the screen's last row. Text1 is therefore out
    // of sight, yet it holds the focus and Timer1's count.
    EXPECT_FLOAT_EQ(f.TextBoxNamed("Text1").Top(), kTwipsH + 1000);
    EXPECT_FLOAT_EQ(f.TextBoxNamed("Text1").Left(), 4680);
    EXPECT_GE(f.TextBoxNamed("Text1").PixelRect().y, kScreenH);
    // Timer1 waits for the first movement, while Timer2 already runs and fills the labels after a
    // second.
    EXPECT_FALSE(f.TimerNamed("Timer1").Enabled());
    EXPECT_TRUE(f.TimerNamed("Timer2").Enabled());
    forms::UserControlSite& uc = f.UserControlNamed("ucAniGIF1");
    EXPECT_EQ(uc.PixelRect(), (display::Rect{0, 0, kScreenW, kScreenH}));
    // The control's own scale is in pixels, unlike the twips of the form around it.
    EXPECT_FLOAT_EQ(uc.ScaleWidth(), kScreenW);
    EXPECT_FLOAT_EQ(uc.ScaleHeight(), kScreenH);
    EXPECT_EQ(f.ActiveControl(), &f.TextBoxNamed("Text1"));
    EXPECT_EQ(f.LabelNamed("Label1").Caption(), "");
    EXPECT_EQ(f.LabelNamed("Label2").Caption(), "");
}

TEST_F(QuorlWindow, ThePictureShowsCentredOnDaysDivisibleByFive) {
    // Holds each multiple of five that a month can have, with some of their neighbours.
    for (int day : {1, 4, 5, 10, 14, 15, 20, 25, 29, 30, 31}) {
        now.day = day;
        Start();
        forms::Image& image = Form().ImageNamed("Image1");
        const bool shown = day % 5 == 0;
        EXPECT_EQ(image.Visible(), shown) << "day " << day;
        if (shown) {
            // At its own size the picture is 689 x 363 pixels.
            EXPECT_FLOAT_EQ(image.Left(), kTwipsW / 2 - 689 * 15 / 2.0f);
            EXPECT_FLOAT_EQ(image.Top(), kTwipsH / 2 - 363 * 15 / 2.0f);
            display::Rect r = image.PixelRect();
            // The exact left edge is 9232.5 twips, or 615.5 pixels. A whole-pixel rectangle cannot
            // hold the half, hence the tolerance of one pixel.
            EXPECT_NEAR(r.x + 689 / 2.0, kScreenW / 2.0, 1.0);
            EXPECT_NEAR(r.y + 363 / 2.0, kScreenH / 2.0, 1.0);
        }
        window.reset();
        app.reset();
    }
}

TEST_F(QuorlWindow, TheLabelsStayEmptyUntilTheFirstSecondThenShowClockAndDate) {
    struct Case {
        forms::DateTime at;
        const char* clock;
        // Day first, padded with zeros: {2026, 3, 7} gives 07/03/2026.
        const char* date;
    } cases[] = {
        {{2026, 3, 7, 9, 5, 3}, "09:05:03", "07/03/2026"},
        {{2026, 12, 31, 23, 59, 59}, "23:59:59", "31/12/2026"},
        {{1999, 1, 1, 0, 0, 0}, "00:00:00", "01/01/1999"},
        {{2031, 10, 9, 12, 30, 9}, "12:30:09", "09/10/2031"},
    };
    for (const Case& c : cases) {
        now = c.at;
        Start();
        // Stopping at 999 ms and then adding 1 ms fixes the first update at exactly one second.
        Advance(999);
        EXPECT_EQ(Form().LabelNamed("Label1").Caption(), "");
        Advance(1);
        EXPECT_EQ(Form().LabelNamed("Label1").Caption(), c.clock);
        EXPECT_EQ(Form().LabelNamed("Label2").Caption(), c.date);
        window.reset();
        app.reset();
    }
}

// Load reads the date, then passes over the pending messages, and only then switches
// Timer1 off: ticks that fall due in between are handled inside Load. The date source moves
// the clock on when Load first asks for the date, so that both timers are due at the pass.
TEST_F(QuorlWindow, TicksDueDuringLoadAreHandledBeforeTimer1IsSwitchedOff) {
    bool moved = false;
    forms::SetDateTimeSource([&] {
        // The jump happens once; without the flag each further request for the date would move the
        // clock by another second.
        if (!moved) {
            moved = true;
            // This second passes in a single jump, so Timer1 ticks once and the count is 1.
            // Advance gives each tick its turn, as the movement test shows, where 60000 ms count
            // up to 600.
            clock.Set(clock.NowMs() + 1000);
        }
        return now;
    });
    Start();
    forms::Form& f = Form();
    EXPECT_EQ(f.TextBoxNamed("Text1").Text(), "1") << "one early tick counted";
    EXPECT_EQ(f.LabelNamed("Label1").Caption(), "09:05:03");
    EXPECT_EQ(f.LabelNamed("Label2").Caption(), "07/03/2026");
    EXPECT_FALSE(f.TimerNamed("Timer1").Enabled());
    EXPECT_EQ(user::CursorDisplayCount(), cursorAtStart - 1);
    // A whole second at 100 ms a tick would raise the count by ten if Timer1 were still running.
    Advance(1000);
    EXPECT_EQ(f.TextBoxNamed("Text1").Text(), "1") << "the count waits for the first movement";
}

TEST_F(QuorlWindow, MovementStartsTheCountAndClosesOnceItPassedTen) {
    // The count has to be above 10 when the mouse moves. At 1099 ms it is still 10 and the window
    // stays open; at 1100 ms it is 11 and the movement closes it.
    struct Case {
        uint64_t msAfterFirstMove;
        bool movingMeanwhile;  // every 50 ms until just before the last movement
        bool closes;
    } cases[] = {{0, false, false},  {500, true, false},  {1000, true, false}, {1099, true, false},
                 {1100, true, true}, {1100, false, true}, {60000, false, true}};
    screen = &small;
    for (const Case& c : cases) {
        Start();
        Move(20, 100);
        ASSERT_TRUE(Open()) << "the first movement only starts the count";
        EXPECT_TRUE(Form().TimerNamed("Timer1").Enabled());
        uint64_t elapsed = 0;
        // Stops before the time of the last movement, so that the deciding one is made below. For
        // 1100 ms the loop ends at 1050, and the Advance after it adds the remaining 50.
        for (; c.movingMeanwhile && elapsed + 50 < c.msAfterFirstMove; elapsed += 50) {
            Advance(50);
            Move(20 + int(elapsed % 100), 100);
        }
        Advance(c.msAfterFirstMove - elapsed);
        // Time alone does not close the window: even with the count at 600 it stays open until the
        // mouse moves again.
        ASSERT_TRUE(Open());
        // The division is between integers, so 1099 ms expect a count of 10.
        EXPECT_EQ(forms::Val(Form().TextBoxNamed("Text1").Text()), double(c.msAfterFirstMove / 100));
        Move(20, 100);
        EXPECT_EQ(!Open(), c.closes) << c.msAfterFirstMove << " ms after the first movement";
        window.reset();
        app.reset();
    }
}

TEST_F(QuorlWindow, MovementOverALabelDoesNothing) {
    Start();
    Move(1800, 10);  // Label1
    Move(1800, 50);  // Label2
    // Two seconds are well past the 1100 ms after which a further movement would close the window,
    // had the earlier ones started the count.
    Advance(2000);
    EXPECT_FALSE(Form().TimerNamed("Timer1").Enabled());
    EXPECT_EQ(Form().TextBoxNamed("Text1").Text(), "");
    Move(1800, 10);
    EXPECT_TRUE(Open());
}

TEST_F(QuorlWindow, MovementOverTheShownPictureStartsTheCount) {
    // Day 10 shows the picture, and the middle of the screen then lies on it and not on the
    // animation.
    now.day = 10;
    Start();
    Move(kScreenW / 2, kScreenH / 2);
    EXPECT_TRUE(Form().TimerNamed("Timer1").Enabled());
    Advance(1100);
    Move(kScreenW / 2 + 5, kScreenH / 2);
    EXPECT_FALSE(Open());
}

TEST_F(QuorlWindow, AKeyOrAClickClosesAtOnceAndEverythingIsReleased) {
    enum Input { Key, Character, Click };
    for (Input input : {Key, Character, Click}) {
        Start();
        // The key and the character are pushed separately, without their partner events, so each
        // has to close the window by itself.
        if (input == Key) backend.Push({display::InputEvent::KeyDown, 0x10, 0});
        if (input == Character) backend.Push({display::InputEvent::KeyPress, 'x', 0});
        if (input == Click) backend.PushClick(kOverAnimationX, kOverAnimationY);
        app->DoEvents();
        EXPECT_TRUE(app->Ended()) << "input " << input;
        // These checks come before window and app are reset, so they show that closing itself
        // releases everything, not the destructors.
        EXPECT_EQ(user::CursorDisplayCount(), cursorAtStart);
        EXPECT_TRUE(backend.CursorVisible());
        EXPECT_EQ(user::ArmedTimerCount(), 0u);
        EXPECT_EQ(gdi::LiveObjectCount(), objectsAtStart);
        window.reset();
        app.reset();
    }
}

TEST_F(QuorlWindow, RunReturnsOnceTheWindowCloses) {
    Start();
    // The key is queued first because Run holds the thread until the window closes.
    backend.PushKey('Q', 'q');
    EXPECT_EQ(app->Run(), 0);
    EXPECT_FALSE(backend.IsOpen());
}

// What the control alone draws of the stored animation's first frame at screen size.
std::vector<uint32_t> AnimationAlone() {
    testing_support::HostedControl hosted;
    forms::FormDesign design = quorl::Design();
    // Takes the animation to be the last control of the design. If another control is placed after
    // it, this reads the wrong properties.
    rt::PropertyBag bag = design.controls.back().properties;
    hosted.control->UserControl_ReadProperties(bag);
    hosted.host.ResizeByContainer(kScreenW, kScreenH);
    return hosted.host.Surface();
}

TEST_F(QuorlWindow, TheFirstFrameShowsTheAnimationFillingTheScreen) {
    Start();
    ASSERT_EQ(backend.PresentCount(), 1);
    ASSERT_EQ(backend.LastDirty(), (std::vector<display::Rect>{{0, 0, kScreenW, kScreenH}}));
    std::vector<uint32_t> alone = AnimationAlone();
    // Everywhere the labels are not (they are still empty, so there too), the frame is
    // the control's drawing.
    int compared = 0, mismatched = 0;
    // Every third pixel both ways is compared, 640 x 360 = 230400 in all, which keeps the test
    // quick.
    for (int y = 0; y < kScreenH; y += 3)
        for (int x = 0; x < kScreenW; x += 3) {
            // The top byte is masked off because the screen's pixels are compared as plain
            // 0x00RRGGBB.
            uint32_t want = alone[std::size_t(y) * kScreenW + std::size_t(x)] & 0xFFFFFF;
            if (want == 0xFF00FF) continue;  // not drawn by the control
            ++compared;
            mismatched += backend.Pixel(x, y) != want;
        }
    // Without this the test could pass by skipping nearly every pixel; at least nine tenths of the
    // samples, more than 207360, must have been drawn by the control.
    EXPECT_GT(compared, kScreenW * kScreenH / 9 * 9 / 10) << "the animation covers most of the screen";
    EXPECT_EQ(mismatched, 0);
}

TEST_F(QuorlWindow, TheStillPictureIsDrawnAtItsOwnSizeInTheCentre) {
    now.day = 25;
    Start();
    ole::PictureRef still = ole::LoadPictureFromBytes(assets::StillPicture());
    ASSERT_TRUE(still);
    const int w = still->PixelWidth(), h = still->PixelHeight();
    std::vector<uint32_t> want(std::size_t(w) * std::size_t(h), 0);
    HDC dc = gdi::CreateDCOnMemory(want.data(), w, h, std::ptrdiff_t(w) * 4);
    // OLE measures a picture from its bottom edge upwards, so the source starts at Height() and
    // runs by a negative height; otherwise the picture would come out upside down.
    still->Render(dc, 0, 0, w, h, 0, still->Height(), still->Width(), -still->Height(), nullptr);
    gdi::DeleteDC(dc);
    display::Rect r = Form().ImageNamed("Image1").PixelRect();
    int mismatched = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mismatched += backend.Pixel(r.x + x, r.y + y) != (want[std::size_t(y) * w + x] & 0xFFFFFF);
    EXPECT_EQ(mismatched, 0);
}

TEST_F(QuorlWindow, TheClockIsDrawnInBlackCentredInItsLabel) {
    Start();
    std::vector<uint32_t> before = backend.Frame();
    Advance(1000);
    for (const char* name : {"Label1", "Label2"}) {
        display::Rect r = Form().LabelNamed(name).PixelRect();
        // The limits start at the opposite edges, so the first black pixel sets both.
        int black = 0, minX = r.x + r.w, maxX = r.x;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (backend.Pixel(x, y) == 0) {
                    ++black;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        // Makes sure there is text at all, since the margins compared next mean nothing without
        // ink.
        EXPECT_GT(black, 100) << name;
        // Centred: the ink's margins to the label's edges differ by a few pixels at most.
        EXPECT_NEAR(minX - r.x, r.x + r.w - 1 - maxX, 4) << name;
    }
    // Outside the labels nothing changed in that second but the animation's own frames.
    EXPECT_EQ(backend.Pixel(10, 10) == before[10 * kScreenW + 10], true);
}

}  // namespace
