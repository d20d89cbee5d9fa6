// The one-shot drawing tools: flood fill in six modes, filled rectangle and ellipse, linear and
// radial gradients. Each works in an 8-bit tool buffer and then loads it into the current layer
// through the selection, or merges it onto the layer, and marks the whole canvas for the next undo
// save.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/pixel_transfer.h"
#include "history/undo_store.h"
#include "imaging/layer_io.h"
#include "imaging/tool_support.h"
#include "imaging/work_buffers.h"
#include "platform/fill.h"
#include "platform/gradient.h"
#include "platform/shapes.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/heap.h"
#include "support/last_error.h"
#include "support/outcome.h"

namespace tools {

// Bounds are those of the layer, not the canvas, so a point on the canvas but outside the layer,
// like a missing layer, yields a value-initialised colour. The layer's 16-bit channels are
// narrowed to 8 bits so the result can be compared with pixels of the tool buffers.
platform::Rgba8 pickedColour(int32_t x, int32_t y) {
    const LayerSlot *layer = currentLayerWithPixels();
    if (!layer || x < 0 || y < 0 || x >= layer->width || y >= layer->height) return {};
    const Pixel64 &p = layer->row(y)[x];
    return {narrow16(p.r), narrow16(p.g), narrow16(p.b), narrow16(p.a)};
}

}  // namespace tools

namespace {

using platform::FillChannels;
using platform::Rgba8;

// Width is widened before the multiplication, so the product is formed in size_t and not in 32
// bits.
size_t canvasRowBytes() { return size_t(canvas().width) * 4; }

// The tool source buffer holding a fresh snapshot of the current layer; null when no memory.
uint8_t *toolSourceSnapshot() {
    // The returned pointer belongs to workBuffers() and stays good only until the buffer is
    // released, which the exported fill does once the result is loaded.
    WorkBuffer &buffer = workBuffers().toolSource32;
    if (!ensureWorkBuffer(buffer, canvasBytes32())) return nullptr;
    fillFromCurrentLayer32(buffer.get());
    return buffer.get();
}

// The canvas-sized tool destination buffer; null when no memory.
uint8_t *toolDestination() {
    // Nothing is cleared here: the shape tools call clearTo before drawing, and the gradients draw
    // straight into it.
    WorkBuffer &buffer = workBuffers().toolDestination32;
    return ensureWorkBuffer(buffer, canvasBytes32()) ? buffer.get() : nullptr;
}

// Needs canvas().pixels() x 4 bytes at rgba. The shape tools pass their own colour with alpha 0,
// so the shape and its surroundings differ in alpha alone.
void clearTo(uint8_t *rgba, Rgba8 c) {
    const size_t n = size_t(canvas().pixels());
    for (size_t i = 0; i < n; ++i, rgba += 4) rgba[0] = c.r, rgba[1] = c.g, rgba[2] = c.b, rgba[3] = c.a;
}

// Every pixel whose colour (alpha ignored) equals c becomes transparent.
void clearAlphaWhereColour(uint8_t *rgba, Rgba8 c) {
    // The match is exact, with no tolerance, so the erasing modes first turn the pixels to be
    // erased into one marker colour and then pass that marker here.
    const size_t n = size_t(canvas().pixels());
    for (size_t i = 0; i < n; ++i, rgba += 4)
        if (rgba[0] == c.r && rgba[1] == c.g && rgba[2] == c.b) rgba[3] = 0;
}

// Takes one mask byte a pixel at canvas size, and only the value 1 selects: a mask of 0 and 255
// would change nothing. Selected pixels are overwritten in all four channels, not blended.
void colourFromFloodMask(uint8_t *rgba, const uint8_t *floodMask, Rgba8 c) {
    const size_t n = size_t(canvas().pixels());
    for (size_t i = 0; i < n; ++i, rgba += 4)
        if (floodMask[i] == 1) rgba[0] = c.r, rgba[1] = c.g, rgba[2] = c.b, rgba[3] = c.a;
}

// The flood mask of the region connected to (x, y) in the current layer's alpha (as grey), into
// result: Done with it, Nothing (and no mask) when the fill finds no region, NoMemory when its
// blocks cannot be had.
Outcome alphaFloodMask(int32_t x, int32_t y, uint32_t threshold, HeapArray<uint8_t> &result) {
    // Dropped first, so that a caller passing in an old mask doesn't keep it when this returns
    // Nothing or NoMemory.
    result.reset();
    const size_t pixels = size_t(canvas().pixels());
    HeapArray<uint8_t> grey = x_NewCharUndoReduce(pixels * 3);
    HeapArray<uint8_t> floodMask = x_NewCharUndoReduce(pixels);
    if (!grey || !floodMask) return Outcome::NoMemory;
    // A layer may cover less than the canvas; whatever the loop below doesn't reach stays 0 and so
    // counts as fully transparent in the fill.
    std::memset(grey.get(), 0, pixels * 3);
    if (const LayerSlot *layer = currentLayerWithPixels()) {
        const int32_t rows = canvasRowsOf(*layer), columns = canvasColumnsOf(*layer);
        for (int32_t j = 0; j < rows; ++j) {
            const Pixel64 *from = layer->row(j);
            uint8_t *to = grey.get() + size_t(j) * size_t(canvas().width) * 3;
            // Alpha is repeated in three channels because the mask routine is handed a 3-byte
            // picture. Rows start at multiples of the canvas width, so a narrower layer leaves the
            // rest of its row at 0.
            for (int32_t i = 0; i < columns; ++i, to += 3) to[0] = to[1] = to[2] = narrow16(from[i].a);
        }
    }
    if (!platform::colourMatchMask(grey.get(), 3, canvas().width, canvas().height, size_t(canvas().width) * 3, x, y,
                                   threshold, floodMask.get()))
        return Outcome::Nothing;
    // Ownership passes to the caller only once the mask is complete; on the earlier returns both
    // blocks free themselves.
    result = std::move(floodMask);
    return Outcome::Done;
}

// Slot 1 and the slots above 253 have no transparency to erase to: erasing paints there.
bool erasesToTransparency(int32_t slot) { return slot != kBackgroundSlot && slot <= 253; }

// A buffer of mask-and-texture weighted colour laid onto the current layer in Normal mode.
void mergeOntoCurrentLayer(uint8_t *rgba, int32_t opacity) {
    // Weighting alters the buffer in place and has to come before the merge, which then takes the
    // already weighted pixels. The buffer is spent afterwards.
    weightRGBA32ByMaskAndTexture(rgba, 0, 0, canvas().width, canvas().height);
    if (LayerSlot *layer = currentLayerWithPixels())
        imaging::mergeRGBA32NormalIntoLayer(rgba, *layer, opacity, layer->transparencyLocked != 0);
}

// Horizontal extent of the shape tools: the end x2 is never inside.
void shapeExtent(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t &left, int32_t &top, int32_t &right,
                 int32_t &bottom) {
    // Dragging from 10 to 20 gives 10..19, and from 20 to 10 gives 11..20. Equal ends take the
    // second branch and give left = right + 1, an empty extent. The 64-bit sum keeps x2 + 1 from
    // overflowing when both ends are INT32_MAX.
    if (x1 < x2)
        left = x1, right = x2 - 1;
    else
        left = int32_t(std::min<int64_t>(int64_t(x2) + 1, INT32_MAX)), right = x1;
    // Vertically neither end is dropped: y from 10 to 20, in either order, gives 10..20.
    top = std::min(y1, y2);
    bottom = std::max(y1, y2);
}

// False when a buffer the fill needs cannot be had (the layer is then untouched).
bool floodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t tolerance, const char *mode) {
    uint8_t *buffer = toolSourceSnapshot();
    if (!buffer) return false;
    const int32_t width = canvas().width, height = canvas().height;
    const size_t rowBytes = canvasRowBytes();
    const uint32_t threshold = tools::colourThreshold(tolerance);
    // Read from the layer itself, so it stays the colour under the click whatever is later done to
    // the buffer. The non-connected modes match against it.
    const Rgba8 picked = tools::pickedColour(x, y);
    const Rgba8 paint{uint8_t(red), uint8_t(green), uint8_t(blue), 0};
    const Rgba8 opaquePaint{paint.r, paint.g, paint.b, 255};
    const int32_t slot = layerTable().currentLayer;
    const std::string_view name = mode;
    // Set only when a step reports a change. Otherwise the snapshot is thrown away and the layer
    // isn't written.
    bool load = false;
    // Works in two passes: the connected region is flooded with a marker colour, then exactly that
    // marker (threshold 0) becomes opaque paint. This relies on the marker occurring nowhere else
    // in the buffer, since an equal pixel outside the region would be painted too.
    auto paintConnected = [&] {
        const Rgba8 free = tools::unpackColour(platform::findFreeColour(buffer, width, height, rowBytes));
        if (platform::floodFill(buffer, width, height, rowBytes, x, y, threshold, free, FillChannels::Colour))
            load = platform::replaceColour(buffer, width, height, rowBytes, free, 0, opaquePaint, FillChannels::All);
    };
    // No marker is needed here, as every pixel within the threshold of the picked colour is
    // replaced wherever it lies.
    auto paintNonConnected = [&] {
        load = platform::replaceColour(buffer, width, height, rowBytes, picked, threshold, paint, FillChannels::Colour);
    };
    if (name == "Paint Non-connected") {
        paintNonConnected();
    } else if (name == "Erase Non-connected") {
        if (!erasesToTransparency(slot)) {
            paintNonConnected();
        } else {
            const Rgba8 free = tools::unpackColour(platform::findFreeColour(buffer, width, height, rowBytes));
            if (platform::replaceColour(buffer, width, height, rowBytes, picked, threshold, free,
                                        FillChannels::Colour)) {
                // Must follow the replacement: the marker is what tells the matched pixels from
                // the rest, and their alpha is cleared by it.
                clearAlphaWhereColour(buffer, free);
                load = true;
            }
        }
    } else if (name == "Paint Connected") {
        paintConnected();
    } else if (name == "Erase Connected") {
        if (!erasesToTransparency(slot)) {
            paintConnected();
        } else {
            // Same marker method as the non-connected erase, but the flood from (x, y) limits the
            // marker to the connected region.
            const Rgba8 free = tools::unpackColour(platform::findFreeColour(buffer, width, height, rowBytes));
            if (platform::floodFill(buffer, width, height, rowBytes, x, y, threshold, free, FillChannels::Colour)) {
                clearAlphaWhereColour(buffer, free);
                load = true;
            }
        }
    } else if (name == "Paint Alpha Connected") {
        // On the background slot this mode does nothing, and the call still counts as a success.
        if (slot > kBackgroundSlot) {
            HeapArray<uint8_t> floodMask;
            const Outcome masked = alphaFloodMask(x, y, threshold, floodMask);
            // Only missing memory is a failure. A fill that finds no region leaves load false and
            // ends as a success without touching the layer.
            if (masked == Outcome::NoMemory) return false;
            if (masked == Outcome::Done) {
                colourFromFloodMask(buffer, floodMask.get(), opaquePaint);
                load = true;
            }
        }
    } else if (name == "Paint Alpha Non-Connected") {
        // The alpha range of the mask operations: trunc(P x 2.56) either side of the picked alpha.
        const int32_t range = int32_t(tools::tolerancePercent(tolerance) * 2.56);
        // A tolerance of 10 percent gives 25.6, cut to 25, so a picked alpha of 100 is matched
        // with a range of 25.
        load = platform::replaceAlphaRange(buffer, width, height, rowBytes, picked.a, range, opaquePaint);
    }
    // An unknown mode name matches no branch above and arrives here with load false, so it changes
    // nothing and reports no error.
    if (load) imaging::loadCurrentLayerThroughSelection(buffer, rowBytes);
    return true;
}

}  // namespace

extern "C" PLX_API void PLX_IPLFloodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y,
                                         int32_t tolerance, const char *modeName) {
    // These early returns come before the work and leave the undo state unmarked; once past them,
    // the canvas is marked even if the fill changed nothing.
    if (!tools::insideCanvas(x, y) || !tools::validTolerance(tolerance) || !modeName) return;
    if (!currentLayerWithPixels()) return;
    guarded(error_text::IPLFloodFill, [&] {
        if (!floodFill(red, green, blue, x, y, tolerance, modeName)) setLastError(error_text::IPLFloodFill);
    });
    workBuffers().toolSource32.release();
    invalidateDirtyUndoCanvas();
}

// Both buffers must cover the whole canvas, as no size is passed. Channel values keep their low 8
// bits, so 256 becomes 0. With either pointer null nothing is coloured, but the canvas is still
// marked for undo.
extern "C" PLX_API void PLX_ColorRGBA32FromFloodMask(uint8_t *buffer, const uint8_t *floodMask, int32_t red,
                                                     int32_t green, int32_t blue, int32_t alpha) {
    guarded(error_text::ColorRGBA32FromFloodMask, [&] {
        if (buffer && floodMask)
            colourFromFloodMask(buffer, floodMask, {uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha)});
        invalidateDirtyUndoCanvas();
    });
}

extern "C" PLX_API void PLX_IPLRectangle(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2,
                                         int32_t y2, int32_t opacityPercent) {
    guarded(error_text::IPLRectangle, [&] {
        if (canvas().pixels() <= 0) return;
        int32_t left, top, right, bottom;
        shapeExtent(x1, y1, x2, y2, left, top, right, bottom);
        uint8_t *buffer = toolDestination();
        if (!buffer) return setLastError(error_text::IPLRectangle);
        const Rgba8 colour{uint8_t(red), uint8_t(green), uint8_t(blue), 0};
        clearTo(buffer, colour);
        if (platform::fillRect(buffer, 4, canvas().width, canvas().height, canvasRowBytes(), left, top, right, bottom,
                               {{colour.r, colour.g, colour.b, 255}}))
            mergeOntoCurrentLayer(buffer, tools::strength8(opacityPercent));
    });
    // A return inside the lambda leaves only the lambda, so the buffer is released and the undo
    // canvas marked on those paths too.
    workBuffers().toolDestination32.release();
    invalidateDirtyUndoCanvas();
}

extern "C" PLX_API void PLX_IPLEllipse(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2,
                                       int32_t y2, int32_t opacityPercent) {
    guarded(error_text::IPLEllipse, [&] {
        if (canvas().pixels() <= 0) return;
        int32_t left, top, right, bottom;
        shapeExtent(x1, y1, x2, y2, left, top, right, bottom);
        // For left 10 and right 19 the radius is 9 / 2 = 4 and the centre 14. The floor of 2 keeps
        // tiny or empty extents drawable. Differences are taken in 64 bits because two int32 ends
        // can lie up to 2^32 - 1 apart; half of that still fits int32.
        const int32_t rx = std::max<int64_t>(2, (int64_t(right) - left) / 2);
        const int32_t ry = std::max<int64_t>(2, (int64_t(bottom) - top) / 2);
        uint8_t *buffer = toolDestination();
        if (!buffer) return setLastError(error_text::IPLEllipse);
        const Rgba8 colour{uint8_t(red), uint8_t(green), uint8_t(blue), 0};
        clearTo(buffer, colour);
        if (platform::fillEllipse(buffer, 4, canvas().width, canvas().height, canvasRowBytes(),
                                  int32_t(std::clamp<int64_t>(int64_t(left) + rx, INT32_MIN, INT32_MAX)),
                                  int32_t(std::clamp<int64_t>(int64_t(top) + ry, INT32_MIN, INT32_MAX)), rx, ry,
                                  {{colour.r, colour.g, colour.b, 255}}, true))
            mergeOntoCurrentLayer(buffer, tools::strength8(opacityPercent));
    });
    workBuffers().toolDestination32.release();
    invalidateDirtyUndoCanvas();
}

extern "C" PLX_API void PLX_IPLGradient(int32_t red1, int32_t green1, int32_t blue1, int32_t red2, int32_t green2,
                                        int32_t blue2, int32_t red3, int32_t green3, int32_t blue3, int32_t red4,
                                        int32_t green4, int32_t blue4, int32_t colorCount, int32_t x1, int32_t y1,
                                        int32_t x2, int32_t y2, const char *kindName) {
    guarded(error_text::IPLGradient, [&] {
        if (canvas().pixels() <= 0) return;
        const int32_t colours[4][3] = {
            {red1, green1, blue1}, {red2, green2, blue2}, {red3, green3, blue3}, {red4, green4, blue4}};
        // Colour bytes are handed over blue first, and positions run from 0 to 100. The alpha
        // given here is the reverse of the final one, because the finished buffer is inverted
        // before merging.
        auto stop = [&](double position, int32_t i, uint8_t alpha) {
            return platform::GradientStop{position, uint8_t(colours[i][2]), uint8_t(colours[i][1]),
                                          uint8_t(colours[i][0]), alpha};
        };
        const int32_t count = std::clamp(colorCount, 0, 4);
        platform::GradientStop stops[4];
        int32_t n = 2;
        if (count == 0) {
            // With no colour count the first colour runs from transparent at the start to opaque
            // at the end, once alpha is inverted.
            stops[0] = stop(0, 0, 255), stops[1] = stop(100, 0, 0);
        } else if (count == 1) {
            // The mirror case: the first colour starts opaque and fades out.
            stops[0] = stop(0, 0, 0), stops[1] = stop(100, 0, 255);
        } else {
            // count is at least 2 here, so the divisor is never 0. Integer steps put three stops
            // at 0, 50, 100 and four at 0, 33, 66, 99. Alpha 0 becomes fully opaque after the
            // inversion.
            const int32_t s = 100 / (count - 1);
            for (int32_t i = 0; i < count; ++i) stops[i] = stop(double(i * s), i, 0);
            n = count;
        }
        uint8_t *buffer = toolDestination();
        if (!buffer) return setLastError(error_text::IPLGradient);
        // A null name or one other than "Linear" selects the radial gradient.
        const bool linear = kindName && std::strcmp(kindName, "Linear") == 0;
        bool drawn;
        if (linear) {
            drawn = platform::gradientFillLinear(buffer, canvas().width, canvas().height, canvasRowBytes(), x1, y1, x2,
                                                 y2, stops, n);
        } else {
            // The first point is the centre and the distance to the second the radius: (10, 10) to
            // (40, 50) gives 50. Subtracting as doubles avoids integer overflow for far-apart
            // points.
            const double dx = double(x2) - x1, dy = double(y2) - y1;
            drawn = platform::gradientFillRadial(buffer, canvas().width, canvas().height, canvasRowBytes(), x1, y1,
                                                 std::fabs(std::sqrt(dx * dx + dy * dy)), stops, n);
        }
        if (!drawn) return;
        const size_t pixels = size_t(canvas().pixels());
        // Has to run before the merge, which would otherwise see opaque and transparent exchanged:
        // a stop alpha of 0 becomes 255 here.
        for (size_t i = 0; i < pixels; ++i) buffer[i * 4 + 3] = uint8_t(255 - buffer[i * 4 + 3]);
        mergeOntoCurrentLayer(buffer, 255);
    });
    workBuffers().toolDestination32.release();
    invalidateDirtyUndoCanvas();
}
