// The peer libraries' side of the same-run comparisons: one thread count for the engine and its
// peers, and one ImageMagick or libvips operation timed on a side x side RGBA picture with its
// 8-bit result written to memory inside the timed region, as the engine's results are.
#pragma once
#include <benchmark/benchmark.h>
#include <omp.h>
#include <wand/MagickWand.h>
#if defined(POLLUX_BENCH_WITH_VIPS)
#include <vips/vips.h>
#endif

#include <cstddef>
#include <cstdint>

namespace peers {

inline void setThreads(int threads) {
    omp_set_num_threads(threads);
    MagickSetResourceLimit(ThreadResource, MagickSizeType(threads));
#if defined(POLLUX_BENCH_WITH_VIPS)
    vips_concurrency_set(threads);
#endif
}

// op on a fresh clone of the picture, its targetSide x targetSide pixels exported to target; the
// clone is made and dropped outside the timed region.
template <class Op>
void magickCase(benchmark::State &state, const uint8_t *picture, int32_t side, uint8_t *target, int32_t targetSide,
                Op op) {
    MagickWand *sourceWand = NewMagickWand();
    MagickConstituteImage(sourceWand, size_t(side), size_t(side), "RGBA", CharPixel, picture);
    for (auto _ : state) {
        state.PauseTiming();
        MagickWand *wand = CloneMagickWand(sourceWand);
        state.ResumeTiming();
        op(wand);
        // Getting the pixels out belongs to the work: the engine writes 8-bit RGBA directly.
        MagickExportImagePixels(wand, 0, 0, size_t(targetSide), size_t(targetSide), "RGBA", CharPixel, target);
        state.PauseTiming();
        DestroyMagickWand(wand);
        state.ResumeTiming();
    }
    DestroyMagickWand(sourceWand);
}

#if defined(POLLUX_BENCH_WITH_VIPS)
// op on the picture; its result, which must be side x side RGBA bytes, written to target.
template <class Op>
void vipsCase(benchmark::State &state, const uint8_t *picture, int32_t side, uint8_t *target, Op op) {
    const size_t bytes = size_t(side) * size_t(side) * 4;
    VipsImage *in = vips_image_new_from_memory(picture, bytes, side, side, 4, VIPS_FORMAT_UCHAR);
    for (auto _ : state) {
        VipsImage *result = nullptr;
        bool done = op(in, &result) == 0 && vips_image_get_width(result) == side &&
                    vips_image_get_height(result) == side && vips_image_get_bands(result) == 4 &&
                    vips_image_get_format(result) == VIPS_FORMAT_UCHAR;
        if (done) {
            VipsImage *memory = vips_image_new_from_memory(target, bytes, side, side, 4, VIPS_FORMAT_UCHAR);
            done = memory && vips_image_write(result, memory) == 0;
            if (memory) g_object_unref(memory);
        }
        if (result) g_object_unref(result);
        if (!done) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        benchmark::DoNotOptimize(target);
    }
    g_object_unref(in);
}
#endif

}  // namespace peers
