// Setting up, re-sizing and releasing the canvas.
#include <algorithm>
#include <cstring>

#include "brush/blend_buffer.h"
#include "engine/engine_state.h"
#include "history/undo_store.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
constexpr int32_t kNoiseLength = 1000000;

// Negative sizes and sizes above the largest canvas fall back to 100; 0 and 10000 pass.
int32_t clampCanvasSide(int32_t side) { return side < 0 || side > kMaxCanvasSide ? 100 : side; }

// The largest brush buffers the engine sets up: a brush is never painted larger than the scale
// table's 1000 entries, so a larger maxBrushSize would only ask for tiles, tip and blend buffers
// (20 x (n + 25)^2 + 10 n^2 bytes) that no dab can use. A negative size is no brush at all.
int32_t clampMaxBrushSize(int32_t size) { return std::clamp(size, 0, kMaxBrushBufferSide); }

void setViewAndBrushFields(EngineState &state, void *hostWindow, int32_t width, int32_t height, int32_t maxBrushSize,
                           int32_t reserved) {
    state.view.viewScale = 1.0f;
    state.canvas.rowStride = width * 4;
    state.canvas.hostWindow = hostWindow;
    state.canvas.height = height;
    state.canvas.brushRowBytes = maxBrushSize * 4;
    state.canvas.maxBrushSize = maxBrushSize;
    state.canvas.reserved = reserved;
    state.view.viewZoom = 1;
    state.view.viewOffsetX = state.view.viewOffsetY = 0;
}

// The canvas-sized and brush-sized buffers, in the order the canvas calls set them up. A failed
// plain allocation stops at that step and returns false; the buffers set up before it stay.
bool allocateCanvasBuffers(EngineState &state) {
    const size_t width = static_cast<size_t>(state.canvas.width);
    const size_t height = static_cast<size_t>(state.canvas.height);
    const size_t pixels = width * height;
    const size_t brush = static_cast<size_t>(state.canvas.maxBrushSize);

    for (HeapArray<uint8_t> &tile : state.brush.scratchTiles)
        tile = x_NewCharUndoReduce((brush + kGritMargin) * (brush + kGritMargin));
    state.brush.brushShapeBuffer = allocateArray<uint16_t>(brush * brush);
    if (!state.brush.brushShapeBuffer) return false;
    setBlendBufferCount(1);

    state.mask.levels = allocateArray<uint16_t>(pixels);
    if (!state.mask.levels) return false;
    std::memset(state.mask.levels.get(), 0xFF, pixels * 2);
    state.mask.rowBytes = state.canvas.width * 2;
    state.mask.enabled = true;
    state.layers.tracingMode = false;
    state.layers.traceSlot = &state.layers.slots[kTracingSlot];

    // Zeroed, so that history and the under-layer queries never see undefined memory.
    state.undo.undoBackPixels = allocateArray<uint16_t>(pixels * 4);
    if (!state.undo.undoBackPixels) return false;
    std::memset(state.undo.undoBackPixels.get(), 0, pixels * 8);
    state.undo.undoBackMask = allocateArray<uint16_t>(pixels);
    if (!state.undo.undoBackMask) return false;
    std::memset(state.undo.undoBackMask.get(), 0, pixels * 2);

    clearUndo();
    state.undo.undoMemoryKB = static_cast<int32_t>(state.canvas.pixels() * 10 / 1024);

    MakeRandArrayByte(state.random.noiseBytes255, 255, kNoiseLength);
    MakeRandArrayByte(state.random.noiseBytes254, 254, kNoiseLength);
    return true;
}

// Everything canvas-sized except the layer slots, in the order a re-size gives it up.
void releaseCanvasBuffers(EngineState &state) {
    state.mask.levels.reset();
    state.layers.texture.reset();
    state.undo.undoBackPixels.reset();
    state.undo.undoBackMask.reset();
    resetUndoRecords(state.mask.enabled ? 1 : 0);

    clearUndo();
    state.undo.undoMemoryKB = 0;
    setBlendBufferCount(0);

    state.layers.paintLayer.pixels.reset();
    state.brush.brushShapeBuffer.reset();
    state.brush.brushShapeSource.reset();
    for (HeapArray<uint8_t> &tile : state.brush.scratchTiles) tile.reset();

    state.work.releaseImageProcessingBuffers();
}
}  // namespace

extern "C" PLX_API void PLX_CreateImage(void *hostWindow, int32_t width, int32_t height, int32_t maxBrushSize,
                                        int32_t reserved) {
    guarded(error_text::CreateImage, [&] {
        EngineState &state = engine();
        width = clampCanvasSide(width);
        height = clampCanvasSide(height);
        maxBrushSize = clampMaxBrushSize(maxBrushSize);
        state.canvas.width = width;
        setViewAndBrushFields(state, hostWindow, width, height, maxBrushSize, reserved);
        for (LayerSlot &slot : state.layers.slots) slot.pixels.reset();
        state.layers.currentSlot = nullptr;
        // A canvas created over an earlier one gives the earlier one's buffers back first.
        releaseCanvasBuffers(state);
        if (!allocateCanvasBuffers(state)) setLastError(error_text::CreateImage);
    });
}

extern "C" PLX_API void PLX_NewSize(void *hostWindow, int32_t width, int32_t height, int32_t maxBrushSize,
                                    int32_t reserved) {
    guarded(error_text::NewSize, [&] {
        EngineState &state = engine();
        width = clampCanvasSide(width);
        height = clampCanvasSide(height);
        maxBrushSize = clampMaxBrushSize(maxBrushSize);
        state.canvas.height = height;
        state.canvas.hostWindow = hostWindow;
        state.canvas.width = width;
        releaseCanvasBuffers(state);
        setViewAndBrushFields(state, hostWindow, width, height, maxBrushSize, reserved);
        if (!allocateCanvasBuffers(state)) setLastError(error_text::NewSize);
    });
}

extern "C" PLX_API void PLX_DeleteImage(void) {
    guarded(error_text::DeleteImage, [] {
        EngineState &state = engine();
        releaseCanvasBuffers(state);
        for (LayerSlot &slot : state.layers.slots) slot.pixels.reset();
        state.work.releaseImageProcessingBuffers();
    });
}
