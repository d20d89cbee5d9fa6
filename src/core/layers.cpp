// The layer table: creating, selecting, configuring and swapping slots, and the brush texture map.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/pixel_transfer.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

LayerSlot *slotAt(int32_t n) { return n >= 0 && n < kSlotCount ? &layerTable().slots[n] : nullptr; }

LayerSlot *slotWithPixels(int32_t n) {
    LayerSlot *slot = slotAt(n);
    return slot && slot->pixels ? slot : nullptr;
}

// Searches upward from n, skipping empty and hidden slots, and lets the first remaining slot
// decide. For n = 3 with slot 4 hidden and slot 5 a visible layer mask the answer is 5; if slot 5
// is an ordinary layer the answer is 0, even with a mask in slot 6.
int32_t findLayerMask(int32_t n) {
    const LayerTable &layers = layerTable();
    const uint32_t top = static_cast<uint32_t>(layers.topLayer);
    // As unsigned, a negative n becomes a huge number and is rejected by the same test. It also
    // keeps n + 1 from overflowing.
    if (static_cast<uint32_t>(n) >= top) return 0;
    for (uint32_t i = static_cast<uint32_t>(n) + 1; i <= top && i < uint32_t(kSlotCount); ++i) {
        const LayerSlot &slot = layers.slots[i];
        if (slot.pixels && slot.visible) return slot.blendMode == BlendMode::LayerMask ? int32_t(i) : 0;
    }
    return 0;
}

// For example 50 % gives 128, and 33 % gives 84.48, cut to 84.
uint16_t opacityFromPercent(int32_t percent) { return static_cast<uint16_t>(static_cast<int64_t>(percent * 2.56)); }

bool copyModeName(char (&field)[kModeNameCapacity], const char *name) {
    // The length test is what bounds the strcpy below: 49 characters plus the NUL fill the field
    // exactly.
    if (!name || std::strlen(name) >= size_t(kModeNameCapacity)) return false;
    std::strcpy(field, name);
    return true;
}

// Sets up the size and pixels of a slot and leaves its visibility, opacity and mode alone. Calling
// it again with the same size keeps the buffer and only resets its contents.
extern "C" PLX_API int32_t PLX_CreateLayer(int32_t slot, int32_t width, int32_t height) {
    return guarded(error_text::CreateLayer, 0, [&]() -> int32_t {
        LayerSlot *layer = slotAt(slot);
        // A slot outside 0..271 or a side outside 0..10000 (the largest canvas) is refused; the
        // pixels are then (width x 4) x height 16-bit values, which no int32 product overflows.
        if (!layer || width < 0 || height < 0 || width > kMaxCanvasSide || height > kMaxCanvasSide) {
            setLastError(error_text::CreateLayer);
            return 0;
        }
        // The old size has to be compared before the fields are overwritten below. Dropping the
        // buffer here also makes the allocation below run for the new size.
        if (layer->pixels && (layer->width != width || layer->height != height)) layer->pixels.reset();
        layer->width = width;
        layer->height = height;
        layer->stride = width * 4;
        const size_t values = size_t(width) * size_t(height) * 4;
        if (!layer->pixels) {
            layer->pixels = x_NewShortUndoReduce(values);
            if (!layer->pixels) {
                setLastError(error_text::CreateLayer);
                return 0;
            }
        }
        // The background starts opaque white, every other layer transparent black.
        std::memset(layer->pixels.get(), slot == kBackgroundSlot ? 0xFF : 0, values * 2);
        return 1;
    });
}

// Only the pixels go; size, name, mode and visibility stay in the record. Null pixels are what
// marks a slot as empty, and topLayer is not recomputed until the next PLX_SetLayerOptions.
extern "C" PLX_API void PLX_DeleteLayer(int32_t slot) {
    guarded(error_text::DeleteLayer, [slot] {
        if (LayerSlot *layer = slotAt(slot)) layer->pixels.reset();
    });
}

extern "C" PLX_API int32_t PLX_GetLayerNum(void) {
    return guarded(error_text::GetLayerNum, int32_t(0), [&]() -> int32_t { return layerTable().currentLayer; });
}

// The tracing and background slots are counted too when they hold pixels.
extern "C" PLX_API int32_t PLX_GetLayerCount(void) {
    return guarded(error_text::GetLayerCount, int32_t(0), [&]() -> int32_t {
        const LayerTable &layers = layerTable();
        return static_cast<int32_t>(std::count_if(std::begin(layers.slots), std::end(layers.slots),
                                                  [](const LayerSlot &s) { return !s.empty(); }));
    });
}

// Exchanges whole records, options as well as pixels. currentLayer and currentSlot keep naming the
// same position, which afterwards holds the other layer.
extern "C" PLX_API void PLX_SwapLayers(int32_t slotA, int32_t slotB) {
    guarded(error_text::SwapLayers, [&] {
        LayerSlot *a = slotAt(slotA);
        LayerSlot *b = slotAt(slotB);
        if (a && b && a != b) std::swap(*a, *b);
    });
}

extern "C" PLX_API void PLX_SetLayerOptions(int32_t slot, int32_t visible, int32_t lock, int32_t opacityPercent,
                                            const char *modeName) {
    guarded(error_text::SetLayerOptions, [&] {
        LayerTable &layers = layerTable();
        LayerSlot *layer = slotAt(slot);
        if (!layer) return;
        // Has to run while the old mode is still in the slot. It also makes createTexture start
        // from a fresh map, rather than draw over the previous one.
        if (layer->blendMode == BlendMode::Texturize3) deleteTexture();
        layer->visible = static_cast<uint8_t>(visible);
        layer->transparencyLocked = static_cast<uint8_t>(lock);
        layer->alphaScale = 255;
        // copyModeName leaves the field untouched when it refuses a name, so clearing it first
        // prevents the previous name from surviving.
        layer->modeName[0] = '\0';
        layer->opacity = opacityFromPercent(opacityPercent);
        copyModeName(layer->modeName, modeName);
        // The lookup sees the name itself, also one too long to keep.
        layer->blendMode = lookupBlendMode(modeName);
        // Slots may have been created or deleted since the last call, so all are scanned and the
        // last hit wins. With no pixels in slots 1..271 the result is 1.
        layers.topLayer = 1;
        for (int32_t n = 1; n < kSlotCount; ++n)
            if (layers.slots[n].pixels) layers.topLayer = n;
        if (slot != layers.currentLayer && layer->visible && layer->blendMode == BlendMode::Texturize3)
            createTexture(slot);
    });
}

// Full scale is 65535 here, not the 256 of a slot's opacity: 50 % gives 32767.
extern "C" PLX_API void PLX_SetAlphaLayerOpacity(int32_t percent) {
    guarded(error_text::SetAlphaLayerOpacity, [&] {
        layerTable().alphaLayerOpacity = static_cast<uint16_t>(static_cast<int64_t>(percent * 0.01 * 65535));
    });
}

extern "C" PLX_API void PLX_SetTracingMode(int32_t flag) {
    // Only the low byte counts, so a flag of 256 turns the mode off.
    guarded(error_text::SetTracingMode, [&] { layerTable().tracingMode = (flag & 0xFF) != 0; });
}

int32_t createTexture(int32_t slot) {
    const LayerSlot *layer = slotWithPixels(slot);
    if (!layer) return 0;
    const size_t width = size_t(canvas().width), height = size_t(canvas().height);
    HeapArray<uint8_t> &texture = layerTable().texture;
    // An existing map is reused, and then only the pixels this layer covers are rewritten.
    if (!texture) {
        texture = x_NewCharUndoReduce(width * height);
        if (!texture) return 0;
        // Canvas pixels a smaller layer does not reach read as the darkest texture.
        std::memset(texture.get(), 4, width * height);
    }
    const int32_t rows = canvasRowsOf(*layer), columns = canvasColumnsOf(*layer);
    for (int32_t y = 0; y < rows; ++y) {
        const Pixel64 *pixel = layer->row(y);
        uint8_t *out = texture.get() + size_t(y) * width;
        for (int32_t x = 0; x < columns; ++x) {
            // Dividing by 768 averages the three channels and reduces them to 8 bits: white gives
            // 255, clamped to 250, and black gives 0, clamped to 4. The lower limit matters to the
            // stepped coverage, where a texture of 0 blocks a write entirely; 4 still lets 9/256
            // through.
            const int32_t value = (pixel[x].r + pixel[x].g + pixel[x].b) / 768;
            out[x] = static_cast<uint8_t>(std::clamp(value, 4, 250));
        }
    }
    return canvas().width;
}

// With the map gone, activeCoveragePlanes hands out a null texture and masked writes are no longer
// weighted by it.
void deleteTexture() { layerTable().texture.reset(); }

// A slot number out of range also records an error, whereas an empty slot just returns 0.
extern "C" PLX_API int32_t PLX_CreateTexture(int32_t slot) {
    return guarded(error_text::CreateTexture, 0, [slot]() -> int32_t {
        if (!slotAt(slot)) {
            setLastError(error_text::CreateTexture);
            return 0;
        }
        return createTexture(slot);
    });
}

extern "C" PLX_API void PLX_DeleteTexture(void) {
    guarded(error_text::DeleteTexture, [&] { deleteTexture(); });
}
