// The page writers hold one canvas row at a time: saving an 8000 x 8000 canvas of three layers
// raises the peak resident memory by far less than one flattened page (256 MiB as RGBA32). Runs
// in a child process of its own, so that the peak it reads (VmHWM, reset through clear_refs) is
// its own.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine_state.h"
#include "pollux.h"

namespace {
long statusKB(const char *field) {
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, length) == 0) value = std::atol(line + length);
    std::fclose(f);
    return value;
}

bool resetPeak() {
    FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

constexpr int32_t kSide = 8000;
constexpr long kAllowedExtraKB = 48 * 1024;  // a flattened page would need 256 MiB (RGBA) or 192 MiB (RGB)

[[noreturn]] void saveLargeCanvasAndMeasure(const char *extension, bool rgba) {
    // Memory, not speed, is measured: one thread keeps the child quick on a loaded machine.
    omp_set_num_threads(1);
    PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
    for (int32_t slot = 1; slot <= 3; ++slot) {
        if (!PLX_CreateLayer(slot, kSide, kSide)) {
            std::fprintf(stderr, "no memory for layer %d\n", slot);
            std::_Exit(3);
        }
    }
    PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
    PLX_SetLayerOptions(2, 1, 0, 80, "Multiply");
    PLX_SetLayerOptions(3, 1, 0, 60, "Screen");
    for (int32_t slot = 2; slot <= 3; ++slot) {
        LayerSlot &layer = layerTable().slots[slot];
        for (int32_t y = 0; y < kSide; y += 2)
            for (int32_t x = slot * 100; x < kSide; x += 3) layer.row(y)[x] = Pixel64{uint16_t(x * 8), uint16_t(y * 8), 30000, 50000};
    }
    char path[] = "/tmp/pollux-page-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) std::_Exit(4);
    close(fd);
    if (!resetPeak()) std::_Exit(5);
    const long before = statusKB("VmRSS:");
    if (rgba) PLX_SavePageToFileRGB32(path, extension, 72);
    else PLX_SavePageToFileRGB24(path, extension, 72);
    const long peak = statusKB("VmHWM:");
    const int32_t width = PLX_GetWidthFromPNG(path);
    FILE *f = std::fopen(path, "rb");
    std::fseek(f, 0, SEEK_END);
    const long bytes = std::ftell(f);
    std::fclose(f);
    std::remove(path);
    std::fprintf(stderr, "%s: resident before %ld KB, peak while saving %ld KB (+%ld KB), file %ld bytes\n", extension,
                 before, peak, peak - before, bytes);
    if (bytes < 10000) std::_Exit(6);
    if (std::strcmp(extension, ".png") == 0 && width != kSide) std::_Exit(7);
    std::_Exit(peak - before < kAllowedExtraKB ? 0 : 1);
}

class PageWriterMemory : public ::testing::TestWithParam<std::pair<const char *, bool>> {};

TEST_P(PageWriterMemory, HoldsOneRowAtATime) {
    if (!resetPeak()) GTEST_SKIP() << "this kernel cannot reset the peak resident size";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto [extension, rgba] = GetParam();
    EXPECT_EXIT(saveLargeCanvasAndMeasure(extension, rgba), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, PageWriterMemory,
                         ::testing::Values(std::make_pair(".png", true), std::make_pair(".jpg", false)));

}  // namespace
