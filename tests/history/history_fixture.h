// Shared helpers of the history tests: a canvas with history turned on, direct edits that mark the
// dirty rectangle the way dabs do, and snapshots of layers and the mask plane.
#pragma once
#include <vector>

#include "canvas_fixture.h"
#include "history/undo_store.h"
#include "platform/memory_status.h"

class HistoryTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        platform::resetMemoryStatusForTesting();
    }
    void TearDown() override {
        CanvasTest::TearDown();
        platform::resetMemoryStatusForTesting();
    }

    static UndoStore &undo() { return undoStore(); }

    // A canvas with `layers` transparent layers above the background (the top one current),
    // 10 history levels and a budget of 64 MB.
    void makeHistoryCanvas(int32_t width, int32_t height, int32_t layers = 1) {
        makeCanvas(width, height, layers);
        PLX_SetUndoLevels(10);
        PLX_SetUndoMB(64);
    }

    // Paints value into the inclusive rectangle of slot n and widens the dirty rectangle.
    static void paint(int32_t n, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Pixel64 value) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) pixel(n, x, y) = value;
        widenDirtyRect(x0, y0, x1, y1);
    }
    // Sets mask levels in the inclusive rectangle and widens the dirty rectangle.
    static void paintMask(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t level) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) maskAt(x, y) = level;
        widenDirtyRect(x0, y0, x1, y1);
    }
    static uint16_t &maskAt(int32_t x, int32_t y) {
        return maskPlane().levels[size_t(y) * canvas().width + x];
    }

    static std::vector<Pixel64> layerSnapshot(int32_t n) {
        const LayerSlot &layer = slot(n);
        const auto *first = reinterpret_cast<const Pixel64 *>(layer.pixels.get());
        return std::vector<Pixel64>(first, first + size_t(layer.width) * layer.height);
    }
    static std::vector<uint16_t> maskSnapshot() {
        const uint16_t *first = maskPlane().levels.get();
        return std::vector<uint16_t>(first, first + canvas().pixels());
    }
    static std::vector<Pixel64> backPixelsSnapshot() {
        const auto *first = reinterpret_cast<const Pixel64 *>(undoStore().undoBackPixels.get());
        return std::vector<Pixel64>(first, first + canvas().pixels());
    }
    static std::vector<uint16_t> backMaskSnapshot() {
        const uint16_t *first = undoStore().undoBackMask.get();
        return std::vector<uint16_t>(first, first + canvas().pixels());
    }
    // The kilobytes a canvas of the current size starts the history with: 10 bytes a pixel.
    static int32_t backBufferKB() { return static_cast<int32_t>(canvas().pixels() * 10 / 1024); }
};
