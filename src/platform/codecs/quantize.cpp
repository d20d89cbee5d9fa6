// Colour reduction to at most 256 colours by median cut. A picture that already has 256 colours or
// fewer keeps them exactly; otherwise a 15-bit histogram is cut into 256 boxes, each box becomes
// the count-weighted mean of its colours, and every pixel takes the nearest palette colour.
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "platform/codecs/codec.h"

namespace codec {
namespace {
// Maps RGB pixels to palette indices, through an exact route and a reducing one. quantizeTo8Bit
// tries exactPalette first and starts again from an empty result when that gives up. The reducing
// route goes over the pixels once to fill a histogram and colour sums, then works on occupied bins
// alone: it splits boxes of bins, averages each box into a palette entry and gives each bin its
// nearest entry. The bin number from bin15 ties these tables together, so pixels that share a bin
// get the same index.
constexpr int kBins = 1 << 15;

inline uint32_t key24(const uint8_t *p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
// Keeps the top five bits of each channel, red highest. (255, 128, 7) gives 31, 16 and 0, which is
// bin 32256. The shifts of 10 - 5 * axis elsewhere depend on this layout.
inline uint32_t bin15(const uint8_t *p) { return (uint32_t(p[0] >> 3) << 10) | (uint32_t(p[1] >> 3) << 5) | (p[2] >> 3); }

// weight is the pixel total of the bins listed, so it has to be worked out again whenever bins
// changes.
struct Box {
    std::vector<uint32_t> bins;  // occupied 15-bit bins
    uint64_t weight = 0;
    // Finds the channel with the widest spread, in five-bit steps from 0 to 31. On a tie the
    // earlier channel wins, since a later one must be strictly wider.
    int longestAxis(int &range) const {
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        for (uint32_t b : bins)
            for (int c = 0; c < 3; ++c) {
                const int v = (b >> (10 - 5 * c)) & 31;
                lo[c] = std::min(lo[c], v), hi[c] = std::max(hi[c], v);
            }
        int axis = 0;
        range = -1;
        for (int c = 0; c < 3; ++c)
            if (hi[c] - lo[c] > range) range = hi[c] - lo[c], axis = c;
        return axis;
    }
};

// Gives up at the 257th distinct colour and then leaves a partly filled palette behind, which the
// caller has to clear.
bool exactPalette(const uint8_t *rgb, size_t count, IndexedPicture &out) {
    std::unordered_map<uint32_t, uint8_t> index;
    index.reserve(512);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t k = key24(rgb + 3 * i);
        if (index.count(k)) continue;
        if (index.size() == 256) return false;
        // The new index is the map's size before the insertion, so it equals the position of the
        // colour pushed next. The test above keeps it at 255 or less, which fits the byte.
        index.emplace(k, uint8_t(index.size()));
        out.palette.push_back(RGB{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    }
    out.indices.resize(count);
    for (size_t i = 0; i < count; ++i) out.indices[i] = index[key24(rgb + 3 * i)];
    return true;
}
}  // namespace

bool quantizeTo8Bit(const uint8_t *rgb, int32_t width, int32_t height, IndexedPicture &out) {
    out = IndexedPicture{};
    if (!rgb || width <= 0 || height <= 0) return false;
    const size_t count = size_t(width) * size_t(height);
    if (exactPalette(rgb, count, out)) return true;
    out = IndexedPicture{};

    std::vector<uint32_t> histogram(kBins, 0);
    // Sums use the full 8-bit values, so averages are finer than the five-bit bins.
    std::vector<std::array<uint64_t, 3>> sums(kBins, {0, 0, 0});
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *p = rgb + 3 * i;
        const uint32_t b = bin15(p);
        ++histogram[b];
        sums[b][0] += p[0], sums[b][1] += p[1], sums[b][2] += p[2];
    }
    std::vector<Box> boxes(1);
    for (uint32_t b = 0; b < kBins; ++b)
        if (histogram[b]) boxes[0].bins.push_back(b), boxes[0].weight += histogram[b];
    // Ends early when no box can be cut any further, so the palette may hold fewer than 256
    // entries.
    while (boxes.size() < 256) {
        // Cut the heaviest box that still spans more than one bin along its longest axis.
        int best = -1, bestRange = 0, bestAxis = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].bins.size() < 2) continue;
            int range = 0;
            const int axis = boxes[i].longestAxis(range);
            if (range > 0 && (best < 0 || boxes[i].weight > boxes[size_t(best)].weight))
                best = int(i), bestRange = range, bestAxis = axis;
        }
        if (best < 0) break;
        (void)bestRange;
        // This reference lasts only until the push_back below, which may move the vector's
        // storage; everything done to the lower half has to come before it.
        Box &box = boxes[size_t(best)];
        const int shift = 10 - 5 * bestAxis;
        // Equal channel values are ordered by bin number. That leaves no ties, so the cut does not
        // depend on how the sort treats equal elements.
        std::sort(box.bins.begin(), box.bins.end(), [shift](uint32_t a, uint32_t b) {
            const uint32_t va = (a >> shift) & 31, vb = (b >> shift) & 31;
            return va != vb ? va < vb : a < b;
        });
        // Walks up to the weighted median. Counts 2, 2, 2, 2 have half weight 4 and are cut after
        // two bins. The loop bound leaves at least one bin for the upper half.
        uint64_t acc = 0;
        size_t cut = 0;
        while (cut + 1 < box.bins.size() && acc + histogram[box.bins[cut]] <= box.weight / 2) acc += histogram[box.bins[cut++]];
        // With counts 5, 1, 1, 1 the first bin alone exceeds half of 8 and the walk stops at 0;
        // the lower box still needs one bin.
        if (cut == 0) cut = 1;
        Box upper;
        upper.bins.assign(box.bins.begin() + long(cut), box.bins.end());
        box.bins.resize(cut);
        box.weight = 0;
        for (uint32_t b : box.bins) box.weight += histogram[b];
        for (uint32_t b : upper.bins) upper.weight += histogram[b];
        boxes.push_back(std::move(upper));
    }
    for (const Box &box : boxes) {
        uint64_t s[3] = {0, 0, 0};
        for (uint32_t b : box.bins)
            for (int c = 0; c < 3; ++c) s[c] += sums[b][c];
        const uint64_t w = std::max<uint64_t>(box.weight, 1);
        out.palette.push_back(RGB{uint8_t(s[0] / w), uint8_t(s[1] / w), uint8_t(s[2] / w)});
    }
    // Nearest palette entry for each occupied bin, measured from the bin's mean colour.
    std::vector<uint8_t> nearest(kBins, 0);
    for (uint32_t b = 0; b < kBins; ++b) {
        if (!histogram[b]) continue;
        const int r = int(sums[b][0] / histogram[b]), g = int(sums[b][1] / histogram[b]), bl = int(sums[b][2] / histogram[b]);
        int bestIndex = 0, bestDistance = 1 << 30;
        for (size_t i = 0; i < out.palette.size(); ++i) {
            const int dr = r - out.palette[i].r, dg = g - out.palette[i].g, db = bl - out.palette[i].b;
            // Weighted squared distance: a difference of 10 counts 200 in red, 400 in green and
            // 300 in blue. The largest possible value, 9 * 255 * 255 = 585225, lies below the
            // starting bound, so some entry is chosen. Ties keep the lower index.
            const int distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
            if (distance < bestDistance) bestDistance = distance, bestIndex = int(i);
        }
        nearest[b] = uint8_t(bestIndex);
    }
    out.indices.resize(count);
    for (size_t i = 0; i < count; ++i) out.indices[i] = nearest[bin15(rgb + 3 * i)];
    return true;
}

}  // namespace codec
