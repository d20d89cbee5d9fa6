// The undo history: up to 500 rectangular records plus back buffers of the current layer and mask.
#pragma once
#include <cstdint>
#include "core/memory.h"

constexpr int32_t kUndoEntryCount = 500;

struct UndoEntry {
    HeapArray<uint16_t> pixels;  // w x h Pixel64 values, or none
    HeapArray<uint16_t> mask;    // w x h levels, or none
    uint8_t maskFlag = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // inclusive canvas coordinates
    int32_t layer = 0;

    bool empty() const { return !pixels && !mask; }
    int64_t area() const { return int64_t(right - left + 1) * (bottom - top + 1); }
    void release();
};

struct UndoStore {
    UndoEntry entries[kUndoEntryCount];  // 0 is the newest
    UndoEntry backRecord;                // the back buffers' own record
    int32_t undoLevels = 0;
    int32_t redoCount = 0;
    uint8_t undoPaused = 0;
    uint8_t undoAutoBudget = 0;
    int32_t undoBudgetKB = 0;
    int32_t undoMemoryKB = 0;
    int32_t dirtyMinX = 0, dirtyMinY = 0, dirtyMaxX = 0, dirtyMaxY = 0;
    HeapArray<uint16_t> undoBackPixels;  // canvas-sized Pixel64
    HeapArray<uint16_t> undoBackMask;    // canvas-sized levels
};

// The history operations the rest of the engine calls.
bool canUndo();
bool canRedo();
void reduceUndo(int32_t kilobytes);
void clearUndo();
void saveUndoBackBuffer(int32_t layer);
// Empties the dirty rectangle (minX = W - 1, minY = H - 1, max = 0).
void resetDirtyRect();
// Frees every record's buffers; each record's flag takes `maskFlag` and its integers become 0.
void resetUndoRecords(uint8_t maskFlag);
