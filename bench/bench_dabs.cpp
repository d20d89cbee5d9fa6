// Round dabs at pseudo-random positions on a 2048 x 2048 canvas with a paint layer: plain paint
// (mode 32) and a smudge (blending with pick-up), for 16, 32, 64 and 128 pixel brushes, at one
// thread, four and the default thread count (second argument 0); the mask is on, as on a new
// image. Dabs of up to 35 rows run on one thread whatever the count. One iteration is a batch of
// kBatch dabs. Counters: dabs per second and covered megapixels per second (the dab square).
// Baselines in the same run: memcpy of the same squares of Pixel64 rows, and, built with
// libmypaint (POLLUX_BENCH_WITH_MYPAINT), the same batches of soft round dabs drawn by
// mypaint_surface_draw_dab on a 2048 x 2048 fixed tiled surface (radius = size / 2), with the
// begin_atomic / end_atomic pair that renders its queued dabs inside the timed region (libmypaint
// 1.6 renders them on the calling thread here, whatever the OpenMP thread count).
#include <benchmark/benchmark.h>
#include <omp.h>
#if defined(POLLUX_BENCH_WITH_MYPAINT)
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pollux.h"

namespace {
constexpr int32_t kCanvasSide = 2048;
constexpr int32_t kMaxBrush = 128;
constexpr int32_t kPositions = 4096;
constexpr int32_t kBatch = 32;  // dabs an iteration; libmypaint renders them at the batch's end
// Untimed dabs before the timed ones: the positions repeat, so after two rounds of them the
// canvas under the dabs is painted much as it is in the timed loop (mostly opaque, soft edges
// half way), and the rate no longer depends on how long the loop ran.
constexpr int32_t kWarmUpDabs = 2 * kPositions;

// The thread count the program started with: the default of argument 0.
const int kDefaultThreads = omp_get_max_threads();

// Sets the OpenMP thread count for one benchmark and restores it afterwards.
struct Threads {
    explicit Threads(int64_t wanted) : before(omp_get_max_threads()) {
        omp_set_num_threads(wanted > 0 ? int(wanted) : kDefaultThreads);
    }
    ~Threads() { omp_set_num_threads(before); }
    int before;
};

struct Positions {
    Positions() {
        uint32_t s = 12345;
        for (int32_t i = 0; i < kPositions; ++i) {
            s = s * 1664525u + 1013904223u;
            xs.push_back(int32_t((s >> 8) % kCanvasSide));
            s = s * 1664525u + 1013904223u;
            ys.push_back(int32_t((s >> 8) % kCanvasSide));
        }
    }
    std::vector<int32_t> xs, ys;
};

struct Canvas : Positions {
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
    }
    ~Canvas() { PLX_DeleteImage(); }
};

void report(benchmark::State &state, int32_t size) {
    const double dabs = double(state.iterations()) * kBatch;
    state.counters["dabs/s"] = benchmark::Counter(dabs, benchmark::Counter::kIsRate);
    state.counters["MP/s"] = benchmark::Counter(dabs * size * size / 1e6, benchmark::Counter::kIsRate);
    state.counters["threads"] = double(omp_get_max_threads());
}

void BM_DabPlain(benchmark::State &state) {
    const int32_t size = int32_t(state.range(0));
    Threads threads(state.range(1));
    Canvas canvas(size, false);
    int32_t i = 0;
    for (int32_t n = 0; n < kWarmUpDabs; ++n, i = (i + 1) % kPositions)
        PLX_DrawDabGrit(canvas.xs[i], canvas.ys[i], 0xC000, 0x4000, 0x2000);
    for (auto _ : state) {
        for (int32_t n = 0; n < kBatch; ++n, i = (i + 1) % kPositions)
            PLX_DrawDabGrit(canvas.xs[i], canvas.ys[i], 0xC000, 0x4000, 0x2000);
    }
    report(state, size);
}

// kBatch dabs a call from `dabs` (five values a dab), cycling through them.
void timeBatches(benchmark::State &state, std::vector<int32_t> &dabs, int32_t size) {
    int32_t i = 0;
    for (auto _ : state) {
        PLX_DrawDabGritBatch(dabs.data() + size_t(i) * 5, kBatch);
        i = (i + kBatch) % kPositions;
    }
    report(state, size);
}

// The same dabs, a batch a call (PLX_DrawDabGritBatch): the rows of all of a batch's dabs are
// spread over the threads together, so small dabs use them too.
void BM_DabPlainBatch(benchmark::State &state) {
    const int32_t size = int32_t(state.range(0));
    Threads threads(state.range(1));
    Canvas canvas(size, false);
    std::vector<int32_t> dabs;
    for (int32_t i = 0; i < kPositions; ++i)
        dabs.insert(dabs.end(), {canvas.xs[i], canvas.ys[i], 0xC000, 0x4000, 0x2000});
    PLX_DrawDabGritBatch(dabs.data(), kPositions);
    PLX_DrawDabGritBatch(dabs.data(), kPositions);
    timeBatches(state, dabs, size);
}

// A stroke: dabs an eighth of their size apart along a line (each overlapping the seven before),
// a batch a call.
void BM_DabStrokeBatch(benchmark::State &state) {
    const int32_t size = int32_t(state.range(0));
    Threads threads(state.range(1));
    Canvas canvas(size, false);
    std::vector<int32_t> dabs;
    const int32_t step = std::max(1, size / 8);
    for (int32_t i = 0; i < kPositions; ++i) {
        const int32_t along = (i * step) % (kCanvasSide - 2 * kMaxBrush);
        const int32_t line = (i * step) / (kCanvasSide - 2 * kMaxBrush);
        dabs.insert(dabs.end(), {kMaxBrush + along, kMaxBrush + (line * kMaxBrush) % (kCanvasSide - 2 * kMaxBrush),
                                 0xC000, 0x4000, 0x2000});
    }
    PLX_DrawDabGritBatch(dabs.data(), kPositions);
    timeBatches(state, dabs, size);
}

void BM_DabSmudge(benchmark::State &state) {
    const int32_t size = int32_t(state.range(0));
    Threads threads(state.range(1));
    Canvas canvas(size, true);
    int32_t i = 0;
    for (int32_t n = 0; n < kWarmUpDabs; ++n, i = (i + 1) % kPositions)
        PLX_DrawDabGrit(canvas.xs[i], canvas.ys[i], 0, 0, 0);
    for (auto _ : state) {
        for (int32_t n = 0; n < kBatch; ++n, i = (i + 1) % kPositions)
            PLX_DrawDabGrit(canvas.xs[i], canvas.ys[i], 0, 0, 0);
    }
    report(state, size);
}

#if defined(POLLUX_BENCH_WITH_MYPAINT)
// The same colour, full opacity, hardness 0.5 (a soft edge like edge softness 128), normal paint
// (alpha_eraser 1), round, not rotated, no alpha lock, no colourize.
void BM_MyPaintPlain(benchmark::State &state) {
    const int32_t size = int32_t(state.range(0));
    Threads threads(state.range(1));
    const Positions positions;
    MyPaintFixedTiledSurface *fixed = mypaint_fixed_tiled_surface_new(kCanvasSide, kCanvasSide);
    MyPaintSurface *surface = mypaint_fixed_tiled_surface_interface(fixed);
    const float radius = float(size / 2);
    int32_t i = 0;
    auto batch = [&] {
        mypaint_surface_begin_atomic(surface);
        for (int32_t n = 0; n < kBatch; ++n, i = (i + 1) % kPositions)
            mypaint_surface_draw_dab(surface, float(positions.xs[i]), float(positions.ys[i]), radius, 0.75f, 0.25f,
                                     0.125f, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
        benchmark::DoNotOptimize(roi);
    };
    for (int32_t n = 0; n < kWarmUpDabs; n += kBatch) batch();
    for (auto _ : state) batch();
    report(state, size);
    mypaint_surface_unref(surface);
}
#endif

// memcpy of a dab square of Pixel64 rows between two canvas-sized buffers (one thread).
void BM_MemcpySquare(benchmark::State &state) {
    const int32_t size = int32_t(state.range(0));
    std::vector<uint64_t> from(size_t(kCanvasSide) * kCanvasSide, 0x1234), to(size_t(kCanvasSide) * kCanvasSide);
    uint32_t s = 12345;
    for (auto _ : state) {
        for (int32_t n = 0; n < kBatch; ++n) {
            s = s * 1664525u + 1013904223u;
            const int32_t x = int32_t((s >> 8) % (kCanvasSide - size));
            s = s * 1664525u + 1013904223u;
            const int32_t y = int32_t((s >> 8) % (kCanvasSide - size));
            for (int32_t r = 0; r < size; ++r)
                std::memcpy(&to[size_t(y + r) * kCanvasSide + x], &from[size_t(y + r) * kCanvasSide + x],
                            size_t(size) * 8);
        }
        benchmark::DoNotOptimize(to.data());
    }
    report(state, size);
    state.counters.erase("threads");
}

void sizesAndThreads(benchmark::internal::Benchmark *b) {
    for (int64_t threads : {1, 4, 0})
        for (int64_t size : {16, 32, 64, 128}) b->Args({size, threads});
    b->ArgNames({"size", "threads"});
}
}  // namespace

BENCHMARK(BM_DabPlain)->Apply(sizesAndThreads)->UseRealTime();
BENCHMARK(BM_DabPlainBatch)->Apply(sizesAndThreads)->UseRealTime();
BENCHMARK(BM_DabStrokeBatch)->Apply(sizesAndThreads)->UseRealTime();
#if defined(POLLUX_BENCH_WITH_MYPAINT)
BENCHMARK(BM_MyPaintPlain)->Apply(sizesAndThreads)->UseRealTime();
#endif
BENCHMARK(BM_DabSmudge)->Apply(sizesAndThreads)->UseRealTime();
BENCHMARK(BM_MemcpySquare)->Arg(16)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK_MAIN();
