/*
 * Checks the 8-bit blur first on tiny pictures whose results can be worked out by hand, then on
 * seeded noise. Each call reads a source and writes a separate destination, each with its own row
 * step in bytes. The hand-made cases fill the destination beforehand, so bytes the blur should
 * leave alone can be recognised. The noise case compares a run on one thread with a run on four.
 */
#include <gtest/gtest.h>

#include <vector>

#include "canvas_fixture.h"
#include "core/random.h"
#include "platform/blur.h"

namespace {
TEST(Blur, ASinglePointSpreadsOverItsNeighbours) {
    std::vector<uint8_t> in(5 * 5, 0), out(5 * 5, 77);
    in[2 * 5 + 2] = 90;
    // Radius 1 averages a 3 x 3 window, so each window that holds the point gives 90 / 9 = 10.
    ASSERT_TRUE(platform::blurImage8(in.data(), 5, 5, 1, 5, out.data(), 5, 100, 1));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool near = std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1;
            EXPECT_EQ(out[y * 5 + x], near ? 10 : 0) << x << "," << y;
        }
    // Half strength moves halfway from the source.
    ASSERT_TRUE(platform::blurImage8(in.data(), 5, 5, 1, 5, out.data(), 5, 50, 1));
    // 90 + (-80 * 50 / 100) = 50.
    EXPECT_EQ(out[2 * 5 + 2], 90 + (10 - 90) * 50 / 100);
}

TEST(Blur, ChannelsStayApartAndRowPaddingIsRespected) {
    // Two channels, rows padded to 5 bytes: a constant image stays constant, padding untouched.
    std::vector<uint8_t> in = {10, 200, 10, 200, 9, 10, 200, 10, 200, 9}, out(10, 1);
    // Radius 3 reaches past the 2 x 2 picture on each side, so the constant survives only if the
    // edges are handled without mixing in other values.
    ASSERT_TRUE(platform::blurImage8(in.data(), 2, 2, 2, 5, out.data(), 5, 100, 3));
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 200, 10, 200, 1, 10, 200, 10, 200, 1}));
}

TEST(Blur, BadArgumentsFailWithoutWriting) {
    std::vector<uint8_t> in(16, 5), out(16, 1);
    EXPECT_FALSE(platform::blurImage8(nullptr, 4, 4, 1, 4, out.data(), 4, 100, 1));
    // A step of 3 is shorter than a row of 4 one-byte pixels.
    EXPECT_FALSE(platform::blurImage8(in.data(), 4, 4, 1, 3, out.data(), 4, 100, 1));
    EXPECT_FALSE(platform::blurImage8(in.data(), 0, 4, 1, 4, out.data(), 4, 100, 1));
    EXPECT_FALSE(platform::blurImage8(in.data(), 4, 4, 1, 4, out.data(), 4, 100, 0));
    EXPECT_EQ(out, std::vector<uint8_t>(16, 1));
}

TEST(Blur, OneThreadAndManyGiveTheSameBytes) {
    const int w = 301, h = 207;
    std::vector<uint8_t> in(size_t(w) * h * 3);
    seedRandom(99);
    for (uint8_t &b : in) b = uint8_t(nextRandom());
    auto run = [&] {
        std::vector<uint8_t> out(in.size());
        platform::blurImage8(in.data(), w, h, 3, w * 3, out.data(), w * 3, 100, 2);
        return out;
    };
    EXPECT_EQ(withThreads(1, run), withThreads(4, run));
}
}  // namespace
