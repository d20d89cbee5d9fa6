// The display of a 2048 x 2048 canvas at the same scale: the opaque background alone (integer
// copies), and with three partly transparent layers in Normal, Multiply and Screen (every pixel
// through the floating-point path), beside memcpy of the same canvas bytes in the same run.
//
// BM_RenderSixLayers shows six partly transparent layers in mixed modes over a 4096 x 3072
// canvas on every core; its limit is BM_MemcpySixLayersAllCores, the same layer bytes copied by
// every core. Compare their times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <omp.h>

#include "composite/blend_lanes.h"
#include "engine/engine_state.h"
#include "pollux.h"

namespace {
constexpr int32_t kSide = 2048;
constexpr size_t kCanvasBytes = size_t(kSide) * kSide * 8;

void makeCanvas(int32_t layers) {
    PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
    const char *modes[] = {"Normal", "Multiply", "Screen"};
    PLX_CreateLayer(1, kSide, kSide);
    PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
    for (int32_t n = 2; n < 2 + layers; ++n) {
        PLX_CreateLayer(n, kSide, kSide);
        PLX_SetLayerOptions(n, 1, 0, 90, modes[(n - 2) % 3]);
        LayerSlot &slot = layerTable().slots[n];
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                slot.row(y)[x] = {uint16_t(x * 32 * n), uint16_t(y * 32), uint16_t((x ^ y) * 32),
                                  uint16_t(20000 + 9000 * n)};
    }
    PLX_SetLayer(1 + layers);
    PLX_SetViewSize(kSide, kSide);
    PLX_SetScale(1, 1.0f);
}

void BM_RenderCanvas(benchmark::State &state) {
    makeCanvas(int32_t(state.range(0)));
    std::vector<uint8_t> output(size_t(kSide) * kSide * 3);
    for (auto _ : state) {
        PLX_Render(output.data(), kSide * 3, 0, 0, kSide, kSide);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
    PLX_DeleteImage();
}

// The baseline: one canvas-sized layer's bytes copied between two warm buffers.
void BM_MemcpyCanvasBytes(benchmark::State &state) {
    std::vector<uint8_t> from(kCanvasBytes, 1), to(kCanvasBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kCanvasBytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
constexpr int32_t kWideWidth = 4096, kWideHeight = 3072, kWideLayers = 6;
constexpr size_t kWideLayerBytes = size_t(kWideWidth) * kWideHeight * 8;

// Arguments: threads (0: every core), instruction set (0 per pixel, 1 SSE4.1, 2 AVX2).
void BM_RenderSixLayers(benchmark::State &state) {
    const int threadsBefore = omp_get_max_threads();
    if (state.range(0) > 0) omp_set_num_threads(int(state.range(0)));
    const BlendIsa isaBefore = activeBlendIsa();
    if (forceBlendIsa(BlendIsa(state.range(1))) != BlendIsa(state.range(1))) {
        forceBlendIsa(isaBefore);
        omp_set_num_threads(threadsBefore);
        state.SkipWithError("instruction set not available");
        return;
    }
    PLX_CreateImage(nullptr, kWideWidth, kWideHeight, 16, 0);
    const char *modes[] = {"Normal", "Multiply", "Overlay", "Screen", "Normal", "Soft Light"};
    for (int32_t n = 2; n < 2 + kWideLayers; ++n) {
        PLX_CreateLayer(n, kWideWidth, kWideHeight);
        PLX_SetLayerOptions(n, 1, 0, 90, modes[n - 2]);
        LayerSlot &slot = layerTable().slots[n];
#pragma omp parallel for
        for (int32_t y = 0; y < kWideHeight; ++y)
            for (int32_t x = 0; x < kWideWidth; ++x)
                slot.row(y)[x] = {uint16_t(x * 16 * n), uint16_t(y * 21), uint16_t((x ^ y) * 16),
                                  uint16_t(12000 + 7000 * n + (x & 255))};
    }
    PLX_SetLayer(1 + kWideLayers);
    PLX_SetViewSize(kWideWidth, kWideHeight);
    PLX_SetScale(1, 1.0f);
    std::vector<uint8_t> output(size_t(kWideWidth) * kWideHeight * 3);
    for (auto _ : state) {
        PLX_Render(output.data(), kWideWidth * 3, 0, 0, kWideWidth, kWideHeight);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWideWidth) * kWideHeight);
    PLX_DeleteImage();
    forceBlendIsa(isaBefore);
    omp_set_num_threads(threadsBefore);
}

// The one-thread limit: the six layers' bytes copied by one thread.
void BM_MemcpySixLayersOneThread(benchmark::State &state) {
    std::vector<std::vector<uint8_t>> from(kWideLayers), to(kWideLayers);
    for (int32_t n = 0; n < kWideLayers; ++n)
        from[size_t(n)].assign(kWideLayerBytes, uint8_t(n)), to[size_t(n)].assign(kWideLayerBytes, 0);
    for (auto _ : state) {
        for (int32_t n = 0; n < kWideLayers; ++n)
            std::memcpy(to[size_t(n)].data(), from[size_t(n)].data(), kWideLayerBytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWideWidth) * kWideHeight);
}

// The limit: the six layers' bytes copied by every core, each into a buffer of its own.
void BM_MemcpySixLayersAllCores(benchmark::State &state) {
    std::vector<std::vector<uint8_t>> from(kWideLayers), to(kWideLayers);
    for (int32_t n = 0; n < kWideLayers; ++n)
        from[size_t(n)].assign(kWideLayerBytes, uint8_t(n)), to[size_t(n)].assign(kWideLayerBytes, 0);
    constexpr size_t kChunk = size_t(1) << 20;
    constexpr int64_t kChunks = int64_t(kWideLayerBytes / kChunk);
    for (auto _ : state) {
#pragma omp parallel for schedule(static)
        for (int64_t c = 0; c < kChunks * kWideLayers; ++c) {
            const size_t layer = size_t(c / kChunks), offset = size_t(c % kChunks) * kChunk;
            std::memcpy(to[layer].data() + offset, from[layer].data() + offset, kChunk);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWideWidth) * kWideHeight);
}
}  // namespace

BENCHMARK(BM_MemcpySixLayersAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderSixLayers)->Args({0, 2})->Args({0, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpySixLayersOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderSixLayers)->Args({1, 2})->Args({1, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyCanvasBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderCanvas)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
