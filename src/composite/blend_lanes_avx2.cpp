// The lane kernels on AVX2 with fused multiply-add: eight pixels at once. This file is compiled
// with -ffp-contract=off, so the compiler never fuses a multiplication and an addition of the
// blend formulas on its own (which would round differently from the per-pixel kernels); the only
// fused operations are the explicit ones of the exact quotients.
#include <immintrin.h>

#include <array>
#include <utility>

#include "composite/blend_lanes_isa.h"
#include "composite/display_pixel.h"

#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace lanes_avx2 {
#define LANES 8
#define POLLUX_LANES_FMA 1
#include "composite/blend_lanes.inc"
#undef LANES
#undef POLLUX_LANES_FMA
constexpr auto kKernels = makeLaneTable(std::make_index_sequence<kBlendModeCount>{});
constexpr auto kDisplayKernels = makeDisplayLaneTable(std::make_index_sequence<kBlendModeCount>{});
}  // namespace lanes_avx2
#pragma GCC pop_options

BlendRowKernel avx2RowKernel(BlendMode mode) { return lanes_avx2::kKernels[size_t(mode)]; }
DisplayRowKernel avx2DisplayRowKernel(BlendMode mode) { return lanes_avx2::kDisplayKernels[size_t(mode)]; }

void avx2ConstantQuotients(const float *x, float *by65535, float *by65280, int32_t count) {
    lanes_avx2::constantQuotients(x, by65535, by65280, count);
}

void avx2StripToBgr(const DisplayRun &run, int32_t count, int32_t u0, int32_t v, uint32_t checkerDark,
                    uint32_t checkerLight, uint8_t *bgr) {
    lanes_avx2::stripToBgr(run, count, u0, v, checkerDark, checkerLight, bgr);
}
