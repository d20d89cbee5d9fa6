// The per-pixel blend rule shared by the display, the merges and the stroke preview.
//
// Callers pick a row kernel once per row (or once per layer) with blendRowKernel(mode); the kernel
// is specialised for its mode, so no loop switches on the mode per pixel. Transparent and opaque
// "Normal" pixels stay on integer paths; only the pixels that really mix go through floating
// point (single precision).
#pragma once
#include <cstdint>

#include "composite/blend_settings.h"
#include "core/blend_mode.h"
#include "core/pixel.h"


// Everything a row kernel needs besides the pixels. Fill it with blendRowParams() and adjust
// the merge-only fields; it is read-only while a row loop runs.
struct BlendRowParams {
    int32_t opacity = 256;      // 1/256 steps; 255 and 256 leave the source alpha as it is
    uint32_t alphaScale = 255;  // 0..255: the source alpha is multiplied by (alphaScale + 1) / 256
    bool lock = false;          // the destination alpha is never written
    // Merges test the source layer's own mode for the transparent-destination rule (so the two
    // "Texture2" alpha modes copy their source onto transparent pixels); the display and
    // PLX_MergePixel test the mode chosen by the reshaping.
    bool sourceModeTransparentRule = false;
    uint16_t alphaLayerOpacity = 65535;  // the alpha most alpha modes give the reshaped source
    float lumHighlightStrength = 1.0f;
    float lumHighlightTransparency = 1.0f;
    Lum4ParameterSet lum4;  // the mode's own set for 48..69
};

// Parameters for `mode` from the engine's current settings (alpha-layer opacity, Lum4 set,
// highlight settings); alpha scale 255, no merge rules.
BlendRowParams blendRowParams(BlendMode mode, int32_t opacity, bool lock);

// Blends count source pixels onto count destination pixels in place. mask, when not null, is
// addressed like the source: where its alpha is non-zero, the source alpha is multiplied by the
// mask's grey level (the "Layer Mask" rule of the merges).
using BlendRowKernel = void (*)(const Pixel64 *source, const Pixel64 *mask, Pixel64 *destination, int32_t count,
                                const BlendRowParams &params);

// The kernel of a blend mode.
BlendRowKernel blendRowKernel(BlendMode mode);
// The kernel for merging two layers of the same alpha mode: the source is not reshaped but copied,
// multiplied or dropped by its alpha. For colour modes and the two luminance modes it is
// blendRowKernel(mode).
BlendRowKernel sameAlphaModeRowKernel(BlendMode mode);

// One pixel through the rule, with channels 0..65535 (larger values are taken as 65535).
// lock keeps the destination alpha.
void mergePixel(int32_t &red, int32_t &green, int32_t &blue, int32_t &alpha, int32_t sourceRed,
                int32_t sourceGreen, int32_t sourceBlue, int32_t sourceAlpha, BlendMode mode, int32_t opacity,
                bool lock);

// Fills the 22 Lum4 parameter sets from the built-in table.
void calculateLum4Parameters(BlendSettings &settings);
