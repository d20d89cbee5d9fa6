// The one way the engine runs row loops in parallel: a static schedule over rows, each iteration
// writing only its own output row, with the barrier at the end of the loop. Results never depend
// on the thread count.
//
// An exception cannot leave an OpenMP region (the process would end), so row bodies are noexcept
// and allocate nothing: whatever a worker needs is made before the region, by
// forEachRowWithScratch.
#pragma once
#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

// Loops over an area above this many pixels fan out (layer transfers, alpha filters).
constexpr int64_t kParallelPixelThreshold = 1000;
// Square loops spanning more than this many rows fan out (dabs, blend-buffer mixing).
constexpr int32_t kParallelRowThreshold = 35;

inline bool aboveParallelPixelThreshold(int64_t width, int64_t height) {
    return width * height > kParallelPixelThreshold;
}

// For loops that size scratch of their own per worker before the region: how many workers there
// may be, and which one is running.
int32_t rowWorkerCount();
int32_t rowWorkerIndex();

// Each thread gets at least this many rows: waking a thread for fewer costs more than they take
// (a single row never fans out).
constexpr int32_t kMinRowsPerThread = 8;

// The number of threads a loop over [firstRow, endRow) uses (1 when it does not fan out).
inline int32_t rowLoopThreads(int32_t firstRow, int32_t endRow, bool inParallel,
                              int32_t minRowsPerThread = kMinRowsPerThread) {
    if (!inParallel) return 1;
    return std::max(1, std::min(rowWorkerCount(), (endRow - firstRow) / std::max(1, minRowsPerThread)));
}

template <class Body>
void forEachRowOnThreads(int32_t firstRow, int32_t endRow, int32_t threads, Body &&body) {
    static_assert(std::is_nothrow_invocable_v<Body &, int32_t>, "row bodies must be noexcept");
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int32_t y = firstRow; y < endRow; ++y) body(y);
}

template <class Body>
void forEachRow(int32_t firstRow, int32_t endRow, bool inParallel, Body &&body) {
    forEachRowOnThreads(firstRow, endRow, rowLoopThreads(firstRow, endRow, inParallel), static_cast<Body &&>(body));
}

// Pixels each thread of a loop over short rows (dabs) gets at the least: waking a whole team for
// a few short rows costs more than it saves, and on a busy machine the loop waits for whichever
// thread the system runs last.
constexpr int32_t kMinPixelsPerThread = 4096;

// forEachRow over rows of `rowPixels` pixels each, with at least kMinPixelsPerThread pixels (and
// kMinRowsPerThread rows) for each thread.
template <class Body>
void forEachShortRow(int32_t firstRow, int32_t endRow, int32_t rowPixels, Body &&body) {
    const int32_t minRows = std::max(kMinRowsPerThread, kMinPixelsPerThread / std::max(1, rowPixels));
    forEachRowOnThreads(firstRow, endRow, rowLoopThreads(firstRow, endRow, true, minRows), static_cast<Body &&>(body));
}

template <class Body>
void forEachRow(int32_t rows, bool inParallel, Body &&body) {
    forEachRow(0, rows, inParallel, static_cast<Body &&>(body));
}

// Per-worker scratch: makeScratch() runs once per worker before the loop (it may allocate and
// throw, outside the region); body(y, scratch) gets the calling worker's own. A worker keeps its
// scratch across its rows, which run in increasing order.
template <class MakeScratch, class Body>
void forEachRowWithScratch(int32_t firstRow, int32_t endRow, bool inParallel, MakeScratch &&makeScratch, Body &&body) {
    using Scratch = std::invoke_result_t<MakeScratch &>;
    static_assert(std::is_nothrow_invocable_v<Body &, int32_t, Scratch &>, "row bodies must be noexcept");
    const int32_t threads = rowLoopThreads(firstRow, endRow, inParallel);
    std::vector<Scratch> scratch;
    scratch.reserve(size_t(threads));
    for (int32_t i = 0; i < threads; ++i) scratch.push_back(makeScratch());
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int32_t y = firstRow; y < endRow; ++y) body(y, scratch[size_t(threads > 1 ? rowWorkerIndex() : 0)]);
}
