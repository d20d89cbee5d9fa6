// Blurs of 8-bit pictures (1, 3 or 4 channels; every channel is blurred alike, so RGBA callers
// premultiply first). Source and target have the same shape and may be the same picture. A radius
// or amount of 0 copies the source. False, target untouched, for bad pictures or controls.
#pragma once
#include "platform/filters/picture.h"

namespace platform::filters {

constexpr int32_t kMaxBlurRadius = 1000;

// Box blur over a (2 radius + 1) square, edges repeating (radius 0..kMaxBlurRadius).
bool boxBlur(const ConstPicture &source, const Picture &target, int32_t radius);
// A softer blur: three box passes of `radius` (close to a Gaussian), mixed with the source by
// amount 0..1 (1 fully blurred).
bool blurMore(const ConstPicture &source, const Picture &target, int32_t radius, double amount);
// Gaussian blur of standard deviation sigma (0..kMaxBlurRadius / 2), edges repeating.
bool gaussianBlur(const ConstPicture &source, const Picture &target, double sigma);

// Motion blur by mode: 0 along a line at angleDegrees over `amount` pixels; 1 radial (a turn about
// the centre over an arc of `amount` degrees; angle unused); 2 zoom (a streak towards the centre
// of `amount` percent of each pixel's distance; angle unused). amount 0..1000.
bool motionBlur(const ConstPicture &source, const Picture &target, int32_t mode, double angleDegrees, double amount);
// Motion blur along a line at angleRadians over length pixels (0..1000).
bool lineMotionBlur(const ConstPicture &source, const Picture &target, double angleRadians, double length);
// Turn blur about (centreX, centreY) over an arc of angleRadians (0..2 pi), mixed with the source
// by amount 0..1.
bool radialBlur(const ConstPicture &source, const Picture &target, double angleRadians, double amount, double centreX,
                double centreY);
// Zoom blur towards (centreX, centreY): each pixel streaks over `amount` (0..1) of its distance.
bool zoomBlur(const ConstPicture &source, const Picture &target, double amount, double centreX, double centreY);

// Edge-keeping smoothing: a bilateral filter over a (2 radius + 1) window (radius 0..64) whose
// colour weight falls off over `range` levels (0..255). Alpha is kept on RGBA. Radii above 8 run
// on the picture reduced until the radius is 8 and the result is resized back (edges keep to
// within the reduction).
bool bilateralFilter(const ConstPicture &source, const Picture &target, int32_t radius, double range);

}  // namespace platform::filters
