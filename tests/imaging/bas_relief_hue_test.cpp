// "Bas Relief" clamps saturation and lightness but writes the hue back as it was read: a red just
// short of 360 degrees keeps its last degree (the filters whose text clamps the hue, such as
// "Fader", still clamp it to 0..359).
#include "filter_support.h"

namespace {
TEST(BasReliefHue, HueInTheLastDegreeIsKept) {
    // (255, 0, 2): hue 360 - 60 x 2/255 = 359.53 degrees; clamped to 359 it would come back (255, 0, 4).
    for (const Px colour : {Px{255, 0, 2, 255}, Px{255, 0, 1, 128}, Px{250, 0, 3, 255}}) {
        const Picture in(3, 3, colour);
        for (int strength : {0, 300, 1000}) {
            // Every neighbour equals the pixel, so S and L stay and the pixel must come back unchanged.
            EXPECT_EQ(runFilter("Bas Relief", in, sliders({strength})).at(1, 1), colour) << "strength " << strength;
        }
    }
}

TEST(BasReliefHue, FaderStillClampsTheHue) {
    const Picture in(1, 1, {255, 0, 2, 255});
    Controls controls = sliders({500, 500, 500, 500});  // k = 1 everywhere
    controls.flags = {0, 1, 0, 0, 0, 0};                // saturation scaled by k: unchanged
    EXPECT_EQ(runFilter("Fader", in, controls).at(0, 0), (Px{255, 0, 4, 255}));
}
}  // namespace
