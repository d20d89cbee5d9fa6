// Whole-layer merges of a 4096 x 4096 layer beside memcpy of the same layer's bytes in the same
// run. The layer is either opaque (the integer copy path of "Normal") or at alpha 32768 over an
// opaque layer (every pixel through the floating-point composite). The destination is restored
// outside the timed part before each merge, so every iteration blends the same pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

void mergeLayer(benchmark::State &state, const char *mode) {
    Canvas canvas(mode, static_cast<uint16_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        canvas.restore();
        state.ResumeTiming();
        PLX_MergeLayer(2, 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kLayerBytes));
}

void BM_MergeLayerNormal(benchmark::State &state) { mergeLayer(state, "Normal"); }
void BM_MergeLayerMultiply(benchmark::State &state) { mergeLayer(state, "Multiply"); }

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
BENCHMARK(BM_MergeLayerNormal)->Arg(65535)->Arg(32768)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeLayerMultiply)->Arg(65535)->Arg(32768)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
