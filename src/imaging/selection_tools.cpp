// The selection tools that write the mask: mask ellipse, mask rectangle and the magic wand in
// eight modes. They take the tool buffers and tolerance rules of the drawing tools and end, like
// them, by marking the whole canvas for the next undo save.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/canvas.h"
#include "core/mask_plane.h"
#include "core/pixel_transfer.h"
#include "history/undo_store.h"
#include "imaging/tool_support.h"
#include "imaging/work_buffers.h"
#include "mask/mask_rules.h"
#include "platform/fill.h"
#include "platform/shapes.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/heap.h"
#include "support/last_error.h"

namespace {

using platform::Rgba8;

// A canvas-sized black RGB24 picture; null when its memory cannot be had.
HeapArray<uint8_t> blackCanvas24() {
    // Three bytes per pixel with no row padding, which is the stride the shape calls and
    // combineShape count on.
    const size_t bytes = size_t(canvas().pixels()) * 3;
    HeapArray<uint8_t> picture = x_NewCharUndoReduce(bytes);
    if (picture) std::memset(picture.get(), 0, bytes);
    return picture;
}

// Combines a grey shape of level g into the mask: without the stencil the shape's grey, with it
// the black outside the shape at g.
void combineShape(const uint8_t *picture, int32_t g, int32_t stencil, const char *mode) {
    // Just the value 1 turns the stencil on; other numbers count as 0.
    mask::combinePicture(picture, canvas().width * 3, stencil == 1 ? 1 : 0, g, mode);
}

// False when a buffer the wand needs cannot be had (the mask is then untouched).
bool wand(int32_t x, int32_t y, int32_t tolerance, int32_t g, std::string_view name) {
    const int32_t width = canvas().width, height = canvas().height;
    const size_t rowBytes = size_t(width) * 4;
    WorkBuffer &source = workBuffers().toolSource32;
    // The wand works on this copy of the layer, so the painting below never touches the layer
    // itself.
    if (!ensureWorkBuffer(source, canvasBytes32())) return false;
    uint8_t *buffer = source.get();
    fillFromCurrentLayer32(buffer);
    // The same tolerance is put on two scales: a threshold for the fills and the matching mask, a
    // percentage for the range modes.
    const uint32_t threshold = tools::colourThreshold(tolerance);
    const int32_t percent = tools::tolerancePercent(tolerance);
    const Rgba8 picked = tools::pickedColour(x, y);
    if (name == "Non-connected" || name == "Connected") {
        // These two modes paint the matching pixels in the copy with a marker colour and then
        // select that colour. The marker is looked up before the painting, because a colour
        // already in the picture would select pixels that never matched.
        const Rgba8 free = tools::unpackColour(platform::findFreeColour(buffer, width, height, rowBytes));
        const bool tagged = name == "Connected"
                                ? platform::floodFill(buffer, width, height, rowBytes, x, y, threshold, free,
                                                      platform::FillChannels::Colour)
                                : platform::replaceColour(buffer, width, height, rowBytes, picked, threshold, free,
                                                          platform::FillChannels::Colour);
        // When the painting reports false, the mask stays as it was.
        if (tagged) mask::selectColour(buffer, free.r, free.g, free.b, g);
    } else if (name == "Color Range") {
        mask::selectColourRange(buffer, picked.r, picked.g, picked.b, percent, g);
    } else if (name == "Luminance Range") {
        mask::selectLuminanceRange(buffer, picked.r, picked.g, picked.b, percent, g);
    } else if (name == "Hue Range") {
        mask::selectHueRange(buffer, picked.r, picked.g, picked.b, percent, g);
    } else if (name == "HSL Range") {
        // One fraction serves as the tolerance for hue, saturation and lightness alike.
        const double f = tools::toleranceFraction(tolerance);
        mask::selectHslRange(buffer, picked.r, picked.g, picked.b, f, f, f, g);
    } else if (name == "Alpha Connected") {
        const size_t pixels = size_t(canvas().pixels());
        HeapArray<uint8_t> grey = x_NewCharUndoReduce(pixels * 3);
        HeapArray<uint8_t> floodMask = x_NewCharUndoReduce(pixels);
        // Both buffers are checked before the mask is written, so a shortage of memory cannot
        // leave it half changed.
        if (!grey || !floodMask) return false;
        // Alpha is spread over three equal channels so that the colour matcher can compare it:
        // alpha 128 becomes the grey 128, 128, 128.
        for (size_t i = 0; i < pixels; ++i) grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = buffer[4 * i + 3];
        if (platform::colourMatchMask(grey.get(), 3, width, height, size_t(width) * 3, x, y, threshold,
                                      floodMask.get()))
            mask::selectFloodMask(floodMask.get(), g);
    } else if (name == "Alpha Non-connected") {
        // Compares with the alpha of the picked pixel over the whole copy, wherever the pixels
        // lie.
        mask::selectAlphaRange(buffer, picked.a, percent, g);
    }
    // Also reached when nothing matched or the mode name is unknown; neither counts as an error.
    return true;
}

}  // namespace

// The two corners may come in either order. The ellipse is drawn as a grey shape on black and then
// combined into the mask by the named mode.
extern "C" PLX_API void PLX_IPLMaskEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strengthPercent,
                                           int32_t stencil, const char *combineModeName) {
    guarded(error_text::IPLMaskEllipse, [&] {
        if (canvas().pixels() <= 0 || !maskPlane().levels) return;
        const int32_t g = tools::strength8(strengthPercent);
        // Held in 64 bits because the distance between two int32_t corners can overflow. Halved,
        // the largest one, 4294967295, is 2147483647 and fits again.
        const int64_t minX = std::min(x1, x2), minY = std::min(y1, y2);
        // The radius is at least 2 and the centre is counted from the smaller corner: 10 to 31
        // gives radius 10 and centre 20, while 5 to 6 gives radius 2 and centre 7.
        const int32_t rx = int32_t(std::max<int64_t>(2, (int64_t(std::max(x1, x2)) - minX) / 2));
        const int32_t ry = int32_t(std::max<int64_t>(2, (int64_t(std::max(y1, y2)) - minY) / 2));
        HeapArray<uint8_t> picture = blackCanvas24();
        if (!picture) return setLastError(error_text::IPLMaskEllipse);
        const uint8_t grey = uint8_t(g);
        if (platform::fillEllipse(picture.get(), 3, canvas().width, canvas().height, size_t(canvas().width) * 3,
                                  int32_t(std::clamp<int64_t>(minX + rx, INT32_MIN, INT32_MAX)),
                                  int32_t(std::clamp<int64_t>(minY + ry, INT32_MIN, INT32_MAX)), rx, ry,
                                  {{grey, grey, grey, 0}}, true))
            combineShape(picture.get(), g, stencil, combineModeName);
    });
    // Stands outside the guarded block, so it also runs after an early return in there, with the
    // mask unchanged.
    invalidateDirtyUndoCanvas();
}

// Works like the ellipse, but the sorted corners go to the fill as they are, with no smallest size
// set here.
extern "C" PLX_API void PLX_IPLMaskRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strengthPercent,
                                             int32_t stencil, const char *combineModeName) {
    guarded(error_text::IPLMaskRectangle, [&] {
        if (canvas().pixels() <= 0 || !maskPlane().levels) return;
        // The same g is both the grey painted and the level given to combineShape; the two must
        // agree for the stencil to put the outside at the shape's strength.
        const int32_t g = tools::strength8(strengthPercent);
        HeapArray<uint8_t> picture = blackCanvas24();
        if (!picture) return setLastError(error_text::IPLMaskRectangle);
        const uint8_t grey = uint8_t(g);
        if (platform::fillRect(picture.get(), 3, canvas().width, canvas().height, size_t(canvas().width) * 3,
                               std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
                               {{grey, grey, grey, 0}}))
            combineShape(picture.get(), g, stencil, combineModeName);
    });
    invalidateDirtyUndoCanvas();
}

// Calls refused by these first checks leave no error text and no undo mark. The position must lie
// on the canvas because the colour to match is picked there.
extern "C" PLX_API void PLX_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t strengthPercent,
                                        const char *modeName) {
    if (!tools::insideCanvas(x, y) || !tools::validTolerance(tolerance) || !modeName) return;
    if (!maskPlane().levels || !currentLayerWithPixels()) return;
    guarded(error_text::IPLMaskWand, [&] {
        // False means a buffer could not be had; this is where it becomes the last error.
        if (!wand(x, y, tolerance, tools::strength8(strengthPercent), modeName)) setLastError(error_text::IPLMaskWand);
    });
    // The canvas-sized copy is given back after every call, whatever the result, so the next call
    // has to get and fill it anew.
    workBuffers().toolSource32.release();
    invalidateDirtyUndoCanvas();
}
