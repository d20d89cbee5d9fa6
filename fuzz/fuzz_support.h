// What every fuzz target shares: one small canvas set up once, a cap on the pictures the decoders
// accept, the input handed to the path-taking readers as a file in memory, and a hard stop for a
// broken property (so the fuzzer records the input like a crash).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {

constexpr int32_t kCanvasWidth = 64;
constexpr int32_t kCanvasHeight = 48;
constexpr int32_t kMaxBrushSize = 48;
// Decoders refuse pictures above four megapixels while fuzzing (16 MiB as RGBA): hostile headers
// then find faults instead of spending seconds on a legal but huge picture.
constexpr int64_t kPictureAreaCap = int64_t(1) << 22;

// Starts the engine once per process: a 64 x 48 canvas, slot 1 white, slot 2 transparent and
// current, slot 3 a smaller 17 x 9 layer, the mask plane, one thread, the picture cap.
void startEngine();

// The input as a file the readers open by path. The bytes live in a memory file; nothing is
// written to disk. One file serves the whole process and is rewritten for every input.
const char *inputAsFile(const uint8_t *data, size_t size);

// A broken property: report it and abort, so that the fuzzer keeps the input.
[[noreturn]] inline void fail(const char *what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}
inline void require(bool ok, const char *what) {
    if (!ok) fail(what);
}

// A cheap hash of the input for choosing among variants (the same input always takes the same path).
inline uint32_t choose(const uint8_t *data, size_t size) {
    uint32_t h = 2166136261u ^ uint32_t(size);
    for (size_t i = 0; i < size && i < 64; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

}  // namespace fuzzing
