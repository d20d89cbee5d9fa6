// The read-only parameters of the blend rule: the "Alpha Smooth Lum4" parameter sets and the
// "Alpha Lum Highlight" settings. They change only through their setters, never while a display
// or a merge runs.
#pragma once
#include <cstdint>

#include "core/blend_mode.h"


// One tone curve of the Lum4 family, mapping a layer's alpha to a darken / lighten amount.
struct Lum4ParameterSet {
    int32_t base = 0;
    int32_t high = 0;
    float gain = 0.0f;
    float slope = 0.0f;      // (high - base) / 57344
    int32_t knee = 0;        // trunc(top x 57344 / 65535 + 8191); alphas above it bend by kneeSlope
    float kneeSlope = 0.0f;  // gain x (57344 / (65535 - knee)) x 0.5
};

struct BlendSettings {
    // Zero until PLX_CalculateAlphaSmoothLum4Values fills them (the family then paints black).
    Lum4ParameterSet lum4[kLum4SetCount];
    float lumHighlightStrength = 1.0f;
    float lumHighlightTransparency = 1.0f;
};

[[gnu::const]] BlendSettings &blendSettings();
