// The lane kernels on AVX2: eight pixels at once.
#include <immintrin.h>

#include <array>
#include <utility>

#include "composite/blend_lanes_isa.h"
#include "composite/display_pixel.h"

#pragma GCC push_options
#pragma GCC target("avx2")
namespace lanes_avx2 {
#define LANES 8
#include "composite/blend_lanes.inc"
#undef LANES
constexpr auto kKernels = makeLaneTable(std::make_index_sequence<kBlendModeCount>{});
constexpr auto kDisplayKernels = makeDisplayLaneTable(std::make_index_sequence<kBlendModeCount>{});
}  // namespace lanes_avx2
#pragma GCC pop_options

BlendRowKernel avx2RowKernel(BlendMode mode) { return lanes_avx2::kKernels[size_t(mode)]; }
DisplayRowKernel avx2DisplayRowKernel(BlendMode mode) { return lanes_avx2::kDisplayKernels[size_t(mode)]; }
