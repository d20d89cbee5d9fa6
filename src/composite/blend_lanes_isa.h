// The lane kernel tables of each instruction set (blend_lanes_sse41.cpp, blend_lanes_avx2.cpp);
// blend_lanes.cpp chooses between them. Null where a mode keeps its per-pixel kernel.
#pragma once
#include <cstdint>

#include "composite/blend_modes.h"
#include "composite/display_blend.h"

BlendRowKernel sse41RowKernel(BlendMode mode);
DisplayRowKernel sse41DisplayRowKernel(BlendMode mode);
BlendRowKernel avx2RowKernel(BlendMode mode);
DisplayRowKernel avx2DisplayRowKernel(BlendMode mode);
void sse41ConstantQuotients(const float *x, float *by65535, float *by65280, int32_t count);
void avx2ConstantQuotients(const float *x, float *by65535, float *by65280, int32_t count);
void sse41StripToBgr(const DisplayRun &run, int32_t count, int32_t u0, int32_t v, uint32_t checkerDark,
                     uint32_t checkerLight, uint8_t *bgr);
void avx2StripToBgr(const DisplayRun &run, int32_t count, int32_t u0, int32_t v, uint32_t checkerDark,
                    uint32_t checkerLight, uint8_t *bgr);
