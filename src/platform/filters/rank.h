// Neighbourhood statistics over a (2 radius + 1) square, edges repeating: means, minimum, maximum,
// midpoint and median. Every channel is filtered alike (1, 3 or 4 channels); source and target
// have the same shape and may be the same picture. Radius 0 copies; radius 1..kMaxRankRadius.
#pragma once
#include "platform/filters/picture.h"

namespace platform::filters {

constexpr int32_t kMaxRankRadius = 100;

bool arithmeticMeanFilter(const ConstPicture &source, const Picture &target, int32_t radius);
// exp(mean(log(1 + v))) - 1: darkens bright specks more than a plain mean.
bool geometricMeanFilter(const ConstPicture &source, const Picture &target, int32_t radius);
// n / sum(1 / (1 + v)) - 1: removes bright (salt) noise, keeps dark detail.
bool harmonicMeanFilter(const ConstPicture &source, const Picture &target, int32_t radius);
bool minimumFilter(const ConstPicture &source, const Picture &target, int32_t radius);
bool maximumFilter(const ConstPicture &source, const Picture &target, int32_t radius);
// (minimum + maximum + 1) / 2, truncated.
bool midpointFilter(const ConstPicture &source, const Picture &target, int32_t radius);
bool medianFilter(const ConstPicture &source, const Picture &target, int32_t radius);

}  // namespace platform::filters
