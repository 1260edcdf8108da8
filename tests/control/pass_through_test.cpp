// Members that hand values to the renderer or the host, and the host events passed on: which
// change notice and repaint each member gives, which host errors are swallowed, and the
// mouse coordinates that leave the control.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ole/picture.h"
#include "support/gif_writer.h"
#include "support/testable_control.h"

namespace {

using testing_support::GifWriter;
using testing_support::Grey;
using testing_support::HostedControl;
using testing_support::Solid;
using testing_support::TestableAniGIF;
using Notices = std::vector<std::string>;

// The repaint conditions read only the run mode, Action, the own BackStyle and whether the
// control has a window; the host records each repaint request.
struct Env {
    const char* name;
    bool userMode;
    int32_t action;
    int32_t backStyle;
    bool windowed;
};

constexpr Env kDesign{"design", false, 0, 0, false};
constexpr Env kDesignOpaque{"design, opaque", false, 0, 1, false};
constexpr Env kDesignWindowed{"design, windowed", false, 0, 0, true};
constexpr Env kStopped{"run, stopped", true, 0, 0, false};
constexpr Env kPlaying{"run, playing", true, 1, 0, false};
constexpr Env kPaused{"run, paused", true, 2, 0, false};
constexpr Env kPlayingOpaqueWindowed{"run, playing, opaque, windowed", true, 1, 1, true};
constexpr Env kStoppedOpaqueWindowed{"run, stopped, opaque, windowed", true, 0, 1, true};

using Member = std::function<void(TestableAniGIF&)>;

struct RepaintCase {
    const char* member;
    Member call;
    Env env;
    int paints;
    Notices notices;
};

ole::PictureRef SmallPicture() {
    return ole::LoadPictureFromBytes(
        GifWriter().Screen(2, 2).GlobalTable(Grey(2)).Image(0, 0, 2, 2, Solid(2, 2, 1)).Trailer().Data());
}

// An object that travels like a picture but is none.
struct NotAPicture : rt::Object {
    std::string ClassName() const override { return "NotAPicture"; }
};

TEST(PassThroughTest, EachMemberGivesItsNoticeAndRepaintsOnlyUnderItsCondition) {
    const Member offsetXWrite = [](TestableAniGIF& c) {
        int32_t v = 5;
        c.put_OffsetX(v);
    };
    const Member offsetXRead = [](TestableAniGIF& c) { EXPECT_EQ(c.get_OffsetX(), 0); };
    const Member offsetYWrite = [](TestableAniGIF& c) {
        int32_t v = 6;
        c.put_OffsetY(v);
    };
    const Member offsetYRead = [](TestableAniGIF& c) { c.get_OffsetY(); };
    const Member backColor = [](TestableAniGIF& c) { c.put_BackColor(0x123456); };
    const Member backStyle1 = [](TestableAniGIF& c) { c.put_BackStyle(1); };
    const Member backStyleSame = [](TestableAniGIF& c) { c.put_BackStyle(c.BackStyle); };
    const Member backStyle2 = [](TestableAniGIF& c) { c.put_BackStyle(2); };
    const Member backStyleMinus1 = [](TestableAniGIF& c) { c.put_BackStyle(-1); };
    const Member enabled = [](TestableAniGIF& c) {
        rt::Bool16 v = false;
        c.put_Enabled(v);
    };
    const Member frameCount = [](TestableAniGIF& c) {
        int32_t v = 9;
        c.put_FrameCount(v);
    };
    const Member refresh = [](TestableAniGIF& c) { c.Refresh(); };
    const Member pointer = [](TestableAniGIF& c) {
        int32_t v = 2;
        c.put_MousePointer(v);
    };
    const Member icon = [](TestableAniGIF& c) {
        rt::ObjectRef none;
        c.putref_MouseIcon(none);
    };

    const RepaintCase cases[] = {
        {"OffsetX write", offsetXWrite, kDesign, 0, {"OffsetX"}},
        {"OffsetX write", offsetXWrite, kStopped, 0, {"OffsetX"}},
        {"OffsetX write", offsetXWrite, kPlaying, 0, {"OffsetX"}},
        {"OffsetX read", offsetXRead, kDesign, 1, {}},
        {"OffsetX read", offsetXRead, kStopped, 1, {}},
        {"OffsetX read", offsetXRead, kPaused, 1, {}},
        {"OffsetX read", offsetXRead, kPlaying, 0, {}},
        {"OffsetY write", offsetYWrite, kDesign, 1, {"OffsetY"}},
        {"OffsetY write", offsetYWrite, kStopped, 1, {"OffsetY"}},
        {"OffsetY write", offsetYWrite, kPaused, 1, {"OffsetY"}},
        {"OffsetY write", offsetYWrite, kPlaying, 0, {"OffsetY"}},
        {"OffsetY read", offsetYRead, kDesign, 0, {}},
        {"BackColor write", backColor, kDesign, 0, {"BackColor"}},
        {"BackColor write", backColor, kDesignOpaque, 1, {"BackColor"}},
        {"BackColor write", backColor, kDesignWindowed, 1, {"BackColor"}},
        {"BackColor write", backColor, kStoppedOpaqueWindowed, 0, {"BackColor"}},
        {"BackColor write", backColor, kPlayingOpaqueWindowed, 0, {"BackColor"}},
        {"BackStyle 1", backStyle1, kDesign, 1, {"BackStyle"}},
        {"BackStyle 1", backStyle1, kDesignWindowed, 0, {"BackStyle"}},
        {"BackStyle 1", backStyle1, kStopped, 0, {"BackStyle"}},
        {"BackStyle 1", backStyle1, kPlaying, 0, {"BackStyle"}},
        {"BackStyle same", backStyleSame, kDesignOpaque, 1, {"BackStyle"}},
        {"BackStyle 2", backStyle2, kDesign, 0, {}},
        {"BackStyle -1", backStyleMinus1, kDesign, 0, {}},
        {"Enabled write", enabled, kDesign, 0, {"Enabled"}},
        {"Enabled write", enabled, kPlaying, 0, {"Enabled"}},
        {"FrameCount write", frameCount, kDesign, 0, {}},
        {"FrameCount write", frameCount, kStopped, 0, {}},
        {"Refresh", refresh, kDesign, 1, {}},
        {"Refresh", refresh, kPlaying, 1, {}},
        {"MousePointer write", pointer, kPlaying, 0, {"MousePointer"}},
        {"MouseIcon write", icon, kDesign, 0, {"MouseIcon"}},
    };
    for (const auto& c : cases) {
        HostedControl hosted(c.env.userMode);
        // The renderer is not under test: the host only records the repaint request.
        hosted.host.Attach(nullptr);
        auto& control = *hosted.control;
        control.Action = c.env.action;
        control.BackStyle = c.env.backStyle;
        control.IsWindowed = c.env.windowed;
        c.call(control);
        EXPECT_EQ(hosted.host.PaintCount(), c.paints) << c.member << " in " << c.env.name;
        EXPECT_EQ(hosted.host.Notices(), c.notices) << c.member << " in " << c.env.name;
    }
}

TEST(PassThroughTest, WritesStoreTheirValuesAndRejectedBackStylesChangeNothing) {
    HostedControl hosted(false);
    hosted.host.Attach(nullptr);
    auto& c = *hosted.control;
    int32_t x = -7, y = 11, pointer = 4;
    rt::Bool16 off = false;
    c.put_OffsetX(x);
    c.put_OffsetY(y);
    c.put_BackColor(0x00ABCDEF);
    c.put_BackStyle(1);
    c.put_BackStyle(2);
    c.put_BackStyle(-1);
    c.put_Enabled(off);
    c.put_MousePointer(pointer);
    EXPECT_EQ(c.get_OffsetX(), -7);
    EXPECT_EQ(c.get_OffsetY(), 11);
    EXPECT_EQ(c.get_BackColor(), 0x00ABCDEF);
    EXPECT_EQ(c.get_BackStyle(), 1);
    EXPECT_FALSE(c.get_Enabled());
    EXPECT_EQ(c.get_MousePointer(), 4);
    hosted.host.SetMousePointer(-3);
    EXPECT_EQ(c.get_MousePointer(), -3) << "the pointer widens with its sign";
}

TEST(PassThroughTest, IconAndPointerFollowTheirRules) {
    struct Case {
        const char* name;
        std::function<rt::ObjectRef()> value;
        bool iconChanges;
        int16_t pointerAfter;
    };
    const Case cases[] = {
        {"null reference", [] { return rt::ObjectRef{}; }, true, 0},
        {"picture", [] { return rt::ObjectRef(SmallPicture()); }, true, 99},
        {"object that is no picture", [] { return rt::ObjectRef(std::make_shared<NotAPicture>()); }, false, 99},
    };
    for (const auto& c : cases) {
        for (bool byObjectWrite : {true, false}) {
            HostedControl hosted(false);
            auto& host = hosted.host;
            auto before = SmallPicture();
            host.SetMouseIcon(before);
            host.SetMousePointer(99);
            rt::ObjectRef value = c.value();
            if (byObjectWrite)
                hosted.control->putref_MouseIcon(value);
            else
                hosted.control->put_MouseIcon(value);
            EXPECT_EQ(host.MouseIcon() == before, !c.iconChanges) << c.name;
            if (c.iconChanges) {
                EXPECT_EQ(host.MouseIcon(), value) << c.name;
            }
            EXPECT_EQ(host.MousePointer(), c.pointerAfter) << c.name;
            EXPECT_EQ(host.Notices(), Notices{"MouseIcon"}) << c.name;
        }
    }
}

// Icon, pointer and colour writes swallow host errors; a refused value leaves the host's
// value as it was.
TEST(PassThroughTest, IconPointerAndColourWritesSwallowHostErrors) {
    using Host = testing_support::TestHost;
    const Member pointer40000 = [](TestableAniGIF& c) {
        int32_t v = 40000;
        c.put_MousePointer(v);
    };
    const Member pointer5 = [](TestableAniGIF& c) {
        int32_t v = 5;
        c.put_MousePointer(v);
    };
    const Member iconNone = [](TestableAniGIF& c) {
        rt::ObjectRef none;
        c.putref_MouseIcon(none);
    };
    const Member colour = [](TestableAniGIF& c) { c.put_BackColor(0x0000FF); };
    constexpr int32_t kOldColour = int32_t(0x8000000F);
    struct Case {
        const char* name;
        std::function<void(Host&)> setUp;
        Member call;
        Notices notices;
        int paints;
        int16_t pointer;  // the host's pointer afterwards (7 before)
        bool iconKept;
        int32_t colour;
    };
    // clang-format off
    const Case cases[] = {
        {"pointer out of 16 bits", [](Host&) {}, pointer40000, {"MousePointer"}, 0, 7, true, kOldColour},
        {"pointer refused", [](Host& h) { h.refusedPointers = {5}; }, pointer5, {"MousePointer"}, 0, 7, true, kOldColour},
        {"pointer write fails", [](Host& h) { h.failing = {"SetMousePointer"}; }, pointer5, {"MousePointer"}, 0, 7, true,
         kOldColour},
        {"pointer notice fails", [](Host& h) { h.failing = {"PropertyChanged"}; }, pointer5, {}, 0, 5, true, kOldColour},
        {"icon write fails", [](Host& h) { h.failing = {"SetMouseIcon"}; }, iconNone, {"MouseIcon"}, 0, 0, true,
         kOldColour},
        {"icon's pointer reset fails", [](Host& h) { h.failing = {"SetMousePointer"}; }, iconNone, {"MouseIcon"}, 0, 7,
         false, kOldColour},
        {"icon notice fails", [](Host& h) { h.failing = {"PropertyChanged"}; }, iconNone, {}, 0, 0, false, kOldColour},
        {"colour refused", [](Host& h) { h.refusedColors = {0x0000FF}; }, colour, {}, 0, 7, true, kOldColour},
        {"colour write fails", [](Host& h) { h.failing = {"SetBackColor"}; }, colour, {}, 0, 7, true, kOldColour},
        {"colour repaint fails", [](Host& h) { h.failing = {"Refresh"}; }, colour, {"BackColor"}, 0, 7, true, 0x0000FF},
        {"colour notice fails", [](Host& h) { h.failing = {"PropertyChanged"}; }, colour, {}, 1, 7, true, 0x0000FF},
    };
    // clang-format on
    for (const auto& c : cases) {
        HostedControl hosted(false);
        hosted.host.Attach(nullptr);
        auto& host = hosted.host;
        hosted.control->BackStyle = 1;  // so that the colour write repaints when it can
        auto icon = SmallPicture();
        host.SetMouseIcon(icon);
        host.SetMousePointer(7);
        c.setUp(host);
        EXPECT_NO_THROW(c.call(*hosted.control)) << c.name;
        EXPECT_EQ(host.Notices(), c.notices) << c.name;
        EXPECT_EQ(host.PaintCount(), c.paints) << c.name;
        host.failing.clear();
        EXPECT_EQ(host.MousePointer(), c.pointer) << c.name;
        EXPECT_EQ(host.MouseIcon() == rt::ObjectRef(icon), c.iconKept) << c.name;
        EXPECT_EQ(host.BackColor(), c.colour) << c.name;
    }
}

// Every other member lets a failing host call reach its caller; what it stored before the
// failing call stays stored.
TEST(PassThroughTest, OtherMembersPassHostErrorsOn) {
    struct Case {
        const char* name;
        const char* failing;
        Member call;
        std::function<bool(TestableAniGIF&, testing_support::TestHost&)> storedBefore;
    };
    const auto always = [](TestableAniGIF&, testing_support::TestHost&) { return true; };
    // clang-format off
    const Case cases[] = {
        {"Enabled write", "SetEnabled", [](TestableAniGIF& c) { rt::Bool16 v = false; c.put_Enabled(v); }, always},
        {"Enabled notice", "PropertyChanged",
         [](TestableAniGIF& c) { rt::Bool16 v = false; c.put_Enabled(v); },
         [](TestableAniGIF&, testing_support::TestHost& h) { return !h.Enabled(); }},
        {"Enabled read", "Enabled", [](TestableAniGIF& c) { c.get_Enabled(); }, always},
        {"MouseIcon read", "MouseIcon", [](TestableAniGIF& c) { c.get_MouseIcon(); }, always},
        {"MousePointer read", "MousePointer", [](TestableAniGIF& c) { c.get_MousePointer(); }, always},
        {"BackColor read", "BackColor", [](TestableAniGIF& c) { c.get_BackColor(); }, always},
        {"OffsetX notice", "PropertyChanged", [](TestableAniGIF& c) { int32_t v = 3; c.put_OffsetX(v); },
         [](TestableAniGIF& c, testing_support::TestHost&) { return c.OffsetX == 3; }},
        {"OffsetX read repaint", "Refresh", [](TestableAniGIF& c) { c.get_OffsetX(); }, always},
        {"OffsetY repaint", "Refresh", [](TestableAniGIF& c) { int32_t v = 4; c.put_OffsetY(v); },
         [](TestableAniGIF& c, testing_support::TestHost& h) { return c.OffsetY == 4 && h.Notices().empty(); }},
        {"OffsetY notice", "PropertyChanged", [](TestableAniGIF& c) { int32_t v = 4; c.put_OffsetY(v); },
         [](TestableAniGIF& c, testing_support::TestHost& h) { return c.OffsetY == 4 && h.PaintCount() == 1; }},
        {"BackStyle repaint", "Refresh", [](TestableAniGIF& c) { c.put_BackStyle(1); },
         [](TestableAniGIF& c, testing_support::TestHost&) { return c.BackStyle == 1; }},
        {"BackStyle notice", "PropertyChanged", [](TestableAniGIF& c) { c.put_BackStyle(1); }, always},
        {"Refresh", "Refresh", [](TestableAniGIF& c) { c.Refresh(); }, always},
        {"MouseDown x", "ScaleX", [](TestableAniGIF& c) { c.UserControl_MouseDown(1, 0, 1, 1); }, always},
        {"MouseMove y", "ScaleY", [](TestableAniGIF& c) { c.UserControl_MouseMove(1, 0, 1, 1); }, always},
        {"MouseUp x", "ScaleX", [](TestableAniGIF& c) { c.UserControl_MouseUp(1, 0, 1, 1); }, always},
    };
    // clang-format on
    for (const auto& c : cases) {
        HostedControl hosted(false);
        hosted.host.Attach(nullptr);
        hosted.host.failing = {c.failing};
        try {
            c.call(*hosted.control);
            ADD_FAILURE() << c.name << ": no error reached the caller";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), rt::kErrHost) << c.name;
        }
        hosted.host.failing.clear();
        EXPECT_TRUE(c.storedBefore(*hosted.control, hosted.host)) << c.name;
        EXPECT_TRUE(hosted.host.EventNumbers().empty()) << c.name << ": no event after a failed conversion";
    }
}

TEST(PassThroughTest, MousePositionsLeaveInWholeContainerUnitsFloored) {
    struct Case {
        float unitsPerPixel;
        float x, y;
        float wantX, wantY;
    };
    // clang-format off
    const Case cases[] = {
        {15, 10, 20, 150, 300},   // twips at 15 to the pixel
        {15, 0.5f, 1.25f, 7, 18},  // 7.5 and 18.75 floored
        {1, 1.9f, -0.5f, 1, -1},   // pixels: floored, not truncated
        {0.5f, 7, -1, 3, -1},      // a unit of two pixels: 3.5 and -0.5
        {0.1f, 19, 29, 1, 2},      // a unit of ten pixels
    };
    // clang-format on
    const struct {
        void (anigif::ucAniGIF::*handler)(int16_t, int16_t, float, float);
        int32_t event;
    } handlers[] = {{&anigif::ucAniGIF::UserControl_MouseDown, anigif::kEventMouseDown},
                    {&anigif::ucAniGIF::UserControl_MouseMove, anigif::kEventMouseMove},
                    {&anigif::ucAniGIF::UserControl_MouseUp, anigif::kEventMouseUp}};
    for (const auto& c : cases) {
        for (const auto& h : handlers) {
            HostedControl hosted(true);
            hosted.host.containerUnitsPerPixel = c.unitsPerPixel;
            // A handler that changes its by-reference arguments changes nothing the control holds.
            hosted.host.onEvent = [](int32_t, std::span<rt::EventArg> args) {
                for (auto& a : args) a.value = int16_t(-9);
            };
            ((*hosted.control).*h.handler)(2, 5, c.x, c.y);
            ASSERT_EQ(hosted.host.log.size(), 1u);
            const auto& r = hosted.host.log[0];
            EXPECT_EQ(r.event, h.event);
            ASSERT_EQ(r.args.size(), 4u);
            EXPECT_EQ(rt::ToInt16(r.args[0].value), 2) << "Button";
            EXPECT_EQ(rt::ToInt16(r.args[1].value), 5) << "Shift";
            EXPECT_EQ(std::get<float>(r.args[2].value), c.wantX) << "x " << c.x << " at " << c.unitsPerPixel;
            EXPECT_EQ(std::get<float>(r.args[3].value), c.wantY) << "y " << c.y << " at " << c.unitsPerPixel;
            for (const auto& a : r.args) EXPECT_TRUE(a.byRef);
        }
    }
}

TEST(PassThroughTest, ClickPassesOnAndEveryPointIsAHit) {
    HostedControl hosted(true);
    hosted.control->UserControl_Click();
    EXPECT_EQ(hosted.host.EventNumbers(), std::vector<int32_t>{anigif::kEventClick});
    EXPECT_TRUE(hosted.host.log[0].args.empty());
    for (float x : {-5.0f, 0.0f, 50.0f, 1e6f}) {
        int16_t result = 0;
        hosted.control->UserControl_HitTest(x, x / 2, result);
        EXPECT_EQ(result, 3) << "at " << x;
    }
}

TEST(PassThroughTest, FrameCountReadsTheLoadedFramesAndIgnoresWrites) {
    HostedControl hosted(true);
    auto& c = *hosted.control;
    int32_t seven = 7;
    EXPECT_EQ(c.get_CurrentFrame(), 0);
    EXPECT_EQ(c.get_FrameCount(), 0);
    c.put_FrameCount(seven);
    EXPECT_EQ(c.get_FrameCount(), 0);
    auto gif = GifWriter()
                   .Screen(2, 2)
                   .GlobalTable(Grey(4))
                   .Gce(1, 10)
                   .Image(0, 0, 2, 2, Solid(2, 2, 1))
                   .Gce(1, 10)
                   .Image(0, 0, 2, 2, Solid(2, 2, 2))
                   .Gce(1, 10)
                   .Image(0, 0, 2, 2, Solid(2, 2, 3))
                   .Trailer()
                   .Data();
    ASSERT_EQ(hosted.Load(gif), 3);
    hosted.host.ClearLog();
    c.put_FrameCount(seven);
    EXPECT_EQ(c.get_FrameCount(), 3);
    EXPECT_EQ(c.get_CurrentFrame(), c.CurrentFrame);
    EXPECT_TRUE(hosted.host.Notices().empty());
}

}  // namespace
