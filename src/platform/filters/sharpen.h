// Sharpening and detail. Source and target have one shape (1, 3 or 4 channels unless said) and may
// be the same picture; alpha is kept on RGBA. An amount of 0 copies. False, target untouched, for
// bad pictures or controls.
#pragma once
#include "platform/filters/picture.h"

namespace platform::filters {

// 3 x 3 sharpening: v + amount / 25 x (v - mean of its neighbourhood); amount 0..100.
bool sharpen(const ConstPicture &source, const Picture &target, int32_t amount);
// Sharpening against a Gaussian of sigma `radius` (0..50): v + 2 amount (v - blurred), amount 0..1.
bool sharpenMore(const ConstPicture &source, const Picture &target, int32_t radius, double amount);
// Unsharp mask: differences from a Gaussian of sigma (0.1..50, the kernel reaching kernelRadius
// pixels, 1..100, or 3 sigma when 0) larger than threshold (0..255) are added back times amount
// (0..10).
bool unsharpMask(const ConstPicture &source, const Picture &target, int32_t thresholdLevel, double amount, double sigma,
                 int32_t kernelRadius);
// Unsharp mask that sharpens edges in proportion to their strength and leaves flat areas (local
// gradient below threshold, 0..255) alone; amount 0..10.
bool adaptiveUnsharpMask(const ConstPicture &source, const Picture &target, int32_t thresholdLevel, double amount);
// Detail enhancement (RGB or RGBA): an edge-aware filter separates detail, which is boosted.
// smoothing 1..1000 is the filter's reach in pixels (beyond 200 counts as 200); edges 1..1000 is
// how strong an edge it keeps apart, in half-percent of the level range (10 = 5 %, 200 and above
// = all).
bool enhanceDetails(const ConstPicture &source, const Picture &target, double smoothing, double edges);
// Contrast mask (RGB or RGBA, in place): an inverted, blurred grey copy (Gaussian of `radius`
// 0.5..100) soft-light blended over the picture, opening shadows and taming highlights; strong
// makes the blend twice as strong.
bool contrastMask(const Picture &picture, double radius, bool strong);

// Mean and standard deviation of the brightness of an RGB or RGBA (or grey) picture; false for a
// bad picture.
bool imageMean(const ConstPicture &picture, double &mean);
bool imageStandardDeviation(const ConstPicture &picture, double mean, double &deviation);
// Local histogram enhancement (in place): where a (2 radius + 1) neighbourhood is darker than
// meanLimit x the global mean and its deviation lies between lowDeviation x and highDeviation x
// the global deviation, colours are multiplied by gain (1..10). Dark, low-contrast detail comes up;
// the rest stays.
bool localHistogramEnhancement(const Picture &picture, double globalMean, double globalDeviation, double gain,
                               double meanLimit, double lowDeviation, double highDeviation, int32_t radius);

}  // namespace platform::filters
