// The filters the engine takes from ImageMagick's MagickWand: each builds a wand image from an
// RGBA source (8 bits a channel), runs one wand operation and exports the RGBA result into the
// target (same size; may be the source). ImageMagick runs on as many threads as the engine's row
// loops. False, target untouched, for bad pictures or controls or when a wand step fails.
#pragma once
#include "platform/filters/picture.h"

namespace platform::filters {

// MagickCharcoalImage: radius and sigma 0..100.
bool magickCharcoal(const ConstPicture &source, const Picture &target, double radius, double sigma);
// MagickAdaptiveBlurImage: blurs less near edges; radius 0..100 (sigma half the radius).
bool magickAdaptiveBlur(const ConstPicture &source, const Picture &target, double radius);
// MagickAdaptiveSharpenImage: sharpens more near edges; radius 0..100 (sigma half the radius).
bool magickAdaptiveSharpen(const ConstPicture &source, const Picture &target, double radius);
// MagickNormalizeImage: stretches the levels to the full range.
bool magickNormalize(const ConstPicture &source, const Picture &target);
// MagickSigmoidalContrastImage: contrast 0..100 (0 leaves the picture), midpoint 0..100 percent of
// the level range; sharpen false softens instead.
bool magickSigmoidalContrast(const ConstPicture &source, const Picture &target, bool sharpen, double contrast,
                             double midpoint);
// MagickBlueShiftImage: moonlight; factor 0..10 (1.5 is ImageMagick's usual).
bool magickBlueShift(const ConstPicture &source, const Picture &target, double factor);
// MagickQuantizeImage: at most `colours` (2..65536) colours, optionally dithered.
bool magickQuantize(const ConstPicture &source, const Picture &target, int32_t colours, bool dither);
// MagickEnhanceImage: a noise-reducing filter.
bool magickEnhance(const ConstPicture &source, const Picture &target);
// MagickShadeImage: lit relief, grey or in colour; azimuth and elevation in degrees.
bool magickShade(const ConstPicture &source, const Picture &target, bool grey, double azimuth, double elevation);

}  // namespace platform::filters
