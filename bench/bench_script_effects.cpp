// Numbered script effects on a 2048 x 2048 BGRA picture, each against copying the picture's bytes
// (memcpy, the floor) in the same run; the twirl also against ImageMagick's swirl of the same
// picture at the same thread count. Ratios of interest: effect / memcpy and twirl / swirl.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <wand/MagickWand.h>

#include <cstring>
#include <vector>

#include "platform/script_effects.h"

namespace {

// Times numbered effects on one synthetic picture that is shared by every case and never written
// to. Each effect case only supplies a number and index/value pairs; runEffect copies the picture
// into its own buffer, sets up that single effect and runs it in place. The plain copy and the
// ImageMagick case read the same picture, so the times can be set side by side.
constexpr int32_t kSide = 2048;

// Built on the first call and kept for the whole run. Each case first calls it to size its buffer,
// before its timed loop, so building it is not measured.
const std::vector<uint8_t> &picture() {
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(kSide) * kSide * 4);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                uint8_t *q = &p[(size_t(y) * kSide + x) * 4];
                // The first two channels are ramps that reach 255 at 2047 (2047 >> 3). The third
                // is a pattern of 32-pixel cells whose product wraps at 256: cells 7 and 0 give 7
                // * 40 = 280, stored as 24. Alpha is opaque throughout.
                q[0] = uint8_t(x >> 3), q[1] = uint8_t(y >> 3), q[2] = uint8_t(((x >> 5) ^ (y >> 5)) * 40), q[3] = 255;
            }
        return p;
    }();
    return pixels;
}

void BM_Memcpy(benchmark::State &state) {
    std::vector<uint8_t> work(picture().size());
    for (auto _ : state) {
        std::memcpy(work.data(), picture().data(), work.size());
        benchmark::DoNotOptimize(work.data());
    }
}

void runEffect(benchmark::State &state, int32_t number, std::vector<std::pair<int32_t, double>> values) {
    omp_set_num_threads(int(state.range(0)));
    std::vector<uint8_t> work(picture().size());
    for (auto _ : state) {
        // The effect overwrites its input, so without this copy each iteration would process the
        // previous result. The copy is inside the timing, so an effect's time includes about one
        // BM_Memcpy.
        std::memcpy(work.data(), picture().data(), work.size());
        platform::beginScriptEffects();
        platform::addEffect(number, 1);
        for (const auto &[index, value] : values) platform::setEffectValue(0, index, value);
        platform::runEffectsOnPicture(work.data(), kSide, kSide);
        platform::endScriptEffects();
        benchmark::DoNotOptimize(work.data());
    }
}

void BM_Rotate(benchmark::State &state) { runEffect(state, 51, {{3, 30}, {4, 100}}); }
// Keep the 180 equal to the angle in BM_MagickSwirl, or the pair no longer compares.
void BM_Twirl(benchmark::State &state) { runEffect(state, 6, {{3, 180}, {4, 100}}); }
void BM_SineDistortion(benchmark::State &state) { runEffect(state, 13, {{3, 8}, {4, 50}}); }
void BM_Emboss(benchmark::State &state) { runEffect(state, 23, {{3, 60}, {4, 135}, {5, 45}}); }
void BM_Maximum5(benchmark::State &state) { runEffect(state, 25, {{3, 5}}); }
void BM_Plasma(benchmark::State &state) { runEffect(state, 5, {{3, 7}, {4, 12}, {13, 255}, {14, 255}, {15, 255}}); }
void BM_Perlin(benchmark::State &state) { runEffect(state, 11, {{3, 7}, {4, 12}, {13, 255}, {14, 255}, {15, 255}}); }
void BM_Lines200(benchmark::State &state) {
    runEffect(state, 1, {{3, 7}, {4, 12}, {5, 200}, {6, 30}, {13, 255}, {14, 255}, {15, 255}});
}

// ImageMagick's swirl of the same picture (a twirl of 180 degrees over the inscribed circle).
void BM_MagickSwirl(benchmark::State &state) {
    const int threads = int(state.range(0));
    MagickWandGenesis();
    MagickSetResourceLimit(ThreadResource, MagickSizeType(threads));
    std::vector<uint8_t> out(picture().size());
    for (auto _ : state) {
        // The wand is new each iteration, so import, export and destruction count in the swirl's
        // time.
        MagickWand *wand = NewMagickWand();
        MagickConstituteImage(wand, kSide, kSide, "BGRA", CharPixel, picture().data());
        MagickSwirlImage(wand, 180);
        MagickExportImagePixels(wand, 0, 0, kSide, kSide, "BGRA", CharPixel, out.data());
        DestroyMagickWand(wand);
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
// Arg is the thread count read by range(0). Wall time is used because the default CPU time covers
// only the main thread, not the OpenMP workers.
BENCHMARK(BM_Rotate)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Twirl)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickSwirl)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SineDistortion)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Emboss)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Maximum5)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plasma)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Perlin)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lines200)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
