// Edge-adaptive blur and sharpen of 8-bit pictures (1, 3 or 4 channels). An edge map (the Sobel
// magnitude of the luminance, smoothed and scaled to its strongest edge) picks, per pixel, a point
// on a short stack of Gaussian levels from the picture itself up to the full sigma: the blur takes
// less of the stack where edges are strong, the sharpen more. Source and target have the same
// shape and may be the same picture. Results do not depend on the thread count. False, target
// untouched, for bad pictures or controls.
#pragma once
#include "platform/filters/picture.h"

namespace platform::filters {

// Blurs flat areas with a Gaussian of sigma radius / 2 and keeps edges; radius 0..100 (0 copies).
bool edgeAdaptiveBlur(const ConstPicture &source, const Picture &target, double radius);
// Sharpens (picture plus its difference from a Gaussian level) most at edges, least in flat areas;
// radius 0..100 (0 copies). Alpha stays.
bool edgeAdaptiveSharpen(const ConstPicture &source, const Picture &target, double radius);

}  // namespace platform::filters
