// "Box Blur" against a direct computation of its definition on random pictures: both buffers compared after
// the run, partial bounds, padded rows, radius 0 to beyond the picture, lines one pixel wide,
// cut and wrapped windows, one thread and several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "canvas_fixture.h"
#include "imaging/own_filters.h"

namespace {

struct Buffers {
    std::vector<uint8_t> src, dst;
    bool operator==(const Buffers &o) const { return src == o.src && dst == o.dst; }
};

// The definition as it reads: each pass takes every pixel of the bounds from the window of src around
// it and writes dst; the copies of dst over src go between the passes.
Buffers directBoxBlur(Buffers b, const FilterParams &p, int radius) {
    auto copyBack = [&] { b.src = b.dst; };
    auto sample = [&](int i, int size, bool &inside) {
        inside = true;
        if (p.flag1 == 1) {
            if (i < 0) return std::max(0, size - 1 + i);
            if (i >= size) return std::min(size - 1, i - size + 1);
            return i;
        }
        inside = i >= 0 && i < size;
        return i;
    };
    auto pass = [&](bool vertical) {
        for (int y = p.y0; y <= p.y1; ++y)
            for (int x = p.x0; x <= p.x1; ++x) {
                int sum[4] = {0, 0, 0, 0}, count = 0;
                for (int k = -radius; k <= radius; ++k) {
                    bool inside;
                    const int i = sample((vertical ? y : x) + k, vertical ? p.height : p.width, inside);
                    if (!inside) continue;
                    const uint8_t *q = &b.src[size_t(vertical ? i : y) * size_t(p.stride) + size_t(vertical ? x : i) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += q[c];
                    ++count;
                }
                for (int c = 0; c < 4; ++c)
                    b.dst[size_t(y) * size_t(p.stride) + size_t(x) * 4 + size_t(c)] = uint8_t(std::min(255, sum[c] / count));
            }
    };
    if (p.singleBuffer == 1) copyBack();
    for (int repetition = 0; repetition < 3; ++repetition) {
        if (repetition > 0) copyBack();
        pass(true);
        copyBack();
        pass(false);
    }
    return b;
}

Buffers runBoxBlur(Buffers b, FilterParams p) {
    p.src = b.src.data();
    p.dst = b.dst.data();
    EXPECT_TRUE(ownfilters::runByName(p, "Box Blur"));
    return b;
}

TEST(BoxBlurWindows, MatchesTheRuleOnRandomPictures) {
    struct Case {
        int32_t width, height, padding;  // padding: bytes after each row
        int32_t slider;                  // radius int(slider / 1000 x 100 + 1)
        int32_t x0, y0, x1, y1;          // bounds; -1 for x1 / y1: to the last pixel
    };
    const Case cases[] = {
        {1, 1, 0, 30, 0, 0, -1, -1},        {1, 23, 0, 20, 0, 0, -1, -1},     {23, 1, 4, 20, 0, 0, -1, -1},
        {17, 13, 0, -10, 0, 0, -1, -1},     // radius 0: unchanged
        {17, 13, 8, 0, 0, 0, -1, -1},       // radius 1
        {31, 29, 0, 20, 0, 0, -1, -1},      {33, 35, 12, 20, 3, 5, 20, 30},  {40, 37, 4, 50, 0, 9, 39, 9},
        {9, 11, 0, 990, 0, 0, -1, -1},      // radius 100, far beyond the picture
        {6, 200, 4, 990, 1, 0, 3, -1},      // window counts 101..200 down the columns
        {200, 6, 0, 1840, 0, 0, -1, -1},    // radius 185: 371 samples, 32-bit sums
        {5, 7, 0, 20000, 0, 0, -1, -1},     // the largest radius
        {64, 48, 0, 60, 0, 0, -1, -1},      {47, 3, 0, 20, 0, 0, -1, -1},
        {90, 40, 4, 20, 2, 1, 85, 38},      // rows in parallel from here on
        {300, 40, 0, 990, 0, 0, -1, -1},    {41, 260, 8, 1000, 0, 0, -1, -1},
    };
    uint32_t seed = 99;
    for (const Case &c : cases)
        for (const int wrap : {0, 1})
            for (const int single : {0, 1}) {
                FilterParams p;
                p.width = c.width, p.height = c.height, p.stride = c.width * 4 + c.padding;
                p.x0 = c.x0, p.y0 = c.y0, p.x1 = c.x1 < 0 ? c.width - 1 : c.x1, p.y1 = c.y1 < 0 ? c.height - 1 : c.y1;
                p.slider1 = c.slider * 0.001;
                p.flag1 = uint8_t(wrap);
                p.singleBuffer = uint8_t(single);
                const double wanted = p.slider1 * 100.0 + 1.0;
                const int radius = wanted <= 0.0 ? 0 : std::min(2000, int(wanted));
                Buffers in;
                in.src.resize(size_t(p.stride) * size_t(p.height));
                in.dst.resize(in.src.size());
                // Noise, with runs of full and empty bytes so that sums reach their extremes.
                for (std::vector<uint8_t> *v : {&in.src, &in.dst})
                    for (uint8_t &byte : *v) {
                        seed = seed * 214013u + 2531011u;
                        const uint32_t r = seed >> 16;
                        byte = (r & 0x300) == 0 ? 255 : (r & 0x300) == 0x100 ? 0 : uint8_t(r);
                    }
                const Buffers expected = directBoxBlur(in, p, radius);
                const Buffers one = withThreads(1, [&] { return runBoxBlur(in, p); });
                const Buffers four = withThreads(4, [&] { return runBoxBlur(in, p); });
                EXPECT_TRUE(one == expected) << c.width << "x" << c.height << " radius " << radius << " wrap " << wrap
                                             << " single " << single << (one.src == expected.src ? "" : " (src)");
                EXPECT_TRUE(four == one) << c.width << "x" << c.height << " radius " << radius << " wrap " << wrap;
            }
}

}  // namespace
