// The blend-mode kernels: one row loop per mode, chosen once per row from a table, and the
// single-pixel entry point PLX_MergePixel.
#include "composite/blend_modes.h"

#include <array>
#include <utility>

#include "composite/blend_pixel.h"
#include "composite/blend_settings.h"
#include "core/layer_slot.h"
#include "support/last_error.h"
#include "pollux.h"

namespace {

// The Lum4 family shares one kernel; its parameter set travels in BlendRowParams.
constexpr int kernelModeOf(int mode) {
    return (mode >= kFirstLum4Mode && mode <= kLastLum4Mode) ? kFirstLum4Mode : mode;
}

template <int Mode>
void blendRow(const Pixel64 *source, const Pixel64 *mask, Pixel64 *destination, int32_t count,
              const BlendRowParams &params) {
    constexpr int kMode = kernelModeOf(Mode);
    if (mask) {
        for (int32_t i = 0; i < count; ++i) blend::blendOne<kMode>(source[i], mask + i, destination[i], params);
    } else {
        for (int32_t i = 0; i < count; ++i) blend::blendOne<kMode>(source[i], nullptr, destination[i], params);
    }
}

template <int Mode>
void blendRowSameMode(const Pixel64 *source, const Pixel64 *mask, Pixel64 *destination, int32_t count,
                      const BlendRowParams &params) {
    constexpr int kMode = kernelModeOf(Mode);
    if (mask) {
        for (int32_t i = 0; i < count; ++i)
            blend::blendOneSameMode<kMode>(source[i], mask + i, destination[i], params);
    } else {
        for (int32_t i = 0; i < count; ++i)
            blend::blendOneSameMode<kMode>(source[i], nullptr, destination[i], params);
    }
}

template <size_t... Modes>
constexpr auto makeKernelTable(std::index_sequence<Modes...>) {
    return std::array<BlendRowKernel, sizeof...(Modes)>{&blendRow<int(Modes)>...};
}

template <size_t... Modes>
constexpr auto makeSameModeTable(std::index_sequence<Modes...>) {
    // Colour modes and the luminance modes keep their ordinary rule.
    return std::array<BlendRowKernel, sizeof...(Modes)>{
        (Modes < size_t(kFirstAlphaMode) || Modes == 74 || Modes == 75) ? &blendRow<int(Modes)>
                                                                         : &blendRowSameMode<int(Modes)>...};
}

constexpr auto kKernels = makeKernelTable(std::make_index_sequence<kBlendModeCount>{});
constexpr auto kSameModeKernels = makeSameModeTable(std::make_index_sequence<kBlendModeCount>{});

// Numbers outside the table: below 0 behave as the unnamed 31 (a colour mode with the Normal
// formula), above 75 as "Alpha Normal".
int32_t tableIndex(int32_t mode) {
    if (mode < 0) return 31;
    if (mode >= kBlendModeCount) return kFirstAlphaMode;
    return mode;
}

}  // namespace

BlendRowKernel blendRowKernel(int32_t mode) { return kKernels[size_t(tableIndex(mode))]; }

BlendRowKernel sameAlphaModeRowKernel(int32_t mode) { return kSameModeKernels[size_t(tableIndex(mode))]; }

BlendRowParams blendRowParams(int32_t mode, int32_t opacity, bool lock) {
    BlendRowParams params;
    params.opacity = opacity;
    params.lock = lock;
    params.alphaLayerOpacity = layerTable().alphaLayerOpacity;
    params.lumHighlightStrength = blendSettings().lumHighlightStrength;
    params.lumHighlightTransparency = blendSettings().lumHighlightTransparency;
    if (mode >= kFirstLum4Mode && mode <= kLastLum4Mode) params.lum4 = blendSettings().lum4[mode - kFirstLum4Mode];
    return params;
}

void mergePixel(int32_t &red, int32_t &green, int32_t &blue, int32_t &alpha, int32_t sourceRed,
                int32_t sourceGreen, int32_t sourceBlue, int32_t sourceAlpha, int32_t mode, int32_t opacity,
                bool lock) {
    const Pixel64 source = {blend::clampTo16(sourceRed), blend::clampTo16(sourceGreen),
                            blend::clampTo16(sourceBlue), blend::clampTo16(sourceAlpha)};
    const Pixel64 before = {blend::clampTo16(red), blend::clampTo16(green), blend::clampTo16(blue),
                            blend::clampTo16(alpha)};
    Pixel64 after = before;
    const BlendRowParams params = blendRowParams(mode, opacity, lock);
    blendRowKernel(mode)(&source, nullptr, &after, 1, params);
    // Channels the rule did not touch keep the caller's values exactly.
    if (after.r != before.r || after.g != before.g || after.b != before.b) {
        red = after.r;
        green = after.g;
        blue = after.b;
    }
    if (!lock && after.a != before.a) alpha = after.a;
}

extern "C" PLX_API void PLX_MergePixel(int32_t *destinationRed, int32_t *destinationGreen, int32_t *destinationBlue,
                                       int32_t *destinationAlpha, int32_t sourceRed, int32_t sourceGreen,
                                       int32_t sourceBlue, int32_t sourceAlpha, int32_t mode, int32_t opacity,
                                       int32_t lock) {
    if (!destinationRed || !destinationGreen || !destinationBlue || !destinationAlpha) return;
    guarded("PLX_MergePixel Excpt", [&] {
        int32_t red = *destinationRed, green = *destinationGreen, blue = *destinationBlue,
                alpha = *destinationAlpha;
        mergePixel(red, green, blue, alpha, sourceRed, sourceGreen, sourceBlue, sourceAlpha, mode, opacity,
                   (lock & 0xFF) != 0);
        *destinationRed = red;
        *destinationGreen = green;
        *destinationBlue = blue;
        *destinationAlpha = alpha;
    });
}
