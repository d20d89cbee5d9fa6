// Recording and document throughput: 100 frames of 1920 x 1080 as an uncompressed and as a
// Motion-JPEG AVI, and a 20-page PDF. Baselines in the same run: memcpy of the same frame bytes,
// and (where Debian's ffmpeg is installed; bench only, never linked) ffmpeg encoding the same
// frames to Motion-JPEG on one thread, fed through a pipe.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pollux.h"

namespace {
constexpr int32_t kW = 1920, kH = 1080, kFrames = 100;

// Frames that change a little from one to the next, like a recorded painting.
const std::vector<std::vector<uint8_t>> &frames() {
    // Filled at the first call and not changed afterwards, so the references handed out stay valid
    // until exit.
    static std::vector<std::vector<uint8_t>> all;
    if (all.empty()) {
        std::vector<uint8_t> base(size_t(kW) * kH * 3);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                uint8_t *p = &base[(size_t(y) * kW + x) * 3];
                // The casts wrap modulo 256. At x = 800, y = 160 the bytes are 100 + 10 = 110,
                // then 32, then (5600 ^ 480) >> 4 = 320, stored as 64.
                p[0] = uint8_t(x / 8 + y / 16), p[1] = uint8_t(y / 5), p[2] = uint8_t(((x * 7) ^ (y * 3)) >> 4);
            }
        // Four distinct frames, cycled, each with a painted band that moves.
        for (int f = 0; f < 4; ++f) {
            std::vector<uint8_t> frame = base;
            // Each band is 120 rows high and starts 150 below the one before: rows 200 to 319, 350
            // to 469, 500 to 619 and 650 to 769. Nothing checks the bounds, so kH must stay at 770
            // or more.
            for (int32_t y = 200 + f * 150; y < 320 + f * 150; ++y)
                for (int32_t x = 100; x < 1800; ++x) {
                    uint8_t *p = &frame[(size_t(y) * kW + x) * 3];
                    p[0] = uint8_t(200 - (x & 63)), p[1] = uint8_t(90 + (y & 31)), p[2] = 40;
                }
            all.push_back(std::move(frame));
        }
    }
    return all;
}

// Returns a path in a directory that the first call makes and later calls share; an empty name
// gives the directory with a trailing slash.
std::string scratch(const char *name) {
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/pollux-bench-export-XXXXXX";
        // mkdtemp writes the final name into the pattern itself, so on success the array holds the
        // path. On failure files go straight into /tmp.
        dir = mkdtemp(pattern) ? pattern : "/tmp";
    }
    return dir + "/" + name;
}

// The two AVI benchmarks share one image, made by whichever runs first; the flag keeps the second
// from creating it again.
void canvas() {
    static bool made = false;
    if (!made) PLX_CreateImage(nullptr, kW, kH, 16, 0);
    made = true;
}

// One whole recording, from setting the compression to deleting the file, all inside the caller's
// timed loop. The callers pass 0 for uncompressed and 1 for Motion-JPEG.
void record(int32_t compression) {
    const std::string p = scratch("bench.avi");
    PLX_SetAVICompression(compression, 90);
    PLX_CreateAVI(p.c_str(), 40);
    // Cycling through four frames means that no two neighbouring frames are equal.
    for (int i = 0; i < kFrames; ++i) PLX_WriteAVI_RGB24(frames()[size_t(i % 4)].data(), kW, kH);
    PLX_CloseAVI();
    std::remove(p.c_str());
}

void BM_MemcpyFrames(benchmark::State &state) {
    std::vector<uint8_t> target(size_t(kW) * kH * 3);
    for (auto _ : state)
        for (int i = 0; i < kFrames; ++i) {
            std::memcpy(target.data(), frames()[size_t(i % 4)].data(), target.size());
            // The target is never read, so without this the compiler could drop the copies.
            benchmark::DoNotOptimize(target.data());
        }
    // One iteration moves 100 x 6,220,800 = 622,080,000 bytes. Four would pass the 32-bit limit,
    // hence the 64-bit cast at the front of the product.
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kW * kH * 3);
}
BENCHMARK(BM_MemcpyFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AviUncompressed100Frames(benchmark::State &state) {
    canvas();
    for (auto _ : state) record(0);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kW * kH * 3);
}
BENCHMARK(BM_AviUncompressed100Frames)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AviMotionJpeg100Frames(benchmark::State &state) {
    canvas();
    for (auto _ : state) record(1);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kW * kH * 3);
}
BENCHMARK(BM_AviMotionJpeg100Frames)->Unit(benchmark::kMillisecond)->Iterations(2);

// ffmpeg's Motion-JPEG encoder on one thread, the same frames through a pipe (manual time: the
// whole run of the process, start-up included).
void BM_FfmpegMotionJpeg100Frames(benchmark::State &state) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    const std::string out = scratch("ffmpeg.avi");
    // Raw video has no header, so the pixel format and size given here must match the bytes
    // written to the pipe. "-threads 1" stands after the input and so applies to the encoder, and
    // "-y" lets the second iteration overwrite the first one's file.
    const std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s " + std::to_string(kW) +
                                "x" + std::to_string(kH) + " -r 25 -i - -threads 1 -c:v mjpeg -q:v 3 '" + out + "'";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FILE *pipe = popen(command.c_str(), "w");
        if (!pipe) {
            state.SkipWithError("ffmpeg did not start");
            return;
        }
        for (int i = 0; i < kFrames; ++i) std::fwrite(frames()[size_t(i % 4)].data(), 1, size_t(kW) * kH * 3, pipe);
        // Closing the pipe tells ffmpeg that its input has ended, and pclose then waits for it to
        // exit, so the clock is read only after the encoding is done.
        pclose(pipe);
        // UseManualTime in the registration makes this value the reported time, so each iteration
        // has to set it.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::remove(out.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kW * kH * 3);
}
BENCHMARK(BM_FfmpegMotionJpeg100Frames)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_Pdf20Pages(benchmark::State &state) {
    constexpr int32_t w = 1200, h = 900;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 7) >> 8);
    const std::string pdf = scratch("bench.pdf");
    for (auto _ : state) {
        // Writing and adding the page images is preparation; only PLX_I2PDF_MakePDF is timed.
        state.PauseTiming();
        PLX_I2PDF_Reset();
        for (int page = 0; page < 20; ++page) {
            // Even pages are JPEG and odd ones PNG, ten of each, so both kinds of input weigh on
            // the time.
            const bool jpeg = page % 2 == 0;
            const std::string p = scratch(("page" + std::to_string(page) + (jpeg ? ".jpg" : ".png")).c_str());
            PLX_WriteToFileRGB24(rgb.data(), w, h, p.c_str(), jpeg ? ".jpg" : ".png", 96);
            PLX_I2PDF_AddImage(p.c_str());
        }
        state.ResumeTiming();
        if (!PLX_I2PDF_MakePDF(pdf.c_str())) state.SkipWithError("the PDF was not made");
    }
    std::remove(pdf.c_str());
}
BENCHMARK(BM_Pdf20Pages)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

// Written out in place of BENCHMARK_MAIN so that the scratch directory can be dealt with after the
// last benchmark.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The substr cuts the trailing slash off the directory's path. If no benchmark asked for a
    // scratch file, the first call here makes the directory.
    rmdir(scratch("").substr(0, scratch("").size() - 1).c_str());
    return 0;
}
