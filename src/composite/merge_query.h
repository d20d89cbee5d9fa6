// The flattened canvas at one pixel, for the colour picker's "merged" reading.
#pragma once
#include <cstdint>

#include "core/pixel.h"

// Flattens the visible layer stack at canvas position (x, y), as the flattening merge of the
// 1 x 1 rectangle there does, into *destination. False when nothing could be flattened (then
// *destination is not meaningful).
bool colorAtMerged(int32_t x, int32_t y, Pixel64 *destination);
