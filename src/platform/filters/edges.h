// Edges and relief: Canny edges, emboss, a bevelled frame and emboss by a texture. False, picture
// untouched, for bad pictures or controls.
#pragma once
#include "platform/filters/picture.h"

namespace platform::filters {

// Canny edges of a grey plane into a grey plane of its size (255 on edges, 0 elsewhere): the plane
// is smoothed by a Gaussian of sigma (0..20, 0 none), then hysteresis keeps gradients above
// highThreshold and the weaker ones above lowThreshold that join them (0..1000 each; given the
// wrong way round they are swapped).
bool cannyEdges(const ConstPicture &grey, const Picture &edges, double lowThreshold, double highThreshold,
                double sigma);

// Emboss: the brightness of the source is lit as a relief from azimuth degrees (0 = from the
// right, 90 = from the top) at elevation degrees (0..90) with depth 0..100 (0 gives flat grey); the
// shading goes into every colour channel of the target (same size; grey, RGB or RGBA; alpha kept
// from the source when both have it).
bool emboss(const ConstPicture &source, const Picture &target, double azimuth, double elevation, double depth);

// Bevels the picture's border in place (RGB or RGBA): a frame `width` pixels wide (1..1000) lit from
// azimuth degrees, highlight and shadow strengths 0..100, softness 0..100 rounding the profile, and
// depth 0..100; sunken turns the light around.
bool shadeBevelEdge(const Picture &picture, int32_t width, double azimuth, double highlight, double shadow,
                    double softness, double depth, bool sunken);

// Embosses the colour of an RGB or RGBA picture in place by a grey texture of its size: the
// texture's slopes, lit from azimuth degrees at elevation degrees (0..90), lighten and darken the
// colour by depth 0..100 percent.
bool embossByTexture(const Picture &picture, const ConstPicture &texture, double azimuth, double elevation,
                     double depth);

}  // namespace platform::filters
