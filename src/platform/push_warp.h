// The point-to-point push warp: the picture's content near one point is pushed toward another,
// fading out smoothly with distance, like a finger pushing wet paint.
#pragma once
#include <cstdint>

namespace platform {

// Warps a width x height RGBA32 picture (packed rows) into target so that what was at (x1, y1)
// lands at (x2, y2); pixels farther than the reach (twice the push distance, at least 8 pixels) from
// (x2, y2) stay as they were. Sampling is bilinear with edges repeated, rows run in parallel. False
// for bad arguments.
bool pushWarpRGBA32(const uint8_t *source, uint8_t *target, int32_t width, int32_t height, int32_t x1, int32_t y1,
                    int32_t x2, int32_t y2);

}  // namespace platform
