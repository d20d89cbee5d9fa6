// Pixel formats shared by every subsystem.
#pragma once
#include <cstdint>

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

// 8 <-> 16 bits: the high byte carries the value (255 becomes 65280, not 65535).
constexpr uint16_t widen8(uint32_t v) { return static_cast<uint16_t>(v << 8); }
constexpr uint8_t narrow16(uint32_t v) { return static_cast<uint8_t>(v >> 8); }
