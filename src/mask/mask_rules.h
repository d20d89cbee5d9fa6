// The mask operations other subsystems call (the selection tools, the fill's alpha range): the
// rule-based selections and the grey picture combined into the mask. Each is the work of the
// export of the same meaning; buffers cover the whole canvas as those exports describe.
#pragma once
#include <cstdint>

namespace mask {

void selectColour(const uint8_t *rgba, int32_t red, int32_t green, int32_t blue, int32_t amount);
void selectFloodMask(const uint8_t *floodMask, int32_t amount);
void selectColourRange(const uint8_t *rgba, int32_t red, int32_t green, int32_t blue, int32_t rangePercent,
                       int32_t amount);
void selectAlphaRange(const uint8_t *rgba, int32_t alpha, int32_t rangePercent, int32_t amount);
void selectLuminanceRange(const uint8_t *rgba, int32_t red, int32_t green, int32_t blue, int32_t rangePercent,
                          int32_t amount);
void selectHueRange(const uint8_t *rgba, int32_t red, int32_t green, int32_t blue, int32_t rangePercent,
                    int32_t amount);
void selectHslRange(const uint8_t *rgba, int32_t red, int32_t green, int32_t blue, double hueRange,
                    double saturationRange, double lightnessRange, int32_t amount);
// Every pixel whose alpha lies within the range of `alpha` gets the four bytes (the mask is not touched).
void replaceByAlphaRange(uint8_t *rgba, int32_t alpha, int32_t rangePercent, int32_t red, int32_t green, int32_t blue,
                         int32_t newAlpha);
// A canvas-sized RGB24 grey picture combined into the mask by "Add", "Subtract" or "Replace".
void combinePicture(const uint8_t *rgb, int32_t rowStep, int32_t stencilFlag, int32_t value, const char *modeName);

}  // namespace mask
