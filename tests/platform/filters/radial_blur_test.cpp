// The radial blur runs as two passes of turns; together they must match the direct average of all
// the turns over the arc on a smooth picture, up to the extra resampling.
#include <cmath>

#include "filter_fixture.h"
#include "platform/filters/blur.h"

namespace filter_test {
namespace {

namespace pf = platform::filters;

// Samples channel 0 between pixels. Coordinates are clamped first, so a turn that leaves the
// picture repeats the edge pixel. The second column and row are clamped as well, because x = width
// - 1 would otherwise read one past the row. At x = 2.25 column 2 weighs 0.75 and column 3 weighs
// 0.25.
float bilinear(const Image &img, float x, float y) {
    x = std::clamp(x, 0.0f, float(img.width - 1));
    y = std::clamp(y, 0.0f, float(img.height - 1));
    const int32_t x0 = int32_t(x), y0 = int32_t(y);
    const int32_t x1 = std::min(x0 + 1, img.width - 1), y1 = std::min(y0 + 1, img.height - 1);
    const float tx = x - float(x0), ty = y - float(y0);
    return (1 - tx) * (1 - ty) * img.at(x0, y0)[0] + tx * (1 - ty) * img.at(x1, y0)[0] +
           (1 - tx) * ty * img.at(x0, y1)[0] + tx * ty * img.at(x1, y1)[0];
}

TEST(RadialBlur, TwoPassesMatchTheDirectAverageOfEveryTurn) {
    constexpr int32_t kW = 120, kH = 90;
    Image smooth(kW, kH, 1);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) *smooth.at(x, y) = uint8_t(128 + 100 * std::sin(x / 9.0) * std::cos(y / 7.0));
    for (double arc : {0.15, 0.6, 1.7}) {
        SCOPED_TRACE(arc);
        const float cx = 50, cy = 40;
        Image out(kW, kH, 1);
        ASSERT_TRUE(pf::radialBlur(smooth.cview(), out.view(), arc, 1.0, cx, cy));
        double total = 0;
        int32_t worst = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const float dx = x - cx, dy = y - cy;
                // Distance times arc is the path length in pixels, so this takes about one sample
                // per pixel. The + 2 keeps taps - 1 above zero at the centre. At the corner (119,
                // 89), 84.6 pixels out, arc 0.6 gives 52 taps and arc 1.7 reaches the cap of 96.
                const int32_t taps = std::clamp(int32_t(std::hypot(dx, dy) * float(arc)) + 2, 1, 96);
                float acc = 0;
                for (int32_t k = 0; k < taps; ++k) {
                    // Runs from -arc / 2 to +arc / 2, both ends included.
                    const float a = float(arc) * (float(k) / float(taps - 1) - 0.5f);
                    acc += bilinear(smooth, cx + dx * std::cos(a) - dy * std::sin(a),
                                    cy + dx * std::sin(a) + dy * std::cos(a));
                }
                const int32_t diff = std::abs(int32_t(*out.at(x, y)) - int32_t(std::lround(acc / taps)));
                total += diff;
                worst = std::max(worst, diff);
            }
        // The mean catches a slight error spread over the picture that the worst-pixel limit would
        // let through.
        EXPECT_LT(total / (kW * kH), 1.5);
        EXPECT_LE(worst, 12);
    }
}

}  // namespace
}  // namespace filter_test
