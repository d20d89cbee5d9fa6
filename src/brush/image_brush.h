// The image brush: a small picture painted instead of a single colour, as loaded, as scaled to the
// brush, as rotated, and a strip of animation frames it can be taken from.
#pragma once
#include <cstdint>

#include "support/heap.h"
#include "support/outcome.h"

struct ImageBrushState {
    HeapArray<uint16_t> brushImage;  // brushImageWidth x brushImageHeight Pixel64, rows back to back
    int32_t brushImageWidth = 0, brushImageHeight = 0;
    HeapArray<uint16_t> sizedImage;  // sizedSize x sizedSize Pixel64
    int32_t sizedSize = 0;
    HeapArray<uint8_t> rotateSource, rotatedImage;  // rotateWidth x rotateHeight RGBA32
    int32_t rotateWidth = 0, rotateHeight = 0;
    bool rotatePrepared = false;     // rotateSource holds the current sizedImage
    HeapArray<uint16_t> brushStrip;  // stripWidth x stripHeight Pixel64, frames side by side
    int32_t stripWidth = 0, stripHeight = 0, stripFrames = 0;
};

[[gnu::const]] ImageBrushState &imageBrushState();

// Loads a width x height RGBA32 picture (rows of width x 4 bytes) as the image brush: Nothing when
// there is none or it does not fit the largest brush, NoMemory (and no brush image left) when the
// brush image's memory cannot be had.
Outcome loadImageBrushRGBA32(const uint8_t *buffer, int32_t width, int32_t height);
