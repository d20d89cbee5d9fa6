// Noise: added noise of four distributions, coloured noise, two seeded noise generators that fill
// grey planes, and three clean-up routines (despeckle, dust and scratches, deinterlace). Seeded
// routines give the same picture for the same seed on any number of threads. False, picture
// untouched, for bad pictures or controls.
#pragma once
#include "platform/filters/picture.h"

namespace platform::filters {

enum class NoiseKind : int32_t { kGaussian = 0, kNegativeExponential = 1, kRayleigh = 2, kUniform = 3 };

// Adds noise to the colour channels (alpha stays) of a grey, RGB or RGBA picture in place. The
// spread is strength / 200 levels (strength 0..51000; 0 leaves the picture): the standard deviation
// of the Gaussian, the scale of the negative exponential and Rayleigh (their one-sided draws get a
// random sign, so the picture keeps its mean brightness), the half width of the uniform. With mono each
// pixel's channels get the same noise (grey grain); otherwise each channel its own.
bool addNoise(const Picture &picture, NoiseKind kind, double strength, bool mono, uint32_t seed);
// Sprinkles colour: every pixel moves towards (or, half the time, away from) the colour
// red | green << 8 | blue << 16 by a random share of amount 0..100 percent.
bool addColoredNoise(const Picture &picture, uint32_t colorRef, double amount, uint32_t seed);
// Value noise in the manner of fractal sums: `octaves` (1..12) layers of smooth random levels, the
// first with cells of 2^zoom pixels (zoom 0..16), each further one of half the size and
// persistence (0..1) times the weight. Fills a grey plane.
bool generateHugoNoise(const Picture &grey, double octaves, double zoom, double persistence, uint32_t seed);
// Gradient noise over six octaves with the given persistence (0..1), the first octave a quarter of
// the picture's larger side. Fills a grey plane.
bool generatePerlinNoise(const Picture &grey, double persistence, uint32_t seed);

// Removes isolated specks: a pixel that differs from the median of its 3 x 3 neighbourhood by more
// than `tolerance` levels (0..255; 24 is a good default) takes the median.
bool despeckle(const ConstPicture &source, const Picture &target, int32_t tolerance = 24);
// Dust and scratches: within a (2 radius + 1) window (radius 1..50), pixels differing from the
// median by more than threshold (0..255) take the median, mixed by amount 0..1.
bool dustAndScratches(const ConstPicture &source, const Picture &target, int32_t radius, int32_t thresholdLevel,
                      double amount);
// Rebuilds every other row from its neighbours: evenRows true replaces rows 0, 2, 4, ... (the
// first field), false rows 1, 3, 5, ...; in place, every channel.
bool deinterlace(const Picture &picture, bool evenRows);

}  // namespace platform::filters
