// What the drawing and selection tools share: the tolerance rules, percent strengths, the colour
// picked at the start point and the font records read for the font stack.
#pragma once
#include <cmath>
#include <cstdint>

#include "core/canvas.h"
#include "platform/fill.h"
#include "platform/text.h"

namespace tools {

constexpr int32_t kMaxTolerance = 50000;  // 500 per percent

inline bool validTolerance(int32_t tolerance) { return tolerance >= 0 && tolerance <= kMaxTolerance; }

// The colour-distance threshold: both constants in single precision, the products in double,
// then truncated (50000 gives 195074, 500 gives 1950).
inline uint32_t colourThreshold(int32_t tolerance) {
    constexpr float perUnit = 0.00002f, cube = 195075.0f;
    return uint32_t(std::trunc(double(tolerance) * double(perUnit) * double(cube)));
}
// The percent used with the range rules.
inline int32_t tolerancePercent(int32_t tolerance) { return tolerance / 500; }
// The fraction used for the HSL ranges.
inline double toleranceFraction(int32_t tolerance) { return tolerance * 0.00002; }

// A percent strength or opacity as 8 bits: trunc(percent x 2.559), the percent kept to 0..100.
inline int32_t strength8(int32_t percent) {
    const int32_t p = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    return int32_t(p * 2.559);
}

inline bool insideCanvas(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < canvas().width && y < canvas().height; }

// The current layer's pixel at (x, y) as 8 bits a channel (0 outside the layer).
platform::Rgba8 pickedColour(int32_t x, int32_t y);

// The packed free colour as a colour with alpha 0.
inline platform::Rgba8 unpackColour(uint32_t packed) {
    return {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), 0};
}

// What a font record asks of the font stack (see font_records.h).
platform::FontSpec fontSpecFromRecord(const uint8_t *record);

}  // namespace tools
