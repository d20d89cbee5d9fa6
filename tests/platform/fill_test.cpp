// The colour-matching routines under the fill and wand tools: the free-colour search order, the
// region mask, and the thread count never changing a result.
#include <gtest/gtest.h>
#include <omp.h>

#include <deque>
#include <vector>

#include "platform/fill.h"

namespace {

std::vector<uint8_t> pictureOf(std::initializer_list<platform::Rgba8> pixels) {
    std::vector<uint8_t> out;
    for (const platform::Rgba8 &p : pixels) out.insert(out.end(), {p.r, p.g, p.b, p.a});
    return out;
}

TEST(FreeColour, SearchOrderBlueThenGreenThenRed) {
    struct Case {
        std::vector<uint8_t> picture;
        uint32_t expected;
    };
    std::vector<uint8_t> everyRedOnBlack, everyRedAndMore;
    for (int r = 0; r < 256; ++r) everyRedOnBlack.insert(everyRedOnBlack.end(), {uint8_t(r), 0, 0, 255});
    everyRedAndMore = everyRedOnBlack;
    for (int r = 0; r < 256; ++r)
        if (r != 7) everyRedAndMore.insert(everyRedAndMore.end(), {uint8_t(r), 1, 0, 0});
    const Case cases[] = {
        {pictureOf({{1, 2, 3, 4}}), 0},
        {pictureOf({{0, 0, 0, 255}, {1, 0, 0, 9}, {3, 0, 0, 0}}), 2},
        {pictureOf({{0, 0, 0, 255}, {1, 5, 0, 9}}), 1},  // alpha and other greens do not matter
        {everyRedOnBlack, 1u << 8},                      // next pair: green 1, blue 0, red 0
        {everyRedAndMore, 7u | 1u << 8},
    };
    for (const Case &c : cases) {
        const int32_t w = int32_t(c.picture.size() / 4);
        EXPECT_EQ(platform::findFreeColour(c.picture.data(), w, 1, size_t(w) * 4), c.expected);
    }
}

TEST(FreeColour, EveryColourPresentGives256) {
    std::vector<uint8_t> all(size_t(1) << 26);
    for (uint32_t i = 0; i < (1u << 24); ++i) {
        all[4 * i] = uint8_t(i), all[4 * i + 1] = uint8_t(i >> 8), all[4 * i + 2] = uint8_t(i >> 16),
                all[4 * i + 3] = 0;
    }
    EXPECT_EQ(platform::findFreeColour(all.data(), 4096, 4096, 4096 * 4), 256u);
}

TEST(ColourMatch, RegionsAreFourConnectedAndMasksAreZeroElsewhere) {
    // 3 x 3 grey picture: the centre and its diagonal neighbours are 0, the rest 200.
    const uint8_t grey[] = {0, 200, 0, 200, 0, 200, 0, 200, 0};
    std::vector<uint8_t> mask(9, 7);
    ASSERT_TRUE(platform::colourMatchMask(grey, 1, 3, 3, 3, 1, 1, 0, mask.data()));
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    // The 200s touch one another only at corners: each is a region of its own.
    ASSERT_TRUE(platform::colourMatchMask(grey, 1, 3, 3, 3, 0, 1, 0, mask.data()));
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 0, 0}));
    // Grey distance is 3 x the squared difference: 200 joins 0 from 3 x 200^2 = 120000 on.
    ASSERT_TRUE(platform::colourMatchMask(grey, 1, 3, 3, 3, 0, 1, 120000, mask.data()));
    EXPECT_EQ(mask, (std::vector<uint8_t>(9, 1)));
    ASSERT_TRUE(platform::colourMatchMask(grey, 1, 3, 3, 3, 0, 1, 119999, mask.data()));
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(platform::colourMatchMask(grey, 1, 3, 3, 3, 3, 0, 0, mask.data()));
    EXPECT_FALSE(platform::colourMatchMask(grey, 2, 3, 3, 3, 0, 0, 0, mask.data()));
    EXPECT_FALSE(platform::colourMatchMask(nullptr, 1, 3, 3, 3, 0, 0, 0, mask.data()));
}

TEST(ColourMatch, AMazeFillsTheSameOnOneAndManyThreads) {
    // A spiral-ish maze: walls every other column with gaps alternating top and bottom.
    const int32_t w = 301, h = 257;
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 255);
    for (int32_t x = 1; x < w; x += 2)
        for (int32_t y = 0; y < h; ++y)
            if ((x / 2) % 2 ? y != 0 : y != h - 1) std::fill_n(&rgba[(size_t(y) * w + x) * 4], 3, 0);
    auto run = [&](int threads) {
        omp_set_num_threads(threads);
        std::vector<uint8_t> copy = rgba;
        EXPECT_TRUE(platform::floodFill(copy.data(), w, h, size_t(w) * 4, 0, 0, 10, {9, 8, 7, 0},
                                        platform::FillChannels::Colour));
        return copy;
    };
    const int before = omp_get_max_threads();
    const std::vector<uint8_t> one = run(1), many = run(4);
    omp_set_num_threads(before);
    EXPECT_EQ(one, many);
    // The path reaches the far corner only through every gap; walls stay black, alpha stays.
    EXPECT_EQ(one[(size_t(h - 1) * w + (w - 1)) * 4], 9);
    EXPECT_EQ(one[(size_t(5) * w + 1) * 4], 0);
    EXPECT_EQ(one[3], 255);
}

// Random pictures of a few colours against a plain breadth-first search of the same rule.
TEST(ColourMatch, RegionsEqualABreadthFirstSearch) {
    uint32_t seed = 99;
    auto next = [&] { return (seed = seed * 214013u + 2531011u) >> 16; };
    const int32_t w = 61, h = 47;
    for (int round = 0; round < 12; ++round) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            const uint8_t v = uint8_t((next() % 3) * 20);
            rgba[4 * i] = v, rgba[4 * i + 1] = uint8_t(next() % 2), rgba[4 * i + 2] = 0, rgba[4 * i + 3] = 255;
        }
        const int32_t x = int32_t(next() % w), y = int32_t(next() % h);
        const uint32_t threshold = round % 3 == 0 ? 0 : round % 3 == 1 ? 1 : 400;
        std::vector<uint8_t> expected(size_t(w) * h, 0);
        const platform::Rgba8 start{rgba[(size_t(y) * w + x) * 4], rgba[(size_t(y) * w + x) * 4 + 1],
                                    rgba[(size_t(y) * w + x) * 4 + 2], 0};
        std::deque<std::pair<int32_t, int32_t>> queue{{x, y}};
        expected[size_t(y) * w + x] = 1;
        while (!queue.empty()) {
            const auto [px, py] = queue.front();
            queue.pop_front();
            const int32_t nx[4] = {px - 1, px + 1, px, px}, ny[4] = {py, py, py - 1, py + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
                const size_t i = size_t(ny[k]) * w + nx[k];
                if (expected[i] || platform::colourDistance(&rgba[4 * i], start) > threshold) continue;
                expected[i] = 1;
                queue.push_back({nx[k], ny[k]});
            }
        }
        std::vector<uint8_t> mask(size_t(w) * h, 9);
        ASSERT_TRUE(platform::colourMatchMask(rgba.data(), 4, w, h, size_t(w) * 4, x, y, threshold, mask.data()));
        EXPECT_EQ(mask, expected) << "round " << round;
        // The fill paints exactly that region, whether it paints as it goes (a colour that cannot
        // match) or through the region mask (a colour that can).
        for (const platform::Rgba8 fill : {platform::Rgba8{200, 200, 200, 7}, start}) {
            std::vector<uint8_t> painted = rgba;
            platform::Rgba8 marker = fill;
            ASSERT_TRUE(platform::floodFill(painted.data(), w, h, size_t(w) * 4, x, y, threshold, marker,
                                            platform::FillChannels::All));
            for (size_t i = 0; i < size_t(w) * h; ++i) {
                const bool took = painted[4 * i + 3] == 7 || (fill.a == 0 && painted[4 * i + 3] == 0);
                ASSERT_EQ(took, expected[i] == 1) << "round " << round << " pixel " << i;
            }
        }
    }
}

}  // namespace
