// The engine's integer arithmetic on channels, with its scale and rounding in the name.
//
// Channels are 16 bits: 0..65535, alpha 65535 opaque; an 8-bit value v widens to v << 8, so 8-bit
// white is 65280. Products of two channels are scaled back by shifts (>> 16 for two 16-bit
// factors, >> 8 for a factor in 1/256 steps), which truncate; where a division is meant, it is
// spelled as one. docs/fixed_point.md gives the conventions and the reasons for the +1 biases.
#pragma once
#include <cstdint>

constexpr int64_t clampTo(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

// v limited to 0..65535, kept 32 bits wide for further unsigned arithmetic.
constexpr uint32_t clamp16(int64_t v) { return static_cast<uint32_t>(clampTo(v, 0, 65535)); }

// v limited to a stored channel's range.
constexpr uint16_t saturate16(int64_t v) { return static_cast<uint16_t>(clampTo(v, 0, 65535)); }
// v limited to 0..65280, the widened 8-bit white that blend-buffer colours never pass.
constexpr uint16_t saturate65280(int64_t v) { return static_cast<uint16_t>(clampTo(v, 0, 65280)); }
// v limited to 0..255.
constexpr uint8_t saturate8(int64_t v) { return static_cast<uint8_t>(clampTo(v, 0, 255)); }

// a x b >> 16: the product of two 16-bit fractions (65535 x 65535 gives 65534), truncated.
constexpr uint32_t mulShift16(uint32_t a, uint32_t b) { return static_cast<uint32_t>((uint64_t(a) * b) >> 16); }
// v x k >> 8: v scaled by k / 256 (k 0..256), truncated.
constexpr uint32_t mulShift8(uint32_t v, uint32_t k) { return static_cast<uint32_t>((uint64_t(v) * k) >> 8); }
