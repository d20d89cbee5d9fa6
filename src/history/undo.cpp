// Recording, undoing and redoing rectangular regions of the current layer and the mask plane.
#include <algorithm>
#include <utility>

#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/mask_plane.h"
#include "history/undo_store.h"
#include "platform/overlay.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
constexpr int32_t kPixelBytes = 8;
constexpr int32_t kLevelBytes = 2;

// A canvas-like image: a layer, a back buffer or the mask plane.
struct Plane {
    void *data = nullptr;
    int32_t width = 0, height = 0;
    size_t rowBytes = 0;
    int32_t pixelBytes = 0;
    explicit operator bool() const { return data != nullptr; }
};

Plane layerPlane(LayerSlot *slot) {
    if (!slot || slot->empty()) return {};
    return {slot->pixels.get(), slot->width, slot->height, size_t(std::max(0, slot->stride)) * 2, kPixelBytes};
}

Plane canvasPlane(uint16_t *data, int32_t pixelBytes) {
    return {data, canvas().width, canvas().height, size_t(std::max(0, canvas().width)) * pixelBytes, pixelBytes};
}

Plane backPixels() { return canvasPlane(undoStore().undoBackPixels.get(), kPixelBytes); }
Plane backMask() { return canvasPlane(undoStore().undoBackMask.get(), kLevelBytes); }
Plane maskLevelsPlane() { return canvasPlane(maskPlane().levels.get(), kLevelBytes); }

// The entry's buffer (rows of w values) becomes the plane's rectangle at (left, top).
void entryToPlane(const UndoEntry &entry, const uint16_t *buffer, const Plane &plane) {
    platform::overlayImage(plane.data, plane.width, plane.height, plane.rowBytes, buffer, entry.width(), entry.height(),
                           size_t(entry.width()) * plane.pixelBytes, entry.left, entry.top, plane.pixelBytes);
}

// The plane's rectangle at (left, top) becomes the entry's buffer.
void planeToEntry(const Plane &plane, const UndoEntry &entry, uint16_t *buffer) {
    platform::overlayImage(buffer, entry.width(), entry.height(), size_t(entry.width()) * plane.pixelBytes, plane.data,
                           plane.width, plane.height, plane.rowBytes, -entry.left, -entry.top, plane.pixelBytes);
}

// The rectangle (left, top, w, h) of one plane copied to the same place of another.
void planeToPlane(const Plane &from, const Plane &to, int32_t left, int32_t top, int32_t w, int32_t h) {
    const int64_t x0 = std::max(0, left), y0 = std::max(0, top);
    const int64_t x1 = std::min({int64_t(left) + w, int64_t(from.width), int64_t(to.width)});
    const int64_t y1 = std::min({int64_t(top) + h, int64_t(from.height), int64_t(to.height)});
    if (x1 <= x0 || y1 <= y0) return;
    const auto *window =
        static_cast<const uint8_t *>(from.data) + size_t(y0) * from.rowBytes + size_t(x0) * from.pixelBytes;
    platform::overlayImage(to.data, to.width, to.height, to.rowBytes, window, int32_t(x1 - x0), int32_t(y1 - y0),
                           from.rowBytes, int32_t(x0), int32_t(y0), to.pixelBytes);
}

// Whether a canvas-sized buffer and an entry's buffer are laid out alike: the entry covers the whole
// canvas, so its rows of w values are the canvas rows.
bool coversCanvas(const UndoEntry &entry) {
    return entry.left == 0 && entry.top == 0 && entry.width() == canvas().width && entry.height() == canvas().height;
}

// Whether the plane is a whole canvas-sized image with rows back to back.
bool canvasShaped(const Plane &plane) {
    return plane && plane.width == canvas().width && plane.height == canvas().height &&
           plane.rowBytes == size_t(canvas().width) * plane.pixelBytes;
}

// Swaps one buffer of an entry with the canvas: the entry goes into the target at its place, the
// back buffer's rectangle (the contents the target had) goes into the entry, and the target's new
// rectangle refreshes the back buffer. An entry of the whole canvas trades blocks with the back
// buffer instead (the entry then holds what the back buffer held, and the back buffer what the
// entry held) and only the target is copied: the same contents with one copy instead of three.
void swapWithCanvas(UndoEntry &entry, HeapArray<uint16_t> &buffer, const Plane &target, HeapArray<uint16_t> &back,
                    int32_t pixelBytes) {
    const Plane backPlane = canvasPlane(back.get(), pixelBytes);
    if (coversCanvas(entry) && canvasShaped(target)) {
        std::swap(buffer, back);
        planeToPlane(canvasPlane(back.get(), pixelBytes), target, 0, 0, target.width, target.height);
        return;
    }
    entryToPlane(entry, buffer.get(), target);
    planeToEntry(backPlane, entry, buffer.get());
    planeToPlane(target, backPlane, entry.left, entry.top, entry.width(), entry.height());
}

// The current layer, when it is the entry's layer and holds pixels.
LayerSlot *entryLayer(const UndoEntry &entry) {
    LayerTable &layers = layerTable();
    if (layers.currentLayer != entry.layer || !layers.currentSlot || layers.currentSlot->empty()) return nullptr;
    return layers.currentSlot;
}

// Makes the entry's layer current. Selecting a layer can allocate (a texture map) and so give up
// history; false when that touched the entry at `index` or moved the entries.
bool selectEntryLayer(int32_t index) {
    UndoStore &undo = undoStore();
    const int32_t layer = undo.entries[index].layer;
    if (layer == layerTable().currentLayer) return true;
    const int32_t redoBefore = undo.redoCount;
    selectLayer(layer);
    return undo.redoCount == redoBefore && !undo.entries[index].empty();
}

// Undoing one entry: its pixels with the current layer (when that is the entry's
// layer; a layer that no longer exists is left alone) and, unless only the pixels are asked for,
// its mask with the mask plane. True when the pixels were swapped.
bool swapEntry(UndoEntry &entry, bool pixelsOnly) {
    bool swappedPixels = false;
    UndoStore &undo = undoStore();
    if (entry.pixels && undo.undoBackPixels) {
        if (LayerSlot *slot = entryLayer(entry)) {
            swapWithCanvas(entry, entry.pixels, layerPlane(slot), undo.undoBackPixels, kPixelBytes);
            swappedPixels = true;
        }
    }
    if (pixelsOnly) return swappedPixels;
    const Plane mask = maskLevelsPlane();
    if (entry.mask && mask && undo.undoBackMask)
        swapWithCanvas(entry, entry.mask, mask, undo.undoBackMask, kLevelBytes);
    return swappedPixels;
}

// The save's make-room walk: frees entries from the oldest while the new record would pass the
// budget and allocates its buffers as soon as it fits (entry 0 is freed last, whatever the budget).
// The freed blocks go to the pool first, so that the new record can take one of them.
void allocateRecord(int64_t area, bool wantPixels, bool wantMask, HeapArray<uint16_t> &pixels,
                    HeapArray<uint16_t> &mask) {
    UndoStore &undo = undoStore();
    const int64_t neededKB = area * 10 / 1024;
    for (int32_t n = std::min(undo.undoLevels, kUndoEntryCount) - 1; n >= 0; --n) {
        UndoEntry &entry = undo.entries[n];
        if (!entry.empty()) recycleUndoEntry(entry);
        if (neededKB + undo.undoMemoryKB >= undo.undoBudgetKB && n != 0) continue;
        if (wantPixels && !pixels) {
            pixels.reset(static_cast<uint16_t *>(allocateRecordBlock(size_t(area) * kPixelBytes)));
            if (pixels) undo.undoMemoryKB += undoPixelKB(area);
        }
        if (wantMask && !mask) {
            mask.reset(static_cast<uint16_t *>(allocateRecordBlock(size_t(area) * kLevelBytes)));
            if (mask) undo.undoMemoryKB += undoMaskKB(area);
        }
        if ((!wantPixels || pixels) && (!wantMask || mask)) return;
    }
}

void saveUndoBuffer(bool savePixels, bool saveMask) {
    UndoStore &undo = undoStore();
    if (undo.undoPaused) return;
    const int32_t width = canvas().width, height = canvas().height;
    int32_t minX = std::max(0, undo.dirtyMinX), minY = std::max(0, undo.dirtyMinY);
    int32_t maxX = std::min(width - 1, undo.dirtyMaxX), maxY = std::min(height - 1, undo.dirtyMaxY);

    discardAbandonedRedo();

    if (minX >= maxX || minY >= maxY) {
        minX = minY = 0;
        maxX = width - 1;
        maxY = height - 1;
    }
    const int64_t w = int64_t(maxX) - minX + 1, h = int64_t(maxY) - minY + 1;
    if (w < 1 || h < 1) return;
    const int64_t area = w * h;

    recomputeUndoBudget();

    // A part whose back buffer does not exist (no canvas) has nothing to record; with nothing to
    // record no entry is made, so no empty record can hide the older ones.
    const Plane back = backPixels(), maskBack = backMask();
    const bool wantPixels = savePixels && back, wantMask = saveMask && maskBack;
    HeapArray<uint16_t> pixels, mask;
    if (wantPixels || wantMask) allocateRecord(area, wantPixels, wantMask, pixels, mask);

    if ((wantPixels || wantMask) && (!wantPixels || pixels) && (!wantMask || mask)) {
        const int32_t levels = std::min(undo.undoLevels, kUndoEntryCount);
        for (int32_t n = levels - 1; n >= 1; --n) undo.entries[n] = std::move(undo.entries[n - 1]);
        UndoEntry &entry = undo.entries[0];
        entry.pixels = std::move(pixels);
        entry.mask = std::move(mask);
        entry.left = minX;
        entry.top = minY;
        entry.right = maxX;
        entry.bottom = maxY;
        entry.layer = layerTable().currentLayer;
        // A record of the whole canvas takes the back buffer's block itself (it holds just what
        // the record must), and the new block becomes the back buffer, refreshed below.
        if (entry.pixels) {
            if (coversCanvas(entry) && savePixels && canvasShaped(layerPlane(layerTable().currentSlot)))
                std::swap(entry.pixels, undo.undoBackPixels);
            else
                planeToEntry(back, entry, entry.pixels.get());
        }
        if (entry.mask) {
            if (coversCanvas(entry) && saveMask && canvasShaped(maskLevelsPlane()))
                std::swap(entry.mask, undo.undoBackMask);
            else
                planeToEntry(maskBack, entry, entry.mask.get());
        }
    } else {
        // Half a record is no record: what was obtained goes back.
        if (pixels) lowerUndoMemory(undoPixelKB(area));
        if (mask) lowerUndoMemory(undoMaskKB(area));
        recycleRecordBlock(pixels.release());
        recycleRecordBlock(mask.release());
    }

    // Whether or not history could keep it, the back buffers follow the canvas.
    const int32_t rw = static_cast<int32_t>(w), rh = static_cast<int32_t>(h);
    if (savePixels && back) {
        const Plane layer = layerPlane(layerTable().currentSlot);
        if (layer) planeToPlane(layer, backPixels(), minX, minY, rw, rh);
    }
    if (saveMask && maskBack) {
        const Plane levels = maskLevelsPlane();
        if (levels) planeToPlane(levels, backMask(), minX, minY, rw, rh);
    }
    resetDirtyRect();
}
}  // namespace

extern "C" PLX_API void PLX_SaveUndoBuffer(int32_t savePixels, int32_t saveMask) {
    guarded(error_text::SaveUndoBuf, [&] { saveUndoBuffer((savePixels & 0xFF) != 0, (saveMask & 0xFF) != 0); });
}

extern "C" PLX_API void PLX_Undo(void) {
    guarded(error_text::Undo, [] {
        UndoStore &undo = undoStore();
        if (undo.undoPaused || !canUndo()) return;
        const int32_t index = undo.redoCount;
        if (!selectEntryLayer(index)) return;
        swapEntry(undo.entries[index], false);
        undo.redoCount += 1;
    });
}

extern "C" PLX_API void PLX_Redo(void) {
    guarded(error_text::Redo, [] {
        UndoStore &undo = undoStore();
        if (undo.undoPaused || undo.redoCount <= 0 || undo.redoCount > kUndoEntryCount) return;
        const int32_t index = undo.redoCount - 1;
        if (undo.entries[index].empty()) {
            undo.redoCount = index;
            return;
        }
        // The layer is selected while the entry still counts as redoable, so that history given up
        // meanwhile takes it along instead of turning it into an undoable one.
        if (!selectEntryLayer(index)) return;
        undo.redoCount = index;
        swapEntry(undo.entries[index], false);
    });
}

extern "C" PLX_API int32_t PLX_StartFade(void) {
    return guarded(error_text::StartFade, 0, [] {
        UndoStore &undo = undoStore();
        if (undo.redoCount == 0) return 0;
        const int32_t index = undo.redoCount;
        if (index < 0 || index >= std::min(undo.undoLevels, kUndoEntryCount) || undo.entries[index].empty()) return 0;
        if (!selectEntryLayer(index)) return 0;
        return swapEntry(undo.entries[index], true) ? 1 : 0;
    });
}

extern "C" PLX_API void PLX_UpdateFade(int32_t value) {
    guarded(error_text::UpdateFade, [&] { (void)value; });
}
