// Bump-map displacement of a 2048 x 2048 layer against ImageMagick's displace composite of the
// same picture by the same grey map, in the same run and at the same thread count. pollux's time
// covers the whole export (the bump image made grey, the displacement, un-premultiplying and the
// write into the 16-bit layer through the selection); ImageMagick's covers the composite and the
// export of its pixels into an 8-bit RGBA buffer. ImageMagick moves each pixel by the map's value,
// pollux by its slope: the same amount of work a pixel (one map read, one bilinear sample), not the
// same picture. pollux / ImageMagick is the ratio of interest.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <wand/MagickWand.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pollux.h"

namespace {

constexpr int32_t kSide = 2048;
constexpr double kAmount = 4.0;  // strength 20 pixels across a full slope

std::vector<uint8_t> makePicture() {
    std::vector<uint8_t> p(size_t(kSide) * kSide * 4);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            uint8_t *q = &p[(size_t(y) * kSide + x) * 4];
            q[0] = uint8_t(x >> 3), q[1] = uint8_t(y >> 3), q[2] = uint8_t(((x >> 5) ^ (y >> 5)) & 1 ? 230 : 20);
            q[3] = 255;
        }
    return p;
}

// A smooth grey bump: rings of a 40-pixel period.
std::vector<uint8_t> makeBump() {
    std::vector<uint8_t> b(size_t(kSide) * kSide * 4);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            const double d = std::hypot(x - kSide / 2.0, y - kSide / 2.0);
            const uint8_t g = uint8_t(127.5 + 127.0 * std::sin(d * 2.0 * M_PI / 40.0));
            uint8_t *q = &b[(size_t(y) * kSide + x) * 4];
            q[0] = q[1] = q[2] = g, q[3] = 255;
        }
    return b;
}

const std::vector<uint8_t> &picture() {
    static const std::vector<uint8_t> p = makePicture();
    return p;
}
const std::vector<uint8_t> &bump() {
    static const std::vector<uint8_t> b = makeBump();
    return b;
}

void setThreads(int threads) {
    omp_set_num_threads(threads);
    MagickSetResourceLimit(ThreadResource, MagickSizeType(threads));
}

void BM_PolluxDisplacementBump(benchmark::State &state) {
    setThreads(int(state.range(0)));
    PLX_CreateImage(nullptr, kSide, kSide, 32, 0);
    PLX_CreateLayer(1, kSide, kSide);
    PLX_CreateLayer(2, kSide, kSide);
    PLX_SetLayer(2);
    PLX_LoadRGBA32(picture().data(), kSide * 4, 0);
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLAllocDstBuffer32();
    for (auto _ : state) PLX_IPLDisplacementBumpRGBA(bump().data(), kAmount, 0);
    PLX_DeleteImage();
}

void BM_MagickDisplace(benchmark::State &state) {
    setThreads(int(state.range(0)));
    MagickWand *image = NewMagickWand(), *map = NewMagickWand();
    MagickConstituteImage(image, kSide, kSide, "RGBA", CharPixel, picture().data());
    MagickConstituteImage(map, kSide, kSide, "RGBA", CharPixel, bump().data());
    std::vector<uint8_t> target(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        state.PauseTiming();
        MagickWand *work = CloneMagickWand(image);
        MagickSetImageArtifact(work, "compose:args", "20x20");
        state.ResumeTiming();
        MagickCompositeImage(work, map, DisplaceCompositeOp, 0, 0);
        MagickExportImagePixels(work, 0, 0, kSide, kSide, "RGBA", CharPixel, target.data());
        state.PauseTiming();
        DestroyMagickWand(work);
        state.ResumeTiming();
    }
    DestroyMagickWand(map);
    DestroyMagickWand(image);
}

}  // namespace

BENCHMARK(BM_PolluxDisplacementBump)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickDisplace)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    MagickWandGenesis();
    picture(), bump();  // made once, before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MagickWandTerminus();
    return 0;
}
