/*
 * Blurs 8-bit interleaved images with a 3x3 box average, mixed with the input by a strength in
 * percent. Each pass sums three neighbours across, then adds three rows of those sums and divides
 * once by nine. For repeated passes the previous result is copied into a scratch image that feeds
 * the next one, so the effect builds up.
 */
#include "platform/blur.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "support/parallel_rows.h"

namespace platform {
namespace {
// One pass from `in` to `out`, both width x height x channels, rows of `rowBytes`.
void boxPass(const uint8_t *in, uint8_t *out, int32_t width, int32_t height, int32_t channels, size_t inRowBytes,
             size_t outRowBytes, int32_t strength) {
    const size_t rowValues = size_t(width) * channels;
    // Horizontal three-tap sums first (edges repeat), kept per row for the vertical step.
    std::vector<uint16_t> horizontal(rowValues * height);
    // A sum is at most 3 * 255 = 765, hence the 16-bit storage.
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        const uint8_t *row = in + y * inRowBytes;
        uint16_t *sums = horizontal.data() + y * rowValues;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t left = std::max(x - 1, 0), right = std::min(x + 1, width - 1);
            for (int32_t c = 0; c < channels; ++c)
                sums[x * channels + c] =
                    uint16_t(row[left * channels + c] + row[x * channels + c] + row[right * channels + c]);
        }
    });
    // This step reads the sums of neighbouring rows, so the horizontal loop must have finished for
    // the whole image.
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        // Edge rows stand in for their missing neighbour; with height 1 the same row counts three
        // times.
        const uint16_t *above = horizontal.data() + std::max(y - 1, 0) * rowValues;
        const uint16_t *here = horizontal.data() + y * rowValues;
        const uint16_t *below = horizontal.data() + std::min(y + 1, height - 1) * rowValues;
        const uint8_t *source = in + y * inRowBytes;
        uint8_t *target = out + y * outRowBytes;
        for (size_t i = 0; i < rowValues; ++i) {
            // Adding 4 rounds to nearest: a sum of 13 gives 1, 14 gives 2, and the maximum 2295
            // gives 255.
            const int32_t blurred = (above[i] + here[i] + below[i] + 4) / 9;
            // The signed difference truncates toward zero, so the result stays between source and
            // blurred. Source 10, blurred 13, strength 50 gives 11.
            target[i] = uint8_t(source[i] + (blurred - source[i]) * strength / 100);
        }
    });
}
}  // namespace

bool blurImage8(const uint8_t *source, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t sourceRowBytes,
                uint8_t *destination, int32_t destinationRowBytes, int32_t strength, int32_t passes) {
    if (!source || !destination || width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 8) return false;
    const int64_t rowValues = int64_t(width) * bytesPerPixel;
    // Rows may carry padding but not be shorter than their pixels, which also rules out negative
    // strides.
    if (sourceRowBytes < rowValues || destinationRowBytes < rowValues || passes < 1) return false;
    strength = std::clamp(strength, 0, 100);
    try {
        std::vector<uint8_t> scratch(passes > 1 ? size_t(rowValues) * height : 0);
        boxPass(source, destination, width, height, bytesPerPixel, sourceRowBytes, destinationRowBytes, strength);
        if (passes > 1) {
            for (int32_t pass = 1; pass < passes; ++pass) {
                // Copying row by row drops the destination's padding, so scratch rows are exactly
                // rowValues bytes apart.
                for (int32_t y = 0; y < height; ++y)
                    std::memcpy(scratch.data() + y * rowValues, destination + int64_t(y) * destinationRowBytes,
                                size_t(rowValues));
                boxPass(scratch.data(), destination, width, height, bytesPerPixel, size_t(rowValues),
                        destinationRowBytes, strength);
            }
        }
        return true;
    } catch (const std::bad_alloc &) {
        // The blur's scratch rows are vectors: without them the blur refuses, the picture untouched.
        return false;
    }
}

}  // namespace platform
