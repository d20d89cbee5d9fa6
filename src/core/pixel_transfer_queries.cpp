// Single-pixel queries of layers, the undo back buffer, the history and the flattened canvas.
#include <algorithm>

#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/pixel_transfer.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {

// A Pixel64 plane to read one pixel from: width x height pixels, rows of stride 16-bit values.
struct Plane {
    // The plane borrows its pixels and must not outlive the layer or buffer behind them. A null
    // pointer means there is nothing to read, and the readers below answer 0 for it.
    const uint16_t *pixels = nullptr;
    int32_t width = 0, height = 0, stride = 0;

    // Does no bounds check, so callers clamp or reject the position first. Both terms count 16-bit
    // values: with a stride of 400, pixel (3, 2) starts at 2 * 400 + 3 * 4 = 812.
    const Pixel64 &at(int32_t x, int32_t y) const {
        return *reinterpret_cast<const Pixel64 *>(pixels + int64_t(y) * stride + int64_t(x) * 4);
    }
};

// A canvas-sized buffer the host or the engine hands over.
Plane canvasPlane(const uint16_t *buffer) { return {buffer, canvas().width, canvas().height, canvas().rowStride}; }

// A layer, read over the canvas and never past the layer's own size.
Plane layerPlane(const LayerSlot *layer) {
    // A missing layer becomes an empty plane, which lets callers pass a slot lookup straight in
    // without testing it.
    if (!layer || !layer->pixels) return {};
    return {layer->pixels.get(), canvasColumnsOf(*layer), canvasRowsOf(*layer), layer->stride};
}

// Red lands in the top byte and alpha in the lowest: channel bytes 0x11, 0x22, 0x33, 0x44 give
// 0x11223344, where packARGB gives 0x44112233.
uint32_t packRGBA(const Pixel64 &p) {
    return (uint32_t(narrow16(p.r)) << 24) | (uint32_t(narrow16(p.g)) << 16) | (uint32_t(narrow16(p.b)) << 8) |
           narrow16(p.a);
}

// (x, y) clamped into the plane: negative to 0, too large to the last column or row.
int32_t rgbaAt(const Plane &plane, int32_t x, int32_t y) {
    // Empty sizes must be ruled out before clamping, because std::clamp is undefined when its
    // upper bound, here width - 1, lies below 0.
    if (!plane.pixels || plane.width <= 0 || plane.height <= 0) return 0;
    x = std::clamp(x, 0, plane.width - 1);
    y = std::clamp(y, 0, plane.height - 1);
    // The 32 bits are passed on as signed, so a red byte of 128 or more yields a negative number.
    // Callers should compare bits, not size.
    return int32_t(packRGBA(plane.at(x, y)));
}

int32_t colorAt(const Plane &plane, int32_t x, int32_t y) {
    // The order matters: no pixels at all answers 0, while a position outside an existing plane
    // answers kOutsideCanvas. Nothing is clamped, unlike in rgbaAt.
    if (!plane.pixels) return 0;
    if (x < 0 || y < 0 || x >= plane.width || y >= plane.height) return kOutsideCanvas;
    return int32_t(packARGB(plane.at(x, y)));
}

// The 16-bit channel of the current layer at (x, y), 0 outside.
int32_t channel64(int32_t x, int32_t y, uint16_t Pixel64::*channel) {
    // The member pointer picks the channel, so the four exported getters share one bounds check.
    // The value keeps its full 0 to 65535 range; a 0 may also mean no layer or a position outside.
    const Plane plane = layerPlane(currentLayerWithPixels());
    if (!plane.pixels || x < 0 || y < 0 || x >= plane.width || y >= plane.height) return 0;
    return plane.at(x, y).*channel;
}

}  // namespace

// Tests against the canvas alone, so a position can be inside here and still lie beyond a smaller
// layer. A canvas of zero size contains no position.
bool insideCanvas(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < canvas().width && y < canvas().height; }

uint32_t packARGB(const Pixel64 &p) {
    return (uint32_t(narrow16(p.a)) << 24) | (uint32_t(narrow16(p.r)) << 16) | (uint32_t(narrow16(p.g)) << 8) |
           narrow16(p.b);
}

extern "C" PLX_API int32_t PLX_GetRed64(int32_t x, int32_t y) {
    return guarded(error_text::GetRed64, int32_t(0), [&]() -> int32_t { return channel64(x, y, &Pixel64::r); });
}
extern "C" PLX_API int32_t PLX_GetGreen64(int32_t x, int32_t y) {
    return guarded(error_text::GetGreen64, int32_t(0), [&]() -> int32_t { return channel64(x, y, &Pixel64::g); });
}
extern "C" PLX_API int32_t PLX_GetBlue64(int32_t x, int32_t y) {
    return guarded(error_text::GetBlue64, int32_t(0), [&]() -> int32_t { return channel64(x, y, &Pixel64::b); });
}
extern "C" PLX_API int32_t PLX_GetAlpha64(int32_t x, int32_t y) {
    return guarded(error_text::GetAlpha64, int32_t(0), [&]() -> int32_t { return channel64(x, y, &Pixel64::a); });
}

// The two buffer readers differ at the edges: this one clamps to the nearest edge pixel,
// colorAtCanvasBuffer reports kOutsideCanvas.
int32_t rgbaAtCanvasBuffer(const uint16_t *buffer, int32_t x, int32_t y) { return rgbaAt(canvasPlane(buffer), x, y); }
int32_t colorAtCanvasBuffer(const uint16_t *buffer, int32_t x, int32_t y) { return colorAt(canvasPlane(buffer), x, y); }

extern "C" PLX_API int32_t PLX_GetRGBAAt(int32_t x, int32_t y, const uint16_t *buffer) {
    return guarded(error_text::GetRGBAAt, int32_t(0), [&]() -> int32_t { return rgbaAtCanvasBuffer(buffer, x, y); });
}

extern "C" PLX_API int32_t PLX_GetRGBAAtSurface(int32_t x, int32_t y) {
    return guarded(error_text::GetRGBAAtSurface, int32_t(0),
                   [&]() -> int32_t { return rgbaAt(layerPlane(currentLayerWithPixels()), x, y); });
}

extern "C" PLX_API int32_t PLX_GetRGBAAtLayer(int32_t x, int32_t y, int32_t slot) {
    // A slot without pixels gives 0, the same value as a fully transparent black pixel, so the
    // result alone cannot tell them apart.
    return guarded(error_text::GetRGBAAtLayer, int32_t(0),
                   [&]() -> int32_t { return rgbaAt(layerPlane(slotWithPixels(slot)), x, y); });
}

extern "C" PLX_API int32_t PLX_GetRGBAAtTrace(int32_t x, int32_t y) {
    return guarded(error_text::GetRGBAAtTrace, int32_t(0),
                   [&]() -> int32_t { return rgbaAt(layerPlane(slotWithPixels(kTracingSlot)), x, y); });
}

extern "C" PLX_API int32_t PLX_GetColorAt(int32_t x, int32_t y, const uint16_t *buffer) {
    return guarded(error_text::GetColorAt, int32_t(0), [&]() -> int32_t { return colorAtCanvasBuffer(buffer, x, y); });
}

extern "C" PLX_API int32_t PLX_GetColorAtSurface(int32_t x, int32_t y) {
    return guarded(error_text::GetColorAtSurface, int32_t(0),
                   [&]() -> int32_t { return colorAt(layerPlane(currentLayerWithPixels()), x, y); });
}

extern "C" PLX_API int32_t PLX_GetColorAtLayer(int32_t x, int32_t y, int32_t slot) {
    return guarded(error_text::GetColorAtLayer, int32_t(0),
                   [&]() -> int32_t { return colorAt(layerPlane(slotWithPixels(slot)), x, y); });
}

extern "C" PLX_API int32_t PLX_GetColorAtPaintLayer(int32_t x, int32_t y) {
    return guarded(error_text::GetColorAtPaintLayer, int32_t(0),
                   [&]() -> int32_t { return colorAt(layerPlane(&layerTable().paintLayer), x, y); });
}

extern "C" PLX_API int32_t PLX_GetColorAtTrace(int32_t x, int32_t y) {
    return guarded(error_text::GetColorAtTrace, int32_t(0),
                   [&]() -> int32_t { return colorAt(layerPlane(slotWithPixels(kTracingSlot)), x, y); });
}
