// Picture file throughput: JPEG writing and reading against a memcpy of the same bytes. PNG writing
// (the page writer, the line writer and the encoders beside them) is in bench_png.cpp.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/codecs/codec.h"

namespace {
// Runs one synthetic 4096 x 4096 picture through the JPEG encoder and decoder, with a plain copy
// as the yardstick. Every case counts raw RGB bytes, 50,331,648 an iteration, so the rates compare
// directly. The inputs sit in function statics or are prepared before the timed loop, so building
// them costs no measured time.
constexpr int32_t kSide = 4096;

std::vector<uint8_t> picture(int32_t channels) {
    std::vector<uint8_t> p(size_t(kSide) * kSide * channels);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            uint8_t *q = &p[(size_t(y) * kSide + x) * channels];
            // With x and y at most 4095, the shift by 4 spans 0 to 255 and the shift by 5 spans 0
            // to 127, so no channel wraps.
            q[0] = uint8_t(x >> 4), q[1] = uint8_t(y >> 4), q[2] = uint8_t((x ^ y) >> 5);
            if (channels == 4) q[3] = uint8_t(255 - (x >> 5));
        }
    return p;
}

void BM_MemcpyRGB(benchmark::State &state) {
    static const std::vector<uint8_t> rgb = picture(3);
    std::vector<uint8_t> copy(rgb.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), rgb.data(), rgb.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgb.size()));
}
BENCHMARK(BM_MemcpyRGB)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<uint8_t> encodedJpeg() {
    static std::vector<uint8_t> bytes;
    if (bytes.empty()) {
        const std::vector<uint8_t> rgb = picture(3);
        char *buffer = nullptr;
        size_t size = 0;
        FILE *f = open_memstream(&buffer, &size);
        codec::JpegOptions options;
        options.quality = 97;
        codec::writeJPEG(f, rgb.data(), kSide, kSide, options);
        // The stream must be closed before buffer and size are read, because open_memstream
        // settles them only on a flush or close. The buffer then belongs to the caller, hence the
        // free below.
        std::fclose(f);
        bytes.assign(buffer, buffer + size);
        std::free(buffer);
    }
    return bytes;
}

void BM_JpegWrite(benchmark::State &state) {
    static const std::vector<uint8_t> rgb = picture(3);
    codec::JpegOptions options;
    options.quality = 97;
    options.fullChroma = state.range(0) != 0;
    for (auto _ : state) {
        // Writing to /dev/null keeps the disk out of the figure, though opening and closing the
        // stream are timed.
        FILE *f = std::fopen("/dev/null", "wb");
        benchmark::DoNotOptimize(codec::writeJPEG(f, rgb.data(), kSide, kSide, options));
        std::fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgb.size()));
    state.SetLabel(options.fullChroma ? "full chroma (page writer)" : "4:2:0 (buffer writer)");
}
BENCHMARK(BM_JpegWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegRead(benchmark::State &state) {
    const std::vector<uint8_t> bytes = encodedJpeg();
    for (auto _ : state) {
        codec::Picture out;
        benchmark::DoNotOptimize(codec::decodeJPEG(bytes.data(), bytes.size(), out));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 3);
}
BENCHMARK(BM_JpegRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
