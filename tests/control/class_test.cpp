// The class as a whole: a new instance, the run-mode query, the member and event tables,
// the method table and late-bound calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "support/raised.h"
#include "support/testable_control.h"

namespace {

using anigif::AccessorKind;
using anigif::ParamMode;
using anigif::ucAniGIF;
using testing_support::ErrorOf;
using testing_support::HostedControl;

// Most checks read the control's fields directly instead of calling accessors, so they hold even
// if an accessor adjusts what it returns. With nothing loaded, CurrentFrame 0 goes together with
// the stop state and TimerID 0, the same combination the random call sequences require of an empty
// control.
TEST(ClassTest, NewInstanceHasTheDefaults) {
    HostedControl hosted;
    auto& c = *hosted.control;
    EXPECT_EQ(c.CurrentFrame, 0);
    EXPECT_EQ(c.MinFrameDelay, anigif::kDefaultMinFrameDelay);
    EXPECT_EQ(c.StretchMode, anigif::kDefaultStretch);
    EXPECT_EQ(c.DelayAnimation, anigif::kDefaultDelayAnimation);
    EXPECT_EQ(c.Header.Loops, 0);
    EXPECT_EQ(c.LoopsRemaining, 0);
    EXPECT_EQ(c.Action, anigif::kActionStop);
    EXPECT_EQ(c.TimerID, 0);
    // The array has no storage at all, which is different from holding zero frames; code that
    // wants its upper bound has to ask HasStorage first.
    EXPECT_FALSE(c.Frames.HasStorage());
    // The last three values are read from the host, not the control: they pin the drawing settings
    // that are in force once the control has been created on it.
    EXPECT_EQ(hosted.host.scaleMode, rt::kUnitPixels);
    EXPECT_EQ(hosted.host.drawStyle, rt::kDrawStyleDot);
    EXPECT_EQ(hosted.host.foreColor, user::kOleWindowFrame);
}

TEST(ClassTest, IsUserModeFollowsTheAmbientAndIsFalseWhenTheQueryFails) {
    // The failing row keeps the ambient true on purpose. Its false answer can then come only from
    // the failed query; with the ambient false, the row would pass whether or not the failure was
    // noticed.
    const struct {
        bool userMode, fails, want;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const auto& c : cases) {
        HostedControl hosted(c.userMode);
        // Set after the control exists, so the failure meets the queries made below and not the
        // control's creation.
        hosted.host.ambientFails = c.fails;
        EXPECT_EQ(bool(hosted.control->IsUserMode()), c.want) << c.userMode << c.fails;
        // The raw value matters as well as its truth: true is stored as -1, all bits set. A value
        // of 1 would pass the line above and fail here.
        EXPECT_EQ(hosted.control->IsUserMode().value, c.want ? -1 : 0);
    }
}

// A property has one row per accessor, and those rows share a dispatch id, so only the id together
// with the kind identifies a row. Ids fall from 0x68030013 to 0x68030000 through the properties,
// with Enabled apart on the standard id -514, and rise from 0x60030014 to 0x6003001B through the
// methods. Clients bound by number depend on these values, so a new member must not shift them.
TEST(ClassTest, MemberTableKeepsItsOrderIdsAndModes) {
    struct Row {
        const char* name;
        AccessorKind kind;
        int32_t dispId;
    };
    using K = AccessorKind;
    // clang-format off
    const std::vector<Row> want = {
        {"AnimatedGIF", K::Write, 0x68030013},      {"AnimatedGIF", K::ObjectWrite, 0x68030013},
        {"AnimatedGIF", K::Read, 0x68030013},       {"CurrentFrame", K::Read, 0x68030012},
        {"AutoSize", K::Write, 0x68030011},         {"AutoSize", K::Read, 0x68030011},
        {"Enabled", K::Write, -514},                {"Enabled", K::Read, -514},
        {"FrameCount", K::Write, 0x68030010},       {"FrameCount", K::Read, 0x68030010},
        {"ActualWidth", K::Read, 0x6803000F},       {"ActualHeight", K::Read, 0x6803000E},
        {"Stretch", K::Write, 0x6803000D},          {"Stretch", K::Read, 0x6803000D},
        {"MinFrameDelay", K::Write, 0x6803000C},    {"MinFrameDelay", K::Read, 0x6803000C},
        {"Loops", K::Write, 0x6803000B},            {"Loops", K::Read, 0x6803000B},
        {"LoopsRemaining", K::Read, 0x6803000A},    {"Mirrored", K::Write, 0x68030009},
        {"Mirrored", K::Read, 0x68030009},          {"Action", K::Write, 0x68030008},
        {"Action", K::Read, 0x68030008},            {"DelayAnimation", K::Write, 0x68030007},
        {"DelayAnimation", K::Read, 0x68030007},    {"MouseIcon", K::Write, 0x68030006},
        {"MouseIcon", K::ObjectWrite, 0x68030006},  {"MouseIcon", K::Read, 0x68030006},
        {"MousePointer", K::Write, 0x68030005},     {"MousePointer", K::Read, 0x68030005},
        {"OffsetX", K::Write, 0x68030004},          {"OffsetX", K::Read, 0x68030004},
        {"OffsetY", K::Write, 0x68030003},          {"OffsetY", K::Read, 0x68030003},
        {"BackColor", K::Read, 0x68030002},         {"BackColor", K::Write, 0x68030002},
        {"BackStyle", K::Read, 0x68030001},         {"BackStyle", K::Write, 0x68030001},
        {"SteppedDelay", K::Write, 0x68030000},     {"SteppedDelay", K::Read, 0x68030000},
        {"LoadAnimatedGIF_File", K::Method, 0x60030014}, {"LoadAnimatedGIF_Remote", K::Method, 0x60030015},
        {"LoadAnimatedGIF_Array", K::Method, 0x60030016}, {"GetPalette", K::Method, 0x60030017},
        {"SetPalette", K::Method, 0x60030018},      {"Refresh", K::Method, 0x60030019},
        {"CacheColorTables", K::Method, 0x6003001A}, {"RestoreColorTables", K::Method, 0x6003001B},
    };
    // clang-format on
    const auto members = ucAniGIF::Members();
    // Fatal on a mismatch, because the loop runs over the expected rows and would index past the
    // end of a shorter member table.
    ASSERT_EQ(members.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Rows are compared by position. The method table test relies on the same order, so moving
        // a member here moves its slot there too.
        EXPECT_STREQ(members[i].name, want[i].name) << "row " << i;
        EXPECT_EQ(members[i].kind, want[i].kind) << want[i].name;
        EXPECT_EQ(members[i].dispId, want[i].dispId) << want[i].name;
    }
}

// By-reference writes need a variable from a C++ caller, which is why the other tests fill a local
// before calling put_Action but hand put_MinFrameDelay an expression. Changing a mode therefore
// changes how the member is called.
TEST(ClassTest, OnlyFiveWritesTakeTheirValueByValue) {
    const std::vector<std::string> byValue = {"MinFrameDelay", "BackColor", "BackStyle", "SteppedDelay", "AutoSize"};
    for (const auto& m : ucAniGIF::Members()) {
        // A read lists no parameters; its result is not described as one.
        if (m.kind == AccessorKind::Read) {
            EXPECT_TRUE(m.params.empty()) << m.name;
            continue;
        }
        // Methods differ in their number of parameters, so they are left to the table below
        // instead of the one-parameter rule for writes.
        if (m.kind == AccessorKind::Method) continue;
        // The match is by name alone and covers both write kinds. AnimatedGIF and MouseIcon are
        // not in the list, so their Write and ObjectWrite rows must both be by reference.
        const bool wantByValue = std::find(byValue.begin(), byValue.end(), m.name) != byValue.end();
        ASSERT_EQ(m.params.size(), 1u) << m.name;
        EXPECT_EQ(m.params[0], wantByValue ? ParamMode::ByValue : ParamMode::ByRef) << m.name;
    }
    const struct {
        const char* name;
        std::vector<ParamMode> params;
    } methods[] = {
        {"LoadAnimatedGIF_File", {ParamMode::ByValue}},
        {"LoadAnimatedGIF_Remote", {ParamMode::ByValue}},
        {"LoadAnimatedGIF_Array", {ParamMode::ByRef}},
        {"GetPalette", {ParamMode::ByValue, ParamMode::ByRef}},
        {"SetPalette", {ParamMode::ByValue, ParamMode::ByRef}},
        {"Refresh", {}},
        {"CacheColorTables", {}},
        {"RestoreColorTables", {ParamMode::ByRef}},
    };
    // Only the parameter modes are compared here; that these names exist, once each, is pinned by
    // the member table test.
    for (const auto& w : methods) {
        for (const auto& m : ucAniGIF::Members()) {
            if (std::strcmp(m.name, w.name) == 0) {
                EXPECT_EQ(m.params, w.params) << w.name;
            }
        }
    }
}

// A description belongs to one accessor, not to the property: Action carries its text on the read,
// MinFrameDelay on the write. The texts are compared character for character, so even a corrected
// spelling counts as a change.
TEST(ClassTest, DescriptionsAreStoredOnTheirAccessorsAsQuoted) {
    const struct {
        const char* name;
        AccessorKind kind;
        // Null means that the accessor stores no description; an empty string would not satisfy
        // such a row.
        const char* description;
    } cases[] = {
        {"AnimatedGIF", AccessorKind::Write, "Returns/sets a graphic to be displayed in a control"},
        {"AnimatedGIF", AccessorKind::Read, nullptr},
        {"Enabled", AccessorKind::Write, nullptr},
        {"Enabled", AccessorKind::Read,
         "Returns/sets a value that determines whether an object can respond to user-generated events"},
        {"FrameCount", AccessorKind::Write, "Returns the number of frames within the GIF"},
        {"MinFrameDelay", AccessorKind::Write,
         "The minimum number of milliseconds a frame will remain before it is replaced."},
        {"Loops", AccessorKind::Write,
         "The number of loops that will occur before animation stops. Zero will loop infintely"},
        {"Action", AccessorKind::Write, nullptr},
        {"Action", AccessorKind::Read, "Start, Stop and Pause animation"},
        {"BackColor", AccessorKind::Read, "Returns/sets the background color used to display graphics in an object"},
        {"SteppedDelay", AccessorKind::Write,
         "Forces all frames to be rendered by the value provided. Zero erases SteppedDelay"},
        {"Refresh", AccessorKind::Method, "Forces a complete repaint of a object"},
        {"CacheColorTables", AccessorKind::Method,
         "Have control save GIF color tables in preparation of callig SetPalette and later restoring original palette"},
        {"RestoreColorTables", AccessorKind::Method, "Restores GIF color tables to those cached from CacheColorTables"},
    };
    for (const auto& c : cases) {
        // Name and kind together select the row, since the name alone would match up to three
        // accessors.
        const anigif::MemberInfo* found = nullptr;
        for (const auto& m : ucAniGIF::Members())
            if (std::strcmp(m.name, c.name) == 0 && m.kind == c.kind) found = &m;
        // Fatal, because the found row is dereferenced right after.
        ASSERT_NE(found, nullptr) << c.name;
        if (c.description)
            EXPECT_STREQ(found->description, c.description) << c.name;
        else
            EXPECT_EQ(found->description, nullptr) << c.name;
    }
}

// A design environment edits AnimatedGIF on the standard picture page; nothing else has one.
TEST(ClassTest, OnlyTheAnimatedGIFWriteNamesAPropertyPage) {
    for (const auto& m : ucAniGIF::Members()) {
        // The kind is part of the condition: the ObjectWrite and Read rows of AnimatedGIF must
        // have a null page like the other members.
        const bool picturePage = std::strcmp(m.name, "AnimatedGIF") == 0 && m.kind == AccessorKind::Write;
        if (picturePage)
            EXPECT_STREQ(m.propertyPage, "StandardPicture");
        else
            EXPECT_EQ(m.propertyPage, nullptr) << m.name;
    }
}

// Numbers run from 1 without gaps in table order, so an event's index is its number minus one.
// Handlers tell events apart by this number, which makes the order part of the contract.
TEST(ClassTest, EightEventsWithNumbersAndDescriptions) {
    const struct {
        int32_t number;
        const char* name;
        std::size_t params;
        const char* description;
    } want[] = {
        {1, "Click", 0, "Occurs when the user presses and then releases a mouse button over an object"},
        {2, "MouseDown", 4, "Occurs when the user presses the mouse button while an object has the focus"},
        {3, "MouseUp", 4, "Occurs when the user releases the mouse button while an object has the focus"},
        {4, "MouseMove", 4, "Occurs when the user moves the mouse"},
        {5, "LoopsEnded", 0, "Event that occurs when all loops for the GIF have terminated"},
        {6, "FrameChanged", 2, "Event that occurs when any frame is rendered manually or via a timer"},
        {7, "RemoteLoadComplete", 3, "Event that occurs when a remotely loaded GIF has been validated"},
        {8, "RemoteLoadFailure", 0, "Event that occurs when a remotely loaded GIF failed to be read"},
    };
    const auto events = ucAniGIF::Events();
    // Must stop the test on a mismatch: the loop is bounded by the actual table and indexes the
    // expected one.
    ASSERT_EQ(events.size(), std::size(want));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].number, want[i].number);
        EXPECT_STREQ(events[i].name, want[i].name);
        EXPECT_EQ(events[i].params.size(), want[i].params) << want[i].name;
        EXPECT_STREQ(events[i].description, want[i].description);
    }
    // Index 5 is event 6, FrameChanged, and index 6 is event 7, RemoteLoadComplete. In both, only
    // the last parameter is by reference, so that is the one through which a handler can pass a
    // value back.
    EXPECT_EQ(events[5].params, std::vector<ParamMode>({ParamMode::ByValue, ParamMode::ByRef}));
    EXPECT_EQ(events[6].params, std::vector<ParamMode>({ParamMode::ByValue, ParamMode::ByValue, ParamMode::ByRef}));
}

// The layout is the members in member-table order, then possibly further entries, then the timer
// procedure, then a null slot that closes the table.
TEST(ClassTest, MethodTableEndsWithTheTimerProcedureThenANullSlot) {
    const auto table = ucAniGIF::MethodTable();
    // The 2 stands for the timer procedure and the closing slot: 48 members need at least 50
    // slots. Being fatal, it also keeps the index size - 2 and the member loop below within the
    // table.
    ASSERT_GE(table.size(), ucAniGIF::Members().size() + 2);
    EXPECT_EQ(table.back().name, nullptr);
    EXPECT_EQ(table.back().code, nullptr);
    const auto& last = table[table.size() - 2];
    EXPECT_STREQ(last.name, "AnimationTimerProc");
    EXPECT_NE(last.code, nullptr);
    // Stops one short of the end, as the closing slot is the only one allowed to have no code.
    for (std::size_t i = 0; i + 1 < table.size(); ++i) EXPECT_NE(table[i].code, nullptr) << table[i].name;
    for (std::size_t i = 0; i < ucAniGIF::Members().size(); ++i)
        EXPECT_STREQ(table[i].name, ucAniGIF::Members()[i].name);
}

// A read accessor reached by its dispatch id answers the new instance's value.
TEST(ClassTest, InvokeByDispatchIdReachesTheMember) {
    // The expected values are the defaults of a new instance, here fetched through dispatch by
    // number instead of from the fields. AutoSize is expected as the runtime's false value, not as
    // an integer.
    const struct {
        int32_t dispId;
        const char* name;
        rt::Variant want;
    } cases[] = {
        {0x68030012, "CurrentFrame", int32_t(0)},
        {0x6803000C, "MinFrameDelay", anigif::kDefaultMinFrameDelay},
        {0x6803000D, "Stretch", anigif::kDefaultStretch},
        {0x68030011, "AutoSize", rt::kFalse},
        {0x68030007, "DelayAnimation", anigif::kDefaultDelayAnimation},
        {0x6803000B, "Loops", int32_t(0)},
        {0x6803000A, "LoopsRemaining", int32_t(0)},
        {0x68030010, "FrameCount", int32_t(0)},
        {0x68030008, "Action", int32_t(anigif::kActionStop)},
        {0x68030000, "SteppedDelay", int32_t(0)},
    };
    HostedControl hosted;
    for (const auto& c : cases) {
        const rt::Variant got = hosted.control->Invoke(c.dispId, AccessorKind::Read, {});
        EXPECT_TRUE(rt::VariantEquals(got, c.want)) << c.name;
    }
}

// Covers three separate refusals: an id that no member has, a known id without an accessor of the
// requested kind, and an existing accessor given too many arguments. The first two report the same
// error, because a member is looked up by id and kind together.
TEST(ClassTest, InvokeRefusesUnknownMembersAndWrongArgumentCounts) {
    HostedControl hosted;
    const struct {
        int32_t dispId;
        AccessorKind kind;
        std::size_t args;
        int32_t error;
    } cases[] = {
        {0x12345, AccessorKind::Read, 0, rt::kErrNoSuchMember},
        {0x68030012, AccessorKind::Write, 1, rt::kErrNoSuchMember},  // CurrentFrame is read-only
        {0x6803000F, AccessorKind::Read, 1, rt::kErrWrongArguments},
    };
    for (const auto& c : cases) {
        // Only the number of arguments matters in these rows, so each one is simply the integer 1.
        std::vector<rt::Variant> args(c.args, rt::Variant(int32_t(1)));
        // The id is printed in hex on failure to match the way the tables write it.
        EXPECT_EQ(ErrorOf([&] { hosted.control->Invoke(c.dispId, c.kind, args); }), c.error) << std::hex << c.dispId;
    }
}

}  // namespace
