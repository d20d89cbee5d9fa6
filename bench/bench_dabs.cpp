// Round dabs at pseudo-random positions on a 2048 x 2048 canvas with a paint layer: plain paint
// (mode 32) and a smudge (blending with pick-up), for 16, 32, 64 and 128 pixel brushes. Counters:
// dabs per second and covered megapixels per second (the dab square). The baseline copies the
// same squares of Pixel64 rows with memcpy in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pollux.h"

namespace {
constexpr int32_t kCanvasSide = 2048;
constexpr int32_t kMaxBrush = 128;
constexpr int32_t kPositions = 4096;

struct Canvas {
    Canvas(int32_t size, bool smudge) {
        PLX_CreateImage(nullptr, kCanvasSide, kCanvasSide, kMaxBrush, 0);
        PLX_CreateLayer(1, kCanvasSide, kCanvasSide);
        PLX_CreateLayer(2, kCanvasSide, kCanvasSide);
        PLX_SetLayerOptions(2, 1, 0, 100, "Normal");
        PLX_SetLayer(2);
        PLX_SetSize(size);
        PLX_SetAlpha(100);
        PLX_SetDensity(256);
        PLX_SetTool(1.0f, 0, 0, 0, 128, 0, 0, smudge ? 100 : 0, 0, smudge ? 1 : 0, 0, 0, 0, "", "", 0);
        PLX_CreatePaintLayer(100, 100, "Normal");
        if (smudge) PLX_CopyBlendBufferLayer(1, kCanvasSide / 2, kCanvasSide / 2, 0);
        uint32_t s = 12345;
        for (int32_t i = 0; i < kPositions; ++i) {
            s = s * 1664525u + 1013904223u;
            xs.push_back(int32_t((s >> 8) % kCanvasSide));
            s = s * 1664525u + 1013904223u;
            ys.push_back(int32_t((s >> 8) % kCanvasSide));
        }
    }
    ~Canvas() { PLX_DeleteImage(); }
    std::vector<int32_t> xs, ys;
};

void report(benchmark::State &state, int32_t size) {
    const double dabs = double(state.iterations());
    state.counters["dabs/s"] = benchmark::Counter(dabs, benchmark::Counter::kIsRate);
    state.counters["MP/s"] = benchmark::Counter(dabs * size * size / 1e6, benchmark::Counter::kIsRate);
}

void BM_DabPlain(benchmark::State &state) {
    const int32_t size = int32_t(state.range(0));
    Canvas canvas(size, false);
    int32_t i = 0;
    for (auto _ : state) {
        PLX_DrawDabGrit(canvas.xs[i], canvas.ys[i], 0xC000, 0x4000, 0x2000);
        i = (i + 1) % kPositions;
    }
    report(state, size);
}

void BM_DabSmudge(benchmark::State &state) {
    const int32_t size = int32_t(state.range(0));
    Canvas canvas(size, true);
    int32_t i = 0;
    for (auto _ : state) {
        PLX_DrawDabGrit(canvas.xs[i], canvas.ys[i], 0, 0, 0);
        i = (i + 1) % kPositions;
    }
    report(state, size);
}

// memcpy of a dab square of Pixel64 rows between two canvas-sized buffers.
void BM_MemcpySquare(benchmark::State &state) {
    const int32_t size = int32_t(state.range(0));
    std::vector<uint64_t> from(size_t(kCanvasSide) * kCanvasSide, 0x1234), to(size_t(kCanvasSide) * kCanvasSide);
    uint32_t s = 12345;
    for (auto _ : state) {
        s = s * 1664525u + 1013904223u;
        const int32_t x = int32_t((s >> 8) % (kCanvasSide - size));
        s = s * 1664525u + 1013904223u;
        const int32_t y = int32_t((s >> 8) % (kCanvasSide - size));
        for (int32_t r = 0; r < size; ++r)
            std::memcpy(&to[size_t(y + r) * kCanvasSide + x], &from[size_t(y + r) * kCanvasSide + x], size_t(size) * 8);
        benchmark::DoNotOptimize(to.data());
    }
    report(state, size);
}
}  // namespace

BENCHMARK(BM_DabPlain)->Arg(16)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_DabSmudge)->Arg(16)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_MemcpySquare)->Arg(16)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK_MAIN();
