// The canvas itself: its size, the largest brush it was made for and the canvas-wide options.
#pragma once
#include <cstdint>

// The largest canvas side the engine accepts.
constexpr int32_t kMaxCanvasSide = 10000;
// maxBrushSize is kept to 0..1000, the largest brush a dab paints.
constexpr int32_t kMaxBrushBufferSide = 1000;

struct Canvas {
    void *hostWindow = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowStride = 0;  // 16-bit values in a canvas-wide Pixel64 row (= bytes of a Pixel32 row)
    int32_t maxBrushSize = 0;
    int32_t brushRowBytes = 0;
    int32_t reserved = 0;
    int32_t alphaLocked = 0;  // non-zero: painting, previewing and merging keep the destination's alpha

    int64_t pixels() const { return int64_t(width) * height; }
};

// Each subsystem reaches its own part of the engine state through an accessor like this one. They
// return the same object every time and read no memory, so calls are hoisted out of loops.
[[gnu::const]] Canvas &canvas();
