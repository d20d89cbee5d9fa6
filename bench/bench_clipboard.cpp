// Copy and paste of a 4096 x 4096 layer through the X clipboard beside xclip moving the same PNG
// between two of its own processes, in the same run, on a private Xvfb. Also the clipboard's PNG
// encoding beside the file writer's (libpng at its default level) on the same picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "../tests/support/xvfb_server.h"
#include "engine/engine_state.h"
#include "platform/clipboard.h"
#include "platform/clipboard_formats.h"
#include "platform/codecs/codec.h"
#include "pollux.h"

using namespace desktop_test;

namespace {
constexpr int32_t kSide = 4096;

// A painting-like layer: soft gradients with brush-sized blotches and a little grain.
std::vector<uint8_t> paintingPicture() {
    // Four bytes a pixel, rows packed without padding: 4096 x 4096 x 4 = 67,108,864 bytes.
    std::vector<uint8_t> p(size_t(kSide) * kSide * 4);
    // The fixed seed and one draw a pixel in row order give the same grain, and so the same PNG
    // size, on every run.
    std::mt19937 random(3);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            uint8_t *q = &p[(size_t(y) * kSide + x) * 4];
            // Integer division keeps this constant over cells 97 wide and 83 high, with values 0
            // to 63: the pixel (100, 90) lies in cell (1, 1) and gets 31 + 17 = 48.
            const int32_t blotch = ((x / 97) * 31 + (y / 83) * 17) % 64;
            const int32_t grain = int32_t(random() & 3);
            // The sums may pass 255 and wrap in the cast: at the right edge 255 + 63 + 3 = 321 is
            // stored as 65.
            q[0] = uint8_t((x >> 4) + blotch + grain);
            q[1] = uint8_t((y >> 4) + grain);
            q[2] = uint8_t(((x + y) >> 5) + blotch);
            q[3] = 255;
        }
    return p;
}

// Holds what the benchmarks share. Members are built in the order they are declared, so the X
// server comes first and the picture exists before it is encoded to PNG; keep that order when
// adding members.
struct Session {
    XvfbServer server;
    std::vector<uint8_t> picture = paintingPicture();
    std::vector<uint8_t> png = platform::encodeFastPNG(picture.data(), kSide, kSide);
    std::string pngPath = "/tmp/plx_bench_clip_" + std::to_string(getpid()) + ".png";
    Session() {
        // xclip reads its PNG from this file, while the decode benchmark takes the same bytes from
        // memory.
        writeFileBytes(pngPath, png);
        PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
        PLX_CreateLayer(1, kSide, kSide);
        PLX_CreateLayer(2, kSide, kSide);
        PLX_SetLayer(2);
        PLX_LoadRGBA32(picture.data(), kSide * 4, 0);
    }
    // This body runs before the members are destroyed, so the clipboard owner is stopped while the
    // X server object still exists.
    ~Session() {
        platform::stopClipboardOwner();
        PLX_DeleteImage();
        std::remove(pngPath.c_str());
    }
};

// Ended at exit, which also ends its X server.
Session &session() {
    // Built at the first call. The benchmarks that use it call it ahead of their timed loop, which
    // keeps the painting and the encoding out of the times.
    static Session s;
    return s;
}

// One iteration is a full round trip, and a paste that does not return 1 ends the benchmark with
// an error instead of a time.
void BM_EngineCopyPasteLayer(benchmark::State &state) {
    Session &s = session();
    if (!s.server.running()) return state.SkipWithError("no Xvfb");
    for (auto _ : state) {
        PLX_ToClipboard(0);
        if (PLX_FromClipboard() != 1) return state.SkipWithError("paste failed");
    }
    state.counters["png_MB"] = double(s.png.size()) / 1e6;
    // Counts raw RGBA bytes, not PNG bytes, so the rates compare across the benchmarks. The cast
    // comes first to keep the product in 64 bits; 32 iterations would already reach 2^31.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

// Works on the image and display that session() sets up, so a benchmark that calls session() has
// to run earlier; BM_EngineCopyPasteLayer is registered first and does.
void BM_EngineCopyOnly(benchmark::State &state) {
    for (auto _ : state) PLX_ToClipboard(0);
}

void BM_EnginePasteOnly(benchmark::State &state) {
    // One untimed copy serves all the timed pastes. As in the copy benchmark, session() must have
    // been called before.
    PLX_ToClipboard(0);
    for (auto _ : state) PLX_FromClipboard();
}

void BM_XclipMovesTheSamePng(benchmark::State &state) {
    Session &s = session();
    if (!s.server.running()) return state.SkipWithError("no Xvfb");
    // With the engine still owning the clipboard, the ownership check below could pass before
    // xclip has taken the selection.
    platform::stopClipboardOwner();
    const std::string out = s.pngPath + ".out";
    for (auto _ : state) {
        // "-loops 1" makes xclip exit after serving one request, and "-quiet" keeps it in the
        // foreground, so this pid is the owner itself and can be waited for. Starting both
        // processes is part of the time.
        const pid_t owner = spawnProcess(
            {"xclip", "-quiet", "-loops", "1", "-selection", "clipboard", "-t", "image/png", "-i", s.pngPath});
        // The reader starts once the owner holds the selection, as a paste after a copy does.
        eventually([] {
            // Each try opens its own connection and closes it again; a display that cannot be
            // opened counts as not owned yet.
            Display *d = XOpenDisplay(nullptr);
            const bool owned = d && XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False)) != 0;
            if (d) XCloseDisplay(d);
            return owned;
        });
        runTool({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}, out.c_str());
        int status;
        // Reaps the owner, so the next iteration does not mistake it for the new one.
        waitpid(owner, &status, 0);
    }
    std::remove(out.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_ClipboardPngEncode(benchmark::State &state) {
    Session &s = session();
    for (auto _ : state) benchmark::DoNotOptimize(platform::encodeFastPNG(s.picture.data(), kSide, kSide));
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_ClipboardBitmapEncode(benchmark::State &state) {
    Session &s = session();
    for (auto _ : state) benchmark::DoNotOptimize(platform::encodeDIB32(s.picture.data(), kSide, kSide));
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_ClipboardPngDecode(benchmark::State &state) {
    Session &s = session();
    for (auto _ : state) {
        // A fresh picture each time, so the decoder cannot reuse the pixels of the iteration
        // before.
        codec::Picture out;
        benchmark::DoNotOptimize(platform::decodeFastPNG(s.png.data(), s.png.size(), out));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_FilePngEncodeDefaultLevel(benchmark::State &state) {
    Session &s = session();
    for (auto _ : state) {
        char *buffer = nullptr;
        size_t size = 0;
        // Writes to memory, which leaves the disk out of the time. The buffer is complete only
        // after fclose, and is then ours to free.
        FILE *f = open_memstream(&buffer, &size);
        codec::writePNG(f, s.picture.data(), kSide, kSide, codec::PngOptions{});
        std::fclose(f);
        std::free(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
}  // namespace

// Wall time, because work done in other processes, such as xclip, would not show in this process's
// CPU time.
BENCHMARK(BM_EngineCopyPasteLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_EngineCopyOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_EnginePasteOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_XclipMovesTheSamePng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_ClipboardPngEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_ClipboardBitmapEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_ClipboardPngDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_FilePngEncodeDefaultLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();
