// The resampler's two routes: rows kept per thread, and bands of rows for output rows that gather
// very many wide source rows. Both must give the same bytes, on any thread count.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "canvas_fixture.h"
#include "platform/resample.h"

using namespace platform;

namespace {

std::vector<uint8_t> noise(size_t bytes, uint32_t seed) {
    std::vector<uint8_t> v(bytes);
    for (uint8_t &b : v) b = uint8_t((seed = seed * 214013u + 2531011u) >> 16);
    return v;
}

// A picture as wide as the target keeps its columns apart (one tap of weight 1 across), so each
// column of a wide picture must come out as it does from a narrow strip of the same columns. The
// wide ones go through bands (with and without chunks), the strips through the per-thread rows.
TEST(ResamplePaths, WideStrongShrinksMatchNarrowStrips) {
    constexpr int32_t kWide = 4096, kStrip = 5;
    struct Case {
        int32_t sourceHeight, targetHeight, mode;
    };
    const Case cases[] = {
        {1400, 2, kResampleBox},          // 702 taps a row: bands without chunks
        {1400, 2, kResampleAreaAverage},
        {3000, 2, kResampleBox},          // 1502 taps: rows summed chunk by chunk
        {2100, 3, kResampleLanczos3},
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> wide = noise(size_t(kWide) * size_t(c.sourceHeight), 17u + uint32_t(c.mode));
        auto runWide = [&] {
            std::vector<uint8_t> target(size_t(kWide) * size_t(c.targetHeight));
            EXPECT_TRUE(resizeImage(wide.data(), kWide, c.sourceHeight, kWide, target.data(), kWide, c.targetHeight,
                                    kWide, 1, c.mode));
            return target;
        };
        const std::vector<uint8_t> one = withThreads(1, runWide);
        EXPECT_EQ(one, withThreads(3, runWide)) << c.mode;
        for (const int32_t left : {0, 1111, kWide - kStrip}) {
            std::vector<uint8_t> strip(size_t(kStrip) * size_t(c.sourceHeight));
            for (int32_t y = 0; y < c.sourceHeight; ++y)
                for (int32_t x = 0; x < kStrip; ++x)
                    strip[size_t(y) * kStrip + size_t(x)] = wide[size_t(y) * kWide + size_t(left + x)];
            std::vector<uint8_t> narrow(size_t(kStrip) * size_t(c.targetHeight));
            ASSERT_TRUE(resizeImage(strip.data(), kStrip, c.sourceHeight, kStrip, narrow.data(), kStrip, c.targetHeight,
                                    kStrip, 1, c.mode));
            for (int32_t y = 0; y < c.targetHeight; ++y)
                for (int32_t x = 0; x < kStrip; ++x)
                    ASSERT_EQ(narrow[size_t(y) * kStrip + size_t(x)], one[size_t(y) * kWide + size_t(left + x)])
                        << "mode " << c.mode << " rows " << c.sourceHeight << " column " << left + x << " row " << y;
        }
    }
}

// Odd sizes, every channel count, shrinking and growing on each side: the rows each thread
// resamples for itself (some twice, at the edges of the threads' shares) give the same bytes as
// one thread.
TEST(ResamplePaths, OddSizesAnyThreadCount) {
    struct Case {
        int32_t sourceWidth, sourceHeight, targetWidth, targetHeight;
    };
    const Case cases[] = {{37, 53, 19, 27}, {37, 53, 61, 101}, {1, 97, 3, 41}, {97, 1, 41, 3},
                          {129, 67, 200, 20}, {45, 300, 75, 17}, {300, 45, 30, 45}};
    for (const Case &c : cases)
        for (const int32_t channels : {1, 2, 3, 4})
            for (const int32_t mode : {int32_t(kResampleLanczos3), int32_t(kResampleCubic1), int32_t(kResampleAreaAverage),
                                       int32_t(kResampleNearest)}) {
                const size_t sourceRow = size_t(c.sourceWidth) * size_t(channels) + 3;
                const size_t targetRow = size_t(c.targetWidth) * size_t(channels) + 1;
                const std::vector<uint8_t> source = noise(sourceRow * size_t(c.sourceHeight), 3u + uint32_t(channels));
                auto run = [&] {
                    std::vector<uint8_t> target(targetRow * size_t(c.targetHeight), 0x5A);
                    EXPECT_TRUE(resizeImage(source.data(), c.sourceWidth, c.sourceHeight, sourceRow, target.data(),
                                            c.targetWidth, c.targetHeight, targetRow, channels, mode));
                    return target;
                };
                const std::vector<uint8_t> one = withThreads(1, run);
                EXPECT_EQ(one, withThreads(4, run)) << c.sourceWidth << "x" << c.sourceHeight << " -> " << c.targetWidth
                                                    << "x" << c.targetHeight << " channels " << channels << " mode " << mode;
                for (int32_t y = 0; y < c.targetHeight; ++y) EXPECT_EQ(one[targetRow * size_t(y) + targetRow - 1], 0x5A);
            }
}

}  // namespace
