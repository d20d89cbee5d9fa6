// The work, tool, source and destination buffers, the start and end of the imaging libraries, and
// the layer blur behind PLX_SetGrid.
#include "imaging/work_buffers.h"

#include <algorithm>
#include <cstring>

#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/mask_plane.h"
#include "core/pixel.h"
#include "imaging/layer_io.h"
#include "mask/mask_access.h"
#include "platform/magick_bridge.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"
#include "support/parallel_rows.h"

// Keeps the shared 8-bit scratch images at canvas size and fills them from the current layer. The
// exported alloc calls reach this function, which keeps a buffer whose recorded byte count matches
// exactly and otherwise frees it before taking a new one, so the old contents are gone even when
// the new memory cannot be had. Source buffers are then filled from the layer, while destination
// and numbered ones are left as they are. The set, update and mask calls need a buffer that is
// already there, so allocation comes first. The ImageMagick start, stop and layer blur use none of
// these buffers.
bool ensureWorkBuffer(WorkBuffer &buffer, size_t bytes) noexcept {
    if (buffer.data && buffer.bytes == bytes) return true;
    buffer.release();
    if (bytes == 0) return false;  // an empty canvas holds no buffer
    buffer.data = x_NewCharUndoReduce(bytes);
    if (!buffer.data) return false;
    buffer.bytes = bytes;
    return true;
}

// A negative pixel count is raised to 0 before the cast, since as size_t it would turn into a huge
// size. A 640 x 480 canvas gives 307200 pixels and 1228800 bytes here, 921600 in the RGB24 form.
size_t canvasBytes32() { return size_t(std::max<int64_t>(0, canvas().pixels())) * 4; }
size_t canvasBytes24() { return size_t(std::max<int64_t>(0, canvas().pixels())) * 3; }

namespace {

// The current layer's high bytes into a canvas-sized buffer of `channels` bytes a pixel.
void fillFromCurrentLayer(uint8_t *buffer, int32_t channels) {
    const LayerSlot *layer = layerTable().currentSlot;
    // The null test also serves the alloc calls on an empty canvas, which pass the null pointer of
    // a released buffer. Without a layer to read, the buffer keeps its contents instead of being
    // cleared.
    if (!buffer || !layer || layer->empty()) return;
    const int32_t width = canvas().width, height = canvas().height;
    const int32_t columns = std::min(width, layer->width);
    // Each row writes only its own stretch of the buffer and only reads the layer, so rows may run
    // in any order or side by side.
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        uint8_t *to = buffer + size_t(y) * size_t(width) * size_t(channels);
        if (y >= layer->height) {
            std::memset(to, 0, size_t(width) * size_t(channels));
            return;
        }
        // The row is looked up only after the height test above, so a canvas taller than the layer
        // never asks for a row the layer lacks.
        const Pixel64 *from = layer->row(y);
        for (int32_t x = 0; x < columns; ++x, to += channels) {
            to[0] = narrow16(from[x].r), to[1] = narrow16(from[x].g), to[2] = narrow16(from[x].b);
            // With three channels the alpha is dropped and the colours are not weighted by it.
            if (channels == 4) to[3] = narrow16(from[x].a);
        }
        // The loop has moved the pointer past the copied columns, so this clears just the rest of
        // the row. With a canvas 800 wide and a layer 500 wide at four channels, that is 300
        // pixels or 1200 bytes; a layer at least as wide as the canvas leaves 0 bytes.
        std::memset(to, 0, size_t(width - columns) * size_t(channels));
    });
}

// Ensures the buffer at the canvas size; false when its memory cannot be had. An empty canvas
// holds no buffer, and that is no failure.
bool ensureCanvasBuffer(WorkBuffer &buffer, size_t bytes) { return ensureWorkBuffer(buffer, bytes) || bytes == 0; }

void freeNumbered(int32_t index) {
    if (index >= 0 && index < kNumberedWorkBuffers) workBuffers().numbered[index].release();
}

// The caller's data must hold as many bytes as are copied, the smaller of the buffer and the
// canvas. A buffer left from another canvas size is therefore not overrun, and anything past the
// copied part keeps its old bytes.
void copyCanvasInto(WorkBuffer &buffer, const uint8_t *data) {
    if (!data || !buffer) return;
    std::memcpy(buffer.get(), data, std::min(buffer.bytes, canvasBytes32()));
}

}  // namespace

void fillFromCurrentLayer32(uint8_t *buffer) { fillFromCurrentLayer(buffer, 4); }
void fillFromCurrentLayer24(uint8_t *buffer) { fillFromCurrentLayer(buffer, 3); }

extern "C" PLX_API void PLX_IPLAllocWrkBuffer(int32_t index) {
    guarded(error_text::IPLAllocWrkBuffer32, [index] {
        // An index outside the numbered buffers is ignored without setting an error text.
        if (index < 0 || index >= kNumberedWorkBuffers) return;
        if (!ensureCanvasBuffer(workBuffers().numbered[index], canvasBytes32()))
            setLastError(error_text::IPLAllocWrkBuffer32);
    });
}

extern "C" PLX_API void PLX_IPLFreeWrkBuffer32(int32_t index) {
    guarded(error_text::IPLFreeWrkBuffer32, [index] { freeNumbered(index); });
}

extern "C" PLX_API void PLX_IPLFreeAllWrkBuffer32(void) {
    guarded(error_text::IPLFreeWrkBuffer32, [] {
        for (int32_t index = 0; index < kNumberedWorkBuffers; ++index) freeNumbered(index);
    });
}

extern "C" PLX_API void PLX_IPLAllocSrcBuffer32(void) {
    guarded(error_text::IPLAllocSrcBuffer32, [] {
        WorkBuffer &buffer = workBuffers().source32;
        if (!ensureCanvasBuffer(buffer, canvasBytes32())) return setLastError(error_text::IPLAllocSrcBuffer32);
        // This runs for a kept buffer as well as a new one, so calling the allocation again also
        // refreshes the snapshot from the layer.
        fillFromCurrentLayer32(buffer.get());
    });
}

extern "C" PLX_API void PLX_IPLUpdateSrcBuffer32(void) {
    guarded(error_text::IPLUpdateSrcBuffer32, [&] {
        WorkBuffer &buffer = workBuffers().source32;
        // A buffer left from another canvas size would be overrun: it is refreshed only when it fits.
        if (buffer && buffer.bytes == canvasBytes32()) fillFromCurrentLayer32(buffer.get());
    });
}

extern "C" PLX_API void PLX_IPLSetSrcBuffer32(const uint8_t *data) {
    guarded(error_text::IPLSetSrcBuffer32, [&] { copyCanvasInto(workBuffers().source32, data); });
}

extern "C" PLX_API void PLX_ApplyMaskToAlpha_IPLSrcRGBA(void) {
    guarded(error_text::ApplyMaskToAlpha_IPLSrcRGBA, [&] {
        WorkBuffer &buffer = workBuffers().source32;
        // The mask routine is given only a pointer, so the size must be checked here; a buffer of
        // another canvas size is left alone.
        if (buffer && buffer.bytes == canvasBytes32() && maskPlane().enabled) applyMaskToAlphaRGBA32(buffer.get());
    });
}

extern "C" PLX_API void PLX_IPLFreeSrcBuffer32(void) {
    guarded(error_text::IPLFreeSrcBuffer32, [] { workBuffers().source32.release(); });
}

extern "C" PLX_API void PLX_IPLAllocDstBuffer32(void) {
    guarded(error_text::IPLAllocDstBuffer32, [] {
        if (!ensureCanvasBuffer(workBuffers().destination32, canvasBytes32()))
            setLastError(error_text::IPLAllocDstBuffer32);
    });
}

extern "C" PLX_API void PLX_IPLSetDstBuffer32(const uint8_t *data) {
    guarded(error_text::IPLSetDstBuffer32, [&] { copyCanvasInto(workBuffers().destination32, data); });
}

extern "C" PLX_API void PLX_IPLFreeDstBuffer32(void) {
    guarded(error_text::IPLFreeDstBuffer32, [] { workBuffers().destination32.release(); });
}

extern "C" PLX_API void PLX_IPLAllocSrcBuffer24(void) {
    guarded(error_text::IPLAllocSrcBuffer24, [] {
        WorkBuffer &buffer = workBuffers().source24;
        if (!ensureCanvasBuffer(buffer, canvasBytes24())) return setLastError(error_text::IPLAllocSrcBuffer24);
        fillFromCurrentLayer24(buffer.get());
    });
}

extern "C" PLX_API void PLX_IPLFreeSrcBuffer24(void) {
    guarded(error_text::IPLFreeSrcBuffer24, [] { workBuffers().source24.release(); });
}

extern "C" PLX_API void PLX_IPLAllocDstBuffer24(void) {
    guarded(error_text::IPLAllocDstBuffer24, [] {
        if (!ensureCanvasBuffer(workBuffers().destination24, canvasBytes24()))
            setLastError(error_text::IPLAllocDstBuffer24);
    });
}

extern "C" PLX_API void PLX_IPLFreeDstBuffer24(void) {
    guarded(error_text::IPLFreeDstBuffer24, [] { workBuffers().destination24.release(); });
}

extern "C" PLX_API void PLX_ToolAllocSrcBuffer32(void) {
    guarded(error_text::ToolAllocSrcBuffer32, [] {
        // The tools have their own snapshot, so taking or freeing it does not disturb source32. It
        // is also not among the buffers dropped by releaseImageProcessingBuffers.
        WorkBuffer &buffer = workBuffers().toolSource32;
        if (!ensureCanvasBuffer(buffer, canvasBytes32())) return setLastError(error_text::ToolAllocSrcBuffer32);
        fillFromCurrentLayer32(buffer.get());
    });
}

extern "C" PLX_API void PLX_ToolFreeSrcBuffer32(void) {
    guarded(error_text::ToolFreeSrcBuffer32, [] { workBuffers().toolSource32.release(); });
}

extern "C" PLX_API void PLX_ToolAllocDstBuffer32(void) {
    guarded(error_text::ToolAllocDstBuffer32, [] {
        if (!ensureCanvasBuffer(workBuffers().toolDestination32, canvasBytes32()))
            setLastError(error_text::ToolAllocDstBuffer32);
    });
}

extern "C" PLX_API void PLX_ToolFreeDstBuffer32(void) {
    guarded(error_text::ToolFreeDstBuffer32, [] { workBuffers().toolDestination32.release(); });
}

// ---- Library start and end -------------------------------------------------------------------

extern "C" PLX_API void PLX_IPLInit(int32_t) {
    // The engine's own imaging routines need no set-up; ImageMagick is started last.
    guarded(error_text::IPLInit, [] { platform::magick::start(); });
}

extern "C" PLX_API void PLX_IPLExit(void) {
    guarded(error_text::IPLExit, [] { platform::magick::stop(); });
}

// ---- PLX_SetGrid: the current layer blurred in place by ImageMagick ---------------------------

extern "C" PLX_API void PLX_SetGrid(int32_t) {
    guarded(error_text::SetGrid, [] {
        LayerSlot *layer = layerTable().currentSlot;
        if (!layer || layer->empty() || layer->width <= 0 || layer->height <= 0) return;
        platform::magick::Wand *wand = platform::magick::newWand();
        if (!wand) return;
        // The destructor destroys the wand on every way out below, including the early returns.
        struct Release {
            platform::magick::Wand *wand;
            ~Release() { platform::magick::destroyWand(wand); }
        } release{wand};
        if (!platform::magick::constituteRGBA64(wand, layer->pixels.get(), layer->width, layer->height)) return;
        // The blur works on the wand; the layer takes the pixels back only when everything succeeded.
        if (!platform::magick::gaussianBlur(wand, 5.0, 5.0)) return;
        // The pixels go back at the size they were read with, which the blur does not change, so
        // they fit the layer's own storage.
        platform::magick::exportRGBA64(wand, layer->pixels.get(), layer->width, layer->height);
    });
}
