#include "platform/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/resample_wide.h"
#include "support/parallel_rows.h"

namespace platform {
namespace {

constexpr double kPi = 3.14159265358979323846;

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double px = kPi * x;
    return std::sin(px) / px;
}

// Mitchell-Netravali family.
double mitchell(double x, double b, double c) {
    x = std::fabs(x);
    const double x2 = x * x, x3 = x2 * x;
    if (x < 1.0) return ((12 - 9 * b - 6 * c) * x3 + (-18 + 12 * b + 6 * c) * x2 + (6 - 2 * b)) / 6.0;
    if (x < 2.0) return ((-b - 6 * c) * x3 + (6 * b + 30 * c) * x2 + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6.0;
    return 0.0;
}

double keys(double x, double a) {
    x = std::fabs(x);
    const double x2 = x * x, x3 = x2 * x;
    if (x <= 1.0) return (a + 2) * x3 - (a + 3) * x2 + 1.0;
    if (x < 2.0) return a * x3 - 5 * a * x2 + 8 * a * x - 4 * a;
    return 0.0;
}

struct Axis {
    int32_t taps = 0;
    std::vector<int32_t> index;  // taps entries per output position, clamped into the source
    std::vector<float> weight;
};

// Weights of one axis: output position i looks at source positions around (i + 0.5) * scale - 0.5.
Axis buildAxis(int32_t mode, int32_t sourceSize, int32_t targetSize) {
    Axis axis;
    const double scale = double(sourceSize) / double(targetSize);
    auto clampIndex = [&](int64_t j) { return int32_t(std::clamp<int64_t>(j, 0, sourceSize - 1)); };

    if (sourceSize == targetSize) {
        axis.taps = 1;
        axis.index.resize(size_t(targetSize));
        axis.weight.assign(size_t(targetSize), 1.0f);
        for (int32_t i = 0; i < targetSize; ++i) axis.index[size_t(i)] = i;
        return axis;
    }
    if (mode == kResampleNearest) {
        axis.taps = 1;
        axis.index.resize(size_t(targetSize));
        axis.weight.assign(size_t(targetSize), 1.0f);
        for (int32_t i = 0; i < targetSize; ++i)
            axis.index[size_t(i)] = clampIndex(int64_t(std::floor((i + 0.5) * scale)));
        return axis;
    }
    if (mode == kResampleAreaAverage) {
        // Each output pixel covers [i * scale, (i + 1) * scale) of the source; weights are overlaps.
        axis.taps = int32_t(std::ceil(scale)) + 2;
        axis.index.assign(size_t(targetSize) * size_t(axis.taps), 0);
        axis.weight.assign(size_t(targetSize) * size_t(axis.taps), 0.0f);
        for (int32_t i = 0; i < targetSize; ++i) {
            const double left = i * scale, right = (i + 1) * scale;
            const int64_t first = int64_t(std::floor(left));
            double sum = 0.0;
            std::vector<double> w(size_t(axis.taps), 0.0);
            for (int32_t k = 0; k < axis.taps; ++k) {
                const double a = std::max(left, double(first + k)), b = std::min(right, double(first + k + 1));
                w[size_t(k)] = b > a ? b - a : 0.0;
                sum += w[size_t(k)];
            }
            for (int32_t k = 0; k < axis.taps; ++k) {
                axis.index[size_t(i) * axis.taps + k] = clampIndex(first + k);
                axis.weight[size_t(i) * axis.taps + k] = float(w[size_t(k)] / sum);
            }
        }
        return axis;
    }

    const double filterScale = std::max(1.0, scale);
    const double support = resampleSupport(mode) * filterScale;
    axis.taps = int32_t(std::ceil(2.0 * support)) + 2;
    axis.index.assign(size_t(targetSize) * size_t(axis.taps), 0);
    axis.weight.assign(size_t(targetSize) * size_t(axis.taps), 0.0f);
    std::vector<double> w(size_t(axis.taps));
    for (int32_t i = 0; i < targetSize; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int64_t first = int64_t(std::ceil(centre - support));
        double sum = 0.0;
        for (int32_t k = 0; k < axis.taps; ++k) {
            const double distance = double(first + k) - centre;
            w[size_t(k)] = std::fabs(distance) <= support ? resampleKernel(mode, distance / filterScale) : 0.0;
            sum += w[size_t(k)];
        }
        if (std::fabs(sum) < 1e-12) {
            // No weight at all (a kernel narrower than the spacing): take the nearest pixel.
            std::fill(w.begin(), w.end(), 0.0);
            const int64_t nearest = int64_t(std::floor(centre + 0.5));
            w[size_t(std::clamp<int64_t>(nearest - first, 0, axis.taps - 1))] = 1.0;
            sum = 1.0;
        }
        for (int32_t k = 0; k < axis.taps; ++k) {
            axis.index[size_t(i) * axis.taps + k] = clampIndex(first + k);
            axis.weight[size_t(i) * axis.taps + k] = float(w[size_t(k)] / sum);
        }
    }
    return axis;
}

// Four floats in one register (GCC and Clang vector extension).
typedef float Float4 __attribute__((vector_size(16)));
inline Float4 load4(const float *p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float *p, Float4 v) { std::memcpy(p, &v, sizeof v); }

inline uint8_t toByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 254.5f) return 255;
    return uint8_t(int32_t(v + 0.5f));
}

}  // namespace

bool isResampleMode(int32_t mode) {
    switch (mode) {
        case kResampleBox:
        case kResampleTriangle:
        case kResampleHamming:
        case kResampleGaussian:
        case kResampleBell:
        case kResampleBSpline:
        case kResampleCubic1:
        case kResampleCubic2:
        case kResampleLanczos3:
        case kResampleSinc:
        case kResampleHermite:
        case kResampleHanning:
        case kResampleCatmullRom:
        case kResampleAreaAverage:
        case kResampleNearest:
        case kResampleBicubic:
        case kResampleBilinear: return true;
        default: return false;
    }
}

double resampleSupport(int32_t mode) {
    switch (mode) {
        case kResampleBox: return 0.5;
        case kResampleTriangle:
        case kResampleBilinear:
        case kResampleHermite: return 1.0;
        case kResampleGaussian:
        case kResampleBell: return 1.5;
        case kResampleBSpline:
        case kResampleCubic1:
        case kResampleCubic2:
        case kResampleCatmullRom:
        case kResampleBicubic: return 2.0;
        case kResampleLanczos3:
        case kResampleHamming:
        case kResampleHanning: return 3.0;
        case kResampleSinc: return 4.0;
        default: return 0.0;
    }
}

double resampleKernel(int32_t mode, double x) {
    const double ax = std::fabs(x);
    if (ax > resampleSupport(mode)) return 0.0;
    switch (mode) {
        case kResampleBox: return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0;
        case kResampleTriangle:
        case kResampleBilinear: return 1.0 - ax;
        case kResampleHermite: return (2.0 * ax - 3.0) * ax * ax + 1.0;
        case kResampleGaussian: return std::exp(-2.0 * x * x) * std::sqrt(2.0 / kPi);
        case kResampleBell:
            if (ax < 0.5) return 0.75 - x * x;
            return 0.5 * (ax - 1.5) * (ax - 1.5);
        case kResampleBSpline: return mitchell(x, 1.0, 0.0);
        case kResampleCubic1: return mitchell(x, 1.0 / 3.0, 1.0 / 3.0);
        case kResampleCubic2: return mitchell(x, 0.0, 1.0);
        case kResampleCatmullRom: return mitchell(x, 0.0, 0.5);
        case kResampleBicubic: return keys(x, -0.75);
        case kResampleLanczos3: return sinc(x) * sinc(x / 3.0);
        case kResampleHanning: return sinc(x) * (0.5 + 0.5 * std::cos(kPi * x / 3.0));
        case kResampleHamming: return sinc(x) * (0.54 + 0.46 * std::cos(kPi * x / 3.0));
        case kResampleSinc: return sinc(x);
        default: return 0.0;
    }
}

namespace {

// One resize: the arguments and both axes.
struct Job {
    const uint8_t *source;
    int32_t sourceWidth, sourceHeight;
    size_t sourceRowBytes;
    uint8_t *target;
    int32_t targetWidth, targetHeight;
    size_t targetRowBytes;
    size_t channels;
    bool premultiply;  // RGBA: colour weighted by alpha
    Axis across, down;
    // Per output column: the taps [tapFirst, tapEnd) outside which every weight is zero.
    std::vector<int32_t> tapFirst, tapEnd;
    size_t rowFloats() const { return size_t(targetWidth) * channels; }
};

// Source row y as floats (colour times alpha for RGBA) into line.
void loadRow(const Job &job, int32_t y, float *line) {
    const uint8_t *from = job.source + size_t(y) * job.sourceRowBytes;
    const size_t count = size_t(job.sourceWidth) * job.channels;
    if (!job.premultiply) {
        for (size_t i = 0; i < count; ++i) line[i] = from[i];
        return;
    }
    for (int32_t x = 0; x < job.sourceWidth; ++x) {
        const float a = from[4 * x + 3];
        line[4 * size_t(x) + 0] = from[4 * x + 0] * a;
        line[4 * size_t(x) + 1] = from[4 * x + 1] * a;
        line[4 * size_t(x) + 2] = from[4 * x + 2] * a;
        line[4 * size_t(x) + 3] = a;
    }
}

// Source rows resampled across, `count` (1 to 4) of them at once so that they share the loads of
// the weights: row ys[r] into to[r] (rowFloats values), with lines[r] scratch for the source row.
// Each output value adds its taps in order from zero; taps of weight zero add nothing (the
// products are +0 or -0 and the sum is never -0), so they are left out.
void resampleAcross(const Job &job, const int32_t *ys, int32_t count, float *const *lines, float *const *to) {
    const Axis &across = job.across;
    const size_t channels = job.channels;
    const int32_t width = job.targetWidth;
    if (channels == 4 && count == 3) {
        resampleAcross(job, ys, 2, lines, to);
        resampleAcross(job, ys + 2, 1, lines + 2, to + 2);
        return;
    }
    if (job.premultiply && (count == 2 || count == 4) && resample_wide::active()) {
        // Rows in pairs, interleaved by pixel; lines[0] and lines[1] (and lines[2] and lines[3])
        // are one block, which holds a pair.
        const float *pairs[2] = {lines[0], lines[2]};
        for (int32_t r = 0; r < count; r += 2)
            resample_wide::loadPair(job.source + size_t(ys[r]) * job.sourceRowBytes,
                                    job.source + size_t(ys[r + 1]) * job.sourceRowBytes, job.sourceWidth, lines[r]);
        resample_wide::acrossPairs(pairs, count / 2, width, across.taps, across.index.data(), across.weight.data(),
                                   job.tapFirst.data(), job.tapEnd.data(), to);
        return;
    }
    for (int32_t r = 0; r < count; ++r) loadRow(job, ys[r], lines[r]);
    if (channels == 4 && count == 4) {
        const float *line0 = lines[0], *line1 = lines[1], *line2 = lines[2], *line3 = lines[3];
        for (int32_t x = 0; x < width; ++x) {
            const int32_t *index = across.index.data() + size_t(x) * across.taps;
            const float *weight = across.weight.data() + size_t(x) * across.taps;
            Float4 sum0 = {0, 0, 0, 0}, sum1 = sum0, sum2 = sum0, sum3 = sum0;
            for (int32_t k = job.tapFirst[size_t(x)]; k < job.tapEnd[size_t(x)]; ++k) {
                const float w = weight[k];
                const size_t at = 4 * size_t(index[k]);
                sum0 += w * load4(line0 + at), sum1 += w * load4(line1 + at);
                sum2 += w * load4(line2 + at), sum3 += w * load4(line3 + at);
            }
            store4(to[0] + 4 * size_t(x), sum0), store4(to[1] + 4 * size_t(x), sum1);
            store4(to[2] + 4 * size_t(x), sum2), store4(to[3] + 4 * size_t(x), sum3);
        }
        return;
    }
    if (channels == 4 && count == 2) {
        const float *line0 = lines[0], *line1 = lines[1];
        for (int32_t x = 0; x < width; ++x) {
            const int32_t *index = across.index.data() + size_t(x) * across.taps;
            const float *weight = across.weight.data() + size_t(x) * across.taps;
            Float4 sum0 = {0, 0, 0, 0}, sum1 = {0, 0, 0, 0};
            for (int32_t k = job.tapFirst[size_t(x)]; k < job.tapEnd[size_t(x)]; ++k) {
                const float w = weight[k];
                const size_t at = 4 * size_t(index[k]);
                sum0 += w * load4(line0 + at);
                sum1 += w * load4(line1 + at);
            }
            store4(to[0] + 4 * size_t(x), sum0);
            store4(to[1] + 4 * size_t(x), sum1);
        }
        return;
    }
    for (int32_t r = 0; r < count; ++r) {
        const float *line = lines[r];
        float *out = to[r];
        if (channels == 4) {
            int32_t x = 0;
            // Two columns at a time: two independent chains of additions over their common taps.
            for (; x + 2 <= width; x += 2) {
                const int32_t first = std::min(job.tapFirst[size_t(x)], job.tapFirst[size_t(x) + 1]);
                const int32_t end = std::max(job.tapEnd[size_t(x)], job.tapEnd[size_t(x) + 1]);
                const int32_t *index0 = across.index.data() + size_t(x) * across.taps, *index1 = index0 + across.taps;
                const float *weight0 = across.weight.data() + size_t(x) * across.taps, *weight1 = weight0 + across.taps;
                Float4 sum0 = {0, 0, 0, 0}, sum1 = {0, 0, 0, 0};
                for (int32_t k = first; k < end; ++k) {
                    sum0 += weight0[k] * load4(line + 4 * size_t(index0[k]));
                    sum1 += weight1[k] * load4(line + 4 * size_t(index1[k]));
                }
                store4(out + 4 * size_t(x), sum0);
                store4(out + 4 * size_t(x) + 4, sum1);
            }
            for (; x < width; ++x) {
                const int32_t *index = across.index.data() + size_t(x) * across.taps;
                const float *weight = across.weight.data() + size_t(x) * across.taps;
                Float4 sum = {0, 0, 0, 0};
                for (int32_t k = job.tapFirst[size_t(x)]; k < job.tapEnd[size_t(x)]; ++k)
                    sum += weight[k] * load4(line + 4 * size_t(index[k]));
                store4(out + 4 * size_t(x), sum);
            }
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            const int32_t *index = across.index.data() + size_t(x) * across.taps;
            const float *weight = across.weight.data() + size_t(x) * across.taps;
            float sum[4] = {0, 0, 0, 0};
            for (int32_t k = job.tapFirst[size_t(x)]; k < job.tapEnd[size_t(x)]; ++k) {
                const float *q = line + size_t(index[k]) * channels;
                for (size_t c = 0; c < channels; ++c) sum[c] += weight[k] * q[c];
            }
            for (size_t c = 0; c < channels; ++c) out[size_t(x) * channels + c] = sum[c];
        }
    }
}

#if defined(__SSE2__)
// toByte on four lanes: the same clamps and rounding (NaN and values <= 0 give 0).
inline __m128i toBytes4(__m128 v) {
    const __m128 clamped = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(254.5f));
    return _mm_cvttps_epi32(_mm_add_ps(clamped, _mm_set1_ps(0.5f)));
}
inline void storeBytes4(uint8_t *to, __m128i lanes) {
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(lanes, lanes), lanes);
    const int32_t bytes = _mm_cvtsi128_si32(packed);
    std::memcpy(to, &bytes, 4);
}
#endif

// Output row y from its sums.
void writeRow(const Job &job, int32_t y, const float *sum) {
    uint8_t *to = job.target + size_t(y) * job.targetRowBytes;
    if (job.premultiply && resample_wide::active()) {
        resample_wide::writePremultipliedRow(sum, job.targetWidth, to);
        return;
    }
    if (!job.premultiply) {
        const size_t count = job.rowFloats();
        size_t i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= count; i += 4) storeBytes4(to + i, toBytes4(_mm_loadu_ps(sum + i)));
#endif
        for (; i < count; ++i) to[i] = toByte(sum[i]);
        return;
    }
    for (int32_t x = 0; x < job.targetWidth; ++x) {
        const float *p = sum + 4 * size_t(x);
        const uint8_t alpha = toByte(p[3]);
        if (alpha == 0 || p[3] <= 0.0f) {
            std::memset(to + 4 * x, 0, 4);
            continue;
        }
        const float inverse = 1.0f / p[3];
#if defined(__SSE2__)
        // Colour times the inverse, alpha times one (itself).
        storeBytes4(to + 4 * x, toBytes4(_mm_mul_ps(_mm_loadu_ps(p), _mm_setr_ps(inverse, inverse, inverse, 1.0f))));
        to[4 * x + 3] = alpha;
#else
        to[4 * x + 0] = toByte(p[0] * inverse);
        to[4 * x + 1] = toByte(p[1] * inverse);
        to[4 * x + 2] = toByte(p[2] * inverse);
        to[4 * x + 3] = alpha;
#endif
    }
}

// sum = the taps' rows weighted, added in tap order from zero, count values; the sums stay in
// registers over a block of columns while the taps go by.
void sumRows(const float *const *rows, const float *weights, int32_t taps, float *sum, size_t count) {
    if (resample_wide::active()) {
        resample_wide::sumRows(rows, weights, taps, sum, count);
        return;
    }
    size_t i = 0;
    // Eight registers of sums (named, so that they stay in registers).
    for (; i + 32 <= count; i += 32) {
        Float4 s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
        for (int32_t k = 0; k < taps; ++k) {
            const float w = weights[k];
            const float *row = rows[k] + i;
            s0 += w * load4(row), s1 += w * load4(row + 4), s2 += w * load4(row + 8), s3 += w * load4(row + 12);
            s4 += w * load4(row + 16), s5 += w * load4(row + 20), s6 += w * load4(row + 24), s7 += w * load4(row + 28);
        }
        store4(sum + i, s0), store4(sum + i + 4, s1), store4(sum + i + 8, s2), store4(sum + i + 12, s3);
        store4(sum + i + 16, s4), store4(sum + i + 20, s5), store4(sum + i + 24, s6), store4(sum + i + 28, s7);
    }
    for (; i + 4 <= count; i += 4) {
        Float4 s = {0, 0, 0, 0};
        for (int32_t k = 0; k < taps; ++k) s += weights[k] * load4(rows[k] + i);
        store4(sum + i, s);
    }
    for (; i < count; ++i) {
        float s = 0.0f;
        for (int32_t k = 0; k < taps; ++k) s += weights[k] * rows[k][i];
        sum[i] = s;
    }
}

// Rows resampled across together (see resampleAcross).
constexpr int32_t kRowBatch = 4;

// Per thread: source rows, a ring of rows resampled across (row r in slot r % slots), the taps of
// the current output row and its sums. The rows of one output row span fewer than `taps` rows, so
// with taps + kRowBatch - 1 slots they never share a slot, and up to kRowBatch - 1 rows past the
// last one it needs can be resampled ahead without pushing out any of them.
struct RingScratch {
    std::unique_ptr<float[]> lines, ring, sum;  // lines: kRowBatch source rows, one after another
    std::vector<int32_t> slotRow;
    std::vector<const float *> rows;
    std::vector<float> weights;
};

size_t ringSlots(const Axis &down) { return size_t(down.taps) + size_t(kRowBatch) - 1; }

// Largest ring a thread keeps; beyond it (very strong shrinks of wide pictures) the band route.
constexpr size_t kRingBytesLimit = size_t(8) << 20;

// Each thread resamples the source rows its output rows need into its own ring, then sums each
// output row from the ring: no barrier, and the rows stay in the thread's cache. A few rows at the
// edges of the threads' shares are resampled twice; each value is computed the same way wherever.
void resizeThroughRings(const Job &job, bool parallel) {
    const Axis &down = job.down;
    const size_t rowFloats = job.rowFloats();
    const size_t slots = ringSlots(down);
    std::vector<RingScratch> scratch(size_t(std::max(1, rowWorkerCount())));
    for (RingScratch &s : scratch) {
        // Left uninitialised: each thread writes its rows before reading them.
        s.lines.reset(new float[size_t(kRowBatch) * size_t(job.sourceWidth) * job.channels]);
        s.ring.reset(new float[slots * rowFloats]);
        s.sum.reset(new float[rowFloats]);
        s.slotRow.assign(slots, -1);
        s.rows.resize(size_t(down.taps));
        s.weights.resize(size_t(down.taps));
    }
    forEachRow(job.targetHeight, parallel, [&](int32_t y) noexcept {
        RingScratch &s = scratch[size_t(rowWorkerIndex())];
        const int32_t *index = down.index.data() + size_t(y) * down.taps;
        const float *weight = down.weight.data() + size_t(y) * down.taps;
        const size_t lineFloats = size_t(job.sourceWidth) * job.channels;
        float *const lines[kRowBatch] = {s.lines.get(), s.lines.get() + lineFloats, s.lines.get() + 2 * lineFloats,
                                         s.lines.get() + 3 * lineFloats};
        // Rows missing from the ring, resampled kRowBatch at a time.
        int32_t pending[kRowBatch];
        float *pendingAt[kRowBatch];
        int32_t waiting = 0, highest = -1;
        auto want = [&](int32_t row, float *at) {
            pending[waiting] = row, pendingAt[waiting] = at, ++waiting;
            highest = std::max(highest, row);
            if (waiting == kRowBatch) resampleAcross(job, pending, waiting, lines, pendingAt), waiting = 0;
        };
        int32_t taps = 0;
        for (int32_t k = 0; k < down.taps; ++k) {
            if (weight[k] == 0.0f) continue;
            const int32_t row = index[k];
            const size_t slot = size_t(row) % slots;
            float *at = s.ring.get() + slot * rowFloats;
            if (s.slotRow[slot] != row) {
                s.slotRow[slot] = row;
                want(row, at);
            }
            s.rows[size_t(taps)] = at;
            s.weights[size_t(taps)] = weight[k];
            ++taps;
        }
        // A part batch is filled with the rows that follow, which the next output rows need.
        const int32_t ahead = std::min(job.sourceHeight - 1, highest + kRowBatch - 1);
        for (int32_t row = highest + 1; waiting > 0 && row <= ahead; ++row) {
            const size_t slot = size_t(row) % slots;
            if (s.slotRow[slot] == row) break;
            s.slotRow[slot] = row;
            want(row, s.ring.get() + slot * rowFloats);
        }
        if (waiting) resampleAcross(job, pending, waiting, lines, pendingAt);
        sumRows(s.rows.data(), s.weights.data(), taps, s.sum.get(), rowFloats);
        writeRow(job, y, s.sum.get());
    });
}

// Output rows in bands. The source rows a band needs are resampled across into a chunk of at most
// about 32 MiB; when they do not all fit (a side shrinking very far), the band is summed chunk by
// chunk. Either way each output value adds its taps in order, so the result is the same whatever
// the thread count.
void resizeInBands(const Job &job, bool parallel) {
    const Axis &down = job.down;
    const size_t bandRowFloats = job.rowFloats();
    const size_t rowBytes = bandRowFloats * sizeof(float);
    const int32_t chunkRows = int32_t(std::clamp<size_t>((size_t(32) << 20) / rowBytes, 16, 1024));
    const double scale = double(job.sourceHeight) / double(job.targetHeight);
    const int32_t bandRows = std::clamp(int32_t((chunkRows - down.taps) / scale), 1, 256);
    std::vector<float> chunk(size_t(chunkRows) * bandRowFloats), sums;
    std::vector<std::vector<float>> lines(size_t(std::max(1, rowWorkerCount())),
                                          std::vector<float>(size_t(job.sourceWidth) * job.channels));
    std::vector<std::vector<float>> rowSums(lines.size(), std::vector<float>(bandRowFloats));

    auto across = [&](int32_t y, float *to) {
        float *const line = lines[size_t(rowWorkerIndex())].data();
        resampleAcross(job, &y, 1, &line, &to);
    };
    // Adds the taps of output row y that fall into the chunk [chunkFirst, chunkEnd) to sum.
    auto addTaps = [&](int32_t y, float *sum, int32_t chunkFirst, int32_t chunkEnd) {
        const int32_t *index = down.index.data() + size_t(y) * down.taps;
        const float *weight = down.weight.data() + size_t(y) * down.taps;
        for (int32_t k = 0; k < down.taps; ++k) {
            const float w = weight[k];
            if (w == 0.0f || index[k] < chunkFirst || index[k] >= chunkEnd) continue;
            const float *row = chunk.data() + size_t(index[k] - chunkFirst) * bandRowFloats;
            size_t i = 0;
            for (; i + 4 <= bandRowFloats; i += 4) store4(sum + i, load4(sum + i) + w * load4(row + i));
            for (; i < bandRowFloats; ++i) sum[i] += w * row[i];
        }
    };

    for (int32_t bandFirst = 0; bandFirst < job.targetHeight; bandFirst += bandRows) {
        const int32_t bandEnd = std::min(job.targetHeight, bandFirst + bandRows);
        int32_t rowFirst = job.sourceHeight, rowEnd = 0;
        for (size_t k = size_t(bandFirst) * down.taps; k < size_t(bandEnd) * down.taps; ++k) {
            rowFirst = std::min(rowFirst, down.index[k]);
            rowEnd = std::max(rowEnd, down.index[k] + 1);
        }
        if (rowEnd - rowFirst <= chunkRows) {
            forEachRow(rowFirst, rowEnd, parallel,
                       [&](int32_t y) noexcept { across(y, chunk.data() + size_t(y - rowFirst) * bandRowFloats); });
            forEachRow(bandFirst, bandEnd, parallel, [&](int32_t y) noexcept {
                std::vector<float> &sum = rowSums[size_t(rowWorkerIndex())];
                std::fill(sum.begin(), sum.end(), 0.0f);
                addTaps(y, sum.data(), rowFirst, rowEnd);
                writeRow(job, y, sum.data());
            });
            continue;
        }
        sums.assign(size_t(bandEnd - bandFirst) * bandRowFloats, 0.0f);
        for (int32_t chunkFirst = rowFirst; chunkFirst < rowEnd; chunkFirst += chunkRows) {
            const int32_t chunkEnd = std::min(rowEnd, chunkFirst + chunkRows);
            forEachRow(chunkFirst, chunkEnd, parallel,
                       [&](int32_t y) noexcept { across(y, chunk.data() + size_t(y - chunkFirst) * bandRowFloats); });
            forEachRow(bandFirst, bandEnd, parallel, [&](int32_t y) noexcept {
                addTaps(y, sums.data() + size_t(y - bandFirst) * bandRowFloats, chunkFirst, chunkEnd);
            });
        }
        forEachRow(bandFirst, bandEnd, parallel,
                   [&](int32_t y) noexcept { writeRow(job, y, sums.data() + size_t(y - bandFirst) * bandRowFloats); });
    }
}

}  // namespace

bool resizeImage(const uint8_t *source, int32_t sourceWidth, int32_t sourceHeight, size_t sourceRowBytes,
                 uint8_t *target, int32_t targetWidth, int32_t targetHeight, size_t targetRowBytes,
                 int32_t bytesPerPixel, int32_t mode) {
    if (!source || !target || !isResampleMode(mode)) return false;
    if (bytesPerPixel < 1 || bytesPerPixel > 4) return false;
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return false;
    const size_t channels = size_t(bytesPerPixel);
    if (sourceRowBytes < size_t(sourceWidth) * channels || targetRowBytes < size_t(targetWidth) * channels)
        return false;

    try {
        if (sourceWidth == targetWidth && sourceHeight == targetHeight) {
            for (int32_t y = 0; y < targetHeight; ++y)
                std::memmove(target + size_t(y) * targetRowBytes, source + size_t(y) * sourceRowBytes,
                             size_t(targetWidth) * channels);
            return true;
        }
        Job job{source,
                sourceWidth,
                sourceHeight,
                sourceRowBytes,
                target,
                targetWidth,
                targetHeight,
                targetRowBytes,
                channels,
                channels == 4,
                buildAxis(mode, sourceWidth, targetWidth),
                buildAxis(mode, sourceHeight, targetHeight),
                {},
                {}};
        job.tapFirst.resize(size_t(targetWidth));
        job.tapEnd.resize(size_t(targetWidth));
        for (int32_t x = 0; x < targetWidth; ++x) {
            const float *weight = job.across.weight.data() + size_t(x) * job.across.taps;
            int32_t first = 0, end = job.across.taps;
            while (first < end && weight[first] == 0.0f) ++first;
            while (end > first && weight[end - 1] == 0.0f) --end;
            job.tapFirst[size_t(x)] = first, job.tapEnd[size_t(x)] = end;
        }
        const bool parallel = aboveParallelPixelThreshold(targetWidth, targetHeight);
        if (ringSlots(job.down) * job.rowFloats() * sizeof(float) <= kRingBytesLimit)
            resizeThroughRings(job, parallel);
        else
            resizeInBands(job, parallel);
        return true;
    } catch (const std::bad_alloc &) {
        // The weight tables and band scratch are vectors: without them the resampler refuses,
        // the destination unwritten.
        return false;
    }
}

}  // namespace platform
