// Blur of 8-bit planes for the engine's softening steps.
#pragma once
#include <cstdint>

namespace platform {

// A 3 x 3 box blur of an image with bytesPerPixel interleaved channels (edges repeat), mixed with
// the source by strength percent (100 = fully blurred) and repeated `passes` times. Source and
// destination must not overlap. False (destination untouched) for bad arguments or no memory.
bool blurImage8(const uint8_t *source, int32_t width, int32_t height, int32_t bytesPerPixel,
                int32_t sourceRowBytes, uint8_t *destination, int32_t destinationRowBytes,
                int32_t strength, int32_t passes);

}  // namespace platform
