// Resampling and box blur of a 4096 x 4096 RGBA picture, against ImageMagick's MagickWand on the
// same picture at the same thread count (its thread resource set to ours). Compare the times of
// each pair in one run: pollux / ImageMagick is the ratio of interest. Built with libvips
// (POLLUX_BENCH_WITH_VIPS), the same cases also run through vips at the same thread count, with its
// operation cache off and every pixel written to memory inside the timed region.
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/own_filters.h"
#include "painting_picture.h"
#include "peer_cases.h"
#include "platform/resample.h"
#include "platform/resample_wide.h"
#include "pollux.h"

namespace {

constexpr int32_t kSide = 4096;

const std::vector<uint8_t> &picture() {
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(kSide) * kSide * 4);
        fillGradientPicture(p.data(), kSide);
        return p;
    }();
    return pixels;
}

void setThreads(int threads) { peers::setThreads(threads > 0 ? threads : omp_get_num_procs()); }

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

// The same with the wide (AVX2) kernels switched off: the four-lane kernels they stand in for.
void BM_PolluxLanczos3FourLane(benchmark::State &state) {
    const bool before = platform::resample_wide::enable(false);
    BM_PolluxLanczos3(state);
    platform::resample_wide::enable(before);
}

// The whole layer path of PLX_IPLResize on one 4096 x 4096 layer: the layer read as RGBA32, the
// resize, and the new layer written from the result (the layer is put back between iterations,
// outside the timing).
void BM_PolluxLayerResize(benchmark::State &state) {
    setThreads(int(state.range(1)));
    const int32_t side = scaled(state.range(0) / 10.0);
    PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
    for (auto _ : state) {
        state.PauseTiming();
        PLX_DeleteLayer(1);
        PLX_CreateLayer(1, kSide, kSide);
        PLX_LoadRGBA32Layer(picture().data(), kSide * 4, 1, 0, 0, kSide, kSide, 0);
        state.ResumeTiming();
        PLX_IPLResize(side, side, "Lanczos3");
    }
    PLX_DeleteImage();
}

void BM_MagickLanczos(benchmark::State &state) {
    const double scale = state.range(0) / 10.0;
    setThreads(int(state.range(1)));
    const int32_t side = scaled(scale);
    std::vector<uint8_t> target(size_t(side) * side * 4);
    peers::magickCase(state, picture().data(), kSide, target.data(), side,
                      [=](MagickWand *w) { MagickResizeImage(w, size_t(side), size_t(side), LanczosFilter, 1.0); });
}

// "Box Blur" at radius 3, three passes each way. One pass of a box of width 2R + 1 has variance
// ((2R + 1)^2 - 1) / 12 = R (R + 1) / 3, so three passes match a Gaussian of sigma sqrt(R (R + 1)):
// 3.46 at R = 3. The Gaussian blurs below use that sigma.
constexpr int32_t kBoxRadius = 3;
const double kMatchingSigma = std::sqrt(double(kBoxRadius) * (kBoxRadius + 1));

void BM_PolluxBoxBlur(benchmark::State &state) {
    setThreads(int(state.range(0)));
    std::vector<uint8_t> source = picture(), destination(source.size());
    ownfilters::FilterControls controls;
    controls.sliders[0] = 20;  // radius int(0.02 x 100 + 1) = kBoxRadius
    for (auto _ : state) {
        ownfilters::runOnBuffers(source.data(), destination.data(), kSide, kSide, "Box Blur", controls);
        benchmark::DoNotOptimize(destination.data());
    }
}

void BM_MagickGaussianBlur(benchmark::State &state) {
    setThreads(int(state.range(0)));
    std::vector<uint8_t> target(picture().size());
    peers::magickCase(state, picture().data(), kSide, target.data(), kSide,
                      [](MagickWand *w) { MagickGaussianBlurImage(w, 0.0, kMatchingSigma); });
}

#if defined(POLLUX_BENCH_WITH_VIPS)
// The picture as a vips image over the same bytes (no copy).
VipsImage *vipsOfPicture() {
    return vips_image_new_from_memory(picture().data(), picture().size(), kSide, kSide, 4, VIPS_FORMAT_UCHAR);
}

// Computes every pixel of `result` into `target` (side x side RGBA, allocated once like pollux's
// target) and drops the pipeline. False when vips fails or the size is not the expected one.
bool vipsWriteTo(VipsImage *result, std::vector<uint8_t> &target, int32_t side) {
    bool done = vips_image_get_width(result) == side && vips_image_get_height(result) == side &&
                vips_image_get_bands(result) == 4 && vips_image_get_format(result) == VIPS_FORMAT_UCHAR;
    if (done) {
        VipsImage *memory = vips_image_new_from_memory(target.data(), target.size(), side, side, 4, VIPS_FORMAT_UCHAR);
        done = memory != nullptr && vips_image_write(result, memory) == 0;
        if (memory) g_object_unref(memory);
    }
    g_object_unref(result);
    return done;
}

// vips_resize with the Lanczos3 kernel. Shrinking by 2 is a plain Lanczos3 reduce (the default
// gap of 2 leaves out the box pre-shrink); enlarging goes through vips_affine with its bicubic
// interpolator, whatever the kernel. vips does not weight colour by alpha, pollux does.
void BM_VipsLanczos3(benchmark::State &state) {
    const double scale = state.range(0) / 10.0;
    setThreads(int(state.range(1)));
    const int32_t side = scaled(scale);
    VipsImage *source = vipsOfPicture();
    std::vector<uint8_t> target(size_t(side) * side * 4);
    for (auto _ : state) {
        VipsImage *result = nullptr;
        if (vips_resize(source, &result, scale, "kernel", VIPS_KERNEL_LANCZOS3, NULL) != 0 ||
            !vipsWriteTo(result, target, side)) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        benchmark::DoNotOptimize(target.data());
    }
    g_object_unref(source);
}

// The same resize with colour weighted by alpha, as pollux does: premultiply, reduce, unpremultiply
// and back to 8 bits (vips works in float between the two ends).
void BM_VipsLanczos3Premultiplied(benchmark::State &state) {
    const double scale = state.range(0) / 10.0;
    setThreads(int(state.range(1)));
    const int32_t side = scaled(scale);
    VipsImage *source = vipsOfPicture();
    std::vector<uint8_t> target(size_t(side) * side * 4);
    for (auto _ : state) {
        VipsImage *premultiplied = nullptr, *resized = nullptr, *straight = nullptr, *result = nullptr;
        bool ok = vips_premultiply(source, &premultiplied, NULL) == 0 &&
                  vips_resize(premultiplied, &resized, scale, "kernel", VIPS_KERNEL_LANCZOS3, NULL) == 0 &&
                  vips_unpremultiply(resized, &straight, NULL) == 0 &&
                  vips_cast(straight, &result, VIPS_FORMAT_UCHAR, NULL) == 0;
        for (VipsImage *step : {premultiplied, resized, straight})
            if (step) g_object_unref(step);
        if (!ok || !vipsWriteTo(result, target, side)) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        benchmark::DoNotOptimize(target.data());
    }
    g_object_unref(source);
}

// vips_gaussblur at the sigma of the box blur above (its default min_ampl of 0.2 gives a 13-tap
// mask, radius 6), integer precision as vips picks for 8-bit pictures.
void BM_VipsGaussianBlur(benchmark::State &state) {
    setThreads(int(state.range(0)));
    VipsImage *source = vipsOfPicture();
    std::vector<uint8_t> target(picture().size());
    for (auto _ : state) {
        VipsImage *result = nullptr;
        if (vips_gaussblur(source, &result, kMatchingSigma, NULL) != 0 || !vipsWriteTo(result, target, kSide)) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        benchmark::DoNotOptimize(target.data());
    }
    g_object_unref(source);
}
#endif

}  // namespace

// Arguments: scale x 10, threads (0: every core).
void resizeArgs(benchmark::internal::Benchmark *b) {
    for (const int64_t scale : {5, 15})
        for (const int64_t threads : {1, 4, 0}) b->Args({scale, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_PolluxLanczos3)->Apply(resizeArgs);
BENCHMARK(BM_PolluxLanczos3FourLane)->Apply(resizeArgs);
BENCHMARK(BM_PolluxLayerResize)->Apply(resizeArgs);
BENCHMARK(BM_MagickLanczos)->Apply(resizeArgs);
#if defined(POLLUX_BENCH_WITH_VIPS)
BENCHMARK(BM_VipsLanczos3)->Apply(resizeArgs);
BENCHMARK(BM_VipsLanczos3Premultiplied)->Apply(resizeArgs);
#endif
BENCHMARK(BM_PolluxBoxBlur)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickGaussianBlur)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
#if defined(POLLUX_BENCH_WITH_VIPS)
BENCHMARK(BM_VipsGaussianBlur)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

int main(int argc, char **argv) {
    MagickWandGenesis();
#if defined(POLLUX_BENCH_WITH_VIPS)
    if (VIPS_INIT(argv[0]) != 0) return 1;
    vips_cache_set_max(0);  // every iteration computes its pixels anew
#endif
    picture();  // made once, before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#if defined(POLLUX_BENCH_WITH_VIPS)
    vips_shutdown();
#endif
    MagickWandTerminus();
    return 0;
}
