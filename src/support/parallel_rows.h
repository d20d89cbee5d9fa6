// The one way the engine runs row loops in parallel: a static schedule over rows, each iteration
// writing only its own output row, with the barrier at the end of the loop. Results never depend
// on the thread count.
#pragma once
#include <algorithm>
#include <cstdint>

// Loops over an area above this many pixels fan out (layer transfers, alpha filters).
constexpr int64_t kParallelPixelThreshold = 1000;
// Square loops spanning more than this many rows fan out (dabs, blend-buffer mixing).
constexpr int32_t kParallelRowThreshold = 35;

inline bool aboveParallelPixelThreshold(int64_t width, int64_t height) {
    return width * height > kParallelPixelThreshold;
}

// Per-thread scratch for a row loop: size it with rowWorkerCount() before the loop and index it
// with rowWorkerIndex() inside the body.
int32_t rowWorkerCount();
int32_t rowWorkerIndex();

// Each thread gets at least this many rows: waking a thread for fewer costs more than they take
// (a single row never fans out).
constexpr int32_t kMinRowsPerThread = 8;

template <class Body>
void forEachRow(int32_t firstRow, int32_t endRow, bool inParallel, Body &&body) {
    const int32_t threads = std::min(rowWorkerCount(), std::max(1, (endRow - firstRow) / kMinRowsPerThread));
    inParallel = inParallel && threads > 1;
#pragma omp parallel for schedule(static) num_threads(threads) if (inParallel)
    for (int32_t y = firstRow; y < endRow; ++y) body(y);
}

template <class Body>
void forEachRow(int32_t rows, bool inParallel, Body &&body) {
    forEachRow(0, rows, inParallel, static_cast<Body &&>(body));
}
