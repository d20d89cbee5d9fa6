/*
 * Warps by looking backwards: each target pixel inside a disc around (x2, y2) finds the source
 * spot that should land on it and blends the four pixels there. Rows are first copied whole, so
 * pixels outside the disc need no more work. Each row reads only source and writes only its own
 * part of target, so rows can run in any order.
 */
#include "platform/push_warp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "support/parallel_rows.h"

namespace platform {

bool pushWarpRGBA32(const uint8_t *source, uint8_t *target, int32_t width, int32_t height, int32_t x1, int32_t y1,
                    int32_t x2, int32_t y2) {
    if (!source || !target || source == target || width <= 0 || height <= 0) return false;
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const double reach = std::max(8.0, 2.0 * std::hypot(dx, dy));
    const size_t rowBytes = size_t(width) * 4;
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        const uint8_t *in = source + size_t(y) * rowBytes;
        uint8_t *out = target + size_t(y) * rowBytes;
        std::memcpy(out, in, rowBytes);
        const double ry = (double(y) - y2) / reach;  // in double: y2 may be any int32
        if (std::fabs(ry) >= 1.0) return;
        for (int32_t x = 0; x < width; ++x) {
            const double rx = (double(x) - x2) / reach;
            const double r2 = rx * rx + ry * ry;
            if (r2 >= 1.0) continue;
            // Full push at the target point, none at the reach; smooth at both ends.
            const double falloff = (1.0 - r2) * (1.0 - r2);
            // With a push from (0, 0) to (10, 0) the reach is 20. The pixel at x = 20 in row 0 has
            // r2 = 0.25 and falloff 0.5625, so it samples x = 14.375.
            const double sx = std::clamp(x - dx * falloff, 0.0, double(width - 1));
            const double sy = std::clamp(y - dy * falloff, 0.0, double(height - 1));
            const int32_t ix = int32_t(sx), iy = int32_t(sy);
            // At the last column or row the neighbour is the pixel itself, which keeps the reads
            // inside the picture.
            const int32_t jx = std::min(ix + 1, width - 1), jy = std::min(iy + 1, height - 1);
            const double fx = sx - ix, fy = sy - iy;
            const uint8_t *a = source + size_t(iy) * rowBytes + size_t(ix) * 4;
            const uint8_t *b = source + size_t(iy) * rowBytes + size_t(jx) * 4;
            const uint8_t *c = source + size_t(jy) * rowBytes + size_t(ix) * 4;
            const uint8_t *d = source + size_t(jy) * rowBytes + size_t(jx) * 4;
            for (int k = 0; k < 4; ++k) {
                const double top = a[k] + (b[k] - a[k]) * fx, bottom = c[k] + (d[k] - c[k]) * fx;
                // A blend of bytes stays within 0 to 255, so no clamp is needed.
                out[size_t(x) * 4 + k] = uint8_t(std::lround(top + (bottom - top) * fy));
            }
        }
    });
    return true;
}

}  // namespace platform
