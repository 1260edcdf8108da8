// Stored settings: what a read restores from a bag, in which order a failing key stops it,
// what a write leaves in the bag, and that a written bag restores the same control.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ole/picture.h"
#include "platform/user/user.h"
#include "support/gif_writer.h"
#include "support/raised.h"
#include "support/testable_control.h"

namespace {

using anigif::kAutoSizeBit;
using anigif::kBackStyleOpaque;
using anigif::kDelayNoAutoPlay;
using anigif::kFrameOneMark;
using anigif::kMirrorLeftRight;
using anigif::kMirrorNone;
using anigif::kMirrorTopBottom;
using anigif::kStretchFill;
using anigif::kStretchFit;
using testing_support::Bytes;
using testing_support::ErrorOf;
using testing_support::GifWriter;
using testing_support::Grey;
using testing_support::HostedControl;
using testing_support::Solid;
using testing_support::TestableAniGIF;

// Two frames that loop 3 times by their own loop block.
Bytes TwoFrameGif() {
    return GifWriter()
        .Screen(4, 2)
        .GlobalTable(Grey(4))
        .Loop(3)
        .Gce(1, 10)
        .Image(0, 0, 4, 2, Solid(4, 2, 1))
        .Gce(1, 10)
        .Image(0, 0, 4, 2, Solid(4, 2, 2))
        .Trailer()
        .Data();
}

// Builds the byte array form in which a GIF is kept in a bag. The lower bound defaults to 1, so
// the read under test has to respect the array's bounds and cannot assume that it starts at 0.
rt::ByteArray Stored(const Bytes& bytes, int32_t lowerBound = 1) {
    rt::ByteArray a;
    // The upper bound is inclusive: three bytes from lower bound 1 give the bounds 1 to 3. Callers
    // pass at least one byte, since an empty input would put the upper bound below the lower one.
    a.ReDim(lowerBound, lowerBound + int32_t(bytes.size()) - 1);
    std::copy(bytes.begin(), bytes.end(), a.Data());
    return a;
}

ole::PictureRef Icon() {
    return ole::LoadPictureFromBytes(
        GifWriter().Screen(2, 2).GlobalTable(Grey(2)).Image(0, 0, 2, 2, Solid(2, 2, 1)).Trailer().Data());
}

// Every setting a read restores, as the control and its host hold it.
struct Settings {
    // The initial values are what reading an empty bag must give. An expected Settings therefore
    // names only the members that differ, and a changed default shows up in the empty bag case.
    int16_t delay = anigif::kDefaultMinFrameDelay;
    int32_t stretch = anigif::kDefaultStretch;
    int32_t delayLoad = anigif::kDefaultDelayAnimation;
    int32_t mirror = kMirrorNone;
    bool enabled = true;
    bool icon = false;
    int16_t pointer = rt::kPointerDefault;
    int32_t backColor = user::kOleButtonFace;
    int32_t backStyle = anigif::kBackStyleTransparent;
    int32_t stepDelay = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t frames = 0;
    // Kept in 32 bits while the remaining count below has 16. A stored 40000 therefore fits here
    // and overflows there.
    int32_t loops = 0;
    int16_t loopsRemaining = 0;
    // The defaulted comparison picks up a new member by itself; Observe and the output operator
    // have to be extended by hand.
    friend bool operator==(const Settings&, const Settings&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Settings& s) {
        return os << "{delay " << s.delay << ", stretch " << s.stretch << ", delayLoad " << s.delayLoad << ", mirror "
                  << s.mirror << ", enabled " << s.enabled << ", icon " << s.icon << ", pointer " << s.pointer
                  << ", backColor " << s.backColor << ", backStyle " << s.backStyle << ", stepDelay " << s.stepDelay
                  << ", offsets " << s.offsetX << "/" << s.offsetY << ", frames " << s.frames << ", loops " << s.loops
                  << ", remaining " << s.loopsRemaining << "}";
    }
};

Settings Observe(HostedControl& hosted) {
    auto& c = *hosted.control;
    auto& h = hosted.host;
    // The values fill Settings by position, so they must keep the order of its members. Many
    // neighbours are 32-bit integers, and swapping two of them would still compile. Mirrored is
    // masked down to its style bits because it can also carry the frame one mark.
    return {c.MinFrameDelay,    c.StretchMode,
            c.DelayAnimation,   c.Mirrored & anigif::kMirrorStyleBits,
            bool(h.Enabled()),  h.MouseIcon() != nullptr,
            h.MousePointer(),   h.BackColor(),
            c.BackStyle,        c.SteppedDelay,
            c.OffsetX,          c.OffsetY,
            c.get_FrameCount(), c.Header.Loops,
            c.LoopsRemaining};
}

using Entries = std::vector<std::pair<std::string, rt::Variant>>;

rt::PropertyBag BagOf(const Entries& entries) {
    rt::PropertyBag bag;
    for (const auto& [name, value] : entries) bag.WriteProperty(name, value);
    return bag;
}

struct ReadOutcome {
    Settings settings;
    // Empty when the read ran to its end, otherwise the error number that reached the caller.
    std::optional<int32_t> error;
};

ReadOutcome ReadInto(HostedControl& hosted, const rt::PropertyBag& bag) {
    // The control gets a copy to read from, so the caller's bag can stay const.
    rt::PropertyBag copy = bag;
    ReadOutcome out;
    if (const int32_t error = ErrorOf([&] { hosted.control->UserControl_ReadProperties(copy); })) out.error = error;
    // Taken after a failed read as well, which is how the tests see what was restored before the
    // error. The host may still be set to fail here; the cases make only its setters fail, and
    // this uses its getters.
    out.settings = Observe(hosted);
    return out;
}

TEST(PersistenceTest, ReadRestoresEachStoredKeyAndDefaultsTheRest) {
    const Bytes gif = TwoFrameGif();
    Bytes saverGif = gif;
    // Three bytes follow the GIF's trailer, and the load must still find both frames.
    saverGif.insert(saverGif.end(), {0, 0, 0});
    struct Case {
        const char* name;
        bool userMode;
        Entries stored;
        // Settings after the read, even when it ends in an error. With Loops at 40000 the loop
        // count is already stored when narrowing it to 16 bits fails, so 40000 stands beside a
        // remaining count of 0. Loops is read only once a GIF has loaded, so bytes that do not
        // parse leave it at 0 and raise nothing.
        Settings want;
        std::optional<int32_t> error;
    };
    // clang-format off
    const Case cases[] = {
        {"empty bag", true, {}, {}, {}},
        // The window's own set, keys in the host's lower case beside its extent keys.
        {"the saver's stored set",
         true,
         {{"gif", Stored(saverGif)}, {"delayload", int32_t(anigif::kBuildAtOnce)}, {"_extentx", int32_t(2646)}, {"_extenty", int32_t(1323)}},
         {.delayLoad = anigif::kBuildAtOnce, .frames = 2, .loops = 0},
         {}},
        {"DelayLoad True reads as deferred", false, {{"DelayLoad", int32_t(rt::kTrue.value)}}, {.delayLoad = anigif::kBuildDeferred}, {}},
        {"DelayLoad 7 is kept", false, {{"DelayLoad", int32_t(7)}}, {.delayLoad = 7}, {}},
        {"Stretch holds AutoSize", false, {{"Stretch", int32_t(kStretchFit | kAutoSizeBit)}}, {.stretch = kStretchFit | kAutoSizeBit}, {}},
        {"Delay 5 is below the accessor's floor", false, {{"Delay", int16_t(5)}}, {.delay = 5}, {}},
        {"Loops 5 replaces the GIF's 3", false, {{"GIF", Stored(gif)}, {"Loops", int32_t(5)}},
         {.frames = 2, .loops = 5, .loopsRemaining = 5}, {}},
        {"Loops absent: endless, whatever the GIF says", false, {{"GIF", Stored(gif)}}, {.frames = 2, .loops = 0}, {}},
        {"Loops without a GIF is not read", false, {{"Loops", int32_t(5)}}, {}, {}},
        {"Loops 40000 is kept, then overflows the remaining count", false,
         {{"GIF", Stored(gif)}, {"Loops", int32_t(40000)}}, {.frames = 2, .loops = 40000, .loopsRemaining = 0},
         rt::kErrOverflow},
        {"a GIF that does not parse leaves the control empty", false, {{"GIF", Stored({1, 2, 3})}, {"Loops", int32_t(5)}},
         {}, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        HostedControl hosted(c.userMode);
        auto got = ReadInto(hosted, BagOf(c.stored));
        EXPECT_EQ(got.settings, c.want) << c.name;
        EXPECT_EQ(got.error, c.error) << c.name;
        EXPECT_TRUE(hosted.host.Notices().empty()) << c.name << ": restoring notifies nothing";
    }
}

// Every key stored with a value other than its default, in the order the read takes them,
// each with what it restores and a stored value of it that the read cannot take.
struct KeyStep {
    const char* key;
    rt::Variant value;
    // Applies this key's effect to the expected settings. It does nothing for GIF, because taking
    // the bytes and loading them are separate steps and the load comes only after OffsetY.
    std::function<void(Settings&)> restores;
    rt::Variant unreadable;  // Empty: the host refuses the value instead (see failingHost)
    // Used for the two settings that the host itself holds and refuses, Enabled and BkgFill: the
    // stored value is good, and the host's setter fails.
    const char* failingHost;
    int32_t error;
};

std::vector<KeyStep> ReadOrder(const Bytes& gif) {
    // The sequence is the claim under test, so an entry must move when the control's read order
    // does. Unreadable numbers are chosen just by range: 40000 and 70000 exceed the 16-bit limit
    // of 32767, and 3e9, -3e9 and 5e9 lie outside 32 bits. Text stands in where a conversion has
    // to fail by type.
    return {
        {"GIF", Stored(gif), [](Settings&) {}, std::string("not bytes"), nullptr, rt::kErrTypeMismatch},
        {"Delay", int16_t(120), [](Settings& s) { s.delay = 120; }, int32_t(40000), nullptr, rt::kErrOverflow},
        {"Stretch", int32_t(kStretchFill | kAutoSizeBit), [](Settings& s) { s.stretch = kStretchFill | kAutoSizeBit; },
         3e9, nullptr, rt::kErrOverflow},
        {"DelayLoad", int32_t(kDelayNoAutoPlay), [](Settings& s) { s.delayLoad = kDelayNoAutoPlay; },
         std::string("soon"), nullptr, rt::kErrTypeMismatch},
        {"Mirror", int32_t(kMirrorLeftRight), [](Settings& s) { s.mirror = kMirrorLeftRight; }, -3e9, nullptr,
         rt::kErrOverflow},
        {"Enabled", rt::kFalse, [](Settings& s) { s.enabled = false; }, rt::Empty{}, "SetEnabled", rt::kErrHost},
        {"MouseIcon", rt::ObjectRef(Icon()), [](Settings& s) { s.icon = true; }, int32_t(5), nullptr,
         rt::kErrTypeMismatch},
        {"MousePointer", int16_t(3), [](Settings& s) { s.pointer = 3; }, int32_t(70000), nullptr, rt::kErrOverflow},
        {"BkgFill", int32_t(0x123456), [](Settings& s) { s.backColor = 0x123456; }, rt::Empty{}, "SetBackColor",
         rt::kErrHost},
        {"BkgUsed", int32_t(kBackStyleOpaque), [](Settings& s) { s.backStyle = kBackStyleOpaque; }, 5e9, nullptr,
         rt::kErrOverflow},
        {"StepDelay", int32_t(30), [](Settings& s) { s.stepDelay = 30; }, 5e9, nullptr, rt::kErrOverflow},
        {"OffsetX", int32_t(-4), [](Settings& s) { s.offsetX = -4; }, 5e9, nullptr, rt::kErrOverflow},
        {"OffsetY", int32_t(7), [](Settings& s) { s.offsetY = 7; }, 5e9, nullptr, rt::kErrOverflow},
        // The load comes between OffsetY and Loops; its GIF gives the frames and 3 loops.
        {"Loops", int32_t(5), [](Settings& s) { s.loops = 5, s.loopsRemaining = 5; }, int32_t(40000), nullptr,
         rt::kErrOverflow},
    };
}

TEST(PersistenceTest, AKeyThatCannotBeTakenEndsTheReadThereAndLeavesTheControlUsable) {
    const Bytes gif = TwoFrameGif();
    const auto steps = ReadOrder(gif);
    // Runs one pass more than there are keys. In the last pass no index matches failAt, so the
    // whole bag is read and no error may come.
    for (std::size_t failAt = 0; failAt <= steps.size(); ++failAt) {
        HostedControl hosted(false);
        Entries stored;
        Settings want;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const auto& s = steps[i];
            bool failing = i == failAt;
            // Here the bag keeps the good value and the host is told to fail; otherwise the key is
            // stored with a value that cannot be converted.
            if (failing && s.failingHost) {
                hosted.host.failing = {s.failingHost};
                stored.emplace_back(s.key, s.value);
            } else {
                stored.emplace_back(s.key, failing ? s.unreadable : s.value);
            }
            // Only keys ahead of the failing one count. With failAt at 2, Stretch fails and the
            // expected settings differ from the defaults in the delay of 120 alone.
            if (i < failAt) s.restores(want);
            // The load sits between OffsetY and Loops, so its two frames and 3 loops are expected
            // only if the failure comes later than OffsetY. When nothing fails, the Loops step in
            // the next turn of this loop replaces the 3 with 5.
            if (std::string(s.key) == "OffsetY" && failAt > i) want.frames = 2, want.loops = 3;  // the load ran
        }
        // Loops is the one key that leaves a trace when it fails: 40000 fits the 32-bit loop count
        // and is stored, and the error comes when it is narrowed for the remaining count.
        if (failAt == steps.size() - 1) want.loops = 40000, want.loopsRemaining = 0;
        const char* at = failAt < steps.size() ? steps[failAt].key : "(none)";
        auto got = ReadInto(hosted, BagOf(stored));
        EXPECT_EQ(got.settings, want) << "failing at " << at;
        if (failAt < steps.size()) {
            ASSERT_TRUE(got.error.has_value()) << "failing at " << at;
            EXPECT_EQ(*got.error, steps[failAt].error) << "failing at " << at;
        } else {
            EXPECT_FALSE(got.error.has_value()) << "error " << got.error.value_or(0);
        }
        hosted.host.failing.clear();
        // A read that stopped halfway must not block later use. The host failures are cleared
        // first, so this load meets a working host.
        EXPECT_EQ(hosted.Load(gif), 2) << "the control loads again after failing at " << at;
    }
}

// The order of the write: every setting holds a value other than its default, and the host
// member that fails cuts the keys after it.
TEST(PersistenceTest, AFailingHostMemberEndsTheWriteAtItsKey) {
    // Names are in lower case because that is how the bag lists them. The sequence is not that of
    // the read: loops comes fourth here, and the offsets go ahead of the background keys.
    const std::vector<std::string> writeOrder = {"gif",     "delay",     "stretch",      "loops",    "delayload",
                                                 "mirror",  "mouseicon", "mousepointer", "enabled",  "offsetx",
                                                 "offsety", "bkgfill",   "bkgused",      "stepdelay"};
    const struct {
        const char* failing;
        // The failing host member is asked for just before its key is written. BackColor belongs
        // to bkgfill, so the eleven keys from gif to offsety are already in the bag when it fails.
        std::size_t writtenBefore;  // keys of writeOrder written before the failure
    } cases[] = {{"MouseIcon", 6}, {"MousePointer", 7}, {"Enabled", 8}, {"BackColor", 11}, {"", 14}};
    for (const auto& c : cases) {
        HostedControl hosted(false);
        ASSERT_EQ(hosted.Load(TwoFrameGif()), 2);
        auto& ctl = *hosted.control;
        // Set after the load, which puts the GIF's own 3 into the loop count. A setting left at
        // its default would not be written at all, and its key would then be missing from the
        // expected names.
        ctl.MinFrameDelay = 120, ctl.StretchMode = kStretchFill | kAutoSizeBit, ctl.Header.Loops = 5;
        ctl.DelayAnimation = kDelayNoAutoPlay, ctl.Mirrored = kMirrorLeftRight;
        ctl.OffsetX = -4, ctl.OffsetY = 7, ctl.BackStyle = kBackStyleOpaque, ctl.SteppedDelay = 30;
        hosted.host.SetMouseIcon(Icon());
        hosted.host.SetMousePointer(3);
        hosted.host.SetEnabled(false);
        hosted.host.SetBackColor(0x123456);
        // Switched on last, so that the host setters above do their work undisturbed.
        hosted.host.failing = {c.failing};
        rt::PropertyBag bag;
        EXPECT_EQ(ErrorOf([&] { ctl.UserControl_WriteProperties(bag); }), *c.failing ? rt::kErrHost : 0)
            << "failing " << c.failing;
        std::vector<std::string> want(writeOrder.begin(), writeOrder.begin() + std::ptrdiff_t(c.writtenBefore));
        // The bag lists its names sorted, so the expected part is sorted too. The comparison shows
        // which keys were written; their order is pinned only by where the failures cut the list.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(bag.Names(), want) << "failing " << c.failing;
    }
}

// The GIF key has no default that would let it be left out, so even an empty control writes it.
TEST(PersistenceTest, AControlWithOnlyDefaultsWritesJustTheGif) {
    for (bool loaded : {false, true}) {
        HostedControl hosted(false);
        if (loaded) {
            ASSERT_EQ(hosted.Load(TwoFrameGif()), 2);
            hosted.control->Header.Loops = 0;  // the GIF's own 3 would be stored
        }
        rt::PropertyBag bag;
        hosted.control->UserControl_WriteProperties(bag);
        EXPECT_EQ(bag.Names(), std::vector<std::string>{"gif"}) << (loaded ? "loaded" : "empty");
        auto stored = rt::ToBytes(bag.ReadProperty("gif"));
        // The key is there in both cases, but for an empty control it holds an array without
        // storage.
        EXPECT_EQ(stored.HasStorage(), loaded);
    }
}

TEST(PersistenceTest, TheFrameOneMarkOfAPendingBuildIsNotStored) {
    HostedControl hosted(false);
    // Sets the mark beside a real mirror style, so the test can tell removing the mark from
    // dropping the whole value.
    hosted.control->Mirrored = kFrameOneMark | kMirrorTopBottom;
    rt::PropertyBag bag;
    hosted.control->UserControl_WriteProperties(bag);
    // The default covers a missing key: if the write had left Mirror out, this would read
    // kMirrorNone and fail the comparison.
    EXPECT_EQ(rt::ToInt32(bag.ReadProperty("Mirror", kMirrorNone)), kMirrorTopBottom);
}

TEST(PersistenceTest, AWrittenBagRestoresTheSameSettingsAndGif) {
    // Done before the bag makes its trip through bytes, since the icon has to come back from them
    // as a picture.
    ole::RegisterPictureLoader();
    const Bytes gif = TwoFrameGif();
    HostedControl designer(false);
    ASSERT_EQ(designer.Load(gif), 2);
    auto& d = *designer.control;
    d.MinFrameDelay = 120, d.StretchMode = kStretchFill | kAutoSizeBit, d.DelayAnimation = kDelayNoAutoPlay;
    d.Mirrored = kMirrorLeftRight, d.Header.Loops = 5;
    d.OffsetX = -4, d.OffsetY = 7, d.BackStyle = kBackStyleOpaque, d.SteppedDelay = 30;
    designer.host.SetMouseIcon(Icon());
    designer.host.SetMousePointer(3);
    designer.host.SetEnabled(false);
    designer.host.SetBackColor(0x123456);
    rt::PropertyBag written;
    d.UserControl_WriteProperties(written);
    // The bag is turned into bytes and rebuilt from them, so the second control reads values that
    // went through the stored form and not the objects the first one wrote.
    rt::ByteArray contents = written.Contents();
    rt::PropertyBag restored =
        rt::PropertyBag::FromContents(std::span<const uint8_t>(contents.Data(), contents.Count()));

    HostedControl reopened(false);
    reopened.control->UserControl_ReadProperties(restored);
    Settings want = Observe(designer);
    // Assigning the loop count directly on the designer's control did not touch its remaining
    // count, whereas the read sets both from the stored value. The observed settings are therefore
    // adjusted before they are compared.
    want.loopsRemaining = 5;  // rebuilt from the stored Loops
    EXPECT_EQ(Observe(reopened), want);
    EXPECT_TRUE(reopened.control->GIFBuffer == designer.control->GIFBuffer) << "the same GIF, with its bounds";
    // Settings records only whether there is an icon. The cast gives null for an object that is no
    // picture, so this also checks its kind.
    EXPECT_TRUE(std::dynamic_pointer_cast<ole::IPicture>(reopened.host.MouseIcon())) << "the icon comes back a picture";
}

}  // namespace
