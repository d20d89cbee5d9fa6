// Whole-layer merges of a 4096 x 4096 layer beside memcpy of the same layer's bytes in the same
// run. The layer is either opaque (the integer copy path of "Normal") or at alpha 32768 over an
// opaque layer (every pixel through the floating-point composite). The destination is restored
// outside the timed part before each merge, so every iteration blends the same pixels.
//
// Merges run on one thread. BM_ReadReadWriteLayer is their limit: it reads the source and the
// destination layer and writes the destination, as a merge does, with no arithmetic to speak of,
// after the same restore. Compare items_per_second (pixels) of a merge with it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <omp.h>

#include "composite/blend_lanes.h"
#include "composite/blend_modes.h"
#include "engine/engine_state.h"
#include "pollux.h"

namespace {
constexpr int32_t kCanvasSide = 4096;
constexpr size_t kLayerBytes = size_t(kCanvasSide) * kCanvasSide * 8;

struct Canvas {
    explicit Canvas(const char *mode, uint16_t sourceAlpha) {
        PLX_CreateImage(nullptr, kCanvasSide, kCanvasSide, 16, 0);
        PLX_CreateLayer(1, kCanvasSide, kCanvasSide);
        PLX_CreateLayer(2, kCanvasSide, kCanvasSide);
        PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
        PLX_SetLayerOptions(2, 1, 0, 100, mode);
        LayerSlot &source = layerTable().slots[2];
        LayerSlot &destination = layerTable().slots[1];
        for (int32_t y = 0; y < kCanvasSide; ++y)
            for (int32_t x = 0; x < kCanvasSide; ++x) {
                source.row(y)[x] = {uint16_t(x * 16), uint16_t(y * 16), uint16_t((x ^ y) * 16), sourceAlpha};
                destination.row(y)[x] = {uint16_t(y * 16), 40000, uint16_t(x * 16), 65535};
            }
        saved = static_cast<uint16_t *>(std::malloc(kLayerBytes));
        std::memcpy(saved, destination.pixels.get(), kLayerBytes);
    }
    ~Canvas() {
        std::free(saved);
        PLX_DeleteImage();
    }
    void restore() { std::memcpy(layerTable().slots[1].pixels.get(), saved, kLayerBytes); }
    uint16_t *saved = nullptr;
};

// One thread for the time of a benchmark.
struct OneThread {
    OneThread() : before(omp_get_max_threads()) { omp_set_num_threads(1); }
    ~OneThread() { omp_set_num_threads(before); }
    int before;
};

// Arguments: the source alpha, and the instruction set (0 per pixel, 1 SSE4.1, 2 AVX2; the
// processor's best when left out).
void mergeLayer(benchmark::State &state, const char *mode) {
    OneThread one;
    const BlendIsa before = activeBlendIsa();
    const BlendIsa wanted = state.range(1) >= 0 ? BlendIsa(state.range(1)) : detectedBlendIsa();
    if (forceBlendIsa(wanted) != wanted) {
        forceBlendIsa(before);
        state.SkipWithError("instruction set not available");
        return;
    }
    Canvas canvas(mode, static_cast<uint16_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        canvas.restore();
        state.ResumeTiming();
        PLX_MergeLayer(2, 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kLayerBytes));
    state.SetItemsProcessed(state.iterations() * int64_t(kCanvasSide) * kCanvasSide);
    forceBlendIsa(before);
}

void BM_MergeLayerNormal(benchmark::State &state) { mergeLayer(state, "Normal"); }
void BM_MergeLayerMultiply(benchmark::State &state) { mergeLayer(state, "Multiply"); }
void BM_MergeLayerOverlay(benchmark::State &state) { mergeLayer(state, "Overlay"); }
void BM_MergeLayerSoftLight(benchmark::State &state) { mergeLayer(state, "Soft Light"); }
void BM_MergeLayerHslColor(benchmark::State &state) { mergeLayer(state, "HSL Color"); }
void BM_MergeLayerAlphaSmoothLum4(benchmark::State &state) {
    PLX_CalculateAlphaSmoothLum4Values();
    mergeLayer(state, "Alpha Smooth Lum4 Gold");
}

// The row kernel alone on 2048 pixels that stay in the first-level cache, restored before each
// pass (the restore is timed too): what the arithmetic costs without the memory traffic.
void BM_RowKernelInCache(benchmark::State &state) {
    const BlendMode mode = BlendMode(state.range(0));
    // The second argument forces an instruction set: 0 per pixel, 1 SSE4.1, 2 AVX2.
    const BlendIsa before = activeBlendIsa();
    if (forceBlendIsa(BlendIsa(state.range(1))) != BlendIsa(state.range(1))) {
        forceBlendIsa(before);
        state.SkipWithError("instruction set not available");
        return;
    }
    PLX_CalculateAlphaSmoothLum4Values();
    constexpr int32_t kCount = 2048;
    std::vector<Pixel64> source(kCount), saved(kCount), destination(kCount);
    for (int32_t i = 0; i < kCount; ++i) {
        source[size_t(i)] = {uint16_t(i * 16), uint16_t(i * 7), uint16_t(i * 29), uint16_t(20000 + i * 13)};
        saved[size_t(i)] = {uint16_t(i * 3), 40000, uint16_t(i * 31), 65535};
    }
    const BlendRowParams params = blendRowParams(mode, 256, false);
    const BlendRowKernel kernel = blendRowKernel(mode);
    for (auto _ : state) {
        std::memcpy(destination.data(), saved.data(), sizeof(Pixel64) * kCount);
        kernel(source.data(), nullptr, destination.data(), kCount, params);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    forceBlendIsa(before);
}

// The one-thread limit of a merge: read two layers, write one, with the same restore before.
void BM_ReadReadWriteLayer(benchmark::State &state) {
    Canvas canvas("Normal", 32768);
    const uint64_t *from = reinterpret_cast<const uint64_t *>(layerTable().slots[2].pixels.get());
    uint64_t *to = reinterpret_cast<uint64_t *>(layerTable().slots[1].pixels.get());
    const size_t words = kLayerBytes / 8;
    for (auto _ : state) {
        state.PauseTiming();
        canvas.restore();
        state.ResumeTiming();
        for (size_t i = 0; i < words; ++i) to[i] = (to[i] | from[i]) ^ 0x0001000100010001u;
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kLayerBytes));
    state.SetItemsProcessed(state.iterations() * int64_t(kCanvasSide) * kCanvasSide);
}

// The baseline: one layer's bytes copied between two warm buffers.
void BM_MemcpyLayerBytes(benchmark::State &state) {
    auto *from = static_cast<uint8_t *>(std::malloc(kLayerBytes));
    auto *to = static_cast<uint8_t *>(std::malloc(kLayerBytes));
    std::memset(from, 1, kLayerBytes);
    std::memset(to, 2, kLayerBytes);
    for (auto _ : state) {
        std::memcpy(to, from, kLayerBytes);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kLayerBytes));
    std::free(from);
    std::free(to);
}

}  // namespace

BENCHMARK(BM_MemcpyLayerBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeLayerNormal)
    ->Args({65535, -1})
    ->Args({32768, -1})
    ->Args({32768, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MergeLayerMultiply)
    ->Args({65535, -1})
    ->Args({32768, -1})
    ->Args({32768, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RowKernelInCache)->ArgsProduct({{0, 1, 2, 3, 5, 11, 12, 13, 14, 15, 18, 19, 26, 44, 48, 74}, {0, 1, 2}});
BENCHMARK(BM_ReadReadWriteLayer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeLayerOverlay)->Args({32768, -1})->Args({32768, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeLayerSoftLight)->Args({32768, -1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeLayerHslColor)->Args({32768, -1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeLayerAlphaSmoothLum4)
    ->Args({40000, -1})
    ->Args({40000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
