// PNG writing of a 4096 x 4096 painting-like page (bench/painting_picture.h: colour fields, soft
// strokes, grain), in one run: libpng at its defaults writing the flattened page in one call (the
// baseline), the page writer (compositing two layers and writing), the line writer alone, and the
// choices behind it measured one thread, whole picture: filters (up, Paeth, the per-row smallest
// sum of magnitudes) with zlib at levels 1, 4 and 6, libdeflate at levels 1, 3 and 6, and libspng
// at its defaults. Each case reports its time and, as the counter "size", its file size over
// libpng's. Goal: the page writer >= 3x faster than the baseline at <= 1.1x its size.
#include <benchmark/benchmark.h>
#if defined(POLLUX_BENCH_WITH_LIBDEFLATE)
#include <libdeflate.h>
#endif
#include <omp.h>
#include <png.h>
#if defined(POLLUX_BENCH_WITH_SPNG)
#include <spng.h>
#endif
#include <unistd.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "painting_picture.h"
#include "platform/codecs/codec.h"
#include "pollux.h"

namespace {
// Encodes one page with several PNG writers and compares their time and output size. makePage
// builds the layers, flattenedPage merges them to 8-bit RGBA, and baselineSize encodes that once
// with libpng; each keeps its result for the whole process. Cases that write files share one
// scratch path and read the size back after their loop, while the zlib and libdeflate cases
// compress in memory. All of them end in reportSize, and main prepares the shared data first and
// removes the scratch file last.
constexpr int32_t kSide = 4096;
constexpr size_t kRowBytes = size_t(kSide) * 4;

const std::string &scratchPath() {
    // The process id in the name keeps two runs at the same time from overwriting each other's
    // file.
    static const std::string path = "/tmp/pollux-bench-png-" + std::to_string(getpid()) + ".png";
    return path;
}

long fileSize(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// Zero or less means one thread per processor. The setting outlasts the case, so each case that
// takes a thread count sets it again.
void setThreads(int threads) { omp_set_num_threads(threads > 0 ? threads : omp_get_num_procs()); }

// The page: the painting in the background, the painting mirrored at 40 % above it.
void makePage() {
    static bool made = false;
    if (made) return;
    made = true;
    const std::vector<uint8_t> painting = paintingLike(kSide, 4);
    std::vector<uint8_t> mirrored(painting.size());
    // Row 0 of the copy comes from row 4095 of the painting, so the mirroring is top to bottom;
    // pixels within a row keep their order.
    for (int32_t y = 0; y < kSide; ++y)
        std::copy_n(&painting[size_t(kSide - 1 - y) * kRowBytes], kRowBytes, &mirrored[size_t(y) * kRowBytes]);
    PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
    PLX_CreateLayer(1, kSide, kSide);
    PLX_CreateLayer(2, kSide, kSide);
    PLX_LoadRGBA32Layer(painting.data(), kSide * 4, 1, 0, 0, kSide, kSide, 0);
    PLX_LoadRGBA32Layer(mirrored.data(), kSide * 4, 2, 0, 0, kSide, kSide, 0);
    PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
    PLX_SetLayerOptions(2, 1, 0, 40, "Normal");
}

const std::vector<uint8_t> &flattenedPage() {
    static std::vector<uint8_t> page;
    if (page.empty()) {
        makePage();
        std::vector<uint16_t> wide(size_t(kSide) * kSide * 4);
        PLX_MergeRect(wide.data(), 0, 0, kSide, kSide);
        page.resize(wide.size());
        // Keeps the high byte of each 16-bit channel, so 65535 becomes 255 and 32768 becomes 128;
        // the low byte is dropped without rounding.
        for (size_t i = 0; i < wide.size(); ++i) page[i] = uint8_t(wide[i] >> 8);
    }
    return page;
}

// libpng at its defaults (every filter tried per row, zlib level 6), the page in one call.
bool libpngDefaults(const std::vector<uint8_t> &rgba, const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(kSide);
    // libpng takes non-const row pointers but only reads them when writing. The vector is built
    // before setjmp, so a jump back skips no constructor or destructor.
    for (int32_t y = 0; y < kSide; ++y) rows[size_t(y)] = const_cast<png_bytep>(&rgba[size_t(y) * kRowBytes]);
    bool ok = false;
    // With no error handler given, libpng reports an error by jumping back here with a nonzero
    // value. ok turns true only after the last write call, so a failure leaves it false and still
    // reaches the cleanup below.
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The unit 1 is pixels per metre, and 11811 x 0.0254 is 300 to the nearest whole number,
        // matching the 300 dots per inch passed to the page writer.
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

// The first call writes libpng's file to the scratch path, replacing what is there. A case must
// therefore take its own file size before this runs, which holds in reportSize because its
// argument is evaluated first.
long baselineSize() {
    static const long size = [] {
        libpngDefaults(flattenedPage(), scratchPath());
        return fileSize(scratchPath());
    }();
    return size;
}

void reportSize(benchmark::State &state, long bytes) {
    state.counters["bytes"] = double(bytes);
    // A value of 1.1 means a file ten percent larger than libpng's. The byte rate below counts raw
    // RGBA input instead, 67,108,864 bytes an iteration, so it does not depend on compression.
    state.counters["size"] = double(bytes) / double(baselineSize());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSide) * int64_t(kRowBytes));
}

void BM_PngLibpngDefaults(benchmark::State &state) {
    const std::vector<uint8_t> &page = flattenedPage();
    for (auto _ : state) benchmark::DoNotOptimize(libpngDefaults(page, scratchPath()));
    reportSize(state, fileSize(scratchPath()));
}
BENCHMARK(BM_PngLibpngDefaults)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: threads (0: every core).
void BM_PngPageWriter(benchmark::State &state) {
    // The layers alone are needed here: the page writer does its own compositing, and that work
    // belongs in its time.
    makePage();
    setThreads(int(state.range(0)));
    for (auto _ : state) PLX_SavePageToFileRGB32(scratchPath().c_str(), ".png", 300);
    reportSize(state, fileSize(scratchPath()));
}
BENCHMARK(BM_PngPageWriter)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngLineWriter(benchmark::State &state) {
    const std::vector<uint8_t> &page = flattenedPage();
    setThreads(int(state.range(0)));
    const codec::Resolution resolution{11811, 11811, 1};
    for (auto _ : state) {
        FILE *f = std::fopen(scratchPath().c_str(), "wb");
        benchmark::DoNotOptimize(codec::writePNG(f, page.data(), kSide, kSide, codec::PngOptions{4, &resolution}));
        std::fclose(f);
    }
    reportSize(state, fileSize(scratchPath()));
}
BENCHMARK(BM_PngLineWriter)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The choices, one thread, whole picture in memory. ---------------------------------------------
inline uint8_t paeth(int a, int b, int c) {
    // Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 100, b = 50,
    // c = 60 the estimate is 90, the distances are 10, 40 and 30, and a is returned. The tie order
    // is part of the PNG format, since a decoder must repeat the same choice.
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filter 2 (up), 4 (Paeth) or 5 (per row, the filter of smallest sum of magnitudes).
void filterPicture(const std::vector<uint8_t> &rgba, int mode, std::vector<uint8_t> &out) {
    // Every row gains one leading byte for its filter number, which makes 16385 x 4096 =
    // 67,112,960 bytes. A later call with the same vector reuses its storage.
    out.resize((kRowBytes + 1) * kSide);
    std::vector<uint8_t> zero(kRowBytes, 0), candidate(kRowBytes);
    for (int32_t y = 0; y < kSide; ++y) {
        // The first row has nothing above it, and PNG filters then predict from zeros.
        const uint8_t *row = &rgba[size_t(y) * kRowBytes], *above = y ? row - kRowBytes : zero.data();
        uint8_t *line = &out[size_t(y) * (kRowBytes + 1)];
        auto apply = [&](int f, uint8_t *to) {
            for (size_t i = 0; i < kRowBytes; ++i) {
                // The left neighbours lie four bytes back, the same channel of the previous pixel,
                // and count as zero for the first pixel.
                const int a = i >= 4 ? row[i - 4] : 0, b = above[i], c = i >= 4 ? above[i - 4] : 0;
                const int p = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : paeth(a, b, c);
                // The difference wraps modulo 256: a byte of 3 predicted as 5 is stored as 254,
                // and the decoder's addition wraps back to 3.
                to[i] = uint8_t(row[i] - p);
            }
        };
        int chosen = mode;
        if (mode == 5) {
            unsigned long best = ~0ul;
            for (int f = 0; f < 5; ++f) {
                apply(f, candidate.data());
                unsigned long sum = 0;
                // Residuals count by their distance from zero as signed bytes, so 254 adds 2, not
                // 254. The strict comparison below keeps the lowest filter number on a tie.
                for (const uint8_t v : candidate) sum += v < 128 ? v : 256 - v;
                if (sum < best) best = sum, chosen = f;
            }
        }
        line[0] = uint8_t(chosen);
        apply(chosen, line + 1);
    }
}

const char *const kFilterNames[] = {"", "", "up", "", "paeth", "smallest-sum"};

// Arguments: filter, zlib level, strategy.
void BM_PngChoiceZlib(benchmark::State &state) {
    const std::vector<uint8_t> &page = flattenedPage();
    const int filter = int(state.range(0)), level = int(state.range(1)), strategy = int(state.range(2));
    std::vector<uint8_t> filtered, out;
    size_t bytes = 0;
    for (auto _ : state) {
        // Filtering is inside the timed loop, so each choice pays for its filter as well as its
        // compression.
        filterPicture(page, filter, filtered);
        z_stream z{};
        deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
        // The bound depends on the settings given to deflateInit2, so it is asked for afterwards.
        // With that much room, the single Z_FINISH call can complete the stream.
        out.resize(deflateBound(&z, filtered.size()));
        z.next_in = filtered.data(), z.avail_in = uInt(filtered.size());
        z.next_out = out.data(), z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        bytes = z.total_out;
        deflateEnd(&z);
    }
    reportSize(state, long(bytes) + 100);  // chunks and header, near enough
    state.SetLabel(std::string(kFilterNames[filter]) + ", zlib level " + std::to_string(level) +
                   (strategy == Z_FILTERED ? " filtered" : ""));
}
// The argument sets differ so that one choice can be read at a time: the second and third change
// only the strategy, the third and fourth only the level, and the third, fifth and sixth only the
// filter.
BENCHMARK(BM_PngChoiceZlib)
    ->Args({5, 1, Z_DEFAULT_STRATEGY})
    ->Args({5, 4, Z_DEFAULT_STRATEGY})
    ->Args({5, 4, Z_FILTERED})
    ->Args({5, 6, Z_FILTERED})
    ->Args({4, 4, Z_FILTERED})
    ->Args({2, 4, Z_FILTERED})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if defined(POLLUX_BENCH_WITH_LIBDEFLATE)
// Arguments: filter, libdeflate level.
void BM_PngChoiceLibdeflate(benchmark::State &state) {
    const std::vector<uint8_t> &page = flattenedPage();
    const int filter = int(state.range(0)), level = int(state.range(1));
    // One compressor serves all iterations, so its allocation is not timed, whereas the zlib case
    // sets up its stream inside the loop.
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(level);
    std::vector<uint8_t> filtered, out;
    size_t bytes = 0;
    for (auto _ : state) {
        filterPicture(page, filter, filtered);
        out.resize(libdeflate_zlib_compress_bound(compressor, filtered.size()));
        bytes = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), out.data(), out.size());
    }
    libdeflate_free_compressor(compressor);
    reportSize(state, long(bytes) + 100);
    state.SetLabel(std::string(kFilterNames[filter]) + ", libdeflate level " + std::to_string(level));
}
BENCHMARK(BM_PngChoiceLibdeflate)
    ->Args({5, 1})
    ->Args({5, 3})
    ->Args({5, 6})
    ->Args({4, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

#if defined(POLLUX_BENCH_WITH_SPNG)
// libspng's encoder at its defaults, and at zlib level 4 with the filtered strategy.
void BM_PngChoiceSpng(benchmark::State &state) {
    const std::vector<uint8_t> &page = flattenedPage();
    const bool tuned = state.range(0) != 0;
    for (auto _ : state) {
        FILE *f = std::fopen(scratchPath().c_str(), "wb");
        spng_ctx *ctx = spng_ctx_new(SPNG_CTX_ENCODER);
        spng_set_png_file(ctx, f);
        spng_ihdr ihdr{};
        ihdr.width = kSide, ihdr.height = kSide, ihdr.bit_depth = 8, ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        spng_set_ihdr(ctx, &ihdr);
        if (tuned) {
            spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 4);
            spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, Z_FILTERED);
        }
        // SPNG_FMT_PNG says the pixels are already laid out as the header describes, so the buffer
        // must be exactly width x height x 4 bytes. The finalize flag also writes the closing
        // chunk.
        const int error = spng_encode_image(ctx, page.data(), page.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
        // The context writes through f, so it goes before the stream is closed. Both are released
        // before the error check, so the early return leaks neither.
        spng_ctx_free(ctx);
        std::fclose(f);
        if (error) {
            state.SkipWithError(spng_strerror(error));
            return;
        }
    }
    reportSize(state, fileSize(scratchPath()));
    state.SetLabel(tuned ? "libspng, zlib level 4 filtered" : "libspng defaults");
}
BENCHMARK(BM_PngChoiceSpng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

int main(int argc, char **argv) {
    flattenedPage();  // made once, before any timing
    baselineSize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after every case has read its size back, since they all share this file.
    std::remove(scratchPath().c_str());
    return 0;
}
