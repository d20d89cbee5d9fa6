// Layer merging: one rectangle routine (the merge core) behind every merge export, and the merge
// of an 8-bit image into a layer buffer used by the tools, the filters and the scripts.
#pragma once
#include <cstdint>

#include "core/layer_slot.h"

// A Pixel64 buffer: height rows of stride 16-bit values, width pixels each.
struct ConstPixelPlane {
    const uint16_t *pixels = nullptr;
    int32_t width = 0, height = 0, stride = 0;
};
struct PixelPlane {
    uint16_t *pixels = nullptr;
    int32_t width = 0, height = 0, stride = 0;
    operator ConstPixelPlane() const { return {pixels, width, height, stride}; }
};

inline PixelPlane planeOf(LayerSlot &slot) { return {slot.pixels.get(), slot.width, slot.height, slot.stride}; }

struct MergeOptions {
    BlendMode mode = BlendMode::Normal;  // of the source
    bool layerMasked = false;            // a "Layer Mask" slot masks the source
    int32_t opacity = 256;   // 1/256 steps
    int32_t alphaScale = 255;  // 0..255: source alpha x (alphaScale + 1) / 256
    bool lock = false;       // the destination alpha is never written
    bool sameAlphaMode = false;  // source and destination layers share an alpha mode
};

// Blends the width x height rectangle at (sourceX, sourceY) of source onto destination at
// (destinationX, destinationY), in place. mask (or null) is addressed like the source. The
// rectangle is clipped to both buffers (and the mask applies only where it has pixels). Rows run
// in parallel above 1000 pixels unless source and destination overlap at different places.
void mergeCore(const ConstPixelPlane &source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
               const ConstPixelPlane *mask, const PixelPlane &destination, int32_t destinationX,
               int32_t destinationY, const MergeOptions &options);

// Merges a canvas-sized RGBA32 image (rows of canvasWidth x 4 bytes, each byte widened << 8) into a
// canvas-sized layer buffer (rows of rowStride values) with a mode, opacity and lock; alpha scale
// 255, no same-mode rule. Returns false when the image or the buffer is missing or memory ran out.
bool mergeRGBA32IntoLayerBuffer(const uint8_t *image, uint16_t *destination, BlendMode mode, int32_t opacity,
                                bool lock);

// Flattens the visible layers of the rectangle (x, y, width, height) into a packed buffer of
// width x height pixels (the work of PLX_MergeRect).
void mergeVisibleLayersInto(uint16_t *destination, int32_t x, int32_t y, int32_t width, int32_t height);
