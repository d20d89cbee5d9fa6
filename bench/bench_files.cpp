// Picture file throughput. The page writer (flattening three layers and writing PNG one canvas row
// at a time) against libpng writing the already flattened picture in one call, in the same run;
// the line writer alone; JPEG writing and reading against a memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/engine_state.h"
#include "platform/codecs/codec.h"
#include "pollux.h"

namespace {
constexpr int32_t kSide = 4096;

std::vector<uint8_t> picture(int32_t channels) {
    std::vector<uint8_t> p(size_t(kSide) * kSide * channels);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            uint8_t *q = &p[(size_t(y) * kSide + x) * channels];
            q[0] = uint8_t(x >> 4), q[1] = uint8_t(y >> 4), q[2] = uint8_t((x ^ y) >> 5);
            if (channels == 4) q[3] = uint8_t(255 - (x >> 5));
        }
    return p;
}

void makePage() {
    static bool made = false;
    if (made) return;
    made = true;
    PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
    const std::vector<uint8_t> rgba = picture(4);
    for (int32_t slot = 1; slot <= 3; ++slot) {
        PLX_CreateLayer(slot, kSide, kSide);
        PLX_LoadRGBA32Layer(rgba.data(), kSide * 4, slot, slot * 50, slot * 30, kSide, kSide, 0);
    }
    PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
    PLX_SetLayerOptions(2, 1, 0, 80, "Multiply");
    PLX_SetLayerOptions(3, 1, 0, 60, "Screen");
}

const std::vector<uint8_t> &flattenedPage() {
    static std::vector<uint8_t> page;
    if (page.empty()) {
        makePage();
        std::vector<uint16_t> wide(size_t(kSide) * kSide * 4);
        PLX_MergeRect(wide.data(), 0, 0, kSide, kSide);
        page.resize(wide.size());
        for (size_t i = 0; i < wide.size(); ++i) page[i] = uint8_t(wide[i] >> 8);
    }
    return page;
}

void BM_PagePngLineWriter(benchmark::State &state) {
    makePage();
    for (auto _ : state) PLX_SavePageToFileRGB32("/dev/null", ".png", 300);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_PagePngLineWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: libpng writes the whole flattened picture with png_write_image, same options.
bool libpngOneCall(const std::vector<uint8_t> &rgba) {
    FILE *f = std::fopen("/dev/null", "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(kSide);
    for (int32_t y = 0; y < kSide; ++y) rows[y] = const_cast<png_bytep>(&rgba[size_t(y) * kSide * 4]);
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_pHYs(png, info, 11811, 11811, 1);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return ok;
}

void BM_PageLibpngOneCall(benchmark::State &state) {
    const std::vector<uint8_t> &page = flattenedPage();
    for (auto _ : state) benchmark::DoNotOptimize(libpngOneCall(page));
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_PageLibpngOneCall)->Unit(benchmark::kMillisecond)->UseRealTime();

// The line writer alone on the flattened picture (the page writer less its compositing).
void BM_PngLineWriterOnly(benchmark::State &state) {
    const std::vector<uint8_t> &page = flattenedPage();
    for (auto _ : state) {
        FILE *f = std::fopen("/dev/null", "wb");
        const codec::Resolution resolution{11811, 11811, 1};
        benchmark::DoNotOptimize(codec::writePNG(f, page.data(), kSide, kSide, codec::PngOptions{4, &resolution}));
        std::fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_PngLineWriterOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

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
