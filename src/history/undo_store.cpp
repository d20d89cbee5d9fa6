#include "history/undo_store.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/engine_state.h"
#include "core/last_error.h"

namespace {
UndoStore &store() { return engine().undo; }

int32_t pixelKB(int64_t area) { return static_cast<int32_t>(area * 8 / 1024); }
int32_t maskKB(int64_t area) { return static_cast<int32_t>(area * 2 / 1024); }

void lowerMemory(int32_t kilobytes) {
    UndoStore &undo = store();
    undo.undoMemoryKB = std::max(0, undo.undoMemoryKB - kilobytes);
}

// Frees an entry's buffers and takes them off the memory counter.
void freeCounted(UndoEntry &entry) {
    const int64_t area = entry.area();
    if (entry.pixels) lowerMemory(pixelKB(area));
    if (entry.mask) lowerMemory(maskKB(area));
    entry.release();
}

// After an undo, a save or a reduction drops the entries that could still be redone.
void discardAbandonedRedo() {
    guarded("RemoveAdandonedUndo Excpt", [] {
        UndoStore &undo = store();
        const int32_t redo = undo.redoCount;
        if (redo < 1) return;
        for (int32_t n = 0; n < redo && n < kUndoEntryCount; ++n) freeCounted(undo.entries[n]);
        int32_t to = 0;
        for (int32_t from = redo; from < undo.undoLevels; ++from, ++to)
            undo.entries[to] = std::move(undo.entries[from]);
        for (; to < undo.undoLevels; ++to) undo.entries[to].release();
        undo.redoCount = 0;
    });
}
}  // namespace

void UndoEntry::release() {
    pixels.reset();
    mask.reset();
    left = top = right = bottom = 0;
    layer = 0;
}

bool canUndo() {
    const UndoStore &undo = store();
    return undo.redoCount >= 0 && undo.redoCount < undo.undoLevels && !undo.entries[undo.redoCount].empty();
}

bool canRedo() { return store().redoCount != 0; }

void resetDirtyRect() {
    UndoStore &undo = store();
    undo.dirtyMinX = engine().canvasWidth - 1;
    undo.dirtyMinY = engine().canvasHeight - 1;
    undo.dirtyMaxX = 0;
    undo.dirtyMaxY = 0;
}

void resetUndoRecords(uint8_t maskFlag) {
    UndoStore &undo = store();
    undo.backRecord.release();
    undo.backRecord.maskFlag = maskFlag;
    for (UndoEntry &entry : undo.entries) {
        entry.release();
        entry.maskFlag = maskFlag;
    }
}

void reduceUndo(int32_t kilobytes) {
    discardAbandonedRedo();
    UndoStore &undo = store();
    int32_t released = 0;
    for (int32_t n = undo.undoLevels - 1; n >= 0; --n) {
        UndoEntry &entry = undo.entries[n];
        if (!entry.pixels) continue;
        if (released >= kilobytes) break;
        const int32_t amount = static_cast<int32_t>(entry.area() * 10 / 1024);
        entry.release();
        lowerMemory(amount);
        released += amount;
    }
}

void saveUndoBackBuffer(int32_t layer) {
    EngineState &state = engine();
    UndoStore &undo = state.undo;
    if (undo.undoPaused) return;
    const size_t canvasPixels = static_cast<size_t>(state.canvasPixels());
    if (const LayerSlot *slot = slotWithPixels(layer); slot && undo.undoBackPixels) {
        // A layer of another size than the canvas never reads or writes past either buffer.
        const size_t layerPixels = size_t(slot->width) * size_t(slot->height);
        std::memcpy(undo.undoBackPixels.get(), slot->pixels.get(), std::min(canvasPixels, layerPixels) * 8);
    }
    if (state.mask.levels && undo.undoBackMask)
        std::memcpy(undo.undoBackMask.get(), state.mask.levels.get(), canvasPixels * 2);
}

void clearUndo() {
    guarded("ClearUndo Excpt", [] {
        EngineState &state = engine();
        UndoStore &undo = state.undo;
        resetDirtyRect();
        undo.undoPaused = 0;
        undo.redoCount = 0;
        for (UndoEntry &entry : undo.entries) entry.release();
        undo.undoMemoryKB = static_cast<int32_t>(state.canvasPixels() * 10 / 1024);
        saveUndoBackBuffer(state.layers.currentLayer);
    });
}
