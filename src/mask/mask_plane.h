// The selection mask: one 16-bit level a canvas pixel, 65535 editable, 0 protected.
#pragma once
#include <cstdint>
#include "core/memory.h"

struct MaskPlane {
    HeapArray<uint16_t> levels;  // canvasWidth x canvasHeight, row-major
    int32_t rowBytes = 0;        // canvasWidth x 2
    bool enabled = true;
};
