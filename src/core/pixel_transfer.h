// Pixel transfer between 8-bit buffers and 16-bit layers: the internal operations other
// subsystems call (merges, image brushes, filters, masks, capture).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/pixel.h"

// Every byte v of a packed Pixel32 image becomes v << 8 in a packed Pixel64 image.
void expandPixel32To64(const uint8_t *source, uint16_t *destination, int32_t width, int32_t height);
// Every channel of a packed Pixel64 image becomes its high byte in a packed Pixel32 image.
void reducePixel64To32(const uint16_t *source, uint8_t *destination, int32_t width, int32_t height);
// Premultiplies a packed Pixel32 image by its alpha, and undoes it: the alpha filters around
// imaging routines (PLX_AdjustRGBA32PreFilter and PLX_AdjustRGBA32PostFilter).
void premultiplyRGBA32(uint8_t *buffer, int32_t width, int32_t height);
void unpremultiplyRGBA32(uint8_t *buffer, int32_t width, int32_t height);
// Weights the alpha of a packed width x height Pixel32 picture standing at canvas (x, y) by the
// texture and the enabled mask.
void weightRGBA32ByMaskAndTexture(uint8_t *buffer, int32_t x, int32_t y, int32_t width, int32_t height);
// A layer's canvas part as RGBA32 (high bytes), rows rowBytes apart (at least canvas width x 4).
void getRGBA32FromLayer(const LayerSlot &layer, uint8_t *destination, int64_t rowBytes);
// Pixels of a packed width x height Pixel32 image with alpha 0 take the colour (c0, c1, c2).
void colourTransparentPixels(uint8_t *buffer, int32_t width, int32_t height, int32_t c0, int32_t c1, int32_t c2);
// Every alpha byte of a packed Pixel32 image becomes value.
void setAlphaBytes(uint8_t *buffer, int32_t width, int32_t height, uint8_t value);
// The same at the canvas origin (what PLX_AdjustRGBA32ByMaskAndTexture does).
void weightRGBA32ByMaskAndTexture(uint8_t *buffer, int32_t width, int32_t height);

// Loads a Pixel32 rectangle into a layer at (x, y), clipped to the layer; with useMask the
// texture and the enabled mask weight it (the stepped coverage). A transparency-locked layer keeps its
// alpha. Rows run in parallel above 1000 pixels.
void loadRGBA32IntoLayer(LayerSlot &layer, const uint8_t *source, int64_t rowBytes, int32_t x, int32_t y, int32_t width,
                         int32_t height, bool useMask);

// Loads the colour of a canvas-sized RGB24 picture (rows rowBytes apart) into a layer, alpha
// untouched; with useMask the texture and the enabled mask weight it (what PLX_LoadRGB24 does).
void loadRGB24IntoLayer(LayerSlot &layer, const uint8_t *source, int64_t rowBytes, bool useMask);

// Colour-line RLE: 5-byte records (run length 1..255, then the high bytes of red, green, blue,
// alpha). Encodes n pixels into out (which holds 5 x n bytes) and returns the bytes written.
size_t encodeColorLineRLE(const Pixel64 *pixels, int32_t n, uint8_t *out);
// Decodes records into n pixels (value << 8); a run past the end is cut there. Stops once n
// pixels are written, at a zero-length record (a damaged line) or when dataBytes are used up;
// pixels not reached stay as they were. Returns the bytes read.
size_t decodeColorLineRLE(const uint8_t *data, size_t dataBytes, Pixel64 *pixels, int32_t n);
// Grey-line RLE: 2-byte records (run length 1..255, high byte of the value), the same way.
size_t encodeGreyLineRLE(const uint16_t *values, int32_t n, uint8_t *out);
size_t decodeGreyLineRLE(const uint8_t *data, size_t dataBytes, uint16_t *values, int32_t n);

// The current layer when it holds pixels, else null.
inline LayerSlot *currentLayerWithPixels() {
    LayerSlot *layer = layerTable().currentSlot;
    return layer && layer->pixels ? layer : nullptr;
}

// Columns and rows of a layer that a canvas-sized transfer covers (the canvas size, never past
// the layer's own).
inline int32_t canvasColumnsOf(const LayerSlot &layer) { return std::max(0, std::min(canvas().width, layer.width)); }
inline int32_t canvasRowsOf(const LayerSlot &layer) { return std::max(0, std::min(canvas().height, layer.height)); }

// The newest undo record's copy of canvas pixel (x, y), or null when there is no such record or
// it does not cover (x, y).
// What the colour queries answer outside the canvas.
constexpr int32_t kOutsideCanvas = 0x00FFFFFF;
// A pixel as 0xAARRGGBB of its high bytes, as the colour queries answer it.
uint32_t packARGB(const Pixel64 &p);
bool insideCanvas(int32_t x, int32_t y);
// A canvas-sized Pixel64 buffer's pixel as 0xRRGGBBAA / 0xAARRGGBB of its high bytes; 0 for no
// buffer, kOutsideCanvas outside.
int32_t rgbaAtCanvasBuffer(const uint16_t *buffer, int32_t x, int32_t y);
int32_t colorAtCanvasBuffer(const uint16_t *buffer, int32_t x, int32_t y);
