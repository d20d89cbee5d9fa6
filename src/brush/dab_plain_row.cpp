// The plain-paint row loop of a dab, two pixels at a time where SSE2 is there.
#include <algorithm>

#include "brush/dab_context.h"
#include "brush/dab_plain_lanes.h"

namespace {

// Plain paint: the dab colour laid on with mode 32, neither blended nor erased, unrotated, without
// texture or pixel variation. Off the canvas such a pixel changes nothing (no pick-up, no write),
// so the row and its columns are first limited to the canvas. Same arithmetic as the general loop.

// One covered pixel of a plain dab (cov 1..65535; cap the mask level, or 65535).
inline void plainPixel(Pixel64 &target, uint32_t cov, int64_t cap, const PlainPaint &q) {
    const MixPixel d{target.r, target.g, target.b, target.a};
    const MixOutput o = composeLowModes(q.colour, d, cov, false, false, kMixPlain);
    writePainted(target, o, d.a, q.write, cap);
}

#if defined(__SSE2__)
// Pixels `pair` and `pair + 1` with coverages cov0, cov1 (0: untouched) and mask caps cap0, cap1.
POLLUX_MIX_INLINE void plainPair(Pixel64 *pair, uint16_t cov0, uint16_t cov1, uint16_t cap0, uint16_t cap1,
                                 const PlainLanes &v) {
    const __m128i ones = _mm_set1_epi16(-1), zero = _mm_setzero_si128();
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pair));
    const __m128i cov = spreadPair(cov0, cov1);
    const __m128i a = _mm_mulhi_epu16(cov, v.paintAlpha);
    const __m128i dA = _mm_shufflehi_epi16(_mm_shufflelo_epi16(d, 0xFF), 0xFF);
    const __m128i s = _mm_mulhi_epu16(a, v.paint);
    const __m128i e = _mm_mulhi_epu16(d, dA);
    const __m128i x = _mm_add_epi16(_mm_mulhi_epu16(_mm_xor_si128(a, ones), e), s);
    const __m128i oA = _mm_add_epi16(_mm_mulhi_epu16(_mm_xor_si128(dA, ones), a), dA);
    const __m128i clear = _mm_cmpeq_epi16(dA, zero);
    const __m128i full = _mm_cmpeq_epi16(oA, ones);
    const __m128i nearly = _mm_cmpeq_epi16(oA, _mm_set1_epi16(-2));
    const __m128i covered = _mm_xor_si128(_mm_cmpeq_epi16(cov, zero), ones);

    __m128i over = select16(full, x, _mm_add_epi16(x, _mm_srli_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), 15)));
    const __m128i divides = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(clear, full), nearly), covered);
    if (_mm_movemask_epi8(divides) != 0) over = select16(divides, dividedLanes(x, oA), over);
    const __m128i colour = select16(clear, v.paint, over);
    const __m128i outAlpha = select16(clear, a, oA);
    __m128i alpha = v.useLevel ? v.level : outAlpha;
    if (v.capByMask) {
        const __m128i cap = spreadPair(cap0, cap1);
        alpha = _mm_sub_epi16(alpha, _mm_subs_epu16(alpha, cap));  // min(alpha, cap)
    }
    __m128i alphaLanes = v.alphaLanes;
    if (v.blobLocked) {
        // Both alphas above 8191, that is with a bit at 8192 or higher.
        const __m128i low = _mm_or_si128(_mm_cmpeq_epi16(_mm_srli_epi16(dA, 13), zero),
                                         _mm_cmpeq_epi16(_mm_srli_epi16(outAlpha, 13), zero));
        alphaLanes = _mm_andnot_si128(low, alphaLanes);
    }
    const __m128i alphaLane = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i computed = select16(alphaLane, alpha, colour);
    const __m128i write = _mm_and_si128(_mm_or_si128(v.colourLanes, alphaLanes), covered);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(pair), select16(write, computed, d));
}
#endif

// The coverage of n pixels of a plain row (0: skipped) and the mask's alpha cap of each (65535
// without one). levels is the mask at the first pixel.
template <bool Grit, bool Mask>
void fillPlainCoverage(const DabContext &dab, const int32_t *columns, const uint16_t *shape, const uint8_t *grit,
                       const uint16_t *levels, int32_t n, uint16_t *coverage, uint16_t *caps) {
    const bool reduceAlpha = dab.reduceAlpha, solid = dab.solid, direct = dab.direct;
    const int64_t alpha128 = dab.alpha128;
    const int32_t density = dab.density;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = columns[i];
        int64_t cov = shape[c];
        if (Grit && grit[c] > density) cov = 0;
        if (reduceAlpha) cov = clamp16Signed((cov * alpha128) >> 7);
        int64_t cap = 65535;
        if (Mask) {
            const int64_t level = levels[i];
            if (direct) {
                if (level < 65535) cov = mulShift16Floor(level, cov);
            } else {
                cap = level;
            }
        }
        if (solid && cov != 0) cov = 65535;
        coverage[i] = uint16_t(cov);
        caps[i] = uint16_t(cap);
    }
}

template <bool Grit, bool Mask>
void renderPlainRow(const DabContext &dab, int32_t y) {
    if (y < 0 || y >= dab.height) return;
    const int32_t j = y - dab.top;
    const int32_t x0 = std::max(dab.left, 0), x1 = std::min(dab.right, dab.width);
    if (x0 >= x1) return;
    const int32_t n = x1 - x0;
    const int64_t tipRow = int64_t(dab.scale[j]) * dab.tipRowLength;
    const uint16_t *shape = dab.shape + tipRow;
    const uint8_t *grit = Grit ? dab.grit + tipRow : nullptr;
    const uint16_t *mask = Mask ? dab.mask + int64_t(y) * dab.canvasWidth : nullptr;
    const int32_t *columns = dab.scale + (x0 - dab.left);
    Pixel64 *destRow = dab.dest + int64_t(y) * dab.destStride;
    const bool reduceAlpha = dab.reduceAlpha, solid = dab.solid, direct = dab.direct;
    const PlainPaint q{dab.colour, dab.write};

    // The next row lies a canvas row further on, on pages of its own: ask for its pixels (and mask
    // levels) while this row is worked on.
    if (dab.prefetchRows > 0 && y + dab.prefetchRows < std::min(dab.bottom, dab.height)) {
        const int64_t ahead = int64_t(dab.prefetchRows);
        const char *pixels = reinterpret_cast<const char *>(destRow + ahead * dab.destStride + x0);
        const char *pixelsEnd = reinterpret_cast<const char *>(destRow + ahead * dab.destStride + x1);
        for (const char *at = pixels; at < pixelsEnd; at += 64) __builtin_prefetch(at, 1);
        if (Mask) {
            const char *levels = reinterpret_cast<const char *>(mask + ahead * dab.canvasWidth + x0);
            const char *levelsEnd = reinterpret_cast<const char *>(mask + ahead * dab.canvasWidth + x1);
            for (const char *at = levels; at < levelsEnd; at += 64) __builtin_prefetch(at, 0);
        }
    }

    // Coverage of the row's pixels (0: the pixel is skipped) and the mask's alpha caps. An unscaled
    // tip that nothing else weighs is its own coverage, and the mask row its own caps.
    uint16_t coverageRow[kScaleTableSize], capsRow[kScaleTableSize];
    const uint16_t *coverage = coverageRow, *caps = capsRow;
    if (dab.straightColumns && !Grit && !reduceAlpha && !solid && !(Mask && direct)) {
        coverage = shape + columns[0];
        caps = Mask ? mask + x0 : coverage;  // without a mask the caps go unused
    } else {
        fillPlainCoverage<Grit, Mask>(dab, columns, shape, grit, mask + (Mask ? x0 : 0), n, coverageRow, capsRow);
    }

    Pixel64 *row = destRow + x0;
    int32_t i = 0;
#if defined(__SSE2__)
    const PlainLanes lanes(q);
    for (; i + 2 <= n; i += 2)
        if ((coverage[i] | coverage[i + 1]) != 0)
            plainPair(row + i, coverage[i], coverage[i + 1], caps[i], caps[i + 1], lanes);
#endif
    for (; i < n; ++i)
        if (coverage[i] != 0) plainPixel(row[i], coverage[i], caps[i], q);
}

}  // namespace

RowRenderer plainRowRenderer(bool grit, bool mask) {
    if (grit) return mask ? renderPlainRow<true, true> : renderPlainRow<true, false>;
    return mask ? renderPlainRow<false, true> : renderPlainRow<false, false>;
}
