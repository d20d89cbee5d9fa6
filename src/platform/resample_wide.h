// The resampler's RGBA row kernels on 256-bit vectors (AVX2), for processors that have them. Each
// kernel does the same single-precision multiplications and additions, in the same order, as the
// four-lane kernels of resample.cpp (no fused multiply-add), so both give the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::resample_wide {

// True when the processor has AVX2 and the wide kernels are not switched off.
bool active() noexcept;
// Switches the wide kernels off (false) or back on where the processor has them; returns the
// earlier setting. For comparing the two sets of kernels.
bool enable(bool on) noexcept;

// Two RGBA rows of `width` pixels as floats, colour times alpha, interleaved by pixel: pixel x of
// row a at pair[8x .. 8x + 3], of row b at pair[8x + 4 .. 8x + 7].
void loadPair(const uint8_t *a, const uint8_t *b, int32_t width, float *pair) noexcept;

// Resamples one or two pairs across into 2 x pairCount rows of width x 4 floats (rows 0 and 1
// from pairs[0], rows 2 and 3 from pairs[1]). Column x adds the taps [tapFirst[x], tapEnd[x]) of
// index and weight (taps entries a column) in order, starting from zero.
void acrossPairs(const float *const *pairs, int32_t pairCount, int32_t width, int32_t taps, const int32_t *index,
                 const float *weight, const int32_t *tapFirst, const int32_t *tapEnd, float *const *to) noexcept;

// sum[i] = the rows' values at i weighted, added in row order from zero, for count values.
void sumRows(const float *const *rows, const float *weights, int32_t taps, float *sum, size_t count) noexcept;

// One RGBA output row of width pixels from its colour-times-alpha sums: alpha rounded to a byte,
// colour divided by alpha; a pixel whose alpha rounds to 0 becomes 0, 0, 0, 0.
void writePremultipliedRow(const float *sum, int32_t width, uint8_t *to) noexcept;

}  // namespace platform::resample_wide
