// Seeded smooth noise fields shared by the noise generators and the displacement transforms. Every
// value is a pure function of the coordinates and the seed.
#pragma once
#include <cmath>
#include <cstdint>

#include "platform/filters/filter_support.h"

namespace platform::filters::detail {

inline double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

// Gradient noise in about -1..1 with one gradient per lattice point.
inline double gradientNoise(double x, double y, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    const double tx = x - fx, ty = y - fy;
    auto corner = [&](int32_t cx, int32_t cy, double dx, double dy) {
        const uint32_t h = hash3(uint32_t(cx), uint32_t(cy), seed);
        const double a = double(h & 0xFFFF) * (6.283185307179586 / 65536.0);
        return std::cos(a) * dx + std::sin(a) * dy;
    };
    const double n00 = corner(ix, iy, tx, ty), n10 = corner(ix + 1, iy, tx - 1, ty);
    const double n01 = corner(ix, iy + 1, tx, ty - 1), n11 = corner(ix + 1, iy + 1, tx - 1, ty - 1);
    const double u = fade(tx), v = fade(ty);
    const double a = n00 + (n10 - n00) * u, b = n01 + (n11 - n01) * u;
    return (a + (b - a) * v) * 1.41421356;
}

// Value noise: one random level a lattice point, smoothly interpolated; about -1..1.
inline double valueNoise(double x, double y, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    auto level = [&](int32_t cx, int32_t cy) {
        return double(unit(hash3(uint32_t(cx), uint32_t(cy), seed))) * 2.0 - 1.0;
    };
    const double u = fade(x - fx), v = fade(y - fy);
    const double a = level(ix, iy) + (level(ix + 1, iy) - level(ix, iy)) * u;
    const double b = level(ix, iy + 1) + (level(ix + 1, iy + 1) - level(ix, iy + 1)) * u;
    return a + (b - a) * v;
}

// Sums octaves of gradient noise, each of twice the frequency and `persistence` times the weight
// of the one before; normalised back to about -1..1.
inline double fractalNoise(double x, double y, uint32_t seed, int32_t octaves, double persistence) {
    double sum = 0.0, weight = 1.0, total = 0.0, f = 1.0;
    for (int32_t o = 0; o < octaves; ++o) {
        sum += weight * gradientNoise(x * f, y * f, seed + uint32_t(o) * 1013u);
        total += weight;
        weight *= persistence;
        f *= 2.0;
    }
    return total > 0.0 ? sum / total : 0.0;
}

}  // namespace platform::filters::detail
