/*
 * Lays pictures onto layers and resizes, turns or centres them as 8-bit RGBA. There are two ways
 * onto the canvas: compositeIntoCurrentLayer blends in a shared scratch buffer and loads that back
 * through the selection, while mergeOntoCanvas cuts out the visible part, widens it to 16 bits and
 * hands it to mergeCore. The functions that change a picture build the new pixels in a fresh
 * zeroed block and swap it in together with the new width and height only once every step has
 * succeeded, so pixels and size keep matching.
 */
#include "exchange/paste_pictures.h"

#include <algorithm>
#include <cstring>

#include "composite/merge.h"
#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/pixel_transfer.h"
#include "exchange/paste_geometry.h"
#include "imaging/layer_io.h"
#include "imaging/work_buffers.h"
#include "platform/overlay.h"
#include "platform/resample.h"
#include "platform/script_effects.h"
#include "support/heap.h"
#include "support/parallel_rows.h"

namespace paste {
namespace {
// Zeroed bytes are transparent pixels, so whatever a caller does not draw over stays transparent.
HeapArray<uint8_t> zeroedPicture(int32_t width, int32_t height) {
    const size_t bytes = size_t(width) * size_t(height) * 4;
    HeapArray<uint8_t> block = x_NewCharUndoReduce(bytes);
    if (block) std::memset(block.get(), 0, bytes);
    return block;
}

constexpr int32_t kEffectRotate = 51;
}  // namespace

void compositeOver(uint8_t *base, int32_t bw, int32_t bh, const uint8_t *picture, int32_t pw, int32_t ph, int32_t x,
                   int32_t y) {
    if (!base || !picture) return;
    const int32_t x0 = std::max(0, x), y0 = std::max(0, y);
    // The sums are 64-bit so that a large x or y cannot wrap; a picture wholly outside leaves an
    // empty range and returns below.
    const int32_t x1 = int32_t(std::min<int64_t>(bw, int64_t(x) + pw)),
                  y1 = int32_t(std::min<int64_t>(bh, int64_t(y) + ph));
    if (x0 >= x1 || y0 >= y1) return;
    forEachRow(y0, y1, aboveParallelPixelThreshold(x1 - x0, y1 - y0), [&](int32_t row) noexcept {
        uint8_t *d = base + (size_t(row) * size_t(bw) + size_t(x0)) * 4;
        const uint8_t *s = picture + (size_t(row - y) * size_t(pw) + size_t(x0 - x)) * 4;
        for (int32_t i = x0; i < x1; ++i, d += 4, s += 4) {
            const uint32_t sa = s[3];
            if (sa == 255) {
                std::memcpy(d, s, 4);
                continue;
            }
            if (sa == 0) continue;
            // Straight alpha: out = s a + d a' (1 - a), colours divided back by the new alpha.
            const uint32_t da = d[3] * (255 - sa) / 255;
            // oa is at least 1 here because sa is not 0, so the division is defined, and it cannot
            // pass 255. Half-covering white (sa 128) over opaque black gives da 127, oa 255 and
            // colour 128; adding oa / 2 rounds to nearest.
            const uint32_t oa = sa + da;
            for (int k = 0; k < 3; ++k) d[k] = uint8_t((s[k] * sa + d[k] * da + oa / 2) / oa);
            d[3] = uint8_t(oa);
        }
    });
}

bool compositeIntoCurrentLayer(const NewRGBABuffer &picture, int32_t x, int32_t y) {
    if (!picture.pixels || !currentLayerWithPixels()) return false;
    // Whatever toolSource32 held before is overwritten. The layer itself is not written until the
    // load at the end, which is why the early returns leave it as it was.
    WorkBuffer &snapshot = workBuffers().toolSource32;
    if (!ensureWorkBuffer(snapshot, canvasBytes32())) return false;
    fillFromCurrentLayer32(snapshot.get());
    compositeOver(snapshot.get(), canvas().width, canvas().height, picture.pixels.get(), picture.width, picture.height,
                  x, y);
    imaging::loadCurrentLayerThroughSelection(snapshot.get(), size_t(canvas().width) * 4);
    return true;
}

void mergeOntoCanvas(const NewRGBABuffer &picture, int32_t x, int32_t y, int32_t opacity, bool toPaintLayer,
                     bool applyMask) {
    if (!picture.pixels) return;
    const Placement place = placePicture(x, y, picture.width, picture.height, canvas().width, canvas().height);
    if (!place.visible) return;
    LayerSlot &paint = layerTable().paintLayer;
    const bool intoPaint = toPaintLayer && !paint.empty();
    LayerSlot *target = intoPaint ? &paint : currentLayerWithPixels();
    if (!target) return;
    // The visible part, cut out by laying the picture onto a transparent buffer of its size.
    HeapArray<uint8_t> visible = zeroedPicture(place.width, place.height);
    if (!visible) return;
    // offsetX and offsetY are zero or negative and push the cut-off left and top out of the
    // buffer: at x = -10 the picture is laid at -10 and merged at canvas column 0, at x = 30 it is
    // laid at 0 and merged at 30.
    platform::overlayImage(visible.get(), place.width, place.height, size_t(place.width) * 4, picture.pixels.get(),
                           picture.width, picture.height, size_t(picture.width) * 4, place.offsetX, place.offsetY, 4);
    // Weighted after the cut, since the mask is looked up by canvas position for just this
    // rectangle.
    if (applyMask) weightRGBA32ByMaskAndTexture(visible.get(), place.canvasX, place.canvasY, place.width, place.height);
    HeapArray<uint16_t> wide = x_NewShortUndoReduce(size_t(place.width) * size_t(place.height) * 4);
    if (!wide) return;
    expandPixel32To64(visible.get(), wide.get(), place.width, place.height);
    MergeOptions options;
    options.opacity = opacity;
    options.alphaScale = 255;
    if (intoPaint) {
        paint.extentLeft = paint.extentTop = 0;
        paint.extentRight = canvas().width;
        paint.extentBottom = canvas().height;
        options.mode = BlendMode::AlphaNormal;
        options.lock = false;
    } else {
        options.mode = BlendMode::Normal;
        options.lock = target->transparencyLocked != 0;
    }
    // The row step is in 16-bit values, four a pixel, unlike the byte steps given to overlayImage.
    const ConstPixelPlane source{wide.get(), place.width, place.height, place.width * 4};
    mergeCore(source, 0, 0, place.width, place.height, nullptr, planeOf(*target), place.canvasX, place.canvasY,
              options);
}

bool resizePicture(NewRGBABuffer &picture, int32_t width, int32_t height, bool smooth) {
    if (!picture.pixels || width <= 0 || height <= 0) return false;
    HeapArray<uint8_t> resized = zeroedPicture(width, height);
    if (!resized) return false;
    // The resampler weighs colour by alpha itself, which is what premultiplying around it gives.
    const bool small = std::min({picture.width, picture.height, width, height}) < 5;
    const int32_t mode =
        smooth ? (small ? platform::kResampleBicubic : platform::kResampleLanczos3) : platform::kResampleNearest;
    if (!platform::resizeImage(picture.pixels.get(), picture.width, picture.height, size_t(picture.width) * 4,
                               resized.get(), width, height, size_t(width) * 4, 4, mode))
        return false;
    picture.pixels = std::move(resized);
    picture.width = width;
    picture.height = height;
    return true;
}

bool fitPictureForBrush(NewRGBABuffer &picture, int32_t target) {
    const Size size = fitLongerSide(picture.width, picture.height, target);
    // Also the way out for a picture with a zero side, which fitLongerSide hands back unchanged.
    if (size.width == picture.width && size.height == picture.height) return true;
    HeapArray<uint8_t> resized = zeroedPicture(size.width, size.height);
    if (!resized) return false;
    const int32_t mode = size.width < picture.width ? platform::kResampleAreaAverage : platform::kResampleLanczos3;
    if (!platform::resizeImage(picture.pixels.get(), picture.width, picture.height, size_t(picture.width) * 4,
                               resized.get(), size.width, size.height, size_t(size.width) * 4, 4, mode))
        return false;
    picture.pixels = std::move(resized);
    picture.width = size.width;
    picture.height = size.height;
    return true;
}

bool rotatePicture(NewRGBABuffer &picture, int32_t hundredths, bool premultiplied) {
    if (!picture.pixels) return false;
    const Size out = rotatedSize(picture.width, picture.height, pasteRadians(hundredths));
    if (out.width <= 0 || out.height <= 0) return true;
    // Turned about the centre of a square-enough canvas that holds both the picture and its bounds,
    // then cut to the bounds.
    const int32_t workWidth = std::max(out.width, picture.width), workHeight = std::max(out.height, picture.height);
    HeapArray<uint8_t> work = zeroedPicture(workWidth, workHeight);
    HeapArray<uint8_t> result = zeroedPicture(out.width, out.height);
    // Both blocks are checked before premultiplying, because that step alters the caller's pixels
    // in place.
    if (!work || !result) return false;
    if (premultiplied) premultiplyRGBA32(picture.pixels.get(), picture.width, picture.height);
    // A quarter turn of 100 x 50 has bounds 50 x 100 and a 100 x 100 work area: the picture goes
    // in at (0, 25), and the later cut shifts by -25 columns and 0 rows.
    platform::overlayImage(work.get(), workWidth, workHeight, size_t(workWidth) * 4, picture.pixels.get(),
                           picture.width, picture.height, size_t(picture.width) * 4, (workWidth - picture.width) / 2,
                           (workHeight - picture.height) / 2, 4);
    platform::beginScriptEffects();
    bool ok = platform::addEffect(kEffectRotate, 1);
    if (ok) {
        platform::setEffectValue(0, 3, hundredths * 0.01);
        platform::setEffectValue(0, 4, 100.0);
        ok = platform::runEffectsOnPicture(work.get(), workWidth, workHeight);
    }
    // Closed before the result is looked at, so a begun effect list is ended on failure too.
    platform::endScriptEffects();
    if (!ok) {
        // The caller keeps this picture after a failure, so it has to go back to straight alpha.
        if (premultiplied) unpremultiplyRGBA32(picture.pixels.get(), picture.width, picture.height);
        return false;
    }
    platform::overlayImage(result.get(), out.width, out.height, size_t(out.width) * 4, work.get(), workWidth,
                           workHeight, size_t(workWidth) * 4, -(workWidth - out.width) / 2,
                           -(workHeight - out.height) / 2, 4);
    if (premultiplied) unpremultiplyRGBA32(result.get(), out.width, out.height);
    picture.pixels = std::move(result);
    picture.width = out.width;
    picture.height = out.height;
    return true;
}

bool centreInSquare(NewRGBABuffer &picture, int32_t size) {
    if (!picture.pixels || size <= 0) return false;
    HeapArray<uint8_t> square = zeroedPicture(size, size);
    if (!square) return false;
    // A picture larger than the square gets a negative offset and is trimmed about equally on both
    // sides: 300 in 200 is laid at -50. On the zeroed base colours and alpha arrive unchanged,
    // except that wholly transparent pixels become zero.
    compositeOver(square.get(), size, size, picture.pixels.get(), picture.width, picture.height,
                  (size - picture.width) / 2, (size - picture.height) / 2);
    picture.pixels = std::move(square);
    picture.width = picture.height = size;
    return true;
}

}  // namespace paste
