// How the mask operations reach the plane of the current canvas and the current layer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/canvas.h"
#include "core/mask_plane.h"
#include "core/pixel_transfer.h"  // currentLayerWithPixels

// The levels of the current canvas with their size; empty when there is no canvas (before the
// first PLX_CreateImage, after PLX_DeleteImage, or when setting one up ran out of memory).
struct MaskView {
    uint16_t *levels = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    explicit operator bool() const { return levels != nullptr; }
    size_t count() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    uint16_t *row(int32_t y) const { return levels + static_cast<size_t>(y) * static_cast<size_t>(width); }
    bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

inline MaskView currentMask() {
    if (!maskPlane().levels || canvas().width <= 0 || canvas().height <= 0) return {};
    return {maskPlane().levels.get(), canvas().width, canvas().height};
}

// The part of the current layer that lies on the mask: rows and columns both cover. A layer
// not re-created after a resize may be smaller or larger than the canvas.
struct LayerOnMask {
    MaskView mask;
    LayerSlot *layer = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    explicit operator bool() const { return layer != nullptr; }
};

inline LayerOnMask currentLayerOnMask() {
    const MaskView mask = currentMask();
    LayerSlot *layer = currentLayerWithPixels();
    if (!mask || !layer) return {};
    const int32_t width = layer->width < mask.width ? layer->width : mask.width;
    const int32_t height = layer->height < mask.height ? layer->height : mask.height;
    if (width <= 0 || height <= 0) return {};
    return {mask, layer, width, height};
}

// Cuts the alpha of an RGBA32 picture standing for the canvas rectangle (left, top, right, bottom),
// right and bottom inclusive, rows rowStep bytes apart, by the mask levels under it.
void applyMaskToAlphaRectRGBA32(uint8_t *buffer, int32_t rowStep, int32_t left, int32_t top, int32_t right,
                                int32_t bottom);
// The same for a canvas-sized picture (rows of canvas width x 4 bytes).
void applyMaskToAlphaRGBA32(uint8_t *buffer);
