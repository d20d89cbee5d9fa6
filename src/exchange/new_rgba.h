// The new-RGBA buffer: the last picture a reader imported, kept as packed RGBA32 until the host
// fetches it, loads it into a layer or frees it.
#pragma once
#include <cstdint>

#include "core/pixel.h"
#include "support/heap.h"

namespace codec {
struct Picture;
}

struct NewRGBABuffer {
    HeapArray<uint8_t> pixels;  // height rows of width x 4 bytes, no padding
    int32_t width = 0;          // kept when the buffer is freed
    int32_t height = 0;
};

// The scaled-and-rotated paste's cache: the last transformed clipboard picture and the key (target
// size, angle, smooth flag) it was made for.
struct PasteCache {
    HeapArray<uint8_t> pixels;
    int32_t width = 0, height = 0;
    int32_t size = 0, angle = 0, smooth = 0;
};

struct ExchangeState {
    NewRGBABuffer newRGBA;
    PasteCache pasteCache;
};

[[gnu::const]] ExchangeState &exchangeState();

// Replaces the new-RGBA buffer with a decoded picture: the old one is freed and the new size
// recorded first; an RGBA picture is taken over as it is, an RGB picture is widened with alpha 255
// into a new block. False (and no buffer) when that block cannot be had.
bool installNewRGBA(codec::Picture &&picture);
