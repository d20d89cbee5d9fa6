// "Box Blur": three separable passes, cut or wrapped windows, and the same result on any number of
// threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "canvas_fixture.h"
#include "filter_support.h"

namespace {

// Builds a grey line from the listed values, along the row when w >= h and down the column
// otherwise. The list must not be longer than the line.
Picture line(int32_t w, int32_t h, std::initializer_list<int> values) {
    Picture p(w, h);
    int i = 0;
    for (int v : values) {
        if (w >= h) p.set(i, 0, {v, v, v, 255});
        else p.set(0, i, {v, v, v, 255});
        ++i;
    }
    return p;
}

// Row by row, red only: the lines are grey, so one channel stands for all three colours.
std::vector<int> reds(const Picture &p) {
    std::vector<int> v;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) v.push_back(p.at(x, y)[0]);
    return v;
}

// At the left end the window holds two samples, so the third repetition gives (15 + 20) / 2 = 17,
// and its neighbour (15 + 20 + 30) / 3 = 21. The vertical passes see a single row and change
// nothing.
TEST(BoxBlur, CutWindowsDivideByTheSamplesInside) {
    // Radius int(0 x 100 + 1) = 1. Repetitions: [0,30,30,30,0], [15,20,30,20,15], [17,21,23,21,17].
    const Picture out = runFilter("Box Blur", line(5, 1, {0, 0, 90, 0, 0}), sliders({0}));
    EXPECT_EQ(reds(out), (std::vector<int>{17, 21, 23, 21, 17}));
    EXPECT_EQ(out.at(0, 0)[3], 255);
}

TEST(BoxBlur, WrappedWindowsReadTheRuleIndexes) {
    // Index -1 reads size - 2, index size reads 1: [0,30,30,30,0], [20,20,30,20,20], [20,23,23,23,20].
    Controls c = sliders({0});
    c.flags[0] = 1;
    EXPECT_EQ(reds(runFilter("Box Blur", line(5, 1, {0, 0, 90, 0, 0}), c)), (std::vector<int>{20, 23, 23, 23, 20}));
    // The same along a column; a one-pixel-wide picture reads only index 0 across.
    EXPECT_EQ(reds(runFilter("Box Blur", line(1, 5, {0, 0, 90, 0, 0}), c)), (std::vector<int>{20, 23, 23, 23, 20}));
}

// All nine samples of each window fall on index 0, so the mean is 9 x 77 / 9 = 77 with nothing
// lost to truncation.
TEST(BoxBlur, OnePixelWideWithWrapKeepsItsValue) {
    Controls c = sliders({30});  // radius 4
    c.flags[0] = 1;
    Picture in(1, 1, {77, 66, 55, 44});
    EXPECT_EQ(runFilter("Box Blur", in, c), in);
}

// The direct definition of one pass, for comparison with the running sums.
Picture directBlur(const Picture &in, int radius, bool wrap) {
    // With size 5, index -1 reads 3 and -2 reads 2, while 5 reads 1 and 6 reads 2. The max and min
    // hold indexes that are further out at the two ends, which a radius larger than the picture
    // needs.
    auto index = [&](int i, int size) {
        if (i < 0) return std::max(0, size - 1 + i);
        if (i >= size) return std::min(size - 1, i - size + 1);
        return i;
    };
    Picture cur = in;
    // Each pass truncates its means, so the order matters to the exact bytes: vertical first, then
    // horizontal, three times over.
    for (int rep = 0; rep < 3; ++rep)
        for (int vertical = 1; vertical >= 0; --vertical) {
            // Results go into a separate picture so that later windows still read the pass's
            // input, not pixels already blurred.
            Picture next = cur;
            for (int y = 0; y < in.height; ++y)
                for (int x = 0; x < in.width; ++x) {
                    int sum[4] = {0, 0, 0, 0}, count = 0;
                    for (int k = -radius; k <= radius; ++k) {
                        int sx = x, sy = y;
                        int &moved = vertical ? sy : sx;
                        const int size = vertical ? in.height : in.width;
                        moved += k;
                        // A wrapped window always counts 2 x radius + 1 samples. A cut one counts
                        // fewer, such as 5 of 9 at index 0 with radius 4, but never zero, since k
                        // = 0 is inside.
                        if (wrap) moved = index(moved, size);
                        else if (moved < 0 || moved >= size) continue;
                        const Px px = cur.at(sx, sy);
                        for (int c = 0; c < 4; ++c) sum[c] += px[size_t(c)];
                        ++count;
                    }
                    next.set(x, y, {sum[0] / count, sum[1] / count, sum[2] / count, sum[3] / count});
                }
            cur = next;
        }
    return cur;
}

TEST(BoxBlur, MatchesTheDirectMeanAndAnyThreadCount) {
    Picture in(61, 37);
    uint32_t seed = 5;
    // The fixed seed gives the same noise on each run, and the unsigned arithmetic wraps without
    // overflow trouble.
    for (uint8_t &b : in.bytes) b = uint8_t((seed = seed * 214013u + 2531011u) >> 16);
    for (const int wrap : {0, 1}) {
        Controls c = sliders({30});  // radius 4
        c.flags[0] = wrap;
        const Picture one = withThreads(1, [&] { return runFilter("Box Blur", in, c); });
        const Picture several = withThreads(4, [&] { return runFilter("Box Blur", in, c); });
        EXPECT_EQ(one, several) << "wrap " << wrap;
        EXPECT_EQ(one, directBlur(in, 4, wrap != 0)) << "wrap " << wrap;
    }
}

TEST(BoxBlur, LargeRadiusOnASmallPicture) {
    Picture in(3, 2, {90, 0, 30, 255});
    in.set(1, 1, {0, 90, 30, 0});
    // Every cut window covers the whole line, so red settles after one repetition: the middle
    // column becomes (90 + 0) / 2 = 45, then each row (90 + 45 + 90) / 3 = 75.
    Controls c = sliders({1000});  // radius 101
    const Picture out = runFilter("Box Blur", in, c);
    EXPECT_EQ(out, directBlur(in, 101, false));
    c.flags[0] = 1;
    EXPECT_EQ(runFilter("Box Blur", in, c), directBlur(in, 101, true));
}

}  // namespace
