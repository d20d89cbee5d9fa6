// Pixel formats shared by every subsystem.
#pragma once
#include <cstdint>

#include "support/fixed_point.h"

// One layer pixel: four straight (not premultiplied) 16-bit channels, alpha 65535 opaque.
struct Pixel64 {
    uint16_t r, g, b, a;
};
static_assert(sizeof(Pixel64) == 8);

// One 8-bit pixel of an RGBA32 buffer.
struct Pixel32 {
    uint8_t r, g, b, a;
};
static_assert(sizeof(Pixel32) == 4);

// widen8 and narrow16, the 8 <-> 16-bit steps of these channels, are in support/fixed_point.h.
