// The paint layer: the canvas-sized slot outside the table that collects the stroke in progress.
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/canvas.h"
#include "core/layer_slot.h"
#include "platform/blur.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
// The empty extent is an inverted rectangle, left and top at the canvas size and right and bottom
// at 0, so a loop from left to right runs zero times.
void setEmptyExtent(LayerSlot &paint) {
    paint.extentLeft = canvas().width;
    paint.extentTop = canvas().height;
    paint.extentRight = 0;
    paint.extentBottom = 0;
}

// Widened before multiplying: 50000 x 50000 pixels would not fit in 32 bits.
size_t pixelCount(const LayerSlot &slot) { return size_t(slot.width) * size_t(slot.height); }
}  // namespace

// Memory is taken only when the layer holds no pixels. On a layer that already exists the call
// keeps the paint and its extent and just replaces the mode, opacity and alpha scale.
extern "C" PLX_API void PLX_CreatePaintLayer(int32_t opacityPercent, int32_t alphaScalePercent, const char *modeName) {
    guarded(error_text::CreatePaintLayer, [&] {
        LayerSlot &paint = layerTable().paintLayer;
        if (!paint.pixels) {
            paint.width = canvas().width;
            paint.height = canvas().height;
            paint.stride = paint.width * 4;
            paint.pixels = x_NewShortUndoReduce(pixelCount(paint) * 4);
            // The new block is not zeroed by its allocation, so it must be cleared before use.
            // This also sets the empty extent, and is harmless if the allocation gave null.
            clearPaintLayer();
        }
        copyModeName(paint.modeName, modeName);
        paint.visible = 1;
        paint.transparencyLocked = 0;
        paint.opacity = opacityFromPercent(opacityPercent);
        // Percent to a 0..255 scale, truncated: 100 gives 255.9 and so 255, 50 gives 127.
        paint.alphaScale = static_cast<uint16_t>(static_cast<int64_t>(alphaScalePercent * 2.559));
        paint.blendMode = lookupBlendMode(modeName);
    });
}

// Eight bytes a pixel are zeroed, four channels of two bytes. The extent is emptied even when
// there are no pixels.
void clearPaintLayer() {
    LayerSlot &paint = layerTable().paintLayer;
    if (paint.pixels) std::memset(paint.pixels.get(), 0, pixelCount(paint) * 8);
    setEmptyExtent(paint);
}

extern "C" PLX_API void PLX_ClearPaintLayer(void) {
    guarded(error_text::ClearPaintLayer, [&] { clearPaintLayer(); });
}

// Fills all channels with 65535 first, then zeroes just the extent, so pixels outside it end up
// opaque white. The order matters, and so does emptying the extent last, since the clearing loop
// reads it.
extern "C" PLX_API void PLX_ClearPaintLayer_old(void) {
    guarded(error_text::ClearPaintLayer_old, [&] {
        LayerSlot &paint = layerTable().paintLayer;
        if (paint.pixels) {
            std::memset(paint.pixels.get(), 0xFF, pixelCount(paint) * 8);
            // PLX_SetPaintLayerExtents stores its values unchecked, so they are clamped to the
            // layer here.
            const int32_t left = std::max(paint.extentLeft, 0), right = std::min(paint.extentRight, paint.width);
            const int32_t top = std::max(paint.extentTop, 0), bottom = std::min(paint.extentBottom, paint.height);
            for (int32_t y = top; y < bottom && left < right; ++y)
                std::memset(paint.row(y) + left, 0, size_t(right - left) * 8);
        }
        setEmptyExtent(paint);
    });
}

extern "C" PLX_API void PLX_DeletePaintLayer(void) {
    // Size, mode and extent stay behind; the null pixels make the next PLX_CreatePaintLayer
    // allocate at the canvas size of that moment.
    guarded(error_text::DeletePaintLayer, [&] { layerTable().paintLayer.pixels.reset(); });
}

extern "C" PLX_API void PLX_SetPaintLayerExtents(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    guarded(error_text::SetPaintLayerExtents, [&] {
        LayerSlot &paint = layerTable().paintLayer;
        paint.extentLeft = left;
        paint.extentTop = top;
        paint.extentRight = right;
        paint.extentBottom = bottom;
    });
}

extern "C" PLX_API void PLX_SwapPaintLayer(int32_t slot) {
    guarded(error_text::SwapPaintLayer, [&] {
        // The whole slot changes places, with its pixels, size, mode and extent, so a second call
        // with the same slot undoes the first.
        if (LayerSlot *layer = slotAt(slot)) std::swap(layerTable().paintLayer, *layer);
    });
}

extern "C" PLX_API void PLX_BlurPaintLayerAlpha(void) {
    guarded(error_text::BlurPaintLayerAlpha, [] {
        LayerSlot &paint = layerTable().paintLayer;
        if (!paint.pixels) return;
        const size_t count = pixelCount(paint);
        // Two planes are needed because the write-back tests the alpha from before the blur. If
        // either is refused, the layer keeps its alpha.
        HeapArray<uint8_t> original = x_NewCharUndoReduce(count);
        HeapArray<uint8_t> blurred = x_NewCharUndoReduce(count);
        if (!original || !blurred) return;
        for (int32_t y = 0; y < paint.height; ++y) {
            const Pixel64 *pixel = paint.row(y);
            uint8_t *out = original.get() + size_t(y) * paint.width;
            for (int32_t x = 0; x < paint.width; ++x) out[x] = narrow16(pixel[x].a);
        }
        if (!platform::blurImage8(original.get(), paint.width, paint.height, 1, paint.width, blurred.get(), paint.width,
                                  100, 1))
            return;
        // Nearly opaque paint stays fully opaque; everything else takes the softened edge.
        for (int32_t y = 0; y < paint.height; ++y) {
            Pixel64 *pixel = paint.row(y);
            const size_t at = size_t(y) * paint.width;
            // An alpha of 61440 has the high byte 240 and becomes 65535; 61439 gives 239 and takes
            // the blurred value. The 65535 is written out because widen8(255) is only 65280.
            for (int32_t x = 0; x < paint.width; ++x)
                pixel[x].a = original[at + x] >= 240 ? 65535 : widen8(blurred[at + x]);
        }
    });
}
