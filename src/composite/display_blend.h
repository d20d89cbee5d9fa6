// The blend rule as the display applies it: layers are laid over a running result that stays in
// floating point from one layer to the next and is turned into 16-bit values once, after the last
// layer. While only integer short-cuts have touched a pixel it holds exact 16-bit values.
#pragma once
#include <cstdint>

#include "composite/blend_modes.h"
#include "core/pixel.h"

struct DisplayPixel {
    Pixel64 exact{0, 0, 0, 0};  // the value while isFloat is false
    float r = 0, g = 0, b = 0;   // colour normalised by 65280 (not premultiplied), while isFloat
    float a = 0;                 // alpha normalised by 65535, while isFloat
    bool isFloat = false;

    // The 16-bit composite: exact values, or trunc(colour x 65280) and trunc(alpha x 65535).
    Pixel64 value() const {
        if (!isFloat) return exact;
        return {uint16_t(r * 65280.0f), uint16_t(g * 65280.0f), uint16_t(b * 65280.0f), uint16_t(a * 65535.0f)};
    }
};

// Lays count layer pixels over count running results (lock off).
using DisplayRowKernel = void (*)(const Pixel64 *layer, DisplayPixel *running, int32_t count,
                                  const BlendRowParams &params);

// The display kernel of a blend mode.
DisplayRowKernel displayRowKernel(BlendMode mode);
