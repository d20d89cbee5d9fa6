// Tone and colour routines. In-place routines take an RGB or RGBA picture (grey where said) and
// change only the colour channels: alpha stays. Source-to-target routines take pictures of one
// shape that may be the same. False, picture untouched, for bad pictures or controls.
#pragma once
#include "platform/filters/picture.h"

namespace platform::filters {

// brightness and contrast each in -1..1 (0 leaves the picture): brightness shifts every level by
// up to a full scale, contrast steepens (> 0) or flattens (< 0) the levels around the middle grey.
bool adjustBrightnessContrast(const Picture &picture, double brightness, double contrast);
// v' = 255 (v / 255)^(1 / gamma), gamma in 0.01..10 (1 leaves the picture; above 1 lightens).
bool adjustGamma(const Picture &picture, double gamma);

// Equalises the brightness histogram into the levels low..high (0 <= low < high <= 255), moving
// each pixel's three channels alike so hues stay.
bool brightnessHistogramEqualize(const Picture &picture, int32_t low, int32_t high);
// Stretches brightness so the darkest lowPercent and brightest highPercent of pixels (each 0..100)
// clip to black and white; channels move alike. Shares that meet or cross leave the picture.
bool brightnessHistogramStretch(const Picture &picture, double lowPercent, double highPercent);
// The same per colour channel, each with its own histogram (hues may shift).
bool channelHistogramEqualize(const Picture &picture, int32_t low, int32_t high);
bool channelHistogramStretch(const Picture &picture, double lowPercent, double highPercent);
// Stretches HSL lightness only, keeping hue and saturation.
bool hslHistogramStretch(const Picture &picture, double lowPercent, double highPercent);

// Colour balance: red, green, blue in 0..100 (50 neutral) pull towards or away from each primary,
// brightness in -50..50; the three flags restrict the change to shadows, midtones and highlights
// (none set: every tone).
bool adjustColorBalance(const Picture &picture, double red, double green, double blue, double brightness, bool shadows,
                        bool midtones, bool highlights);
// Two-tone picture: black through the colour (at middle brightness) to white.
bool duotone(const Picture &picture, int32_t red, int32_t green, int32_t blue);
// Raises the saturation of dull colours more than that of vivid ones; amount -10..10 (negative
// dulls, 0 leaves the picture).
bool vibrance(const Picture &picture, double amount);
// Scales each pixel's distance from its grey by factor (-10..10; 1 leaves, 0 greys, negative
// inverts the colour around its grey).
bool modifySaturation(const Picture &picture, double factor);
bool invert(const Picture &picture);
// Levels per channel: 2..255 (255 nearly leaves the picture).
bool posterize(const Picture &picture, int32_t levels);
// Levels above threshold (0..255) are inverted.
bool solarize(const Picture &picture, int32_t threshold);
// Pixels whose brightness lies within low..high become white, the others black.
bool threshold(const Picture &picture, int32_t low, int32_t high);
// Pulls colours towards the hue (degrees) by strength 0..1, keeping brightness.
bool adjustTint(const Picture &picture, double hueDegrees, double strength = 0.35);

// Colour to grey (Rec. 601 weights): a 3- or 4-channel source into a 1-channel target.
bool toGrey(const ConstPicture &colour, const Picture &grey);
// A grey plane copied into the three colour channels of an RGB or RGBA target (alpha stays).
bool spreadGrey(const ConstPicture &grey, const Picture &colour);

// Watercolour tint: colours flatten into soft washes and brighten like pigment on paper; amount
// 0..1 (0 copies).
bool watercolorTint(const ConstPicture &source, const Picture &target, double amount);
// Local tone mapping: the brightness is split into a smooth base (edge-keeping blur of
// `radius` 1..500 pixels) and detail; the base range is compressed by `compression` (0.1..1,
// 1 = none) and the detail kept, then mixed with the source by amount 0..100 percent.
bool toneMapping(const ConstPicture &source, const Picture &target, double amount, double radius, double compression);

}  // namespace platform::filters
