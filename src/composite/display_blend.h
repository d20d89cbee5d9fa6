// The blend rule as the display applies it: layers are laid over a running result that stays in
// floating point from one layer to the next and is turned into 16-bit values once, after the last
// layer. While only integer short-cuts have touched a pixel it holds exact 16-bit values.
//
// The running results of a strip of pixels are kept channel by channel (DisplayRun), so that the
// lane kernels read and write them without shuffling. A pixel whose isFloat is 0 holds its exact
// 16-bit values in r, g, b, a (every one of them is a float exactly); otherwise r, g, b are its
// colour normalised by 65280 (not premultiplied) and a its alpha normalised by 65535.
#pragma once
#include <cstdint>

#include "composite/blend_modes.h"
#include "core/pixel.h"

struct DisplayRun {
    float *r, *g, *b, *a;
    int32_t *isFloat;  // 0 or -1

    DisplayRun offset(int32_t i) const { return {r + i, g + i, b + i, a + i, isFloat + i}; }

    // Transparent black, exactly.
    void clear(int32_t count) const {
        for (int32_t i = 0; i < count; ++i) r[i] = g[i] = b[i] = a[i] = 0.0f, isFloat[i] = 0;
    }

    // The 16-bit composite of pixel i: exact values, or trunc(colour x 65280) and trunc(alpha x 65535).
    Pixel64 value(int32_t i) const {
        if (!isFloat[i]) return {uint16_t(r[i]), uint16_t(g[i]), uint16_t(b[i]), uint16_t(a[i])};
        return {uint16_t(r[i] * 65280.0f), uint16_t(g[i] * 65280.0f), uint16_t(b[i] * 65280.0f),
                uint16_t(a[i] * 65535.0f)};
    }
};

// Lays count layer pixels over count running results (lock off).
using DisplayRowKernel = void (*)(const Pixel64 *layer, const DisplayRun &running, int32_t count,
                                  const BlendRowParams &params);

// The display kernel of a blend mode (the lane kernel where there is one on this processor).
DisplayRowKernel displayRowKernel(BlendMode mode);
