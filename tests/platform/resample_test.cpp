// The resampler: every named kernel on constant pictures, unchanged sizes, step edges, alpha
// weighting, thread independence and bad arguments.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "canvas_fixture.h"
#include "platform/resample.h"

using namespace platform;

namespace {

// One row of the table that drives the EveryMode tests. The mode goes to resizeImage, the name
// appears in failure messages and, stripped to letters and digits, in the test's own name, and
// rings decides which checks the step edge test applies.
struct ModeCase {
    const char *name;
    int32_t mode;
    int rings;  // 1: a step edge overshoots; 0: it never leaves the step's range; -1: either
};

// Names must stay different once everything but letters and digits is dropped, because googletest
// needs a unique name per parameter: "Cubic 1" and "Cubic 2" become Cubic1 and Cubic2, "B-Spline"
// becomes BSpline. A mode added here is run through every TEST_P below.
const ModeCase kModes[] = {
    {"Box", kResampleBox, 0},
    {"Triangle", kResampleTriangle, 0},
    {"Hamming", kResampleHamming, 1},
    {"Gaussian", kResampleGaussian, 0},
    {"Bell", kResampleBell, 0},
    {"B-Spline", kResampleBSpline, 0},
    {"Cubic 1", kResampleCubic1, -1},
    {"Cubic 2", kResampleCubic2, 1},
    {"Lanczos3", kResampleLanczos3, 1},
    {"Sinc", kResampleSinc, 1},
    {"Hermite", kResampleHermite, 0},
    {"Hanning", kResampleHanning, 1},
    {"Catrom", kResampleCatmullRom, 1},
    {"Area Average", kResampleAreaAverage, 0},
    {"Nearest", kResampleNearest, 0},
    {"Bicubic", kResampleBicubic, 1},
    {"Bilinear", kResampleBilinear, 0},
};

// Fills a tightly packed four-channel picture from a linear congruential generator whose unsigned
// state wraps by design. Bits 16 to 23 of each state become a byte, so the same seed gives the
// same picture on any run. Alpha is noise like the colours, so these pictures also hold nearly
// transparent pixels.
std::vector<uint8_t> noisePicture(int32_t width, int32_t height, uint32_t seed) {
    std::vector<uint8_t> picture(size_t(width) * size_t(height) * 4);
    for (uint8_t &byte : picture) {
        seed = seed * 214013u + 2531011u;
        byte = uint8_t(seed >> 16);
    }
    return picture;
}

// Needs no state of its own; it only ties the TEST_P bodies to the ModeCase values supplied at the
// instantiation below.
class EveryMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(EveryMode, ConstantPictureStaysConstant) {
    const ModeCase mode = GetParam();
    // Alpha 1 is the hard case. If colour were rounded to a byte after weighting by alpha, 200 * 1
    // / 255 would become 1 and divide back to 255 instead of 200.
    for (const uint8_t alpha : {uint8_t(255), uint8_t(128), uint8_t(1)}) {
        const uint8_t colour[4] = {10, 200, 77, alpha};
        std::vector<uint8_t> source(7 * 5 * 4);
        for (size_t i = 0; i < source.size(); ++i) source[i] = colour[i % 4];
        // From 7 x 5 these sizes enlarge both sides, shrink both, change only the height, and
        // reduce the picture to a single pixel.
        for (const auto &[w, h] : {std::pair{13, 11}, std::pair{3, 2}, std::pair{7, 9}, std::pair{1, 1}}) {
            // 0xEE is none of the expected channel values, so a byte the resampler fails to write
            // shows up as a mismatch.
            std::vector<uint8_t> target(size_t(w) * h * 4, 0xEE);
            ASSERT_TRUE(resizeImage(source.data(), 7, 5, 28, target.data(), w, h, size_t(w) * 4, 4, mode.mode));
            for (size_t i = 0; i < target.size(); ++i)
                ASSERT_EQ(target[i], colour[i % 4]) << mode.name << " to " << w << "x" << h << " byte " << i;
        }
    }
}

TEST_P(EveryMode, SameSizeIsUnchanged) {
    const ModeCase mode = GetParam();
    // Kernels such as B-Spline soften a picture even at its own sample points, so exact equality
    // on noise holds only if an unchanged size does not go through their smoothing.
    const std::vector<uint8_t> source = noisePicture(9, 6, 7);
    std::vector<uint8_t> target(source.size());
    ASSERT_TRUE(resizeImage(source.data(), 9, 6, 36, target.data(), 9, 6, 36, 4, mode.mode));
    EXPECT_EQ(target, source) << mode.name;
}

// One row, 16 pixels: 8 of grey 64, then 8 of grey 192, resampled to 40 pixels.
TEST_P(EveryMode, StepEdgeShowsTheKernelShape) {
    const ModeCase mode = GetParam();
    std::vector<uint8_t> source(16 * 4);
    for (int32_t x = 0; x < 16; ++x) {
        const uint8_t v = x < 8 ? 64 : 192;
        source[4 * x + 0] = source[4 * x + 1] = source[4 * x + 2] = v;
        source[4 * x + 3] = 255;
    }
    std::vector<uint8_t> target(40 * 4);
    ASSERT_TRUE(resizeImage(source.data(), 16, 1, 64, target.data(), 40, 1, 160, 4, mode.mode));
    int lowest = 255, highest = 0;
    bool monotonic = true;
    for (int32_t x = 0; x < 40; ++x) {
        // The three colour channels were given the same values, so reading one of them is enough;
        // alpha is checked at every pixel.
        lowest = std::min<int>(lowest, target[4 * x]);
        highest = std::max<int>(highest, target[4 * x]);
        if (x > 0 && target[4 * x] < target[4 * (x - 1)]) monotonic = false;
        EXPECT_EQ(target[4 * x + 3], 255);
    }
    EXPECT_EQ(target[0], 64) << mode.name;      // far from the edge the picture keeps its values
    EXPECT_EQ(target[39 * 4], 192) << mode.name;
    // A mode marked -1 gets neither branch: only its end values and its alpha are checked.
    if (mode.rings == 1) {
        EXPECT_TRUE(lowest < 64 && highest > 192) << mode.name << " " << lowest << ".." << highest;
    } else if (mode.rings == 0) {
        // Because the ends are already known to be 64 and 192, equal limits here mean that no
        // pixel goes outside the step.
        EXPECT_TRUE(monotonic) << mode.name;
        EXPECT_EQ(lowest, 64) << mode.name;
        EXPECT_EQ(highest, 192) << mode.name;
    }
}

TEST_P(EveryMode, TransparentColourDoesNotBleed) {
    const ModeCase mode = GetParam();
    // Transparent red beside opaque blue: every visible result pixel is pure blue.
    const uint8_t source[8 * 4] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0,
                                   0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::vector<uint8_t> target(20 * 4);
    ASSERT_TRUE(resizeImage(source, 8, 1, 32, target.data(), 20, 1, 80, 4, mode.mode));
    // Pixels with zero alpha are skipped since their colour cannot be seen. Near the middle an
    // average without alpha weights would mix red into the blue, for example 128, 0, 128 at equal
    // shares.
    for (int32_t x = 0; x < 20; ++x)
        if (target[4 * x + 3] > 0) {
            EXPECT_EQ(target[4 * x + 0], 0) << mode.name << " at " << x;
            EXPECT_EQ(target[4 * x + 2], 255) << mode.name << " at " << x;
        }
}

TEST_P(EveryMode, ThreadCountDoesNotChangeTheResult) {
    const ModeCase mode = GetParam();
    const std::vector<uint8_t> source = noisePicture(64, 48, 3);
    // One size halves the picture and the other enlarges it by 1.5, so both directions are
    // compared.
    for (const auto &[w, h] : {std::pair{32, 24}, std::pair{96, 72}}) {
        auto run = [&] {
            std::vector<uint8_t> target(size_t(w) * h * 4);
            EXPECT_TRUE(resizeImage(source.data(), 64, 48, 256, target.data(), w, h, size_t(w) * 4, 4, mode.mode));
            return target;
        };
        const auto one = withThreads(1, run);
        const auto four = withThreads(4, run);
        EXPECT_EQ(one, four) << mode.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Resample, EveryMode, ::testing::ValuesIn(kModes),
                         [](const auto &info) {
                             // googletest accepts only letters, digits and underscores in
                             // parameter names, so spaces and hyphens have to go.
                             std::string name = info.param.name;
                             name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }),
                                        name.end());
                             return name;
                         });

TEST(Resample, StrongShrinksSpanManyRowChunks) {
    // 600 rows into 2: each output row gathers hundreds of source rows.
    const std::vector<uint8_t> noise = noisePicture(40, 600, 9);
    // Box spans about 300 source rows per output row. Lanczos3 reaches three times as far to each
    // side, which is more than the picture's whole height.
    for (const int32_t mode : {int32_t(kResampleLanczos3), int32_t(kResampleAreaAverage), int32_t(kResampleBox)}) {
        auto run = [&] {
            std::vector<uint8_t> target(40 * 2 * 4);
            EXPECT_TRUE(resizeImage(noise.data(), 40, 600, 160, target.data(), 40, 2, 160, 4, mode));
            return target;
        };
        EXPECT_EQ(withThreads(1, run), withThreads(3, run)) << mode;
    }
    // All 900 rows collapse into one, so weights that do not add up to exactly one would show as a
    // shift from 90, 91, 92, 200.
    std::vector<uint8_t> constant(size_t(7) * 900 * 4);
    for (size_t i = 0; i < constant.size(); ++i) constant[i] = uint8_t(i % 4 == 3 ? 200 : 90 + i % 4);
    uint8_t target[3 * 4];
    ASSERT_TRUE(resizeImage(constant.data(), 7, 900, 28, target, 3, 1, 12, 4, kResampleLanczos3));
    for (int x = 0; x < 3; ++x) EXPECT_EQ((std::vector<int>{target[4 * x], target[4 * x + 1], target[4 * x + 2], target[4 * x + 3]}),
                                          (std::vector<int>{90, 91, 92, 200}));
}

TEST(Resample, OutputRowsGatheringThousandsOfRowsAreSummedInChunks) {
    // 3000 rows into 2: each output row needs more source rows than one chunk holds.
    std::vector<uint8_t> stripes(size_t(4) * 3000 * 4);
    // Rows alternate between 0 and 100. Each output row covers 1500 of them, 750 of each kind, so
    // the mean is 50; a chunk left out of the sum would darken it.
    for (int32_t y = 0; y < 3000; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            uint8_t *p = &stripes[(size_t(y) * 4 + x) * 4];
            p[0] = p[1] = p[2] = uint8_t(y % 2 ? 100 : 0);
            p[3] = 255;
        }
    for (const int32_t mode : {int32_t(kResampleBox), int32_t(kResampleAreaAverage)}) {
        uint8_t target[4 * 2 * 4] = {};
        ASSERT_TRUE(resizeImage(stripes.data(), 4, 3000, 16, target, 4, 2, 16, 4, mode));
        for (int i = 0; i < 8; ++i) EXPECT_EQ(target[4 * i], 50) << mode;
    }
    const std::vector<uint8_t> noise = noisePicture(4, 3000, 11);
    auto run = [&] {
        std::vector<uint8_t> target(4 * 2 * 4);
        EXPECT_TRUE(resizeImage(noise.data(), 4, 3000, 16, target.data(), 4, 2, 16, 4, kResampleLanczos3));
        return target;
    };
    EXPECT_EQ(withThreads(1, run), withThreads(3, run));
}

TEST(Resample, HalvingWithBoxOrAreaAverageAveragesPairs) {
    // A single-channel row: (0 + 100) / 2 is 50 and (200 + 50) / 2 is 125.
    const uint8_t row[4] = {0, 100, 200, 50};
    for (const int32_t mode : {int32_t(kResampleBox), int32_t(kResampleAreaAverage)}) {
        uint8_t target[2] = {};
        ASSERT_TRUE(resizeImage(row, 4, 1, 4, target, 2, 1, 2, 1, mode));
        EXPECT_EQ(target[0], 50);
        EXPECT_EQ(target[1], 125);
    }
}

TEST(Resample, NearestPicksTheCoveringPixel) {
    const uint8_t row[3] = {10, 20, 30};
    uint8_t target[6] = {};
    ASSERT_TRUE(resizeImage(row, 3, 1, 3, target, 6, 1, 6, 1, kResampleNearest));
    // Target pixel 2 has its centre at (2 + 0.5) * 3 / 6 = 1.25 in the source, which lies in pixel
    // 1, hence 20.
    const uint8_t expected[6] = {10, 10, 20, 20, 30, 30};
    EXPECT_TRUE(std::equal(target, target + 6, expected));
}

// Weight 1 at a sample and 0 at its neighbour is what lets a kernel pass the source values
// through. The distance 1 check allows a tiny error because the sine of pi is not exactly zero in
// floating point.
TEST(Resample, KernelsAreOneAtZeroWhereTheyInterpolate) {
    for (const int32_t mode : {kResampleBox, kResampleTriangle, kResampleLanczos3, kResampleSinc, kResampleHermite,
                               kResampleCatmullRom, kResampleBicubic, kResampleHanning, kResampleHamming}) {
        EXPECT_DOUBLE_EQ(resampleKernel(mode, 0.0), 1.0) << mode;
        EXPECT_NEAR(resampleKernel(mode, 1.0), 0.0, 1e-12) << mode;
    }
    // Beyond its reach of 3 the kernel must be cut to exactly zero, not merely be small.
    EXPECT_EQ(resampleKernel(kResampleLanczos3, 3.5), 0.0);
}

// Each call spoils one argument of an otherwise valid request, so a refusal can be traced to that
// argument.
TEST(Resample, BadArgumentsLeaveTheTargetAlone) {
    const std::vector<uint8_t> source = noisePicture(4, 4, 1);
    std::vector<uint8_t> target(64, 0xAB);
    const std::vector<uint8_t> untouched = target;
    EXPECT_FALSE(resizeImage(nullptr, 4, 4, 16, target.data(), 4, 4, 16, 4, kResampleBox));
    EXPECT_FALSE(resizeImage(source.data(), 4, 4, 16, nullptr, 4, 4, 16, 4, kResampleBox));
    EXPECT_FALSE(resizeImage(source.data(), 0, 4, 16, target.data(), 4, 4, 16, 4, kResampleBox));
    EXPECT_FALSE(resizeImage(source.data(), 4, 4, 16, target.data(), -2, 4, 16, 4, kResampleBox));
    // Four pixels of four bytes need 16 bytes, so a row distance of 8 would make the source rows
    // overlap.
    EXPECT_FALSE(resizeImage(source.data(), 4, 4, 8, target.data(), 4, 4, 16, 4, kResampleBox));
    EXPECT_FALSE(resizeImage(source.data(), 4, 4, 16, target.data(), 4, 4, 16, 4, 9));
    EXPECT_FALSE(resizeImage(source.data(), 4, 4, 16, target.data(), 4, 4, 16, 5, kResampleBox));
    EXPECT_EQ(target, untouched);
}

TEST(Resample, RowGapsAreRespected) {
    // Source rows 10 bytes apart (2 pixels of 4 bytes and 2 bytes of padding), target rows 9 apart.
    const uint8_t source[20] = {1, 2, 3, 4, 5, 6, 7, 8, 99, 99, 9, 10, 11, 12, 13, 14, 15, 16, 99, 99};
    uint8_t target[9 * 4] = {};
    // 0x77 is neither a pixel value nor the 99 used as source padding, so untouched target bytes
    // can be told apart from copied ones.
    std::fill(std::begin(target), std::end(target), 0x77);
    ASSERT_TRUE(resizeImage(source, 2, 2, 10, target, 2, 4, 9, 4, kResampleNearest));
    EXPECT_EQ(target[0], 1);
    EXPECT_EQ(target[8], 0x77);  // the padding byte of a target row is not written
    // Byte 27 starts target row 3, since rows are 9 apart. Its centre is at 3.5 / 2 = 1.75 in the
    // source, so it shows source row 1, which starts at byte 10 with the value 9.
    EXPECT_EQ(target[27], 9 + 0);  // row 3 is source row 1
}

}  // namespace
