/*
 * Builds a compile-time table with one row kernel per blend mode and looks kernels up by mode
 * number, unchecked, so a mode must be below kBlendModeCount. The general lookup tries a lane
 * kernel for the active instruction set first and falls back to the scalar table when there is
 * none.
 */
#include "composite/display_blend.h"

#include <array>
#include <utility>

#include "composite/blend_lanes.h"
#include "composite/display_pixel.h"
#include "support/fixed_point.h"

namespace {
using namespace blend;

// The Lum4 modes share one pixel body, so whatever sets them apart has to arrive in params.
constexpr BlendMode kernelModeOf(BlendMode mode) { return isLum4Mode(mode) ? kFirstLum4Mode : mode; }

template <BlendMode Mode>
void displayRow(const Pixel64 *layer, const DisplayRun &running, int32_t count, const BlendRowParams &params) {
    for (int32_t i = 0; i < count; ++i) displayBlendOne<kernelModeOf(Mode)>(layer[i], running, i, params);
}

template <size_t... Modes>
constexpr auto makeDisplayTable(std::index_sequence<Modes...>) {
    return std::array<DisplayRowKernel, sizeof...(Modes)>{&displayRow<BlendMode(Modes)>...};
}

constexpr auto kDisplayKernels = makeDisplayTable(std::make_index_sequence<kBlendModeCount>{});
}  // namespace

DisplayRowKernel scalarDisplayRowKernel(BlendMode mode) { return kDisplayKernels[size_t(mode)]; }

DisplayRowKernel displayRowKernel(BlendMode mode) {
    const BlendIsa isa = activeBlendIsa();
    if (isa != BlendIsa::Scalar)
        if (const DisplayRowKernel lanes = laneDisplayRowKernel(isa, mode)) return lanes;
    return kDisplayKernels[size_t(mode)];
}
