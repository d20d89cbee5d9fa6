// What the display shows: zoom, offset and size of the host's view, and the checkerboard.
#pragma once
#include <cstdint>

struct ViewState {
    int32_t viewZoom = 1;
    float viewScale = 1.0f;
    int32_t viewOffsetX = 0, viewOffsetY = 0;
    int32_t viewWidth = 0, viewHeight = 0;  // upper bound of output columns and rows
    int32_t areaOfInterest[4] = {};         // left, top, right, bottom; stored only
    uint16_t checkerDark = 40959, checkerLight = 65535;
};

[[gnu::const]] ViewState &viewState();
