// Mix modes: how a dab's paint meets the canvas under it. A pure function of its inputs, shared
// by the dab renderer and the blend-buffer mix. Integer fixed point throughout; floating point
// only for soft light.
#pragma once
#include <cmath>
#include <cstdint>

constexpr int32_t kMixPlain = 32;
constexpr int32_t kMixMultiply = 33;
constexpr int32_t kMixGreyHeight = 340;

struct MixSettings {
    int32_t mode = kMixPlain;
    int32_t amount = 0;  // 0..256
    int32_t keep = 256;  // 256 - amount
    int32_t shift = 0;   // bit count of the bit-reduce mode
    uint32_t banks[4][3] = {};
    uint32_t current[3] = {};  // the paint colour (duotone)
};

struct MixPixel {
    uint32_t r = 0, g = 0, b = 0, a = 0;
};

struct MixOutput {
    uint32_t r = 0, g = 0, b = 0, a = 0;
    MixPixel prepared;  // the destination as the composition used it (colour; alpha unchanged)
};

// Where a table mode takes its alpha from.
enum class MixAlpha : uint8_t { Paint, Destination, Mean };

// One entry of the table above 33: the per-channel result, whether it is mixed with the paint by
// the mix amount, and its alpha rule.
struct MixTableResult {
    int64_t c[3] = {};
    bool mixed = true;
    MixAlpha alpha = MixAlpha::Paint;
    bool greyHeight = false;
};

inline int64_t clampTo(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }
inline uint32_t clamp16(int64_t v) { return static_cast<uint32_t>(clampTo(v, 0, 65535)); }

// True for the numbers the table above 33 defines.
inline bool isTableMixMode(int32_t mode) {
    return (mode >= 34 && mode <= 48) || (mode >= 249 && mode <= 262) || mode == 295 || mode == kMixGreyHeight ||
           mode == 387 || mode == 388 || mode == 425;
}

#define POLLUX_MIX_INLINE inline __attribute__((always_inline))

// ---- Per-channel rules ----------------------------------------------------------------------

inline int64_t mixChannel(int32_t mode, int64_t d, int64_t p, int32_t shift) {
    switch (mode) {
        case 34: return 65535 - (((65535 - d) * (65535 - p)) >> 16);
        case 35: return d < p ? d : p;
        case 36: return d > p ? d : p;
        case 37: return d > p ? d - p : p - d;
        case 38: {
            const int64_t x = 65535 - d - p;
            return 65535 - (x < 0 ? -x : x);
        }
        case 39: return d + p - ((d * p) >> 15);
        case 40: return d < 32767 ? (d * p) >> 15 : 65535 - (((65535 - d) * (65535 - p)) >> 15);
        case 41: return p < 32767 ? (d * p) >> 15 : 65535 - (((65535 - d) * (65535 - p)) >> 15);
        case 42: {
            const float s = float(p) * (1.0f / 65535.0f);
            const float b = float(d) * (1.0f / 65535.0f);
            const float value = s < 0.5f ? b * (2.0f * s + b * (1.0f - 2.0f * s))
                                         : 2.0f * b * (1.0f - s) + std::sqrt(b) * (2.0f * s - 1.0f);
            return static_cast<int64_t>(value * 65535.0f);
        }
        case 43: return p >= 65535 ? 65535 : clampTo((d * 65536) / (65535 - p), 0, 65535);
        case 44: return p == 0 ? 0 : clampTo(65535 - ((65535 - d) * 65536) / p, 0, 65535);
        case 45: return p >= 65535 ? 65535 : clampTo((d * d) / (65535 - p), 0, 65535);
        case 46: return d >= 65535 ? 65535 : clampTo((p * p) / (65535 - d), 0, 65535);
        case 47: return d + p > 65535 ? 65535 : d + p;
        case 48: return d + p - 65535 < 0 ? 0 : d + p - 65535;
        case 261: return p < 10922 ? 0 : p < 32767 ? 21845 : p < 54613 ? 43690 : 65535;
        case 262: return p < 21845 ? 0 : p < 43690 ? 32767 : 65535;
        case 295: {
            const int32_t count = shift & 31;
            return int64_t((int32_t(p) >> count) << count);
        }
        default: return p;
    }
}

inline int64_t lumaOf(const int64_t c[3]) { return (3 * c[0] + 4 * c[1] + c[2]) >> 3; }

// The table above 33 for paint p and destination d (colours only). Modes the table does not
// list give the paint back, unmixed.
inline MixTableResult mixTable(int32_t mode, const int64_t p[3], const int64_t d[3], const MixSettings &s) {
    MixTableResult out;
    const int64_t m = (p[0] + p[1] + p[2]) / 3;
    auto take = [&](const int64_t *from) {
        for (int k = 0; k < 3; ++k) out.c[k] = from[k];
    };
    auto bank = [&](int32_t index) {
        for (int k = 0; k < 3; ++k) out.c[k] = s.banks[index][k];
    };
    auto keepDestination = [&] {
        take(d);
        out.mixed = false;
        out.alpha = MixAlpha::Destination;
    };
    switch (mode) {
        case 249: bank(m < 32767 ? 0 : 1); break;
        case 250: bank(m < 21845 ? 0 : m < 43690 ? 1 : 2); break;
        case 251: bank(m < 16383 ? 0 : m < 32767 ? 1 : m < 49151 ? 2 : 3); break;
        case 252:
            if (m < 32767) {
                const int64_t k = (2 * m) >> 8;
                for (int c = 0; c < 3; ++c) out.c[c] = (int64_t(s.banks[0][c]) * (256 - k) + int64_t(s.banks[1][c]) * k) >> 8;
            } else {
                const int64_t k = (2 * m - 65534) >> 8;
                for (int c = 0; c < 3; ++c) out.c[c] = (int64_t(s.banks[1][c]) * (256 - k) + int64_t(s.banks[2][c]) * k) >> 8;
            }
            break;
        case 253:
            if (m < 32767) bank(0); else take(d);
            break;
        case 254:
            if (m <= 32767) take(d); else bank(0);
            break;
        case 255:
            if (m < 20479) bank(0); else if (m <= 49151) take(p); else bank(1);
            break;
        case 256:
            if (m >= 20479) take(p); else keepDestination();
            break;
        case 257:
            if (m <= 49151) take(p); else keepDestination();
            break;
        case 258:
            if (m < 20479 || m > 49151) keepDestination(); else take(p);
            break;
        case 259:
            if (m > 12287) keepDestination(); else bank(0);
            break;
        case 260:
            if (m >= 57343) bank(0); else keepDestination();
            break;
        case 295:
            for (int k = 0; k < 3; ++k) out.c[k] = mixChannel(mode, d[k], p[k], s.shift);
            out.mixed = false;
            break;
        case kMixGreyHeight:
            for (int k = 0; k < 3; ++k) out.c[k] = 32767;
            out.mixed = false;
            out.alpha = MixAlpha::Mean;
            out.greyHeight = true;
            break;
        case 387:
            if (lumaOf(d) < lumaOf(p)) take(d); else take(p);
            break;
        case 388:
            if (lumaOf(d) > lumaOf(p)) take(d); else take(p);
            break;
        case 425:
            if (m < 32767) {
                const int64_t k = (2 * m) >> 8;
                for (int c = 0; c < 3; ++c) out.c[c] = (int64_t(s.current[c]) * k) >> 8;
            } else {
                const int64_t k = (2 * m - 65536) >> 8;  // -1 at m = 32767 (arithmetic shift)
                for (int c = 0; c < 3; ++c) out.c[c] = (int64_t(s.current[c]) * (256 - k) + 65535 * k) >> 8;
            }
            break;
        default:
            if (isTableMixMode(mode)) {
                for (int k = 0; k < 3; ++k) out.c[k] = mixChannel(mode, d[k], p[k], s.shift);
            } else {
                take(p);
                out.mixed = false;
            }
            break;
    }
    return out;
}

// ---- The two composition paths of a dab -----------------------------------------------------

// (x x 65536) / divisor in unsigned 32-bit arithmetic (x below 65536, divisor 1..65535), from a
// floating-point estimate corrected to the exact quotient: one division a pixel instead of three.
inline uint32_t quotientTimes65536(uint32_t x, uint32_t divisor, double reciprocal) {
    const uint64_t n = uint64_t(x) << 16;
    uint64_t q = static_cast<uint64_t>(static_cast<int64_t>(double(x) * reciprocal));
    if (q * divisor > n) --q;
    else if ((q + 1) * divisor <= n) ++q;
    return static_cast<uint32_t>(q);
}

// Modes 33 and below: plain paint (32) over the destination, or multiply (33 and below 32).
POLLUX_MIX_INLINE MixOutput composeLowModes(const MixPixel &p, const MixPixel &d, uint32_t cov, bool blending, bool erasing,
                                 int32_t mode) {
    MixOutput o;
    o.prepared = d;
    if (d.a == 0) {
        o.r = p.r, o.g = p.g, o.b = p.b;
        o.a = (cov * p.a) >> 16;
        o.prepared.r = o.prepared.g = o.prepared.b = 0;
        return o;
    }
    const uint32_t pc[3] = {p.r, p.g, p.b}, dc[3] = {d.r, d.g, d.b};
    uint32_t oc[3] = {d.r, d.g, d.b};
    if (blending && mode == kMixPlain) {
        o.a = ((((65536 - cov) * d.a) >> 8) + ((cov * p.a) >> 8)) >> 8;
        if (p.a != 0)
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) oc[k] = ((((65536 - cov) * dc[k]) >> 8) + ((cov * pc[k]) >> 8)) >> 8;
    } else if (erasing) {
        o.a = ((65535 - cov) * d.a) >> 16;
    } else if (mode == kMixPlain) {
        const uint32_t a = (cov * p.a) >> 16;
        o.a = (((65535 - d.a) * a) >> 16) + d.a;
        uint32_t x[3];
#pragma GCC unroll 3
        for (int k = 0; k < 3; ++k) {
            const uint32_t s = (a * pc[k]) >> 16;
            const uint32_t e = (dc[k] * d.a) >> 16;
            x[k] = (((65535 - a) * e) >> 16) + s;  // below 65535
        }
        // The common alphas divide by a constant: over an opaque pixel oA is 65535, where x x 65536 /
        // 65535 is x + x / 65535 exactly; a pixel once painted at full coverage has alpha 65534, and
        // stays there (a is at most 65534).
        if (o.a == 65535) {
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) oc[k] = x[k] + x[k] / 65535;
        } else if (o.a == 65534) {
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) oc[k] = uint32_t((uint64_t(x[k]) << 16) / 65534u);
        } else {
            const double reciprocal = 65536.0 / double(o.a);
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) oc[k] = quotientTimes65536(x[k], o.a, reciprocal);
        }
    } else {
        const uint32_t a = (cov * p.a) / 65535;
        o.a = ((65535 - d.a) * a) / 65535 + d.a;
        for (int k = 0; k < 3; ++k) {
            const uint32_t s = (a * pc[k]) >> 16;
            const uint32_t e = (dc[k] * d.a) >> 16;
            const uint64_t sum = ((65535 - a) * e) / 65535 + ((65535 - d.a) * s) / 65535 + (e * s) / 65535;
            oc[k] = static_cast<uint32_t>(clampTo(int64_t((sum * 65535) / o.a), 0, 65535));
        }
    }
    o.r = clamp16(oc[0]), o.g = clamp16(oc[1]), o.b = clamp16(oc[2]);
    o.a = clamp16(o.a);
    return o;
}

// Modes above 33: the destination is first pulled toward the paint where it is not opaque, then
// the table gives the result, mixed with the paint by the mix amount and laid on by coverage.
POLLUX_MIX_INLINE MixOutput composeTableModes(const MixPixel &p, const MixPixel &d, uint32_t cov, bool erasing,
                                   const MixSettings &s) {
    MixOutput o;
    const int64_t u = (int64_t(65535 - d.a) * cov) >> 16;
    int64_t dc[3] = {d.r, d.g, d.b};
    const int64_t pc[3] = {p.r, p.g, p.b};
    if (d.a == 0) {
        for (int k = 0; k < 3; ++k) dc[k] = pc[k];
    } else if (d.a < 65535) {
        const int64_t f = 3 * u < 65535 ? 3 * u : 65535;
        for (int k = 0; k < 3; ++k) dc[k] = ((((65535 - f) * dc[k]) >> 8) + ((f * pc[k]) >> 8)) >> 8;
    }
    const int64_t pA = erasing ? 0 : p.a;
    int64_t oA = pA;
    MixTableResult t = mixTable(s.mode, pc, dc, s);
    // The caller's pick-up reads the destination as prepared here, before grey height replaces it.
    o.prepared = {static_cast<uint32_t>(clampTo(dc[0], 0, 65535)), static_cast<uint32_t>(clampTo(dc[1], 0, 65535)),
                  static_cast<uint32_t>(clampTo(dc[2], 0, 65535)), d.a};
    if (t.greyHeight)
        for (int k = 0; k < 3; ++k) dc[k] = 32767;
    if (t.alpha == MixAlpha::Destination) oA = d.a;
    if (t.alpha == MixAlpha::Mean) oA = (pc[0] + pc[1] + pc[2]) / 3;
    int64_t oc[3];
    for (int k = 0; k < 3; ++k) {
        int64_t v = t.c[k];
        if (t.mixed) v = (((int64_t(s.keep) * pc[k]) >> 4) + ((int64_t(s.amount) * v) >> 4)) >> 4;
        oc[k] = clampTo(v, 0, 65535);
    }
    if (cov < 65535) {
        for (int k = 0; k < 3; ++k)
            oc[k] = clampTo(((((oc[k] * cov) >> 8) + ((int64_t(65536 - cov) * dc[k]) >> 8)) >> 8) + 1, 0, 65535);
        oA = (((clampTo(oA, 0, 65535) * cov) >> 8) + ((int64_t(65536 - cov) * d.a) >> 8)) >> 8;
    }
    o.r = clamp16(oc[0]), o.g = clamp16(oc[1]), o.b = clamp16(oc[2]);
    o.a = clamp16(oA);
    return o;
}

// The composition of one dab pixel: paint p over destination d (all 0 outside the canvas) at
// coverage cov (0..65535). Numbers above 33 the table does not list paint like 32.
POLLUX_MIX_INLINE MixOutput composeMix(const MixPixel &p, const MixPixel &d, uint32_t cov, bool blending, bool erasing,
                            const MixSettings &s) {
    if (s.mode > kMixMultiply && isTableMixMode(s.mode)) return composeTableModes(p, d, cov, erasing, s);
    const int32_t mode = s.mode > kMixMultiply ? kMixPlain : s.mode;
    return composeLowModes(p, d, cov, blending, erasing, mode);
}

// ---- The blend-buffer mix -------------------------------------------------------------------

// The mode result of the blend-buffer mix: the buffer b in the role of the paint and the canvas
// source in the role of the destination, neither mixed by amount nor laid on by coverage. 32 and
// unlisted numbers keep b, 33 multiplies, grey height gives 32767 with the mean as alpha.
inline MixPixel blendBufferModeResult(const MixPixel &b, const MixPixel &source, const MixSettings &s) {
    const int64_t p[3] = {b.r, b.g, b.b}, d[3] = {source.r, source.g, source.b};
    if (s.mode == kMixMultiply)
        return {uint32_t((d[0] * p[0]) >> 16), uint32_t((d[1] * p[1]) >> 16), uint32_t((d[2] * p[2]) >> 16), b.a};
    if (s.mode <= kMixMultiply || !isTableMixMode(s.mode)) return b;
    const MixTableResult t = mixTable(s.mode, p, d, s);
    MixPixel out{clamp16(t.c[0]), clamp16(t.c[1]), clamp16(t.c[2]), b.a};
    if (t.alpha == MixAlpha::Destination) out.a = source.a;
    if (t.alpha == MixAlpha::Mean) out.a = uint32_t((p[0] + p[1] + p[2]) / 3);
    return out;
}
