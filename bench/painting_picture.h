// Pictures the benches run on. A painting-like RGBA picture: smooth colour fields, a few thousand
// soft strokes of many colours over them, and a fine grain, opaque. A gradient one: smooth
// gradients with a little noise and a transparent band.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// side x side RGBA into p: gradients of a 16-pixel step with noise in blue, the left eighth
// transparent.
inline void fillGradientPicture(uint8_t *p, int32_t side) {
    uint32_t seed = 1;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            uint8_t *q = &p[(size_t(y) * size_t(side) + size_t(x)) * 4];
            seed = seed * 214013u + 2531011u;
            q[0] = uint8_t(x >> 4), q[1] = uint8_t(y >> 4), q[2] = uint8_t((x + y) >> 5) ^ uint8_t(seed >> 28);
            q[3] = uint8_t(x < side / 8 ? 0 : 255);
        }
}

inline std::vector<uint8_t> paintingLike(int32_t side, int32_t channels) {
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 214013u + 2531011u) >> 16 & 0x7FFF; };
    std::vector<float> rgb(size_t(side) * side * 3);
    // Colour fields: a coarse grid of colours, interpolated smoothly.
    const int32_t cell = 512, grid = side / cell + 2;
    std::vector<float> nodes(size_t(grid) * grid * 3);
    for (float &v : nodes) v = float(40 + next() % 180);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const float fx = float(x) / cell, fy = float(y) / cell;
            const int32_t ix = int32_t(fx), iy = int32_t(fy);
            float tx = fx - ix, ty = fy - iy;
            tx = tx * tx * (3 - 2 * tx), ty = ty * ty * (3 - 2 * ty);
            for (int c = 0; c < 3; ++c) {
                auto n = [&](int32_t gx, int32_t gy) { return nodes[(size_t(gy) * grid + gx) * 3 + c]; };
                const float top = n(ix, iy) + (n(ix + 1, iy) - n(ix, iy)) * tx;
                const float bottom = n(ix, iy + 1) + (n(ix + 1, iy + 1) - n(ix, iy + 1)) * tx;
                rgb[(size_t(y) * side + x) * 3 + c] = top + (bottom - top) * ty;
            }
        }
    // Strokes: capsules with a soft edge, each a colour of its own.
    for (int s = 0; s < 2500; ++s) {
        const float x0 = float(next() % side), y0 = float(next() % side);
        const float angle = float(next()) / 32768.0f * 6.2831853f, length = float(20 + next() % 300);
        const float x1 = x0 + std::cos(angle) * length, y1 = y0 + std::sin(angle) * length;
        const float radius = float(4 + next() % 40), opacity = 0.3f + float(next() % 70) / 100.0f;
        const float colour[3] = {float(next() % 256), float(next() % 256), float(next() % 256)};
        const int32_t left = std::max(0, int32_t(std::min(x0, x1) - radius)),
                      right = std::min(side - 1, int32_t(std::max(x0, x1) + radius));
        const int32_t top = std::max(0, int32_t(std::min(y0, y1) - radius)),
                      bottom = std::min(side - 1, int32_t(std::max(y0, y1) + radius));
        const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
        for (int32_t y = top; y <= bottom; ++y)
            for (int32_t x = left; x <= right; ++x) {
                float t = ((x - x0) * dx + (y - y0) * dy) / len2;
                t = std::clamp(t, 0.0f, 1.0f);
                const float ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
                const float d = std::sqrt(ex * ex + ey * ey) / radius;
                if (d >= 1.0f) continue;
                const float a = opacity * (d < 0.7f ? 1.0f : (1.0f - d) / 0.3f);
                float *p = &rgb[(size_t(y) * side + x) * 3];
                for (int c = 0; c < 3; ++c) p[c] += (colour[c] - p[c]) * a;
            }
    }
    std::vector<uint8_t> out(size_t(side) * side * size_t(channels));
    for (size_t i = 0; i < size_t(side) * side; ++i) {
        for (int c = 0; c < 3; ++c) {
            const float grain = float(int32_t(next() % 7) - 3);
            out[i * channels + c] = uint8_t(std::clamp(rgb[i * 3 + c] + grain, 0.0f, 255.0f));
        }
        if (channels == 4) out[i * channels + 3] = 255;
    }
    return out;
}
