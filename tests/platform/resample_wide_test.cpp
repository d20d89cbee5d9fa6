// The wide (AVX2) RGBA kernels of the resampler against the four-lane ones they stand in for: the
// same bytes for every mode, on shrinks and enlargements of odd and even sizes, with transparent,
// partly transparent and opaque pixels, on one thread and four.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "canvas_fixture.h"
#include "platform/resample.h"
#include "platform/resample_wide.h"

using namespace platform;

namespace {

// Noise with runs of fully transparent and fully opaque pixels and some soft alpha.
std::vector<uint8_t> paintLike(int32_t width, int32_t height, size_t rowBytes, uint32_t seed) {
    std::vector<uint8_t> picture(rowBytes * size_t(height), 0xC3);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t *p = &picture[size_t(y) * rowBytes + 4 * size_t(x)];
            for (int c = 0; c < 3; ++c) p[c] = uint8_t((seed = seed * 214013u + 2531011u) >> 16);
            const int32_t band = (x / 5 + y / 3) % 4;
            p[3] = band == 0 ? 0 : band == 1 ? 255 : uint8_t((seed >> 20) & 0xFF);
        }
    return picture;
}

// Runs the resampler with the wide kernels on or off and gives back the target bytes.
std::vector<uint8_t> resized(bool wide, int32_t threads, const std::vector<uint8_t> &source, int32_t sw, int32_t sh,
                             size_t sourceRow, int32_t tw, int32_t th, size_t targetRow, int32_t mode) {
    const bool before = resample_wide::enable(wide);
    std::vector<uint8_t> target = withThreads(threads, [&] {
        std::vector<uint8_t> out(targetRow * size_t(th), 0x5A);
        EXPECT_TRUE(resizeImage(source.data(), sw, sh, sourceRow, out.data(), tw, th, targetRow, 4, mode));
        return out;
    });
    resample_wide::enable(before);
    return target;
}

TEST(ResampleWide, SameBytesAsTheFourLaneKernels) {
    resample_wide::enable(true);
    if (!resample_wide::active()) GTEST_SKIP() << "no AVX2 on this processor";
    struct Case {
        int32_t sourceWidth, sourceHeight, targetWidth, targetHeight;
    };
    const Case cases[] = {{64, 64, 32, 32}, {67, 45, 33, 22}, {41, 39, 97, 83},  {200, 16, 100, 41},
                          {3, 50, 7, 25},   {50, 3, 25, 8},   {128, 96, 43, 96}, {5, 5, 1, 1}};
    const int32_t modes[] = {kResampleBox,        kResampleTriangle,    kResampleHamming, kResampleGaussian,
                             kResampleBell,       kResampleBSpline,     kResampleCubic1,  kResampleCubic2,
                             kResampleLanczos3,   kResampleSinc,        kResampleHermite, kResampleHanning,
                             kResampleCatmullRom, kResampleAreaAverage, kResampleNearest, kResampleBicubic,
                             kResampleBilinear};
    uint32_t seed = 5;
    for (const Case &c : cases) {
        const size_t sourceRow = size_t(c.sourceWidth) * 4 + 4, targetRow = size_t(c.targetWidth) * 4 + 3;
        const std::vector<uint8_t> source = paintLike(c.sourceWidth, c.sourceHeight, sourceRow, seed++);
        for (const int32_t mode : modes) {
            const std::vector<uint8_t> reference = resized(false, 1, source, c.sourceWidth, c.sourceHeight, sourceRow,
                                                           c.targetWidth, c.targetHeight, targetRow, mode);
            for (const int32_t threads : {1, 4})
                ASSERT_EQ(reference, resized(true, threads, source, c.sourceWidth, c.sourceHeight, sourceRow,
                                             c.targetWidth, c.targetHeight, targetRow, mode))
                    << c.sourceWidth << "x" << c.sourceHeight << " -> " << c.targetWidth << "x" << c.targetHeight
                    << " mode " << mode << " threads " << threads;
        }
    }
}

// Sums that sit right at the rounding edges of alpha (0.5, 254.5) and colour: a one-pixel-high
// picture that the triangle kernel halves gives averages of neighbouring pairs, x.5 included.
TEST(ResampleWide, RoundingEdgesMatch) {
    resample_wide::enable(true);
    if (!resample_wide::active()) GTEST_SKIP() << "no AVX2 on this processor";
    std::vector<uint8_t> source;
    for (int32_t a = 0; a < 256; ++a)
        for (const int32_t b : {a, a + 1 > 255 ? 255 : a + 1}) {
            const uint8_t pixel[4] = {uint8_t(255 - a), uint8_t(b), uint8_t(a ^ 0x55), uint8_t(b)};
            source.insert(source.end(), pixel, pixel + 4);
        }
    const int32_t width = int32_t(source.size() / 4);
    std::vector<uint8_t> twoRows = source;
    twoRows.insert(twoRows.end(), source.rbegin(), source.rend());
    for (const int32_t mode : {int32_t(kResampleBox), int32_t(kResampleTriangle), int32_t(kResampleLanczos3)})
        for (const int32_t targetWidth : {width / 2, width / 2 + 1, width - 1}) {
            const size_t rowBytes = size_t(width) * 4, targetRow = size_t(targetWidth) * 4;
            EXPECT_EQ(resized(false, 1, twoRows, width, 2, rowBytes, targetWidth, 3, targetRow, mode),
                      resized(true, 1, twoRows, width, 2, rowBytes, targetWidth, 3, targetRow, mode))
                << "mode " << mode << " width " << targetWidth;
        }
}

}  // namespace
