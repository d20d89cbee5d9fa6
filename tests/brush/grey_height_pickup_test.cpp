// Mix mode 340 (grey height) lays its result against a grey of 32767, but the colour it hands to
// the pick-up is the destination as prepared for the mode (pulled toward the paint where the canvas
// is not opaque), like every other mode above 33.
#include <gtest/gtest.h>

#include <vector>

#include "brush/mix_modes.h"
#include "brush_fixture.h"
#include "pollux.h"

namespace {
MixSettings greyHeight() {
    MixSettings s;
    s.mode = int32_t(MixMode::GreyHeight);
    s.amount = 256;
    s.keep = 0;
    return s;
}

TEST(GreyHeightPickUp, PreparedColourIsTheDestinationNotTheGrey) {
    struct Case {
        MixPixel paint, dest;
        uint32_t cov;
    };
    const Case cases[] = {
        {{40000, 20000, 60000, 65535}, {30000, 50000, 10000, 65535}, 65535},  // opaque: unchanged
        {{40000, 20000, 60000, 65535}, {30000, 50000, 10000, 30000}, 32768},  // pulled toward the paint
        {{5000, 6000, 7000, 65535}, {1, 2, 3, 0}, 20000},                     // transparent: the paint
    };
    for (const Case &c : cases) {
        const MixOutput grey = composeMix(c.paint, c.dest, c.cov, false, false, greyHeight());
        MixSettings darken = greyHeight();
        darken.mode = 35;  // the same preparation, a mode without the grey
        const MixOutput reference = composeMix(c.paint, c.dest, c.cov, false, false, darken);
        EXPECT_EQ(grey.prepared.r, reference.prepared.r);
        EXPECT_EQ(grey.prepared.g, reference.prepared.g);
        EXPECT_EQ(grey.prepared.b, reference.prepared.b);
        EXPECT_EQ(grey.prepared.a, c.dest.a);
        EXPECT_NE(grey.prepared.r, 32767u);
    }
    // dA = 30000, cov = 32768: u = 17767, f = 53301; the red of the second case by hand.
    const MixOutput o = composeMix(cases[1].paint, cases[1].dest, 32768, false, false, greyHeight());
    EXPECT_EQ(o.prepared.r, ((((65535u - 53301) * 30000) >> 8) + ((53301u * 40000) >> 8)) >> 8);
    // The laid-on colour still works against 32767 (coverage step of the grey).
    EXPECT_EQ(o.r, 32768u);
}

// A blended dab that writes its pick-up back: grey height picks up exactly what a mode with the
// same preparation (darken) picks up, so the next dabs of the stroke carry the canvas colour.
class GreyHeightStrokeTest : public BrushTest {
protected:
    std::vector<Pixel64> bufferAfterDab(int32_t mode) {
        makeCanvas(16, 16, 1, 16);
        plainTool(5);
        fill(2, {30000, 50000, 10000, 30000});
        PLX_SetBlendStrength(64);
        PLX_SetBlendRemix(1);
        PLX_SetMixMode(mode, 256);
        for (int i = 0; i < 16 * 16; ++i) blendPixels()[i] = {40000, 20000, 60000, 65535};
        PLX_DrawDabGrit(8, 8, 0, 0, 0);
        std::vector<Pixel64> buffer(blendPixels(), blendPixels() + 16 * 16);
        PLX_DeleteImage();
        return buffer;
    }
};

TEST_F(GreyHeightStrokeTest, PickUpMatchesTheSamePreparation) {
    const std::vector<Pixel64> grey = bufferAfterDab(int32_t(MixMode::GreyHeight)), darken = bufferAfterDab(35);
    ASSERT_EQ(grey.size(), darken.size());
    for (size_t i = 0; i < grey.size(); ++i) EXPECT_EQ(grey[i], darken[i]) << "buffer pixel " << i;
    EXPECT_NE(grey[2 * 16 + 2].r, ((32767 * 192 + 64 * 40000) >> 8) + 1);  // not picked up from the grey
}
}  // namespace
