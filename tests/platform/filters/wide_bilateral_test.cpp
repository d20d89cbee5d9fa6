// The bilateral smoothing at radii beyond its full-scale window: it still smooths grain and keeps a
// hard edge, and keeps alpha.
#include <cstdlib>

#include "filter_fixture.h"
#include "platform/filters/blur.h"

namespace filter_test {
namespace {

namespace pf = platform::filters;

// Dark grain on the left half, light grain on the right, opaque but for a fading alpha row.
Image grainyStep(int32_t w, int32_t h, int32_t channels) {
    Image img(w, h, channels);
    uint32_t state = 12345;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            state = state * 214013 + 2531011;
            const int32_t grain = int32_t((state >> 16) % 21) - 10;
            uint8_t *p = img.at(x, y);
            for (int32_t c = 0; c < std::min(channels, 3); ++c) p[c] = uint8_t((x < w / 2 ? 60 : 190) + grain);
            if (channels == 4) p[3] = y == 0 ? uint8_t(x) : 255;
        }
    return img;
}

TEST(WideBilateral, SmoothsGrainAndKeepsTheEdge) {
    for (int32_t channels : {1, 3, 4})
        for (int32_t radius : {8, 9, 24, 64}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, radius " << radius);
            const int32_t w = 160, h = 48;
            const Image source = grainyStep(w, h, channels);
            Image target(w, h, channels);
            ASSERT_TRUE(pf::bilateralFilter(source.cview(), target.view(), radius, 30));
            // Away from the edge (by more than the reduction) the grain is gone and each side keeps
            // its level; the edge itself stays a step, not a ramp across the radius.
            const int32_t margin = std::max(2, radius / 8 + 2);
            int32_t worst = 0;
            for (int32_t y = 1; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    if (std::abs(x - w / 2) < margin) continue;
                    const int32_t level = x < w / 2 ? 60 : 190;
                    for (int32_t c = 0; c < std::min(channels, 3); ++c)
                        worst = std::max(worst, std::abs(int32_t(target.at(x, y)[c]) - level));
                }
            EXPECT_LE(worst, 6);
            if (channels == 4) {
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) ASSERT_EQ(target.at(x, y)[3], source.at(x, y)[3]);
            }
        }
}

}  // namespace
}  // namespace filter_test
