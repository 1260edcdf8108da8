// The reference blit: one destination pixel at a time, every rule spelled out where it
// applies. The row kernels of blit_fast.cpp must give exactly these pixels; tests hold them
// to it.
#include <cstring>

#include "gdi_internal.h"

namespace gdi::internal {
namespace {

// A source pixel as the target stores it. Indices are kept as they are between identical
// colour tables; everything else goes through its colour.
uint32_t Convert(const BlitJob& job, uint32_t raw) {
    const Surface& src = *job.src;
    if (SamePalette(src, *job.dst)) return raw;
    return BlitValueOfColour(job, src.bpp <= 8 ? src.palette[raw] : raw);
}

uint32_t ApplyRop(uint32_t rop, uint32_t d, uint32_t s) {
    switch (rop) {
    case SRCAND: return d & s;
    case SRCPAINT: return d | s;
    default: return s;
    }
}

uint32_t Channel(uint32_t rgb, int c) { return (rgb >> (8 * c)) & 0xFF; }

// The area average of one destination pixel: each tapped source row is first averaged
// across its column taps (to 8.8 fixed point), then the rows are averaged.
uint32_t AreaColour(const BlitJob& job, int i, int j) {
    const AxisPlan& cols = *job.cols;
    const AxisPlan& rows = *job.rows;
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        uint32_t acc = 0;
        for (int rt = rows.tapStart[j]; rt < rows.tapStart[j + 1]; ++rt) {
            uint32_t h = 0;
            for (int ct = cols.tapStart[i]; ct < cols.tapStart[i + 1]; ++ct)
                h += Channel(ReadColour(*job.src, cols.taps[ct].src, rows.taps[rt].src), c) * cols.taps[ct].weight;
            acc += RowShare(ColumnAverage(h, cols.weightBits), rows.taps[rt].weight);
        }
        rgb |= RowAverage(acc) << (8 * c);
    }
    return rgb;
}

}  // namespace

void BlitGeneral(const BlitJob& job) {
    const Surface& dst = *job.dst;
    for (int j = 0; j < job.rows->count; ++j) {
        const int y = job.rows->first + j;
        for (int i = 0; i < job.cols->count; ++i) {
            const int x = job.cols->first + i;
            if (job.area) {
                WriteRaw(dst, x, y,
                         ApplyRop(job.rop, ReadRaw(dst, x, y), BlitValueOfColour(job, AreaColour(job, i, j))));
                continue;
            }
            const uint32_t raw = ReadRaw(*job.src, job.cols->nearest[i], job.rows->nearest[j]);
            if (job.rop == kSrcCopySkipIndex && raw == uint32_t(job.skipIndex)) continue;
            WriteRaw(dst, x, y, ApplyRop(job.rop, ReadRaw(dst, x, y), Convert(job, raw)));
        }
    }
}

}  // namespace gdi::internal
