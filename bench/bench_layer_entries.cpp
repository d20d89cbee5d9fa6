// The level tables, quad warps and layer recipes of the filter menu on a 2048 x 2048 layer, each
// against the write-back every entry ends with (the layer into the source buffer and back through
// the selection), in the same run: entry / baseline is the ratio of interest. The layer is painted
// afresh before every iteration (outside the timing), so entries that shrink or clear it keep
// working on the same picture.
#include <benchmark/benchmark.h>

#include <cstring>

#include "catalogue/catalogue_steps.h"
#include "catalogue/entry_handlers.h"
#include "catalogue/filter_request.h"
#include "engine/engine_state.h"
#include "pollux.h"

namespace {

// Finds filter handlers by name in the catalogue's lists and times each on one shared canvas. The
// canvas is set up once for the process; runEntry then builds one request and calls the handler in
// a loop, repainting layer 2 with the clock stopped. The baseline repaints the same way but calls
// only refresh and load. Macros near the end tie handler names to registered cases.
constexpr int32_t kSide = 2048;

void setUpCanvas() {
    static bool ready = false;
    // The library may call a benchmark function several times while it settles the iteration
    // count, and all cases share this canvas, so the flag keeps the image, layers and buffers from
    // being created again.
    if (ready) return;
    PLX_CreateImage(nullptr, kSide, kSide, 32, 0);
    for (int32_t n = 1; n <= 2; ++n) {
        PLX_CreateLayer(n, kSide, kSide);
        PLX_SetLayerOptions(n, 1, 0, 100, "Normal");
    }
    PLX_CreateLayer(255, kSide, kSide);
    PLX_SetLayer(2);
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLAllocDstBuffer32();
    ready = true;
}

// Writes straight through the slot's row pointers, so the slot must already hold a kSide x kSide
// layer. Each channel is an 8-bit pattern moved to the high byte; alpha is 64 to 255 before the
// shift, so no pixel is fully transparent. At x = 1, y = 0 the pixel is 9472, 1280, 256, 19712.
void paint(int32_t slot) {
    LayerSlot &layer = layerTable().slots[slot];
    for (int32_t y = 0; y < kSide; ++y) {
        Pixel64 *row = layer.row(y);
        for (int32_t x = 0; x < kSide; ++x)
            row[x] = Pixel64{uint16_t(((x * 37 + y * 11) & 255) << 8), uint16_t(((x * 5 + y * 29) & 255) << 8),
                             uint16_t(((x ^ y) & 255) << 8), uint16_t((64 + (x * 13 + y * 7) % 192) << 8)};
    }
}

// Returns the first exact, case-sensitive match, or null when the list has none; runEntry turns
// null into a skipped case.
catalogue::EntryHandler find(std::span<const catalogue::NamedHandler> list, const char *name) {
    for (const catalogue::NamedHandler &h : list)
        if (std::strcmp(h.name, name) == 0) return h.run;
    return nullptr;
}

void runEntry(benchmark::State &state, std::span<const catalogue::NamedHandler> list, const char *name) {
    setUpCanvas();
    paint(255);
    const catalogue::EntryHandler handler = find(list, name);
    if (!handler) {
        state.SkipWithError("no such entry");
        return;
    }
    const int32_t sliders[6] = {300, 600, 400, 700, 450, 550};
    const int32_t flags[6] = {1, 1, 1, 0, 0, 0};
    const catalogue::FilterRequest request =
        catalogue::makeFilterRequest(name, 17, sliders, 0, 1, flags, 40, 80, 120, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        paint(2);
        state.ResumeTiming();
        handler(request);
        benchmark::ClobberMemory();
    }
}

void BM_Baseline_RefreshAndLoad(benchmark::State &state) {
    setUpCanvas();
    for (auto _ : state) {
        state.PauseTiming();
        paint(2);
        state.ResumeTiming();
        catalogue::refresh();
        catalogue::load(catalogue::sourceBuffer());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_RefreshAndLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LevelTable(benchmark::State &state, const char *name) {
    runEntry(state, catalogue::levelTableHandlers(), name);
}
void BM_QuadWarp(benchmark::State &state, const char *name) { runEntry(state, catalogue::quadWarpHandlers(), name); }
void BM_LayerRecipe(benchmark::State &state, const char *name) {
    runEntry(state, catalogue::layerRecipeHandlers(), name);
}

// The tag ends up in the reported case name, as in BM_QuadWarp/WarpEdge, while the name string is
// what find compares, so it must match the catalogue's spelling exactly.
#define WARP(tag, name) BENCHMARK_CAPTURE(BM_QuadWarp, tag, name)->Unit(benchmark::kMillisecond)->UseRealTime()
#define RECIPE(tag, name) BENCHMARK_CAPTURE(BM_LayerRecipe, tag, name)->Unit(benchmark::kMillisecond)->UseRealTime()

// Wall time also covers work a handler may hand to other threads, which the default CPU time of
// the calling thread would miss.
BENCHMARK_CAPTURE(BM_LevelTable, AutoLevels, "Auto Levels")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LevelTable, AutoWhiteBalance, "Auto White Balance")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LevelTable, Levels, "Levels")->Unit(benchmark::kMillisecond)->UseRealTime();
WARP(Perspective, "Perspective");
WARP(Warp, "Warp");
WARP(WarpEdge, "Warp Edge");
WARP(Warp3Point, "Warp 3 Point");
WARP(Stretch, "Stretch");
WARP(StretchEdge, "Stretch Edge");
WARP(VerticalPivot, "Vertical Pivot");
WARP(HorizontalPivot, "Horizontal Pivot");
WARP(Skew, "Skew");
RECIPE(Radiant, "Radiant");
RECIPE(Radiant2, "Radiant 2");
RECIPE(DropShadow, "Drop Shadow");
RECIPE(Feather, "Feather");
RECIPE(GaussianNoise, "Add Gaussian Noise");
RECIPE(NegativeExponentialNoise, "Add Negative Exponential Noise");
RECIPE(RayleighNoise, "Add Rayleigh Noise");
RECIPE(UniformNoise, "Add Uniform Noise");
RECIPE(DistortByScratchLayer, "Distort by Scratch Layer");
RECIPE(MaskGenerateHSL, "Mask Generate HSL");
RECIPE(Reduce, "Reduce");

}  // namespace

BENCHMARK_MAIN();
