#include "platform/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/parallel_rows.h"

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
    case kResampleBox: case kResampleTriangle: case kResampleHamming: case kResampleGaussian:
    case kResampleBell: case kResampleBSpline: case kResampleCubic1: case kResampleCubic2:
    case kResampleLanczos3: case kResampleSinc: case kResampleHermite: case kResampleHanning:
    case kResampleCatmullRom: case kResampleAreaAverage: case kResampleNearest: case kResampleBicubic:
    case kResampleBilinear:
        return true;
    default:
        return false;
    }
}

double resampleSupport(int32_t mode) {
    switch (mode) {
    case kResampleBox: return 0.5;
    case kResampleTriangle: case kResampleBilinear: case kResampleHermite: return 1.0;
    case kResampleGaussian: case kResampleBell: return 1.5;
    case kResampleBSpline: case kResampleCubic1: case kResampleCubic2: case kResampleCatmullRom:
    case kResampleBicubic: return 2.0;
    case kResampleLanczos3: case kResampleHamming: case kResampleHanning: return 3.0;
    case kResampleSinc: return 4.0;
    default: return 0.0;
    }
}

double resampleKernel(int32_t mode, double x) {
    const double ax = std::fabs(x);
    if (ax > resampleSupport(mode)) return 0.0;
    switch (mode) {
    case kResampleBox: return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0;
    case kResampleTriangle: case kResampleBilinear: return 1.0 - ax;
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
        const Axis across = buildAxis(mode, sourceWidth, targetWidth);
        const Axis down = buildAxis(mode, sourceHeight, targetHeight);
        const bool premultiply = channels == 4;
        const size_t bandRowFloats = size_t(targetWidth) * channels;
        const bool parallel = aboveParallelPixelThreshold(targetWidth, targetHeight);

        // Output rows go in bands. The source rows a band needs are resampled across into a chunk
        // of at most about 32 MiB; when they do not all fit (a side shrinking very far), the band is
        // summed chunk by chunk. Either way each output value adds its taps in order, so the result
        // is the same whatever the thread count.
        const size_t rowBytes = bandRowFloats * sizeof(float);
        const int32_t chunkRows = int32_t(std::clamp<size_t>((size_t(32) << 20) / rowBytes, 16, 1024));
        const double scale = double(sourceHeight) / double(targetHeight);
        const int32_t bandRows = std::clamp(int32_t((chunkRows - down.taps) / scale), 1, 256);
        std::vector<float> chunk(size_t(chunkRows) * bandRowFloats), sums;

        auto resampleAcross = [&](int32_t y, float *to) {
            thread_local std::vector<float> line;
            line.resize(size_t(sourceWidth) * channels);
            const uint8_t *from = source + size_t(y) * sourceRowBytes;
            if (premultiply) {
                for (int32_t x = 0; x < sourceWidth; ++x) {
                    const float a = from[4 * x + 3];
                    line[4 * size_t(x) + 0] = from[4 * x + 0] * a;
                    line[4 * size_t(x) + 1] = from[4 * x + 1] * a;
                    line[4 * size_t(x) + 2] = from[4 * x + 2] * a;
                    line[4 * size_t(x) + 3] = a;
                }
            } else {
                for (size_t i = 0; i < size_t(sourceWidth) * channels; ++i) line[i] = from[i];
            }
            for (int32_t x = 0; x < targetWidth; ++x) {
                const int32_t *index = across.index.data() + size_t(x) * across.taps;
                const float *weight = across.weight.data() + size_t(x) * across.taps;
                if (channels == 4) {
                    Float4 sum = {0, 0, 0, 0};
                    for (int32_t k = 0; k < across.taps; ++k) sum += weight[k] * load4(line.data() + 4 * size_t(index[k]));
                    store4(to + 4 * size_t(x), sum);
                    continue;
                }
                float sum[4] = {0, 0, 0, 0};
                for (int32_t k = 0; k < across.taps; ++k) {
                    const float *q = line.data() + size_t(index[k]) * channels;
                    for (size_t c = 0; c < channels; ++c) sum[c] += weight[k] * q[c];
                }
                for (size_t c = 0; c < channels; ++c) to[size_t(x) * channels + c] = sum[c];
            }
        };

        auto writeRow = [&](int32_t y, const float *sum) {
            uint8_t *to = target + size_t(y) * targetRowBytes;
            if (!premultiply) {
                for (size_t i = 0; i < bandRowFloats; ++i) to[i] = toByte(sum[i]);
                return;
            }
            for (int32_t x = 0; x < targetWidth; ++x) {
                const float *p = sum + 4 * size_t(x);
                const uint8_t alpha = toByte(p[3]);
                if (alpha == 0 || p[3] <= 0.0f) {
                    std::memset(to + 4 * x, 0, 4);
                    continue;
                }
                const float inverse = 1.0f / p[3];
                to[4 * x + 0] = toByte(p[0] * inverse);
                to[4 * x + 1] = toByte(p[1] * inverse);
                to[4 * x + 2] = toByte(p[2] * inverse);
                to[4 * x + 3] = alpha;
            }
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

        for (int32_t bandFirst = 0; bandFirst < targetHeight; bandFirst += bandRows) {
            const int32_t bandEnd = std::min(targetHeight, bandFirst + bandRows);
            int32_t rowFirst = sourceHeight, rowEnd = 0;
            for (size_t k = size_t(bandFirst) * down.taps; k < size_t(bandEnd) * down.taps; ++k) {
                rowFirst = std::min(rowFirst, down.index[k]);
                rowEnd = std::max(rowEnd, down.index[k] + 1);
            }
            if (rowEnd - rowFirst <= chunkRows) {
                forEachRow(rowFirst, rowEnd, parallel, [&](int32_t y) {
                    resampleAcross(y, chunk.data() + size_t(y - rowFirst) * bandRowFloats);
                });
                forEachRow(bandFirst, bandEnd, parallel, [&](int32_t y) {
                    thread_local std::vector<float> sum;
                    sum.assign(bandRowFloats, 0.0f);
                    addTaps(y, sum.data(), rowFirst, rowEnd);
                    writeRow(y, sum.data());
                });
                continue;
            }
            sums.assign(size_t(bandEnd - bandFirst) * bandRowFloats, 0.0f);
            for (int32_t chunkFirst = rowFirst; chunkFirst < rowEnd; chunkFirst += chunkRows) {
                const int32_t chunkEnd = std::min(rowEnd, chunkFirst + chunkRows);
                forEachRow(chunkFirst, chunkEnd, parallel, [&](int32_t y) {
                    resampleAcross(y, chunk.data() + size_t(y - chunkFirst) * bandRowFloats);
                });
                forEachRow(bandFirst, bandEnd, parallel, [&](int32_t y) {
                    addTaps(y, sums.data() + size_t(y - bandFirst) * bandRowFloats, chunkFirst, chunkEnd);
                });
            }
            forEachRow(bandFirst, bandEnd, parallel,
                       [&](int32_t y) { writeRow(y, sums.data() + size_t(y - bandFirst) * bandRowFloats); });
        }
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

}  // namespace platform
