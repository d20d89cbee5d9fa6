// Single-pixel queries of layers, the undo back buffer, the history and the flattened canvas.
#include <algorithm>

#include "composite/merge_query.h"
#include "core/canvas.h"
#include "core/layer_slot.h"
#include "support/last_error.h"
#include "support/heap.h"
#include "core/pixel_transfer.h"
#include "history/undo_store.h"
#include "pollux.h"

namespace {

constexpr int32_t kOutsideCanvas = 0x00FFFFFF;

// A Pixel64 plane to read one pixel from: width x height pixels, rows of stride 16-bit values.
struct Plane {
    const uint16_t *pixels = nullptr;
    int32_t width = 0, height = 0, stride = 0;

    const Pixel64 &at(int32_t x, int32_t y) const {
        return *reinterpret_cast<const Pixel64 *>(pixels + int64_t(y) * stride + int64_t(x) * 4);
    }
};

// A canvas-sized buffer the host or the engine hands over.
Plane canvasPlane(const uint16_t *buffer) {
    return {buffer, canvas().width, canvas().height, canvas().rowStride};
}

// A layer, read over the canvas and never past the layer's own size.
Plane layerPlane(const LayerSlot *layer) {
    if (!layer || !layer->pixels) return {};
    return {layer->pixels.get(), canvasColumnsOf(*layer), canvasRowsOf(*layer), layer->stride};
}

uint32_t packRGBA(const Pixel64 &p) {
    return (uint32_t(narrow16(p.r)) << 24) | (uint32_t(narrow16(p.g)) << 16) | (uint32_t(narrow16(p.b)) << 8) |
           narrow16(p.a);
}

uint32_t packARGB(const Pixel64 &p) {
    return (uint32_t(narrow16(p.a)) << 24) | (uint32_t(narrow16(p.r)) << 16) | (uint32_t(narrow16(p.g)) << 8) |
           narrow16(p.b);
}

bool insideCanvas(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < canvas().width && y < canvas().height;
}

// (x, y) clamped into the plane: negative to 0, too large to the last column or row.
int32_t rgbaAt(const Plane &plane, int32_t x, int32_t y) {
    if (!plane.pixels || plane.width <= 0 || plane.height <= 0) return 0;
    x = std::clamp(x, 0, plane.width - 1);
    y = std::clamp(y, 0, plane.height - 1);
    return int32_t(packRGBA(plane.at(x, y)));
}

int32_t colorAt(const Plane &plane, int32_t x, int32_t y) {
    if (!plane.pixels) return 0;
    if (x < 0 || y < 0 || x >= plane.width || y >= plane.height) return kOutsideCanvas;
    return int32_t(packARGB(plane.at(x, y)));
}

// The 16-bit channel of the current layer at (x, y), 0 outside.
int32_t channel64(int32_t x, int32_t y, uint16_t Pixel64::*channel) {
    const Plane plane = layerPlane(currentLayerWithPixels());
    if (!plane.pixels || x < 0 || y < 0 || x >= plane.width || y >= plane.height) return 0;
    return plane.at(x, y).*channel;
}

}  // namespace

const Pixel64 *newestHistoryPixel(int32_t x, int32_t y) {
    const UndoEntry &entry = undoStore().entries[0];
    if (!entry.pixels) return nullptr;
    const int32_t width = entry.width(), height = entry.height();
    if (width <= 0 || height <= 0) return nullptr;
    // The record holds only its own rectangle, rows of its own width.
    if (x < entry.left || y < entry.top || x > entry.right || y > entry.bottom) return nullptr;
    const int64_t index = int64_t(y - entry.top) * width + (x - entry.left);
    return reinterpret_cast<const Pixel64 *>(entry.pixels.get()) + index;
}

extern "C" PLX_API int32_t PLX_GetRed64(int32_t x, int32_t y) { return channel64(x, y, &Pixel64::r); }
extern "C" PLX_API int32_t PLX_GetGreen64(int32_t x, int32_t y) { return channel64(x, y, &Pixel64::g); }
extern "C" PLX_API int32_t PLX_GetBlue64(int32_t x, int32_t y) { return channel64(x, y, &Pixel64::b); }
extern "C" PLX_API int32_t PLX_GetAlpha64(int32_t x, int32_t y) { return channel64(x, y, &Pixel64::a); }

extern "C" PLX_API int32_t PLX_GetRGBAAt(int32_t x, int32_t y, const uint16_t *buffer) {
    return rgbaAt(canvasPlane(buffer), x, y);
}

extern "C" PLX_API int32_t PLX_GetRGBAAtSurface(int32_t x, int32_t y) {
    return rgbaAt(layerPlane(currentLayerWithPixels()), x, y);
}

extern "C" PLX_API int32_t PLX_GetRGBAAtUnderLayer(int32_t x, int32_t y) {
    return rgbaAt(canvasPlane(undoStore().undoBackPixels.get()), x, y);
}

extern "C" PLX_API int32_t PLX_GetRGBAAtLayer(int32_t x, int32_t y, int32_t slot) {
    return rgbaAt(layerPlane(slotWithPixels(slot)), x, y);
}

extern "C" PLX_API int32_t PLX_GetRGBAAtTrace(int32_t x, int32_t y) {
    return rgbaAt(layerPlane(slotWithPixels(kTracingSlot)), x, y);
}

extern "C" PLX_API int32_t PLX_GetColorAt(int32_t x, int32_t y, const uint16_t *buffer) {
    return colorAt(canvasPlane(buffer), x, y);
}

extern "C" PLX_API int32_t PLX_GetColorAtSurface(int32_t x, int32_t y) {
    return colorAt(layerPlane(currentLayerWithPixels()), x, y);
}

extern "C" PLX_API int32_t PLX_GetColorAtUnderLayer(int32_t x, int32_t y) {
    return colorAt(canvasPlane(undoStore().undoBackPixels.get()), x, y);
}

extern "C" PLX_API int32_t PLX_GetColorAtLayer(int32_t x, int32_t y, int32_t slot) {
    return colorAt(layerPlane(slotWithPixels(slot)), x, y);
}

extern "C" PLX_API int32_t PLX_GetColorAtPaintLayer(int32_t x, int32_t y) {
    return colorAt(layerPlane(&layerTable().paintLayer), x, y);
}

extern "C" PLX_API int32_t PLX_GetColorAtTrace(int32_t x, int32_t y) {
    return colorAt(layerPlane(slotWithPixels(kTracingSlot)), x, y);
}

extern "C" PLX_API int32_t PLX_GetColorAtMerged(int32_t x, int32_t y) {
    return guarded("PLX_GetColorAtMerged Excpt", int32_t(0), [&]() -> int32_t {
        if (!insideCanvas(x, y)) return kOutsideCanvas;
        HeapArray<uint16_t> pixel = x_NewShortUndoReduce(4);
        if (!pixel) return 0;
        Pixel64 *merged = reinterpret_cast<Pixel64 *>(pixel.get());
        if (!colorAtMerged(x, y, merged)) return 0;
        return int32_t(packARGB(*merged));
    });
}

extern "C" PLX_API int32_t PLX_GetColorAtHistory(int32_t x, int32_t y) {
    if (!canUndo() || !undoStore().entries[0].pixels) return 0;
    if (!insideCanvas(x, y)) return kOutsideCanvas;
    const Pixel64 *pixel = newestHistoryPixel(x, y);
    return pixel ? int32_t(packARGB(*pixel)) : 0;
}
