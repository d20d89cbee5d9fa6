// The edge-adaptive blur and sharpen: flat areas smooth, hard edges kept, sharpening at edges only.
#include "platform/filters/adaptive.h"
#include <cmath>

#include "filter_fixture.h"
#include "platform/filters/blur.h"

namespace filter_test {
namespace {

namespace pf = platform::filters;

constexpr int32_t kW = 128, kH = 64;

// Two noisy halves (around 60 and 190, noise up to +-12) meeting at a hard edge between x 63 and 64.
Image noisyStep(int32_t channels) {
    Image img(kW, kH, channels);
    uint32_t seed = 7;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            seed = seed * 214013u + 2531011u;
            const int32_t v = (x < kW / 2 ? 60 : 190) + int32_t((seed >> 16) % 25) - 12;
            uint8_t *p = img.at(x, y);
            for (int32_t c = 0; c < channels; ++c) p[c] = uint8_t(v);
            if (channels == 4) p[3] = 255;
        }
    return img;
}

// Mean absolute difference between horizontal neighbours over x0..x1: how rough an area is.
double roughness(const Image &img, int32_t x0, int32_t x1) {
    double sum = 0;
    int32_t count = 0;
    for (int32_t y = 8; y < kH - 8; ++y)
        for (int32_t x = x0; x < x1; ++x, ++count) sum += std::abs(img.at(x + 1, y)[0] - img.at(x, y)[0]);
    return sum / count;
}

// The step between the two pixels either side of the edge, averaged over the rows.
double edgeStep(const Image &img) {
    double sum = 0;
    for (int32_t y = 0; y < kH; ++y) sum += img.at(kW / 2, y)[0] - img.at(kW / 2 - 1, y)[0];
    return sum / kH;
}

TEST(EdgeAdaptive, BlurSmoothsFlatAreasAndKeepsTheEdge) {
    for (int32_t channels : {1, 3, 4}) {
        SCOPED_TRACE(channels);
        const Image source = noisyStep(channels);
        Image adaptive(kW, kH, channels), plain(kW, kH, channels);
        ASSERT_TRUE(pf::edgeAdaptiveBlur(source.cview(), adaptive.view(), 20));
        ASSERT_TRUE(pf::gaussianBlur(source.cview(), plain.view(), 10));
        EXPECT_LT(roughness(adaptive, 8, 40), roughness(source, 8, 40) * 0.4);
        EXPECT_LT(roughness(adaptive, 88, 120), roughness(source, 88, 120) * 0.4);
        // The same Gaussian everywhere would leave a step of about 10 here.
        EXPECT_LT(edgeStep(plain), 30);
        EXPECT_GT(edgeStep(adaptive), 90);
        if (channels == 4) {
            EXPECT_TRUE(alphaEqual(adaptive, source));
        }
    }
}

TEST(EdgeAdaptive, SharpenSteepensEdgesAndLeavesFlatAreas) {
    // A soft ramp from 60 to 190 over x 56..72 between flat halves.
    Image soft(kW, kH, 4);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const int32_t v = 60 + 130 * std::clamp(x - 56, 0, 16) / 16;
            uint8_t *p = soft.at(x, y);
            p[0] = p[1] = p[2] = uint8_t(v), p[3] = uint8_t(100 + x);
        }
    Image out(kW, kH, 4);
    ASSERT_TRUE(pf::edgeAdaptiveSharpen(soft.cview(), out.view(), 12));
    const int32_t y = kH / 2;
    EXPECT_GT(out.at(68, y)[0] - out.at(60, y)[0], soft.at(68, y)[0] - soft.at(60, y)[0] + 10);
    // Far from the ramp nothing changes; alpha never does.
    for (int32_t x : {2, 20, 108, 125}) EXPECT_EQ(out.at(x, y)[0], soft.at(x, y)[0]) << x;
    EXPECT_TRUE(alphaEqual(out, soft));
}

TEST(EdgeAdaptive, FlatPicturesZeroRadiusAndInPlace) {
    const Image flat(40, 30, 4, 123);
    for (auto run : {pf::edgeAdaptiveBlur, pf::edgeAdaptiveSharpen}) {
        Image out(40, 30, 4);
        ASSERT_TRUE(run(flat.cview(), out.view(), 30));
        EXPECT_TRUE(out == flat);
        const Image busy = samplePicture(60, 50, 4);
        Image copy(60, 50, 4), apart(60, 50, 4), same = busy;
        ASSERT_TRUE(run(busy.cview(), copy.view(), 0));
        EXPECT_TRUE(copy == busy);
        ASSERT_TRUE(run(busy.cview(), apart.view(), 15));
        ASSERT_TRUE(run(same.cview(), same.view(), 15));
        EXPECT_TRUE(same == apart);
        Image untouched(60, 50, 4, 9);
        for (double radius : {-1.0, 100.5, std::nan("")}) EXPECT_FALSE(run(busy.cview(), untouched.view(), radius));
        EXPECT_TRUE(untouched == Image(60, 50, 4, 9));
        Image one(1, 1, 4, 50);
        EXPECT_TRUE(run(one.cview(), one.view(), 40));
    }
}

}  // namespace
}  // namespace filter_test
