// Whole-canvas geometry: every layer read out as RGBA32, transformed, and written back into a
// layer of the new size. The canvas size itself changes only with PLX_NewSize.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/mask_plane.h"
#include "core/pixel_transfer.h"
#include "history/undo_store.h"
#include "imaging/layer_io.h"
#include "imaging/work_buffers.h"
#include "platform/geometry.h"
#include "platform/magick_bridge.h"
#include "platform/overlay.h"
#include "platform/resample.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {

constexpr int32_t kSeamWeightStrength = 1000;

// Checked before the sides are multiplied into buffer sizes, so the allocations below work with
// positive, bounded numbers.
bool validNewSize(int32_t width, int32_t height) {
    return width >= 1 && height >= 1 && width <= kMaxCanvasSide && height <= kMaxCanvasSide;
}

// There is no range check here; forEachLayer passes numbers from 1 to the highest slot in use.
LayerSlot &slotRef(int32_t n) { return layerTable().slots[n]; }

// Slots 1 up to the highest one in use, ascending, skipping empty ones.
template <class Body>
void forEachLayer(Body &&body) {
    const int32_t top = imaging::highestSlotInUse();
    for (int32_t n = 1; n <= top; ++n)
        if (!slotRef(n).empty()) body(n, slotRef(n));
}

// Widening each side before multiplying matters: a layer of 30000 x 30000 needs 3.6 billion bytes,
// more than int32_t can hold.
size_t layerBytes32(const LayerSlot &layer) { return size_t(layer.width) * size_t(layer.height) * 4; }

// The largest RGBA32 copy any layer needs.
size_t largestLayerBytes32() {
    size_t bytes = 0;
    forEachLayer([&](int32_t, LayerSlot &layer) { bytes = std::max(bytes, layerBytes32(layer)); });
    return bytes;
}

// Rewrites layer n at width x height from an RGBA32 picture (rows width x 4 bytes): the layer's
// lock is cleared while its pixels are replaced and restored afterwards; every other option stays.
// The new pixels are taken before the old ones are given up, so a layer that cannot get memory
// keeps its old pixels and size.
void rewriteLayer(LayerSlot &layer, int32_t width, int32_t height, const uint8_t *picture) {
    HeapArray<uint16_t> pixels = x_NewShortUndoReduce(size_t(width) * size_t(height) * 4);
    if (!pixels) return;
    const uint8_t lock = layer.transparencyLocked;
    // With the lock on, loading would leave alpha as it finds it, and the fresh buffer has no
    // alpha of the picture yet.
    layer.transparencyLocked = 0;
    // Pixels, sides and stride describe one buffer together, so they are all replaced before the
    // load, which is handed the layer itself. The move gives up the old pixels.
    layer.pixels = std::move(pixels);
    layer.width = width;
    layer.height = height;
    // The stride counts 16-bit channel values, matching the allocation above, while the same
    // number in the load call below is the picture's row length in bytes.
    layer.stride = width * 4;
    imaging::loadLayerRGBA32Unmasked(layer, picture, size_t(width) * 4);
    layer.transparencyLocked = lock;
}

// The resampler of a filter name: a resize mode, or one of the two ImageMagick paths.
constexpr int32_t kMagickAdaptive = -1;
constexpr int32_t kMagickMitchell = -2;

// Names are compared exactly, including case and spaces. A null or unknown name falls back to
// Lanczos3, so "bicubic" in lower case gets Lanczos3 rather than Bicubic.
int32_t resamplerForName(const char *name) {
    struct Entry {
        const char *name;
        int32_t mode;
    };
    static const Entry table[] = {
        {"Area Average", platform::kResampleAreaAverage},
        {"Nearest Neighbor", platform::kResampleBilinear},
        {"Bilinear", platform::kResampleBilinear},
        {"Bicubic", platform::kResampleBicubic},
        {"Box", platform::kResampleBox},
        {"Triangle", platform::kResampleTriangle},
        {"Hamming", platform::kResampleHamming},
        {"Gaussian", platform::kResampleGaussian},
        {"Bell", platform::kResampleBell},
        {"B-Spline", platform::kResampleBSpline},
        {"Cubic 1", platform::kResampleCubic1},
        {"Cubic 2", platform::kResampleCubic2},
        {"Lanczos3", platform::kResampleLanczos3},
        {"Sinc", platform::kResampleSinc},
        {"Hermite", platform::kResampleHermite},
        {"Hanning", platform::kResampleHanning},
        {"Catrom", platform::kResampleCatmullRom},
        {"Adaptive", kMagickAdaptive},
        {"Mitchell", kMagickMitchell},
    };
    if (name)
        for (const Entry &entry : table)
            if (std::strcmp(name, entry.name) == 0) return entry.mode;
    return platform::kResampleLanczos3;
}

// The ImageMagick path of a resize: true when the target holds the new picture.
bool magickResize(const uint8_t *source, int32_t width, int32_t height, uint8_t *target, int32_t newWidth,
                  int32_t newHeight, int32_t resampler) {
    // Once the wand exists there is no early return, so destroyWand runs whether the steps succeed
    // or fail.
    platform::magick::Wand *wand = platform::magick::newWand();
    if (!wand) return false;
    bool done = false;
    if (platform::magick::constituteRGBA32(wand, source, width, height)) {
        const bool resized =
            resampler == kMagickAdaptive
                ? platform::magick::adaptiveResize(wand, newWidth, newHeight)
                : platform::magick::resize(wand, newWidth, newHeight, platform::magick::kMitchellFilter, 1.0);
        // The export is skipped after a failed resize. On false the caller must not use the
        // target, which may not hold the new picture.
        done = resized && platform::magick::exportRGBA32(wand, target, newWidth, newHeight);
    }
    platform::magick::destroyWand(wand);
    return done;
}

// Horizontal or vertical offset of the old picture inside the new one for an anchor name.
void anchorOffsets(const char *anchor, int32_t newWidth, int32_t newHeight, int32_t oldWidth, int32_t oldHeight,
                   int32_t &x, int32_t &y) {
    x = 0, y = 0;  // an anchor that is none of the nine leaves the offsets at 0
    if (!anchor || std::strlen(anchor) != 2) return;
    const char *names[3][3] = {{"TL", "TC", "TR"}, {"ML", "MC", "MR"}, {"BL", "BC", "BR"}};
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            if (std::strcmp(anchor, names[row][column]) == 0) {
                // Centring halves the difference in whole pixels: 100 into 151 gives 25 on the
                // left and 26 on the right. When the page shrinks the offset turns negative, and
                // 100 into 60 gives -20, which cuts 20 pixels from either side.
                x = column == 0 ? 0 : column == 1 ? (newWidth - oldWidth) / 2 : newWidth - oldWidth;
                y = row == 0 ? 0 : row == 1 ? (newHeight - oldHeight) / 2 : newHeight - oldHeight;
            }
}

// The uncovered area of a resized page: the background colour for slot 1, transparent for the
// layers, opaque white from slot 254 on.
void fillPageBackground(uint8_t *buffer, size_t pixels, int32_t slot, int32_t red, int32_t green, int32_t blue) {
    // The layers between slot 1 and slot 254 keep this transparent fill. For slot 1 the casts take
    // the low byte of each colour argument, so 256 counts as 0.
    uint8_t fill[4] = {0, 0, 0, 0};
    if (slot == kBackgroundSlot)
        fill[0] = uint8_t(red), fill[1] = uint8_t(green), fill[2] = uint8_t(blue), fill[3] = 255;
    else if (slot >= 254)
        fill[0] = fill[1] = fill[2] = fill[3] = 255;
    for (size_t i = 0; i < pixels; ++i) std::memcpy(buffer + 4 * i, fill, 4);
}

}  // namespace

// Each layer is scaled to the full new size, whatever its own size was. One source and one target
// buffer serve all layers in turn. A layer whose resampling fails keeps its old pixels and size
// while the others go on.
extern "C" PLX_API void PLX_IPLResize(int32_t newWidth, int32_t newHeight, const char *filterName) {
    guarded(error_text::IPLResize, [&] {
        if (!validNewSize(newWidth, newHeight)) return;
        // Sized for the largest layer because the buffer is reused. The minimum of 4 bytes keeps
        // the request from being empty when no layer is in use.
        HeapArray<uint8_t> source = x_NewCharUndoReduce(std::max<size_t>(largestLayerBytes32(), 4));
        HeapArray<uint8_t> target = x_NewCharUndoReduce(size_t(newWidth) * size_t(newHeight) * 4);
        // Both buffers are secured before the first layer is touched, so a refused allocation here
        // leaves the whole picture as it was.
        if (!source || !target) return;
        const int32_t resampler = resamplerForName(filterName);
        forEachLayer([&](int32_t, LayerSlot &layer) {
            if (layer.width <= 0 || layer.height <= 0) return;
            imaging::readLayerRGBA32(layer, source.get());
            bool done;
            if (resampler == kMagickAdaptive || resampler == kMagickMitchell)
                done =
                    magickResize(source.get(), layer.width, layer.height, target.get(), newWidth, newHeight, resampler);
            else
                done = platform::resizeImage(source.get(), layer.width, layer.height, size_t(layer.width) * 4,
                                             target.get(), newWidth, newHeight, size_t(newWidth) * 4, 4, resampler);
            if (done) rewriteLayer(layer, newWidth, newHeight, target.get());
        });
    });
}

// The layers are not scaled here: each old picture is laid at its anchor offset onto a filled page
// of the new size. Going from 640 x 480 to 800 x 600 with "BR" puts it at (160, 120), and the
// strips to the left and above show the fill.
extern "C" PLX_API void PLX_IPLResizePage(int32_t newWidth, int32_t newHeight, const char *anchorName, int32_t red,
                                          int32_t green, int32_t blue) {
    guarded(error_text::IPLResizePage, [&] {
        if (!validNewSize(newWidth, newHeight)) return;
        HeapArray<uint8_t> source = x_NewCharUndoReduce(std::max<size_t>(largestLayerBytes32(), 4));
        HeapArray<uint8_t> page = x_NewCharUndoReduce(size_t(newWidth) * size_t(newHeight) * 4);
        if (!source || !page) return;
        forEachLayer([&](int32_t n, LayerSlot &layer) {
            int32_t x, y;
            // Worked out for each layer because layers may differ in size, and so in their
            // offsets.
            anchorOffsets(anchorName, newWidth, newHeight, layer.width, layer.height, x, y);
            // The page is filled again for each layer, otherwise the picture of the previous one
            // would show through around or under the next.
            fillPageBackground(page.get(), size_t(newWidth) * size_t(newHeight), n, red, green, blue);
            imaging::readLayerRGBA32(layer, source.get());
            // A failed overlay leaves just this layer unchanged, since the return ends the body
            // for one slot and the loop continues.
            if (!platform::overlayImage(page.get(), newWidth, newHeight, size_t(newWidth) * 4, source.get(),
                                        layer.width, layer.height, size_t(layer.width) * 4, x, y, 4))
                return;
            rewriteLayer(layer, newWidth, newHeight, page.get());
        });
    });
}

// Changes the width by carving seams and the height by plain cutting or padding at the bottom. The
// third argument is not used.
extern "C" PLX_API void PLX_IPLSeamCarvingRGBA(int32_t newWidth, int32_t newHeight, int32_t) {
    guarded(error_text::IPLResize, [&] {
        if (!validNewSize(newWidth, newHeight)) return;
        // The carver writes as many rows as the layer has, so the target must hold the tallest
        // layer even when the new height is smaller. For a 300-row layer and a new height of 200,
        // 300 rows are carved and rewriteLayer takes the first 200.
        int32_t tallest = newHeight;
        forEachLayer([&](int32_t, LayerSlot &layer) { tallest = std::max(tallest, layer.height); });
        HeapArray<uint8_t> source = x_NewCharUndoReduce(std::max<size_t>(largestLayerBytes32(), 4));
        // Carving keeps each layer's height; rows beyond it come out transparent when the new
        // height is larger, and rows beyond the new height are dropped.
        const size_t targetBytes = size_t(newWidth) * size_t(tallest) * 4;
        HeapArray<uint8_t> target = x_NewCharUndoReduce(targetBytes);
        if (!source || !target) return;
        // The mask weights the seams when it is both enabled and allocated. Its levels are passed
        // with the canvas size, which can differ from the layer's size.
        const bool weighted = maskPlane().enabled && maskPlane().levels;
        forEachLayer([&](int32_t, LayerSlot &layer) {
            if (layer.width <= 0 || layer.height <= 0) return;
            imaging::readLayerRGBA32(layer, source.get());
            // Cleared for each layer, so rows below a shorter layer are transparent rather than
            // leftovers of the one before.
            std::memset(target.get(), 0, targetBytes);
            if (!platform::seamCarveRGBA32(source.get(), layer.width, layer.height, size_t(layer.width) * 4,
                                           weighted ? maskPlane().levels.get() : nullptr, weighted ? canvas().width : 0,
                                           weighted ? canvas().height : 0, target.get(), size_t(newWidth) * 4,
                                           newWidth - layer.width, kSeamWeightStrength))
                return;
            rewriteLayer(layer, newWidth, newHeight, target.get());
        });
    });
}

// right and bottom are exclusive: 10 to 110 gives a width of 100. The same rectangle is applied to
// each layer in that layer's own coordinates, and a layer whose crop fails keeps its old size.
extern "C" PLX_API void PLX_IPLCrop(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    guarded(error_text::IPLCrop, [&] {
        // Subtracting in 64 bits keeps extreme coordinates from overflowing before the range test
        // can reject them.
        const int64_t width = int64_t(right) - left, height = int64_t(bottom) - top;
        if (width < 1 || height < 1 || width > kMaxCanvasSide || height > kMaxCanvasSide) return;
        HeapArray<uint8_t> source = x_NewCharUndoReduce(std::max<size_t>(largestLayerBytes32(), 4));
        HeapArray<uint8_t> target = x_NewCharUndoReduce(size_t(width) * size_t(height) * 4);
        if (!source || !target) return;
        forEachLayer([&](int32_t, LayerSlot &layer) {
            imaging::readLayerRGBA32(layer, source.get());
            if (platform::cropImage(source.get(), layer.width, layer.height, size_t(layer.width) * 4, left, top, right,
                                    bottom, 4, target.get(), size_t(width) * 4))
                rewriteLayer(layer, int32_t(width), int32_t(height), target.get());
        });
        invalidateDirtyUndoCanvas();
    });
}

namespace {

// A quarter turn swaps the sides, so 640 x 480 becomes 480 x 640. The byte count stays the same,
// which is why the target needs no more room than the source, but its rows are layer.height pixels
// long.
void rotateLayers(int32_t code) {
    const size_t bytes = std::max<size_t>(largestLayerBytes32(), 4);
    HeapArray<uint8_t> source = x_NewCharUndoReduce(bytes);
    HeapArray<uint8_t> target = x_NewCharUndoReduce(bytes);
    if (!source || !target) return;
    forEachLayer([&](int32_t, LayerSlot &layer) {
        imaging::readLayerRGBA32(layer, source.get());
        if (platform::quickRotateImage(source.get(), layer.width, layer.height, size_t(layer.width) * 4, code, 4,
                                       target.get(), size_t(layer.height) * 4))
            rewriteLayer(layer, layer.height, layer.width, target.get());
    });
    invalidateDirtyUndoCanvas();
}

// A flip keeps the layer and its lock: on a locked layer only the colours move.
void flipLayers(bool horizontal) {
    // One buffer is enough because the flip works in place and the size stays. The result is
    // loaded into the layer's existing pixels, so unlike rewriteLayer nothing is allocated for
    // each layer.
    HeapArray<uint8_t> buffer = x_NewCharUndoReduce(std::max<size_t>(largestLayerBytes32(), 4));
    if (!buffer) return;
    forEachLayer([&](int32_t, LayerSlot &layer) {
        imaging::readLayerRGBA32(layer, buffer.get());
        const size_t rowBytes = size_t(layer.width) * 4;
        const bool done = horizontal
                              ? platform::flipImageHorizontal(buffer.get(), layer.width, layer.height, rowBytes, 4)
                              : platform::flipImageVertical(buffer.get(), layer.width, layer.height, rowBytes);
        if (done) imaging::loadLayerRGBA32Unmasked(layer, buffer.get(), rowBytes);
    });
    invalidateDirtyUndoCanvas();
}

}  // namespace

extern "C" PLX_API void PLX_IPLRotateLeft(void) {
    guarded(error_text::IPLRotateLeft, [] { rotateLayers(2); });
}

extern "C" PLX_API void PLX_IPLRotateRight(void) {
    guarded(error_text::IPLRotateRight, [] { rotateLayers(0); });
}

extern "C" PLX_API void PLX_IPLFlipHorizontal(void) {
    guarded(error_text::IPLFlipHorizontal, [] { flipLayers(true); });
}

extern "C" PLX_API void PLX_IPLFlipVertical(void) {
    guarded(error_text::IPLVlipVertical, [] { flipLayers(false); });
}

// Shifts the picture in the shared source32 buffer into destination32 and merges the result into
// the current layer. The source must already be filled for the current canvas; the layer's own
// pixels are not read out here.
extern "C" PLX_API void PLX_IPLPan(int32_t dx, int32_t dy, int32_t mode, int32_t red, int32_t green, int32_t blue,
                                   int32_t alpha, int32_t applyMaskFlag) {
    guarded(error_text::IPLPan, [&] {
        WorkBuffer &source = workBuffers().source32;
        WorkBuffer &destination = workBuffers().destination32;
        const size_t bytes = canvasBytes32();
        // Both buffers must be there and at the canvas size (a buffer left from another size is not used).
        if (!source || !destination || source.bytes != bytes || destination.bytes != bytes) return;
        const int32_t width = canvas().width, height = canvas().height;
        bool done;
        // Mode 0 lays the shifted picture over a cleared buffer, so the uncovered area is
        // transparent and the colour arguments have no effect. Other modes hand the mode and the
        // fill colour to the offset routine.
        if (mode == 0) {
            std::memset(destination.get(), 0, bytes);
            done = platform::overlayImage(destination.get(), width, height, size_t(width) * 4, source.get(), width,
                                          height, size_t(width) * 4, dx, dy, 4);
        } else {
            // Red sits in the lowest byte and alpha in the highest, which is RGBA order in
            // little-endian memory. Opaque red packs to 0xFF0000FF. Masking keeps an argument
            // above 255 from spilling into its neighbour.
            const uint32_t fill = uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16 |
                                  uint32_t(alpha & 0xFF) << 24;
            done = platform::offsetImageRGBA32(source.get(), destination.get(), width, height, dx, dy, mode, fill);
        }
        if (!done) return;
        // The low byte alone decides, so a flag value of 256 counts as off.
        if (applyMaskFlag & 0xFF) weightRGBA32ByMaskAndTexture(destination.get(), width, height);
        // Looked up after the shift, so without a usable current layer the destination buffer has
        // changed but no layer has.
        LayerSlot *layer = layerTable().currentSlot;
        if (!layer || layer->empty()) return;
        imaging::mergeRGBA32NormalIntoLayer(destination.get(), *layer, 255, layer->transparencyLocked != 0);
    });
}
