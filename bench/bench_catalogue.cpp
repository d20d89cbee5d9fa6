// The filter menu on a 2048 x 2048 layer: the time of every entry (PLX_IPLImageProcess at the
// default controls: variant 1, sliders 500, styles and flags 0), and in the same run four entries
// against the matching libvips or ImageMagick operation on the same picture at the same thread
// count ("Gaussian Blur" against vips_gaussblur and MagickGaussianBlurImage at sigma 10, "Median"
// against vips_median and MagickStatisticImage over 11 x 11, "Unsharp Mask" against
// MagickUnsharpMaskImage, "Motion Blur" against MagickMotionBlurImage over 10 pixels). Every
// competitor writes its 8-bit RGBA result to memory inside the timed region; the entries also
// read the layer and write it back through the selection, as a host sees them. Each entry runs
// once on a fresh copy of the picture (the slowest take tens of seconds); the peers three times.
//   bench_catalogue [--threads=N] [benchmark options]   (N: the engine's default when left out)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/filter_catalogue.h"
#include "engine/engine_state.h"
#include "peer_cases.h"
#include "pollux.h"

namespace {

constexpr int32_t kSide = 2048;
int gThreads = 0;

const std::vector<uint8_t> &picture() {
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(kSide) * kSide * 4);
        uint32_t seed = 1;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                uint8_t *q = &p[(size_t(y) * kSide + x) * 4];
                seed = seed * 214013u + 2531011u;
                q[0] = uint8_t(x >> 3), q[1] = uint8_t(y >> 3), q[2] = uint8_t((x + y) >> 4) ^ uint8_t(seed >> 28);
                q[3] = uint8_t(x < kSide / 8 ? 0 : x < kSide / 4 ? (x - kSide / 8) : 255);
            }
        return p;
    }();
    return pixels;
}

void setThreads() { peers::setThreads(gThreads); }

// The canvas: the background and the picture as the current layer, every work buffer there.
void makeCanvas() {
    PLX_CreateImage(nullptr, kSide, kSide, 64, 0);
    PLX_CreateLayer(1, kSide, kSide);
    PLX_CreateLayer(2, kSide, kSide);
    PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
    PLX_SetLayerOptions(2, 1, 0, 100, "Normal");
    PLX_SetLayer(2);
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLAllocDstBuffer32();
    for (int32_t i = 0; i < 4; ++i) PLX_IPLAllocWrkBuffer(i);
}

void restoreLayer() {
    PLX_LoadRGBA32(picture().data(), kSide * 4, 0);
    PLX_ClearMask(0, 0, 0);
    PLX_IPLUpdateSrcBuffer32();
}

int32_t runEntry(const char *name, const char *path) {
    return PLX_IPLImageProcess(0, name, 1, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 230, 120, 40, path);
}

std::string sampleFor(const char *name) {
    const std::string data = POLLUX_SOURCE_DATA;
    if (std::strncmp(name, "Backgrounds ", 12) == 0) return data + "/effects/backgrounds/clouds.effect";
    if (std::strncmp(name, "Texturize ", 10) == 0) return data + "/effects/grit/canvas.effect";
    if (std::strncmp(name, "Displacement Bump ", 18) == 0) return data + "/effects/backgrounds/marble.effect";
    if (std::strcmp(name, "Pattern Explorer") == 0) return data + "/effects/patterns/checks.effect";
    if (std::strcmp(name, "Lua Filter") == 0) return data + "/lua/sepia.lua";
    return {};
}

void BM_Entry(benchmark::State &state, int32_t n) {
    setThreads();
    const char *name = catalogue::catalogueName(n);
    const std::string sample = sampleFor(name);
    for (auto _ : state) {
        state.PauseTiming();
        restoreLayer();
        state.ResumeTiming();
        if (runEntry(name, sample.empty() ? nullptr : sample.c_str()) != 1) {
            state.SkipWithError("no buffers");
            break;
        }
    }
}

template <class Op>
void magickCase(benchmark::State &state, Op op) {
    setThreads();
    std::vector<uint8_t> target(picture().size());
    peers::magickCase(state, picture().data(), kSide, target.data(), kSide, op);
}

#if defined(POLLUX_BENCH_WITH_VIPS)
template <class Op>
void vipsCase(benchmark::State &state, Op op) {
    setThreads();
    std::vector<uint8_t> target(picture().size());
    peers::vipsCase(state, picture().data(), kSide, target.data(), op);
}
#endif

void registerAll() {
    for (int32_t n = 0; n < catalogue::catalogueSize(); ++n) {
        char label[96];
        std::snprintf(label, sizeof label, "Entry/%03d/%s", n + 1, catalogue::catalogueName(n));
        benchmark::RegisterBenchmark(label, BM_Entry, n)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    }
    auto peer = [](const char *label, auto fn) {
        benchmark::RegisterBenchmark(label, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    };
    peer("Peer/Gaussian Blur/MagickGaussianBlurImage sigma 10",
         [](benchmark::State &s) { magickCase(s, [](MagickWand *w) { MagickGaussianBlurImage(w, 0.0, 10.0); }); });
    peer("Peer/Median/MagickStatisticImage median 11x11", [](benchmark::State &s) {
        magickCase(s, [](MagickWand *w) { MagickStatisticImage(w, MedianStatistic, 11, 11); });
    });
    // "Unsharp Mask" at 500: threshold int(50 x 2.559) = 127 levels, amount 0.5, sigma 2.2, kernel 5.
    peer("Peer/Unsharp Mask/MagickUnsharpMaskImage", [](benchmark::State &s) {
        magickCase(s, [](MagickWand *w) { MagickUnsharpMaskImage(w, 5.0, 2.2, 0.5, 127.0 / 255.0); });
    });
    // "Motion Blur" at 500: angle 0, 10 pixels.
    peer("Peer/Motion Blur/MagickMotionBlurImage 10 px",
         [](benchmark::State &s) { magickCase(s, [](MagickWand *w) { MagickMotionBlurImage(w, 10.0, 10.0, 0.0); }); });
    // "Haze Blur" and "Adaptive Sharpen" at 500: radius 50, sigma 25 (ImageMagick's own adaptive
    // operations, which the entries stood on before; tens of seconds, so once).
    auto slowPeer = [](const char *label, auto fn) {
        benchmark::RegisterBenchmark(label, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    };
    slowPeer("Peer/Haze Blur/MagickAdaptiveBlurImage radius 50",
             [](benchmark::State &s) { magickCase(s, [](MagickWand *w) { MagickAdaptiveBlurImage(w, 50.0, 25.0); }); });
    slowPeer("Peer/Adaptive Sharpen/MagickAdaptiveSharpenImage radius 50", [](benchmark::State &s) {
        magickCase(s, [](MagickWand *w) { MagickAdaptiveSharpenImage(w, 50.0, 25.0); });
    });
    // The floor every entry stands on: one copy of the 2048 x 2048 RGBA picture.
    peer("Baseline/memcpy 16 MiB", [](benchmark::State &s) {
        std::vector<uint8_t> target(picture().size());
        for (auto _ : s) {
            std::memcpy(target.data(), picture().data(), target.size());
            benchmark::DoNotOptimize(target.data());
        }
    });
#if defined(POLLUX_BENCH_WITH_VIPS)
    peer("Peer/Gaussian Blur/vips_gaussblur sigma 10", [](benchmark::State &s) {
        vipsCase(s, [](VipsImage *in, VipsImage **out) { return vips_gaussblur(in, out, 10.0, NULL); });
    });
    peer("Peer/Median/vips_median 11", [](benchmark::State &s) {
        vipsCase(s, [](VipsImage *in, VipsImage **out) { return vips_median(in, out, 11, NULL); });
    });
#endif
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--threads=", 10) == 0)
            gThreads = std::atoi(argv[i] + 10);
        else
            args.push_back(argv[i]);
    }
    if (gThreads <= 0) gThreads = omp_get_max_threads();
    int count = int(args.size());
    MagickWandGenesis();
#if defined(POLLUX_BENCH_WITH_VIPS)
    if (VIPS_INIT(argv[0]) != 0) return 1;
    vips_cache_set_max(0);
#endif
    picture();
    PLX_IPLInit(0);
    makeCanvas();
    registerAll();
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PLX_IPLExit();
    PLX_DeleteImage();
#if defined(POLLUX_BENCH_WITH_VIPS)
    vips_shutdown();
#endif
    MagickWandTerminus();
    return 0;
}
