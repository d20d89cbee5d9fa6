// Row kernels that blend several pixels at once with the processor's vector units (SSE4.1: four
// pixels, AVX2: eight), for the modes whose floating-point composite vectorises without changing a
// single rounding. The per-pixel kernels of blend_modes.cpp stay the reference: every lane kernel
// gives the same bytes, which the tests check over a dense grid of values on each instruction set.
//
// The instruction set is chosen once at load from the processor's features; tests force each one
// in turn with forceBlendIsa.
#pragma once
#include <cstdint>

#include "composite/blend_modes.h"
#include "composite/display_blend.h"

// Avx2 also stands for fused multiply-add, which every processor with AVX2 has.
enum class BlendIsa : int32_t { Scalar = 0, Sse41 = 1, Avx2 = 2 };

// The best instruction set this processor runs (found once).
BlendIsa detectedBlendIsa();
// The instruction set the kernels use now: detectedBlendIsa() unless a test forced another.
BlendIsa activeBlendIsa();
// Tests only: use isa (limited to what the processor runs) until the next call; returns the
// instruction set actually in use afterwards. Never called while a display or merge runs.
BlendIsa forceBlendIsa(BlendIsa isa);

// The lane kernel of mode on isa, or null where the mode keeps its per-pixel kernel there.
BlendRowKernel laneRowKernel(BlendIsa isa, BlendMode mode);
DisplayRowKernel laneDisplayRowKernel(BlendIsa isa, BlendMode mode);

// Shows count running results of a strip as blue-green-red bytes over the transparency
// checkerboard of cells (checkerDark, checkerLight), for the canvas columns u0, u0 + 1, ... of
// canvas row v: the display's decorations without tracing image and selection overlay. Null on
// BlendIsa::Scalar.
using StripBytesKernel = void (*)(const DisplayRun &run, int32_t count, int32_t u0, int32_t v, uint32_t checkerDark,
                                  uint32_t checkerLight, uint8_t *bgr);
StripBytesKernel laneStripBytesKernel(BlendIsa isa);

// The per-pixel reference kernels (what blendRowKernel and displayRowKernel give on BlendIsa::Scalar).
BlendRowKernel scalarBlendRowKernel(BlendMode mode);
BlendRowKernel scalarSameAlphaModeRowKernel(BlendMode mode);
DisplayRowKernel scalarDisplayRowKernel(BlendMode mode);

// The quotients x / 65535 and x / 65280 as the lanes of isa compute them (count a multiple of
// eight), for the test that checks them over every float significand.
void laneConstantQuotients(BlendIsa isa, const float *x, float *by65535, float *by65280, int32_t count);
