// Colour-table access: which table a frame index names, what is read and written, the pause
// around the work, the repaint of an animation that does not play, and the cache's states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/frame_recipes.h"
#include "platform/user/timers.h"
#include "support/manual_clock_test.h"
#include "support/raised.h"

namespace {

using anigif::Bool16;
using anigif::kActionPlay;
using anigif::kActionStop;
using recipes::Frame;
using recipes::Solid;
using testing_support::Bytes;
using testing_support::GifWriter;
using testing_support::HostedControl;
using testing_support::Palette;
using testing_support::TestableAniGIF;
using Longs = rt::Array<int32_t>;

class ColorTables : public testing_support::ManualClockTest {};

const Palette& Global() {
    static const Palette p = testing_support::Distinct(256);
    return p;
}
const Palette kLocal = {0x112233, 0x445566, 0x778899, 0xAABBCC};

// Three 2 x 1 frames of 4/100 s: frame 2 carries a local table of 4 colours, frames 1 and 3
// are drawn with the 256-colour global table.
Bytes ThreeFrames() {
    Frame local = Solid(2, 1, 3);
    local.options.localTable = kLocal;
    return recipes::Gif({Solid(2, 1, 1), local, Solid(2, 1, 2)}, Global());
}

// Every frame carries a local table; there is no global one.
Bytes LocalTablesOnly() {
    GifWriter w;
    w.Screen(2, 1);
    for (int k = 0; k < 2; ++k) {
        GifWriter::ImageOptions options;
        options.localTable = kLocal;
        w.Gce(1, 4).Image(0, 0, 2, 1, testing_support::Solid(2, 1, 1), options);
    }
    return w.Trailer().Data();
}

Longs Filled(int32_t lb, int32_t ub, int32_t base) {
    auto a = Longs::Sized(lb, ub);
    for (int32_t i = lb; i <= ub; ++i) a(i) = base + i;
    return a;
}

std::vector<int32_t> Entries(const Longs& a) { return {a.Data(), a.Data() + a.Count()}; }
std::vector<int32_t> Column(const TestableAniGIF& c, int32_t slot) {
    std::vector<int32_t> column;
    for (int32_t k = 0; k <= 256; ++k) column.push_back(c.ColorTables(k, slot));
    return column;
}

// A control at run time, every frame built, showing frame 1 at actual size on a surface of the GIF's size.
struct Shown : HostedControl {
    TestableAniGIF& c;
    explicit Shown(const Bytes& gif, bool play, bool userMode = true) : HostedControl(userMode), c(*control) {
        // Not playing: the rest of the frames are built from the deferred tick, and the
        // animation stays stopped on frame 1.
        c.DelayAnimation = play ? anigif::kBuildAtOnce : anigif::kBuildDeferredNoPlay;
        host.SetSizePixels(2, 1);
        EXPECT_GT(Load(gif), 0);
        if (!play) user::AdvanceClock(20);
        host.ClearLog();
    }
    // What a tick raised: the number of FrameChanged events since the last look.
    std::size_t Ticks() {
        const std::size_t n = host.EventNumbers().size();
        host.ClearLog();
        return n;
    }
};

TEST_F(ColorTables, GetPaletteReadsTheTableAFrameIndexNames) {
    std::vector<int32_t> global(Global().begin(), Global().end());
    std::vector<int32_t> local(kLocal.begin(), kLocal.end());
    const std::vector<int32_t> untouched = Entries(Filled(5, 6, 0));
    const struct {
        const char* what;
        int32_t frameIndex;
        bool loaded;
        bool result;
        std::vector<int32_t> want;  // the entries from index 0 on
    } cases[] = {
        {"0: the global table", 0, true, true, global},
        {"a frame with a local table", 2, true, true, local},
        {"a frame drawn with the global table", 1, true, false, untouched},
        {"-1", -1, true, false, untouched},
        {"the frame count + 1", 4, true, false, untouched},
        {"nothing loaded", 0, false, false, untouched},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        HostedControl hosted;
        if (tc.loaded) {
            ASSERT_EQ(hosted.Load(ThreeFrames()), 3);
        }
        Longs entries = Filled(5, 6, 0);
        EXPECT_EQ(bool(hosted.control->GetPalette(tc.frameIndex, entries)), tc.result);
        EXPECT_EQ(Entries(entries), tc.want);
        if (tc.result) {
            EXPECT_EQ(entries.LBound(), 0) << "a new 0-based array";
        }
    }
}

// A playing animation is paused around the work and resumed with the current frame's full
// delay; SetPalette makes no repaint of its own then.
TEST_F(ColorTables, ACallOnAPlayingAnimationRestartsTheFrameDelay) {
    const struct {
        const char* what;
        bool set;
    } cases[] = {{"GetPalette", false}, {"SetPalette", true}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        Shown s(ThreeFrames(), true);
        ASSERT_EQ(s.c.Action, kActionPlay);
        user::AdvanceClock(30);  // of the frame's 50 ms
        Longs entries = Filled(0, 255, 0);
        EXPECT_TRUE(tc.set ? s.c.SetPalette(0, entries) : s.c.GetPalette(0, entries));
        EXPECT_EQ(s.c.Action, kActionPlay);
        EXPECT_EQ(s.host.PaintCount(), 0);
        user::AdvanceClock(49);
        EXPECT_EQ(s.Ticks(), 0u) << "the frame's 50 ms started again";
        EXPECT_EQ(s.c.CurrentFrame, 1);
        user::AdvanceClock(1);
        EXPECT_EQ(s.Ticks(), 1u);
        EXPECT_EQ(s.c.CurrentFrame, 2);
    }
}

TEST_F(ColorTables, ReadingAGlobalTableThatIsNotThereRaisesAfterTheResume) {
    Shown s(LocalTablesOnly(), true);
    ASSERT_EQ(s.c.Action, kActionPlay);
    Longs entries = Filled(0, 1, 7);
    EXPECT_EQ(testing_support::ErrorOf([&] { s.c.GetPalette(0, entries); }), rt::kErrSubscript);
    EXPECT_EQ(Entries(entries), (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(s.c.Action, kActionPlay) << "a failing read leaves no animation frozen";
    user::AdvanceClock(50);
    EXPECT_EQ(s.Ticks(), 1u);
}

TEST_F(ColorTables, SetPaletteWritesTheFirstEntriesOfTheArrayIntoTheTable) {
    const struct {
        const char* what;
        int32_t frameIndex;
        Longs entries;
        bool result;
        int32_t slot;        // the column that changes
        int32_t firstEntry;  // its entry 0 afterwards
        int paints;
    } cases[] = {
        {"300 entries for 256 colours", 0, Filled(0, 299, 1000), true, 0, 1000, 1},
        {"indexed 1 to 256", 0, Filled(1, 256, 1000), true, 0, 1001, 1},
        {"a local table", 2, Filled(-3, 0, 50), true, 1, 47, 1},
        {"255 entries for 256 colours", 0, Filled(0, 254, 1000), false, -1, 0, 1},
        {"a frame drawn with the global table", 1, Filled(0, 255, 1000), false, -1, 0, 1},
        {"the frame count + 1", 4, Filled(0, 255, 1000), false, -1, 0, 1},
        {"a two-dimensional array", 0,
         [] {
             Longs a;
             a.ReDim(0, 255, 0, 1);
             return a;
         }(),
         false, -1, 0, 1},
        {"-1", -1, Filled(0, 255, 1000), false, -1, 0, 0},
        {"an array never sized", 0, Longs(), false, -1, 0, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        Shown s(ThreeFrames(), false);
        ASSERT_EQ(s.c.Action, kActionStop);
        const std::vector<int32_t> before[2] = {Column(s.c, 0), Column(s.c, 1)};
        Longs entries = tc.entries;
        EXPECT_EQ(bool(s.c.SetPalette(tc.frameIndex, entries)), tc.result);
        EXPECT_EQ(s.host.PaintCount(), tc.paints) << "a stopped animation is repainted once it got this far";
        for (int32_t slot = 0; slot < 2; ++slot) {
            std::vector<int32_t> want = before[slot];
            if (slot == tc.slot) {
                const int32_t n = want[256];
                for (int32_t k = 0; k < n; ++k) want[std::size_t(k)] = tc.firstEntry + k;
            }
            EXPECT_EQ(Column(s.c, slot), want) << "slot " << slot << "; the count entry keeps n";
        }
    }
}

// The strip holds indices: new colours show at the next paint, whether the frame is drawn
// straight from the strip or through the canvas, and also when its table was the one loaded
// last, and nothing is decoded again (at run time the GIF's bytes are gone).
TEST_F(ColorTables, NewColoursShowInTheRepaintWithoutADecode) {
    const struct {
        const char* what;
        Bytes gif;
        bool canvas;
    } cases[] = {
        {"from the strip", recipes::Gif({Solid(2, 1, 1, 2), Solid(2, 1, 2, 2)}, Global()), false},
        {"through the canvas", ThreeFrames(), true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        Shown s(tc.gif, false);
        ASSERT_EQ(s.c.CanvasDIB != 0, tc.canvas);
        s.c.Refresh();
        ASSERT_EQ(s.host.Pixel(0, 0), Global()[1]);
        ASSERT_EQ(s.c.LoadedTableSlot, 0) << "the slot shown is loaded";
        ASSERT_FALSE(s.c.GIFBuffer.HasStorage());
        const auto strip = recipes::Strip(s.c).Snapshot();
        Longs entries = Filled(0, 255, 0x10000);
        ASSERT_TRUE(s.c.SetPalette(0, entries));
        EXPECT_EQ(s.host.Pixel(0, 0), uint32_t(0x10001));
        EXPECT_EQ(recipes::Strip(s.c).Snapshot(), strip);
    }
}

TEST_F(ColorTables, TheCacheIsHeldUntilReleasedOrUntilALoad) {
    HostedControl hosted;
    auto& c = *hosted.control;
    Bool16 keep = false, release = true;
    EXPECT_TRUE(c.CacheColorTables()) << "also with nothing loaded";
    EXPECT_EQ(c.Cached.ColorTableCount, 1);
    EXPECT_FALSE(c.Cached.ColorTables.HasStorage()) << "an empty copy";

    ASSERT_EQ(hosted.Load(ThreeFrames()), 3);
    EXPECT_FALSE(c.RestoreColorTables(keep)) << "the load dropped the cache";
    const std::vector<int32_t> original = Column(c, 0);
    EXPECT_TRUE(c.CacheColorTables());
    Longs edited = Filled(0, 255, 5);
    ASSERT_TRUE(c.SetPalette(0, edited));
    EXPECT_FALSE(c.CacheColorTables()) << "a cache is held: the first copy stays";
    c.LoadedTableSlot = 0;
    EXPECT_TRUE(c.RestoreColorTables(keep));
    EXPECT_EQ(Column(c, 0), original);
    EXPECT_EQ(c.LoadedTableSlot, -1);
    ASSERT_TRUE(c.SetPalette(0, edited));
    EXPECT_TRUE(c.RestoreColorTables(keep)) << "restored again from the same copy";
    EXPECT_EQ(Column(c, 0), original);
    EXPECT_TRUE(c.RestoreColorTables(release));
    EXPECT_FALSE(c.RestoreColorTables(keep)) << "released";
    EXPECT_FALSE(c.Cached.ColorTables.HasStorage());

    EXPECT_TRUE(c.CacheColorTables());
    ASSERT_EQ(hosted.Load(LocalTablesOnly()), 2);
    const std::vector<int32_t> fresh = Column(c, 1);
    EXPECT_FALSE(c.RestoreColorTables(keep)) << "tables of one GIF never reach another";
    EXPECT_EQ(Column(c, 1), fresh);
}

TEST_F(ColorTables, RestoredColoursWaitForTheNextPaint) {
    Shown s(ThreeFrames(), false);
    s.c.Refresh();
    Bool16 release = true;
    ASSERT_TRUE(s.c.CacheColorTables());
    Longs edited = Filled(0, 255, 0x20000);
    ASSERT_TRUE(s.c.SetPalette(0, edited));
    ASSERT_EQ(s.host.Pixel(0, 0), uint32_t(0x20001));
    s.host.ClearLog();
    EXPECT_TRUE(s.c.RestoreColorTables(release));
    EXPECT_EQ(s.host.PaintCount(), 0) << "neither a pause nor a repaint";
    EXPECT_EQ(s.host.Pixel(0, 0), uint32_t(0x20001)) << "the edited colours stay on show";
    s.c.Refresh();
    EXPECT_EQ(s.host.Pixel(0, 0), Global()[1]);
    EXPECT_EQ(s.c.Action, kActionStop);
}

}  // namespace
