// Dabs: one stamp of the brush tip into the paint layer, the current layer or the mask plane.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "brush/blend_buffer.h"
#include "brush/dab_rows.h"
#include "brush/mix_modes.h"
#include "brush/tool_state.h"
#include "core/engine_state.h"
#include "support/parallel_rows.h"
#include "support/checked_numbers.h"
#include "core/pixel_transfer.h"
#include "core/random.h"
#include "history/undo_store.h"
#include "pollux.h"

namespace {
constexpr int32_t kGritMargin = 25;

// Everything a row of a dab reads, gathered once per dab on the caller's thread.
struct DabContext {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // the dab square, right and bottom exclusive
    bool clipped = false;
    int32_t width = 0, height = 0;  // the area the dab may write
    int32_t canvasWidth = 0;        // row length of mask and texture
    int32_t mbs = 0, bs = 0, half = 0;
    int32_t scale[kScaleTableSize];  // the first scaledSize entries are set for each dab
    bool straightColumns = false;    // scale[i] = i: tip rows are read as they lie
    const uint16_t *shape = nullptr;
    const uint8_t *grit = nullptr;  // current tile at the grit offset; null: grit off
    int32_t density = 0;
    bool reduceAlpha = false;
    int32_t alpha128 = 0;
    bool rotate = false;
    float sine = 0, cosine = 0;
    const uint8_t *texture = nullptr;
    const uint16_t *mask = nullptr;  // enabled mask, or null
    bool direct = false;
    bool solid = false;

    bool blending = false;
    uint16_t *blend = nullptr;  // selected blend buffer
    bool imageBrush = false;
    bool remix = false;
    int64_t blendStrength = 0, blendKeep = 0;
    int64_t primaryStrength = 0, primaryKeep = 0;
    int64_t primary[4] = {};  // primaryColorStrength x dab colour

    int32_t pixColorVary = 0, pixLumVary = 0;
    const uint8_t *colourBytes = nullptr;
    int64_t colourLength = 0;
    const uint8_t *lumBytes = nullptr;
    int64_t lumLength = 0;
    uint32_t rowSeed = 0;

    MixPixel colour;  // the dab colour
    MixSettings mix;
    bool erasing = false;

    Pixel64 *dest = nullptr;
    int32_t destStride = 0;  // pixels a row
    bool colorLocked = false;
    bool alphaWritable = false;
    bool blobLocked = false;
    int32_t alphaLevel = 0;
};

// A pseudo-random start below `limit` for the variation cursors of row j: a function of the
// dab's seed and the row only, so any number of threads gives the same rows.
inline int64_t rowCursor(uint32_t seed, int32_t j, uint32_t salt, int64_t limit) {
    if (limit <= 0) return 0;
    uint32_t s = seed ^ (uint32_t(j) * 2654435761u) ^ salt;
    s = s * 214013u + 2531011u;
    const uint32_t high = (s >> 16) & 0x7FFF;
    s = s * 214013u + 2531011u;
    const uint32_t low = (s >> 16) & 0x7FFF;
    return int64_t((high << 15) | low) % limit;
}

inline uint32_t addOffset(uint32_t v, int64_t off) { return clamp16(int64_t(v) + off); }

inline int64_t colourOffset(uint8_t b, int32_t range) { return (int64_t(range & -2) - 2 * int64_t(b % range)) * 128; }

// The lightness change of one channel for a variation byte.
inline uint32_t lightened(uint32_t v, uint8_t b, int32_t range) {
    const float f = float((128 - (range >> 1)) + (b % range)) * (1.0f / 256.0f);
    float result;
    if (f > 0.5f) {
        const float k = (f - 0.5f) * 2;
        result = float(v) + k * float(65535 - v);
    } else {
        const float k = (0.5f - f) * 2;
        result = float(v) - k * float(v);
    }
    return clamp16(int64_t(std::clamp(result, -1.0f, 70000.0f)));
}

// Tip row and column of dab pixel (i, j), turned when the brush rotates.
inline void tipPosition(const DabContext &k, int32_t i, int32_t j, int32_t &r, int32_t &c) {
    c = k.scale[i];
    r = k.scale[j];
    if (!k.rotate) return;
    const int32_t dx = c - k.half, dy = r - k.half;
    const int32_t rc = int32_t(float(dx) * k.cosine - float(dy) * k.sine) + k.half;
    const int32_t rr = int32_t(float(dx) * k.sine + float(dy) * k.cosine) + k.half;
    if (rc >= 0 && rc < k.bs && rr >= 0 && rr < k.bs) r = rr, c = rc;
}

// Steps 1-3 of a dab pixel: the coverage before texture and mask, or -1 when grit skips it.
inline int64_t tipCoverage(const DabContext &k, int32_t r, int32_t c) {
    const int64_t index = int64_t(r) * k.mbs + c;
    if (k.grit && k.grit[index] > k.density) return -1;
    const int64_t t = k.shape[index];
    return k.reduceAlpha ? clampTo((t * k.alpha128) >> 7, 0, 65535) : t;
}

void renderRow(const DabContext &k, int32_t y) {
    const int32_t j = y - k.top;
    int64_t colourCursor = 0, lumCursor = 0;
    if (k.colourBytes) colourCursor = rowCursor(k.rowSeed, j, 0x1234567u, std::min<int64_t>(k.mbs, k.colourLength));
    if (k.lumBytes) lumCursor = rowCursor(k.rowSeed, j, 0x7654321u, std::min<int64_t>(k.mbs, k.lumLength));
    const bool rowInside = y >= 0 && y < k.height;
    Pixel64 *destRow = rowInside ? k.dest + int64_t(y) * k.destStride : nullptr;
    for (int32_t x = k.left; x < k.right; ++x) {
        int32_t r, c;
        tipPosition(k, x - k.left, j, r, c);
        int64_t cov = tipCoverage(k, r, c);
        if (cov < 0) continue;
        const bool outside = k.clipped && (!rowInside || x < 0 || x >= k.width);
        int64_t cap = 65535;
        if (!outside) {
            const int64_t at = int64_t(y) * k.canvasWidth + x;
            if (k.texture) cov = (int64_t(k.texture[at]) * cov) >> 8;
            if (k.mask) {
                const int64_t level = k.mask[at];
                if (k.direct) {
                    if (level < 65535) cov = (level * cov) >> 16;
                } else {
                    cap = level;
                }
            }
        }
        if (cov == 0) continue;
        if (k.solid) cov = 65535;

        // Paint.
        MixPixel p;
        Pixel64 *pick = nullptr;
        const bool colourVary = k.colourBytes != nullptr;
        const bool lumVary = k.lumBytes != nullptr;
        const uint8_t colourByte = colourVary ? k.colourBytes[(colourCursor++) % k.colourLength] : 0;
        const uint8_t lumByte = lumVary ? k.lumBytes[(lumCursor++) % k.lumLength] : 0;
        if (k.blending) {
            pick = reinterpret_cast<Pixel64 *>(k.blend) + int64_t(r) * k.mbs + c;
            p = {pick->r, pick->g, pick->b, pick->a};
            if (k.imageBrush && p.a < 65535) {
                cov = (cov * p.a) >> 16;
                p.a = 65535;
                if (cov == 0) cov = 1;
            }
            if (colourVary) {
                const int64_t off = colourOffset(colourByte, k.pixColorVary);
                p.r = addOffset(p.r, off), p.g = addOffset(p.g, off), p.b = addOffset(p.b, off);
            }
            if (lumVary) {
                p.r = lightened(p.r, lumByte, k.pixLumVary);
                p.g = lightened(p.g, lumByte, k.pixLumVary);
                p.b = lightened(p.b, lumByte, k.pixLumVary);
            }
            if (k.primaryStrength != 0) {
                uint32_t *channel[4] = {&p.r, &p.g, &p.b, &p.a};
                for (int i = 0; i < 4; ++i) *channel[i] = clamp16((*channel[i] * k.primaryKeep + k.primary[i]) >> 8);
            }
        } else {
            p = k.colour;
            if (colourVary) {
                const int64_t off = colourOffset(colourByte, k.pixColorVary);
                p = {addOffset(p.r, off), addOffset(p.g, off), addOffset(p.b, off), addOffset(p.a, off)};
            }
            if (lumVary) {
                p.r = lightened(k.colour.r, lumByte, k.pixLumVary);
                p.g = lightened(k.colour.g, lumByte, k.pixLumVary);
                p.b = lightened(k.colour.b, lumByte, k.pixLumVary);
            }
        }

        // Composition.
        Pixel64 *target = outside ? nullptr : destRow + x;
        const MixPixel d = target ? MixPixel{target->r, target->g, target->b, target->a} : MixPixel{};
        const MixOutput o = composeMix(p, d, uint32_t(cov), k.blending, k.erasing, k.mix);

        // Pick-up.
        if (pick && k.remix) {
            const MixPixel &pd = o.prepared;
            if (p.a == 0) {
                *pick = {uint16_t(pd.r), uint16_t(pd.g), uint16_t(pd.b), uint16_t(clamp16((int64_t(d.a) * k.blendKeep) >> 8))};
            } else if (d.a == 0) {
                *pick = {uint16_t(p.r), uint16_t(p.g), uint16_t(p.b), uint16_t(clamp16((int64_t(p.a) * k.blendStrength) >> 8))};
            } else {
                auto mixed = [&](uint32_t dv, uint32_t pv) {
                    return uint16_t(clamp16(((int64_t(dv) * k.blendKeep + k.blendStrength * pv) >> 8) + 1));
                };
                *pick = {mixed(pd.r, p.r), mixed(pd.g, p.g), mixed(pd.b, p.b),
                         uint16_t(clamp16((int64_t(p.a) * k.blendStrength + int64_t(d.a) * k.blendKeep) >> 8))};
            }
        }

        // Write-back.
        if (!target) continue;
        if (!k.erasing) {
            if (!k.colorLocked) target->r = uint16_t(o.r), target->g = uint16_t(o.g), target->b = uint16_t(o.b);
            if (k.alphaWritable && (!k.blobLocked || (d.a > 8191 && o.a > 8191))) {
                int64_t a = k.alphaLevel > 0 ? k.alphaLevel : o.a;
                if (!k.direct && k.mask) a = std::min(a, cap);
                target->a = uint16_t(clamp16(a));
            }
        } else if (!k.blobLocked) {
            target->a = uint16_t(o.a);
        } else if (d.a > 8191) {
            target->a = uint16_t(std::max<uint32_t>(o.a, 9216));
        }
    }
}

// Plain paint: the dab colour laid on with mode 32, neither blended nor erased, unrotated, without
// texture or pixel variation. Off the canvas such a pixel changes nothing (no pick-up, no write),
// so the row and its columns are first limited to the canvas. Same arithmetic as renderRow.

// What stays fixed over the rows of a plain dab.
struct PlainPaint {
    MixPixel colour;
    bool colorLocked, alphaWritable, blobLocked, capByMask;
    int64_t alphaLevel;
};

// One covered pixel of a plain dab (cov 1..65535; cap the mask level, or 65535).
inline void plainPixel(Pixel64 &target, uint32_t cov, int64_t cap, const PlainPaint &q) {
    const MixPixel d{target.r, target.g, target.b, target.a};
    const MixOutput o = composeLowModes(q.colour, d, cov, false, false, kMixPlain);
    if (!q.colorLocked) target.r = uint16_t(o.r), target.g = uint16_t(o.g), target.b = uint16_t(o.b);
    if (q.alphaWritable && (!q.blobLocked || (d.a > 8191 && o.a > 8191))) {
        int64_t a = q.alphaLevel > 0 ? q.alphaLevel : o.a;
        if (q.capByMask) a = std::min(a, cap);
        target.a = uint16_t(clamp16(a));
    }
}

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
          level(_mm_set1_epi16(int16_t(clamp16(q.alphaLevel)))),
          colourLanes(q.colorLocked ? _mm_setzero_si128() : _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0)),
          alphaLanes(q.alphaWritable ? _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1) : _mm_setzero_si128()),
          useLevel(q.alphaLevel > 0), blobLocked(q.blobLocked), capByMask(q.capByMask) {}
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

// Steps 1-7 of the row loop for n pixels of a plain row: the coverage (0: skipped) and the mask's
// alpha cap of each (65535 without one). levels is the mask at the first pixel.
template <bool Grit, bool Mask>
void fillPlainCoverage(const DabContext &k, const int32_t *columns, const uint16_t *shape, const uint8_t *grit,
                       const uint16_t *levels, int32_t n, uint16_t *coverage, uint16_t *caps) {
    const bool reduceAlpha = k.reduceAlpha, solid = k.solid, direct = k.direct;
    const int64_t alpha128 = k.alpha128;
    const int32_t density = k.density;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = columns[i];
        int64_t cov = shape[c];
        if (Grit && grit[c] > density) cov = 0;
        if (reduceAlpha) cov = clampTo((cov * alpha128) >> 7, 0, 65535);
        int64_t cap = 65535;
        if (Mask) {
            const int64_t level = levels[i];
            if (direct) {
                if (level < 65535) cov = (level * cov) >> 16;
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
void renderPlainRow(const DabContext &k, int32_t y) {
    if (y < 0 || y >= k.height) return;
    const int32_t j = y - k.top;
    const int32_t x0 = std::max(k.left, 0), x1 = std::min(k.right, k.width);
    if (x0 >= x1) return;
    const int32_t n = x1 - x0;
    const int64_t tipRow = int64_t(k.scale[j]) * k.mbs;
    const uint16_t *shape = k.shape + tipRow;
    const uint8_t *grit = Grit ? k.grit + tipRow : nullptr;
    const uint16_t *mask = Mask ? k.mask + int64_t(y) * k.canvasWidth : nullptr;
    const int32_t *columns = k.scale + (x0 - k.left);
    Pixel64 *destRow = k.dest + int64_t(y) * k.destStride;
    const bool reduceAlpha = k.reduceAlpha, solid = k.solid, direct = k.direct;
    const PlainPaint q{k.colour, k.colorLocked, k.alphaWritable, k.blobLocked, Mask && !direct, k.alphaLevel};

    // The next row lies a canvas row further on, on pages of its own: ask for its pixels (and mask
    // levels) while this row is worked on.
    if (y + 1 < std::min(k.bottom, k.height)) {
        const char *pixels = reinterpret_cast<const char *>(destRow + k.destStride + x0);
        const char *pixelsEnd = reinterpret_cast<const char *>(destRow + k.destStride + x1);
        for (const char *at = pixels; at < pixelsEnd; at += 64) __builtin_prefetch(at, 1);
        if (Mask) {
            const char *levels = reinterpret_cast<const char *>(mask + k.canvasWidth + x0);
            const char *levelsEnd = reinterpret_cast<const char *>(mask + k.canvasWidth + x1);
            for (const char *at = levels; at < levelsEnd; at += 64) __builtin_prefetch(at, 0);
        }
    }

    // Coverage of the row's pixels (0: the pixel is skipped) and the mask's alpha caps. An unscaled
    // tip that nothing else weighs is its own coverage, and the mask row its own caps.
    uint16_t coverageRow[kScaleTableSize], capsRow[kScaleTableSize];
    const uint16_t *coverage = coverageRow, *caps = capsRow;
    if (k.straightColumns && !Grit && !reduceAlpha && !solid && !(Mask && direct)) {
        coverage = shape + columns[0];
        caps = Mask ? mask + x0 : coverage;  // without a mask the caps go unused
    } else {
        fillPlainCoverage<Grit, Mask>(k, columns, shape, grit, mask + (Mask ? x0 : 0), n, coverageRow, capsRow);
    }

    Pixel64 *row = destRow + x0;
    int32_t i = 0;
#if defined(__SSE2__)
    const PlainLanes lanes(q);
    for (; i + 2 <= n; i += 2)
        if ((coverage[i] | coverage[i + 1]) != 0) plainPair(row + i, coverage[i], coverage[i + 1], caps[i], caps[i + 1], lanes);
#endif
    for (; i < n; ++i)
        if (coverage[i] != 0) plainPixel(row[i], coverage[i], caps[i], q);
}

// Plain smudge: paint from the blend buffer laid on with mode 32 and picked up again (with
// blendRemix), unrotated, without texture, pixel variation or image-brush alpha. Blending makes
// the dab direct, so the mask only weighs coverage. Pixels off the canvas still pick up (the
// destination reads as clear there). Same arithmetic as renderRow.
template <bool Mask, bool Remix>
void renderSmudgeRow(const DabContext &k, int32_t y) {
    const int32_t j = y - k.top;
    const int32_t r = k.scale[j];
    const int64_t tipRow = int64_t(r) * k.mbs;
    const uint16_t *shape = k.shape + tipRow;
    const uint8_t *grit = k.grit ? k.grit + tipRow : nullptr;
    Pixel64 *blendRow = reinterpret_cast<Pixel64 *>(k.blend) + tipRow;
    const bool rowInside = y >= 0 && y < k.height;
    Pixel64 *destRow = rowInside ? k.dest + int64_t(y) * k.destStride : nullptr;
    const uint16_t *mask = Mask && rowInside ? k.mask + int64_t(y) * k.canvasWidth : nullptr;
    const bool reduceAlpha = k.reduceAlpha, solid = k.solid, clipped = k.clipped;
    const int64_t alpha128 = k.alpha128;
    const int32_t density = k.density, width = k.width;
    const int64_t primaryStrength = k.primaryStrength, primaryKeep = k.primaryKeep;
    const int64_t blendStrength = k.blendStrength, blendKeep = k.blendKeep;
    const bool colorLocked = k.colorLocked, alphaWritable = k.alphaWritable, blobLocked = k.blobLocked;
    const int64_t alphaLevel = k.alphaLevel;
    for (int32_t x = k.left; x < k.right; ++x) {
        const int32_t c = k.scale[x - k.left];
        if (grit && grit[c] > density) continue;
        int64_t cov = shape[c];
        if (reduceAlpha) cov = clampTo((cov * alpha128) >> 7, 0, 65535);
        const bool outside = clipped && (!rowInside || x < 0 || x >= width);
        if (Mask && !outside) {
            const int64_t level = mask[x];
            if (level < 65535) cov = (level * cov) >> 16;
        }
        if (cov == 0) continue;
        if (solid) cov = 65535;

        Pixel64 *pick = blendRow + c;
        MixPixel p{pick->r, pick->g, pick->b, pick->a};
        if (primaryStrength != 0) {
            p.r = clamp16((p.r * primaryKeep + k.primary[0]) >> 8);
            p.g = clamp16((p.g * primaryKeep + k.primary[1]) >> 8);
            p.b = clamp16((p.b * primaryKeep + k.primary[2]) >> 8);
            p.a = clamp16((p.a * primaryKeep + k.primary[3]) >> 8);
        }
        Pixel64 *target = outside ? nullptr : destRow + x;
        const MixPixel d = target ? MixPixel{target->r, target->g, target->b, target->a} : MixPixel{};
        const MixOutput o = composeLowModes(p, d, uint32_t(cov), true, false, kMixPlain);

        if (Remix) {
            const MixPixel &pd = o.prepared;
            if (p.a == 0) {
                *pick = {uint16_t(pd.r), uint16_t(pd.g), uint16_t(pd.b), uint16_t(clamp16((int64_t(d.a) * blendKeep) >> 8))};
            } else if (d.a == 0) {
                *pick = {uint16_t(p.r), uint16_t(p.g), uint16_t(p.b), uint16_t(clamp16((int64_t(p.a) * blendStrength) >> 8))};
            } else {
                auto mixed = [&](uint32_t dv, uint32_t pv) {
                    return uint16_t(clamp16(((int64_t(dv) * blendKeep + blendStrength * pv) >> 8) + 1));
                };
                *pick = {mixed(pd.r, p.r), mixed(pd.g, p.g), mixed(pd.b, p.b),
                         uint16_t(clamp16((int64_t(p.a) * blendStrength + int64_t(d.a) * blendKeep) >> 8))};
            }
        }

        if (!target) continue;
        if (!colorLocked) target->r = uint16_t(o.r), target->g = uint16_t(o.g), target->b = uint16_t(o.b);
        if (alphaWritable && (!blobLocked || (d.a > 8191 && o.a > 8191)))
            target->a = uint16_t(clamp16(alphaLevel > 0 ? alphaLevel : o.a));
    }
}

bool specialisedRows = true;

using RowRenderer = void (*)(const DabContext &, int32_t);

// The row loop for this dab: a specialised one where it applies, else the general renderRow.
RowRenderer chooseRowRenderer(const DabContext &k) {
    const bool plainMode = k.mix.mode == kMixPlain || (k.mix.mode > kMixMultiply && !isTableMixMode(k.mix.mode));
    if (specialisedRows && plainMode && !k.blending && !k.erasing && !k.rotate && !k.texture && !k.colourBytes &&
        !k.lumBytes) {
        if (k.grit) return k.mask ? renderPlainRow<true, true> : renderPlainRow<true, false>;
        return k.mask ? renderPlainRow<false, true> : renderPlainRow<false, false>;
    }
    if (specialisedRows && plainMode && k.blending && k.blend && !k.erasing && !k.rotate && !k.texture &&
        !k.imageBrush && !k.colourBytes && !k.lumBytes) {
        if (k.remix) return k.mask ? renderSmudgeRow<true, true> : renderSmudgeRow<false, true>;
        return k.mask ? renderSmudgeRow<true, false> : renderSmudgeRow<false, false>;
    }
    return renderRow;
}

// The rows' shared view of the tool, the tip and the grit, or false when there is no brush to
// stamp (no canvas, no tip, a size the buffers cannot hold).
bool prepareTip(DabContext &k) {
    EngineState &state = engine();
    const ToolState &t = state.tool;
    k.mbs = state.maxBrushSize;
    k.bs = t.brushSize;
    if (k.mbs <= 0 || k.bs < 1 || k.bs > k.mbs || k.bs > kScaleTableSize) return false;
    if (t.scaledSize < 1 || t.scaledSize > k.bs) return false;
    k.shape = state.brush.brushShapeBuffer.get();
    if (!k.shape) return false;
    k.straightColumns = true;
    for (int32_t i = 0; i < t.scaledSize; ++i) {
        k.scale[i] = std::clamp(t.scaleTable[i], 0, k.bs - 1);
        k.straightColumns = k.straightColumns && k.scale[i] == i;
    }
    k.half = k.bs / 2;
    k.density = t.density;
    k.reduceAlpha = t.alphaPercent < 100;
    k.alpha128 = t.alpha128;
    k.rotate = t.rotateMode == 1;
    k.sine = t.rotateSin;
    k.cosine = t.rotateCos;
    k.solid = t.solidBrush != 0;
    k.texture = state.layers.texture.get();
    if (t.gritCellSize != 0 && t.gritTile >= 0 && t.gritTile < kScratchTileCount) {
        const uint8_t *tile = state.brush.scratchTiles[t.gritTile].get();
        const int64_t offset = t.gritOffset >= 0 && t.gritOffset <= int64_t(kGritMargin - 1) * (k.mbs + 1) ? t.gritOffset : 0;
        if (tile) k.grit = tile + offset;
    }
    return true;
}

// The per-pixel variation arrays and the dab's seed for their row cursors.
void prepareVariation(DabContext &k) {
    EngineState &state = engine();
    const ToolState &t = state.tool;
    k.pixColorVary = t.pixColorVary;
    k.pixLumVary = t.pixLumVary;
    if (t.pixColorVary > 0 && state.colorVaryBytes.data && state.colorVaryBytes.length > 0) {
        k.colourBytes = state.colorVaryBytes.data.get();
        k.colourLength = state.colorVaryBytes.length;
    }
    if (t.pixLumVary > 0 && state.lumVaryBytes.data && state.lumVaryBytes.length > 0) {
        k.lumBytes = state.lumVaryBytes.data.get();
        k.lumLength = state.lumVaryBytes.length;
    }
    if (k.colourBytes || k.lumBytes) k.rowSeed = (uint32_t(nextRandom()) << 15) ^ uint32_t(nextRandom());
}

void drawColourDab(int32_t x, int32_t y) {
    EngineState &state = engine();
    ToolState &t = state.tool;
    LayerSlot &paint = state.layers.paintLayer;
    const bool paintLayer = static_cast<bool>(paint.pixels);
    LayerSlot *layer = paintLayer ? &paint : currentLayerWithPixels();

    DabContext context;
    DabContext *k = &context;
    const int32_t W = state.canvasWidth, H = state.canvasHeight;
    const int32_t size = t.scaledSize;
    // A centre near the ends of int32 keeps its square within int32: the part beyond is off every
    // canvas anyway.
    k->left = checked::saturatingSub(x, size / 2);
    k->top = checked::saturatingSub(y, size / 2);
    k->right = checked::saturatingAdd(k->left, size);
    k->bottom = checked::saturatingAdd(k->top, size);
    k->blending = t.blendStrength != 0 && t.tempBlendOff == 0;
    k->erasing = t.eraseOn != 0;
    k->direct = k->blending || k->erasing || !paintLayer;
    k->width = layer ? std::min(W, layer->width) : W;
    k->height = layer ? std::min(H, layer->height) : H;
    k->clipped = k->left < 0 || k->top < 0 || k->right >= k->width || k->bottom >= k->height;

    // Dab colour.
    int64_t colour[4] = {t.currentColor.r, t.currentColor.g, t.currentColor.b, 65535};
    if (t.colorVary >= 1) {
        const int64_t r = nextRandom() % t.colorVary;
        const int64_t off = ((t.colorVary / 2) - r) * 256;
        for (int64_t &v : colour) v = clampTo(v + off, 0, 65535);
    }
    if (k->erasing) colour[0] = colour[1] = colour[2] = 65535, colour[3] = 0;
    k->colour = {uint32_t(colour[0]), uint32_t(colour[1]), uint32_t(colour[2]), uint32_t(colour[3])};

    advanceGritPosition();

    k->primaryStrength = t.primaryColorStrength;
    k->primaryKeep = t.primaryKeep;
    if (t.primaryColorStrength > 0)
        for (int i = 0; i < 4; ++i) k->primary[i] = int64_t(t.primaryColorStrength) * colour[i];

    widenDirtyRect(k->left, k->top, k->right, k->bottom);
    if (paintLayer) {
        paint.extentLeft = std::min(paint.extentLeft, k->left);
        paint.extentTop = std::min(paint.extentTop, k->top);
        paint.extentRight = std::max(paint.extentRight, k->right);
        paint.extentBottom = std::max(paint.extentBottom, k->bottom);
        if (k->clipped) {
            paint.extentLeft = std::max(paint.extentLeft, 0);
            paint.extentTop = std::max(paint.extentTop, 0);
            paint.extentRight = std::min(paint.extentRight, W);
            paint.extentBottom = std::min(paint.extentBottom, H);
        }
    }

    const bool ready = layer && prepareTip(*k);
    if (ready) {
        prepareVariation(*k);
        k->canvasWidth = W;
        k->mask = state.mask.enabled && state.mask.levels ? state.mask.levels.get() : nullptr;
        k->remix = t.blendRemix != 0;
        k->imageBrush = t.imageBrushMode != 0;
        k->blendStrength = t.blendStrength;
        k->blendKeep = t.blendKeep;
        k->mix = mixSettingsOfTool();
        k->dest = layer->row(0);
        k->destStride = layer->width;
        k->colorLocked = t.colorLocked != 0;
        k->blobLocked = t.blobLocked != 0;
        k->alphaLevel = t.alphaLevel;
        const LayerSlot *current = state.layers.currentSlot;
        k->alphaWritable = paintLayer || (current && current->transparencyLocked == 0 && state.alphaLocked == 0 &&
                                          state.layers.currentLayer > 1);
        if (k->blending) k->blend = selectedBlendPixels();
        // Blended paint needs a buffer to come from.
        if (!k->blending || k->blend) {
            // Rotated rows may share blend-buffer pixels: rotated pick-up stays on this thread.
            const bool sharedPickUp = k->rotate && k->blending && k->remix;
            const DabContext &rows = context;
            const RowRenderer render = chooseRowRenderer(rows);
            if (size > kParallelRowThreshold && !sharedPickUp)
                forEachRow(k->top, k->bottom, true, [&](int32_t row) { render(rows, row); });
            else
                for (int32_t row = k->top; row < k->bottom; ++row) render(rows, row);
        }
    }
    t.tempBlendOff = 0;
    state.mask.making = 0;
    t.eraseOn = 0;
}

void drawMaskDab(int32_t x, int32_t y) {
    EngineState &state = engine();
    ToolState &t = state.tool;
    const int32_t W = state.canvasWidth, H = state.canvasHeight;

    const uint32_t mean = (uint32_t(t.currentColor.r) + t.currentColor.g + t.currentColor.b) / 3;
    int64_t V = mean <= 255 ? 65535 : 65280 - int64_t(mean);
    if (t.colorVary >= 1) V = clampTo(V + (int64_t(t.colorVary / 2) - nextRandom() % t.colorVary) * 256, 0, 65535);
    if (t.eraseOn) V = 65535;
    advanceGritPosition();
    const int64_t primary = t.primaryColorStrength > 0 ? int64_t(t.primaryColorStrength) * V : 0;

    const int32_t size = t.scaledSize;
    const int32_t dabLeft = checked::saturatingSub(x, size / 2), dabTop = checked::saturatingSub(y, size / 2);
    const int32_t left = std::max(dabLeft, 0), top = std::max(dabTop, 0);
    const int32_t right = std::min(checked::saturatingAdd(dabLeft, size), W);
    const int32_t bottom = std::min(checked::saturatingAdd(dabTop, size), H);
    widenDirtyRect(left, top, right, bottom);

    DabContext context;
    DabContext *k = &context;
    uint16_t *levels = state.mask.levels.get();
    const bool blending = t.blendStrength != 0 && t.tempBlendOff == 0;
    uint16_t *values = blending ? selectedBlendPixels() : nullptr;
    if (levels && prepareTip(*k) && (!blending || values)) {
        prepareVariation(*k);
        const int64_t rowValues = int64_t(k->mbs) * 4;
        for (int32_t Y = top; Y < bottom; ++Y) {
            const int32_t j = Y - dabTop;
            int64_t colourCursor = 0, lumCursor = 0;
            if (k->colourBytes) colourCursor = rowCursor(k->rowSeed, j, 0x1234567u, std::min<int64_t>(k->mbs, k->colourLength));
            if (k->lumBytes) lumCursor = rowCursor(k->rowSeed, j, 0x7654321u, std::min<int64_t>(k->mbs, k->lumLength));
            for (int32_t X = left; X < right; ++X) {
                int32_t r, c;
                tipPosition(*k, X - dabLeft, j, r, c);
                int64_t cov = tipCoverage(*k, r, c);
                if (cov < 0) continue;
                const int64_t at = int64_t(Y) * W + X;
                if (k->texture) cov = (int64_t(k->texture[at]) * cov) >> 8;
                if (cov == 0) continue;
                if (k->solid) cov = 65535;
                const uint8_t colourByte = k->colourBytes ? k->colourBytes[(colourCursor++) % k->colourLength] : 0;
                const uint8_t lumByte = k->lumBytes ? k->lumBytes[(lumCursor++) % k->lumLength] : 0;
                uint16_t *value = values ? values + int64_t(r) * rowValues + c : nullptr;
                int64_t v;
                if (value) {
                    v = *value;
                    if (k->colourBytes) v = clampTo(v + colourOffset(colourByte, k->pixColorVary), 0, 65535);
                    if (k->lumBytes) v = lightened(uint32_t(v), lumByte, k->pixLumVary);
                    if (t.primaryColorStrength != 0) v = clampTo((v * t.primaryKeep + primary) >> 8, 0, 65535);
                } else if (k->lumBytes) {
                    v = lightened(uint32_t(V), lumByte, k->pixLumVary);
                } else if (k->colourBytes) {
                    v = clampTo(V + colourOffset(colourByte, k->pixColorVary), 0, 65535);
                } else {
                    v = V;
                }
                const int64_t level = levels[at];
                if (value && t.blendRemix)
                    *value = uint16_t(clamp16(((int64_t(t.blendStrength) * v + int64_t(t.blendKeep) * level) >> 8) + 1));
                levels[at] = uint16_t(clamp16(((((65536 - cov) * level) >> 8) + ((cov * v) >> 8)) >> 8));
            }
        }
    }
    t.tempBlendOff = 0;
}
}  // namespace

void setSpecialisedDabRows(bool on) { specialisedRows = on; }

extern "C" PLX_API void PLX_DrawDabGrit(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
    EngineState &state = engine();
    ToolState &t = state.tool;
    t.currentColor = {uint16_t(red & 0xFF00), uint16_t(green & 0xFF00), uint16_t(blue & 0xFF00), 65535};
    if (state.mask.making) {
        drawMaskDab(x, y);
        return;
    }
    drawColourDab(x, y);
}

extern "C" PLX_API void PLX_DrawDabGritMask(int32_t x, int32_t y) { drawMaskDab(x, y); }
