// BitBlt, StretchBlt and StretchDIBits: every pairing of formats and raster operations
// against a reference written from the rules, the row kernels against the general
// implementation, area averages with known results, and in-place mirrors.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "gdi_internal.h"
#include "platform/gdi/gdi.h"
#include "support/dib_helpers.h"

namespace gdi_test {
namespace {

// The same seed gives the same 256 colours on every run, so a failing case can be repeated.
// Dropping the low eight bits of the generator's state avoids its least random part, and what
// remains is a 24-bit 0xRRGGBB value.
std::vector<uint32_t> RandomPalette(uint32_t seed) {
    std::vector<uint32_t> p(256);
    for (auto& c : p) c = (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFFFF;
    return p;
}

// The seed selects the table for the two indexed formats; direct colour formats get an empty one.
// For 1 bit only seed 1 means black and white, so a pair of 1-bit surfaces has different tables
// for seeds 7 and 1 but the same table for seeds 7 and 9. Both pairings are used below.
std::vector<uint32_t> PaletteFor(int bpp, uint32_t seed) {
    if (bpp == 8) return RandomPalette(seed);
    if (bpp == 1) return seed == 1 ? BlackWhite() : std::vector<uint32_t>{0x102030, 0xF0E0D0};
    return {};
}

// Distance is the sum of the squared channel differences, at most 3 * 255 * 255 = 195075, which
// fits a long. An empty palette gives 0.
uint32_t Nearest(const std::vector<uint32_t>& palette, uint32_t rgb) {
    uint32_t best = 0;
    long bestD = LONG_MAX;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        long d = 0;
        for (int s = 0; s < 24; s += 8) {
            const long diff = long((palette[i] >> s) & 0xFF) - long((rgb >> s) & 0xFF);
            d += diff * diff;
        }
        // The strict comparison keeps the lowest index when two entries are equally near. Tests
        // with a colour that appears twice depend on this tie rule.
        if (d < bestD) bestD = d, best = uint32_t(i);
    }
    return best;
}

constexpr uint32_t kWhite = 0xFFFFFF;

// Works on whatever the target stores. For 1-bit and 8-bit targets the operands are palette
// indices, so AND and OR combine the indices and not the colours behind them.
uint32_t ApplyRop(uint32_t rop, uint32_t d, uint32_t s) {
    return rop == gdi::SRCAND ? d & s : rop == gdi::SRCPAINT ? d | s : s;
}

const char* RopName(uint32_t rop) {
    return rop == gdi::SRCAND ? "SRCAND" : rop == gdi::SRCPAINT ? "SRCPAINT" : "SRCCOPY";
}

// x, y, cx, cy describe the target rectangle and sx, sy, scx, scy the source. A negative source
// extent mirrors: sx is then the first column read and the walk goes left, so sx 9 with scx -9
// reads columns 9 down to 1.
struct Geometry {
    const char* name;
    int x, y, cx, cy, sx, sy, scx, scy;
};

// Source 11 x 7, target 16 x 12.
const Geometry kGeometries[] = {
    {"plain", 2, 3, 8, 5, 1, 1, 8, 5},
    {"clipped on both surfaces", -2, 9, 8, 5, 5, 4, 8, 5},
    {"enlarged", 1, 1, 14, 9, 0, 0, 11, 7},
    {"shrunk", 2, 2, 5, 3, 0, 0, 11, 7},
    {"mirrored both ways", 2, 2, 9, 6, 9, 5, -9, -6},
    {"mirrored left-right and enlarged", 0, 0, 16, 12, 10, 0, -11, 7},
    {"mirrored top-bottom, clipped", 12, -3, 9, 8, 3, 6, -3, -7},
};

// The signs count: a mirror of equal size, 9 against -9, is not plain and has to go through
// StretchBlt.
bool IsPlain(const Geometry& g) { return g.cx == g.scx && g.cy == g.scy; }

// What a nearest-pixel blit must leave, written straight from the rules.
std::vector<uint32_t> Expected(const Dib& target, const Dib& source, const Geometry& g, uint32_t rop) {
    // Starts from the target's present pixels, because clipped pixels keep their value and AND and
    // OR need the old one. It must therefore run before the blit it predicts.
    std::vector<uint32_t> out = target.Pixels();
    // With equal tables the indices themselves are carried over. Direct colour formats are left
    // out since they have no indices, and they reach the same result through their colours.
    const bool samePalette = source.bpp() == target.bpp() && source.palette() == target.palette() && source.bpp() <= 8;
    const int n = std::abs(g.scx), m = std::abs(g.scy);
    for (int j = 0; j < g.cy; ++j)
        for (int i = 0; i < g.cx; ++i) {
            const int dx = g.x + i, dy = g.y + j;
            // Takes the source pixel under the centre of the target pixel. Shrinking 11 columns to
            // 5 gives 11/10, 33/10, 55/10, 77/10 and 99/10, so columns 1, 3, 5, 7 and 9. For a
            // mirror the same offset is subtracted from sx.
            const int sx = g.sx + (g.scx < 0 ? -1 : 1) * int((2L * i + 1) * n / (2L * g.cx));
            const int sy = g.sy + (g.scy < 0 ? -1 : 1) * int((2L * j + 1) * m / (2L * g.cy));
            // Clipping comes after the mapping, which uses the full extents. If the rectangle were
            // cut first and the scale worked out from the remainder, the surviving pixels would
            // come from other source positions.
            if (dx < 0 || dy < 0 || dx >= target.width() || dy >= target.height()) continue;
            if (sx < 0 || sy < 0 || sx >= source.width() || sy >= source.height()) continue;
            uint32_t v = samePalette ? source.Get(sx, sy) : source.Colour(sx, sy);
            // Going from more bits to one is a match against the background colour, not a search
            // for the nearest entry: 0xFEFEFE gives 0 although white is closest. A 1-bit source
            // with a different table does take the nearest entry.
            if (target.bpp() == 1 && source.bpp() > 1)
                v = v == kWhite ? 1 : 0;  // the source DC's background colour
            else if (!samePalette && target.bpp() <= 8)
                v = Nearest(target.palette(), v);
            uint32_t& d = out[std::size_t(dy * target.width() + dx)];
            d = ApplyRop(rop, d, v);
        }
    return out;
}

// Unscaled cases go through BitBlt and the others through StretchBlt, so one table of geometries
// exercises both entry points.
bool RunBlit(const Dib& target, const Dib& source, const Geometry& g, uint32_t rop) {
    if (IsPlain(g)) return gdi::BitBlt(target.dc, g.x, g.y, g.cx, g.cy, source.dc, g.sx, g.sy, rop);
    return gdi::StretchBlt(target.dc, g.x, g.y, g.cx, g.cy, source.dc, g.sx, g.sy, g.scx, g.scy, rop);
}

const int kFormats[] = {1, 8, 24, 32};
const uint32_t kRops[] = {gdi::SRCCOPY, gdi::SRCAND, gdi::SRCPAINT};

using BlitTest = GdiTest;

// Surfaces are built and scrambled afresh for each combination, so no result leaks into the next.
// The stretch mode is never set here: Expected models the nearest-pixel choice, which is the mode
// a DC starts with.
TEST_F(BlitTest, EveryFormatPairRopAndGeometryMatchesTheRules) {
    for (int srcBpp : kFormats)
        for (int dstBpp : kFormats)
            for (uint32_t rop : kRops)
                for (const Geometry& g : kGeometries) {
                    SCOPED_TRACE(testing::Message()
                                 << srcBpp << " -> " << dstBpp << " bpp, " << RopName(rop) << ", " << g.name);
                    Dib source(11, 7, srcBpp, PaletteFor(srcBpp, 7));
                    Dib target(16, 12, dstBpp, PaletteFor(dstBpp, 1));
                    source.Scramble(3);
                    target.Scramble(5);
                    const std::vector<uint32_t> want = Expected(target, source, g, rop);
                    ASSERT_TRUE(RunBlit(target, source, g, rop));
                    ASSERT_EQ(target.Pixels(), want);
                }
}

TEST_F(BlitTest, IdenticalColourTablesCopyIndicesExactly) {
    // Entries 3 and 4 share a colour: only an index copy keeps them apart.
    std::vector<uint32_t> palette = RandomPalette(11);
    // Searching by colour would find index 3 for both entries and turn every 4 in the first row
    // into a 3.
    palette[4] = palette[3];
    Dib source(9, 4, 8, palette), target(9, 4, 8, palette);
    for (int x = 0; x < 9; ++x) source.Set(x, 0, x % 2 ? 3 : 4);
    ASSERT_TRUE(gdi::StretchBlt(target.dc, 0, 0, 9, 4, source.dc, 8, 0, -9, 4, gdi::SRCCOPY));
    for (int x = 0; x < 9; ++x) EXPECT_EQ(target.Get(x, 0), source.Get(8 - x, 0));
}

// Into a 1-bit target a colour becomes 1 where it is the source DC's background colour
// (white unless set) and 0 everywhere else, however light it is; on both paths, unscaled and
// area-averaged, from every colour format.
TEST_F(BlitTest, ColoursIntoOneBitTargetsAreOneWhereTheyMatchTheBackground) {
    // All three bytes are equal, so the value reads the same as 0xRRGGBB and as the 0x00BBGGRR
    // that SetBkColor takes.
    const uint32_t kGrey = 0xC0C0C0;
    const uint32_t colours[] = {0xFFFFFF, 0x000000, kGrey, 0xFEFEFE, 0x7F7F7F};
    const struct {
        const char* name;
        COLORREF background;  // 0x00BBGGRR; CLR_INVALID: as the DC starts
        std::vector<uint32_t> want;
    } cases[] = {
        {"white, as every DC starts", gdi::CLR_INVALID, {1, 0, 0, 0, 0}},
        {"light grey", COLORREF(kGrey), {0, 0, 1, 0, 0}},
        {"black", 0x000000, {0, 1, 0, 0, 0}},
    };
    for (const auto& c : cases)
        for (int srcBpp : {8, 24, 32})
            for (int mode : {gdi::COLORONCOLOR, gdi::HALFTONE})
                for (auto path : {gdi::internal::BlitPath::Fast, gdi::internal::BlitPath::General}) {
                    SCOPED_TRACE(testing::Message() << c.name << ", " << srcBpp << " bpp, mode " << mode << ", "
                                                    << (path == gdi::internal::BlitPath::Fast ? "fast" : "general"));
                    std::vector<uint32_t> palette(std::begin(colours), std::end(colours));
                    // For 8 bits the five colours are padded with black to a full table, and the
                    // pixels use indices 0 to 4. The other formats get an empty table and store
                    // the colours directly.
                    palette.resize(srcBpp == 8 ? 256 : 0);
                    // The mask is exactly twice as wide as the source, so each target pixel lies
                    // wholly inside one source pixel. Averaging then has nothing to mix, and both
                    // stretch modes must give the same answer.
                    Dib source(5, 1, srcBpp, palette), mask(10, 1, 1);
                    for (int x = 0; x < 5; ++x) source.Set(x, 0, srcBpp == 8 ? uint32_t(x) : colours[x]);
                    // CLR_INVALID serves as a marker in the case table and is not passed to
                    // SetBkColor. That case shows what an untouched DC does.
                    if (c.background != gdi::CLR_INVALID) {
                        EXPECT_EQ(gdi::SetBkColor(source.dc, c.background), 0xFFFFFFu);
                        EXPECT_EQ(gdi::GetBkColor(source.dc), c.background);
                    }
                    // The target's own background is not the one that counts.
                    gdi::SetBkColor(mask.dc, 0x000000);
                    // The stretch mode is read from the target's DC, while the background colour
                    // that decides the match belongs to the source's.
                    gdi::SetStretchBltMode(mask.dc, mode);
                    gdi::internal::SetBlitPath(path);
                    const bool ok = gdi::StretchBlt(mask.dc, 0, 0, 10, 1, source.dc, 0, 0, 5, 1, gdi::SRCCOPY);
                    // The path setting takes no DC and outlives the call. It is put back before
                    // the assertion, because a failing ASSERT leaves the test at once and later
                    // tests would run on the wrong path.
                    gdi::internal::SetBlitPath(gdi::internal::BlitPath::Fast);
                    ASSERT_TRUE(ok);
                    std::vector<uint32_t> want;
                    // Doubles the expected values to fit the doubled width: {1, 0, 0, 0, 0}
                    // becomes 1, 1 and then eight zeros.
                    for (uint32_t v : c.want) want.insert(want.end(), 2, v);
                    EXPECT_EQ(mask.Pixels(), want);
                }
    // A handle of 0 is refused with CLR_INVALID by both calls.
    EXPECT_EQ(gdi::SetBkColor(0, 0), gdi::CLR_INVALID);
    EXPECT_EQ(gdi::GetBkColor(0), gdi::CLR_INVALID);
}

TEST_F(BlitTest, UnknownRasterOperationsDrawNothing) {
    Dib source(2, 2, 24), target(2, 2, 24);
    source.Scramble(1);
    EXPECT_FALSE(gdi::BitBlt(target.dc, 0, 0, 2, 2, source.dc, 0, 0, 0x00660046));
    // Relies on a new Dib starting with all pixels zero. The source was scrambled so that a stray
    // copy would show up here.
    EXPECT_EQ(target.Pixels(), std::vector<uint32_t>(4, 0));
}

// ---- The row kernels against the general implementation ----

struct PathCase {
    const char* name;
    Geometry g;
    int srcW, srcH, dstW, dstH;
};

// Expected cannot judge these: the target extents may be negative, as in "mirrored destination",
// where x 22 with cx -23 runs from column 22 down to 0, and its loops would not run at all. The
// general path serves as the reference instead.
const PathCase kPathCases[] = {
    {"enlarge", {"", 0, 0, 23, 17, 0, 0, 7, 5}, 7, 5, 23, 17},
    {"enlarge like the saver", {"", 0, 0, 64, 36, 0, 0, 17, 9}, 17, 9, 64, 36},
    {"enlarge, odd widths", {"", 1, 0, 71, 20, 0, 0, 29, 9}, 29, 9, 75, 21},
    {"shrink", {"", 0, 0, 7, 5, 0, 0, 23, 17}, 23, 17, 9, 7},
    {"shrink a lot", {"", 1, 1, 3, 2, 0, 0, 40, 31}, 40, 31, 5, 4},
    {"enlarge across, shrink down", {"", 0, 0, 20, 4, 0, 0, 6, 13}, 6, 13, 20, 6},
    {"mirrored enlarge", {"", 0, 0, 23, 17, 6, 4, -7, -5}, 7, 5, 23, 17},
    {"mirrored destination", {"", 22, 16, -23, -17, 0, 0, 7, 5}, 7, 5, 23, 17},
    {"clipped enlarge", {"", -5, -4, 30, 25, 2, 1, 9, 8}, 11, 7, 16, 12},
    {"source off the edge", {"", 0, 0, 16, 12, -3, -2, 9, 8}, 11, 7, 16, 12},
    {"one to one", {"", 3, 2, 8, 5, 1, 1, 8, 5}, 11, 7, 16, 12},
    {"one to one, odd width", {"", 2, 1, 7, 5, 0, 1, 7, 5}, 11, 7, 16, 12},
    {"one to one, wide", {"", 1, 0, 45, 5, 2, 1, 45, 5}, 48, 7, 50, 6},
    {"repeated rows", {"", 0, 0, 5, 40, 0, 0, 5, 3}, 5, 3, 5, 40},
};

// Fast means the best kernels the processor offers, so the label asks HasAvx2 and a failure
// message shows what really ran.
const char* PathName(gdi::internal::BlitPath path) {
    switch (path) {
    case gdi::internal::BlitPath::Fast: return gdi::internal::HasAvx2() ? "AVX2" : "SSE2 (no AVX2 here)";
    case gdi::internal::BlitPath::Sse2: return "SSE2";
    default: return "general";
    }
}

std::vector<uint32_t> BlitOnPath(gdi::internal::BlitPath path, const PathCase& c, int srcBpp, int dstBpp, uint32_t rop,
                                 int mode) {
    // Sizes, palettes and scramble seeds are fixed by the arguments, so two calls that differ only
    // in the path start from identical surfaces and their results can be compared directly.
    Dib source(c.srcW, c.srcH, srcBpp, PaletteFor(srcBpp, 7));
    // With seed 9 the 1-bit table equals the source's, so 1 to 1 bit takes the identical-table
    // rule. The 8-bit tables, made from 7 and 9, differ and need a colour match.
    Dib target(c.dstW, c.dstH, dstBpp, PaletteFor(dstBpp, 9));
    source.Scramble(17);
    target.Scramble(23);
    gdi::SetStretchBltMode(target.dc, mode);
    gdi::internal::SetBlitPath(path);
    const Geometry& g = c.g;
    const bool ok = gdi::StretchBlt(target.dc, g.x, g.y, g.cx, g.cy, source.dc, g.sx, g.sy, g.scx, g.scy, rop);
    gdi::internal::SetBlitPath(gdi::internal::BlitPath::Fast);
    // An ASSERT cannot be used here because it returns without a value. A failed blit is recorded
    // and the pixels still go back to the caller.
    EXPECT_TRUE(ok);
    return target.Pixels();
}

// Sse2 is requested by name so that those kernels are also tested on a processor where Fast
// selects AVX2.
const gdi::internal::BlitPath kFastPaths[] = {gdi::internal::BlitPath::Fast, gdi::internal::BlitPath::Sse2};

TEST_F(BlitTest, RowKernelsGiveTheGeneralImplementationsPixels) {
    for (int mode : {gdi::HALFTONE, gdi::COLORONCOLOR})
        for (const PathCase& c : kPathCases)
            for (int srcBpp : kFormats)
                for (int dstBpp : kFormats)
                    for (uint32_t rop : kRops) {
                        // The reference is drawn once per combination and shared by the fast
                        // paths. Its own agreement with the rules, for unmirrored targets in the
                        // default mode, rests on the tests that use fixed expectations.
                        const auto general = BlitOnPath(gdi::internal::BlitPath::General, c, srcBpp, dstBpp, rop, mode);
                        for (gdi::internal::BlitPath path : kFastPaths) {
                            SCOPED_TRACE(testing::Message()
                                         << c.name << ", mode " << mode << ", " << srcBpp << " -> " << dstBpp
                                         << " bpp, " << RopName(rop) << ", " << PathName(path));
                            ASSERT_EQ(BlitOnPath(path, c, srcBpp, dstBpp, rop, mode), general);
                        }
                    }
}

// A picture's short colour table that begins the target's (a frame drawn into the strip):
// its indices copy row by row, an index past its end goes to the nearest colour of the
// black that stands there, as on the general path. A target colour that appears twice
// ends the identity: the first place holds the nearest index.
TEST_F(BlitTest, AShortTableThatBeginsTheTargetsCopiesItsIndices) {
    std::vector<uint32_t> ramp(256), twice(256);
    // All 256 colours differ. Index 0 is 0x000001, at distance 1 from black, and the lowest such
    // index, so a black pixel lands on 0 by nearest match.
    for (uint32_t k = 0; k < 256; ++k) ramp[k] = twice[k] = k + 1;  // index 0 is not black
    // Index 5 now has the colour of index 3. Copying a source 5 unchanged would be wrong: the
    // nearest-colour rule gives 3.
    twice[5] = twice[3];
    struct Case {
        const char* name;
        const std::vector<uint32_t>* target;
        std::size_t entries;
    };
    const Case cases[] = {{"2 entries", &ramp, 2},
                          {"16 entries", &ramp, 16},
                          {"all 256", &ramp, 256},
                          {"a target colour twice", &twice, 16}};
    for (const Case& c : cases)
        for (bool pastTheEnd : {false, true}) {
            std::vector<std::vector<uint32_t>> results;
            for (gdi::internal::BlitPath path : {gdi::internal::BlitPath::General, gdi::internal::BlitPath::Fast}) {
                Dib source(13, 3, 8,
                           std::vector<uint32_t>(c.target->begin(), c.target->begin() + std::ptrdiff_t(c.entries)));
                Dib target(16, 4, 8, *c.target);
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 13; ++x) source.Set(x, y, uint32_t(x * 7 + y) % c.entries);
                // Index 200 lies past the end of the 2 and 16 entry tables and must be treated as
                // black. With all 256 entries it is an ordinary index and is simply copied.
                if (pastTheEnd) source.Set(4, 1, 200);
                gdi::internal::SetBlitPath(path);
                EXPECT_TRUE(gdi::BitBlt(target.dc, 2, 1, 13, 3, source.dc, 0, 0, gdi::SRCCOPY));
                gdi::internal::SetBlitPath(gdi::internal::BlitPath::Fast);
                results.push_back(target.Pixels());
                // The general path is itself checked once against the source indices, so two paths
                // that were wrong in the same way would not pass. The table with the repeated
                // colour is left out because its index 5 does change.
                if (path == gdi::internal::BlitPath::General && !pastTheEnd && c.target == &ramp) {
                    for (int x = 0; x < 13; ++x) EXPECT_EQ(target.Get(x + 2, 1), source.Get(x, 0)) << c.name;
                }
            }
            // The order follows the path list above: results[0] is the general path and results[1]
            // the fast one.
            EXPECT_EQ(results[1], results[0]) << c.name << (pastTheEnd ? ", an index past its end" : "");
        }
}

// ---- One pass for a transparent index ----

// What TransparentIndexBlt stands for: the mask (white at the index, black elsewhere) ANDed
// on, then the colours with the index black ORed on.
std::vector<uint32_t> MaskThenPaint(Dib& target, Dib& source, const Geometry& g, uint8_t index) {
    std::vector<uint32_t> colours = source.palette(), mask(256, 0x000000);
    mask[index] = 0xFFFFFF;
    colours[index] = 0;
    auto load = [&](const std::vector<uint32_t>& table) {
        // RGBQUAD stores blue first, then green and red, so the low byte of 0xRRGGBB goes in
        // first.
        gdi::RGBQUAD quads[256];
        for (int i = 0; i < 256; ++i)
            quads[i] = {uint8_t(table[std::size_t(i)]), uint8_t(table[std::size_t(i)] >> 8),
                        uint8_t(table[std::size_t(i)] >> 16), 0};
        gdi::SetDIBColorTable(source.dc, 0, 256, quads);
    };
    load(mask);
    gdi::BitBlt(target.dc, g.x, g.y, g.cx, g.cy, source.dc, g.sx, g.sy, gdi::SRCAND);
    load(colours);
    gdi::BitBlt(target.dc, g.x, g.y, g.cx, g.cy, source.dc, g.sx, g.sy, gdi::SRCPAINT);
    // Puts the real colours back, because the caller goes on to use the same source for the
    // one-pass blit.
    load(source.palette());
    return target.Pixels();
}

TEST_F(BlitTest, TransparentIndexBltIsMaskThenPaintInOnePass) {
    // Wide enough for the vector kernels' steps and their tails.
    const Geometry geometries[] = {
        {"plain", 2, 3, 30, 5, 1, 1, 30, 5},
        {"clipped on both surfaces", -2, 9, 30, 5, 5, 4, 30, 5},
        {"wider than the source", 0, 0, 48, 12, 0, 0, 48, 12},
        {"narrow", 3, 1, 5, 4, 2, 2, 5, 4},
    };
    for (int dstBpp : {24, 32})
        for (const Geometry& g : geometries)
            for (gdi::internal::BlitPath path :
                 {gdi::internal::BlitPath::Fast, gdi::internal::BlitPath::Sse2, gdi::internal::BlitPath::General}) {
                SCOPED_TRACE(testing::Message() << "8 -> " << dstBpp << " bpp, " << g.name << ", " << PathName(path));
                Dib source(40, 7, 8, RandomPalette(5));
                source.Scramble(9);
                for (int x = 0; x < 40; x += 2) source.Set(x, x % 7, 77);  // plenty of the index
                // Both targets get the same seed, so they start out equal and any difference at
                // the end comes from the drawing.
                Dib want(48, 12, dstBpp), have(48, 12, dstBpp);
                want.Scramble(3);
                have.Scramble(3);
                // The two-step reference is drawn before the path is changed, so it uses the Fast
                // setting whichever path is under test.
                const std::vector<uint32_t> expected = MaskThenPaint(want, source, g, 77);
                gdi::internal::SetBlitPath(path);
                const bool ok = gdi::TransparentIndexBlt(have.dc, g.x, g.y, g.cx, g.cy, source.dc, g.sx, g.sy, 77);
                gdi::internal::SetBlitPath(gdi::internal::BlitPath::Fast);
                ASSERT_TRUE(ok);
                ASSERT_EQ(have.Pixels(), expected);
            }
    // Indexed targets too take the colours' nearest indices and keep theirs under the index.
    Dib source(4, 1, 8, RandomPalette(5)), target(4, 1, 8, RandomPalette(6));
    for (int x = 0; x < 4; ++x) source.Set(x, 0, x == 2 ? 9 : uint32_t(x));
    target.Scramble(1);
    // Pixel 2 holds the transparent index 9, so its old target index is saved before the blit to
    // compare with afterwards.
    const uint32_t kept = target.Get(2, 0);
    ASSERT_TRUE(gdi::TransparentIndexBlt(target.dc, 0, 0, 4, 1, source.dc, 0, 0, 9));
    EXPECT_EQ(target.Get(2, 0), kept);
    EXPECT_EQ(target.Get(0, 0), Nearest(target.palette(), source.Colour(0, 0)));
}

// ---- Clipping ----

struct ClipCase {
    const char* name;
    gdi::RECT clip;
};

// The names fit a 16 x 12 surface. Some path cases have larger targets: on the 64 x 36 one, the
// rectangle from 20 to 30 is an ordinary clip in the interior.
const ClipCase kClips[] = {
    {"inside", {3, 2, 11, 9}},
    {"one column", {7, 0, 8, 12}},
    {"partly off the surface", {-4, -4, 5, 3}},
    {"beyond the surface", {20, 20, 30, 30}},
    {"empty", {5, 5, 5, 9}},
};

// Right and bottom are exclusive. A rectangle with left equal to right, such as {5, 5, 5, 9},
// therefore contains no pixel.
bool InClip(const gdi::RECT& c, int x, int y) { return x >= c.left && x < c.right && y >= c.top && y < c.bottom; }

// The pixels of `drawn` inside the clip and of `before` outside it.
std::vector<uint32_t> Clipped(const std::vector<uint32_t>& before, const std::vector<uint32_t>& drawn, int width,
                              const gdi::RECT& clip) {
    std::vector<uint32_t> out = before;
    // Turns the running index back into a position, with rows stored top first: at width 16, index
    // 37 is x 5, y 2.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (InClip(clip, int(i % std::size_t(width)), int(i / std::size_t(width)))) out[i] = drawn[i];
    return out;
}

TEST_F(BlitTest, BlitsChangeOnlyThePixelsInsideTheClip) {
    for (const ClipCase& clip : kClips)
        for (int mode : {gdi::HALFTONE, gdi::COLORONCOLOR})
            for (const PathCase& c : kPathCases)
                for (int srcBpp : kFormats)
                    for (int dstBpp : kFormats)
                        for (uint32_t rop : kRops) {
                            SCOPED_TRACE(testing::Message() << clip.name << ", " << c.name << ", mode " << mode << ", "
                                                            << srcBpp << " -> " << dstBpp << " bpp, " << RopName(rop));
                            Dib source(c.srcW, c.srcH, srcBpp, PaletteFor(srcBpp, 7));
                            Dib target(c.dstW, c.dstH, dstBpp, PaletteFor(dstBpp, 9));
                            // The palette seeds 7 and 9 and the scramble seeds 17 and 23 must
                            // match those in BlitOnPath. The unclipped picture comes from there,
                            // and `before` has to be the state it was drawn over.
                            source.Scramble(17);
                            target.Scramble(23);
                            const std::vector<uint32_t> before = target.Pixels();
                            const auto whole = BlitOnPath(gdi::internal::BlitPath::Fast, c, srcBpp, dstBpp, rop, mode);
                            gdi::SetStretchBltMode(target.dc, mode);
                            // Setting a clip succeeds even when it is empty or off the surface.
                            // The blit that follows must also report success, although it then
                            // changes nothing.
                            ASSERT_TRUE(gdi::SetClipRect(target.dc, &clip.clip));
                            const Geometry& g = c.g;
                            ASSERT_TRUE(gdi::StretchBlt(target.dc, g.x, g.y, g.cx, g.cy, source.dc, g.sx, g.sy, g.scx,
                                                        g.scy, rop));
                            // Comparing with the unclipped drawing also proves that the clip does
                            // not move the sampling: an enlarged or averaged pixel keeps its value
                            // however much around it is cut away.
                            ASSERT_EQ(target.Pixels(), Clipped(before, whole, c.dstW, clip.clip));
                        }
}

TEST_F(BlitTest, FillsAndOutlinesChangeOnlyThePixelsInsideTheClip) {
    for (const ClipCase& clip : kClips)
        for (int bpp : kFormats) {
            SCOPED_TRACE(testing::Message() << clip.name << ", " << bpp << " bpp");
            // Two surfaces with equal contents, of which only the second gets a clip. The loop
            // below draws the same things on both.
            Dib whole(16, 12, bpp, PaletteFor(bpp, 1)), clipped(16, 12, bpp, PaletteFor(bpp, 1));
            whole.Scramble(4);
            clipped.Scramble(4);
            const std::vector<uint32_t> before = clipped.Pixels();
            ASSERT_TRUE(gdi::SetClipRect(clipped.dc, &clip.clip));
            for (Dib* d : {&whole, &clipped}) {
                const HBRUSH brush = gdi::CreateSolidBrush(0x00336699);
                Fill(d->dc, {2, 1, 9, 10}, brush);
                gdi::DeleteObject(brush);
                // A dotted outline shows whether the pattern depends on the clip. The dots inside
                // must fall where they do in the unclipped drawing, not restart at the clip's
                // edge.
                gdi::SetPen(d->dc, gdi::PS_DOT, 0x00FFFFFF);
                gdi::Rectangle(d->dc, 0, 0, 16, 12);
            }
            ASSERT_EQ(clipped.Pixels(), Clipped(before, whole.Pixels(), 16, clip.clip));
            gdi::RECT box;
            // A null rectangle removes the clip, after which the clip box spans the full 16
            // columns again.
            ASSERT_TRUE(gdi::SetClipRect(clipped.dc, nullptr));
            ASSERT_TRUE(gdi::GetClipBox(clipped.dc, &box));
            EXPECT_EQ(box.right - box.left, 16);
        }
}

// ---- What a paint covered ----

TEST_F(BlitTest, OpaqueAreaIsWhatCopiesAndFillsWroteInFull) {
    enum Kind { Copy, And, Paint, FillBrush };
    struct Step {
        Kind kind;
        gdi::RECT to;  // the destination; blits draw the 11 x 7 source from (0, 0) at its size
    };
    struct Case {
        const char* name;
        gdi::RECT clip;
        std::vector<Step> steps;
        gdi::RECT want;
    };
    const gdi::RECT noClip{0, 0, 16, 12};
    // The area is a single rectangle. Copies at columns 0 to 8 and 8 to 16 with the same rows
    // merge into 0 to 16. Pieces that do not form a rectangle leave the larger one, here 25 pixels
    // over 4. AND and OR add nothing, as their result still depends on what lay beneath, but they
    // do not take away an area already covered.
    const Case cases[] = {
        {"one copy", noClip, {{Copy, {2, 1, 9, 6}}}, {2, 1, 9, 6}},
        {"a copy cut to the clip", {4, 0, 16, 3}, {{Copy, {2, 1, 9, 6}}}, {4, 1, 9, 3}},
        {"a copy whose source ends short", noClip, {{Copy, {0, 0, 16, 12}}}, {0, 0, 11, 7}},
        {"masks and paints cover nothing", noClip, {{And, {0, 0, 9, 6}}, {Paint, {0, 0, 9, 6}}}, {0, 0, 0, 0}},
        {"a paint over a copy keeps it", noClip, {{Copy, {0, 0, 8, 6}}, {Paint, {0, 0, 8, 6}}}, {0, 0, 8, 6}},
        {"side by side copies join", noClip, {{Copy, {0, 0, 8, 6}}, {Copy, {8, 0, 16, 6}}}, {0, 0, 16, 6}},
        {"stacked fills join", noClip, {{FillBrush, {1, 0, 5, 6}}, {FillBrush, {1, 6, 5, 12}}}, {1, 0, 5, 12}},
        {"apart, the larger counts", noClip, {{FillBrush, {0, 0, 2, 2}}, {Copy, {5, 5, 10, 10}}}, {5, 5, 10, 10}},
        {"a fill off the surface", noClip, {{FillBrush, {-5, -5, 4, 4}}}, {0, 0, 4, 4}},
    };
    Dib source(11, 7, 24);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dib target(16, 12, 32);
        gdi::SetClipRect(target.dc, &c.clip);
        // Clears the record after the clip is set, so the steps below start from nothing.
        gdi::ResetOpaqueArea(target.dc);
        const HBRUSH brush = gdi::CreateSolidBrush(0x00102030);
        for (const Step& s : c.steps) {
            const uint32_t rop = s.kind == And ? gdi::SRCAND : s.kind == Paint ? gdi::SRCPAINT : gdi::SRCCOPY;
            if (s.kind == FillBrush)
                Fill(target.dc, s.to, brush);
            else
                gdi::BitBlt(target.dc, s.to.left, s.to.top, s.to.right - s.to.left, s.to.bottom - s.to.top, source.dc,
                            0, 0, rop);
        }
        gdi::DeleteObject(brush);
        gdi::RECT have;
        ASSERT_TRUE(gdi::GetOpaqueArea(target.dc, &have));
        // An empty area may be reported with any coordinates, so it is recognised by its extents
        // and compared only as empty.
        const bool empty = have.right <= have.left || have.bottom <= have.top;
        const bool wantEmpty = c.want.right <= c.want.left;
        if (wantEmpty) {
            EXPECT_TRUE(empty);
        } else {
            EXPECT_EQ((std::vector<int>{have.left, have.top, have.right, have.bottom}),
                      (std::vector<int>{c.want.left, c.want.top, c.want.right, c.want.bottom}));
        }
        gdi::ResetOpaqueArea(target.dc);
        ASSERT_TRUE(gdi::GetOpaqueArea(target.dc, &have));
        EXPECT_TRUE(have.right <= have.left);
    }
}

// ---- Area averaging with known results ----

struct AverageCase {
    const char* name;
    int srcW, srcH;
    std::vector<uint32_t> source;  // 24-bit colours, rows top first
    int dstW, dstH;
    std::vector<uint32_t> want;
};

TEST_F(BlitTest, HalftoneAveragesTheExactFootprint) {
    // The expected averages come out even, so rounding plays no part. In 2x1 -> 3x1 the middle
    // pixel covers half of each source pixel, and black with 0xC86432 gives 0x643219. In the 4x4
    // case the top left block is (0 + 4 + 8 + 12) / 4 = 6 per channel.
    const AverageCase cases[] = {
        {"2x1 -> 4x1 repeats each pixel", 2, 1, {0x102030, 0xF0E0D0}, 4, 1, {0x102030, 0x102030, 0xF0E0D0, 0xF0E0D0}},
        {"2x1 -> 3x1 halves the middle", 2, 1, {0x000000, 0xC86432}, 3, 1, {0x000000, 0x643219, 0xC86432}},
        {"3x1 -> 1x1 thirds", 3, 1, {0x1E1E1E, 0x3C3C3C, 0x5A5A5A}, 1, 1, {0x3C3C3C}},
        {"4x4 -> 2x2 averages blocks",
         4,
         4,
         {0x000000, 0x040404, 0x100000, 0x100000,  //
          0x080808, 0x0C0C0C, 0x100000, 0x300000,  //
          0x000010, 0x000010, 0xFFFFFF, 0xFFFFFF,  //
          0x000030, 0x000010, 0xFFFFFF, 0xFFFFFF},
         2,
         2,
         {0x060606, 0x180000, 0x000018, 0xFFFFFF}},
        {"1x2 -> 1x4 repeats rows", 1, 2, {0x204060, 0x604020}, 1, 4, {0x204060, 0x204060, 0x604020, 0x604020}},
    };
    for (const AverageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Dib source(c.srcW, c.srcH, 24);
        for (int i = 0; i < c.srcW * c.srcH; ++i) source.Set(i % c.srcW, i / c.srcW, c.source[std::size_t(i)]);
        Dib target(c.dstW, c.dstH, 32);
        gdi::SetStretchBltMode(target.dc, gdi::HALFTONE);
        ASSERT_TRUE(gdi::StretchBlt(target.dc, 0, 0, c.dstW, c.dstH, source.dc, 0, 0, c.srcW, c.srcH, gdi::SRCCOPY));
        EXPECT_EQ(target.Pixels(), c.want);
    }
}

TEST_F(BlitTest, HalftoneMaskIsAveragedBeforeTheRasterOperation) {
    Dib mask(2, 1, 1);
    mask.Set(1, 0, 1);  // black, white
    Dib target(3, 1, 32);
    for (int x = 0; x < 3; ++x) target.Set(x, 0, 0xFFFFFF);
    gdi::SetStretchBltMode(target.dc, gdi::HALFTONE);
    ASSERT_TRUE(gdi::StretchBlt(target.dc, 0, 0, 3, 1, mask.dc, 0, 0, 2, 1, gdi::SRCAND));
    // The middle pixel averages black and white to 127.5, rounded up to 0x80, and white AND
    // 0x808080 leaves 0x808080.
    EXPECT_EQ(target.Pixels(), (std::vector<uint32_t>{0x000000, 0x808080, 0xFFFFFF}));
    Dib colour(2, 1, 24);
    colour.Set(0, 0, 0x0000FF);
    ASSERT_TRUE(gdi::StretchBlt(target.dc, 0, 0, 3, 1, colour.dc, 0, 0, 2, 1, gdi::SRCPAINT));
    // The same surface is painted on. The blue averages to 0x80 in the middle, a bit already set
    // there, so that pixel does not change; the left one turns from black to 0x0000FF.
    EXPECT_EQ(target.Pixels(), (std::vector<uint32_t>{0x0000FF, 0x808080 | 0x000080, 0xFFFFFF}));
}

TEST_F(BlitTest, DefaultModePicksTheNearestPixel) {
    Dib source(2, 1, 24);
    source.Set(0, 0, 0x000000);
    source.Set(1, 0, 0xC86432);
    Dib target(3, 1, 32);
    ASSERT_TRUE(gdi::StretchBlt(target.dc, 0, 0, 3, 1, source.dc, 0, 0, 2, 1, gdi::SRCCOPY));
    // The offsets are 2/6, 6/6 and 10/6, so the columns are 0, 1 and 1. The middle pixel takes the
    // second colour whole, where averaging would give half of it.
    EXPECT_EQ(target.Pixels(), (std::vector<uint32_t>{0x000000, 0xC86432, 0xC86432}));
}

// ---- One surface as source and target ----

TEST_F(BlitTest, InPlaceMirrorFlipsTheRectangleAndNothingElse) {
    struct Flip {
        const char* name;
        bool x, y;
    } flips[] = {{"left-right", true, false}, {"top-bottom", false, true}, {"both", true, true}};
    const int rx = 5, ry = 2, rw = 11, rh = 5;  // left edge off a byte boundary, for the mask
    for (int bpp : kFormats)
        for (const Flip& f : flips) {
            SCOPED_TRACE(testing::Message() << bpp << " bpp, " << f.name);
            Dib dib(21, 9, bpp, PaletteFor(bpp, 1));
            dib.Scramble(31);
            const std::vector<uint32_t> before = dib.Pixels();
            // A mirrored axis starts at the far edge and runs back over the same rectangle: x
            // begins at 5 + 11 - 1 = 15 with width -11. Source and target overlap completely, so
            // reading pixels already written would spoil the second half of the flip.
            ASSERT_TRUE(gdi::StretchBlt(dib.dc, rx, ry, rw, rh, dib.dc, f.x ? rx + rw - 1 : rx, f.y ? ry + rh - 1 : ry,
                                        f.x ? -rw : rw, f.y ? -rh : rh, gdi::SRCCOPY));
            for (int y = 0; y < dib.height(); ++y)
                for (int x = 0; x < dib.width(); ++x) {
                    const bool inside = x >= rx && x < rx + rw && y >= ry && y < ry + rh;
                    // Reflects inside the rectangle: 2 * 5 + 11 - 1 - x = 20 - x swaps columns 5
                    // and 15 and leaves 10 in place. Pixels outside map to themselves, which
                    // checks that they were not touched.
                    const int fx = inside && f.x ? 2 * rx + rw - 1 - x : x;
                    const int fy = inside && f.y ? 2 * ry + rh - 1 - y : y;
                    ASSERT_EQ(dib.Get(x, y), before[std::size_t(fy * dib.width() + fx)]) << x << "," << y;
                }
        }
}

TEST_F(BlitTest, OverlappingCopyWithinOneSurfaceReadsTheOriginal) {
    Dib dib(12, 4, 24);
    dib.Scramble(2);
    const std::vector<uint32_t> before = dib.Pixels();
    // Shifts the picture one pixel right and down within itself. A plain copy from the top would
    // overwrite row 1 before reading it as the source of row 2.
    ASSERT_TRUE(gdi::BitBlt(dib.dc, 1, 1, 10, 3, dib.dc, 0, 0, gdi::SRCCOPY));
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 11; ++x) ASSERT_EQ(dib.Get(x, y), before[std::size_t((y - 1) * 12 + x - 1)]);
}

TEST_F(BlitTest, ExtremeRectanglesStayInsideBothSurfaces) {
    Dib source(5, 5, 8, RandomPalette(1)), target(6, 6, 24);
    source.Scramble(4);
    // Covers coordinates where 32-bit products overflow: for "huge source" the centre formula
    // reaches 11 * 2000000000 at the last column. Rectangles that miss a surface or have no width
    // count as success with nothing to draw.
    const Geometry extremes[] = {
        {"far left", INT_MIN / 2, 0, 10, 10, 0, 0, 5, 5},
        {"huge", -1000000, -1000000, 2000000, 2000000, 0, 0, 5, 5},
        {"huge source", 0, 0, 6, 6, -1000000000, -1000000000, 2000000000, 2000000000},
        {"source beyond", 0, 0, 6, 6, 100, 100, 5, 5},
        {"empty", 0, 0, 0, 6, 0, 0, 5, 5},
    };
    for (int mode : {gdi::COLORONCOLOR, gdi::HALFTONE})
        for (const Geometry& g : extremes) {
            SCOPED_TRACE(g.name);
            gdi::SetStretchBltMode(target.dc, mode);
            EXPECT_TRUE(
                gdi::StretchBlt(target.dc, g.x, g.y, g.cx, g.cy, source.dc, g.sx, g.sy, g.scx, g.scy, gdi::SRCCOPY));
        }
    // "huge" covers the whole target with the middle of the source.
    gdi::SetStretchBltMode(target.dc, gdi::COLORONCOLOR);
    // The odd extent makes the middle exact. Target pixel 0 is number 1000000 of 2000001, so its
    // source column is 2000001 * 5 / (2 * 2000001) = 2, and the row works out the same way.
    ASSERT_TRUE(gdi::StretchBlt(target.dc, -1000000, -1000000, 2000001, 2000001, source.dc, 0, 0, 5, 5, gdi::SRCCOPY));
    EXPECT_EQ(target.Get(0, 0), source.Colour(2, 2));
}

TEST_F(BlitTest, StretchDIBitsDrawsMemoryAsADibWould) {
    // A 3 x 2 8-bit image, bottom-up: the last row in memory is the top row.
    gdi::BITMAPINFO info{};
    info.bmiHeader.biWidth = 3;
    // A positive height means the rows are stored bottom-up.
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biClrUsed = 3;
    // The quads are blue, green, red: entry 0 is red, entry 1 green and entry 2 blue.
    info.bmiColors[0] = {0, 0, 0xFF, 0};
    info.bmiColors[1] = {0, 0xFF, 0, 0};
    info.bmiColors[2] = {0xFF, 0, 0, 0};
    // Rows are padded to a multiple of four bytes, so three pixels take four and the last byte of
    // each row is not drawn.
    const uint8_t bits[8] = {2, 2, 2, 0, /* top row */ 0, 1, 2, 0};
    Dib target(3, 2, 32);
    EXPECT_NE(gdi::StretchDIBits(target.dc, 0, 0, 3, 2, 0, 0, 3, 2, bits, &info, gdi::DIB_RGB_COLORS, gdi::SRCCOPY), 0);
    EXPECT_EQ(target.Pixels(), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}));
    // A negative source height draws it upside down.
    EXPECT_NE(gdi::StretchDIBits(target.dc, 0, 0, 3, 2, 0, 1, 3, -2, bits, &info, gdi::DIB_RGB_COLORS, gdi::SRCCOPY),
              0);
    // The top row is now the image's bottom row, all index 2 and so blue; the red pixel that was
    // at the top left has moved down to row 1.
    EXPECT_EQ(target.Get(0, 0), 0x0000FFu);
    EXPECT_EQ(target.Get(0, 1), 0xFF0000u);
    // Without pixel data the call reports 0 instead of drawing.
    EXPECT_EQ(gdi::StretchDIBits(target.dc, 0, 0, 3, 2, 0, 0, 3, 2, nullptr, &info, gdi::DIB_RGB_COLORS, gdi::SRCCOPY),
              0);
}

}  // namespace
}  // namespace gdi_test
