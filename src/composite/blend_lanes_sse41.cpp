// The lane kernels on SSE4.1: four pixels at once.
#include <immintrin.h>

#include <array>
#include <utility>

#include "composite/blend_lanes_isa.h"
#include "composite/display_pixel.h"

#pragma GCC push_options
#pragma GCC target("sse4.1")
namespace lanes_sse41 {
#define LANES 4
#include "composite/blend_lanes.inc"
#undef LANES
// Entry n belongs to BlendMode n; a null entry sends blendRowKernel back to its per-pixel table.
constexpr auto kKernels = makeLaneTable(std::make_index_sequence<kBlendModeCount>{});
constexpr auto kDisplayKernels = makeDisplayLaneTable(std::make_index_sequence<kBlendModeCount>{});
}  // namespace lanes_sse41
#pragma GCC pop_options

// The index is not range-checked, so mode has to be below kBlendModeCount.
BlendRowKernel sse41RowKernel(BlendMode mode) { return lanes_sse41::kKernels[size_t(mode)]; }
DisplayRowKernel sse41DisplayRowKernel(BlendMode mode) { return lanes_sse41::kDisplayKernels[size_t(mode)]; }

void sse41ConstantQuotients(const float *x, float *by65535, float *by65280, int32_t count) {
    lanes_sse41::constantQuotients(x, by65535, by65280, count);
}

void sse41StripToBgr(const DisplayRun &run, int32_t count, int32_t u0, int32_t v, uint32_t checkerDark,
                     uint32_t checkerLight, uint8_t *bgr) {
    lanes_sse41::stripToBgr(run, count, u0, v, checkerDark, checkerLight, bgr);
}
