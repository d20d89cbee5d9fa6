// Histogram look-up tables of the level entries ("Auto Levels", "Auto White Balance", "Levels"): the
// search for the low and high points in a histogram and the two tables built from points. Pure
// functions of their arguments, so the tables can be checked on histograms of known shape.
#pragma once
#include <array>
#include <cstdint>

namespace catalogue {

using Histogram = std::array<uint64_t, 256>;
using LevelTable = std::array<uint8_t, 256>;

struct LevelPoints {
    int32_t low = 0;
    int32_t high = 255;
};

// The pixels a search may skip at either end: pixelCount / divisor (200 for the automatic entries,
// 100 for "Levels"), truncated.
int64_t levelClip(int64_t pixelCount, int32_t divisor);

// low: the first index 0..254 at which the running count from 0 exceeds clip; high: the first
// index counting down from 254 at which the running count from 254 down exceeds clip. A search
// that finds nothing keeps the point of `previous` (0 and 255 for a first search).
LevelPoints findLevelPoints(const Histogram &histogram, int64_t clip, LevelPoints previous = {});

// The table of three points: 0 below low; from low up to mid = low + (high - low) / 2 a running
// level from 0 in steps of 127 / (mid - low), from mid up to high on in steps of 127 / (high - mid),
// each entry the level truncated and never above 255; 255 from high on.
LevelTable levelTable(int32_t low, int32_t high);

// The output table of "Levels": entry j is outLow + j x span / 255 truncated, span the difference
// outHigh - outLow taken as an unsigned byte; entries stay within 0..255.
LevelTable outputLevelTable(int32_t outLow, int32_t outHigh);

// Brightness (Rec. 601 weights, rounded) of a pixel's colour, the level of the brightness histogram.
inline int32_t brightnessLevel(const uint8_t *pixel) {
    return (299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2] + 500) / 1000;
}

// Histograms of a packed RGBA32 picture: of the brightness, and of one channel (0..3).
Histogram brightnessHistogram(const uint8_t *rgba, int32_t width, int32_t height);
Histogram channelHistogram(const uint8_t *rgba, int32_t width, int32_t height, int32_t channel);

}  // namespace catalogue
