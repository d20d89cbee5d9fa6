// The four directional smoothing filters: eight in-place sweeps of a pair rule that writes only
// the neighbour N of each pixel P.
#include <cstdlib>

#include "imaging/own_filters.h"
#include "support/fixed_point.h"

namespace ownfilters {
namespace {

// mix(n, p, t) = (((t n) >> 8) + ((p (65535 - t)) >> 8)) >> 8. The two ends are exact: t = 65535
// keeps n and t = 0 copies p (the shifts alone would take one off either).
inline int32_t mix(uint32_t n, uint32_t p, uint32_t t) {
    if (t >= 65535u) return int32_t(n);
    if (t == 0) return int32_t(p);
    const uint32_t v = mixTwo16(n, t, p, 65535u - t);
    return v > 255 ? 255 : int32_t(v);
}

// Turns a 0..1 slider into the 0..65535 weight that mix() takes, cut at both ends: 0.5 gives
// 32767, and anything from 1.0 up gives 65535, the value at which N is kept exactly.
inline uint32_t weightOf(double slider) {
    const double v = slider * 65535.0;
    return v <= 0.0 ? 0u : v >= 65535.0 ? 65535u : uint32_t(int32_t(v));
}

}  // namespace

// Pulls N towards P with a weight picked by which of the two is brighter. The weight is the share
// N keeps, so a slider at 1 leaves N alone and one at 0 copies P. N is often the P of the next
// step, so a change is carried along the sweep.
void valueBlur(FilterParams &p) {
    const uint32_t t1 = weightOf(p.slider1), t2 = weightOf(p.slider2);
    runDirectionalPasses(p, [&](const PassStep &s) {
        if (!inside(p, s.x, s.y) || !inside(p, s.nx, s.ny)) return;
        const uint8_t *pp = readPixel(p, s.x, s.y);
        uint8_t *n = writePixel(p, s.nx, s.ny);
        const int32_t lp = lum(pp), ln = lum(n);
        // Pairs of equal luminance are left alone even when their colours differ.
        if (lp == ln) return;
        const uint32_t t = lp > ln ? t1 : t2;
        for (int c = 0; c < 4; ++c) n[c] = uint8_t(mix(n[c], pp[c], t));
    });
}

void noiseReduction(FilterParams &p) {
    // The strength becomes the share N keeps, and p itself holds the new value from here on:
    // strength 0 keeps N whole, strength 1 gives 0.5, roughly an even mix of N and P.
    p.slider1 = 1.0 - p.slider1 * 0.5;
    const int32_t threshold = int32_t(p.slider2 * 255.0);
    const uint32_t t = weightOf(p.slider1);
    runDirectionalPasses(p, [&](const PassStep &s) {
        if (!inside(p, s.x, s.y) || !inside(p, s.nx, s.ny)) return;
        const uint8_t *pp = readPixel(p, s.x, s.y);
        uint8_t *n = writePixel(p, s.nx, s.ny);
        // Only differences strictly below the threshold are smoothed, so edges survive; a
        // threshold of 0 changes nothing.
        if (std::abs(lum(pp) - lum(n)) >= threshold) return;
        for (int c = 0; c < 4; ++c) n[c] = uint8_t(mix(n[c], pp[c], t));
    });
}

void noiseReductionRGB(FilterParams &p) {
    p.slider1 = 1.0 - p.slider1 * 0.5;
    p.slider3 = 1.0 - p.slider3 * 0.5;
    p.slider5 = 1.0 - p.slider5 * 0.5;
    const int32_t threshold[3] = {int32_t(p.slider2 * 255.0), int32_t(p.slider4 * 255.0), int32_t(p.slider6 * 255.0)};
    const uint32_t weight[3] = {weightOf(p.slider1), weightOf(p.slider3), weightOf(p.slider5)};
    runDirectionalPasses(p, [&](const PassStep &s) {
        if (!inside(p, s.x, s.y) || !inside(p, s.nx, s.ny)) return;
        const uint8_t *pp = readPixel(p, s.x, s.y);
        uint8_t *n = writePixel(p, s.nx, s.ny);
        // Each colour channel has its own threshold and weight, so one may be smoothed while the
        // others stay. Alpha is not touched.
        for (int c = 0; c < 3; ++c)
            if (std::abs(pp[c] - n[c]) < threshold[c]) n[c] = uint8_t(mix(n[c], pp[c], weight[c]));
    });
}

void antiAlias(FilterParams &p) {
    // A higher slider means a lower limit: slider3 = 0.9 gives 25, so smaller steps in luminance
    // count as edges.
    const int32_t d = int32_t(255.0 * (1.0 - p.slider3));
    const int32_t cLimit = int32_t(255.0 * (1.0 - p.slider4));
    const double s1 = p.slider1, s2 = p.slider2;
    runDirectionalPasses(p, [&](const PassStep &s) {
        if (!inside(p, s.x, s.y) || !inside(p, s.nx, s.ny)) return;
        const uint8_t *pp = readPixel(p, s.x, s.y);
        uint8_t *n = writePixel(p, s.nx, s.ny);
        // Q is the diagonal pixel next to N. N is blended only if it stands out from P and Q lies
        // at least as far to P's side, which marks a stair step rather than a plain edge.
        const int32_t lp = lum(pp), ln = lum(n), lq = getLum(p, s.qx, s.qy);
        double keep;
        if (lp - ln > d && lp <= lq)
            keep = s1;
        else if (ln - lp > cLimit && lq <= lp)
            keep = s2;
        else
            return;
        // keep is N's share: with keep = 0.25, P = 200 and N = 100 the result is 150 + 25 = 175.
        for (int c = 0; c < 4; ++c) n[c] = uint8_t(saturate8(int64_t((1.0 - keep) * pp[c] + keep * n[c])));
    });
}

}  // namespace ownfilters
