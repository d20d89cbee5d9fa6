// The blend-mode kernels: one row loop per mode, chosen once per row from a table, and the
// single-pixel entry point PLX_MergePixel.
#include "composite/blend_modes.h"

#include <array>
#include <utility>

#include "composite/blend_lanes.h"
#include "composite/blend_pixel.h"
#include "composite/blend_settings.h"
#include "core/layer_slot.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/fixed_point.h"
#include "support/last_error.h"

namespace {

// The Lum4 family shares one kernel; its parameter set travels in BlendRowParams.
constexpr BlendMode kernelModeOf(BlendMode mode) { return isLum4Mode(mode) ? kFirstLum4Mode : mode; }

// The mask is tested once per row, and the unmasked loop passes a literal nullptr so that the
// compiler can drop the mask test from each pixel. All Lum4 modes end up in one blendOne instance,
// which tells them apart only by params.lum4.
template <BlendMode Mode>
void blendRow(const Pixel64 *source, const Pixel64 *mask, Pixel64 *destination, int32_t count,
              const BlendRowParams &params) {
    constexpr BlendMode kMode = kernelModeOf(Mode);
    if (mask) {
        for (int32_t i = 0; i < count; ++i) blend::blendOne<kMode>(source[i], mask + i, destination[i], params);
    } else {
        for (int32_t i = 0; i < count; ++i) blend::blendOne<kMode>(source[i], nullptr, destination[i], params);
    }
}

// Same loop shape as blendRow, but the source is not reshaped: its alpha, after mask and scale,
// decides what happens. For AlphaSmooth2 an alpha of 8190 does nothing, 9000 multiplies and 9215
// copies.
template <BlendMode Mode>
void blendRowSameMode(const Pixel64 *source, const Pixel64 *mask, Pixel64 *destination, int32_t count,
                      const BlendRowParams &params) {
    constexpr BlendMode kMode = kernelModeOf(Mode);
    if (mask) {
        for (int32_t i = 0; i < count; ++i) blend::blendOneSameMode<kMode>(source[i], mask + i, destination[i], params);
    } else {
        for (int32_t i = 0; i < count; ++i) blend::blendOneSameMode<kMode>(source[i], nullptr, destination[i], params);
    }
}

template <size_t... Modes>
constexpr auto makeKernelTable(std::index_sequence<Modes...>) {
    // The pack expands in ascending order, so entry n is the kernel of BlendMode(n) and the mode
    // number can serve as the index.
    return std::array<BlendRowKernel, sizeof...(Modes)>{&blendRow<BlendMode(Modes)>...};
}

// Colour modes and the two luminance modes merge onto their own kind by their ordinary rule.
constexpr bool keepsOwnRuleOnSameMode(BlendMode mode) {
    return !isAlphaMode(mode) || mode == BlendMode::LuminanceAlpha || mode == BlendMode::LuminanceAlphaInvert;
}

template <size_t... Modes>
constexpr auto makeSameModeTable(std::index_sequence<Modes...>) {
    // Both arms of the choice are instantiated for every mode, so blendRowSameMode must compile
    // even for the modes whose entry is blendRow.
    return std::array<BlendRowKernel, sizeof...(Modes)>{keepsOwnRuleOnSameMode(BlendMode(Modes))
                                                            ? &blendRow<BlendMode(Modes)>
                                                            : &blendRowSameMode<BlendMode(Modes)>...};
}

constexpr auto kKernels = makeKernelTable(std::make_index_sequence<kBlendModeCount>{});
constexpr auto kSameModeKernels = makeSameModeTable(std::make_index_sequence<kBlendModeCount>{});

}  // namespace

BlendRowKernel scalarBlendRowKernel(BlendMode mode) { return kKernels[size_t(mode)]; }

// The pointer returned fits the instruction set active at this moment; a later forceBlendIsa does
// not change kernels a caller already holds. Modes without a lane kernel fall through to the
// per-pixel table.
BlendRowKernel blendRowKernel(BlendMode mode) {
    const BlendIsa isa = activeBlendIsa();
    if (isa != BlendIsa::Scalar)
        if (const BlendRowKernel lanes = laneRowKernel(isa, mode)) return lanes;
    return kKernels[size_t(mode)];
}

BlendRowKernel scalarSameAlphaModeRowKernel(BlendMode mode) {
    return keepsOwnRuleOnSameMode(mode) ? kKernels[size_t(mode)] : kSameModeKernels[size_t(mode)];
}

BlendRowKernel sameAlphaModeRowKernel(BlendMode mode) {
    // Goes through blendRowKernel rather than the table, whose entries for these modes are the
    // per-pixel blendRow, so that they can still run on lanes. The remaining alpha modes stay
    // per-pixel on every instruction set.
    if (keepsOwnRuleOnSameMode(mode)) return blendRowKernel(mode);
    return kSameModeKernels[size_t(mode)];
}

// Takes a snapshot: settings changed afterwards do not reach a row loop that already has its
// parameters. Fields not assigned here keep the defaults of BlendRowParams, which merges then
// adjust.
BlendRowParams blendRowParams(BlendMode mode, int32_t opacity, bool lock) {
    BlendRowParams params;
    params.opacity = opacity;
    params.lock = lock;
    params.alphaLayerOpacity = layerTable().alphaLayerOpacity;
    params.lumHighlightStrength = blendSettings().lumHighlightStrength;
    params.lumHighlightTransparency = blendSettings().lumHighlightTransparency;
    // The set index is computed for Lum4 modes only; for other modes lum4 keeps its default and
    // their reshaping never reads it.
    if (isLum4Mode(mode)) params.lum4 = blendSettings().lum4[lum4SetIndex(mode)];
    return params;
}

void mergePixel(int32_t &red, int32_t &green, int32_t &blue, int32_t &alpha, int32_t sourceRed, int32_t sourceGreen,
                int32_t sourceBlue, int32_t sourceAlpha, BlendMode mode, int32_t opacity, bool lock) {
    const Pixel64 source = {saturate16(sourceRed), saturate16(sourceGreen), saturate16(sourceBlue),
                            saturate16(sourceAlpha)};
    // The limited copy is kept so that the result can be compared with what the kernel was given,
    // not with the caller's possibly larger numbers.
    const Pixel64 before = {saturate16(red), saturate16(green), saturate16(blue), saturate16(alpha)};
    Pixel64 after = before;
    const BlendRowParams params = blendRowParams(mode, opacity, lock);
    // A row of one pixel without a mask, so a single pixel follows the same rule as the display
    // and the merges.
    blendRowKernel(mode)(&source, nullptr, &after, 1, params);
    // Channels the rule did not touch keep the caller's values exactly.
    if (after.r != before.r || after.g != before.g || after.b != before.b) {
        red = after.r;
        green = after.g;
        blue = after.b;
    }
    // Alpha is judged separately from colour, so either can change while the other keeps the
    // caller's value.
    if (!lock && after.a != before.a) alpha = after.a;
}

extern "C" PLX_API void PLX_MergePixel(int32_t *destinationRed, int32_t *destinationGreen, int32_t *destinationBlue,
                                       int32_t *destinationAlpha, int32_t sourceRed, int32_t sourceGreen,
                                       int32_t sourceBlue, int32_t sourceAlpha, int32_t mode, int32_t opacity,
                                       int32_t lock) {
    // One null pointer is enough to return before anything is read or written.
    if (!destinationRed || !destinationGreen || !destinationBlue || !destinationAlpha) return;
    guarded(error_text::PLX_MergePixel, [&] {
        // Works on local copies and stores them only after mergePixel has returned, so an
        // exception on the way leaves the caller's four values as they were.
        int32_t red = *destinationRed, green = *destinationGreen, blue = *destinationBlue, alpha = *destinationAlpha;
        // Only the low byte of lock counts: 1 locks the alpha, 256 does not.
        mergePixel(red, green, blue, alpha, sourceRed, sourceGreen, sourceBlue, sourceAlpha, blendModeFromNumber(mode),
                   opacity, (lock & 0xFF) != 0);
        *destinationRed = red;
        *destinationGreen = green;
        *destinationBlue = blue;
        *destinationAlpha = alpha;
    });
}
