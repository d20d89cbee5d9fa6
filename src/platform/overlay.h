// Placing one image onto another at full opacity: the plain rectangle copy that moves regions
// between layers, history records and the canvas-sized back buffers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Copies `overlay` (overlayWidth x overlayHeight pixels, rows overlayRowBytes apart) onto `base`
// (baseWidth x baseHeight, rows baseRowBytes apart) with the overlay's top-left pixel at (x, y) of
// the base, replacing the base pixels it covers. Pixels are 1, 2, 3, 4 or 8 bytes. The copy is
// clipped to the base, so a negative (x, y) reads a window out of a larger overlay. Each row is
// one memcpy; the two images must not overlap. False (base untouched) for null buffers, another
// pixel size, negative sizes or rows shorter than their pixels; true otherwise, also when nothing
// of the overlay falls inside the base.
bool overlayImage(void *base, int32_t baseWidth, int32_t baseHeight, size_t baseRowBytes, const void *overlay,
                  int32_t overlayWidth, int32_t overlayHeight, size_t overlayRowBytes, int32_t x, int32_t y,
                  int32_t bytesPerPixel);

}  // namespace platform
