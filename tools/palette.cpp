// One palette for all frames: median cut over every colour used, refined by
// a few rounds of k-means, then each pixel mapped to its nearest entry.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

#include "asset_images.h"

namespace make_assets {
namespace {

// One distinct colour and the number of pixels that have it, summed over all frames.
struct Sample {
    Rgb8 colour;
    uint32_t count;
};

// The boxes of MedianCut divide the sample vector without gaps or overlap, so sorting inside one
// box leaves the others valid.
struct Box {
    size_t first, last;  // [first, last) into the samples
};

// Dithering strength in bytes: about one palette step in the dark tones.
constexpr float kDitherSpread = 3.0f;

// A squared distance with green weighted most. It is only compared with other distances, so no
// root is needed, and its maximum of 9 * 255 * 255 = 585225 fits an int easily.
int Distance(const Rgb8& a, const Rgb8& b) {
    int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

// Packs red, green and blue from the high byte down, so {1, 2, 3} becomes 0x010203. CountColours
// unpacks it in the same order.
uint32_t Key(const Rgb8& c) { return static_cast<uint32_t>(c[0]) << 16 | c[1] << 8 | c[2]; }

// The offset, at most about 1.4 bytes either way, depends only on the pixel's position. A pixel
// whose colour does not move therefore gets the same bytes in every frame and can stay transparent
// in the animation.
std::vector<std::vector<Rgb8>> ToBytesAll(const std::vector<Image>& frames) {
    std::vector<std::vector<Rgb8>> out;
    for (const Image& img : frames) {
        std::vector<Rgb8> bytes(img.pixels.size());
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                bytes[static_cast<size_t>(y) * img.width + x] =
                    ToBytes(img.at(x, y), kDitherSpread * StaticDither(x, y));
        out.push_back(std::move(bytes));
    }
    return out;
}

std::vector<Sample> CountColours(const std::vector<std::vector<Rgb8>>& frames) {
    std::unordered_map<uint32_t, uint32_t> counts;
    for (const auto& frame : frames)
        for (const Rgb8& c : frame) ++counts[Key(c)];
    std::vector<Sample> samples;
    for (auto [key, count] : counts)
        samples.push_back({Rgb8{uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)}, count});
    // Hash order is not stable across library versions; the output must be.
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return Key(a.colour) < Key(b.colour); });
    return samples;
}

// The channel with the widest weighted spread and how wide it is.
std::pair<int, double> WidestChannel(const std::vector<Sample>& s, const Box& box) {
    int best = 0;
    double bestSpread = -1;
    for (int ch = 0; ch < 3; ++ch) {
        double w = 0, sum = 0, sq = 0;
        for (size_t i = box.first; i < box.last; ++i) {
            double v = s[i].colour[ch], n = s[i].count;
            w += n, sum += n * v, sq += n * v * v;
        }
        // For value 10 seen three times and 20 seen once, w is 4, sum 50 and sq 700, which gives
        // 700 - 625 = 75. Not dividing by w lets boxes with many pixels be split sooner.
        double spread = sq - sum * sum / w;  // count-weighted variance times weight
        if (spread > bestSpread) best = ch, bestSpread = spread;
    }
    return {best, bestSpread};
}

// Sorts the box along one channel and cuts where the running pixel count reaches half. Counts 1,
// 1, 6, 2 total 10 and reach 8 at the third sample, so three go low and one high. The loop stops
// before the last sample, so neither half is empty. On false the halves are left unset.
bool SplitBox(std::vector<Sample>& s, const Box& box, int ch, Box& lowHalf, Box& highHalf) {
    if (box.last - box.first < 2) return false;
    std::sort(s.begin() + box.first, s.begin() + box.last,
              [ch](const Sample& a, const Sample& b) { return a.colour[ch] < b.colour[ch]; });
    uint64_t total = 0, running = 0;
    for (size_t i = box.first; i < box.last; ++i) total += s[i].count;
    size_t cut = box.first + 1;
    for (size_t i = box.first; i + 1 < box.last; ++i) {
        running += s[i].count;
        cut = i + 1;
        if (running * 2 >= total) break;
    }
    lowHalf = {box.first, cut};
    highHalf = {cut, box.last};
    return true;
}

// Splits the box with the largest spread until there are enough boxes or none has any spread left,
// so a picture with few colours can return fewer than wanted. The samples are reordered on the
// way.
std::vector<Rgb8> MedianCut(std::vector<Sample>& s, size_t wanted) {
    std::vector<Box> boxes{{0, s.size()}};
    while (boxes.size() < wanted) {
        size_t pick = 0;
        double widest = -1;
        int channel = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            auto [ch, spread] = WidestChannel(s, boxes[i]);
            if (boxes[i].last - boxes[i].first > 1 && spread > widest) pick = i, widest = spread, channel = ch;
        }
        Box a, b;
        if (widest <= 0 || !SplitBox(s, boxes[pick], channel, a, b)) break;
        boxes[pick] = a;
        boxes.push_back(b);
    }
    std::vector<Rgb8> centres;
    for (const Box& box : boxes) {
        double w = 0, sum[3] = {0, 0, 0};
        for (size_t i = box.first; i < box.last; ++i) {
            w += s[i].count;
            for (int ch = 0; ch < 3; ++ch) sum[ch] += double(s[i].count) * s[i].colour[ch];
        }
        centres.push_back({uint8_t(sum[0] / w + 0.5), uint8_t(sum[1] / w + 0.5), uint8_t(sum[2] / w + 0.5)});
    }
    return centres;
}

// The palette must not be empty. Ties go to the lowest position, which keeps the result
// repeatable.
size_t Nearest(const std::vector<Rgb8>& palette, const Rgb8& c) {
    size_t best = 0;
    int bestDistance = Distance(palette[0], c);
    for (size_t i = 1; i < palette.size(); ++i) {
        int d = Distance(palette[i], c);
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

// Each round assigns all samples to the old centres first and moves the centres afterwards. The
// fourth element of acc is the pixel count; a centre that attracted no pixels keeps its colour, so
// the number of centres does not change.
void RefineKMeans(const std::vector<Sample>& s, std::vector<Rgb8>& centres, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::array<double, 4>> acc(centres.size(), {0, 0, 0, 0});
        for (const Sample& sample : s) {
            auto& a = acc[Nearest(centres, sample.colour)];
            for (int ch = 0; ch < 3; ++ch) a[ch] += double(sample.count) * sample.colour[ch];
            a[3] += sample.count;
        }
        for (size_t i = 0; i < centres.size(); ++i)
            if (acc[i][3] > 0)
                for (int ch = 0; ch < 3; ++ch) centres[i][ch] = uint8_t(acc[i][ch] / acc[i][3] + 0.5);
    }
}

// Brightness scaled by 1000 to stay in integers; used only for ordering.
int Luma(const Rgb8& c) { return 299 * c[0] + 587 * c[1] + 114 * c[2]; }

}  // namespace

IndexedFrames Quantize(const std::vector<Image>& frames, int reservedFirst, int reservedLast) {
    auto bytes = ToBytesAll(frames);
    auto samples = CountColours(bytes);
    // Reserving 218 to 238 takes 21 entries and leaves 235 for the picture.
    size_t usable = 256 - static_cast<size_t>(reservedLast - reservedFirst + 1);
    std::vector<Rgb8> centres = MedianCut(samples, usable);
    RefineKMeans(samples, centres, 8);
    // Darkest first, so the background index 0 is the night sky.
    std::sort(centres.begin(), centres.end(), [](const Rgb8& a, const Rgb8& b) { return Luma(a) < Luma(b); });

    // Maps a position among the centres to a palette index, skipping the reserved range: position
    // 217 stays 217, but 218 becomes 239 and 234 becomes 255.
    std::vector<int> slots;
    for (int i = 0; i < 256; ++i)
        if (i < reservedFirst || i > reservedLast) slots.push_back(i);
    IndexedFrames out;
    for (size_t i = 0; i < centres.size(); ++i) out.palette[slots[i]] = centres[i];
    // Spare entries repeat the brightest centre. No pixel refers to them, since Nearest searches
    // only the centres.
    for (size_t i = centres.size(); i < slots.size(); ++i) out.palette[slots[i]] = centres.back();

    // Shared by all frames, so the full search runs once per distinct colour. Equal bytes also get
    // equal indices in every frame, which ChangesOnly relies on to find unchanged pixels. It is
    // filled after the sort, because the positions found must match slots.
    std::unordered_map<uint32_t, uint8_t> cache;
    for (const auto& frame : bytes) {
        std::vector<uint8_t> indices(frame.size());
        for (size_t p = 0; p < frame.size(); ++p) {
            auto [it, fresh] = cache.try_emplace(Key(frame[p]), 0);
            if (fresh) it->second = static_cast<uint8_t>(slots[Nearest(centres, frame[p])]);
            indices[p] = it->second;
        }
        out.frames.push_back(std::move(indices));
    }
    return out;
}

}  // namespace make_assets
