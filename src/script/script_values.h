// How numbers from a script become the engine's integers and channel bytes. Every conversion is
// defined for every double a script can pass: NaN reads as 0, and no value is cast out of range.
#pragma once
#include <cmath>
#include <cstdint>

namespace script {

// Truncation toward zero, held to the int32 range: coordinates, modes, opacities. 1e300 and +inf
// become INT32_MAX (outside any canvas), -inf INT32_MIN, NaN 0.
inline int32_t saturatingInt(double v) {
    if (v > -2147483648.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    if (v >= 2147483648.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return 0;  // NaN
}

// Truncation toward zero, then 32-bit two's complement: 4294967295 is -1, 2^32 is 0. The bit
// functions and the mask's low-16-bit store use it. NaN and infinities give 0.
inline int32_t wrappingInt(double v) {
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    if (!std::isfinite(v)) return 0;
    double m = std::fmod(std::trunc(v), 4294967296.0);  // exact for every finite double
    if (m < 0) m += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(m));
}

// v limited to lo..hi, NaN read as 0 first.
inline double clampReal(double v, double lo, double hi) {
    if (v != v) v = 0.0;
    return v < lo ? lo : (v > hi ? hi : v);
}

// A NaN read as 0 (for conversions that are otherwise left unclamped).
inline double nanAsZero(double v) { return v != v ? 0.0 : v; }

}  // namespace script
