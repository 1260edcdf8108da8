// The forms run time on small forms of its own: stacking and hit testing, focus, the
// user-control host, timers, unloading, and the formatting helpers.
#include "platform/forms/forms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/display/text.h"
#include "platform/gdi/gdi.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"
#include "support/http_server.h"
#include "support/manual_clock_test.h"
#include "support/process_census.h"
#include "support/pump.h"
#include "support/raised.h"

namespace {

using display::InputEvent;

// A user control that records what its host tells it and paints its area (or, with
// paintWidth set, the part of it that far from the left) in one colour.
class RecordingControl : public rt::UserControlEvents {
public:
    RecordingControl(rt::UserControlHost& host, std::vector<std::string>& log) : host_(host), log_(log) {}
    void UserControl_AsyncReadComplete(rt::AsyncProperty& p) override {
        log_.push_back("ReadComplete " + p.PropertyName + " " + std::to_string(p.StatusCode) + " " +
                       std::to_string(p.BytesMax));
        if (p.StatusCode == rt::kAsyncStatusFailed)
            throw rt::RuntimeError(rt::kErrOutOfMemory, "ReadComplete", "Out of memory");
    }
    void UserControl_AsyncReadProgress(rt::AsyncProperty&) override {}
    void UserControl_Hide() override {}
    void UserControl_HitTest(float, float, int16_t& hit) override { hit = 3; }
    void UserControl_Click() override {
        log_.push_back("Click");
        std::vector<rt::EventArg> none;
        host_.RaiseEvent(1, none);
        log_.push_back("Click raised");
    }
    void UserControl_MouseDown(int16_t b, int16_t, float x, float y) override { Mouse("Down", b, x, y); }
    void UserControl_MouseMove(int16_t b, int16_t, float x, float y) override { Mouse("Move", b, x, y); }
    void UserControl_MouseUp(int16_t b, int16_t, float x, float y) override { Mouse("Up", b, x, y); }
    void UserControl_Paint() override {
        log_.push_back("Paint");
        HDC dc = host_.hDC();
        gdi::GetClipBox(dc, &lastClip);
        gdi::RECT r{0, 0, paintWidth < 0 ? int32_t(host_.ScaleWidth()) : paintWidth, int32_t(host_.ScaleHeight())};
        HBRUSH brush = gdi::CreateSolidBrush(colorRef);
        user::FillRect(dc, &r, brush);
        gdi::DeleteObject(brush);
    }
    void UserControl_Initialize() override {
        host_.SetScaleMode(rt::kUnitPixels);
        log_.push_back("Initialize");
    }
    void UserControl_Terminate() override { log_.push_back("Terminate"); }
    void UserControl_ReadProperties(rt::PropertyBag& bag) override {
        log_.push_back("ReadProperties " + rt::ToText(bag.ReadProperty("answer", int32_t(0))));
    }
    void UserControl_WriteProperties(rt::PropertyBag&) override {}
    void UserControl_Resize() override {
        log_.push_back("Resize " + std::to_string(int(host_.ScaleWidth())) + "x" +
                       std::to_string(int(host_.ScaleHeight())));
    }
    void UserControl_Show() override { log_.push_back("Show"); }

    gdi::RECT lastClip{};          // the DC's clip box during the last paint
    int32_t paintWidth = -1;       // -1: the whole width
    COLORREF colorRef = 0x0000FF;  // red, as 0x00BBGGRR

private:
    void Mouse(const char* what, int16_t button, float x, float y) {
        log_.push_back(std::string(what) + " " + std::to_string(button) + " " + std::to_string(int(x)) + "," +
                       std::to_string(int(y)));
    }
    rt::UserControlHost& host_;
    std::vector<std::string>& log_;
};

// Twips of a pixel length.
float Tw(int pixels) { return float(pixels) * forms::kTwipsPerPixel; }

forms::ControlDesign Make(forms::ControlKind kind, const char* name, int x, int y, int w, int h) {
    forms::ControlDesign c;
    c.kind = kind;
    c.name = name;
    c.left = Tw(x), c.top = Tw(y), c.width = Tw(w), c.height = Tw(h);
    return c;
}

class FormsRuntime : public testing_support::ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        user::ClearRecordedMessageBoxes();
        baselineObjects = gdi::LiveObjectCount();
    }
    void TearDown() override {
        app.reset();
        ManualClockTest::TearDown();
    }

    // Stacking from the top: label, image, then the user control under both; a text box
    // and a timer that never shows.
    forms::FormDesign Design() {
        forms::FormDesign d;
        d.name = "F";
        d.caption = "F";
        d.controls.push_back(Make(forms::ControlKind::Timer, "Tick", 0, 0, 0, 0));
        d.controls.back().interval = 100;
        d.controls.back().enabled = false;
        auto box = Make(forms::ControlKind::TextBox, "Box", 300, 300, 10, 10);
        box.tabIndex = 1;
        d.controls.push_back(box);
        d.controls.push_back(Make(forms::ControlKind::Label, "Caption", 0, 0, 40, 20));
        d.controls.push_back(Make(forms::ControlKind::Image, "Picture", 20, 10, 40, 40));
        auto uc = Make(forms::ControlKind::UserControl, "Player", 10, 5, 100, 80);
        uc.create = [this](rt::UserControlHost& host) { return std::make_unique<RecordingControl>(host, log); };
        uc.properties.WriteProperty("Answer", int32_t(42));
        d.controls.push_back(uc);
        return d;
    }

    forms::Form& Start(forms::FormDesign design = {}) {
        if (design.controls.empty()) design = Design();
        app = std::make_unique<forms::Application>(backend);
        return app->Start(design, [this](forms::Form& f) { Bind(f); });
    }
    void Bind(forms::Form& f) {
        f.ImageNamed("Picture").OnMouseMove = [this](int16_t, int16_t, float x, float y) {
            log.push_back("Image move " + std::to_string(int(x)) + "," + std::to_string(int(y)));
        };
        f.UserControlNamed("Player").OnEvent(1, [this, &f](std::span<rt::EventArg>) {
            log.push_back("Form got Click");
            if (unloadOnClick) f.Unload();
        });
        f.OnUnload = [this](int16_t&) { log.push_back("Unload"); };
        f.TextBoxNamed("Box").OnKeyDown = [this](int16_t& key, int16_t&) {
            log.push_back("KeyDown " + std::to_string(key));
        };
        f.TextBoxNamed("Box").OnKeyPress = [this](int16_t& ch) { log.push_back("KeyPress " + std::to_string(ch)); };
        f.TimerNamed("Tick").OnTimer = [this] { log.push_back("Tick"); };
    }
    forms::UserControlSite& Player() { return app->FormNamed("F")->UserControlNamed("Player"); }
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

    display::HeadlessBackend backend{320, 240};
    std::unique_ptr<forms::Application> app;
    std::vector<std::string> log;
    bool unloadOnClick = false;
    std::size_t baselineObjects = 0;
};

TEST_F(FormsRuntime, CreatesTheUserControlFromItsStoredProperties) {
    Start();
    std::vector<std::string> want = {"Initialize", "ReadProperties 42", "Resize 100x80"};
    std::vector<std::string> have = TakeLog();
    have.resize(std::min(have.size(), want.size()));
    EXPECT_EQ(have, want);
}

TEST_F(FormsRuntime, MouseGoesToTheTopmostControlUnderThePointer) {
    struct Case {
        int x, y;
        std::vector<std::string> want;
    } cases[] = {
        {5, 5, {}},                        // over the form itself: no handler
        {25, 15, {}},                      // the label lies above the image and catches the move
        {45, 30, {"Image move 675,450"}},  // the image, in twips of the form
        {70, 60, {"Move 0 60,55"}},        // the user control, in pixels of the control
        {300, 200, {}},                    // outside every control
    };
    Start();
    for (const Case& c : cases) {
        TakeLog();
        backend.PushMouseMove(c.x, c.y);
        app->DoEvents();
        std::vector<std::string> have;
        for (auto& entry : TakeLog())
            if (entry != "Paint") have.push_back(entry);
        EXPECT_EQ(have, c.want) << "at " << c.x << "," << c.y;
    }
}

TEST_F(FormsRuntime, PressAndReleaseOnTheUserControlMakeAClick) {
    Start();
    TakeLog();
    backend.PushClick(100, 50);
    app->DoEvents();
    std::vector<std::string> want = {"Down 1 90,45", "Up 1 90,45", "Click", "Form got Click", "Click raised"};
    EXPECT_EQ(TakeLog(), want);
}

// The control pressed keeps the mouse until the release, and only a release over the
// control that saw the press is a click.
TEST_F(FormsRuntime, AClickIsAPressAndAReleaseOnTheSameControl) {
    const struct {
        const char* name;
        int downX, downY, upX, upY;
        std::vector<std::string> want;
    } cases[] = {
        {"pressed on the form, released on the control", 200, 150, 100, 50, {"Up 1 90,45"}},
        {"pressed on the control, released off it", 100, 50, 200, 150, {"Down 1 90,45", "Up 1 190,145"}},
        {"pressed on the image, released on the control", 45, 30, 100, 50, {}},
    };
    Start();
    for (const auto& c : cases) {
        TakeLog();
        backend.Push({InputEvent::MouseDown, 0, 0, display::kLeftButton, c.downX, c.downY});
        backend.Push({InputEvent::MouseUp, 0, 0, display::kLeftButton, c.upX, c.upY});
        app->DoEvents();
        std::vector<std::string> have;
        for (auto& entry : TakeLog())
            if (entry != "Paint") have.push_back(entry);
        EXPECT_EQ(have, c.want) << c.name;
    }
}

TEST_F(FormsRuntime, UnloadInsideAnEventDestroysTheControlOnlyAfterTheHandlerReturns) {
    unloadOnClick = true;
    Start();
    TakeLog();
    backend.PushClick(100, 50);
    app->DoEvents();
    std::vector<std::string> have = TakeLog();
    std::vector<std::string> want = {"Down 1 90,45", "Up 1 90,45",   "Click",    "Form got Click",
                                     "Unload",       "Click raised", "Terminate"};
    EXPECT_EQ(have, want);
    EXPECT_TRUE(app->Ended());
    EXPECT_EQ(app->FormNamed("F"), nullptr);
    EXPECT_EQ(gdi::LiveObjectCount(), baselineObjects);
    EXPECT_EQ(user::ArmedTimerCount(), 0u);
}

TEST_F(FormsRuntime, KeysGoToTheFocusedTextBoxAsKeyDownThenKeyPress) {
    Start();
    TakeLog();
    backend.PushKey('A', 'a');
    app->DoEvents();
    std::vector<std::string> want = {"KeyDown 65", "KeyPress 97"};
    EXPECT_EQ(TakeLog(), want);
    EXPECT_EQ(app->FormNamed("F")->ActiveControl()->Name(), "Box");
}

TEST_F(FormsRuntime, SizeAndExtenderWritesRaiseResizeBeforeReturning) {
    Start();
    TakeLog();
    Player().Size(Tw(50), Tw(40));
    Player().SetExtenderProperty("Width", Tw(60));
    Player().SetExtenderProperty("Height", Tw(30));
    std::vector<std::string> want = {"Resize 50x40", "Resize 60x40", "Resize 60x30"};
    EXPECT_EQ(TakeLog(), want);
    EXPECT_THROW(Player().SetExtenderProperty("Colour", int32_t(1)), rt::RuntimeError);
}

TEST_F(FormsRuntime, RefreshPaintsAtOnceIntoTheControlsAreaUnderTheLabelAndImage) {
    Start();
    TakeLog();
    Player().Refresh();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Paint"});
    app->DoEvents();
    const uint32_t red = 0xFF0000, back = user::GetSysColor(user::COLOR_BTNFACE);
    const uint32_t formBack = ((back & 0xFF) << 16) | (back & 0xFF00) | ((back >> 16) & 0xFF);
    struct Case {
        int x, y;
        uint32_t want;
    } cases[] = {
        {10, 25, red},     {109, 84, red},                           // the control's corners
        {9, 25, formBack}, {110, 50, formBack}, {50, 85, formBack},  // just outside it
        {30, 5, formBack},                                           // under the opaque label
    };
    for (const Case& c : cases) EXPECT_EQ(backend.Pixel(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST_F(FormsRuntime, ConvertsBetweenPixelsTwipsAndTheContainersUnits) {
    Start();
    struct Case {
        float value;
        int16_t from, to;
        float want;
    } cases[] = {
        {10, rt::kUnitPixels, rt::kUnitTwips, 150},         {10, rt::kUnitPixels, rt::kUnitContainerPosition, 150},
        {10, rt::kUnitPixels, rt::kUnitContainerSize, 150}, {300, rt::kUnitTwips, rt::kUnitPixels, 20},
        {7, rt::kUnitPixels, rt::kUnitPixels, 7},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Player().ScaleX(c.value, c.from, c.to), c.want);
        EXPECT_FLOAT_EQ(Player().ScaleY(c.value, c.from, c.to), c.want);
    }
    EXPECT_THROW(Player().ScaleX(1, 2, rt::kUnitPixels), rt::RuntimeError);
    EXPECT_TRUE(Player().AmbientUserMode());
    EXPECT_NE(Player().TimerHwnd(), 0u);
    EXPECT_TRUE(user::IsWindow(Player().TimerHwnd()));
}

TEST_F(FormsRuntime, EnablingARunningTimerKeepsItsRhythm) {
    forms::Form& f = Start();
    forms::Timer& t = f.TimerNamed("Tick");
    t.SetEnabled(true);
    TakeLog();
    user::AdvanceClock(60);
    t.SetEnabled(true);  // already running: the 100 ms wait goes on
    user::AdvanceClock(40);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Tick"});
    t.SetEnabled(false);
    user::AdvanceClock(500);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(FormsRuntime, AnUntrappedErrorInAHandlerEndsTheProgramWithAMessage) {
    forms::Form& f = Start();
    f.TimerNamed("Tick").OnTimer = [] { throw rt::RuntimeError(rt::kErrOverflow, "Tick", "Overflow"); };
    f.TimerNamed("Tick").SetEnabled(true);
    user::AdvanceClock(100);
    app->DoEvents();
    EXPECT_TRUE(app->Ended());
    EXPECT_EQ(app->ExitCode(), 1);
    auto boxes = user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Run-time error '6':\n\nOverflow");
    EXPECT_EQ(gdi::LiveObjectCount(), baselineObjects);
}

TEST_F(FormsRuntime, AReadReportsToTheControlFromTheLoopGuardedLikeAnyHandler) {
    Start();
    char path[] = "/tmp/quorl-forms-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "0123456789", 10), 10);
    close(fd);
    TakeLog();
    Player().AsyncRead(path, rt::kAsyncTypeByteArray, "remoteGIF", 0);
    EXPECT_TRUE(log.empty());  // never inside the call that starts it
    auto pass = [this] { app->DoEvents(); };
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !log.empty(); }, 10000, pass));
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"ReadComplete remoteGIF 2 10"});
    unlink(path);
    // The failed read's completion raises in the control: the program ends as after any
    // untrapped error in a handler, from the loop, not inside AsyncRead.
    Player().AsyncRead(path, rt::kAsyncTypeByteArray, "remoteGIF", 0);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return app->Ended(); }, 10000, pass));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"ReadComplete remoteGIF 0 0", "Terminate"}));
    EXPECT_EQ(app->ExitCode(), 1);
}

TEST_F(FormsRuntime, UnloadingInTheMiddleOfAReadEndsItAndLeavesNoThreadOrSocket) {
    testing_support::HttpServer server;
    server.Route("/slow.gif",
                 testing_support::HttpServer::Stall("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nGIF89a"));
    forms::Form& f = Start();
    const int threads = testing_support::ThreadCount(), files = testing_support::OpenFileCount();
    Player().AsyncRead(server.Url("/slow.gif"), rt::kAsyncTypeByteArray, "remoteGIF", 0);
    auto pass = [this] { app->DoEvents(); };
    // The first bytes of the body bring a progress report.
    ASSERT_TRUE(testing_support::PumpUntil([&] { return server.OpenConnections() == 1; }, 10000, pass));
    f.Unload();
    app->DoEvents();
    EXPECT_TRUE(app->Ended());
    EXPECT_TRUE(server.WaitForNoConnections(10000));
    EXPECT_EQ(testing_support::OpenFileCount(), files);
    server.Stop();                                           // joins its own threads
    EXPECT_EQ(testing_support::ThreadCount(), threads - 1);  // less the server's accepting thread
}

// An error that a handler of a user control's event does not trap ends the program with its
// message, whether input raised the event or the control's own timer did. A timer procedure
// has no caller to pass an error to, so it drops what the raise gives back, as a control's
// tick does.
TEST_F(FormsRuntime, AnUntrappedErrorInAUserControlsEventEndsTheProgramFromInputOrATick) {
    for (const bool fromTick : {false, true}) {
        SCOPED_TRACE(fromTick ? "from a tick" : "from input");
        user::ClearRecordedMessageBoxes();
        Start();
        forms::UserControlSite& site = Player();
        int handled = 0;
        for (int32_t event : {1, 6})
            site.OnEvent(event, [&handled](std::span<rt::EventArg>) {
                ++handled;
                throw rt::RuntimeError(rt::kErrInvalidCall, "Handler", "Invalid procedure call or argument");
            });
        if (fromTick) {
            user::SetTimerFunction(site.TimerHwnd(), 1, 50, [&site] {
                std::vector<rt::EventArg> none;
                testing_support::ErrorOf([&] {
                    site.RaiseEvent(6, none);
                    site.RaiseEvent(6, none);  // the program has ended: no handler runs
                });
            });
            user::AdvanceClock(50);
        } else {
            backend.PushClick(100, 50);
        }
        app->DoEvents();
        EXPECT_EQ(handled, 1);
        EXPECT_TRUE(app->Ended());
        EXPECT_EQ(app->ExitCode(), 1);
        auto boxes = user::RecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Run-time error '5':\n\nInvalid procedure call or argument");
        app.reset();
        EXPECT_EQ(user::ArmedTimerCount(), 0u);
    }
}

TEST(FormsFormat, ZeroPatternsFillAndCutNothing) {
    struct Case {
        double value;
        const char* pattern;
        const char* want;
    } cases[] = {{0, "00", "00"},   {5, "00", "05"},   {59, "00", "59"}, {2026, "00", "2026"},
                 {7, "000", "007"}, {2.5, "00", "02"}, {-3, "00", "-03"}};
    for (const Case& c : cases) EXPECT_EQ(forms::Format(c.value, c.pattern), c.want) << c.value;
    EXPECT_THROW(forms::Format(1, "#0"), rt::RuntimeError);
}

TEST(FormsVal, ReadsTheNumberAtTheStartOfAText) {
    struct Case {
        const char* text;
        double want;
    } cases[] = {{"", 0}, {"11", 11}, {"  7", 7}, {"12abc", 12}, {"abc", 0}, {"-4", -4}, {"3.5", 3.5}, {".", 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(forms::Val(c.text), c.want) << '"' << c.text << '"';
}

TEST(FormsUnits, TwipsRoundToTheNearestPixel) {
    struct Case {
        double twips;
        int want;
    } cases[] = {{0, 0}, {15, 1}, {22, 1}, {23, 2}, {26500, 1767}, {28800, 1920}, {-120, -8}, {9232.5, 616}};
    for (const Case& c : cases) EXPECT_EQ(forms::TwipsToPixels(c.twips), c.want) << c.twips;
}

}  // namespace

namespace {

TEST(FormsText, ArialResolvesToABoldFaceAndDrawsALine) {
    display::FontSpec arial{"Arial", 20.4f, true};
    std::string file = display::ResolveFontFile(arial);
    // Arial itself where it is installed, else its metric-compatible stand-in.
    EXPECT_TRUE(file.find("LiberationSans-Bold") != std::string::npos || file.find("Arial") != std::string::npos)
        << file;
    display::TextMask one = display::RenderText(arial, "1"), many = display::RenderText(arial, "23:59:59");
    EXPECT_GT(many.width, one.width);
    EXPECT_EQ(many.height, one.height) << "one font, one line height";
    EXPECT_GE(many.height, 27);  // 20.4 points at 96 dpi
    EXPECT_TRUE(display::RenderText(arial, "").coverage.empty());
}

}  // namespace

// A backend whose back buffer moves to memory of its own, with a wider stride, when the
// window opens (as a real window's moves into its texture); presenting hands it on.
class MovingBuffer : public display::Backend {
public:
    explicit MovingBuffer(display::HeadlessBackend& shown) : shown_(shown), own_(std::size_t(kStride) * 240, 0) {}
    int ScreenWidth() const override { return shown_.ScreenWidth(); }
    int ScreenHeight() const override { return shown_.ScreenHeight(); }
    void Open(const display::WindowSettings& settings) override {
        shown_.Open(settings);
        CopyRows(shown_.BackBuffer(), Own());
        opened_ = true;
    }
    display::Surface BackBuffer() override { return opened_ ? Own() : shown_.BackBuffer(); }
    void Present(std::span<const display::Rect> dirty) override {
        CopyRows(Own(), shown_.BackBuffer());
        shown_.Present(dirty);
    }
    bool NextInput(int64_t timeoutMs, InputEvent& event) override { return shown_.NextInput(timeoutMs, event); }
    void SetCursorVisible(bool visible) override { shown_.SetCursorVisible(visible); }
    void Close() override { shown_.Close(); }

private:
    static constexpr int kStride = 333;
    display::Surface Own() { return {own_.data(), ScreenWidth(), ScreenHeight(), kStride}; }
    static void CopyRows(const display::Surface& from, const display::Surface& to) {
        for (int y = 0; y < from.height; ++y)
            std::copy_n(from.pixels + std::ptrdiff_t(y) * from.stride, from.width,
                        to.pixels + std::ptrdiff_t(y) * to.stride);
    }
    display::HeadlessBackend& shown_;
    std::vector<uint32_t> own_;
    bool opened_ = false;
};

TEST_F(FormsRuntime, ThePaintAfterTheBackBufferMovedLandsInItsNewMemory) {
    MovingBuffer moving(backend);
    app = std::make_unique<forms::Application>(moving);
    // Load draws before the window opens, so the control's DC is first made on the old memory.
    app->Start(Design(), [this](forms::Form& f) {
        Bind(f);
        f.OnLoad = [&f] { f.UserControlNamed("Player").Refresh(); };
    });
    ASSERT_GT(std::count(log.begin(), log.end(), "Paint"), 1) << "painted before and after the window opened";
    struct Case {
        int x, y;
    } corners[] = {{10, 25}, {109, 25}, {10, 84}, {109, 84}};
    for (const Case& c : corners) EXPECT_EQ(backend.Pixel(c.x, c.y), 0xFF0000u) << c.x << "," << c.y;
}

TEST_F(FormsRuntime, ATextBoxDrawsTheTextItHoldsNow) {
    forms::FormDesign d;
    d.name = "F";
    d.controls.push_back(Make(forms::ControlKind::TextBox, "Box", 0, 0, 80, 20));
    app = std::make_unique<forms::Application>(backend);
    forms::TextBox& box = app->Start(d, nullptr).TextBoxNamed("Box");
    const uint32_t window = backend.Pixel(40, 10);  // inside the frame, where no text is
    auto inked = [&] {
        int n = 0;
        for (int y = 1; y < 19; ++y)
            for (int x = 1; x < 79; ++x) n += backend.Pixel(x, y) != window;
        return n;
    };
    EXPECT_EQ(inked(), 0);
    box.SetText("1");
    app->DoEvents();
    const int one = inked();
    box.SetText("888");
    app->DoEvents();
    EXPECT_GT(one, 0);
    EXPECT_GT(inked(), one);
}

// ---- Drawing only what changed ----

std::vector<int> Corners(const gdi::RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

TEST_F(FormsRuntime, ALabelsNewCaptionRepaintsOnlyItsAreaOfTheControlUnderIt) {
    Start();
    auto& control = static_cast<RecordingControl&>(*Player().Instance());
    // A mark in the control's area, outside the label: a repaint of the label's area leaves it.
    const display::Surface back = backend.BackBuffer();
    uint32_t& mark = back.pixels[std::ptrdiff_t(70) * back.stride + 100];
    mark = 0x123456;
    TakeLog();
    app->FormNamed("F")->LabelNamed("Caption").SetCaption("12:00");
    app->DoEvents();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Paint"});
    // The label covers (0, 0)-(40, 20) of the form; the control starts at (10, 5).
    EXPECT_EQ(Corners(control.lastClip), (std::vector<int>{0, 0, 30, 15}));
    EXPECT_EQ(mark, 0x123456u);
    EXPECT_EQ(backend.LastDirty(), (std::vector<display::Rect>{{0, 0, 40, 20}}));
    // The control's own Refresh paints all of it again.
    Player().Refresh();
    EXPECT_EQ(Corners(control.lastClip), (std::vector<int>{0, 0, 100, 80}));
    EXPECT_EQ(mark, 0xFF0000u);
}

TEST_F(FormsRuntime, NothingUnderAControlThatCoversItsAreaIsDrawnUntilItStopsCovering) {
    // A covering control over the whole form and one more control under it.
    std::vector<std::string> underLog;
    forms::FormDesign d;
    d.name = "F";
    auto top = Make(forms::ControlKind::UserControl, "Player", 0, 0, 320, 240);
    top.create = [this](rt::UserControlHost& host) { return std::make_unique<RecordingControl>(host, log); };
    auto under = Make(forms::ControlKind::UserControl, "Under", 200, 0, 120, 240);
    under.create = [&underLog](rt::UserControlHost& host) {
        auto c = std::make_unique<RecordingControl>(host, underLog);
        c->colorRef = 0x00FF00;  // green
        return c;
    };
    d.controls = {top, under};
    app = std::make_unique<forms::Application>(backend);
    app->Start(d, nullptr);
    auto& control = static_cast<RecordingControl&>(*Player().Instance());
    auto paints = [](const std::vector<std::string>& log) { return std::count(log.begin(), log.end(), "Paint"); };
    EXPECT_EQ(paints(underLog), 1) << "before any paint of the top control is known, all is drawn";
    underLog.clear();
    Player().Refresh();
    EXPECT_EQ(paints(underLog), 0) << "the top control covered its area the last time";
    const display::Surface back = backend.BackBuffer();
    EXPECT_EQ(back.pixels[250], 0xFF0000u);
    // It stops covering: the same compose draws what lies under the part it left.
    control.paintWidth = 150;
    TakeLog();
    Player().Refresh();
    EXPECT_EQ(paints(TakeLog()), 2) << "once trusted, once with everything under it";
    EXPECT_EQ(paints(underLog), 1);
    const uint32_t sys = user::GetSysColor(user::COLOR_BTNFACE);
    const uint32_t formBack = ((sys & 0xFF) << 16) | (sys & 0xFF00) | ((sys >> 16) & 0xFF);
    EXPECT_EQ(back.pixels[160], formBack);
    EXPECT_EQ(back.pixels[250], 0x00FF00u);
    EXPECT_EQ(back.pixels[100], 0xFF0000u);
    app.reset();  // the controls' Terminate still writes to underLog
}
