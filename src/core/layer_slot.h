// Layer slots: 272 records (0 tracing, 1 background, 2..271 layers) plus the paint layer.
#pragma once
#include <cstdint>
#include "core/blend_mode.h"
#include "core/pixel.h"
#include "support/heap.h"

constexpr int32_t kSlotCount = 272;
constexpr int32_t kTracingSlot = 0;
constexpr int32_t kBackgroundSlot = 1;
constexpr int32_t kModeNameCapacity = 50;  // 49 characters and the NUL

struct LayerSlot {
    HeapArray<uint16_t> pixels;  // height rows of stride 16-bit values; empty slot: none
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // 16-bit values a row, width x 4
    uint8_t visible = 0;
    uint8_t transparencyLocked = 0;
    uint16_t opacity = 0;     // 1/256 steps: 100 % is 256
    uint16_t alphaScale = 0;  // paint alpha x (alphaScale + 1) / 256
    char modeName[kModeNameCapacity] = {};
    BlendMode blendMode = BlendMode::Normal;
    // Dirty rectangle, right and bottom exclusive; kept for the paint layer only.
    int32_t extentLeft = 0, extentTop = 0, extentRight = 0, extentBottom = 0;

    bool empty() const { return !pixels; }
    Pixel64 *row(int32_t y) { return reinterpret_cast<Pixel64 *>(pixels.get() + int64_t(y) * stride); }
    const Pixel64 *row(int32_t y) const {
        return reinterpret_cast<const Pixel64 *>(pixels.get() + int64_t(y) * stride);
    }
};

struct LayerTable {
    LayerSlot slots[kSlotCount];
    int32_t currentLayer = 0;
    LayerSlot *currentSlot = nullptr;  // the table entry of currentLayer once chosen
    LayerSlot *traceSlot = &slots[kTracingSlot];
    int32_t topLayer = 0;  // highest slot >= 1 with pixels, as of the last SetLayerOptions
    LayerSlot paintLayer;  // the stroke in progress
    uint16_t alphaLayerOpacity = 65535;
    bool tracingMode = false;
    HeapArray<uint8_t> texture;  // brush texture map, one byte (4..250) a canvas pixel
};

[[gnu::const]] LayerTable &layerTable();

// Builds the brush texture map from a slot's brightness; the canvas width, or 0 when the slot is
// empty or memory is short.
int32_t createTexture(int32_t slot);
void deleteTexture();

// Clears the paint layer to transparent black and empties its rectangle.
void clearPaintLayer();
// Inclusive bounding box of the slot's pixels with alpha above 0; the outputs are untouched for an
// empty slot. The difference form boxes the pixels that differ from the top-left one (the data
// form when that pixel is transparent).
void findDataExtents(int32_t slot, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom);
void findDifferenceExtents(int32_t slot, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom);
// The visible "Layer Mask" slot that masks slot n, or 0.
int32_t findLayerMask(int32_t n);

// Slot n when 0 <= n < 272, else null.
LayerSlot *slotAt(int32_t n);
// Slot n when it holds pixels, else null.
LayerSlot *slotWithPixels(int32_t n);

// Percent to an opacity in 1/256 steps (trunc(percent x 2.56)), kept to 16 bits.
uint16_t opacityFromPercent(int32_t percent);
// Copies a mode name when it fits (49 characters at most); false leaves the field as it was.
bool copyModeName(char (&field)[kModeNameCapacity], const char *name);
