/*
 * Blurs in two passes through a plane of floats. The first convolves each source row into
 * `across`; the second convolves that plane down its columns and rounds into the target. The
 * second pass reads rows above and below its own, so the first has to finish for the whole picture
 * before it starts. By then the source is no longer needed, which is why the target may be the
 * same buffer.
 */
#include "platform/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "support/parallel_rows.h"

namespace platform {

bool gaussianBlur8(const uint8_t *source, size_t sourceRowBytes, uint8_t *target, size_t targetRowBytes, int32_t width,
                   int32_t height, int32_t bytesPerPixel, double radius) {
    if (!source || !target || width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4) return false;
    if (!(radius > 0.0) || !std::isfinite(radius)) return false;
    const size_t channels = size_t(bytesPerPixel);
    if (sourceRowBytes < size_t(width) * channels || targetRowBytes < size_t(width) * channels) return false;
    try {
        // A radius of 2.5 gives ceil(7.5) = 8, so 17 taps. The cap of 4096 is applied before the
        // cast, because a huge radius would not fit an int32_t.
        const int32_t reach = std::max(1, int32_t(std::min(std::ceil(3.0 * radius), 4096.0)));
        std::vector<float> kernel(size_t(2 * reach + 1));
        double sum = 0.0;
        for (int32_t k = -reach; k <= reach; ++k) {
            const double w = std::exp(-(double(k) * k) / (2.0 * radius * radius));
            kernel[size_t(k + reach)] = float(w);
            sum += w;
        }
        // The tails beyond `reach` are cut off, so the weights are divided by their actual sum; a
        // flat area then keeps its level.
        for (float &w : kernel) w = float(w / sum);

        const size_t rowFloats = size_t(width) * channels;
        std::vector<float> across(rowFloats * size_t(height));
        const bool parallel = aboveParallelPixelThreshold(width, height);
        // Across: each row is first widened by `reach` repeated edge pixels on both sides, so the
        // taps run over contiguous floats without clamping; every output still adds its taps from
        // the leftmost to the rightmost, so the sums are those of the plain loop.
        const size_t reachFloats = size_t(reach) * channels;
        // The factory allocates the scratch outside the row body, which is noexcept and would end
        // the process if an allocation threw there.
        auto makeWideRow = [&] { return std::vector<float>(rowFloats + 2 * reachFloats); };
        forEachRowWithScratch(0, height, parallel, makeWideRow, [&](int32_t y, std::vector<float> &wide) noexcept {
            const uint8_t *from = source + size_t(y) * sourceRowBytes;
            for (size_t i = 0; i < reachFloats; ++i) {
                wide[i] = from[i % channels];
                wide[reachFloats + rowFloats + i] = from[rowFloats - channels + i % channels];
            }
            for (size_t i = 0; i < rowFloats; ++i) wide[reachFloats + i] = from[i];
            float *to = across.data() + size_t(y) * rowFloats;
            std::fill(to, to + rowFloats, 0.0f);
            for (int32_t k = 0; k <= 2 * reach; ++k) {
                const float w = kernel[size_t(k)];
                // Tap k starts k pixels into the widened row, so k = reach lines up with the
                // output pixel itself.
                const float *tap = wide.data() + size_t(k) * channels;
                for (size_t i = 0; i < rowFloats; ++i) to[i] += w * tap[i];
            }
        });
        auto makeRowSums = [&] { return std::vector<float>(rowFloats); };
        forEachRowWithScratch(0, height, parallel, makeRowSums, [&](int32_t y, std::vector<float> &s) noexcept {
            std::fill(s.begin(), s.end(), 0.0f);
            for (int32_t k = -reach; k <= reach; ++k) {
                const float w = kernel[size_t(k + reach)];
                // Clamping repeats the first and last rows: at y = 0, k = -3 reads row 0.
                const float *row = across.data() + size_t(std::clamp(y + k, 0, height - 1)) * rowFloats;
                for (size_t i = 0; i < rowFloats; ++i) s[i] += w * row[i];
            }
            uint8_t *to = target + size_t(y) * targetRowBytes;
            for (size_t i = 0; i < rowFloats; ++i) {
                // Adding a half and truncating rounds to nearest, 127.6 becoming 128. The limits
                // are tested before the cast, since converting an out-of-range float to a byte is
                // undefined.
                const float v = s[i] + 0.5f;
                to[i] = v <= 0.0f ? 0 : v >= 255.0f ? 255 : uint8_t(v);
            }
        });
        return true;
    } catch (const std::bad_alloc &) {
        // The blur's row and column scratch are vectors: without them the blur refuses, the
        // picture untouched.
        return false;
    }
}

}  // namespace platform
