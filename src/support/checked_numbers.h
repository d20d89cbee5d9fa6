// Numbers from outside (host arguments, file fields) taken into range before they become sizes,
// indexes or stored fields. One helper per kind of conversion, so that every export converts the
// same way and no conversion is left to undefined behaviour:
//   - saturating integer sums and differences (a coordinate minus half a brush, 256 - amount);
//   - saturating double-to-integer conversions, truncating toward zero, NaN giving 0;
//   - "kept to 16 bits": the low 16 bits of a product, computed without signed overflow.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace checked {

// An integer of any width limited to the range of Int.
template <class Int>
constexpr Int saturate(int64_t v) noexcept {
    constexpr int64_t lo = int64_t(std::numeric_limits<Int>::min());
    constexpr int64_t hi = int64_t(std::numeric_limits<Int>::max());
    return Int(v < lo ? lo : v > hi ? hi : v);
}

// a + b and a - b of two int32 values, limited to int32 instead of wrapping.
constexpr int32_t saturatingAdd(int32_t a, int32_t b) noexcept { return saturate<int32_t>(int64_t(a) + b); }
constexpr int32_t saturatingSub(int32_t a, int32_t b) noexcept { return saturate<int32_t>(int64_t(a) - b); }

// A double truncated toward zero into Int, limited to Int's range; NaN gives 0. Every conversion
// of a host or file number computed in floating point goes through here (a plain cast of a value
// out of range is undefined).
template <class Int>
inline Int truncateSaturating(double v) noexcept {
    if (std::isnan(v)) return Int(0);
    constexpr double lo = double(std::numeric_limits<Int>::min());
    // The largest double not above Int's maximum (max + 1 is exact for every width used here).
    constexpr double aboveHi = double(std::numeric_limits<Int>::max()) + 1.0;
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= aboveHi) return std::numeric_limits<Int>::max();
    return Int(v);
}
inline int32_t toInt32Saturating(double v) noexcept { return truncateSaturating<int32_t>(v); }
inline uint32_t toUint32Saturating(double v) noexcept { return truncateSaturating<uint32_t>(v); }

// The low 16 bits of value x factor (the text's "kept to 16 bits"), in unsigned arithmetic, so a
// channel of any size wraps exactly as the small ones do and never overflows.
constexpr uint16_t keptTo16Bits(int32_t value, uint32_t factor) noexcept { return uint16_t(uint32_t(value) * factor); }

}  // namespace checked
