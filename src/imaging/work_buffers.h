// Canvas-sized 8-bit scratch images shared by filters, tools and the imaging routines.
#pragma once
#include <cstddef>
#include <cstdint>
#include "core/memory.h"

struct WorkBuffer {
    HeapArray<uint8_t> data;
    size_t bytes = 0;  // size recorded at allocation

    void release() {
        data.reset();
        bytes = 0;
    }
};

struct WorkBuffers {
    WorkBuffer source32, destination32;  // RGBA32
    WorkBuffer source24, destination24;  // RGB24

    void releaseImageProcessingBuffers() {
        source32.release();
        destination32.release();
        source24.release();
        destination24.release();
    }
};
