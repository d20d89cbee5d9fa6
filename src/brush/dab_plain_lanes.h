// The SSE2 lanes of the plain-paint row loop: two pixels at a time as 16-bit lanes, with the exact
// division by the output alpha. A header of its own so that tests can check the division claim
// over every input it covers.
#pragma once
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "brush/dab_context.h"

// What stays fixed over the rows of a plain dab.
struct PlainPaint {
    MixPixel colour;
    DabWriteRules write;
};

#if defined(__SSE2__)
// Two neighbouring pixels at once, as 16-bit lanes (r, g, b, a, r, g, b, a). Every product of the
// composition is 16 x 16 bits shifted right by 16, which is what _mm_mulhi_epu16 gives. Two output
// alphas need no division: 65535 (the quotient x x 65536 / 65535 is x, as x is below 65535) and
// 65534, the alpha of every pixel once painted at full coverage (x x 65536 / 65534 is
// x + (x + 1) >> 15 for x up to 65534, counting the clamp of 65536 at x = 65534). Other alphas
// divide in double precision: trunc(x x (65536 / oA) + 2^-18), limited to 65535, is the exact
// truncated quotient for every x below 65535 and oA from 1 to 65535 (checked over all of them).
struct PlainLanes {
    explicit PlainLanes(const PlainPaint &q)
        : paint(_mm_setr_epi16(int16_t(q.colour.r), int16_t(q.colour.g), int16_t(q.colour.b), int16_t(q.colour.a),
                               int16_t(q.colour.r), int16_t(q.colour.g), int16_t(q.colour.b), int16_t(q.colour.a))),
          paintAlpha(_mm_set1_epi16(int16_t(q.colour.a))),
          level(_mm_set1_epi16(int16_t(clamp16(q.write.alphaLevel)))),
          colourLanes(q.write.colorLocked ? _mm_setzero_si128() : _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0)),
          alphaLanes(q.write.alphaWritable ? _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1) : _mm_setzero_si128()),
          useLevel(q.write.alphaLevel > 0), blobLocked(q.write.blobLocked), capByMask(q.write.capByMask) {}
    __m128i paint, paintAlpha, level, colourLanes, alphaLanes;
    bool useLevel, blobLocked, capByMask;
};

// (v0 four times, v1 four times).
POLLUX_MIX_INLINE __m128i spreadPair(uint16_t v0, uint16_t v1) {
    const __m128i v = _mm_cvtsi32_si128(int32_t(uint32_t(v0) | (uint32_t(v1) << 16)));
    const __m128i doubled = _mm_unpacklo_epi16(v, v);
    return _mm_unpacklo_epi32(doubled, doubled);
}

POLLUX_MIX_INLINE __m128i select16(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// trunc(x x reciprocal + 2^-18) limited to 65535, for the low two 32-bit lanes of x.
POLLUX_MIX_INLINE __m128i quotientLanes(__m128i x, __m128d reciprocal) {
    const __m128d q = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(x), reciprocal), _mm_set1_pd(0x1p-18));
    return _mm_cvttpd_epi32(_mm_min_pd(q, _mm_set1_pd(65535.0)));
}

// x x 65536 / oA for the 16-bit lanes of x, oA being each pixel's output alpha (all four lanes).
POLLUX_MIX_INLINE __m128i dividedLanes(__m128i x, __m128i oA) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i x0 = _mm_unpacklo_epi16(x, zero), x1 = _mm_unpackhi_epi16(x, zero);
    const __m128i alphas = _mm_unpacklo_epi32(_mm_unpacklo_epi16(oA, zero), _mm_unpackhi_epi16(oA, zero));
    const __m128d divisor = _mm_max_pd(_mm_cvtepi32_pd(alphas), _mm_set1_pd(1.0));
    const __m128d reciprocal = _mm_div_pd(_mm_set1_pd(65536.0), divisor);
    const __m128d r0 = _mm_unpacklo_pd(reciprocal, reciprocal), r1 = _mm_unpackhi_pd(reciprocal, reciprocal);
    const __m128i q0 = _mm_unpacklo_epi64(quotientLanes(x0, r0), quotientLanes(_mm_srli_si128(x0, 8), r0));
    const __m128i q1 = _mm_unpacklo_epi64(quotientLanes(x1, r1), quotientLanes(_mm_srli_si128(x1, 8), r1));
    // 0..65535 into unsigned 16-bit lanes through the signed saturating pack.
    const __m128i bias32 = _mm_set1_epi32(32768);
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(q0, bias32), _mm_sub_epi32(q1, bias32));
    return _mm_xor_si128(packed, _mm_set1_epi16(-32768));
}
#endif
