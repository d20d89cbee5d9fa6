// Coverage of masked writes: how much of a new value reaches a pixel, 0..65535, from the brush
// texture and the selection mask, and the blend of a partial coverage. Shared by the masked
// transfers, mask operations, merges and dabs; all arithmetic is unsigned and truncating.
#pragma once
#include <cstdint>

#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/mask_plane.h"
#include "support/fixed_point.h"

constexpr uint32_t kFullCoverage = 65535;

// Two ways of weighing a write by texture and mask. The stepped way takes both in 1/256 steps,
// (u + 1) / 256 so that the top step is whole (the layer loads); the proportional way scales by the
// mask level exactly and floors the coverage at the texture (the masked alpha loads, host buffers).

// Stepped, texture: u = 2t; 0 gives nothing, below 255 scales by (u + 1) / 256, 255 and above
// (t >= 128) leaves the coverage.
inline uint32_t textureCoverageStepped(uint32_t cov, uint8_t t) {
    const uint32_t u = 2u * t;
    if (u == 0) return 0;
    if (u < 255) return scaleByByte(cov, u);
    return cov;
}

// Stepped, mask: h = m >> 8; 0 gives nothing, below 255 scales by (h + 1) / 256.
inline uint32_t maskCoverageStepped(uint32_t cov, uint16_t m) {
    const uint32_t h = narrow16(m);
    if (h == 0) return 0;
    if (h < 255) return scaleByByte(cov, h);
    return cov;
}

// Proportional, texture: u = 2t; below 255 the coverage becomes (u x 65535) >> 8.
inline uint32_t textureCoverageProportional(uint32_t cov, uint8_t t) {
    const uint32_t u = 2u * t;
    if (u < 255) return mulShift8(kFullCoverage, u);
    return cov;
}

// Proportional, mask: a level below 65535 scales by m / 65536.
inline uint32_t maskCoverageProportional(uint32_t cov, uint16_t m) {
    if (m < 65535) return mulShift16(m, cov);
    return cov;
}

// A partial coverage (0 < cov < 65535) of an 8-bit source s over a 16-bit destination d.
inline uint16_t blendPartialCoverage(uint32_t s, uint32_t d, uint32_t cov) {
    const uint32_t inv = kFullCoverage - cov;
    return uint16_t(mixTwo16(s << 8, cov, d, inv));
}

// One canvas row of the two planes: either pointer is null when that plane takes no part (or the
// row lies outside the canvas); columns at or beyond width are outside the planes and keep full
// coverage.
struct CoverageRow {
    const uint8_t *texture = nullptr;
    const uint16_t *mask = nullptr;
    int32_t width = 0;

    bool inside(int32_t x) const { return x >= 0 && x < width; }
};

inline uint32_t steppedCoverage(const CoverageRow &row, int32_t x) {
    uint32_t cov = kFullCoverage;
    if (!row.inside(x)) return cov;
    if (row.texture) cov = textureCoverageStepped(cov, row.texture[x]);
    if (row.mask) cov = maskCoverageStepped(cov, row.mask[x]);
    return cov;
}

inline uint32_t proportionalCoverage(const CoverageRow &row, int32_t x) {
    uint32_t cov = kFullCoverage;
    if (!row.inside(x)) return cov;
    if (row.texture) cov = textureCoverageProportional(cov, row.texture[x]);
    if (row.mask) cov = maskCoverageProportional(cov, row.mask[x]);
    return cov;
}

// The canvas-sized planes that weight masked writes: the texture while one exists, the mask
// levels while the mask is enabled.
struct CoveragePlanes {
    const uint8_t *texture = nullptr;
    const uint16_t *mask = nullptr;
    int32_t width = 0, height = 0;

    bool active() const { return texture || mask; }
    CoverageRow row(int32_t y) const {
        if (y < 0 || y >= height) return {};
        const int64_t offset = int64_t(y) * width;
        return {texture ? texture + offset : nullptr, mask ? mask + offset : nullptr, width};
    }
};

inline CoveragePlanes activeCoveragePlanes() {
    CoveragePlanes planes;
    planes.texture = layerTable().texture.get();
    planes.mask = maskPlane().enabled ? maskPlane().levels.get() : nullptr;
    planes.width = canvas().width;
    planes.height = canvas().height;
    return planes;
}

// The mask levels alone (no texture), while the mask is enabled.
inline CoveragePlanes activeMaskPlane() {
    CoveragePlanes planes = activeCoveragePlanes();
    planes.texture = nullptr;
    return planes;
}
