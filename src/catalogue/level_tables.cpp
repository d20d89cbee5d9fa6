// The level entries: a histogram of the layer, low and high points found in it (or given by the
// sliders), a table from the points applied to the chosen channels, written back through the
// selection.
#include "catalogue/level_tables.h"

#include <algorithm>
#include <cmath>

#include "catalogue/catalogue_steps.h"
#include "catalogue/entry_handlers.h"
#include "core/canvas.h"
#include "support/parallel_rows.h"

namespace catalogue {

// A clip of 0, which a canvas of fewer than 200 pixels gives with divisor 200, makes the searches
// stop at the first non-empty level. A 1000 x 1000 canvas gives 5000.
int64_t levelClip(int64_t pixelCount, int32_t divisor) { return divisor > 0 ? pixelCount / divisor : 0; }

// Level 255 is counted by neither search, so a picture wholly at 255 keeps both points of
// `previous`. The searches are independent: when nearly all pixels sit at 255, low can end up
// above high, which levelTable accepts.
LevelPoints findLevelPoints(const Histogram &histogram, int64_t clip, LevelPoints previous) {
    LevelPoints points = previous;
    uint64_t sum = 0;
    for (int32_t i = 0; i <= 254; ++i) {
        sum += histogram[size_t(i)];
        if (int64_t(sum) > clip) {
            points.low = i;
            break;
        }
    }
    sum = 0;
    for (int32_t i = 254; i >= 0; --i) {
        sum += histogram[size_t(i)];
        if (int64_t(sum) > clip) {
            points.high = i;
            break;
        }
    }
    return points;
}

// With low at or above high neither ramp is entered, so nothing is divided by zero and the table
// is a plain step: 0 below low, 255 from low on. For 0 and 255, mid is 127: entries 0..127 map to
// themselves, while the upper step of 127/128 truncates 128 to 127 and 254 to 253.
LevelTable levelTable(int32_t low, int32_t high) {
    LevelTable table{};
    const int32_t mid = low + (high - low) / 2;
    double level = 0.0;
    for (int32_t i = 0; i < 256; ++i) {
        if (i < low) {
            table[size_t(i)] = 0;
        } else if (i < mid) {
            table[size_t(i)] = uint8_t(std::min(level, 255.0));
            level = std::min(level + 127.0 / (mid - low), 255.0);
        } else if (i < high) {
            table[size_t(i)] = uint8_t(std::min(level, 255.0));
            level = std::min(level + 127.0 / (high - mid), 255.0);
        } else {
            table[size_t(i)] = 255;
        }
    }
    return table;
}

// For outLow 25 and outHigh 230 the span is 205, and entry 128 is 25 + 102.9, stored as 127.
LevelTable outputLevelTable(int32_t outLow, int32_t outHigh) {
    LevelTable table{};
    const uint8_t span = uint8_t(uint32_t(outHigh) - uint32_t(outLow));
    for (int32_t j = 0; j < 256; ++j)
        table[size_t(j)] = uint8_t(std::clamp(std::trunc(double(outLow) + j * double(span) / 255.0), 0.0, 255.0));
    return table;
}

namespace {

// levelOf must return 0..255, since its result indexes the histogram unchecked. A null or empty
// picture gives all zeros, from which findLevelPoints keeps its previous points.
template <class LevelOf>
Histogram histogramOf(const uint8_t *rgba, int32_t width, int32_t height, LevelOf levelOf) {
    Histogram h{};
    if (!rgba || width <= 0 || height <= 0) return h;
    const size_t pixels = size_t(width) * size_t(height);
    for (size_t i = 0; i < pixels; ++i) ++h[size_t(levelOf(rgba + i * 4))];
    return h;
}

}  // namespace

Histogram brightnessHistogram(const uint8_t *rgba, int32_t width, int32_t height) {
    return histogramOf(rgba, width, height, [](const uint8_t *p) { return brightnessLevel(p); });
}

Histogram channelHistogram(const uint8_t *rgba, int32_t width, int32_t height, int32_t channel) {
    const int32_t c = std::clamp(channel, 0, 3);
    return histogramOf(rgba, width, height, [c](const uint8_t *p) { return p[c]; });
}

namespace {

// One table per channel (red, green, blue, alpha); a null entry leaves that channel.
using ChannelTables = std::array<const LevelTable *, 4>;

// Works in place on a canvas-sized buffer. Rows may run in parallel because each one writes only
// its own bytes and the tables are only read.
void applyTables(uint8_t *rgba, const ChannelTables &tables) {
    const int32_t width = canvas().width, height = canvas().height;
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        uint8_t *p = rgba + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, p += 4)
            for (size_t c = 0; c < 4; ++c)
                if (tables[c]) p[c] = (*tables[c])[p[c]];
    });
}

// Widened before multiplying, so a large canvas cannot overflow 32 bits.
int64_t canvasPixels() { return int64_t(canvas().width) * int64_t(canvas().height); }

// The layer into the source buffer; null without one.
uint8_t *layerInSource() {
    uint8_t *source = sourceBuffer();
    if (source) refresh();
    return source;
}

// One table from the brightness serves all three colours, so equal channels stay equal and greys
// stay grey.
void autoLevels(const FilterRequest &) {
    uint8_t *source = layerInSource();
    if (!source) return;
    const LevelPoints points =
        findLevelPoints(brightnessHistogram(source, canvas().width, canvas().height), levelClip(canvasPixels(), 200));
    const LevelTable table = levelTable(points.low, points.high);
    applyTables(source, {&table, &table, &table, nullptr});
    load(source);
}

void autoWhiteBalance(const FilterRequest &) {
    uint8_t *source = layerInSource();
    if (!source) return;
    const int64_t clip = levelClip(canvasPixels(), 200);
    std::array<LevelTable, 3> tables;
    // Declared outside the loop so that a channel whose search finds nothing takes over the points
    // of the channel before it; red starts from 0 and 255.
    LevelPoints points;
    for (int32_t c = 0; c < 3; ++c) {
        points = findLevelPoints(channelHistogram(source, canvas().width, canvas().height, c), clip, points);
        tables[size_t(c)] = levelTable(points.low, points.high);
    }
    // Applied only after all three histograms have been taken from the unchanged source.
    applyTables(source, {&tables[0], &tables[1], &tables[2], nullptr});
    load(source);
}

// A slider's level: int(s x 2.559).
int32_t sliderLevel(float s) { return int32_t(s * 2.559); }

void levels(const FilterRequest &r) {
    uint8_t *source = layerInSource();
    if (!source) return;
    LevelPoints points;
    if (r.flag5) {
        points = findLevelPoints(brightnessHistogram(source, canvas().width, canvas().height),
                                 levelClip(canvasPixels(), 100));
    } else {
        // A slider at 100 gives 255.9, truncated to 255, so the host's range fits the byte; 50
        // gives 127.
        points.low = uint8_t(sliderLevel(r.s1));
        points.high = uint8_t(sliderLevel(r.s2));
    }
    const LevelTable input = levelTable(points.low, points.high);
    const LevelTable output = outputLevelTable(sliderLevel(r.s3), sliderLevel(r.s4));
    // The two tables one after the other, in one pass.
    LevelTable both;
    // Input comes first: its result is the index into the output table, so swapping the two would
    // change the picture.
    for (size_t v = 0; v < 256; ++v) both[v] = output[input[v]];
    const bool chosen[4] = {r.flag1 != 0, r.flag2 != 0, r.flag3 != 0, r.flag4 != 0};
    ChannelTables tables{};
    for (size_t c = 0; c < 4; ++c) tables[c] = chosen[c] ? &both : nullptr;
    if (chosen[0] || chosen[1] || chosen[2] || chosen[3]) applyTables(source, tables);
    load(source);
}

constexpr NamedHandler kHandlers[] = {
    {"Auto Levels", autoLevels},
    {"Auto White Balance", autoWhiteBalance},
    {"Levels", levels},
};

}  // namespace

// The span stays valid after the return because the array has static storage.
std::span<const NamedHandler> levelTableHandlers() { return kHandlers; }

}  // namespace catalogue
