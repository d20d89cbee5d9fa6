// "Box Blur": three repetitions of a vertical and a horizontal box pass of radius R, rows in
// parallel. Each pass reads src and writes dst.
//
// Both passes keep running window sums, so a pixel costs the same whatever the radius: the vertical
// pass slides a whole row of sums down the picture (one row in, one row out), the horizontal pass
// takes window sums as differences of a prefix sum along the row. For windows of up to 257 bytes
// the sums are kept in 16 bits (modulo 2^16 on the way, exact at the end since a window sum never
// exceeds 255 x 257), and means come from a multiply-high by a checked reciprocal. Larger radii take
// the same route in 32 bits. All of it is integer arithmetic, so the means are exactly the direct
// ones whatever the thread count.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/parallel_rows.h"
#include "imaging/own_filters.h"

namespace ownfilters {
namespace {

// Exact integer division by a window size: s / d == (s x ceil(2^32 / d)) >> 32 whenever s x d < 2^32,
// which holds for sums of bytes over windows of up to 4104 samples.
struct Divider {
    uint64_t factor = 0;
    explicit Divider(uint32_t d = 1) : factor(((uint64_t(1) << 32) + d - 1) / d) {}
    uint32_t operator()(uint32_t s) const { return uint32_t((s * factor) >> 32); }
};

// Division of a 16-bit window sum of d bytes: s / d == ((s x factor) >> 16) >> shift for every
// s <= 255 d. The factor is ceil(2^(16 + shift) / d) with an error small enough over that range;
// `exact` is false when no such factor fits 16 bits (then the 32-bit divider is used).
struct Divider16 {
    bool exact = false, identity = false;
    uint16_t factor = 0;
    int32_t shift = 0;
    explicit Divider16(uint32_t d = 1) {
        if (d == 1) {
            exact = identity = true;
            return;
        }
        if (d == 0 || d > 257) return;
        const uint64_t largest = 255 * uint64_t(d);
        for (int32_t s = 0; s < 16; ++s) {
            const uint64_t power = uint64_t(1) << (16 + s);
            const uint64_t f = (power + d - 1) / d;
            if (f > 0xFFFF) break;
            // s x f / 2^k = s / d + s x error / (d 2^k): the floor holds while largest x error < 2^k.
            if (largest * (f * d - power) < power) {
                exact = true, factor = uint16_t(f), shift = s;
                return;
            }
        }
    }
    uint8_t operator()(uint16_t s) const {
        return identity ? uint8_t(std::min<uint32_t>(255, s)) : uint8_t(((uint32_t(s) * factor) >> 16) >> shift);
    }
};

// Windows this wide or narrower keep their sums in 16 bits.
constexpr int32_t kWidest16BitWindow = 257;

// Sample index for position i of a line of `size` samples when the window wraps.
inline int32_t wrappedIndex(int32_t i, int32_t size) {
    if (i < 0) return std::max(0, size - 1 + i);
    if (i >= size) return std::min(size - 1, i - size + 1);
    return i;
}

// One thread's working rows.
struct Scratch {
    int32_t nextRow = INT_MIN;  // the row whose window the sums are one step short of
    std::vector<uint16_t> sums16, prefix16;
    std::vector<uint32_t> sums32, prefix32;
    std::vector<uint8_t> line;
};

// The block's bounds and radius for one filter run.
struct Pass {
    const FilterParams &p;
    int32_t radius;
    bool wrap, parallel, narrow;  // narrow: 16-bit sums
    int32_t width() const { return p.x1 - p.x0 + 1; }
    size_t samples() const { return size_t(width()) * 4; }
};

#if defined(__SSE2__)
struct Divider16Lanes {
    bool identity;
    __m128i factor, shift;
    explicit Divider16Lanes(const Divider16 &d)
        : identity(d.identity), factor(_mm_set1_epi16(int16_t(d.factor))), shift(_mm_cvtsi32_si128(d.shift)) {}
    __m128i operator()(__m128i s) const {
        return identity ? s : _mm_srl_epi16(_mm_mulhi_epu16(s, factor), shift);
    }
};
#endif

// ---- Vertical pass -------------------------------------------------------------------------------

// sums += take - drop over n samples (either row may be absent), then, when out is there, the
// means into out.
template <bool Take, bool Drop>
void slide16(uint16_t *sums, const uint8_t *take, const uint8_t *drop, uint8_t *out, size_t n,
             const Divider16 &divide) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const Divider16Lanes lanes(divide);
    for (; k + 16 <= n; k += 16) {
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sums + k));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sums + k + 8));
        if (Take) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(take + k));
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(bytes, zero));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(bytes, zero));
        }
        if (Drop) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(drop + k));
            low = _mm_sub_epi16(low, _mm_unpacklo_epi8(bytes, zero));
            high = _mm_sub_epi16(high, _mm_unpackhi_epi8(bytes, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(sums + k), low);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(sums + k + 8), high);
        if (out)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), _mm_packus_epi16(lanes(low), lanes(high)));
    }
#endif
    for (; k < n; ++k) {
        uint16_t s = sums[k];
        if (Take) s = uint16_t(s + take[k]);
        if (Drop) s = uint16_t(s - drop[k]);
        sums[k] = s;
        if (out) out[k] = divide(s);
    }
}

template <bool Take, bool Drop>
void slide32(uint32_t *sums, const uint8_t *take, const uint8_t *drop, uint8_t *out, size_t n, const Divider &divide) {
    for (size_t k = 0; k < n; ++k) {
        uint32_t s = sums[k];
        if (Take) s += take[k];
        if (Drop) s -= drop[k];
        sums[k] = s;
        if (out) out[k] = uint8_t(std::min<uint32_t>(255, divide(s)));
    }
}

// Moves the sums by one row: `take` in, `drop` out, means into out (null: sums only).
template <class Sum, class Div>
void slideRow(Sum *sums, const uint8_t *take, const uint8_t *drop, uint8_t *out, size_t n, const Div &divide) {
    if constexpr (sizeof(Sum) == 2) {
        if (take && drop) slide16<true, true>(sums, take, drop, out, n, divide);
        else if (take) slide16<true, false>(sums, take, drop, out, n, divide);
        else if (drop) slide16<false, true>(sums, take, drop, out, n, divide);
        else slide16<false, false>(sums, take, drop, out, n, divide);
    } else {
        if (take && drop) slide32<true, true>(sums, take, drop, out, n, divide);
        else if (take) slide32<true, false>(sums, take, drop, out, n, divide);
        else if (drop) slide32<false, true>(sums, take, drop, out, n, divide);
        else slide32<false, false>(sums, take, drop, out, n, divide);
    }
}

void verticalPass(const Pass &pass, std::vector<Scratch> &scratch, const std::vector<Divider> &dividers,
                  const std::vector<Divider16> &dividers16) {
    const FilterParams &p = pass.p;
    const int32_t size = p.height, radius = pass.radius;
    const size_t n = pass.samples();
    for (Scratch &s : scratch) s.nextRow = INT_MIN;
    // Window [first, last] of output row y (indexes before wrapping).
    auto window = [&](int32_t y, int32_t &first, int32_t &last) {
        first = y - radius, last = y + radius;
        if (!pass.wrap) first = std::max(first, 0), last = std::min(last, size - 1);
    };
    auto rowAt = [&](int32_t i) {
        return p.src + int64_t(pass.wrap ? wrappedIndex(i, size) : i) * p.stride + int64_t(p.x0) * 4;
    };
    forEachRow(p.y0, p.y1 + 1, pass.parallel, [&](int32_t y) noexcept {
        Scratch &s = scratch[size_t(rowWorkerIndex())];
        int32_t first, last;
        window(y, first, last);
        const uint32_t count = uint32_t(last - first + 1);
        uint8_t *out = p.dst + int64_t(y) * p.stride + int64_t(p.x0) * 4;
        auto run = [&](auto &sums, const auto &divide) {
            if (s.nextRow == y) {
                // The rows run in order on this thread: slide the previous row's window.
                int32_t previousFirst, previousLast;
                window(y - 1, previousFirst, previousLast);
                const uint8_t *drop = pass.wrap || first > previousFirst ? rowAt(previousFirst) : nullptr;
                const uint8_t *take = pass.wrap || last > previousLast ? rowAt(last) : nullptr;
                slideRow(sums.data(), take, drop, out, n, divide);
            } else {
                std::fill_n(sums.data(), n, 0);
                for (int32_t i = first; i < last; ++i) slideRow(sums.data(), rowAt(i), nullptr, nullptr, n, divide);
                slideRow(sums.data(), rowAt(last), nullptr, out, n, divide);
            }
        };
        if (pass.narrow && dividers16[count].exact) run(s.sums16, dividers16[count]);
        else if (pass.narrow) {
            // No 16-bit reciprocal for this count: the sums stay 16-bit, the means go through 32 bits.
            run(s.sums16, Divider16(1));
            for (size_t k = 0; k < n; ++k) out[k] = uint8_t(std::min<uint32_t>(255, dividers[count](s.sums16[k])));
        } else {
            run(s.sums32, dividers[count]);
        }
        s.nextRow = y + 1;
    });
}

// ---- Horizontal pass -----------------------------------------------------------------------------

// prefix[0] = 0, prefix[t + 1] = prefix[t] + line[t] per channel, for `pixels` pixels of line.
void prefixSums16(uint16_t *prefix, const uint8_t *line, size_t pixels) {
    size_t t = 0;
    std::memset(prefix, 0, 8);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i carry = _mm_setzero_si128();  // the last prefix in both halves
    for (; t + 2 <= pixels; t += 2) {
        __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(line + 4 * t)), zero);
        v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
        v = _mm_add_epi16(v, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(prefix + 4 * (t + 1)), v);
        carry = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 2, 3, 2));
    }
#endif
    for (; t < pixels; ++t)
        for (size_t c = 0; c < 4; ++c) prefix[4 * (t + 1) + c] = uint16_t(prefix[4 * t + c] + line[4 * t + c]);
}

void prefixSums32(uint32_t *prefix, const uint8_t *line, size_t pixels) {
    for (size_t c = 0; c < 4; ++c) prefix[c] = 0;
    for (size_t t = 0; t < pixels; ++t)
        for (size_t c = 0; c < 4; ++c) prefix[4 * (t + 1) + c] = prefix[4 * t + c] + line[4 * t + c];
}

// Output pixels [begin, end) of the bounds, all with full windows of d samples:
// out[t] = (prefix[t + span] - prefix[t]) / d.
void meansFromPrefix16(const uint16_t *prefix, size_t span, uint8_t *out, size_t begin, size_t end,
                       const Divider16 &divide) {
    size_t t = begin;
#if defined(__SSE2__)
    const Divider16Lanes lanes(divide);
    for (; t + 4 <= end; t += 4) {
        auto window = [&](size_t at) {
            const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i *>(prefix + 4 * (at + span)));
            const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i *>(prefix + 4 * at));
            return lanes(_mm_sub_epi16(upper, lower));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * t), _mm_packus_epi16(window(t), window(t + 2)));
    }
#endif
    for (; t < end; ++t)
        for (size_t c = 0; c < 4; ++c)
            out[4 * t + c] = divide(uint16_t(prefix[4 * (t + span) + c] - prefix[4 * t + c]));
}

// Blurs one row of the bounds: reads `row` (the whole picture row), writes the bounds of `out`.
void blurRow(const Pass &pass, Scratch &s, const uint8_t *row, uint8_t *out, const std::vector<Divider> &dividers,
             const Divider16 &fullWindow16) {
    const FilterParams &p = pass.p;
    const int32_t size = p.width, radius = pass.radius, pixels = pass.width();
    // The samples of the windows, x0 - R .. x1 + R, in one run: wrapped, or zero beyond the picture
    // when the windows are cut (zeros add nothing to the sums).
    const size_t span = size_t(2 * radius + 1), extended = size_t(pixels) + span - 1;
    // The scratch was sized for the widest window before the loop.
    const int32_t base = p.x0 - radius;
    const int32_t inFirst = std::max(0, base), inEnd = std::min(size, p.x1 + radius + 1);
    for (int32_t i = base; i < inFirst; ++i) {
        uint8_t *to = s.line.data() + size_t(i - base) * 4;
        if (pass.wrap) std::memcpy(to, row + int64_t(wrappedIndex(i, size)) * 4, 4);
        else std::memset(to, 0, 4);
    }
    if (inEnd > inFirst)
        std::memcpy(s.line.data() + size_t(inFirst - base) * 4, row + int64_t(inFirst) * 4, size_t(inEnd - inFirst) * 4);
    for (int32_t i = std::max(inEnd, base); i < p.x1 + radius + 1; ++i) {
        uint8_t *to = s.line.data() + size_t(i - base) * 4;
        if (pass.wrap) std::memcpy(to, row + int64_t(wrappedIndex(i, size)) * 4, 4);
        else std::memset(to, 0, 4);
    }

    uint8_t *to = out + int64_t(p.x0) * 4;
    // Pixels whose window is cut by the picture's edges (none when wrapping).
    int32_t fullFirst = 0, fullEnd = pixels;
    if (!pass.wrap) {
        fullFirst = std::clamp(radius - p.x0, 0, pixels);
        fullEnd = std::clamp(size - radius - p.x0, fullFirst, pixels);
    }
    auto cutMean = [&](int32_t t, auto window) {
        const int32_t x = p.x0 + t;
        const size_t count = pass.wrap ? span : size_t(std::min(size - 1, x + radius) - std::max(0, x - radius) + 1);
        const Divider &divide = dividers[count];
        for (size_t c = 0; c < 4; ++c) to[4 * size_t(t) + c] = uint8_t(std::min<uint32_t>(255, divide(window(c))));
    };
    if (pass.narrow) {
        uint16_t *prefix = s.prefix16.data();
        prefixSums16(prefix, s.line.data(), extended);
        meansFromPrefix16(prefix, span, to, size_t(fullFirst), size_t(fullEnd), fullWindow16);
        for (int32_t t = 0; t < pixels; ++t) {
            if (t == fullFirst) t = fullEnd;
            if (t >= pixels) break;
            cutMean(t, [&](size_t c) { return uint32_t(uint16_t(prefix[4 * (t + span) + c] - prefix[4 * size_t(t) + c])); });
        }
        return;
    }
    uint32_t *prefix = s.prefix32.data();
    prefixSums32(prefix, s.line.data(), extended);
    for (int32_t t = 0; t < pixels; ++t)
        cutMean(t, [&](size_t c) { return prefix[4 * (t + span) + c] - prefix[4 * size_t(t) + c]; });
}

// How the horizontal pass meets the copies of dst over src around it.
enum class Copies {
    kNone,    // reads src (the caller copied dst over src before)
    kBefore,  // dst over src first (the pass reads the copy); src keeps the pass's input
    kAfter,   // the pass reads dst; afterwards dst over src, so src holds the pass's output
};

void horizontalPass(const Pass &pass, Copies copies, std::vector<Scratch> &scratch,
                    const std::vector<Divider> &dividers, const Divider16 &fullWindow16) {
    const FilterParams &p = pass.p;
    auto blur = [&](const uint8_t *row, uint8_t *out) {
        blurRow(pass, scratch[size_t(rowWorkerIndex())], row, out, dividers, fullWindow16);
    };
    if (copies == Copies::kNone) {
        forEachRow(p.y0, p.y1 + 1, pass.parallel, [&](int32_t y) noexcept {
            blur(p.src + int64_t(y) * p.stride, p.dst + int64_t(y) * p.stride);
        });
        return;
    }
    // Row by row, the copies ride along while the row is in cache; rows outside the bounds are only
    // copied.
    const size_t rowBytes = size_t(p.stride);
    forEachRow(0, p.height, pass.parallel, [&](int32_t y) noexcept {
        uint8_t *source = p.src + int64_t(y) * p.stride, *target = p.dst + int64_t(y) * p.stride;
        if (y < p.y0 || y > p.y1) {
            std::memcpy(source, target, rowBytes);
            return;
        }
        if (copies == Copies::kBefore) {
            std::memcpy(source, target, rowBytes);
            blur(source, target);
        } else {
            blur(target, target);  // blurRow has the row's samples in its own line before writing
            std::memcpy(source, target, rowBytes);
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
    const int32_t span = 2 * radius + 1;
    std::vector<Divider> dividers(size_t(span) + 1);
    std::vector<Divider16> dividers16(size_t(span) + 1);
    for (size_t d = 1; d < dividers.size(); ++d) dividers[d] = Divider(uint32_t(d)), dividers16[d] = Divider16(uint32_t(d));
    const Pass pass{p, radius, wrap, parallel, span <= kWidest16BitWindow && dividers16[size_t(span)].exact};
    // Every worker's scratch at its largest, before any loop: the row bodies allocate nothing.
    const size_t samples = pass.samples(), lineSamples = (size_t(pass.width()) + size_t(span) - 1) * 4;
    std::vector<Scratch> scratch(size_t(std::max(1, rowWorkerCount())));
    for (Scratch &s : scratch) {
        s.sums16.resize(samples), s.sums32.resize(samples), s.line.resize(lineSamples);
        s.prefix16.resize(lineSamples + 4), s.prefix32.resize(lineSamples + 4);
    }

    // The passes read src: when the input is dst, it is copied over first.
    if (p.singleBuffer == 1) copyBack(p);
    // Separate buffers with whole rows: the copies of dst over src go row by row inside the
    // horizontal passes (same bytes in both buffers at every step, far less memory traffic).
    const uintptr_t src = reinterpret_cast<uintptr_t>(p.src), dst = reinterpret_cast<uintptr_t>(p.dst);
    const uintptr_t bytes = uintptr_t(p.stride) * uintptr_t(p.height);
    const bool rowCopies = p.stride >= p.width * 4 && (src + bytes <= dst || dst + bytes <= src);
    for (int32_t repetition = 0; repetition < 3; ++repetition) {
        if (repetition > 0 && !rowCopies) copyBack(p);
        verticalPass(pass, scratch, dividers, dividers16);
        if (!rowCopies) {
            copyBack(p);
            horizontalPass(pass, Copies::kNone, scratch, dividers, dividers16[size_t(span)]);
        } else {
            horizontalPass(pass, repetition < 2 ? Copies::kAfter : Copies::kBefore, scratch, dividers,
                           dividers16[size_t(span)]);
        }
    }
}

}  // namespace ownfilters
