// The engine's integer arithmetic on channels, with its scale and rounding in the name.
//
// Channels are 16 bits: 0..65535, alpha 65535 opaque; an 8-bit value v widens to v << 8, so 8-bit
// white is 65280. Products of two channels are scaled back by shifts (>> 16 for two 16-bit
// factors, >> 8 for a factor in 1/256 steps), which truncate on unsigned values and floor on
// signed ones; where a division is meant, it is spelled as one. Each helper is the exact formula
// of its comment, truncations included. docs/fixed_point.md gives the conventions and the reasons
// for the +1 biases.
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

// ---- Unsigned, 32 bits, truncating ----------------------------------------------------------
// The operands are channels (0..65535) and weights (up to 65536): every product stays below 2^32.

// 8 <-> 16 bits: the high byte carries the value (255 becomes 65280, not 65535); narrowing truncates.
constexpr uint16_t widen8(uint32_t v) { return static_cast<uint16_t>(v << 8); }
constexpr uint8_t narrow16(uint32_t v) { return static_cast<uint8_t>(v >> 8); }

// a x b >> 16: the product of two 16-bit fractions (65535 x 65535 gives 65534), truncated.
constexpr uint32_t mulShift16(uint32_t a, uint32_t b) { return (a * b) >> 16; }
// v x k >> 8: v scaled by k / 256 (k 0..256), truncated.
constexpr uint32_t mulShift8(uint32_t v, uint32_t k) { return (v * k) >> 8; }
// (f + 1) x v >> 8: v scaled by the 8-bit factor f (0..255) in 1/256 steps, 255 whole, truncated.
constexpr uint32_t scaleByByte(uint32_t v, uint32_t f) { return ((f + 1) * v) >> 8; }
// ((a x wa >> 8) + (b x wb >> 8)) >> 8: a and b by 1/65536 weights, each term and the sum truncated.
constexpr uint32_t mixTwo16(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb) {
    return (((a * wa) >> 8) + ((b * wb) >> 8)) >> 8;
}
// (a x wa + b x wb) >> 8: a and b by 1/256 weights, one truncation of the sum.
constexpr uint32_t sumShift8(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb) { return (a * wa + b * wb) >> 8; }
// mixTwo16 of d by 65536 - cov and p by cov: p laid on d at coverage cov (0..65535), truncated.
constexpr uint32_t layOn16(uint32_t d, uint32_t p, uint32_t cov) { return mixTwo16(d, 65536 - cov, p, cov); }

// ---- Signed, 64 bits, floor ------------------------------------------------------------------
// Where a rule's operands may go negative (host amounts outside 0..256, a duotone step of -1). A
// right shift of a negative value rounds toward minus infinity (C++20 defines it so); operands
// stay within 32 bits, so no product overflows.

// v limited to 0..65535, kept signed 64 bits for further signed arithmetic.
constexpr int64_t clamp16Signed(int64_t v) { return clampTo(v, 0, 65535); }
// v >> 8: v / 256, floor.
constexpr int64_t shift8Floor(int64_t v) { return v >> 8; }
// a x b >> 16: a scaled by b / 65536, floor.
constexpr int64_t mulShift16Floor(int64_t a, int64_t b) { return (a * b) >> 16; }
// a x b >> 15: a scaled by b / 32768 (twice mulShift16Floor, the overlay rules), floor.
constexpr int64_t mulShift15Floor(int64_t a, int64_t b) { return (a * b) >> 15; }
// a x b >> 8: a scaled by b / 256, floor.
constexpr int64_t mulShift8Floor(int64_t a, int64_t b) { return (a * b) >> 8; }
// (a x wa + b x wb) >> 8: a and b by 1/256 weights, one floor of the sum.
constexpr int64_t sumShift8Floor(int64_t a, int64_t wa, int64_t b, int64_t wb) { return (a * wa + b * wb) >> 8; }
// (a x (256 - k) + b x k) >> 8: a toward b by k / 256, one floor of the sum.
constexpr int64_t lerp8Floor(int64_t a, int64_t b, int64_t k) { return (a * (256 - k) + b * k) >> 8; }
// ((a x wa >> 8) + (b x wb >> 8)) >> 8: a and b by 1/65536 weights, each term and the sum floored.
constexpr int64_t mixTwo16Floor(int64_t a, int64_t wa, int64_t b, int64_t wb) {
    return (((a * wa) >> 8) + ((b * wb) >> 8)) >> 8;
}
// ((a x wa >> 4) + (b x wb >> 4)) >> 4: a and b by 1/256 weights in 1/16 steps, each floored.
constexpr int64_t mixTwo8Floor(int64_t a, int64_t wa, int64_t b, int64_t wb) {
    return (((a * wa) >> 4) + ((b * wb) >> 4)) >> 4;
}
