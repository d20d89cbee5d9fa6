// The tone curves of the "Alpha Smooth Lum4" modes and the "Alpha Lum Highlight" settings.
#include "composite/blend_modes.h"
#include "composite/blend_settings.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {

struct Lum4Curve {
    int32_t base, high, top;
    float gain;
};

// One row per mode 48..69.
constexpr Lum4Curve kLum4Curves[kLum4SetCount] = {
    {0, 32767, 65535, 1.0f},      // "Alpha Smooth Lum4"
    {0, 32767, 65535, 1.0f},      // "Alpha Smooth Lum4 Default"
    {2048, 40958, 65535, 1.0f},   // "Alpha Smooth Lum4 Soft"
    {10000, 32767, 65535, 1.0f},  // "Alpha Smooth Lum4 Clay"
    {2000, 49151, 49151, 0.1f},   // "Alpha Smooth Lum4 Skin"
    {8000, 24767, 65535, 1.0f},   // "Alpha Smooth Lum4 Muted"
    {4096, 40958, 65535, 1.0f},   // "Alpha Smooth Lum4 Rubber"
    {20000, 36863, 57535, 0.4f},  // "Alpha Smooth Lum4 Puddle"
    {32767, 32767, 65535, 1.0f},  // "Alpha Smooth Lum4 Flat"
    {0, 65535, 65535, 1.0f},      // "Alpha Smooth Lum4 Full Range"
    {4096, 40958, 49151, 0.4f},   // "Alpha Smooth Lum4 Plastic 1"
    {8191, 49151, 40958, 0.5f},   // "Alpha Smooth Lum4 Plastic 2"
    {12000, 36863, 36863, 0.5f},  // "Alpha Smooth Lum4 Aluminum"
    {4096, 40958, 40958, 0.6f},   // "Alpha Smooth Lum4 Steel"
    {0, 24576, 28671, 1.25f},     // "Alpha Smooth Lum4 Dark Metal 1"
    {0, 16383, 53247, 2.2f},      // "Alpha Smooth Lum4 Dark Metal 2"
    {0, 10000, 53247, 2.4f},      // "Alpha Smooth Lum4 Dark Metal 3"
    {0, 24576, 53247, 2.4f},      // "Alpha Smooth Lum4 Chrome"
    {4000, 32767, 30719, 0.45f},  // "Alpha Smooth Lum4 Gold"
    {2000, 32767, 34815, 0.45f},  // "Alpha Smooth Lum4 Brass"
    {32767, 65535, 65535, 1.0f},  // "Alpha Smooth Lum4 Soft Light"
    {34815, 65535, 57344, 0.7f},  // "Alpha Smooth Lum4 Bright Light"
};

}  // namespace

void calculateLum4Parameters(BlendSettings &settings) {
    for (int32_t i = 0; i < kLum4SetCount; ++i) {
        const Lum4Curve &curve = kLum4Curves[i];
        Lum4ParameterSet &set = settings.lum4[i];
        set.base = curve.base;
        set.high = curve.high;
        set.gain = curve.gain;
        set.slope = static_cast<float>(curve.high - curve.base) / 57344.0f;
        set.knee = static_cast<int32_t>(static_cast<float>(curve.top) * 57344.0f / 65535.0f + 8191.0f);
        // A knee of 65535 is never passed, so its slope is never used.
        set.kneeSlope = set.knee < 65535 ? curve.gain * (57344.0f / static_cast<float>(65535 - set.knee)) * 0.5f : 0.0f;
    }
}

extern "C" PLX_API void PLX_CalculateAlphaSmoothLum4Values(void) {
    guarded(error_text::CalculateAlphaSmoothLum4Values, [&] { calculateLum4Parameters(blendSettings()); });
}

extern "C" PLX_API void PLX_SetAlphaSmoothLum4Values(int32_t, int32_t, int32_t, int32_t) {}

extern "C" PLX_API void PLX_SetAlphaLumHighlightStrength(float strength) {
    guarded(error_text::SetAlphaLumHighlightStrength, [&] { blendSettings().lumHighlightStrength = strength; });
}

extern "C" PLX_API void PLX_SetAlphaLumHighlightTransparent(float transparency) {
    guarded(error_text::SetAlphaLumHighlightTransparent,
            [&] { blendSettings().lumHighlightTransparency = transparency; });
}
