// Saving and undoing history regions beside memcpy of the same bytes in the same run. A save moves
// each pixel's 10 bytes (Pixel64 and mask level) twice: old contents into the record, new contents
// into the back buffers. An undo moves them three times, a redo three more. A record of the whole
// canvas trades blocks with the back buffers instead, so it copies once. BM_MemcpyLayer is the
// yardstick of the whole-canvas save: one thread copying the layer's pixels (W x H x 8 bytes)
// between two warm buffers. Counter faults/save: minor page faults a save takes (the record
// blocks come from a pool once the history is full).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

#include "history/undo_store.h"
#include "pollux.h"

namespace {
constexpr int32_t kCanvasSide = 4096;
constexpr int64_t kBytesPerPixel = 10;

struct Canvas {
    Canvas() {
        PLX_CreateImage(nullptr, kCanvasSide, kCanvasSide, 16, 0);
        PLX_CreateLayer(1, kCanvasSide, kCanvasSide);
        PLX_CreateLayer(2, kCanvasSide, kCanvasSide);
        PLX_SetLayer(2);
        PLX_SetUndoLevels(1);
        PLX_SetUndoMB(8192);
    }
    ~Canvas() { PLX_DeleteImage(); }
};

void markRegion(int32_t side) {
    if (side >= kCanvasSide) {
        PLX_InvalidateDirtyUndoCanvas();
        return;
    }
    const int32_t at = (kCanvasSide - side) / 2;
    widenDirtyRect(at, at, at + side - 1, at + side - 1);
}

int64_t regionBytes(int32_t side) { return int64_t(side) * side * kBytesPerPixel; }

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_SaveUndoBuffer(benchmark::State &state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    Canvas canvas;
    // The first saves fill the history; from then on each save drops the oldest record.
    for (int n = 0; n < 2; ++n) {
        markRegion(side);
        PLX_SaveUndoBuffer(1, 1);
    }
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        markRegion(side);
        PLX_SaveUndoBuffer(1, 1);
    }
    state.counters["faults/save"] = double(minorFaults() - faultsBefore) / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * 2 * regionBytes(side));
}

void BM_UndoRedo(benchmark::State &state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    Canvas canvas;
    markRegion(side);
    PLX_SaveUndoBuffer(1, 1);
    for (auto _ : state) {
        PLX_Undo();
        PLX_Redo();
    }
    state.SetBytesProcessed(state.iterations() * 6 * regionBytes(side));
}

// memcpy of `copies` times the region's bytes between two warm buffers.
void memcpyBaseline(benchmark::State &state, int copies) {
    const size_t bytes = static_cast<size_t>(regionBytes(static_cast<int32_t>(state.range(0))));
    auto *from = static_cast<uint8_t *>(std::malloc(bytes));
    auto *to = static_cast<uint8_t *>(std::malloc(bytes));
    std::memset(from, 1, bytes);
    std::memset(to, 2, bytes);
    for (auto _ : state) {
        for (int copy = 0; copy < copies; ++copy) {
            std::memcpy(to, from, bytes);
            benchmark::DoNotOptimize(to);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * copies * int64_t(bytes));
    std::free(from);
    std::free(to);
}
void BM_MemcpySaveBytes(benchmark::State &state) { memcpyBaseline(state, 2); }
// One copy of the layer's pixels alone (8 bytes a pixel).
void BM_MemcpyLayer(benchmark::State &state) {
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(0)) * 8;
    auto *from = static_cast<uint8_t *>(std::malloc(bytes));
    auto *to = static_cast<uint8_t *>(std::malloc(bytes));
    std::memset(from, 1, bytes);
    std::memset(to, 2, bytes);
    for (auto _ : state) {
        std::memcpy(to, from, bytes);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
    std::free(from);
    std::free(to);
}
void BM_MemcpyUndoRedoBytes(benchmark::State &state) { memcpyBaseline(state, 6); }
}  // namespace

BENCHMARK(BM_SaveUndoBuffer)->Arg(kCanvasSide)->Arg(256)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MemcpySaveBytes)->Arg(kCanvasSide)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyLayer)->Arg(kCanvasSide)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UndoRedo)->Arg(kCanvasSide)->Arg(256)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MemcpyUndoRedoBytes)->Arg(kCanvasSide)->Arg(256)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
