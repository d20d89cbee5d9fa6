// Questions about a layer's contents: data extents, transparency, a single colour.
#include <algorithm>
#include <cstring>

#include "core/canvas.h"
#include "core/pixel_transfer.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
// These queries walk the canvas size; a layer of another size is walked only where both exist.
struct CanvasWalk {
    int32_t columns, rows;
};
CanvasWalk canvasWalk(const LayerSlot &slot) { return {canvasColumnsOf(slot), canvasRowsOf(slot)}; }

// All four channels are compared, alpha included, so two fully transparent pixels with different
// hidden colours count as different.
bool samePixel(const Pixel64 &a, const Pixel64 &b) { return std::memcmp(&a, &b, sizeof(Pixel64)) == 0; }

// Boxes the pixels accepted by the predicate, in one pass over the area shared by layer and
// canvas. An output pointer may be null, and that side is then not reported.
template <class Counts>
void findExtents(int32_t slot, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom, Counts counts) {
    const LayerSlot *layer = slotWithPixels(slot);
    if (!layer) return;
    // The box starts inside out so that the first hit sets all four sides. With no hit it is
    // returned that way: on an 800 x 600 canvas left, top, right, bottom are 800, 600, 0, 0, and
    // left > right tells the caller nothing was found.
    int32_t l = canvas().width, t = canvas().height, r = 0, b = 0;
    const CanvasWalk walk = canvasWalk(*layer);
    for (int32_t y = 0; y < walk.rows; ++y) {
        const Pixel64 *pixel = layer->row(y);
        for (int32_t x = 0; x < walk.columns; ++x) {
            if (!counts(pixel[x])) continue;
            l = std::min(l, x);
            r = std::max(r, x);
            t = std::min(t, y);
            b = std::max(b, y);
        }
    }
    if (left) *left = l;
    if (top) *top = t;
    if (right) *right = r;
    if (bottom) *bottom = b;
}
}  // namespace

void findDataExtents(int32_t slot, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom) {
    findExtents(slot, left, top, right, bottom, [](const Pixel64 &p) { return p.a > 0; });
}

void findDifferenceExtents(int32_t slot, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom) {
    const LayerSlot *layer = slotWithPixels(slot);
    if (!layer) return;
    const CanvasWalk walk = canvasWalk(*layer);
    // The size tests must stand first, since reading the corner needs at least one pixel in the
    // walk.
    if (walk.columns <= 0 || walk.rows <= 0 || layer->row(0)[0].a == 0) {
        findDataExtents(slot, left, top, right, bottom);
        return;
    }
    const Pixel64 corner = layer->row(0)[0];
    // On an opaque white layer with a mark covering columns 10..19 and rows 5..8 this reports 10,
    // 5, 19, 8. A layer of one uniform opaque colour has no differing pixel and reports the
    // inside-out box.
    findExtents(slot, left, top, right, bottom, [&corner](const Pixel64 &p) { return !samePixel(p, corner); });
}

extern "C" PLX_API void PLX_FindDataExtentsLayer(int32_t slot, int32_t *left, int32_t *top, int32_t *right,
                                                 int32_t *bottom) {
    guarded(error_text::FindDataExtentsLayer, [&] { findDataExtents(slot, left, top, right, bottom); });
}

extern "C" PLX_API void PLX_FindDataExtentsLayerEX(int32_t slot, int32_t *left, int32_t *top, int32_t *right,
                                                   int32_t *bottom) {
    guarded(error_text::FindDataExtentsLayerEX, [&] { findDifferenceExtents(slot, left, top, right, bottom); });
}

// Returns 1 at the first pixel whose alpha is below 0xFF00, that is, whose high byte is under 255;
// alphas 65280..65535 pass as opaque. An empty slot counts as transparent, and pixels beyond the
// canvas are not looked at.
extern "C" PLX_API int32_t PLX_IsLayerTransparent(int32_t slot) {
    return guarded(error_text::IsLayerTransparent, int32_t(0), [&]() -> int32_t {
        const LayerSlot *layer = slotWithPixels(slot);
        if (!layer) return 1;
        const CanvasWalk walk = canvasWalk(*layer);
        for (int32_t y = 0; y < walk.rows; ++y) {
            const Pixel64 *pixel = layer->row(y);
            for (int32_t x = 0; x < walk.columns; ++x)
                if (pixel[x].a < 0xFF00) return 1;
        }
        return 0;
    });
}

// Compares each pixel with the top-left one and stops at the first difference. Alpha is part of
// the comparison, so one colour at two opacities gives 0. A slot without pixels also gives 0.
extern "C" PLX_API int32_t PLX_IsSingleColor(int32_t slot) {
    return guarded(error_text::IsSingleColor, int32_t(0), [&]() -> int32_t {
        const LayerSlot *layer = slotWithPixels(slot);
        if (!layer) return 0;
        const CanvasWalk walk = canvasWalk(*layer);
        if (walk.columns <= 0 || walk.rows <= 0) return 1;  // no pixel differs from another
        const Pixel64 corner = layer->row(0)[0];
        for (int32_t y = 0; y < walk.rows; ++y) {
            const Pixel64 *pixel = layer->row(y);
            for (int32_t x = 0; x < walk.columns; ++x)
                if (!samePixel(pixel[x], corner)) return 0;
        }
        return 1;
    });
}
