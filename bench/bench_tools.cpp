// The drawing tools' platform routines against peers in the same run:
//   - flood fill of a 4096 x 4096 picture, connected (the region of the start pixel through a field
//     of 10 % scattered walls, 4-connected, exact colour) and non-connected (every pixel within a
//     colour distance), against OpenCV's floodFill and inRange + setTo on the same pixels (OpenCV
//     takes 3-channel pictures; ours are RGBA, so it moves a quarter fewer bytes);
//   - a 200-character line of DejaVu Sans at 24 pixels, against a direct HarfBuzz + FreeType
//     rendering (shape, load and render each glyph, composite its coverage) with the face opened
//     once outside the timed loop, as ours keeps it.
// Compare the pairs: pollux / peer is the ratio of interest. Built without OpenCV
// (POLLUX_BENCH_WITH_OPENCV unset) only the pollux fills and the text pair run.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include <omp.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#if defined(POLLUX_BENCH_WITH_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fill.h"
#include "platform/text.h"

namespace {

constexpr int32_t kSide = 4096;
const platform::Rgba8 kFieldA{100, 150, 200, 255}, kFieldB{101, 150, 200, 255};

// The field colour with 10 % of the pixels black walls (a fixed pseudo-random pattern).
std::vector<uint8_t> field(int channels) {
    std::vector<uint8_t> p(size_t(kSide) * kSide * channels);
    uint32_t seed = 7;
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i) {
        seed = seed * 214013u + 2531011u;
        const bool wall = ((seed >> 16) & 0x7FFF) % 10 == 0 && i != 0;
        const uint8_t c[4] = {wall ? uint8_t(0) : kFieldA.r, wall ? uint8_t(0) : kFieldA.g,
                              wall ? uint8_t(0) : kFieldA.b, 255};
        std::memcpy(&p[i * channels], c, size_t(channels));
    }
    return p;
}

void BM_PolluxFloodFillConnected(benchmark::State &state) {
    omp_set_num_threads(int(state.range(0)));
    std::vector<uint8_t> p = field(4);
    bool toB = true;
    for (auto _ : state) {
        // Alternating between two colours keeps the region the same every iteration.
        platform::floodFill(p.data(), kSide, kSide, size_t(kSide) * 4, 0, 0, 0, toB ? kFieldB : kFieldA,
                            platform::FillChannels::Colour);
        toB = !toB;
        benchmark::DoNotOptimize(p.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BM_PolluxFloodFillNonConnected(benchmark::State &state) {
    omp_set_num_threads(int(state.range(0)));
    std::vector<uint8_t> p = field(4);
    bool toB = true;
    for (auto _ : state) {
        platform::replaceColour(p.data(), kSide, kSide, size_t(kSide) * 4, toB ? kFieldA : kFieldB, 0,
                                toB ? kFieldB : kFieldA, platform::FillChannels::Colour);
        toB = !toB;
        benchmark::DoNotOptimize(p.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

#if defined(POLLUX_BENCH_WITH_OPENCV)
void BM_OpenCVFloodFillConnected(benchmark::State &state) {
    cv::setNumThreads(int(state.range(0)));
    std::vector<uint8_t> p = field(3);
    cv::Mat image(kSide, kSide, CV_8UC3, p.data());
    bool toB = true;
    for (auto _ : state) {
        const platform::Rgba8 c = toB ? kFieldB : kFieldA;
        cv::floodFill(image, cv::Point(0, 0), cv::Scalar(c.r, c.g, c.b), nullptr, cv::Scalar(0, 0, 0),
                      cv::Scalar(0, 0, 0), 4 | cv::FLOODFILL_FIXED_RANGE);
        toB = !toB;
        benchmark::DoNotOptimize(p.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BM_OpenCVFloodFillNonConnected(benchmark::State &state) {
    cv::setNumThreads(int(state.range(0)));
    std::vector<uint8_t> p = field(3);
    cv::Mat image(kSide, kSide, CV_8UC3, p.data()), mask;
    bool toB = true;
    for (auto _ : state) {
        const platform::Rgba8 from = toB ? kFieldA : kFieldB, to = toB ? kFieldB : kFieldA;
        const cv::Scalar c(from.r, from.g, from.b);
        cv::inRange(image, c, c, mask);
        image.setTo(cv::Scalar(to.r, to.g, to.b), mask);
        toB = !toB;
        benchmark::DoNotOptimize(p.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
#endif

// ---- Text ---------------------------------------------------------------------------------------

const char *kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kTextPixels = 24, kTextWidth = 4000, kTextHeight = 40;

std::string line200() {
    const std::string words = "The quick brown fox jumps over the lazy dog; Sphinx of black quartz, judge my vow! ";
    std::string s;
    while (s.size() < 200) s += words;
    return s.substr(0, 200);
}

void BM_PolluxTextLine(benchmark::State &state) {
    const std::string text = line200();
    std::vector<uint8_t> rgba(size_t(kTextWidth) * kTextHeight * 4, 0);
    platform::FontSpec spec;
    spec.height = -kTextPixels;
    const platform::FontFile file{kFace, 0, "DejaVu Sans"};
    for (auto _ : state) {
        platform::drawText(rgba.data(), kTextWidth, kTextHeight, size_t(kTextWidth) * 4, 0, 0, kTextWidth, kTextHeight,
                           text.c_str(), file, spec, {20, 30, 40, 255}, platform::TextBlend::Straight);
        benchmark::DoNotOptimize(rgba.data());
    }
}

void BM_DirectHarfBuzzFreeTypeTextLine(benchmark::State &state) {
    const std::string text = line200();
    std::vector<uint8_t> rgba(size_t(kTextWidth) * kTextHeight * 4, 0);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Face(library, kFace, 0, &face);
    FT_Set_Pixel_Sizes(face, 0, kTextPixels);
    hb_font_t *font = hb_ft_font_create_referenced(face);
    hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
    const int64_t baseline = (face->size->metrics.ascender + 63) >> 6;
    for (auto _ : state) {
        hb_buffer_t *buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, text.c_str(), -1, 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &n);
        int64_t pen = 0;
        for (unsigned i = 0; i < n; ++i) {
            FT_Load_Glyph(face, info[i].codepoint, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            const FT_Bitmap &b = face->glyph->bitmap;
            const int64_t x0 = ((pen + pos[i].x_offset + 32) >> 6) + face->glyph->bitmap_left;
            const int64_t y0 = baseline - ((pos[i].y_offset + 32) >> 6) - face->glyph->bitmap_top;
            for (int32_t j = 0; j < int32_t(b.rows); ++j)
                for (int32_t k = 0; k < int32_t(b.width); ++k) {
                    const int64_t x = x0 + k, y = y0 + j;
                    const uint32_t c = b.buffer[j * b.pitch + k];
                    if (!c || x < 0 || y < 0 || x >= kTextWidth || y >= kTextHeight) continue;
                    uint8_t *p = &rgba[(size_t(y) * kTextWidth + size_t(x)) * 4];
                    p[0] = uint8_t((20 * c + p[0] * (255 - c) + 127) / 255);
                    p[1] = uint8_t((30 * c + p[1] * (255 - c) + 127) / 255);
                    p[2] = uint8_t((40 * c + p[2] * (255 - c) + 127) / 255);
                    p[3] = uint8_t((255 * c + p[3] * (255 - c) + 127) / 255);
                }
            pen += pos[i].x_advance;
        }
        hb_buffer_destroy(buffer);
        benchmark::DoNotOptimize(rgba.data());
    }
    hb_font_destroy(font);
    FT_Done_FreeType(library);
}

}  // namespace

BENCHMARK(BM_PolluxFloodFillConnected)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
#if defined(POLLUX_BENCH_WITH_OPENCV)
BENCHMARK(BM_OpenCVFloodFillConnected)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_PolluxFloodFillNonConnected)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
#if defined(POLLUX_BENCH_WITH_OPENCV)
BENCHMARK(BM_OpenCVFloodFillNonConnected)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_PolluxTextLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectHarfBuzzFreeTypeTextLine)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
