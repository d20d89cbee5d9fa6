// The undo history: up to 500 rectangular records plus back buffers of the current layer and mask.
#pragma once
#include <cstdint>
#include "history/undo_pool.h"
#include "support/heap.h"

constexpr int32_t kUndoEntryCount = 500;

struct UndoEntry {
    HeapArray<uint16_t> pixels;  // w x h Pixel64 values (rows of w pixels), or none
    HeapArray<uint16_t> mask;    // w x h levels, or none
    uint8_t maskFlag = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // inclusive canvas coordinates
    int32_t layer = 0;

    bool empty() const { return !pixels && !mask; }
    int32_t width() const { return right - left + 1; }
    int32_t height() const { return bottom - top + 1; }
    int64_t area() const { return int64_t(right - left + 1) * (bottom - top + 1); }
    // Frees both buffers and zeroes the rectangle and layer (the flag stays).
    void release();
};

struct UndoStore {
    UndoEntry entries[kUndoEntryCount];  // 0 is the newest
    UndoEntry backRecord;                // the back buffers' own record
    int32_t undoLevels = 0;              // entries in use, 0..500
    int32_t redoCount = 0;               // newest entries that were undone and can be redone
    uint8_t undoPaused = 0;
    uint8_t undoAutoBudget = 0;  // 1: the budget follows the machine's free memory
    int32_t undoBudgetKB = 0;
    int32_t undoMemoryKB = 0;  // back buffers plus every entry
    // The region changed since the last save, inclusive; empty when minX >= maxX or minY >= maxY.
    int32_t dirtyMinX = 0, dirtyMinY = 0, dirtyMaxX = 0, dirtyMaxY = 0;
    HeapArray<uint16_t> undoBackPixels;  // canvas-sized Pixel64: the current layer as of the last save
    HeapArray<uint16_t> undoBackMask;    // canvas-sized levels: the mask plane as of the same moment
    UndoBlockPool pool;                  // blocks of dropped records, kept for the next save
};

[[gnu::const]] UndoStore &undoStore();

// The history operations the rest of the engine calls.
bool canUndo();
bool canRedo();
// Lets the allocators give up the oldest history when a request fails (once, at load).
void registerUndoMemoryRelief();
// Gives up the oldest entries holding pixels until at least `kilobytes` are released (after
// dropping the entries that could still be redone).
void reduceUndo(int32_t kilobytes);
// Empties the history, counts the back buffers again and refreshes them from the current layer.
void clearUndo();
// Makes the slot (when it holds pixels) the current layer: the texture map follows, and the back
// buffers are refreshed from it.
void selectLayer(int32_t slot);
// Copies the layer and the mask plane into the back buffers (nothing while history is paused).
void saveUndoBackBuffer(int32_t layer);
// Empties the dirty rectangle (minX = W - 1, minY = H - 1, max = 0).
void resetDirtyRect();
// Marks the whole canvas dirty for the next undo save.
void invalidateDirtyUndoCanvas();
// Takes the inclusive rectangle into the dirty rectangle; the next save clamps it to the canvas.
void widenDirtyRect(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
// Frees every record's buffers; each record's flag takes `maskFlag` and its integers become 0.
void resetUndoRecords(uint8_t maskFlag);
// Drops the entries that could still be redone and moves the undoable ones to the front.
void discardAbandonedRedo();
// In automatic mode, derives the budget from the machine's free memory; otherwise nothing.
void recomputeUndoBudget();
// Kilobytes an entry's pixels and mask are counted for.
int32_t undoPixelKB(int64_t area);
int32_t undoMaskKB(int64_t area);
// Frees an entry's buffers and takes what they were counted for off the memory counter; returns
// that many kilobytes.
int32_t freeUndoEntry(UndoEntry &entry);
// The same, but the buffers go to the block pool for the record being made.
int32_t recycleUndoEntry(UndoEntry &entry);
// The newest record's pixel at canvas position (x, y); null outside its rectangle or with no record.
struct Pixel64;
const Pixel64 *newestHistoryPixel(int32_t x, int32_t y);
// Lowers the memory counter, never below 0.
void lowerUndoMemory(int32_t kilobytes);
