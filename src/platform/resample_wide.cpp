/*
 * Resizes RGBA rows with eight floats per operation. Two byte rows become one interleaved row of
 * floats, with colour multiplied by alpha; the horizontal step filters such pairs and splits them
 * into separate rows again, the vertical step adds weighted rows, and the last step divides the
 * alpha back out and rounds to bytes. The kernels keep no state and do not test the processor
 * themselves, so a caller has to ask active() first. The one shared variable is the on/off switch
 * behind that answer.
 */
#include "platform/resample_wide.h"

#include <atomic>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define POLLUX_WIDE_KERNELS 1
#endif

namespace platform::resample_wide {
namespace {

// The processor is asked once, at the first call; the static keeps the answer for later calls from
// any thread.
bool processorHasAvx2() noexcept {
#if defined(POLLUX_WIDE_KERNELS)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// The flag guards no other data, so relaxed loads and exchanges are enough.
std::atomic<bool> switchedOn{true};

}  // namespace

bool active() noexcept { return processorHasAvx2() && switchedOn.load(std::memory_order_relaxed); }

// Returns the earlier switch setting, not whether the kernels were in use: without AVX2 it can
// return true while active() stays false.
bool enable(bool on) noexcept { return switchedOn.exchange(on, std::memory_order_relaxed); }

#if defined(POLLUX_WIDE_KERNELS)
// Lets the compiler emit AVX2 in the marked functions only, so the rest of the program still runs
// on older processors. Running one of them without AVX2 ends in an illegal instruction. The
// attribute does not itself turn on fused multiply-add, which would round differently.
#define WIDE __attribute__((target("avx2")))

namespace {

// Colour times alpha, alpha times one, for the two pixels in v.
WIDE inline __m256 premultiplied(__m256 v) {
    // 0xFF repeats each pixel's alpha over its four lanes, and mask 0x88 puts 1 in lanes 3 and 7.
    // A pixel (200, 100, 50, 128) gets the factors (128, 128, 128, 1) and becomes (25600, 12800,
    // 6400, 128).
    const __m256 factor = _mm256_blend_ps(_mm256_permute_ps(v, 0xFF), _mm256_set1_ps(1.0f), 0x88);
    return _mm256_mul_ps(v, factor);
}

// Two pixels of an RGBA row (8 bytes) as floats.
WIDE inline __m256 twoPixels(const uint8_t *p) {
    // memcpy because p need not be aligned; exactly 8 bytes are read.
    int64_t bytes;
    std::memcpy(&bytes, p, 8);
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(bytes)));
}

// Reads only 4 bytes, so the last pixel of an odd width does not read past the row.
WIDE inline __m128 onePixel(const uint8_t *p) {
    int32_t bytes;
    std::memcpy(&bytes, p, 4);
    return _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)));
}

// Rounds to bytes as the four-lane kernels do: NaN and values <= 0 give 0, 254.5 and above 255.
WIDE inline __m256i toBytes8(__m256 v) {
    // The operand order matters: max returns its second operand when v is NaN, which gives 0.
    // Clamping first also keeps the conversion within integer range. 127.4 becomes 127, 127.5
    // becomes 128, and 300 is cut to 254.5 and becomes 255.
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(254.5f));
    return _mm256_cvttps_epi32(_mm256_add_ps(clamped, _mm256_set1_ps(0.5f)));
}

WIDE inline void storeBytes8(uint8_t *to, __m256i lanes) {
    // The halves are packed as 128-bit vectors because a 256-bit pack works within each half and
    // would mix up the pixel order. The lanes are already 0..255, so saturation changes nothing.
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(to), _mm_packus_epi16(words, words));
}

// Column x of a pair's sums: the low half to the first row, the high half to the second.
WIDE inline void storePair(float *const *to, int32_t pair, int32_t x, __m256 sum) {
    _mm_storeu_ps(to[2 * pair] + 4 * size_t(x), _mm256_castps256_ps128(sum));
    _mm_storeu_ps(to[2 * pair + 1] + 4 * size_t(x), _mm256_extractf128_ps(sum, 1));
}

}  // namespace

WIDE void loadPair(const uint8_t *a, const uint8_t *b, int32_t width, float *pair) noexcept {
    int32_t x = 0;
    for (; x + 2 <= width; x += 2) {
        const __m256 rowA = premultiplied(twoPixels(a + 4 * size_t(x)));
        const __m256 rowB = premultiplied(twoPixels(b + 4 * size_t(x)));
        // Each row vector holds pixels x and x + 1. 0x20 joins the two low halves (pixel x of a
        // and b), 0x31 the two high halves (pixel x + 1).
        _mm256_storeu_ps(pair + 8 * size_t(x), _mm256_permute2f128_ps(rowA, rowB, 0x20));
        _mm256_storeu_ps(pair + 8 * size_t(x) + 8, _mm256_permute2f128_ps(rowA, rowB, 0x31));
    }
    // An odd width leaves one pixel: row a goes to the low half and row b to the high half, as in
    // the loop.
    if (x < width) {
        const __m256 both = _mm256_set_m128(onePixel(b + 4 * size_t(x)), onePixel(a + 4 * size_t(x)));
        _mm256_storeu_ps(pair + 8 * size_t(x), premultiplied(both));
    }
}

WIDE void acrossPairs(const float *const *pairs, int32_t pairCount, int32_t width, int32_t taps, const int32_t *index,
                      const float *weight, const int32_t *tapFirst, const int32_t *tapEnd, float *const *to) noexcept {
    const float *pair0 = pairs[0];
    // With one pair, pair1 repeats pair0 so that the single-column loop below can read it without
    // a branch; that second sum is then not stored.
    const float *pair1 = pairCount > 1 ? pairs[1] : pairs[0];
    int32_t x = 0;
    // Two columns of both pairs at a time: four independent chains of additions over the columns'
    // common taps (a tap outside a column's own range has weight zero and adds nothing).
    for (; x + 2 <= width; x += 2) {
        // The union of both ranges: [1, 5) and [0, 4) give [0, 5). Index entries in the union are
        // loaded even where the weight is zero, so they must still name pixels inside the row.
        const int32_t first = tapFirst[x] < tapFirst[x + 1] ? tapFirst[x] : tapFirst[x + 1];
        const int32_t end = tapEnd[x] > tapEnd[x + 1] ? tapEnd[x] : tapEnd[x + 1];
        const int32_t *index0 = index + size_t(x) * size_t(taps), *index1 = index0 + taps;
        const float *weight0 = weight + size_t(x) * size_t(taps), *weight1 = weight0 + taps;
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, b0 = a0, b1 = a0;
        if (pairCount > 1) {
            for (int32_t k = first; k < end; ++k) {
                const __m256 w0 = _mm256_broadcast_ss(weight0 + k), w1 = _mm256_broadcast_ss(weight1 + k);
                // One source pixel takes 8 floats in a pair, 4 for each row.
                const size_t at0 = 8 * size_t(index0[k]), at1 = 8 * size_t(index1[k]);
                a0 = _mm256_add_ps(a0, _mm256_mul_ps(w0, _mm256_loadu_ps(pair0 + at0)));
                a1 = _mm256_add_ps(a1, _mm256_mul_ps(w1, _mm256_loadu_ps(pair0 + at1)));
                b0 = _mm256_add_ps(b0, _mm256_mul_ps(w0, _mm256_loadu_ps(pair1 + at0)));
                b1 = _mm256_add_ps(b1, _mm256_mul_ps(w1, _mm256_loadu_ps(pair1 + at1)));
            }
            storePair(to, 0, x, a0), storePair(to, 0, x + 1, a1), storePair(to, 1, x, b0), storePair(to, 1, x + 1, b1);
        } else {
            for (int32_t k = first; k < end; ++k) {
                const __m256 w0 = _mm256_broadcast_ss(weight0 + k), w1 = _mm256_broadcast_ss(weight1 + k);
                a0 = _mm256_add_ps(a0, _mm256_mul_ps(w0, _mm256_loadu_ps(pair0 + 8 * size_t(index0[k]))));
                a1 = _mm256_add_ps(a1, _mm256_mul_ps(w1, _mm256_loadu_ps(pair0 + 8 * size_t(index1[k]))));
            }
            storePair(to, 0, x, a0), storePair(to, 0, x + 1, a1);
        }
    }
    // The last column of an odd width, over its own tap range alone.
    for (; x < width; ++x) {
        const int32_t *index0 = index + size_t(x) * size_t(taps);
        const float *weight0 = weight + size_t(x) * size_t(taps);
        __m256 a0 = _mm256_setzero_ps(), b0 = a0;
        for (int32_t k = tapFirst[x]; k < tapEnd[x]; ++k) {
            const __m256 w0 = _mm256_broadcast_ss(weight0 + k);
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(w0, _mm256_loadu_ps(pair0 + 8 * size_t(index0[k]))));
            b0 = _mm256_add_ps(b0, _mm256_mul_ps(w0, _mm256_loadu_ps(pair1 + 8 * size_t(index0[k]))));
        }
        storePair(to, 0, x, a0);
        if (pairCount > 1) storePair(to, 1, x, b0);
    }
}

WIDE void sumRows(const float *const *rows, const float *weights, int32_t taps, float *sum, size_t count) noexcept {
    size_t i = 0;
    // Sixteen pixels at a time, with the sums held in eight vectors over all taps and stored once.
    // For count = 100 this loop does 64 values, the next 32 and the scalar loop 4; all three add
    // in the same row order, so a value does not depend on which loop made it.
    for (; i + 64 <= count; i += 64) {
        __m256 s[8];
        for (__m256 &v : s) v = _mm256_setzero_ps();
        for (int32_t k = 0; k < taps; ++k) {
            const __m256 w = _mm256_broadcast_ss(weights + k);
            const float *row = rows[k] + i;
            for (int j = 0; j < 8; ++j) s[j] = _mm256_add_ps(s[j], _mm256_mul_ps(w, _mm256_loadu_ps(row + 8 * j)));
        }
        for (int j = 0; j < 8; ++j) _mm256_storeu_ps(sum + i + 8 * j, s[j]);
    }
    for (; i + 8 <= count; i += 8) {
        __m256 s = _mm256_setzero_ps();
        for (int32_t k = 0; k < taps; ++k)
            s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_broadcast_ss(weights + k), _mm256_loadu_ps(rows[k] + i)));
        _mm256_storeu_ps(sum + i, s);
    }
    for (; i < count; ++i) {
        float s = 0.0f;
        for (int32_t k = 0; k < taps; ++k) s += weights[k] * rows[k][i];
        sum[i] = s;
    }
}

WIDE void writePremultipliedRow(const float *sum, int32_t width, uint8_t *to) noexcept {
    const __m256 ones = _mm256_set1_ps(1.0f);
    int32_t x = 0;
    for (; x + 2 <= width; x += 2) {
        const __m256 p = _mm256_loadu_ps(sum + 4 * size_t(x));
        const __m256 alpha = _mm256_permute_ps(p, 0xFF);
        // Colour times the inverse of alpha, alpha times one (itself).
        const __m256 factor = _mm256_blend_ps(_mm256_div_ps(ones, alpha), ones, 0x88);
        // Alpha 0 makes the inverse infinite and the products infinite or NaN. toBytes8 still
        // turns these into bytes, and the mask below clears them. Colour is divided by the
        // unrounded alpha: 12800 at alpha 128 gives 100.
        const __m256i bytes = toBytes8(_mm256_mul_ps(p, factor));
        // A pixel whose alpha byte is 0 is cleared whole.
        const __m256i alphaByte = _mm256_shuffle_epi32(bytes, 0xFF);
        // The comparison gives all ones or all zeros across a pixel's four lanes. An alpha of 0.3
        // rounds to 0 and clears the pixel; 0.5 rounds to 1 and keeps it.
        const __m256i keep = _mm256_cmpgt_epi32(alphaByte, _mm256_setzero_si256());
        storeBytes8(to + 4 * size_t(x), _mm256_and_si256(bytes, keep));
    }
    // The last pixel of an odd width, with the same clamping and rounding on four lanes.
    if (x < width) {
        const float *p = sum + 4 * size_t(x);
        const __m128 pixel = _mm_loadu_ps(p);
        const float a = p[3];
        const __m128 clampedA = _mm_min_ss(_mm_max_ss(_mm_set_ss(a), _mm_setzero_ps()), _mm_set_ss(254.5f));
        const int32_t alphaByte = _mm_cvttss_si32(_mm_add_ss(clampedA, _mm_set_ss(0.5f)));
        // Decided before the division, so a zero alpha is not divided by. Returning is fine
        // because this is the last pixel.
        if (alphaByte == 0) {
            std::memset(to + 4 * size_t(x), 0, 4);
            return;
        }
        const float inverse = 1.0f / a;
        const __m128 scaled = _mm_mul_ps(pixel, _mm_setr_ps(inverse, inverse, inverse, 1.0f));
        const __m128 clamped = _mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(254.5f));
        const __m128i lanes = _mm_cvttps_epi32(_mm_add_ps(clamped, _mm_set1_ps(0.5f)));
        const __m128i words = _mm_packs_epi32(lanes, lanes);
        const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(to + 4 * size_t(x), &bytes, 4);
        to[4 * size_t(x) + 3] = uint8_t(alphaByte);
    }
}

#else
// Other processors get empty bodies so that callers still link. They leave their outputs
// unwritten, and active() is false there.
void loadPair(const uint8_t *, const uint8_t *, int32_t, float *) noexcept {}
void acrossPairs(const float *const *, int32_t, int32_t, int32_t, const int32_t *, const float *, const int32_t *,
                 const int32_t *, float *const *) noexcept {}
void sumRows(const float *const *, const float *, int32_t, float *, size_t) noexcept {}
void writePremultipliedRow(const float *, int32_t, uint8_t *) noexcept {}
#endif

}  // namespace platform::resample_wide
