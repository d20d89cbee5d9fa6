// Platform filters on a 4096 x 4096 RGBA picture against libvips and ImageMagick in the same run
// and at the same thread count: Gaussian blur (sigma 5), median (radius 2, a 5 x 5 window) and the
// spin transform against ImageMagick's swirl. Compare each pair's times in one run; pollux / vips
// and pollux / ImageMagick are the ratios of interest. Every competitor writes its result into an
// 8-bit RGBA buffer inside the timed region, as pollux does.
#include <cstdint>
#include <vector>

#include "painting_picture.h"
#include "peer_cases.h"

#include "platform/filters/blur.h"
#include "platform/filters/rank.h"
#include "platform/filters/transforms.h"
#include "support/heap.h"

namespace {

namespace pf = platform::filters;

constexpr int32_t kSide = 4096;
constexpr double kSigma = 5.0;
constexpr int32_t kMedianRadius = 2;
constexpr double kSpinDegrees = 120.0;

// Pictures live in engine heap blocks (with the engine's huge-page advice), as the work buffers do.
struct Block {
    HeapArray<uint8_t> bytes = allocateArray<uint8_t>(size_t(kSide) * kSide * 4);
    uint8_t *data() const { return bytes.get(); }
    size_t size() const { return size_t(kSide) * kSide * 4; }
};

const Block &picture() {
    static const Block pixels = [] {
        Block p;
        fillGradientPicture(p.data(), kSide);
        return p;
    }();
    return pixels;
}

pf::ConstPicture source() { return pf::ConstPicture(picture().data(), kSide, kSide, size_t(kSide) * 4, 4); }
pf::Picture viewOf(const Block &bytes) { return pf::Picture{bytes.data(), kSide, kSide, size_t(kSide) * 4, 4}; }

void setThreads(int threads) { peers::setThreads(threads); }

void BM_PolluxGaussian(benchmark::State &state) {
    setThreads(int(state.range(0)));
    Block target;
    for (auto _ : state) {
        if (!pf::gaussianBlur(source(), viewOf(target), kSigma)) state.SkipWithError("gaussianBlur refused");
        benchmark::DoNotOptimize(target.data());
    }
}

void BM_PolluxMedian(benchmark::State &state) {
    setThreads(int(state.range(0)));
    Block target;
    for (auto _ : state) {
        if (!pf::medianFilter(source(), viewOf(target), kMedianRadius)) state.SkipWithError("medianFilter refused");
        benchmark::DoNotOptimize(target.data());
    }
}

// The spin reaches the picture's half side, like ImageMagick's swirl.
void BM_PolluxSpin(benchmark::State &state) {
    setThreads(int(state.range(0)));
    Block target;
    pf::TransformChain chain;
    chain.addSpin(kSpinDegrees, kSide / 2.0, (kSide - 1) / 2.0, (kSide - 1) / 2.0);
    for (auto _ : state) {
        if (!chain.process(source(), viewOf(target), 0, true)) state.SkipWithError("spin refused");
        benchmark::DoNotOptimize(target.data());
    }
}

template <class Op>
void magickCase(benchmark::State &state, Op op) {
    setThreads(int(state.range(0)));
    Block target;
    peers::magickCase(state, picture().data(), kSide, target.data(), kSide, op);
}

void BM_MagickGaussian(benchmark::State &state) {
    magickCase(state, [](MagickWand *w) { MagickGaussianBlurImage(w, 0.0, kSigma); });
}
void BM_MagickMedian(benchmark::State &state) {
    const size_t window = 2 * kMedianRadius + 1;
    magickCase(state, [=](MagickWand *w) { MagickStatisticImage(w, MedianStatistic, window, window); });
}
void BM_MagickSwirl(benchmark::State &state) {
    magickCase(state, [](MagickWand *w) { MagickSwirlImage(w, kSpinDegrees); });
}

#if defined(POLLUX_BENCH_WITH_VIPS)
template <class Op>
void vipsCase(benchmark::State &state, Op op) {
    setThreads(int(state.range(0)));
    Block target;
    peers::vipsCase(state, picture().data(), kSide, target.data(), op);
}

// vips_gaussblur picks integer precision for 8-bit pictures (min_ampl 0.2: a shorter mask than
// OpenCV's 3 sigma).
void BM_VipsGaussian(benchmark::State &state) {
    vipsCase(state, [](VipsImage *in, VipsImage **out) { return vips_gaussblur(in, out, kSigma, NULL); });
}
void BM_VipsMedian(benchmark::State &state) {
    vipsCase(state, [](VipsImage *in, VipsImage **out) { return vips_median(in, out, 2 * kMedianRadius + 1, NULL); });
}
#endif

}  // namespace

BENCHMARK(BM_PolluxGaussian)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickGaussian)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
#if defined(POLLUX_BENCH_WITH_VIPS)
BENCHMARK(BM_VipsGaussian)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_PolluxMedian)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickMedian)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
#if defined(POLLUX_BENCH_WITH_VIPS)
BENCHMARK(BM_VipsMedian)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_PolluxSpin)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickSwirl)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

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
