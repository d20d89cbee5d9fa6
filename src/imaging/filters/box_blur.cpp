// "Box Blur": three repetitions of a vertical and a horizontal box pass of radius R, rows in
// parallel. Each pass reads src and writes dst.
#include <algorithm>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/parallel_rows.h"
#include "imaging/own_filters.h"

namespace ownfilters {
namespace {

// Exact integer division by a window size: s / d == (s x ceil(2^32 / d)) >> 32 whenever s x d < 2^32,
// which holds for sums of at most 203 bytes.
struct Divider {
    uint64_t factor = 0;
    explicit Divider(uint32_t d = 1) : factor(((uint64_t(1) << 32) + d - 1) / d) {}
    uint32_t operator()(uint32_t s) const { return uint32_t((s * factor) >> 32); }
};

// sum[k] += row[k] for n bytes, sixteen at a time where SSE2 is there.
void addRow(uint32_t *sum, const uint8_t *row, size_t n) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= n; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + k));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
        const __m128i words[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                  _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
        for (int i = 0; i < 4; ++i) {
            __m128i *to = reinterpret_cast<__m128i *>(sum + k + 4 * i);
            _mm_storeu_si128(to, _mm_add_epi32(_mm_loadu_si128(to), words[i]));
        }
    }
#endif
    for (; k < n; ++k) sum[k] += row[k];
}

// Sample index for position i of a line of `size` samples when the window wraps.
inline int32_t wrappedIndex(int32_t i, int32_t size) {
    if (i < 0) return std::max(0, size - 1 + i);
    if (i >= size) return std::min(size - 1, i - size + 1);
    return i;
}

void verticalPass(const FilterParams &p, int32_t radius, bool wrap, bool parallel) {
    const int32_t w = p.x1 - p.x0 + 1, size = p.height;
    forEachRow(p.y0, p.y1 + 1, parallel, [&](int32_t y) {
        thread_local std::vector<uint32_t> sum;
        sum.assign(size_t(w) * 4, 0);
        int32_t first = y - radius, last = y + radius;
        if (!wrap) first = std::max(first, 0), last = std::min(last, size - 1);
        for (int32_t i = first; i <= last; ++i) {
            addRow(sum.data(), p.src + int64_t(wrap ? wrappedIndex(i, size) : i) * p.stride + int64_t(p.x0) * 4,
                   size_t(w) * 4);
        }
        const Divider divide(uint32_t(last - first + 1));
        uint8_t *out = p.dst + int64_t(y) * p.stride + int64_t(p.x0) * 4;
        const uint32_t *sums = sum.data();
        for (size_t k = 0; k < size_t(w) * 4; ++k) out[k] = uint8_t(std::min<uint32_t>(255, divide(sums[k])));
    });
}

#if defined(__SSE2__)
// One pixel's four bytes as four 32-bit lanes.
inline __m128i widenPixel(const uint8_t *pixel) {
    int32_t bytes;
    std::memcpy(&bytes, pixel, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
}

// Four lanes divided by d through the Divider's factor (d >= 2, so the factor fits 32 bits).
inline __m128i divideLanes(__m128i sums, const Divider &divide) {
    const __m128i factor = _mm_set1_epi32(int32_t(uint32_t(divide.factor)));
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(sums, factor), 32);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(sums, 32), factor);
    const __m128i highHalves = _mm_set_epi32(-1, 0, -1, 0);
    return _mm_or_si128(even, _mm_and_si128(odd, highHalves));
}

inline void storePixel(uint8_t *to, __m128i lanes) {
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(lanes, lanes), lanes);
    const int32_t bytes = _mm_cvtsi128_si32(packed);
    std::memcpy(to, &bytes, 4);
}
#endif

void horizontalPass(const FilterParams &p, int32_t radius, bool wrap, bool parallel) {
    const int32_t size = p.width;
    std::vector<Divider> dividers(size_t(2 * radius + 2));
    for (size_t d = 1; d < dividers.size(); ++d) dividers[d] = Divider(uint32_t(d));
    forEachRow(p.y0, p.y1 + 1, parallel, [&](int32_t y) {
        const uint8_t *row = p.src + int64_t(y) * p.stride;
        uint8_t *out = p.dst + int64_t(y) * p.stride;
        // A running sum over the window; integer sums make it exactly the direct mean.
        auto at = [&](int32_t i) { return row + int64_t(wrap ? wrappedIndex(i, size) : i) * 4; };
        int32_t first = p.x0 - radius, last = p.x0 + radius;
        if (!wrap) first = std::max(first, 0), last = std::min(last, size - 1);
#if defined(__SSE2__)
        __m128i sum = _mm_setzero_si128();
        for (int32_t i = first; i <= last; ++i) sum = _mm_add_epi32(sum, widenPixel(at(i)));
#else
        uint32_t sum[4] = {0, 0, 0, 0};
        for (int32_t i = first; i <= last; ++i)
            for (int c = 0; c < 4; ++c) sum[c] += at(i)[c];
#endif
        for (int32_t cx = p.x0;; ++cx) {
            const uint32_t count = uint32_t(last - first + 1);
            const Divider &divide = dividers[count];
#if defined(__SSE2__)
            storePixel(out + int64_t(cx) * 4, count == 1 ? sum : divideLanes(sum, divide));
#else
            for (int c = 0; c < 4; ++c) out[int64_t(cx) * 4 + c] = uint8_t(std::min<uint32_t>(255, divide(sum[c])));
#endif
            if (cx == p.x1) break;
            // Move the window one pixel to the right.
            int32_t nextFirst = cx + 1 - radius, nextLast = cx + 1 + radius;
            if (!wrap) nextFirst = std::max(nextFirst, 0), nextLast = std::min(nextLast, size - 1);
            const bool drop = wrap || nextFirst > first, take = wrap || nextLast > last;
#if defined(__SSE2__)
            if (drop) sum = _mm_sub_epi32(sum, widenPixel(at(first)));
            if (take) sum = _mm_add_epi32(sum, widenPixel(at(nextLast)));
#else
            for (int c = 0; c < 4; ++c) {
                if (drop) sum[c] -= at(first)[c];
                if (take) sum[c] += at(nextLast)[c];
            }
#endif
            first = nextFirst, last = nextLast;
        }
    });
}

}  // namespace

void boxBlur(FilterParams &p) {
    if (!p.src || !p.dst || p.src == p.dst || p.width <= 0 || p.height <= 0) return;
    p.x0 = std::max(0, p.x0), p.y0 = std::max(0, p.y0);
    p.x1 = std::min(p.width - 1, p.x1), p.y1 = std::min(p.height - 1, p.y1);
    if (p.x0 > p.x1 || p.y0 > p.y1) return;
    // Sliders outside the host's 0..1000 are kept to radii 0..2000 (window sums stay exact).
    const double wanted = p.slider1 * 100.0 + 1.0;
    const int32_t radius = wanted <= 0.0 ? 0 : wanted >= 2000.0 ? 2000 : int32_t(wanted);
    const bool wrap = p.flag1 == 1;
    const bool parallel = int64_t(p.x1 - p.x0) * int64_t(p.y1 - p.y0) > kParallelPixelThreshold;
    // The passes read src: when the input is dst, it is copied over first.
    if (p.singleBuffer == 1) copyBack(p);
    for (int32_t repetition = 0; repetition < 3; ++repetition) {
        if (repetition > 0) copyBack(p);
        verticalPass(p, radius, wrap, parallel);
        copyBack(p);
        horizontalPass(p, radius, wrap, parallel);
    }
}

}  // namespace ownfilters
