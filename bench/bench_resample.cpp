// Resampling and box blur of a 4096 x 4096 RGBA picture, against ImageMagick's MagickWand on the
// same picture at the same thread count (its thread resource set to ours). Compare the times of
// each pair in one run: pollux / ImageMagick is the ratio of interest.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <wand/MagickWand.h>

#include <cstdint>
#include <vector>

#include "imaging/own_filters.h"
#include "platform/resample.h"

namespace {

constexpr int32_t kSide = 4096;

const std::vector<uint8_t> &picture() {
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(kSide) * kSide * 4);
        uint32_t seed = 1;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                uint8_t *q = &p[(size_t(y) * kSide + x) * 4];
                seed = seed * 214013u + 2531011u;
                // Smooth gradients with a little noise, and some transparency.
                q[0] = uint8_t(x >> 4), q[1] = uint8_t(y >> 4), q[2] = uint8_t((x + y) >> 5) ^ uint8_t(seed >> 28);
                q[3] = uint8_t(x < kSide / 8 ? 0 : 255);
            }
        return p;
    }();
    return pixels;
}

void setThreads(int threads) {
    omp_set_num_threads(threads);
    MagickSetResourceLimit(ThreadResource, MagickSizeType(threads));
}

int32_t scaled(double scale) { return int32_t(kSide * scale); }

void BM_PolluxLanczos3(benchmark::State &state) {
    const double scale = state.range(0) / 10.0;
    setThreads(int(state.range(1)));
    const int32_t side = scaled(scale);
    std::vector<uint8_t> target(size_t(side) * side * 4);
    for (auto _ : state) {
        platform::resizeImage(picture().data(), kSide, kSide, size_t(kSide) * 4, target.data(), side, side,
                              size_t(side) * 4, 4, platform::kResampleLanczos3);
        benchmark::DoNotOptimize(target.data());
    }
}

MagickWand *wandOfPicture() {
    MagickWand *wand = NewMagickWand();
    MagickConstituteImage(wand, kSide, kSide, "RGBA", CharPixel, picture().data());
    return wand;
}

void BM_MagickLanczos(benchmark::State &state) {
    const double scale = state.range(0) / 10.0;
    setThreads(int(state.range(1)));
    const int32_t side = scaled(scale);
    MagickWand *source = wandOfPicture();
    std::vector<uint8_t> target(size_t(side) * side * 4);
    for (auto _ : state) {
        state.PauseTiming();
        MagickWand *wand = CloneMagickWand(source);
        state.ResumeTiming();
        MagickResizeImage(wand, size_t(side), size_t(side), LanczosFilter, 1.0);
        // Getting the pixels out belongs to the work: pollux writes 8-bit RGBA directly.
        MagickExportImagePixels(wand, 0, 0, size_t(side), size_t(side), "RGBA", CharPixel, target.data());
        state.PauseTiming();
        DestroyMagickWand(wand);
        state.ResumeTiming();
    }
    DestroyMagickWand(source);
}

// "Box Blur" at radius 3 (three passes each way: about a Gaussian of sigma 3.5).
void BM_PolluxBoxBlur(benchmark::State &state) {
    setThreads(int(state.range(0)));
    std::vector<uint8_t> source = picture(), destination(source.size());
    ownfilters::FilterControls controls;
    controls.sliders[0] = 20;  // radius int(0.02 x 100 + 1) = 3
    for (auto _ : state) {
        ownfilters::runOnBuffers(source.data(), destination.data(), kSide, kSide, "Box Blur", controls);
        benchmark::DoNotOptimize(destination.data());
    }
}

void BM_MagickGaussianBlur(benchmark::State &state) {
    setThreads(int(state.range(0)));
    MagickWand *source = wandOfPicture();
    std::vector<uint8_t> target(picture().size());
    for (auto _ : state) {
        state.PauseTiming();
        MagickWand *wand = CloneMagickWand(source);
        state.ResumeTiming();
        MagickGaussianBlurImage(wand, 0.0, 3.46);
        MagickExportImagePixels(wand, 0, 0, kSide, kSide, "RGBA", CharPixel, target.data());
        state.PauseTiming();
        DestroyMagickWand(wand);
        state.ResumeTiming();
    }
    DestroyMagickWand(source);
}

}  // namespace

// Arguments: scale x 10, threads.
BENCHMARK(BM_PolluxLanczos3)->Args({5, 1})->Args({5, 4})->Args({15, 1})->Args({15, 4})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickLanczos)->Args({5, 1})->Args({5, 4})->Args({15, 1})->Args({15, 4})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PolluxBoxBlur)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickGaussianBlur)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    MagickWandGenesis();
    picture();  // made once, before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MagickWandTerminus();
    return 0;
}
