// The brush tip and the scratch tiles the dab renderer and the tool setup work in.
#pragma once
#include <cstdint>
#include "brush/tool_state.h"
#include "support/heap.h"

constexpr int32_t kScratchTileCount = 20;
// The grit tiles are this much wider and taller than the largest brush: each dab reads the tile
// at a random offset below it, so the grit does not repeat from dab to dab.
constexpr int32_t kGritMargin = 25;

struct BrushBuffers {
    HeapArray<uint8_t> scratchTiles[kScratchTileCount];  // (maxBrushSize + kGritMargin)^2 bytes each
    HeapArray<uint16_t> brushShapeBuffer;                // maxBrushSize^2 tip levels
    HeapArray<uint8_t> brushShapeSource;                 // the tip picture before scaling, RGBA bytes
};

[[gnu::const]] BrushBuffers &brushBuffers();
