// The history's bookkeeping: memory counting and budget, levels, clearing, reducing, the back
// buffers and the dirty rectangle, and the exports that only read or set them.
#include "history/undo_store.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/mask_plane.h"
#include "platform/memory_status.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
UndoStore &store() { return undoStore(); }

// Saturates, so an oversized count becomes the largest int32 instead of wrapping to a negative
// one.
int32_t toInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The kilobytes an entry's blocks count for, taken off the undo total.
int32_t uncountUndoEntry(const UndoEntry &entry) {
    const int64_t area = entry.area();
    int32_t released = 0;
    if (entry.pixels) released += undoPixelKB(area);
    if (entry.mask) released += undoMaskKB(area);
    lowerUndoMemory(released);
    return released;
}

}  // namespace

int32_t freeUndoEntry(UndoEntry &entry) {
    // Must precede release(), which zeroes the rectangle the counted area is computed from.
    const int32_t released = uncountUndoEntry(entry);
    entry.release();
    return released;
}

int32_t recycleUndoEntry(UndoEntry &entry) {
    const int32_t released = uncountUndoEntry(entry);
    // The buffers are detached and passed to the pool, so the entry.release() below has only the
    // rectangle and layer left to reset.
    recycleRecordBlock(entry.pixels.release());
    recycleRecordBlock(entry.mask.release());
    entry.release();
    return released;
}

void UndoEntry::release() {
    pixels.reset();
    mask.reset();
    // A zeroed rectangle still measures 1 x 1, as its edges are inclusive. Whether an entry is
    // empty is therefore told by its buffers, not by its area.
    left = top = right = bottom = 0;
    layer = 0;
}

// Rounds down: 1000 x 1000 pixels count 7812 KB, and their mask 1953. Adding and subtracting must
// both use these functions, or the counter drifts.
int32_t undoPixelKB(int64_t area) { return toInt32(area * 8 / 1024); }
int32_t undoMaskKB(int64_t area) { return toInt32(area * 2 / 1024); }

void lowerUndoMemory(int32_t kilobytes) {
    UndoStore &undo = store();
    undo.undoMemoryKB = std::max(0, undo.undoMemoryKB - kilobytes);
}

bool canUndo() {
    // Undone entries stay at the front, so the next one to undo sits at redoCount: after three
    // undos it is entries[3].
    const UndoStore &undo = store();
    return undo.redoCount >= 0 && undo.redoCount < undo.undoLevels && undo.redoCount < kUndoEntryCount &&
           !undo.entries[undo.redoCount].empty();
}

bool canRedo() { return store().redoCount != 0; }

namespace {
// The number of history entries that still hold memory, to tell whether a reduction released any.
int32_t heldUndoEntries() {
    int32_t held = 0;
    for (const UndoEntry &entry : store().entries) held += !entry.empty();
    return held;
}

bool historyCanGiveBack() { return canUndo() || canRedo() || undoStore().pool.count > 0; }

// The pooled blocks go first: they hold no history.
bool historyGiveBack(int32_t kilobytes) {
    // Success is reported at once, leaving the records untouched.
    if (releasePooledBlocks() > 0) return true;
    const int32_t heldBefore = heldUndoEntries();
    const int32_t redoBefore = store().redoCount;
    reduceUndo(kilobytes);
    // reduceUndo returns nothing, so progress is read from the store. A changed redoCount counts
    // too, since dropping redoable entries resets it.
    return heldUndoEntries() != heldBefore || store().redoCount != redoBefore;
}
}  // namespace

void registerUndoMemoryRelief() { setMemoryRelief({historyCanGiveBack, historyGiveBack}); }

void resetDirtyRect() {
    UndoStore &undo = store();
    // An inverted rectangle, so the first widening replaces it outright: on a 100 x 80 canvas it
    // is (99, 79)-(0, 0), and adding (10, 5)-(20, 15) gives just that. A save that finds it still
    // empty records the whole canvas.
    undo.dirtyMinX = canvas().width - 1;
    undo.dirtyMinY = canvas().height - 1;
    undo.dirtyMaxX = 0;
    undo.dirtyMaxY = 0;
}

void widenDirtyRect(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
    UndoStore &undo = store();
    undo.dirtyMinX = std::min(undo.dirtyMinX, minX);
    undo.dirtyMinY = std::min(undo.dirtyMinY, minY);
    undo.dirtyMaxX = std::max(undo.dirtyMaxX, maxX);
    undo.dirtyMaxY = std::max(undo.dirtyMaxY, maxY);
}

void resetUndoRecords(uint8_t maskFlag) {
    UndoStore &undo = store();
    // The flag is set after release(), which leaves it alone. The memory counter, redoCount and
    // the back buffers are not touched here.
    undo.backRecord.release();
    undo.backRecord.maskFlag = maskFlag;
    releasePooledBlocks();
    for (UndoEntry &entry : undo.entries) {
        entry.release();
        entry.maskFlag = maskFlag;
    }
}

void discardAbandonedRedo() {
    guarded(error_text::RemoveAdandonedUndo, [] {
        UndoStore &undo = store();
        const int32_t redo = std::min(undo.redoCount, kUndoEntryCount);
        if (redo < 1) return;
        const int32_t levels = std::clamp(undo.undoLevels, 0, kUndoEntryCount);
        // Freed through freeUndoEntry so that the memory counter drops with them.
        for (int32_t n = 0; n < redo; ++n) freeUndoEntry(undo.entries[n]);
        int32_t to = 0;
        // With 2 undone and 5 levels, entries 2, 3 and 4 move to 0, 1 and 2. The source stays
        // ahead of the target, so no entry is overwritten before it has moved.
        for (int32_t from = redo; from < levels; ++from, ++to) {
            undo.entries[to] = std::move(undo.entries[from]);
            undo.entries[from].release();
        }
        undo.redoCount = 0;
    });
}

void recomputeUndoBudget() {
    UndoStore &undo = undoStore();
    if (!undo.undoAutoBudget) return;
    uint64_t freeKB = 0;
    if (const std::optional<platform::MemoryStatus> status = platform::queryMemoryStatus())
        freeKB = std::min(status->availablePhysicalBytes, status->availablePageFileBytes) >> 10;
    // Memory the history already uses is missing from the free figure, so it is added back;
    // otherwise the budget would shrink as records pile up.
    const double x = static_cast<double>(freeKB) * 0.85 + undo.undoMemoryKB;
    // Capped before the cast, because converting a double beyond the int64 range is undefined.
    const int64_t kept = x >= double(INT64_MAX / 2) ? INT64_MAX / 2 : static_cast<int64_t>(x);
    const int64_t canvasKB = canvas().pixels() / 1024;
    // For 1024 x 1024 pixels canvasKB is 1024. With 4,000,000 KB free and 10,240 in use, 3,410,240
    // - 20,480 leaves 3,389,760. If the memory query fails, the floor of 15,360 applies, one and a
    // half full records.
    undo.undoBudgetKB = toInt32(std::max(kept - 20 * canvasKB, 15 * canvasKB));
}

void reduceUndo(int32_t kilobytes) {
    releasePooledBlocks();
    // Neither the pool nor the redoable entries count towards the kilobytes asked for; both go
    // even when the request is 0.
    discardAbandonedRedo();
    UndoStore &undo = store();
    int32_t released = 0;
    for (int32_t n = std::min(undo.undoLevels, kUndoEntryCount) - 1; n >= 0; --n) {
        UndoEntry &entry = undo.entries[n];
        // Records with only a mask are passed over and survive any reduction.
        if (!entry.pixels) continue;
        // Checked before each freeing, so the total may overshoot: asked for 5000 KB with entries
        // of 3000, two go.
        if (released >= kilobytes) break;
        // What the entry was counted for when it was saved, so the counter stays true.
        released += freeUndoEntry(entry);
    }
}

void saveUndoBackBuffer(int32_t layer) {
    UndoStore &undo = undoStore();
    if (undo.undoPaused) return;
    const size_t canvasPixels = static_cast<size_t>(std::max<int64_t>(0, canvas().pixels()));
    // Layer and mask are refreshed independently: a slot without pixels leaves the old pixel copy
    // in place, yet the mask is still copied.
    if (const LayerSlot *slot = slotWithPixels(layer); slot && undo.undoBackPixels) {
        // A layer of another size than the canvas never reads or writes past either buffer.
        const size_t layerPixels = size_t(std::max(0, slot->width)) * size_t(std::max(0, slot->height));
        std::memcpy(undo.undoBackPixels.get(), slot->pixels.get(), std::min(canvasPixels, layerPixels) * 8);
    }
    if (maskPlane().levels && undo.undoBackMask)
        std::memcpy(undo.undoBackMask.get(), maskPlane().levels.get(), canvasPixels * 2);
}

void clearUndo() {
    guarded(error_text::ClearUndo, [] {
        UndoStore &undo = undoStore();
        resetDirtyRect();
        // Must come before saveUndoBackBuffer, which does nothing while paused. Clearing thus also
        // ends a pause.
        undo.undoPaused = 0;
        undo.redoCount = 0;
        for (UndoEntry &entry : undo.entries) entry.release();
        // Set outright rather than lowered, since release() does not touch the counter. What
        // remains is the back buffers, 10 bytes per canvas pixel, and the budget computed below
        // relies on this figure.
        undo.undoMemoryKB = toInt32(canvas().pixels() * 10 / 1024);
        saveUndoBackBuffer(layerTable().currentLayer);
        recomputeUndoBudget();
    });
}

extern "C" PLX_API int32_t PLX_CanUndo(void) {
    return guarded(error_text::CanUndo, int32_t(0), [&]() -> int32_t { return canUndo() ? 1 : 0; });
}

extern "C" PLX_API int32_t PLX_CanRedo(void) {
    return guarded(error_text::CanRedo, int32_t(0), [&]() -> int32_t { return canRedo() ? 1 : 0; });
}

extern "C" PLX_API int32_t PLX_GetUndoCount(void) {
    return guarded(error_text::GetUndoCount, int32_t(0), [&]() -> int32_t {
        const UndoStore &undo = store();
        // Undone entries keep their buffers, holding the swapped-out contents, so they are counted
        // along with the undoable ones.
        return static_cast<int32_t>(std::count_if(std::begin(undo.entries), std::end(undo.entries),
                                                  [](const UndoEntry &entry) { return !entry.empty(); }));
    });
}

extern "C" PLX_API int32_t PLX_GetRedoCount(void) {
    return guarded(error_text::GetRedoCount, int32_t(0), [&]() -> int32_t { return store().redoCount; });
}

extern "C" PLX_API void PLX_ReduceUndo(int32_t kilobytes) {
    guarded(error_text::ReduceUndo, [&] { reduceUndo(kilobytes); });
}

extern "C" PLX_API void PLX_ClearUndo(void) {
    guarded(error_text::ClearUndo, [&] { clearUndo(); });
}

extern "C" PLX_API int32_t PLX_SetUndoLevels(int32_t n) {
    return guarded(error_text::SetUndoLevels, int32_t(0), [&]() -> int32_t {
        // Cleared under the old level count, so no record is left beyond the new one, where undo
        // could not reach it.
        clearUndo();
        // More than the store holds is lowered to it; a negative count is no history at all, and is
        // reported.
        if (n < 0) setLastError(error_text::SetUndoLevels);
        store().undoLevels = std::clamp(n, 0, kUndoEntryCount);
        return store().undoLevels;
    });
}

extern "C" PLX_API void PLX_SetUndoMB(int32_t megabytes) {
    guarded(error_text::SetUndoMB, [&] {
        UndoStore &undo = store();
        if (megabytes != 0) {
            // With the automatic mode off, the recomputation made by each save leaves this fixed
            // budget alone.
            undo.undoAutoBudget = 0;
            // Multiplied in 64 bits: 3,000,000 MB would overflow an int32 and is held at its
            // maximum instead.
            undo.undoBudgetKB = toInt32(int64_t(megabytes) * 1024);
            return;
        }
        undo.undoAutoBudget = 1;
        recomputeUndoBudget();
    });
}

extern "C" PLX_API void PLX_PauseUndo(void) {
    // Saves, undo, redo and back buffer copies stop, but the dirty rectangle keeps growing. The
    // first save after resuming therefore covers what changed meanwhile, unless the rectangle was
    // reset.
    guarded(error_text::PauseUndo, [&] { store().undoPaused = 1; });
}

extern "C" PLX_API void PLX_ResumeUndo(void) {
    guarded(error_text::ResumeUndo, [&] { store().undoPaused = 0; });
}

extern "C" PLX_API void PLX_InvalidateDirtyUndoCanvas(void) {
    guarded(error_text::InvalidateDirtyUndoCanvas, [&] { invalidateDirtyUndoCanvas(); });
}

void invalidateDirtyUndoCanvas() {
    UndoStore &undo = store();
    undo.dirtyMinX = 0;
    undo.dirtyMinY = 0;
    undo.dirtyMaxX = canvas().width - 1;
    undo.dirtyMaxY = canvas().height - 1;
}

extern "C" PLX_API int32_t PLX_GetTotalUndoMemory(void) {
    return guarded(error_text::GetTotalUndoMemory, int32_t(0), [&]() -> int32_t {
        // Refreshed first so that an automatic budget reflects the memory free now. The result is
        // the allowance, not the amount in use, in whole megabytes rounded down.
        recomputeUndoBudget();
        return store().undoBudgetKB / 1024;
    });
}

extern "C" PLX_API int32_t PLX_GetCurrentUndoMemory(void) {
    return guarded(error_text::GetCurrentUndoMemory, int32_t(0),
                   [&]() -> int32_t { return store().undoMemoryKB / 1024; });
}

extern "C" PLX_API void PLX_SaveUndoBackBuffer(int32_t layerNumber) {
    guarded(error_text::SaveUndoBackBuffer, [&] { saveUndoBackBuffer(layerNumber); });
}
