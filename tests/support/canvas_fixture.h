// The shared test fixture: a fresh canvas with the white background in slot 1 and transparent
// layers above it, plus direct access to slots and pixels, and a way to run code on a chosen
// number of threads.
#pragma once
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/engine_state.h"
#include "pollux.h"
#include "support/heap.h"
#include "support/last_error.h"

// Puts the engine back to the state a freshly loaded library has (no canvas, default fields).
inline void resetEngineForTest() {
    PLX_DeleteImage();
    for (LayerSlot &slot : layerTable().slots) slot = LayerSlot{};
    layerTable().paintLayer = LayerSlot{};
    layerTable().currentLayer = 0;
    layerTable().currentSlot = nullptr;
    layerTable().topLayer = 0;
    layerTable().alphaLayerOpacity = 65535;
    layerTable().texture.reset();
    randomState().randomSeed = 0;
    canvas().alphaLocked = 0;
    undoStore().undoLevels = 0;
    undoStore().redoCount = 0;
    undoStore().undoPaused = 0;
    undoStore().undoAutoBudget = 0;
    undoStore().undoBudgetKB = 0;
    engine().displayChanged = false;
    viewState().viewZoom = 1;
    viewState().viewScale = 1.0f;
    viewState().viewWidth = viewState().viewHeight = 0;
    viewState().checkerDark = 40959;
    viewState().checkerLight = 65535;
    maskPlane() = MaskPlane{};
    blendSettings() = BlendSettings{};
    toolState() = ToolState{};
    setAllocationFailureHookForTesting(nullptr);
    setLastError("");
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override { resetEngineForTest(); }
    void TearDown() override { resetEngineForTest(); }

    // A width x height canvas: slot 1 opaque white, slots 2 .. layers + 1 transparent, all
    // visible, "Normal" at 100 %; the top one is the current layer.
    void makeCanvas(int32_t width, int32_t height, int32_t layers = 1, int32_t maxBrushSize = 32) {
        PLX_CreateImage(nullptr, width, height, maxBrushSize, 0);
        for (int32_t n = 1; n <= layers + 1; ++n) {
            ASSERT_EQ(PLX_CreateLayer(n, width, height), 1) << "slot " << n;
            PLX_SetLayerOptions(n, 1, 0, 100, "Normal");
        }
        PLX_SetLayer(layers + 1);
    }

    static EngineState &state() { return engine(); }
    static LayerSlot &slot(int32_t n) { return layerTable().slots[n]; }
    static Pixel64 &pixel(int32_t n, int32_t x, int32_t y) { return slot(n).row(y)[x]; }
    static void fill(int32_t n, Pixel64 value) {
        LayerSlot &layer = slot(n);
        for (int32_t y = 0; y < layer.height; ++y)
            for (int32_t x = 0; x < layer.width; ++x) layer.row(y)[x] = value;
    }
};

// Runs body with omp limited to `threads` threads, then restores the earlier limit.
template <class Body>
auto withThreads(int threads, Body &&body) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    auto result = body();
    omp_set_num_threads(before);
    return result;
}

inline bool operator==(const Pixel64 &a, const Pixel64 &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline std::ostream &operator<<(std::ostream &out, const Pixel64 &p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}
