// The parameter block of the engine's own pixel filters, shared with the Lua filter host.
#pragma once
#include <cstdint>

struct FilterParams {
    uint8_t *src = nullptr;  // input image, RGBA bytes
    uint8_t *dst = nullptr;  // output image, same size
    int32_t width = 0, height = 0;
    int32_t stride = 0;  // bytes a row (width x 4)
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // bounds: 0, 0, width - 1, height - 1
    uint8_t singleBuffer = 0;  // 1: reads and writes both use dst
    int32_t variant = 0;
    double slider1 = 0, slider2 = 0, slider3 = 0, slider4 = 0, slider5 = 0, slider6 = 0;  // 0..1
    int32_t style1 = 0, style2 = 0;
    uint8_t flag1 = 0, flag2 = 0, flag3 = 0, flag4 = 0, flag5 = 0, flag6 = 0;
    double red = 0, green = 0, blue = 0;  // 0..1
};

[[gnu::const]] FilterParams &filterParams();
