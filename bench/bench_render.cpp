// The display of a 2048 x 2048 canvas at the same scale: the opaque background alone (integer
// copies), and with three partly transparent layers in Normal, Multiply and Screen (every pixel
// through the floating-point path), beside memcpy of the same canvas bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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
                slot.row(y)[x] = {uint16_t(x * 32 * n), uint16_t(y * 32), uint16_t((x ^ y) * 32), uint16_t(20000 + 9000 * n)};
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
}  // namespace

BENCHMARK(BM_MemcpyCanvasBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderCanvas)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
