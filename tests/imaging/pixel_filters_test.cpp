// Neighbourhood, tone and channel filters on small pictures whose results follow by hand.
#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "filter_support.h"

namespace {

// Sets the flags from index 0 and leaves the rest as they were. Controls comes by value, so the
// caller's set stays unchanged and can be used again.
Controls withFlags(Controls c, std::initializer_list<int32_t> flags) {
    size_t i = 0;
    for (int32_t f : flags) c.flags[i++] = f;
    return c;
}

// ---- Adaptive Blur -------------------------------------------------------------------------------

TEST(AdaptiveBlur, BrighterPixelUsesSliderTwo) {
    Picture in(3, 3, {100, 100, 100, 255});
    in.grey(0, 1, 40);  // the left neighbour is darker by 60 > T = 0
    // w = 0.5: c = 50; acc 70, 170, 270, 370; / 4 = 92. Alpha: c = 127; 254, 508, 762, 1016; / 4 = 254.
    const Picture out = runFilter("Adaptive Blur", in, sliders({1000, 500, 0}));
    // The sum runs over four neighbours, each adding c plus w times its value, and is cut to a
    // whole number at each step. That is why alpha drops to 254 although each input alpha is 255:
    // 127 + 127.5 is kept as 254.
    EXPECT_EQ(out.at(1, 1), (Px{92, 92, 92, 254}));
    EXPECT_EQ(out.at(0, 1), (Px{40, 40, 40, 255}));  // the outer ring is never written
}

TEST(AdaptiveBlur, DarkerPixelUsesSliderThree) {
    Picture in(3, 3, {100, 100, 100, 255});
    // Now the neighbour is brighter by 60, so slider three gives the weight and slider two has no
    // effect.
    in.grey(0, 1, 160);
    // w = 1: c = 0; acc 160, 260, 360, 460; / 4 = 115. Alpha 255, 510, 765, 1020 -> 255.
    EXPECT_EQ(runFilter("Adaptive Blur", in, sliders({1000, 0, 1000})).at(1, 1), (Px{115, 115, 115, 255}));
    // w = 0 gives the pixel back: 100, 200, 300, 400 -> 100.
    EXPECT_EQ(runFilter("Adaptive Blur", in, sliders({1000, 1000, 0})).at(1, 1), (Px{100, 100, 100, 255}));
}

TEST(AdaptiveBlur, NoContrastAboveTheThresholdLeavesThePixel) {
    Picture in(3, 3, {100, 100, 100, 255});
    in.grey(0, 1, 40);
    EXPECT_EQ(runFilter("Adaptive Blur", in, sliders({0, 500, 500})), in);  // T = 255
}

// ---- Thresholds ------------------------------------------------------------------------------

TEST(BasicThreshold, SplitsByLuminance) {
    Picture in(4, 1);
    in.set(0, 0, {126, 127, 128, 10});  // lum 127
    in.set(1, 0, {126, 126, 127, 20});  // lum 126
    in.set(2, 0, {0, 0, 0, 30});
    in.set(3, 0, {255, 255, 255, 40});
    const Picture out = runFilter("Basic Threshold", in, sliders({500}));  // T = 127
    // A luminance equal to the threshold counts as white; 126 is the first level that turns black.
    EXPECT_EQ(out.at(0, 0), (Px{255, 255, 255, 10}));
    EXPECT_EQ(out.at(1, 0), (Px{0, 0, 0, 20}));
    EXPECT_EQ(out.at(2, 0), (Px{0, 0, 0, 30}));
    // With the threshold at 0 even pure black passes, since the comparison includes equality.
    const Picture white = runFilter("Basic Threshold", in, sliders({0}));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(white.at(x, 0)[0], 255);
}

TEST(AlphaEdgeColor, RecoloursTheAlphaBand) {
    // low = 51, high = 204, colour (255, 0, 127).
    Picture in(4, 1, {9, 9, 9, 0});
    in.set(0, 0, {9, 9, 9, 51});
    in.set(1, 0, {9, 9, 9, 52});
    in.set(2, 0, {9, 9, 9, 203});
    in.set(3, 0, {9, 9, 9, 204});
    // Sliders one to three are the colour, four and five the alpha limits: 200 gives 51 and 800
    // gives 204. Both limits lie outside the recoloured band. Alpha at the low limit drops to 0,
    // and at the high limit the pixel stays as it is.
    Controls c = sliders({1000, 0, 500, 200, 800});
    Picture out = runFilter("Alpha Edge Color", in, c);
    EXPECT_EQ(out.at(0, 0), (Px{9, 9, 9, 0}));
    EXPECT_EQ(out.at(1, 0), (Px{255, 0, 127, 52}));
    EXPECT_EQ(out.at(2, 0), (Px{255, 0, 127, 203}));
    EXPECT_EQ(out.at(3, 0), (Px{9, 9, 9, 204}));
    // With the first flag set, alpha above the low limit becomes 255, both in the band and beyond
    // it; the pixel at the low limit still drops to 0.
    out = runFilter("Alpha Edge Color", in, withFlags(c, {1}));
    EXPECT_EQ(out.at(1, 0), (Px{255, 0, 127, 255}));
    EXPECT_EQ(out.at(3, 0), (Px{9, 9, 9, 255}));
    EXPECT_EQ(out.at(0, 0), (Px{9, 9, 9, 0}));
}

// ---- Line Art Cleaner and Detail Blur need no canvas for these checks -------------------------

TEST(DetailBlur, AveragesPixelsThatStandOut) {
    Picture in(3, 3, {20, 20, 20, 255});
    in.grey(1, 1, 200);
    // mean = int(360 x 0.1111111111111111) = 40; |200 - 40| > 127.5: each channel := int(sum / 9 by the
    // same product): 40, and alpha int(2295 x 0.111...) = 255.
    EXPECT_EQ(runFilter("Detail Blur", in, sliders({500})).at(1, 1), (Px{40, 40, 40, 255}));
    EXPECT_EQ(runFilter("Detail Blur", in, sliders({700})), in);  // 160 is not above 178.5
}

TEST(InteriorFilters, PicturesTwoPixelsAcrossHaveNoInterior) {
    Picture in(2, 5);
    // The two columns differ in each row, so a filter that wrote to an edge pixel would be likely
    // to show.
    for (int y = 0; y < 5; ++y) in.grey(0, y, 40 * y), in.grey(1, y, 255 - 40 * y);
    for (const char *name : {"Detail Blur", "Bas Relief", "Adaptive Blur"})
        EXPECT_EQ(runFilter(name, in, sliders({1000, 500, 500})), in) << name;
}

// ---- Hyper Contrast --------------------------------------------------------------------------

TEST(HyperContrast, StrengthFollowsSliderOne) {
    Picture in(2, 1);
    in.grey(0, 0, 100, 77);
    in.grey(1, 0, 200, 88);
    // slider1 1000: a = 1, the strongest curve. slider1 0: a = 250.
    const Picture strong = runFilter("Hyper Contrast", in, sliders({1000}));
    // The formula traced below for the weak curve leaves the byte range when a = 1: about -10500
    // for 100 and 30800 for 200, which end at 0 and 255.
    EXPECT_EQ(strong.at(0, 0), (Px{0, 0, 0, 77}));
    EXPECT_EQ(strong.at(1, 0), (Px{255, 255, 255, 88}));
    const Picture weak = runFilter("Hyper Contrast", in, sliders({0}));
    // x = 200 / 510: (1 - x)(255 - 24025 / 250) + x (10000 / 250) = 112.3.
    EXPECT_EQ(weak.at(0, 0), (Px{112, 112, 112, 77}));
    // Here x = 400 / 510, so (1 - x)(255 - 3025 / 250) + x (40000 / 250) = 177.9, cut to 177.
    EXPECT_EQ(weak.at(1, 0), (Px{177, 177, 177, 88}));
}

// ---- Bas Relief ------------------------------------------------------------------------------

TEST(BasRelief, StyleChoosesTheNeighbour) {
    // The three neighbours differ in how they compare with the centre, so the result tells which
    // one a style reads: 255 for the darker left one, 0 for the brighter upper one and an
    // unchanged 100 for an equal one.
    Picture in(3, 3, {100, 100, 100, 255});
    in.grey(0, 1, 50);    // left: darker
    in.grey(1, 0, 150);   // above: brighter
    in.grey(0, 0, 100);   // diagonal: equal
    const struct {
        int style;
        int expected;
    } cases[] = {{0, 255}, {1, 0}, {2, 100}, {3, 100}};
    for (const auto &c : cases) {
        Controls controls = sliders({1000});  // d = 1: lighter goes to 1, darker to 0
        controls.style1 = c.style;
        EXPECT_EQ(runFilter("Bas Relief", in, controls).at(1, 1), (Px{c.expected, c.expected, c.expected, 255}))
            << "style " << c.style;
    }
}

TEST(BasRelief, HalfStrengthMovesLightnessHalfway) {
    Picture in(3, 3, {100, 100, 100, 200});
    // Only the left neighbour differs, so the rise also shows that the style set by default reads
    // that side.
    in.grey(0, 1, 50);
    // L = 100/255 rises by half of (1 - L): 177.5 -> 177. Alpha stays.
    EXPECT_EQ(runFilter("Bas Relief", in, sliders({500})).at(1, 1), (Px{177, 177, 177, 200}));
}

// ---- Grey and invert -----------------------------------------------------------------------------

TEST(GrayscaleAndInvert, KeepAlpha) {
    Picture in(1, 1);
    in.set(0, 0, {10, 20, 31, 99});
    // The usual luminance weights would give 18 for this colour; the expected 20 shows that they
    // are not used.
    EXPECT_EQ(runFilter("Grayscale", in, {}).at(0, 0), (Px{20, 20, 20, 99}));
    EXPECT_EQ(runFilter("Invert", in, {}).at(0, 0), (Px{245, 235, 224, 99}));
}

// ---- Channel ---------------------------------------------------------------------------------

TEST(Channel, IsolatesChannelsInOrder) {
    Picture in(2, 1);
    in.set(0, 0, {100, 50, 0, 200});
    in.set(1, 0, {0, 60, 70, 200});
    // An isolated channel turns into its full primary colour with the channel's old value as
    // alpha, and a value of 0 gives an empty pixel. The flags act one after another, so green
    // after red works on the red result, not on the input.
    const struct {
        std::initializer_list<int32_t> flags;
        Px first, second;
    } cases[] = {
        {{1, 0, 0}, {255, 0, 0, 100}, {0, 0, 0, 0}},
        {{0, 1, 0}, {0, 255, 0, 50}, {0, 255, 0, 60}},
        {{0, 0, 1}, {0, 0, 0, 0}, {0, 0, 255, 70}},
        {{1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},  // green of (255, 0, 0, 100) is 0
        {{0, 0, 0}, {100, 50, 0, 200}, {0, 60, 70, 200}},
        {{2, 0, 0}, {100, 50, 0, 200}, {0, 60, 70, 200}},  // only 1 switches on
    };
    for (const auto &c : cases) {
        const Picture out = runFilter("Channel", in, withFlags({}, c.flags));
        EXPECT_EQ(out.at(0, 0), c.first);
        EXPECT_EQ(out.at(1, 0), c.second);
    }
}

// ---- Adjust RGBA and Clamp ---------------------------------------------------------------------

TEST(AdjustRGBA, CurvesPerChannel) {
    Picture in(1, 1);
    in.set(0, 0, {102, 51, 200, 51});
    // R at 0.25 halves 0.4 -> 0.2 (51); G at 0.75 moves 0.2 halfway to 1 -> 0.6 (153); B at 0 -> 0;
    // A at 0.5 stays.
    EXPECT_EQ(runFilter("Adjust RGBA", in, sliders({250, 750, 0, 500})).at(0, 0), (Px{51, 153, 0, 51}));
    // The ends of the slider ignore the input: 1000 gives 255 and 0 gives 0, while 500 keeps the
    // 51 of green.
    EXPECT_EQ(runFilter("Adjust RGBA", in, sliders({1000, 500, 1000, 0})).at(0, 0), (Px{255, 51, 255, 0}));
}

TEST(Clamp, LowThenHighReplacementPerChannel) {
    // The sliders are the low limit, its replacement, the high limit and its replacement. With 51
    // and 204 as limits, 50 is replaced as low and 210 as high.
    Picture in(3, 1);
    in.set(0, 0, {50, 50, 250, 250});
    in.set(1, 0, {210, 210, 10, 10});
    in.set(2, 0, {10, 0, 0, 0});
    // lo 51 -> 0, hi 204 -> 255, red only.
    Picture out = runFilter("Clamp", in, withFlags(sliders({200, 0, 800, 1000}), {1}));
    EXPECT_EQ(out.at(0, 0), (Px{0, 50, 250, 250}));
    EXPECT_EQ(out.at(1, 0), (Px{255, 210, 10, 10}));
    // The low replacement is tested against the high limit afterwards: 10 -> 255 -> 102.
    out = runFilter("Clamp", in, withFlags(sliders({200, 1000, 800, 400}), {1, 1, 1, 1}));
    EXPECT_EQ(out.at(2, 0), (Px{102, 102, 102, 102}));
    // Both ends meet here: 210 is above the high limit and becomes 102 directly, while 10 first
    // becomes 255 and then 102.
    EXPECT_EQ(out.at(1, 0), (Px{102, 102, 102, 102}));
}

// ---- Adjust Lab ----------------------------------------------------------------------------------

TEST(AdjustLab, NeutralSlidersKeepTheColourAndOffsetsMoveIt) {
    Picture in(2, 1);
    in.set(0, 0, {200, 120, 40, 77});
    in.set(1, 0, {128, 128, 128, 66});
    // The middle position, 500, means no offset. The way to Lab and back may still cost a level
    // through rounding, hence the tolerance of 1.
    const Picture same = runFilter("Adjust Lab", in, sliders({500, 500, 500}));
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(same.at(x, 0)[size_t(c)], in.at(x, 0)[size_t(c)], 1);
    EXPECT_EQ(same.at(0, 0)[3], 77);
    const Picture bright = runFilter("Adjust Lab", in, sliders({1000, 500, 500}));  // L + 100
    // Mid grey plus 100 lies beyond the top of the L range, so it ends at pure white.
    EXPECT_EQ(bright.at(1, 0), (Px{255, 255, 255, 66}));
    const Picture redder = runFilter("Adjust Lab", in, sliders({500, 700, 500}));  // a + 40
    // The a axis runs from green to red, so a positive offset raises red and lowers green.
    EXPECT_GT(redder.at(1, 0)[0], 128);
    EXPECT_LT(redder.at(1, 0)[1], 128);
}

// ---- Borderize -----------------------------------------------------------------------------------

TEST(Borderize, PaintsRingsFromBorderSamples) {
    // Red encodes the row, green the column and alpha the column again. A ring takes only the
    // colour of its sample, and each pixel keeps its own alpha: (1, 4) lies in ring 1, so it gets
    // the red 10 of (0, 1) but its own alpha 101.
    Picture in(6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) in.set(x, y, {10 * y, 10 * x, 7, 100 + x});
    // f = 0: ring k takes the colour of (0, k); three rings cover the picture.
    Picture out = runFilter("Borderize", in, sliders({0, 1000}));
    EXPECT_EQ(out.at(5, 0), (Px{0, 0, 7, 105}));
    EXPECT_EQ(out.at(0, 5), (Px{0, 0, 7, 100}));
    EXPECT_EQ(out.at(1, 4), (Px{10, 0, 7, 101}));
    EXPECT_EQ(out.at(3, 3), (Px{20, 0, 7, 103}));
    // Half the rings: only ring 0.
    out = runFilter("Borderize", in, sliders({0, 500}));
    // Half of three rings is cut to one, so (1, 1) in ring 1 must stay untouched.
    EXPECT_EQ(out.at(5, 5), (Px{0, 0, 7, 105}));
    EXPECT_EQ(out.at(1, 1), in.at(1, 1));
    // f = 0.3: the sample is (width - k - 1, int(0.05 x 4 x 6)) = (5, 1) for ring 0.
    out = runFilter("Borderize", in, sliders({300, 500}));
    EXPECT_EQ(out.at(2, 0), (Px{10, 50, 7, 102}));
}

// ---- Dispatch --------------------------------------------------------------------------------

TEST(Dispatch, UnknownNamesRunNothingButTheCopyStillHappens) {
    Picture in(2, 2, {1, 2, 3, 4});
    // The output equals the input because the source is copied to the destination even when no
    // filter matches the name.
    EXPECT_EQ(runFilter("Nothing Like It", in, {}), in);
    EXPECT_EQ(runFilter("invert", in, {}), in);  // names are case-sensitive
    FilterParams p;
    EXPECT_FALSE(ownfilters::runByName(p, "Nothing Like It"));
    EXPECT_FALSE(ownfilters::runByName(p, nullptr));
}

TEST(Dispatch, SingleBufferWorksInPlaceOnTheDestination) {
    Picture source(1, 1, {10, 20, 30, 40}), destination(1, 1, {100, 110, 120, 130});
    Controls c;
    c.singleBuffer = 1;
    // In single-buffer mode the source is not read: the result is 255 minus the destination's
    // colours, with its alpha of 130 kept.
    ownfilters::runOnBuffers(source.bytes.data(), destination.bytes.data(), 1, 1, "Invert", c.get());
    EXPECT_EQ(destination.at(0, 0), (Px{155, 145, 135, 130}));
    EXPECT_EQ(source.at(0, 0), (Px{10, 20, 30, 40}));
}

TEST(Dispatch, VariantKeepsItsValueOnExplicitBuffers) {
    // Puts a recognisable value in the shared parameters; a run on explicit buffers must not
    // overwrite it.
    filterParams().variant = 17;
    Picture in(1, 1);
    Controls c;
    runFilter("Invert", in, c);
    EXPECT_EQ(filterParams().variant, 17);
}

}  // namespace
