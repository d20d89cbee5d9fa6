// The bridge to ImageMagick's MagickWand: start and end of the library, pictures in and out of a
// wand, and the few wand operations the engine calls. Keeps the MagickWand headers out of the rest
// of the engine.
#pragma once
#include <cstdint>

struct _MagickWand;

namespace platform::magick {

using Wand = _MagickWand;

// MagickWandGenesis / MagickWandTerminus. Every routine below starts the library itself when it
// is not running, so a missing start never crashes.
void start();
void stop();
bool running();

// A new, empty wand (null when none can be had), and its release (null is ignored).
Wand *newWand();
void destroyWand(Wand *wand);

// Constitutes an image in the wand from width x height packed pixels with map "RGBA", 8-bit
// (RGBA32) or 16-bit (Pixel64) storage. True exactly when ImageMagick reports success.
bool constituteRGBA32(Wand *wand, const uint8_t *pixels, int32_t width, int32_t height);
bool constituteRGBA64(Wand *wand, const uint16_t *pixels, int32_t width, int32_t height);
// Exports the wand's pixels (0, 0, width, height) with the same map and storage.
bool exportRGBA32(Wand *wand, uint8_t *pixels, int32_t width, int32_t height);
bool exportRGBA64(Wand *wand, uint16_t *pixels, int32_t width, int32_t height);

// MagickAdaptiveResizeImage; MagickResizeImage with a filter number and blur; MagickGaussianBlurImage.
bool adaptiveResize(Wand *wand, int32_t width, int32_t height);
bool resize(Wand *wand, int32_t width, int32_t height, int32_t filter, double blur);
bool gaussianBlur(Wand *wand, double radius, double sigma);

// ImageMagick's own thread limit (its thread resource), for comparisons at equal thread counts.
void setThreadLimit(int32_t threads);

constexpr int32_t kMitchellFilter = 12;

}  // namespace platform::magick
