// The blit as row kernels: the same pixels as blit_general.cpp, a row at a time.
//
// Every destination row goes through one "value row" of 32-bit values in the target's own
// terms (a colour for 24 and 32 bpp, an index for 1 and 8 bpp), which a store kernel chosen
// once per call writes with the raster operation. Consecutive destination rows fed by the
// same source rows with the same weights reuse the value row; with SRCCOPY the previous
// destination row is simply copied. Scratch memory is thread_local and only ever grows, so
// a blit allocates nothing once the first frame has been drawn.
//
// The area average's vector kernels come in an SSE2 and an AVX2 form with the same
// arithmetic; which one runs is decided once, from what the processor has.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "gdi_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUORL_HAVE_AVX2_KERNELS 1
#define QUORL_AVX2 __attribute__((target("avx2")))
#endif

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
// The row kernels are simple loops that the compiler vectorises; let it pick wider vectors
// where the processor has them.
#define QUORL_ROW_KERNEL __attribute__((target_clones("avx2", "default"), optimize("tree-vectorize")))
#else
#define QUORL_ROW_KERNEL
#endif

namespace gdi::internal {
namespace {

constexpr uint32_t kWeightLimit = 1u << 16;

// ---- Raster operations on one stored value ----

struct CopyOp {
    static uint32_t Apply(uint32_t, uint32_t s) { return s; }
};
struct AndOp {
    static uint32_t Apply(uint32_t d, uint32_t s) { return d & s; }
};
struct OrOp {
    static uint32_t Apply(uint32_t d, uint32_t s) { return d | s; }
};
// A copy that leaves the target where the value row holds kSkip (the skipped index).
constexpr uint32_t kSkip = 0xFF000000u;
struct SkipOp {
    static uint32_t Apply(uint32_t d, uint32_t s) { return s == kSkip ? d : s; }
};

// ---- Store kernels: value row -> target row ----

using StoreFn = void (*)(uint8_t* row, int x0, const uint32_t* v, int n);

template <typename Op> void Store1(uint8_t* row, int x0, const uint32_t* v, int n) {
    for (int i = 0; i < n; ++i) WriteBit(row, x0 + i, Op::Apply(ReadBit(row, x0 + i), v[i]));
}

template <typename Op> void Store8(uint8_t* row, int x0, const uint32_t* v, int n) {
    for (int i = 0; i < n; ++i) row[x0 + i] = uint8_t(Op::Apply(row[x0 + i], v[i]));
}

// Four 24-bit pixels are three 32-bit words (little-endian): one read, operation and write
// per word instead of one per byte. The saver's canvas takes every frame this way.
template <typename Op> void Store24Quad(uint8_t* p, const uint32_t* v) {
    const uint32_t a = v[0] & 0xFFFFFF, b = v[1] & 0xFFFFFF, c = v[2] & 0xFFFFFF, d = v[3] & 0xFFFFFF;
    const uint32_t words[3] = {a | b << 24, b >> 8 | c << 16, c >> 16 | d << 8};
    for (int k = 0; k < 3; ++k) {
        uint32_t w;
        std::memcpy(&w, p + 4 * k, sizeof w);
        w = Op::Apply(w, words[k]);
        std::memcpy(p + 4 * k, &w, sizeof w);
    }
}

template <typename Op> void Store24(uint8_t* row, int x0, const uint32_t* v, int n) {
    uint8_t* p = row + 3 * std::size_t(x0);
    int i = 0;
    if constexpr (std::endian::native == std::endian::little)
        for (; i + 4 <= n; i += 4, p += 12) Store24Quad<Op>(p, v + i);
    for (; i < n; ++i, p += 3) {
        p[0] = uint8_t(Op::Apply(p[0], v[i] & 0xFF));
        p[1] = uint8_t(Op::Apply(p[1], (v[i] >> 8) & 0xFF));
        p[2] = uint8_t(Op::Apply(p[2], (v[i] >> 16) & 0xFF));
    }
}

void Store24Skip(uint8_t* row, int x0, const uint32_t* v, int n) {
    uint8_t* p = row + 3 * std::size_t(x0);
    for (int i = 0; i < n; ++i, p += 3) {
        if (v[i] == kSkip) continue;
        p[0] = uint8_t(v[i]);
        p[1] = uint8_t(v[i] >> 8);
        p[2] = uint8_t(v[i] >> 16);
    }
}

void Store32Copy(uint8_t* row, int x0, const uint32_t* v, int n) {
    std::memcpy(row + 4 * std::size_t(x0), v, 4 * std::size_t(n));
}

void Store32Skip(uint8_t* row, int x0, const uint32_t* v, int n) {
    uint32_t* d = reinterpret_cast<uint32_t*>(row) + x0;
    for (int i = 0; i < n; ++i)
        if (v[i] != kSkip) d[i] = v[i];
}

QUORL_ROW_KERNEL void Store32And(uint8_t* row, int x0, const uint32_t* v, int n) {
    uint32_t* __restrict d = reinterpret_cast<uint32_t*>(row) + x0;
    for (int i = 0; i < n; ++i) d[i] = d[i] & v[i];
}

// The unused byte of a 32-bit target reads as 0 and is written as 0.
QUORL_ROW_KERNEL void Store32Or(uint8_t* row, int x0, const uint32_t* v, int n) {
    uint32_t* __restrict d = reinterpret_cast<uint32_t*>(row) + x0;
    for (int i = 0; i < n; ++i) d[i] = (d[i] | v[i]) & 0xFFFFFF;
}

StoreFn ChooseStore(int bpp, uint32_t rop) {
    const int r = rop == SRCAND ? 1 : rop == SRCPAINT ? 2 : rop == kSrcCopySkipIndex ? 3 : 0;
    static constexpr StoreFn kStores[4][4] = {
        {Store1<CopyOp>, Store1<AndOp>, Store1<OrOp>, Store1<SkipOp>},
        {Store8<CopyOp>, Store8<AndOp>, Store8<OrOp>, Store8<SkipOp>},
        {Store24<CopyOp>, Store24<AndOp>, Store24<OrOp>, Store24Skip},
        {Store32Copy, Store32And, Store32Or, Store32Skip},
    };
    const int f = bpp == 1 ? 0 : bpp == 8 ? 1 : bpp == 24 ? 2 : 3;
    return kStores[f][r];
}

// ---- Colours into indexed targets ----

// Nearest palette index of a colour, remembered per call in a small direct-mapped table:
// a picture has few distinct colours, a palette search costs 256 distance computations.
class NearestCache {
public:
    void Reset(const BlitJob& job) {
        job_ = &job;
        keys_.assign(kSize, ~0u);
        values_.resize(kSize);
    }
    uint32_t Lookup(uint32_t rgb) {
        const uint32_t slot = (rgb * 2654435761u) >> (32 - kBits);
        if (keys_[slot] != rgb) {
            keys_[slot] = rgb;
            values_[slot] = BlitValueOfColour(*job_, rgb);
        }
        return values_[slot];
    }

private:
    static constexpr int kBits = 12;
    static constexpr uint32_t kSize = 1u << kBits;
    const BlitJob* job_ = nullptr;
    std::vector<uint32_t> keys_, values_;
};

// ---- Per-call context ----

struct Scratch {
    std::vector<uint32_t> values;       // the value row
    std::vector<uint32_t> lut;          // index -> target value, for indexed sources
    std::vector<uint32_t> rgbRow;       // a source row as colours, for the area stretch
    std::vector<uint64_t> wideRow;      // a source row spread to 16-bit lanes, one zero pixel past its end
    std::vector<uint64_t> widePalette;  // the source's colour table spread the same way
    std::vector<uint16_t> rings;        // horizontally averaged source rows, 8.8 fixed point, 4 channels
    std::vector<int> ringTags;
    std::vector<uint32_t> accum;
    NearestCache nearest;
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// The leading entries of an indexed source's table that an 8-bit target holds at the same
// places, each for the first time there (the target's colours rise strictly up to that
// point): the nearest target index of such a colour is its own index. All of them for
// equal tables, whose indices copy as they are.
int IdentityPrefix(const Surface& src, const Surface& dst) {
    if (SamePalette(src, dst)) return src.PaletteSize();
    if (dst.bpp != 8) return 0;
    int k = 0;
    while (k < src.PaletteSize() && src.palette[k] == dst.palette[k] && (k == 0 || dst.palette[k] > dst.palette[k - 1]))
        ++k;
    return k;
}

// Index -> target value for an indexed source whose first `identity` indices map to
// themselves. A colour repeated in the source's table (the black entries past a short one)
// is matched once.
void BuildLut(const BlitJob& job, int identity, std::vector<uint32_t>& lut) {
    const Surface& src = *job.src;
    const int n = src.PaletteSize();
    lut.resize(std::size_t(n));
    for (int i = 0; i < identity; ++i) lut[std::size_t(i)] = uint32_t(i);
    for (int i = identity; i < n; ++i) {
        const bool repeated = i > 0 && src.palette[i] == src.palette[i - 1];
        lut[std::size_t(i)] = repeated ? lut[std::size_t(i - 1)] : BlitValueOfColour(job, src.palette[i]);
    }
}

// Whether every index of the row lies below limit.
bool AllBelow(const uint8_t* row, int n, int limit) {
    if (limit > 255) return true;
    uint8_t highest = 0;
    for (int i = 0; i < n; ++i) highest = std::max(highest, row[i]);
    return highest < limit;
}

void ColoursToIndices(uint32_t* v, int n, NearestCache& cache) {
    for (int i = 0; i < n; ++i) v[i] = cache.Lookup(v[i]);
}

// Copies a destination row's bytes onto the next row: a repeated SRCCOPY row.
bool CopyPreviousRow(const Surface& dst, int x0, int n, int y) {
    if (dst.bpp == 1 || y == 0) return false;
    const std::size_t bytesPerPixel = std::size_t(dst.bpp / 8);
    std::memcpy(dst.Row(y) + bytesPerPixel * std::size_t(x0), dst.Row(y - 1) + bytesPerPixel * std::size_t(x0),
                bytesPerPixel * std::size_t(n));
    return true;
}

// ---- Nearest-pixel path ----

using GatherFn = void (*)(const uint8_t* row, const int* cols, int n, const uint32_t* lut, uint32_t* out);

void Gather1(const uint8_t* row, const int* cols, int n, const uint32_t* lut, uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = lut[ReadBit(row, cols[i])];
}
void Gather8(const uint8_t* row, const int* cols, int n, const uint32_t* lut, uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = lut[row[cols[i]]];
}
// Columns that follow one another (an unscaled blit): the map is read for the first only.
void Gather8Run(const uint8_t* row, const int* cols, int n, const uint32_t* lut, uint32_t* out) {
    const uint8_t* p = row + cols[0];
    for (int i = 0; i < n; ++i) out[i] = lut[p[i]];
}
void Gather24(const uint8_t* row, const int* cols, int n, const uint32_t*, uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = Read24(row, cols[i]);
}
void Gather32(const uint8_t* row, const int* cols, int n, const uint32_t*, uint32_t* out) {
    const uint32_t* p = reinterpret_cast<const uint32_t*>(row);
    for (int i = 0; i < n; ++i) out[i] = p[cols[i]] & 0xFFFFFF;
}

bool Consecutive(const int* cols, int n) {
    for (int i = 1; i < n; ++i)
        if (cols[i] != cols[0] + i) return false;
    return true;
}

GatherFn ChooseGather(int bpp, const int* cols, int n) {
    switch (bpp) {
    case 1: return Gather1;
    case 8: return n > 0 && Consecutive(cols, n) ? Gather8Run : Gather8;
    case 24: return Gather24;
    default: return Gather32;
    }
}

// Indices onto 24-bit colours except where they hold the skipped index (which an index
// of 256 never is), without a branch per pixel: transparent pixels come in runs too short
// for a branch to predict. Four pixels are three words, read, merged and written whole, so
// that no write overlaps the next read.
void IndicesOnto24(const uint8_t* indices, const uint32_t* lut, uint32_t skip, uint8_t* out, int n) {
    // The kept or the drawn colour by a mask, not a branch.
    auto pick = [skip, lut](uint8_t index, uint32_t kept) {
        const uint32_t keep = 0u - uint32_t(index == skip);
        return (kept & keep) | (lut[index] & ~keep);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4, out += 12) {
        uint32_t w[3];
        std::memcpy(w, out, sizeof w);
        const uint32_t a = pick(indices[i], w[0] & 0xFFFFFF);
        const uint32_t b = pick(indices[i + 1], (w[0] >> 24 | w[1] << 8) & 0xFFFFFF);
        const uint32_t c = pick(indices[i + 2], (w[1] >> 16 | w[2] << 16) & 0xFFFFFF);
        const uint32_t d = pick(indices[i + 3], w[2] >> 8);
        w[0] = a | b << 24, w[1] = b >> 8 | c << 16, w[2] = c >> 16 | d << 8;
        std::memcpy(out, w, sizeof w);
    }
    for (; i < n; ++i, out += 3) {
        if (indices[i] == skip) continue;
        const uint32_t c = lut[indices[i]];
        out[0] = uint8_t(c), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c >> 16);
    }
}

#if defined(QUORL_HAVE_AVX2_KERNELS)
// Eight pixels at a time: their colours gathered from the table, the target's 24 bytes
// spread to one pixel per 32-bit lane, the two blended by the index test and packed back.
// A step reads 32 bytes of the target, so it runs while three more pixels follow.
QUORL_AVX2 void IndicesOnto24Avx2(const uint8_t* indices, const uint32_t* lut, uint32_t skip, uint8_t* out, int n) {
    // Within each 128-bit half: pixel k of the half is bytes 3k..3k+2 (0x80: zero).
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128,  //
                                            0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128,  //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
    const __m256i halves = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);  // bytes 0-15 and 12-27
    const __m256i joined = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);  // 12 bytes of each half
    const __m256i key = _mm256_set1_epi32(int(skip));
    int i = 0;
    for (; i + 11 <= n; i += 8, out += 24) {
        const __m256i index = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + i)));
        const __m256i drawn = _mm256_i32gather_epi32(reinterpret_cast<const int*>(lut), index, 4);
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
        const __m256i kept = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(bytes, halves), spread);
        const __m256i merged = _mm256_blendv_epi8(drawn, kept, _mm256_cmpeq_epi32(index, key));
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(merged, pack), joined);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
    }
    IndicesOnto24(indices + i, lut, skip, out, n - i);
}
#endif

// Indexed rows onto a 24-bit target 1:1, copied or skipping an index (the canvas compose of
// an opaque or a transparent frame); false for any other blit.
bool IndexedOnto24(const BlitJob& job, const std::vector<uint32_t>& lut, bool avx2) {
    const int n = job.cols->count;
    const bool copy = job.rop == SRCCOPY, skipping = job.rop == kSrcCopySkipIndex;
    if ((!copy && !skipping) || job.src->bpp != 8 || job.dst->bpp != 24 || std::endian::native != std::endian::little ||
        !Consecutive(job.cols->nearest.data(), n))
        return false;
    auto kernel = IndicesOnto24;
#if defined(QUORL_HAVE_AVX2_KERNELS)
    if (avx2) kernel = IndicesOnto24Avx2;
#endif
    (void)avx2;
    const uint32_t skip = skipping ? uint32_t(job.skipIndex) : 256u;
    const int sx = job.cols->nearest[0], x0 = job.cols->first;
    for (int j = 0; j < job.rows->count; ++j)
        kernel(job.src->Row(job.rows->nearest[j]) + sx, lut.data(), skip,
               job.dst->Row(job.rows->first + j) + 3 * std::size_t(x0), n);
    return true;
}

void NearestBlit(const BlitJob& job, Scratch& s, bool avx2) {
    const Surface& dst = *job.dst;
    const Surface& src = *job.src;
    const int n = job.cols->count, x0 = job.cols->first;
    const int identity = src.bpp <= 8 ? IdentityPrefix(src, dst) : 0;
    // Indices into an 8-bit target, column for column (a picture drawn 1:1 into the frame
    // strip): rows whose indices all map to themselves are copied as they are, and the
    // table is made only for a row that needs it.
    const GatherFn gather = ChooseGather(src.bpp, job.cols->nearest.data(), n);
    const bool copyIndices = dst.bpp == 8 && job.rop == SRCCOPY && gather == Gather8Run;
    bool lutMade = src.bpp <= 8 && !copyIndices;
    if (lutMade) BuildLut(job, identity, s.lut);
    if (IndexedOnto24(job, s.lut, avx2)) return;
    if (job.rop == kSrcCopySkipIndex && job.skipIndex >= 0 && std::size_t(job.skipIndex) < s.lut.size())
        s.lut[std::size_t(job.skipIndex)] = kSkip;
    const bool mapColours = src.bpp > 8 && dst.bpp <= 8;
    if (mapColours) s.nearest.Reset(job);
    const StoreFn store = ChooseStore(dst.bpp, job.rop);

    s.values.resize(std::size_t(n));
    int previous = -1;
    for (int j = 0; j < job.rows->count; ++j) {
        const int y = job.rows->first + j, sy = job.rows->nearest[j];
        const bool repeat = sy == previous;
        if (repeat && job.rop == SRCCOPY && CopyPreviousRow(dst, x0, n, y)) continue;
        const uint8_t* indices = copyIndices ? src.Row(sy) + job.cols->nearest[0] : nullptr;
        if (indices && AllBelow(indices, n, identity)) {
            // Index 0 onto a row that holds only index 0 is left as it is, so that the pages
            // of a new DIB that no pixel reaches (a frame whose rows never arrived) stay
            // untouched and cost no memory.
            uint8_t* to = dst.Row(y) + x0;
            if (!rt::AllZero(indices, std::size_t(n)) || !rt::AllZero(to, std::size_t(n)))
                std::memcpy(to, indices, std::size_t(n));
            previous = sy;
            continue;
        }
        if (!lutMade && src.bpp <= 8) {
            BuildLut(job, identity, s.lut);
            lutMade = true;
        }
        if (!repeat) {
            gather(src.Row(sy), job.cols->nearest.data(), n, s.lut.data(), s.values.data());
            if (mapColours) ColoursToIndices(s.values.data(), n, s.nearest);
            previous = sy;
        }
        store(dst.Row(y), x0, s.values.data(), n);
    }
}

// ---- Area-averaging path ----

// A source row's columns lo..hi as colours with a zero unused byte.
void SourceRowColours(const Surface& src, int y, int lo, int hi, uint32_t* out) {
    const uint8_t* row = src.Row(y);
    switch (src.bpp) {
    case 1:
        for (int x = lo; x <= hi; ++x) out[x - lo] = src.palette[ReadBit(row, x)];
        break;
    case 8:
        for (int x = lo; x <= hi; ++x) out[x - lo] = src.palette[row[x]];
        break;
    case 24:
        for (int x = lo; x <= hi; ++x) out[x - lo] = Read24(row, x);
        break;
    default: {
        const uint32_t* p = reinterpret_cast<const uint32_t*>(row);
        for (int x = lo; x <= hi; ++x) out[x - lo] = p[x] & 0xFFFFFF;
    }
    }
}

// A colour spread over four 16-bit lanes (blue, green, red, 0), so that one 64-bit multiply
// weights all channels of a pixel at once: with weights summing to 256 no lane overflows.
uint64_t Spread(uint32_t rgb) {
    return uint64_t(rgb & 0xFF) | uint64_t((rgb >> 8) & 0xFF) << 16 | uint64_t((rgb >> 16) & 0xFF) << 32;
}

void SpreadRow(const uint32_t* rgb, int n, uint64_t* out) {
    for (int i = 0; i < n; ++i) out[i] = Spread(rgb[i]);
}

// A row of 24-bit pixels spread to 16-bit lanes. avail is the number of bytes readable from
// p on, which the 16-byte loads of four pixels at a time must stay within.
void Spread24Row(const uint8_t* p, int n, [[maybe_unused]] std::size_t avail, uint64_t* out) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    // Widened, three lanes hold a pixel; a 6-byte shift brings the next pixel to lane 0.
    auto twoPixels = [&](__m128i bytes) {
        const __m128i w = _mm_unpacklo_epi8(bytes, zero);
        return _mm_and_si128(_mm_unpacklo_epi64(w, _mm_srli_si128(w, 6)), colour);
    };
    for (; x + 4 <= n && 3 * std::size_t(x) + 16 <= avail; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * std::size_t(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), twoPixels(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 2), twoPixels(_mm_srli_si128(bytes, 6)));
    }
#endif
    for (; x < n; ++x) out[x] = Spread(Read24(p, x));
}

// ---- Vector kernels of the area average, in an SSE2 and an AVX2 form ----
//
// Each destination column of an enlarging stretch averages a pixel and its right neighbour
// (with a zero weight where one pixel covers it): one 16-byte load takes both in spread form,
// one multiply weights them and the two halves add to the column's 8.8 channels, in the
// ring's channel order (little-endian).

void AveragePairsTail(const uint64_t* px, const int* left, const uint32_t* weights, int i, int n, uint16_t* out) {
    for (; i < n; ++i) {
        const uint64_t v = px[left[i]] * (weights[i] & 0xFFFF) + px[left[i] + 1] * (weights[i] >> 16);
        std::memcpy(out + 4 * std::size_t(i), &v, sizeof v);
    }
}

// Rows of 8.8 channels rounded to bytes.
void RoundRowTail(const uint16_t* h, int k, int n, uint8_t* out) {
    for (; k < n; ++k) out[k] = uint8_t((h[k] + 128u) >> 8);
}

// Two tapped rows. Each share is (h x w) >> 16, the high half of a 16-bit multiply, so the
// vectors hold a channel per 16-bit lane; weights of a two-tap row are both below 1 << 16
// except in a degenerate shrink, which takes the scalar loop.
void BlendRows2Tail(const uint16_t* h0, const uint16_t* h1, uint32_t w0, uint32_t w1, int k, int n, uint8_t* out) {
    for (; k < n; ++k) out[k] = uint8_t(RowAverage(RowShare(h0[k], w0) + RowShare(h1[k], w1)));
}

#if defined(__SSE2__)
// Two columns: (l0 r0 l1 r1) -> (l0 l0 r0 r0 l1 l1 r1 r1) -> l0 x 4, r0 x 4 and l1 x 4, r1 x 4.
inline __m128i AverageTwoPairs(const uint64_t* px, const int* left, const uint32_t* weights) {
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + left[0]));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + left[1]));
    const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights));
    const __m128i pairs = _mm_unpacklo_epi16(w, w);
    const __m128i a = _mm_mullo_epi16(p0, _mm_unpacklo_epi32(pairs, pairs));
    const __m128i b = _mm_mullo_epi16(p1, _mm_unpackhi_epi32(pairs, pairs));
    return _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
}

// Eight channels of two rows blended: the shares added and rounded, still 16-bit.
inline __m128i BlendEight(const uint16_t* h0, const uint16_t* h1, __m128i v0, __m128i v1) {
    const __m128i a = _mm_mulhi_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h0)), v0);
    const __m128i b = _mm_mulhi_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h1)), v1);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, b), _mm_set1_epi16(128)), 8);
}

inline __m128i RoundEight(const uint16_t* h) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), _mm_set1_epi16(128)), 8);
}
#endif

void AveragePairsSse2(const uint64_t* __restrict px, const int* left, const uint32_t* weights, int n,
                      uint16_t* __restrict out) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 2 <= n; i += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), AverageTwoPairs(px, left + i, weights + i));
#endif
    AveragePairsTail(px, left, weights, i, n, out);
}

void RoundRowSse2(const uint16_t* __restrict h, int n, uint8_t* __restrict out) {
    int k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= n; k += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         _mm_packus_epi16(RoundEight(h + k), RoundEight(h + k + 8)));
#endif
    RoundRowTail(h, k, n, out);
}

void BlendRows2Sse2(const uint16_t* __restrict h0, const uint16_t* __restrict h1, uint32_t w0, uint32_t w1, int n,
                    uint8_t* __restrict out) {
    int k = 0;
#if defined(__SSE2__)
    if (w0 < kWeightLimit && w1 < kWeightLimit) {
        const __m128i v0 = _mm_set1_epi16(int16_t(w0)), v1 = _mm_set1_epi16(int16_t(w1));
        for (; k + 16 <= n; k += 16)
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out + k),
                _mm_packus_epi16(BlendEight(h0 + k, h1 + k, v0, v1), BlendEight(h0 + k + 8, h1 + k + 8, v0, v1)));
    }
#endif
    BlendRows2Tail(h0, h1, w0, w1, k, n, out);
}

#if defined(QUORL_HAVE_AVX2_KERNELS)
// The same arithmetic on 256-bit vectors. AVX2 packs and unpacks within each 128-bit half,
// so results are put back in order with one 64-bit permute.
constexpr int kInOrder = _MM_SHUFFLE(3, 1, 2, 0);

QUORL_AVX2 inline __m256i LoadTwo(const uint64_t* a, const uint64_t* b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// Four columns: each 128-bit half of a register holds one column's pair and its weights.
QUORL_AVX2 void AveragePairsAvx2(const uint64_t* __restrict px, const int* left, const uint32_t* weights, int n,
                                 uint16_t* __restrict out) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256i p01 = LoadTwo(px + left[i], px + left[i + 1]);
        const __m256i p23 = LoadTwo(px + left[i + 2], px + left[i + 3]);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i));
        const __m128i lo = _mm_unpacklo_epi16(w, w), hi = _mm_unpackhi_epi16(w, w);
        const __m256i w01 = _mm256_set_m128i(_mm_srli_si128(lo, 8), lo);
        const __m256i w23 = _mm256_set_m128i(_mm_srli_si128(hi, 8), hi);
        const __m256i a = _mm256_mullo_epi16(p01, _mm256_unpacklo_epi32(w01, w01));
        const __m256i b = _mm256_mullo_epi16(p23, _mm256_unpacklo_epi32(w23, w23));
        const __m256i sum = _mm256_add_epi16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), _mm256_permute4x64_epi64(sum, kInOrder));
    }
    AveragePairsTail(px, left, weights, i, n, out);
}

QUORL_AVX2 inline __m256i Round16(const uint16_t* h) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h)), _mm256_set1_epi16(128)), 8);
}

QUORL_AVX2 void RoundRowAvx2(const uint16_t* __restrict h, int n, uint8_t* __restrict out) {
    int k = 0;
    for (; k + 32 <= n; k += 32)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + k),
            _mm256_permute4x64_epi64(_mm256_packus_epi16(Round16(h + k), Round16(h + k + 16)), kInOrder));
    RoundRowTail(h, k, n, out);
}

QUORL_AVX2 inline __m256i Blend16(const uint16_t* h0, const uint16_t* h1, __m256i v0, __m256i v1) {
    const __m256i a = _mm256_mulhi_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h0)), v0);
    const __m256i b = _mm256_mulhi_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h1)), v1);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_set1_epi16(128)), 8);
}

QUORL_AVX2 void BlendRows2Avx2(const uint16_t* __restrict h0, const uint16_t* __restrict h1, uint32_t w0, uint32_t w1,
                               int n, uint8_t* __restrict out) {
    int k = 0;
    if (w0 < kWeightLimit && w1 < kWeightLimit) {
        const __m256i v0 = _mm256_set1_epi16(int16_t(w0)), v1 = _mm256_set1_epi16(int16_t(w1));
        for (; k + 32 <= n; k += 32) {
            const __m256i packed =
                _mm256_packus_epi16(Blend16(h0 + k, h1 + k, v0, v1), Blend16(h0 + k + 16, h1 + k + 16, v0, v1));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_permute4x64_epi64(packed, kInOrder));
        }
    }
    BlendRows2Tail(h0, h1, w0, w1, k, n, out);
}
#endif

struct AreaKernels {
    void (*averagePairs)(const uint64_t*, const int*, const uint32_t*, int, uint16_t*);
    void (*roundRow)(const uint16_t*, int, uint8_t*);
    void (*blendRows2)(const uint16_t*, const uint16_t*, uint32_t, uint32_t, int, uint8_t*);
};

constexpr AreaKernels kSse2Kernels{AveragePairsSse2, RoundRowSse2, BlendRows2Sse2};
#if defined(QUORL_HAVE_AVX2_KERNELS)
constexpr AreaKernels kAvx2Kernels{AveragePairsAvx2, RoundRowAvx2, BlendRows2Avx2};
#else
constexpr AreaKernels kAvx2Kernels = kSse2Kernels;
#endif

void AverageColumnsN(const uint8_t* rgb, const AxisPlan& cols, int base, uint16_t* out) {
    for (int i = 0; i < cols.count; ++i)
        for (int c = 0; c < 4; ++c) {
            uint32_t h = 0;
            for (int t = cols.tapStart[i]; t < cols.tapStart[i + 1]; ++t)
                h += rgb[4 * (cols.taps[t].src - base) + c] * cols.taps[t].weight;
            out[4 * i + c] = uint16_t(ColumnAverage(h, cols.weightBits));
        }
}

void Accumulate(const uint16_t* h, uint32_t w, int n, uint32_t* acc) {
    for (int k = 0; k < n; ++k) acc[k] += RowShare(h[k], w);
}

class AreaBlitter {
public:
    AreaBlitter(const BlitJob& job, Scratch& s, const AreaKernels& kernels) : job_(job), s_(s), k_(kernels) {}
    void Run();

private:
    void PlanColumns();
    void SpreadSourceRow(int sy);
    const uint16_t* AveragedRow(int sy);
    void VerticalAverage(int j, uint8_t* out);
    bool SameTaps(int j, int k) const;

    const BlitJob& job_;
    Scratch& s_;
    const AreaKernels& k_;
    int lo_ = 0, hi_ = 0;
    int ringSize_ = 0;
    std::size_t channels_ = 0;
};

void AreaBlitter::PlanColumns() {
    const AxisPlan& cols = *job_.cols;
    lo_ = cols.lowestSource, hi_ = cols.highestSource;
    if (!cols.pairs) return;
    s_.wideRow.resize(std::size_t(hi_ - lo_ + 2));
    s_.wideRow.back() = 0;  // the right neighbour of the last pixel, always weighted 0
    const Surface& src = *job_.src;
    if (src.bpp != 8) return;
    s_.widePalette.resize(256);
    for (int i = 0; i < 256; ++i) s_.widePalette[std::size_t(i)] = Spread(src.palette[i]);
}

// Source row sy's columns lo..hi spread to 16-bit lanes, into the wide row.
void AreaBlitter::SpreadSourceRow(int sy) {
    const Surface& src = *job_.src;
    const int n = hi_ - lo_ + 1;
    uint64_t* out = s_.wideRow.data();
    if (src.bpp == 24) {
        Spread24Row(src.Row(sy) + 3 * std::size_t(lo_), n, 3 * std::size_t(src.width - lo_), out);
    } else if (src.bpp == 8) {
        const uint8_t* row = src.Row(sy) + lo_;
        for (int x = 0; x < n; ++x) out[x] = s_.widePalette[row[x]];
    } else {
        SourceRowColours(src, sy, lo_, hi_, s_.rgbRow.data());
        SpreadRow(s_.rgbRow.data(), n, out);
    }
}

// The horizontally averaged source row sy, from a ring that holds every row one
// destination row needs: destination rows walk the source rows in order.
const uint16_t* AreaBlitter::AveragedRow(int sy) {
    const int slot = sy % ringSize_;
    uint16_t* out = s_.rings.data() + std::size_t(slot) * channels_;
    if (s_.ringTags[std::size_t(slot)] == sy) return out;
    s_.ringTags[std::size_t(slot)] = sy;
    const AxisPlan& cols = *job_.cols;
    if (cols.pairs) {
        SpreadSourceRow(sy);
        k_.averagePairs(s_.wideRow.data(), cols.pairLeft.data(), cols.pairWeights.data(), cols.count, out);
    } else {
        SourceRowColours(*job_.src, sy, lo_, hi_, s_.rgbRow.data());
        AverageColumnsN(reinterpret_cast<const uint8_t*>(s_.rgbRow.data()), cols, lo_, out);
    }
    return out;
}

void AreaBlitter::VerticalAverage(int j, uint8_t* out) {
    const AxisPlan& rows = *job_.rows;
    const int first = rows.tapStart[j], taps = rows.tapStart[j + 1] - first;
    const int n = int(channels_);
    if (taps == 1) {
        k_.roundRow(AveragedRow(rows.taps[first].src), n, out);
        return;
    }
    if (taps == 2) {
        const uint16_t* h0 = AveragedRow(rows.taps[first].src);
        const uint16_t* h1 = AveragedRow(rows.taps[first + 1].src);
        k_.blendRows2(h0, h1, rows.taps[first].weight, rows.taps[first + 1].weight, n, out);
        return;
    }
    s_.accum.assign(channels_, 0);
    for (int t = first; t < first + taps; ++t)
        Accumulate(AveragedRow(rows.taps[t].src), rows.taps[t].weight, n, s_.accum.data());
    for (int k = 0; k < n; ++k) out[k] = uint8_t(RowAverage(s_.accum[std::size_t(k)]));
}

bool AreaBlitter::SameTaps(int j, int k) const {
    const AxisPlan& rows = *job_.rows;
    const int a = rows.tapStart[j], na = rows.tapStart[j + 1] - a;
    const int b = rows.tapStart[k], nb = rows.tapStart[k + 1] - b;
    if (na != nb) return false;
    for (int t = 0; t < na; ++t)
        if (rows.taps[a + t].src != rows.taps[b + t].src || rows.taps[a + t].weight != rows.taps[b + t].weight)
            return false;
    return true;
}

void AreaBlitter::Run() {
    const Surface& dst = *job_.dst;
    const int n = job_.cols->count, x0 = job_.cols->first;
    PlanColumns();
    channels_ = 4 * std::size_t(n);
    ringSize_ = std::max(job_.rows->maxTaps, 2);
    s_.rings.resize(channels_ * std::size_t(ringSize_));
    s_.ringTags.assign(std::size_t(ringSize_), -1);
    s_.rgbRow.resize(std::size_t(hi_ - lo_ + 1));
    s_.values.resize(std::size_t(n));
    const bool mapColours = dst.bpp <= 8;
    if (mapColours) s_.nearest.Reset(job_);
    const StoreFn store = ChooseStore(dst.bpp, job_.rop);
    const bool direct = dst.bpp == 32 && job_.rop == SRCCOPY;
    for (int j = 0; j < job_.rows->count; ++j) {
        const int y = job_.rows->first + j;
        const bool repeat = j > 0 && SameTaps(j, j - 1);
        if (repeat && job_.rop == SRCCOPY && CopyPreviousRow(dst, x0, n, y)) continue;
        if (direct) {
            VerticalAverage(j, dst.Row(y) + 4 * std::size_t(x0));
            continue;
        }
        if (!repeat) {
            VerticalAverage(j, reinterpret_cast<uint8_t*>(s_.values.data()));
            if (mapColours) ColoursToIndices(s_.values.data(), n, s_.nearest);
        }
        store(dst.Row(y), x0, s_.values.data(), n);
    }
}

}  // namespace

bool HasAvx2() {
#if defined(QUORL_HAVE_AVX2_KERNELS)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

void BlitFast(const BlitJob& job, bool avx2) {
    Scratch& s = scratch();
    if (job.area)
        AreaBlitter(job, s, avx2 ? kAvx2Kernels : kSse2Kernels).Run();
    else
        NearestBlit(job, s, avx2);
}

}  // namespace gdi::internal
