// Canvas-sized 8-bit scratch images shared by filters, tools and the imaging routines.
#pragma once
#include <cstddef>
#include <cstdint>
#include "support/heap.h"

struct WorkBuffer {
    HeapArray<uint8_t> data;
    size_t bytes = 0;  // size recorded at allocation

    uint8_t *get() const { return data.get(); }
    explicit operator bool() const { return data != nullptr; }
    void release() noexcept {
        data.reset();
        bytes = 0;
    }
};

constexpr int32_t kNumberedWorkBuffers = 4;

struct WorkBuffers {
    WorkBuffer source32, destination32;         // RGBA32
    WorkBuffer source24, destination24;         // RGB24
    WorkBuffer numbered[kNumberedWorkBuffers];  // RGBA32, contents undefined, for the filter catalogue
    WorkBuffer toolSource32;                    // RGBA32 snapshot of the current layer for fill, wand and capture
    WorkBuffer toolDestination32;               // RGBA32 output of the shape and gradient tools

    // The four buffers that follow the canvas: freed by a new size or a deleted canvas.
    void releaseImageProcessingBuffers() {
        source32.release();
        destination32.release();
        source24.release();
        destination24.release();
    }
};

[[gnu::const]] WorkBuffers &workBuffers();

// Makes `buffer` hold `bytes` bytes: an existing buffer of exactly that size stays, anything else
// is freed and taken anew with x_NewCharUndoReduce. False (and the buffer freed) when no memory
// could be had. The contents of a new buffer are undefined.
bool ensureWorkBuffer(WorkBuffer &buffer, size_t bytes) noexcept;

// Bytes of a canvas-sized RGBA32 / RGB24 buffer.
size_t canvasBytes32();
size_t canvasBytes24();

// The current layer as RGBA32 / RGB24 (high bytes) into a canvas-sized buffer. Rows of the layer
// beyond the canvas are not read; canvas pixels beyond the layer become 0. Nothing without a current
// layer with pixels.
void fillFromCurrentLayer32(uint8_t *buffer);
void fillFromCurrentLayer24(uint8_t *buffer);
