// The merge core and the merge exports: merge down, merge into a buffer, flatten, lay the stroke
// into its layer and merge an 8-bit image.
#include "composite/merge.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "composite/blend_lanes.h"
#include "composite/blend_modes.h"
#include "core/canvas.h"
#include "core/layer_slot.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/heap.h"
#include "support/last_error.h"
#include "support/parallel_rows.h"

namespace {

// The stride counts 16-bit values, four to a pixel, so a plane 100 pixels wide needs a stride of
// at least 400. The product is taken in 64 bits because width x 4 can exceed int32_t.
bool validPlane(const ConstPixelPlane &plane) {
    return plane.pixels && plane.width > 0 && plane.height > 0 && int64_t(plane.stride) >= int64_t(plane.width) * 4;
}

// No bounds check: callers clip first. The 64-bit coordinates keep y x stride from overflowing on
// large planes.
const Pixel64 *pixelAt(const ConstPixelPlane &plane, int64_t x, int64_t y) {
    return reinterpret_cast<const Pixel64 *>(plane.pixels + y * plane.stride + x * 4);
}
Pixel64 *pixelAt(const PixelPlane &plane, int64_t x, int64_t y) {
    return reinterpret_cast<Pixel64 *>(plane.pixels + y * plane.stride + x * 4);
}

// Byte span [first, last) of a rectangle of rows in a plane.
struct Span {
    const void *first, *last;
};
// Needs height of at least 1. The span runs from the first pixel to one past the last pixel of the
// last row, including the stride gaps between rows, so two rectangles side by side in one buffer
// usually count as overlapping although they share no pixel.
Span spanOf(const ConstPixelPlane &plane, int64_t x, int64_t y, int64_t width, int64_t height) {
    const Pixel64 *first = pixelAt(plane, x, y);
    const Pixel64 *last = pixelAt(plane, x + width, y + height - 1);
    return {first, last};
}
// std::less orders pointers into unrelated buffers too, which the plain < operator does not
// guarantee. Both spans are half-open, so spans that merely touch do not overlap.
bool overlap(const Span &a, const Span &b) {
    return std::less<const void *>()(a.first, b.last) && std::less<const void *>()(b.first, a.last);
}

ConstPixelPlane constPlaneOf(const LayerSlot &slot) {
    return {slot.pixels.get(), slot.width, slot.height, slot.stride};
}

// The layer-mask plane for slot n, if a visible "Layer Mask" slot lies directly above it.
bool layerMaskOf(int32_t n, ConstPixelPlane &mask) {
    const int32_t maskSlot = findLayerMask(n);
    // Slot number 0 means there is no mask. On every false return mask stays unset, and the
    // callers then pass a null mask.
    if (maskSlot == 0) return false;
    const LayerSlot *slot = slotWithPixels(maskSlot);
    if (!slot) return false;
    mask = constPlaneOf(*slot);
    return true;
}

// Widens a canvas-sized RGBA32 image (each byte << 8) and merges it into target. False when
// memory ran out.
bool mergeCanvasImage(const uint8_t *image, const PixelPlane &target, const MergeOptions &options) {
    const int32_t width = canvas().width, height = canvas().height;
    // An empty canvas leaves nothing to merge and counts as success, so that false stands for
    // failed memory alone.
    if (width <= 0 || height <= 0) return true;
    HeapArray<uint16_t> wide = x_NewShortUndoReduce(size_t(width) * size_t(height) * 4);
    if (!wide) return false;
    // Each row writes its own stretch of wide, so rows can be widened in any order.
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        const uint8_t *from = image + size_t(y) * size_t(width) * 4;
        uint16_t *to = wide.get() + size_t(y) * size_t(width) * 4;
        for (int32_t i = 0; i < width * 4; ++i) to[i] = widen8(from[i]);
    });
    mergeCore(ConstPixelPlane{wide.get(), width, height, width * 4}, 0, 0, width, height, nullptr, target, 0, 0,
              options);
    return true;
}

// A layer's own merge settings: its mode and opacity, and whether a "Layer Mask" slot masks it.
MergeOptions optionsOfSlot(const LayerSlot &slot, bool layerMasked) {
    MergeOptions options;
    options.mode = slot.blendMode;
    options.layerMasked = layerMasked;
    options.opacity = slot.opacity;
    return options;
}

// Blends one slot, with its own mode, opacity and mask, over what destination already holds. Pixel
// (0, 0) of the packed buffer corresponds to layer pixel (x, y). The slot's visible flag is not
// looked at here; the flatten loop tests it before calling.
void mergeSlotIntoPacked(int32_t slotNumber, uint16_t *destination, int32_t x, int32_t y, int32_t width,
                         int32_t height) {
    LayerSlot *slot = slotWithPixels(slotNumber);
    // The width limit keeps the packed stride, width x 4, within int32_t.
    if (!slot || !destination || width <= 0 || height <= 0 || width > INT32_MAX / 4) return;
    ConstPixelPlane mask;
    const bool masked = layerMaskOf(slotNumber, mask);
    const MergeOptions options = optionsOfSlot(*slot, masked);
    const PixelPlane target = {destination, width, height, width * 4};
    mergeCore(constPlaneOf(*slot), x, y, width, height, masked ? &mask : nullptr, target, 0, 0, options);
}

}  // namespace

// Clips in 64-bit arithmetic, works out how far the mask reaches, chooses a kernel and then runs
// it row by row. An unusable plane or an empty rectangle returns before anything is written.
void mergeCore(const ConstPixelPlane &source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
               const ConstPixelPlane *mask, const PixelPlane &destination, int32_t destinationX, int32_t destinationY,
               const MergeOptions &options) {
    guarded(error_text::MergeRGBA64, [&] {
        if (!validPlane(source) || !validPlane(destination) || width <= 0 || height <= 0) return;
        // Clip the rectangle to both buffers: columns c0..c1 - 1 and rows r0..r1 - 1 of it.
        const int64_t c0 = std::max<int64_t>({0, -int64_t(sourceX), -int64_t(destinationX)});
        const int64_t r0 = std::max<int64_t>({0, -int64_t(sourceY), -int64_t(destinationY)});
        const int64_t c1 =
            std::min<int64_t>({width, int64_t(source.width) - sourceX, int64_t(destination.width) - destinationX});
        const int64_t r1 =
            std::min<int64_t>({height, int64_t(source.height) - sourceY, int64_t(destination.height) - destinationY});
        if (c0 >= c1 || r0 >= r1) return;
        const int64_t columns = c1 - c0, rows = r1 - r0;
        // Both origins move by the same c0 and r0, so source and destination pixels stay paired.
        // With sourceX = -10, destinationX = 5 and width 100, c0 is 10 and the merge starts at
        // source column 0 and destination column 15.
        const int64_t sx = sourceX + c0, sy = sourceY + r0, dx = destinationX + c0, dy = destinationY + r0;

        // A mask plane alone is not enough: layerMasked must be set as well, otherwise the source
        // is merged unmasked.
        const bool useMask = mask && options.layerMasked && validPlane(*mask);
        // The mask covers the columns before maskColumns and the rows before maskRows of the clipped rectangle.
        const int64_t maskColumns = useMask ? std::clamp<int64_t>(int64_t(mask->width) - sx, 0, columns) : 0;
        // Mask coordinates are source coordinates. For example, a mask 50 pixels high with sy = 20
        // covers the first 30 rows of the clipped rectangle, and one that ends above sy covers
        // none.
        const int64_t maskRows = useMask ? std::clamp<int64_t>(int64_t(mask->height) - sy, 0, rows) : 0;

        BlendRowParams params = blendRowParams(options.mode, options.opacity, options.lock);
        // The clamp keeps alphaScale + 1 within 1..256, so the scale can never raise the source
        // alpha.
        params.alphaScale = uint32_t(std::clamp(options.alphaScale, 0, 255));
        params.sourceModeTransparentRule = true;
        const BlendRowKernel chosen =
            options.sameAlphaMode ? sameAlphaModeRowKernel(options.mode) : blendRowKernel(options.mode);

        // Rows are independent unless the two rectangles share memory at different places.
        const Span sourceSpan = spanOf(source, sx, sy, columns, rows);
        const Span destinationSpan = spanOf(destination, dx, dy, columns, rows);
        // Merging a rectangle onto itself still leaves rows independent, since each pixel is
        // written only where it was read. Strides must match too, or the rows would drift apart
        // after the first.
        const bool samePlace =
            source.pixels == destination.pixels && source.stride == destination.stride && sx == dx && sy == dy;
        const bool independentRows = samePlace || !overlap(sourceSpan, destinationSpan);
        const bool inParallel = independentRows && aboveParallelPixelThreshold(columns, rows);
        // The lane kernels read several pixels before they write them; where the two rectangles
        // overlap at different places, pixels go one at a time as the rule reads them.
        const BlendRowKernel kernel = independentRows         ? chosen
                                      : options.sameAlphaMode ? scalarSameAlphaModeRowKernel(options.mode)
                                                              : scalarBlendRowKernel(options.mode);

        // The body is noexcept, so an exception thrown inside a row would end the program instead
        // of reaching guarded.
        forEachRow(0, int32_t(rows), inParallel, [&](int32_t r) noexcept {
            const Pixel64 *from = pixelAt(source, sx, sy + r);
            Pixel64 *to = pixelAt(destination, dx, dy + r);
            if (r < maskRows && maskColumns > 0) {
                // A row crossing the mask's right edge is split in two calls: the covered columns
                // with the mask, the rest with a null mask and therefore unmasked.
                kernel(from, pixelAt(*mask, sx, sy + r), to, int32_t(maskColumns), params);
                if (maskColumns < columns)
                    kernel(from + maskColumns, nullptr, to + maskColumns, int32_t(columns - maskColumns), params);
            } else {
                kernel(from, nullptr, to, int32_t(columns), params);
            }
        });
    });
}

bool mergeRGBA32IntoLayerBuffer(const uint8_t *image, uint16_t *destination, BlendMode mode, int32_t opacity,
                                bool lock) {
    if (!image || !destination) return false;
    MergeOptions options;
    options.mode = mode;
    options.opacity = opacity;
    options.lock = lock;
    // The bare pointer carries no size, so the canvas dimensions describe it; the buffer must hold
    // canvas height rows of rowStride values.
    return mergeCanvasImage(image, PixelPlane{destination, canvas().width, canvas().height, canvas().rowStride},
                            options);
}

// Flattens from the bottom up: clear, copy the background, then blend the other slots in ascending
// order, each over the result of those below it.
void mergeVisibleLayersInto(uint16_t *destination, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!destination || width <= 0 || height <= 0 || width > INT32_MAX / 4) return;
    // Clearing has to come first, because the slots blend onto whatever the buffer holds and the
    // background copy may not fill it.
    std::memset(destination, 0, size_t(width) * size_t(height) * sizeof(Pixel64));
    // The background is copied, not blended, so its mode, opacity and any mask have no effect
    // here.
    const LayerSlot &background = layerTable().slots[kBackgroundSlot];
    if (background.visible == 1 && background.pixels) {
        // Slot 1's rectangle, unchanged; the part outside the layer stays transparent black.
        const int64_t c0 = std::max<int64_t>(0, -int64_t(x)), r0 = std::max<int64_t>(0, -int64_t(y));
        // With x = -10, width 100 and a background 60 wide, c0 is 10 and c1 is 70: layer columns
        // 0..59 land in destination columns 10..69.
        const int64_t c1 = std::min<int64_t>(width, int64_t(background.width) - x);
        const int64_t r1 = std::min<int64_t>(height, int64_t(background.height) - y);
        // The c0 < c1 test also keeps a negative column count from turning into a huge size_t in
        // memcpy.
        for (int64_t r = r0; r < r1 && c0 < c1; ++r)
            std::memcpy(destination + (r * width + c0) * 4, background.row(int32_t(y + r)) + (x + c0),
                        size_t(c1 - c0) * sizeof(Pixel64));
    }
    for (int32_t n = 2; n < kSlotCount; ++n) {
        const LayerSlot &slot = layerTable().slots[n];
        // Any nonzero visible value counts here, whereas the background needs exactly 1.
        if (slot.pixels && slot.visible != 0) mergeSlotIntoPacked(n, destination, x, y, width, height);
    }
}

// Merges the whole canvas area of one slot into another in place; mergeCore trims it where either
// layer is smaller. If either slot has no pixels, nothing happens.
extern "C" PLX_API void PLX_MergeLayer(int32_t sourceSlot, int32_t destinationSlot) {
    guarded(error_text::PLX_MergeLayer, [&] {
        LayerSlot *source = slotWithPixels(sourceSlot);
        LayerSlot *destination = slotWithPixels(destinationSlot);
        if (!source || !destination) return;
        ConstPixelPlane mask;
        const bool masked = layerMaskOf(sourceSlot, mask);
        MergeOptions options = optionsOfSlot(*source, masked);
        // The same-mode kernel is used only if both layers have the same mode and it is an alpha
        // mode. Packed buffers have no mode of their own, so merges into them leave this false.
        options.sameAlphaMode = source->blendMode == destination->blendMode && isAlphaMode(source->blendMode);
        mergeCore(constPlaneOf(*source), 0, 0, canvas().width, canvas().height, masked ? &mask : nullptr,
                  planeOf(*destination), 0, 0, options);
    });
}

// The destination must hold width x height x 4 values and is blended onto, not cleared, so the
// caller prepares its contents.
extern "C" PLX_API void PLX_MergeLayerIntoRect(int32_t slot, uint16_t *destination, int32_t x, int32_t y, int32_t width,
                                               int32_t height) {
    guarded(error_text::PLX_MergeRGBA64, [&] { mergeSlotIntoPacked(slot, destination, x, y, width, height); });
}

extern "C" PLX_API void PLX_MergeLayerInto(int32_t slot, uint16_t *destination) {
    guarded(error_text::PLX_MergeRGBA64,
            [&] { mergeSlotIntoPacked(slot, destination, 0, 0, canvas().width, canvas().height); });
}

extern "C" PLX_API void PLX_MergeRect(uint16_t *destination, int32_t x, int32_t y, int32_t width, int32_t height) {
    guarded(error_text::MergeRect, [&] { mergeVisibleLayersInto(destination, x, y, width, height); });
}

// The buffer must hold canvas width x height x 4 values, packed without row padding; its earlier
// contents are overwritten.
extern "C" PLX_API void PLX_Merge(uint16_t *destination) {
    guarded(error_text::Merge, [&] { mergeVisibleLayersInto(destination, 0, 0, canvas().width, canvas().height); });
}

// Lays the stroke into the destination layer at the same coordinates, limited to the painted
// extent, then empties the paint layer. If the paint layer or the destination has no pixels, it
// returns early and the stroke is kept.
extern "C" PLX_API void PLX_MergePaintLayer(int32_t destinationSlot) {
    guarded(error_text::MergePaintLayer, [&] {
        LayerSlot &paint = layerTable().paintLayer;
        LayerSlot *destination = slotWithPixels(destinationSlot);
        if (!paint.pixels || !destination) return;
        MergeOptions options;
        options.mode = paint.blendMode;
        options.opacity = paint.opacity;
        options.alphaScale = paint.alphaScale;
        const LayerSlot *current = layerTable().currentSlot;
        // The lock comes from the current slot or the canvas, not from destinationSlot.
        options.lock = (current && current->transparencyLocked) || canvas().alphaLocked != 0;
        const int32_t left = paint.extentLeft, top = paint.extentTop;
        // Right and bottom are exclusive. The subtraction is done in 64 bits because the
        // difference of two int32_t values may not fit in one.
        const int64_t width = int64_t(paint.extentRight) - left, height = int64_t(paint.extentBottom) - top;
        if (width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX)
            mergeCore(constPlaneOf(paint), left, top, int32_t(width), int32_t(height), nullptr, planeOf(*destination),
                      left, top, options);
        // Clearing must follow the merge, which reads these pixels; without it the next call would
        // lay the same stroke down again. An empty extent skips the merge but still clears.
        clearPaintLayer();
    });
}

extern "C" PLX_API void PLX_MergeRGBA32Layer(const uint8_t *image, int32_t slot, int32_t mode, int32_t opacity) {
    guarded(error_text::PLX_MergeRGBA32Layer, [&] {
        LayerSlot *layer = slotWithPixels(slot);
        if (!image || !layer) return;
        MergeOptions options;
        options.mode = blendModeFromNumber(mode);
        options.opacity = opacity;
        // Compares the number as the caller passed it, not the converted mode, with the layer's
        // mode.
        options.sameAlphaMode = mode == int32_t(layer->blendMode) && isAlphaMode(layer->blendMode);
        mergeCanvasImage(image, planeOf(*layer), options);
    });
}
