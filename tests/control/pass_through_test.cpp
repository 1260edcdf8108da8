// Members that hand values to the renderer or the host, and the host events passed on: which
// change notice and repaint each member gives, which host errors are swallowed, and the
// mouse coordinates that leave the control.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ole/picture.h"
#include "platform/user/user.h"
#include "support/gif_writer.h"
#include "support/late_bound.h"
#include "support/raised.h"
#include "support/testable_control.h"

namespace {

using anigif::kActionPause;
using anigif::kActionPlay;
using anigif::kActionStop;
using anigif::kBackStyleOpaque;
using anigif::kBackStyleTransparent;
using testing_support::Call;
using testing_support::Describe;
using testing_support::ErrorOf;
using testing_support::GifWriter;
using testing_support::Grey;
using testing_support::HostedControl;
using testing_support::Invoke;
using testing_support::Method;
using testing_support::ObjectWrite;
using testing_support::Read;
using testing_support::Solid;
using testing_support::TestableAniGIF;
using testing_support::Write;
using Notices = std::vector<std::string>;

constexpr int32_t kOpaque = kBackStyleOpaque, kTransparent = kBackStyleTransparent;

// The repaint conditions read only the run mode, Action, the own BackStyle and whether the
// control has a window; the host records each repaint request.
struct Env {
    const char* name;
    bool userMode;
    int32_t action;
    // The control's own BackStyle before the call, set directly on the control, so a case can
    // start from the very style that the call then writes again.
    int32_t backStyle;
    bool windowed;
};

// The design environments are stopped and the run ones vary Action. kDesign and kStopped therefore
// differ only in the run mode, which shows whether that alone decides a repaint: writing BackStyle
// repaints in kDesign and not in kStopped.
constexpr Env kDesign{"design", false, kActionStop, kTransparent, false};
constexpr Env kDesignOpaque{"design, opaque", false, kActionStop, kOpaque, false};
constexpr Env kDesignWindowed{"design, windowed", false, kActionStop, kTransparent, true};
constexpr Env kStopped{"run, stopped", true, kActionStop, kTransparent, false};
constexpr Env kPlaying{"run, playing", true, kActionPlay, kTransparent, false};
constexpr Env kPaused{"run, paused", true, kActionPause, kTransparent, false};
// This environment and the next meet both conditions under which a BackColor write repaints at
// design time, an opaque style and a window. The 0 repaints expected in them can therefore come
// only from the run mode.
constexpr Env kPlayingOpaqueWindowed{"run, playing, opaque, windowed", true, kActionPlay, kOpaque, true};
constexpr Env kStoppedOpaqueWindowed{"run, stopped, opaque, windowed", true, kActionStop, kOpaque, true};

// Gives a new picture object on every call. The icon tests compare references, so two results
// count as different icons although their pixels are the same.
ole::PictureRef SmallPicture() {
    return ole::LoadPictureFromBytes(
        GifWriter().Screen(2, 2).GlobalTable(Grey(2)).Image(0, 0, 2, 2, Solid(2, 2, 1)).Trailer().Data());
}

// An object that travels like a picture but is none.
struct NotAPicture : rt::Object {
    std::string ClassName() const override { return "NotAPicture"; }
};

// The two offsets behave in opposite ways, and the table fixes both. Writing OffsetX gives a
// notice but no repaint, while reading it repaints unless the control is playing. Writing OffsetY
// repaints unless it is playing, and reading it does nothing. A paused control counts as not
// playing, so kPaused expects the same repaint as kStopped.
TEST(PassThroughTest, EachMemberGivesItsNoticeAndRepaintsOnlyUnderItsCondition) {
    const struct {
        Call call;
        Env env;
        // Repaint requests made by the one call. A BackColor write needs design mode and either an
        // opaque style or a window, so plain kDesign expects 0 and kDesignOpaque 1. A BackStyle
        // write needs design mode without a window, and it repaints even when the style stays the
        // same.
        int paints;
        // The complete list of change notices, in order. An empty list is a claim too: the
        // BackStyle values 2 and -1 and any write to FrameCount must be dropped without telling
        // the host.
        Notices notices;
    } cases[] = {
        {Write("OffsetX", 5), kDesign, 0, {"OffsetX"}},
        {Write("OffsetX", 5), kStopped, 0, {"OffsetX"}},
        {Write("OffsetX", 5), kPlaying, 0, {"OffsetX"}},
        {Read("OffsetX"), kDesign, 1, {}},
        {Read("OffsetX"), kStopped, 1, {}},
        {Read("OffsetX"), kPaused, 1, {}},
        {Read("OffsetX"), kPlaying, 0, {}},
        {Write("OffsetY", 6), kDesign, 1, {"OffsetY"}},
        {Write("OffsetY", 6), kStopped, 1, {"OffsetY"}},
        {Write("OffsetY", 6), kPaused, 1, {"OffsetY"}},
        {Write("OffsetY", 6), kPlaying, 0, {"OffsetY"}},
        {Read("OffsetY"), kDesign, 0, {}},
        {Write("BackColor", 0x123456), kDesign, 0, {"BackColor"}},
        {Write("BackColor", 0x123456), kDesignOpaque, 1, {"BackColor"}},
        {Write("BackColor", 0x123456), kDesignWindowed, 1, {"BackColor"}},
        {Write("BackColor", 0x123456), kStoppedOpaqueWindowed, 0, {"BackColor"}},
        {Write("BackColor", 0x123456), kPlayingOpaqueWindowed, 0, {"BackColor"}},
        {Write("BackStyle", kOpaque), kDesign, 1, {"BackStyle"}},
        {Write("BackStyle", kOpaque), kDesignWindowed, 0, {"BackStyle"}},
        {Write("BackStyle", kOpaque), kStopped, 0, {"BackStyle"}},
        {Write("BackStyle", kOpaque), kPlaying, 0, {"BackStyle"}},
        {Write("BackStyle", kOpaque), kDesignOpaque, 1, {"BackStyle"}},  // the style it has
        {Write("BackStyle", 2), kDesign, 0, {}},
        {Write("BackStyle", -1), kDesign, 0, {}},
        {Write("Enabled", rt::kFalse), kDesign, 0, {"Enabled"}},
        {Write("Enabled", rt::kFalse), kPlaying, 0, {"Enabled"}},
        {Write("FrameCount", 9), kDesign, 0, {}},
        {Write("FrameCount", 9), kStopped, 0, {}},
        {Method("Refresh"), kDesign, 1, {}},
        {Method("Refresh"), kPlaying, 1, {}},
        {Write("MousePointer", 2), kPlaying, 0, {"MousePointer"}},
        {ObjectWrite("MouseIcon", rt::ObjectRef{}), kDesign, 0, {"MouseIcon"}},
    };
    for (auto c : cases) {
        // A new control and host for each case, so the repaint count and the notice list start
        // empty and belong to this call alone.
        HostedControl hosted(c.env.userMode);
        // The renderer is not under test: the host only records the repaint request.
        hosted.host.Attach(nullptr);
        auto& control = *hosted.control;
        // The state is assigned to the control's own members instead of going through Invoke. The
        // exact comparisons below rely on this setup adding no notice and no repaint of its own.
        control.Action = c.env.action;
        control.BackStyle = c.env.backStyle;
        control.IsWindowed = c.env.windowed;
        Invoke(control, c.call);
        EXPECT_EQ(hosted.host.PaintCount(), c.paints) << Describe(c.call) << " in " << c.env.name;
        EXPECT_EQ(hosted.host.Notices(), c.notices) << Describe(c.call) << " in " << c.env.name;
    }
}

// Each write, then the read of the same member, in order on one control.
TEST(PassThroughTest, WritesStoreTheirValuesAndRejectedBackStylesChangeNothing) {
    HostedControl hosted(false);
    hosted.host.Attach(nullptr);
    auto& c = *hosted.control;
    // The order of the steps matters, because they share one control. The writes of 2 and -1 must
    // read back kOpaque, the value the step before them stored; placed ahead of that step they
    // would read back the starting style.
    const struct {
        Call write;
        rt::Variant readBack;
    } steps[] = {
        {Write("OffsetX", -7), -7},
        {Write("OffsetY", 11), 11},
        {Write("BackColor", 0x00ABCDEF), 0x00ABCDEF},
        {Write("BackStyle", kOpaque), kOpaque},
        {Write("BackStyle", 2), kOpaque},
        {Write("BackStyle", -1), kOpaque},
        {Write("Enabled", rt::kFalse), rt::kFalse},
        {Write("MousePointer", 4), 4},
    };
    for (auto s : steps) {
        Invoke(c, s.write);
        // The read goes through the same late-bound call as the write and takes its member name
        // from it, so a step cannot read a different member by mistake.
        const rt::Variant got = Invoke(c, Read(s.write.member));
        EXPECT_TRUE(rt::VariantEquals(got, s.readBack))
            << Describe(s.write) << ": have " << Describe(got) << ", want " << Describe(s.readBack);
    }
    // Set on the host directly, as a 16-bit value. Widened with its sign, -3 stays -3; widened
    // without it, the control would report 65533.
    hosted.host.SetMousePointer(-3);
    EXPECT_EQ(c.get_MousePointer(), -3) << "the pointer widens with its sign";
}

// An empty reference clears the icon and also resets the pointer to its default. A picture
// replaces the icon and leaves the pointer at 99. An object that is no picture changes neither,
// yet the MouseIcon notice is still given.
TEST(PassThroughTest, IconAndPointerFollowTheirRules) {
    const struct {
        rt::ObjectRef value;
        bool iconChanges;
        int16_t pointerAfter;
    } cases[] = {
        {rt::ObjectRef{}, true, rt::kPointerDefault},
        {SmallPicture(), true, 99},
        {std::make_shared<NotAPicture>(), false, 99},
    };
    for (const auto& c : cases) {
        // Object assignment and plain value assignment reach the member as different kinds of
        // call, and both must follow the same rules.
        for (Call call : {ObjectWrite("MouseIcon", c.value), Write("MouseIcon", c.value)}) {
            HostedControl hosted(false);
            auto& host = hosted.host;
            // The icon held before the call is a separate object from the one a case assigns, so
            // comparing references tells a replaced icon from a kept one.
            auto before = SmallPicture();
            host.SetMouseIcon(before);
            host.SetMousePointer(99);
            Invoke(*hosted.control, call);
            EXPECT_EQ(host.MouseIcon() == before, !c.iconChanges) << Describe(call);
            if (c.iconChanges) {
                EXPECT_EQ(host.MouseIcon(), c.value) << Describe(call);
            }
            EXPECT_EQ(host.MousePointer(), c.pointerAfter) << Describe(call);
            // Exactly one notice: the pointer reset that comes with an empty icon must not
            // announce MousePointer as well.
            EXPECT_EQ(host.Notices(), Notices{"MouseIcon"}) << Describe(call);
        }
    }
}

// Icon, pointer and colour writes swallow host errors; a refused value leaves the host's
// value as it was.
TEST(PassThroughTest, IconPointerAndColourWritesSwallowHostErrors) {
    // The host's starting colour. The test never sets it, so finding it afterwards means that the
    // colour write did not get through.
    constexpr int32_t kOldColour = user::kOleButtonFace;
    const Call pointer5 = Write("MousePointer", 5), noIcon = ObjectWrite("MouseIcon", rt::ObjectRef{});
    const Call colour = Write("BackColor", 0x0000FF);
    struct Case {
        const char* name;
        const char* failing;  // the host member that fails, if any
        // A value the host turns down, as opposed to a member that fails whatever it is given. The
        // two kinds of failure must end alike for the control's caller.
        std::optional<int16_t> refusedPointer;
        std::optional<int32_t> refusedColour;
        Call call;
        // Shows how far a member carries on after a swallowed error. Pointer and icon writes still
        // give their notice when the host call before it failed. A colour that could not be
        // written gives neither repaint nor notice, but a colour whose repaint failed is still
        // announced.
        Notices notices;
        int paints;
        // An icon write that fails still resets the pointer, so that case expects the default here
        // together with a kept icon. The value 40000 lies above the 16-bit limit of 32767, so it
        // never becomes the pointer and 7 stays.
        int16_t pointer;  // the host's pointer afterwards (7 before)
        bool iconKept;
        int32_t colour;
    };
    // clang-format off
    const Case cases[] = {
        {"pointer out of 16 bits", nullptr, {}, {}, Write("MousePointer", 40000), {"MousePointer"}, 0, 7, true, kOldColour},
        {"pointer refused", nullptr, 5, {}, pointer5, {"MousePointer"}, 0, 7, true, kOldColour},
        {"pointer write fails", "SetMousePointer", {}, {}, pointer5, {"MousePointer"}, 0, 7, true, kOldColour},
        {"pointer notice fails", "PropertyChanged", {}, {}, pointer5, {}, 0, 5, true, kOldColour},
        {"icon write fails", "SetMouseIcon", {}, {}, noIcon, {"MouseIcon"}, 0, rt::kPointerDefault, true, kOldColour},
        {"icon's pointer reset fails", "SetMousePointer", {}, {}, noIcon, {"MouseIcon"}, 0, 7, false, kOldColour},
        {"icon notice fails", "PropertyChanged", {}, {}, noIcon, {}, 0, rt::kPointerDefault, false, kOldColour},
        {"colour refused", nullptr, {}, 0x0000FF, colour, {}, 0, 7, true, kOldColour},
        {"colour write fails", "SetBackColor", {}, {}, colour, {}, 0, 7, true, kOldColour},
        {"colour repaint fails", "Refresh", {}, {}, colour, {"BackColor"}, 0, 7, true, 0x0000FF},
        {"colour notice fails", "PropertyChanged", {}, {}, colour, {}, 1, 7, true, 0x0000FF},
    };
    // clang-format on
    for (auto c : cases) {
        HostedControl hosted(false);
        hosted.host.Attach(nullptr);
        auto& host = hosted.host;
        hosted.control->BackStyle = kOpaque;  // so that the colour write repaints when it can
        auto icon = SmallPicture();
        host.SetMouseIcon(icon);
        host.SetMousePointer(7);
        // Failures are switched on only after the icon and pointer have been set up, because that
        // setup uses the same host members that some cases make fail.
        if (c.failing) host.failing = {c.failing};
        if (c.refusedPointer) host.refusedPointers = {*c.refusedPointer};
        if (c.refusedColour) host.refusedColors = {*c.refusedColour};
        // ErrorOf gives 0 when the call raised nothing, so this line is the check that the error
        // was swallowed.
        EXPECT_EQ(ErrorOf([&] { Invoke(*hosted.control, c.call); }), 0) << c.name;
        EXPECT_EQ(host.Notices(), c.notices) << c.name;
        EXPECT_EQ(host.PaintCount(), c.paints) << c.name;
        // Cleared before the host is queried, so that the checks below look at what it holds with
        // no failure in force.
        host.failing.clear();
        EXPECT_EQ(host.MousePointer(), c.pointer) << c.name;
        EXPECT_EQ(host.MouseIcon() == rt::ObjectRef(icon), c.iconKept) << c.name;
        EXPECT_EQ(host.BackColor(), c.colour) << c.name;
    }
}

// Every other member lets a failing host call reach its caller; what it stored before the
// failing call stays stored, and what it told the host before it stays told.
TEST(PassThroughTest, OtherMembersPassHostErrorsOn) {
    // The cases also fix the order inside a member. With OffsetY, a failing Refresh leaves no
    // notice, while a failing PropertyChanged leaves one repaint, so the value is stored first,
    // then the repaint is requested, then the notice is given. BackStyle follows the same order.
    struct Case {
        Call call;
        const char* failing;
        int paints;
        Notices notices;
        // Null where the case makes no claim about the stored value, as for reads, for Refresh,
        // and for an Enabled write that the host itself failed.
        const char* readBack;  // a member that must read the written value afterwards, if any
    };
    // clang-format off
    const Case cases[] = {
        {Write("Enabled", rt::kFalse), "SetEnabled",      0, {}, nullptr},
        {Write("Enabled", rt::kFalse), "PropertyChanged", 0, {}, "Enabled"},
        {Read("Enabled"),              "Enabled",         0, {}, nullptr},
        {Read("MouseIcon"),            "MouseIcon",       0, {}, nullptr},
        {Read("MousePointer"),         "MousePointer",    0, {}, nullptr},
        {Read("BackColor"),            "BackColor",       0, {}, nullptr},
        {Write("OffsetX", 3),          "PropertyChanged", 0, {}, "OffsetX"},
        {Read("OffsetX"),              "Refresh",         0, {}, nullptr},
        {Write("OffsetY", 4),          "Refresh",         0, {}, "OffsetY"},
        {Write("OffsetY", 4),          "PropertyChanged", 1, {}, "OffsetY"},
        {Write("BackStyle", kOpaque),  "Refresh",         0, {}, "BackStyle"},
        {Write("BackStyle", kOpaque),  "PropertyChanged", 1, {}, nullptr},
        {Method("Refresh"),            "Refresh",         0, {}, nullptr},
    };
    // clang-format on
    for (auto c : cases) {
        HostedControl hosted(false);
        hosted.host.Attach(nullptr);
        hosted.host.failing = {c.failing};
        // Reads and methods carry no arguments, so the written value stays Empty for them; it is
        // used only when readBack is set.
        const rt::Variant written = c.call.args.empty() ? rt::Variant{} : c.call.args[0];
        EXPECT_EQ(ErrorOf([&] { Invoke(*hosted.control, c.call); }), rt::kErrHost) << Describe(c.call);
        // Must come before the read back, which can call the host again: reading OffsetX asks for
        // a repaint, and reading Enabled asks the host for its value.
        hosted.host.failing.clear();
        // Repaints are checked before the read back for the same reason: at design time reading
        // OffsetX adds a repaint, which would turn the expected 0 into 1.
        EXPECT_EQ(hosted.host.PaintCount(), c.paints) << Describe(c.call);
        EXPECT_EQ(hosted.host.Notices(), c.notices) << Describe(c.call);
        if (c.readBack) {
            const rt::Variant got = Invoke(*hosted.control, Read(c.readBack));
            EXPECT_TRUE(rt::VariantEquals(got, written)) << Describe(c.call) << ": have " << Describe(got);
        }
    }
}

// The mouse handlers convert the position first: a failing conversion reaches the host and
// no event is raised.
TEST(PassThroughTest, MouseHandlersPassConversionErrorsOn) {
    const struct {
        void (anigif::ucAniGIF::*handler)(int16_t, int16_t, float, float);
        // Both axes are covered, so a failure in either conversion has to keep the event from
        // being raised.
        const char* failing;
    } cases[] = {{&anigif::ucAniGIF::UserControl_MouseDown, "ScaleX"},
                 {&anigif::ucAniGIF::UserControl_MouseMove, "ScaleY"},
                 {&anigif::ucAniGIF::UserControl_MouseUp, "ScaleX"}};
    for (const auto& c : cases) {
        HostedControl hosted(false);
        hosted.host.failing = {c.failing};
        EXPECT_EQ(ErrorOf([&] { ((*hosted.control).*c.handler)(1, 0, 1, 1); }), rt::kErrHost) << c.failing;
        EXPECT_TRUE(hosted.host.EventNumbers().empty()) << c.failing << ": no event after a failed conversion";
    }
}

TEST(PassThroughTest, MousePositionsLeaveInWholeContainerUnitsFloored) {
    struct Case {
        // Factor from pixels to the container's units. The control receives x and y in pixels,
        // multiplies and then floors: 0.5 at 15 units gives 7.5 and leaves as 7.
        float unitsPerPixel;
        float x, y;
        // Flooring matters for positions left of or above the control. At one unit per pixel, -0.5
        // leaves as -1, where truncation would give 0 and place the mouse inside.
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
        // Each handler is paired with the event it must raise, so a handler that raised a
        // neighbour's event would fail although its coordinates were right.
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
                // The log is still expected to show 2 and 5 afterwards, so it has to hold the
                // arguments as they were raised and not as this callback leaves them.
                for (auto& a : args) a.value = int16_t(-9);
            };
            ((*hosted.control).*h.handler)(2, 5, c.x, c.y);
            // Stops the test here when the count is wrong, because the next line takes the first
            // entry; the check for four arguments guards the indexing below it in the same way.
            ASSERT_EQ(hosted.host.log.size(), 1u);
            const auto& r = hosted.host.log[0];
            EXPECT_EQ(r.event, h.event);
            ASSERT_EQ(r.args.size(), 4u);
            EXPECT_EQ(rt::ToInt16(r.args[0].value), 2) << "Button";
            EXPECT_EQ(rt::ToInt16(r.args[1].value), 5) << "Shift";
            // Asking for a float also checks the type of the argument, since std::get throws when
            // the variant holds another one. Exact comparison is fine because the expected values
            // are whole numbers.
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
    // Points left of the control, at its origin and far outside are tried, because the answer must
    // not depend on the position.
    for (float x : {-5.0f, 0.0f, 50.0f, 1e6f}) {
        int16_t result = 0;
        hosted.control->UserControl_HitTest(x, x / 2, result);
        EXPECT_EQ(result, rt::kHitResultHit) << "at " << x;
    }
}

TEST(PassThroughTest, FrameCountReadsTheLoadedFramesAndIgnoresWrites) {
    HostedControl hosted(true);
    auto& c = *hosted.control;
    int32_t seven = 7;
    // Before any load both counts read 0, and the write of 7 must not show through either.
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
    // Drops whatever the load logged, so the empty notice list at the end speaks only for the
    // write to FrameCount.
    hosted.host.ClearLog();
    c.put_FrameCount(seven);
    EXPECT_EQ(c.get_FrameCount(), 3);
    // Compared with the control's own field instead of a fixed number, so the check holds
    // whichever frame the load has left current.
    EXPECT_EQ(c.get_CurrentFrame(), c.CurrentFrame);
    EXPECT_TRUE(hosted.host.Notices().empty());
}

}  // namespace
