// Gaussian blur of 8-bit pictures.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Blurs a width x height picture of bytesPerPixel (1..4) interleaved channels with a Gaussian of
// standard deviation `radius` (taps out to 3 x radius; edges repeat) into the target, which may be
// the source itself. Separable, single precision, rounded to the nearest byte; rows run in
// parallel. False (target untouched) for bad arguments, a radius that is not above 0, or no memory.
bool gaussianBlur8(const uint8_t *source, size_t sourceRowBytes, uint8_t *target, size_t targetRowBytes,
                   int32_t width, int32_t height, int32_t bytesPerPixel, double radius);

}  // namespace platform
