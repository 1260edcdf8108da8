// The file, array and picture sources: what each puts into GIFBuffer, at run time and in a
// design environment, and that a source that brings no bytes loads GIFBuffer as it stands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/frame_recipes.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/ole/picture.h"
#include "support/raised.h"
#include "support/temp_dir.h"

namespace {

using anigif::Bool16;
using recipes::Solid;
using testing_support::Bytes;
using testing_support::HostedControl;
using testing_support::TempDir;
using testing_support::TestableAniGIF;

// The GIF shown before each call (3 frames) and the one the sources bring (2 frames).
const Bytes& Shown() {
    static const Bytes gif = recipes::Gif({Solid(2, 2, 1), Solid(2, 2, 2), Solid(2, 2, 3)});
    return gif;
}
const Bytes& Brought() {
    static const Bytes gif = recipes::Gif({Solid(3, 1, 4), Solid(3, 1, 5)});
    return gif;
}

// A control that has completed a load of Shown(): at run time its bytes are gone, in a
// design environment they stay.
struct Loaded {
    HostedControl hosted;
    TestableAniGIF& c;
    explicit Loaded(bool userMode) : hosted(userMode), c(*hosted.control) {
        c.DelayAnimation = anigif::kBuildAtOnce;
        EXPECT_EQ(hosted.Load(Shown()), 3);
        hosted.host.ClearLog();
    }
};

// Declared before a case's control: once the control is gone, no file handle and no
// graphics object of the case may be left.
struct NothingLeftBehind {
    std::size_t handles = kernel::LiveFileHandleCount(), objects = gdi::LiveObjectCount();
    ~NothingLeftBehind() {
        EXPECT_EQ(kernel::LiveFileHandleCount(), handles) << "every file handle is closed";
        EXPECT_EQ(gdi::LiveObjectCount(), objects) << "every graphics object is deleted";
    }
};

const char* ModeName(bool userMode) { return userMode ? "run time" : "design"; }

// What a call that brought no bytes leaves: at run time an empty control and False; in a
// design environment the GIF shown, loaded again from its first frame, and True.
void ExpectReloadedAsItStood(Loaded& l, Bool16 result, bool userMode) {
    if (userMode) {
        EXPECT_FALSE(result);
        EXPECT_EQ(l.c.CurrentFrame, 0);
    } else {
        EXPECT_TRUE(result);
        EXPECT_EQ(l.c.get_FrameCount(), 3);
        EXPECT_EQ(l.c.CurrentFrame, 1);
    }
}

enum class Outcome { Brought, ReloadedAsItStood, Cleared };

TEST(Sources, FileLoaderInBothModes) {
    TempDir dir;
    const std::string shrinking = "/sys/devices/system/cpu/online";  // reports 4096 bytes, yields a few
    // 4 GiB + n bytes that start with a GIF of n bytes: the size's low part alone would say n.
    const std::string huge = dir.Write("huge.gif", Brought());
    std::filesystem::resize_file(huge, (uint64_t(1) << 32) + Brought().size());
    const std::string twoGiB = dir.Write("2g.gif", Brought());
    std::filesystem::resize_file(twoGiB, uint64_t(1) << 31);
    const std::string unreadable = ::geteuid() == 0 ? "/sys/bus/cpu/drivers_probe" : dir.Write("locked.gif", Brought());
    if (::geteuid() != 0) std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    const struct {
        const char* what;
        std::string name;
        Outcome outcome;
    } cases[] = {
        {"a GIF file", dir.Write("b.gif", Brought()), Outcome::Brought},
        {"a Latin-1 name (narrow functions)", dir.Write("caf\xC3\xA9.gif", Brought()), Outcome::Brought},
        {"a name above U+00FF (wide functions)", dir.Write("\xE4\xB8\xAD\xE6\x96\x87.gif", Brought()),
         Outcome::Brought},
        {"a name that does not exist", dir.Path("missing.gif"), Outcome::ReloadedAsItStood},
        {"an empty name", "", Outcome::ReloadedAsItStood},
        {"a directory", dir.Path(""), Outcome::ReloadedAsItStood},
        {"an unreadable file", unreadable, Outcome::ReloadedAsItStood},
        {"an empty file", dir.Write("empty.gif", {}), Outcome::ReloadedAsItStood},
        {"a file that is no GIF", dir.Write("text.gif", Bytes(100, 'x')), Outcome::Cleared},
        {"a file yielding fewer bytes than its size", shrinking, Outcome::Cleared},
        {"a file of 2 GiB", twoGiB, Outcome::Cleared},
        {"a file of 4 GiB and more", huge, Outcome::Cleared},
    };
    for (bool userMode : {true, false}) {
        for (const auto& tc : cases) {
            SCOPED_TRACE(std::string(ModeName(userMode)) + ": " + tc.what);
            if (tc.name == shrinking && !std::filesystem::exists(shrinking)) continue;
            NothingLeftBehind check;
            Loaded l(userMode);
            const Bool16 result = l.c.LoadAnimatedGIF_File(tc.name);
            switch (tc.outcome) {
            case Outcome::Brought:
                EXPECT_TRUE(result);
                EXPECT_EQ(l.c.get_FrameCount(), 2);
                break;
            case Outcome::ReloadedAsItStood: ExpectReloadedAsItStood(l, result, userMode); break;
            case Outcome::Cleared:
                EXPECT_FALSE(result);
                EXPECT_EQ(l.c.CurrentFrame, 0);
                EXPECT_FALSE(l.c.GIFBuffer.HasStorage());
                break;
            }
        }
    }
}

TEST(Sources, NamesOfSingleByteCharactersTakeTheNarrowFunctions) {
    const struct {
        const char* text;
        bool single;
    } cases[] = {
        {"", true},
        {"C:\\gifs\\plain.gif", true},
        {"caf\xC3\xA9 \xC3\xBF.gif", true},  // U+00E9, U+00FF
        {"\xC4\x80.gif", false},             // U+0100
        {"\xE4\xB8\xAD.gif", false},
        {"\xF0\x9F\x8E\x9E.gif", false},  // a surrogate pair
        {"a\x80.gif", false},             // not UTF-8: a replacement character
    };
    for (const auto& tc : cases) EXPECT_EQ(bool(TestableAniGIF::IsSingleByteText(tc.text)), tc.single) << tc.text;
}

// An array descriptor written by hand, as a caller's array of any shape and element size
// would lay it out, and the variable that points to it.
struct HandMadeArray {
    rt::ArrayDescriptor descriptor{};
    const rt::ArrayDescriptor* variable = &descriptor;
    HandMadeArray(uint16_t dims, uint32_t elementSize, std::vector<uint32_t> counts, void* data) {
        descriptor.cDims = dims;
        descriptor.cbElements = elementSize;
        descriptor.pvData = data;
        for (std::size_t d = 0; d < counts.size() && d < 2; ++d) descriptor.rgsabound[d] = {counts[d], 0};
    }
};

TEST(Sources, ArrayLoaderInBothModes) {
    // 1000 bytes holding the GIF in memory order, the rest zero.
    Bytes thousand = Brought();
    thousand.resize(1000);
    rt::ByteArray oneDim = rt::ByteArray::Sized(0, int32_t(Brought().size()) - 1);
    std::copy(Brought().begin(), Brought().end(), oneDim.Data());
    rt::ByteArray twoDim;
    twoDim.ReDim(0, 9, 1, 100);
    std::copy(thousand.begin(), thousand.end(), twoDim.Data());
    rt::ByteArray notGif = rt::ByteArray::Sized(1, 50);
    rt::ByteArray erased = rt::ByteArray::Sized(1, 5);
    erased.Erase();
    const struct {
        const char* what;
        rt::ByteArray array;
        Outcome outcome;
        int32_t bytes;  // GIFBuffer's length in a design environment after a load that brought bytes
    } cases[] = {
        {"one dimension", oneDim, Outcome::Brought, int32_t(Brought().size())},
        {"10 x 100 elements", twoDim, Outcome::Brought, 1000},
        {"never sized", rt::ByteArray(), Outcome::ReloadedAsItStood, 0},
        {"erased", erased, Outcome::ReloadedAsItStood, 0},
        {"no GIF", notGif, Outcome::Cleared, 0},
    };
    for (bool userMode : {true, false}) {
        for (auto tc : cases) {
            SCOPED_TRACE(std::string(ModeName(userMode)) + ": " + tc.what);
            NothingLeftBehind check;
            Loaded l(userMode);
            const rt::ByteArray before = tc.array;
            const Bool16 result = l.c.LoadAnimatedGIF_Array(tc.array);
            EXPECT_TRUE(tc.array == before) << "the caller's array is only read";
            if (tc.outcome == Outcome::Brought) {
                EXPECT_TRUE(result);
                EXPECT_EQ(l.c.get_FrameCount(), 2);
                if (!userMode) {
                    ASSERT_EQ(l.c.GIFBuffer.UBound(), tc.bytes);
                    EXPECT_TRUE(std::equal(thousand.begin(), thousand.begin() + tc.bytes, l.c.GIFBuffer.Data()));
                }
            } else if (tc.outcome == Outcome::ReloadedAsItStood) {
                ExpectReloadedAsItStood(l, result, userMode);
            } else {
                EXPECT_FALSE(result);
                EXPECT_EQ(l.c.CurrentFrame, 0);
            }
        }
    }
}

// Descriptors of shapes and element sizes that a byte array of this platform never has.
TEST(Sources, ArrayLoaderReadsAnyDescriptor) {
    Bytes thousand = Brought();
    thousand.resize(1000);
    const struct {
        const char* what;
        uint16_t dims;
        uint32_t elementSize;
        std::vector<uint32_t> counts;
        Outcome outcome;  // Cleared here: False with the GIF shown left as it was
    } cases[] = {
        {"250 elements of 4 bytes", 1, 4, {250}, Outcome::Brought},
        {"5 x 50 elements of 4 bytes", 2, 4, {5, 50}, Outcome::Brought},
        {"three dimensions", 3, 1, {10, 100}, Outcome::ReloadedAsItStood},
        {"a product beyond 32 bits", 2, 1, {0x10000, 0x10000}, Outcome::Cleared},
        {"a count beyond 31 bits", 1, 1, {0x80000000u}, Outcome::Cleared},
        {"a size beyond 31 bits", 1, 0x80000000u, {1}, Outcome::Cleared},
        {"no dimensions", 0, 1, {}, Outcome::Cleared},
    };
    for (bool userMode : {true, false}) {
        for (const auto& tc : cases) {
            SCOPED_TRACE(std::string(ModeName(userMode)) + ": " + tc.what);
            NothingLeftBehind check;
            Loaded l(userMode);
            HandMadeArray array(tc.dims, tc.elementSize, tc.counts, thousand.data());
            const Bool16 result = l.c.LoadArrayDescribedAt(&array.variable);
            if (tc.outcome == Outcome::Brought) {
                EXPECT_TRUE(result);
                EXPECT_EQ(l.c.get_FrameCount(), 2);
            } else if (tc.outcome == Outcome::ReloadedAsItStood) {
                ExpectReloadedAsItStood(l, result, userMode);
            } else {
                EXPECT_FALSE(result);
                EXPECT_EQ(l.c.get_FrameCount(), 3) << "no load ran: the GIF shown stays";
                EXPECT_TRUE(l.hosted.host.log.empty());
            }
        }
    }
}

// A 1 x 1 24-bit BMP.
Bytes Bitmap() {
    Bytes b = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    b.resize(54);
    b.insert(b.end(), {0x10, 0x20, 0x30, 0});
    return b;
}

class NotAPicture : public rt::Object {
public:
    std::string ClassName() const override { return "Collection"; }
};

TEST(Sources, PictureAssignment) {
    const rt::ObjectRef gifPicture = ole::LoadPictureFromBytes(Brought());
    const rt::ObjectRef bmpPicture = ole::LoadPictureFromBytes(Bitmap());
    ASSERT_TRUE(gifPicture && bmpPicture);
    const struct {
        const char* what;
        bool userMode;
        rt::ObjectRef picture;
        bool objectWrite;
        int32_t frames;  // FrameCount afterwards
        bool notice;
    } cases[] = {
        {"a GIF picture", false, gifPicture, true, 2, true},
        {"a GIF picture, write accessor", false, gifPicture, false, 2, true},
        {"nothing", false, nullptr, true, 0, true},
        {"a bitmap", false, bmpPicture, true, 0, true},
        {"a GIF picture at run time", true, gifPicture, true, 3, false},
        {"nothing at run time", true, nullptr, false, 3, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        NothingLeftBehind check;
        Loaded l(tc.userMode);
        rt::ObjectRef picture = tc.picture;
        if (tc.objectWrite)
            l.c.putref_AnimatedGIF(picture);
        else
            l.c.put_AnimatedGIF(picture);
        EXPECT_EQ(l.c.get_FrameCount(), tc.frames);
        EXPECT_EQ(l.hosted.host.Notices(),
                  tc.notice ? std::vector<std::string>{"AnimatedGIF"} : std::vector<std::string>{});
        if (tc.userMode) continue;
        if (tc.frames == 2) {
            ASSERT_TRUE(l.c.GIFBuffer.HasStorage());
            EXPECT_EQ(Bytes(l.c.GIFBuffer.Data(), l.c.GIFBuffer.Data() + l.c.GIFBuffer.Count()), Brought())
                << "the GIF's bytes as they were in the file, nothing ahead of them";
        } else {
            EXPECT_FALSE(l.c.GIFBuffer.HasStorage());
        }
    }
}

TEST(Sources, AnObjectTheBagRefusesReachesTheCallerAndLoadsNothing) {
    Loaded l(false);
    rt::ObjectRef other = std::make_shared<NotAPicture>();
    EXPECT_EQ(testing_support::ErrorOf([&] { l.c.putref_AnimatedGIF(other); }), rt::kErrTypeMismatch);
    EXPECT_EQ(l.c.get_FrameCount(), 3);
    EXPECT_TRUE(l.hosted.host.Notices().empty());
}

}  // namespace
