// Moving 8-bit pictures in and out of layers for the imaging operations: thin adapters over the
// shared layer transfers, mask application and merges, sized for layers whose size may differ
// from the canvas after a geometric operation.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/layer_slot.h"

namespace imaging {

// The layer's own width x height pixels as RGBA32 (the high byte of every channel), rows of
// width x 4 bytes. Nothing for an empty slot or a null buffer.
void readLayerRGBA32(const LayerSlot &layer, uint8_t *destination);

// Loads an RGBA32 picture of the layer's own size (rows rowBytes apart) into the whole layer,
// without mask weighting (a locked layer keeps its alpha).
void loadLayerRGBA32Unmasked(LayerSlot &layer, const uint8_t *source, size_t rowBytes);

// Loads a canvas-sized RGBA32 picture into the current layer through the selection (mask and
// texture), honouring the layer's lock: what PLX_LoadRGBA32 does with useMask set.
void loadCurrentLayerThroughSelection(const uint8_t *source, size_t rowBytes);

// Lays a canvas-sized RGBA32 image onto a canvas-sized layer with the Normal blend at an opacity
// (1/256 steps), keeping the layer's alpha when `lock` is set. Nothing for a layer of another size.
void mergeRGBA32NormalIntoLayer(const uint8_t *image, LayerSlot &layer, int32_t opacity, bool lock);

// The highest slot 1..271 that holds pixels, or 0.
int32_t highestSlotInUse();

}  // namespace imaging
