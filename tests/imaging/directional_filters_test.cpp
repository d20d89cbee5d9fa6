// The eight-pass directional filters: the pass schedule and each pair rule on hand-worked pictures.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_state.h"
#include "filter_support.h"

namespace {

// Checks the directional filters at two levels: first the bare pass schedule, recorded through a
// visitor, then three filter families run by name on tiny pictures. In each step a pixel P acts on
// its neighbour N, and some rules also consult a diagonal pixel Q. The passes work in place, so a
// pair sees what earlier pairs wrote, and the expected values hold only for this pass order. Four
// passes pair pixels along rows, then four along columns. Rules, thresholds and rounding are
// worked out by hand on 3 x 3 pictures where each pass visits a single pair.
TEST(DirectionalPasses, VisitInTheStatedOrder) {
    FilterParams p;
    p.width = 4, p.height = 4;
    std::vector<ownfilters::PassStep> steps;
    ownfilters::runDirectionalPasses(p, [&](const ownfilters::PassStep &s) { steps.push_back(s); });
    // The schedule itself switches the block to single-buffer work, because later pairs must read
    // the results of earlier ones.
    EXPECT_EQ(p.singleBuffer, 1);
    ASSERT_EQ(steps.size(), 32u);  // 2 x 2 pixels a pass on a 4 x 4 picture
    // P is (x, y), N is (nx, ny) and Q is (qx, qy). Q lies one step beyond N at right angles to
    // the pair: pass 3 starts at P (3, 1), N (2, 1), Q (2, 2).
    struct Expected {
        int x, y, nx, ny, qx, qy;  // first visit
        int lastX, lastY;
        int secondX, secondY;  // rows are the outer loop
    } expected[8] = {
        {0, 0, 1, 0, 1, 1, 1, 1, 1, 0}, {3, 3, 2, 3, 2, 2, 2, 2, 2, 3}, {3, 1, 2, 1, 2, 2, 2, 2, 2, 1},
        {0, 3, 1, 3, 1, 2, 1, 2, 1, 3}, {0, 0, 0, 1, 1, 1, 1, 1, 1, 0}, {3, 3, 3, 2, 2, 2, 2, 2, 2, 3},
        {3, 0, 3, 1, 2, 1, 2, 1, 2, 0}, {0, 3, 0, 2, 1, 2, 1, 2, 1, 3},
    };
    // Each pass owns four consecutive steps, so pass index 2 starts at step 8. The size assertion
    // above must stop the test first, or these indexes could run past the vector.
    for (int pass = 0; pass < 8; ++pass) {
        const ownfilters::PassStep &first = steps[size_t(pass) * 4], &second = steps[size_t(pass) * 4 + 1];
        const ownfilters::PassStep &last = steps[size_t(pass) * 4 + 3];
        const Expected &e = expected[pass];
        EXPECT_EQ(first.pass, pass + 1);
        EXPECT_EQ(last.pass, pass + 1);
        EXPECT_EQ((std::vector<int>{first.x, first.y, first.nx, first.ny, first.qx, first.qy}),
                  (std::vector<int>{e.x, e.y, e.nx, e.ny, e.qx, e.qy}))
            << "pass " << pass + 1;
        EXPECT_EQ((std::vector<int>{last.x, last.y, second.x, second.y}),
                  (std::vector<int>{e.lastX, e.lastY, e.secondX, e.secondY}))
            << "pass " << pass + 1;
    }
}

TEST(DirectionalPasses, PicturesTooSmallVisitNothing) {
    // A pass covers width - 2 by height - 2 pixels, so a side of two leaves nothing to visit even
    // when the other side is long.
    for (const auto &[w, h] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 1}}) {
        FilterParams p;
        p.width = w, p.height = h;
        int visits = 0;
        ownfilters::runDirectionalPasses(p, [&](const ownfilters::PassStep &) { ++visits; });
        EXPECT_EQ(visits, 0) << w << "x" << h;
    }
}

// ---- Value Blur ---------------------------------------------------------------------------------

TEST(ValueBlur, BothSlidersFullLeaveThePictureUnchanged) {
    Picture in(5, 5);
    // The greys wrap at 256, (4, 4) gives 512 % 256 = 0, so there are both rising and falling
    // pairs. Alpha differs by column to show that it is kept too.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) in.grey(x, y, (x * 37 + y * 91) % 256, 100 + x);
    EXPECT_EQ(runFilter("Value Blur", in, sliders({1000, 1000})), in);
}

TEST(ValueBlur, ABrightPixelSmearsInAllFourDirections) {
    // slider1 0: a brighter pixel copies itself into a darker neighbour; slider2 1000: never back.
    Picture in(5, 5, {0, 0, 0, 255});
    in.grey(2, 2, 200);
    const Picture out = runFilter("Value Blur", in, sliders({0, 1000}));
    // Passes 1 to 4 widen the pixel along row 2 to columns 1..3, and passes 5 to 8 carry that row
    // to rows 1..3. It moves no further because column 2 is the last one pass 1 visits as P, so
    // (3, 2) never pushes on to the right.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool block = x >= 1 && x <= 3 && y >= 1 && y <= 3;
            EXPECT_EQ(out.at(x, y), (block ? Px{200, 200, 200, 255} : Px{0, 0, 0, 255})) << x << "," << y;
        }
}

TEST(ValueBlur, DarkerPixelsSpreadWithSliderTwo) {
    Picture in(5, 5, {200, 200, 200, 255});
    in.grey(2, 2, 0);
    // The mirror case: slider2 0 lets a darker P replace a brighter N, while slider1 1000 keeps
    // the bright surroundings from filling the dark pixel again.
    const Picture out = runFilter("Value Blur", in, sliders({1000, 0}));
    EXPECT_EQ(out.at(3, 3), (Px{0, 0, 0, 255}));
    EXPECT_EQ(out.at(1, 1), (Px{0, 0, 0, 255}));
    EXPECT_EQ(out.at(4, 4), (Px{200, 200, 200, 255}));
}

TEST(ValueBlur, HalfWeightMixesByTheFixedPointRule) {
    // 3 x 3: pass 1 visits only (0, 0) -> (1, 0). t = int(0.5 x 65535) = 32767.
    Picture in(3, 3, {0, 0, 0, 255});
    in.grey(0, 0, 200);
    // No later pass touches (1, 0), so the value from pass 1 survives. Alpha drops by one because
    // both halves are cut before adding: 32638 + 32640 = 65278, and 65278 >> 8 = 254.
    const Picture out = runFilter("Value Blur", in, sliders({500, 1000}));
    // mix(0, 200, 32767) = ((0) + ((200 x 32768) >> 8)) >> 8 = 100; alpha mix(255, 255) = 254.
    EXPECT_EQ(out.at(1, 0), (Px{100, 100, 100, 254}));
}

// ---- Noise Reduction ---------------------------------------------------------------------------

// 3 x 3 grey 100 with (0, 0) at 110; every pass visits one pair:
// (0,0)->(1,0), (2,2)->(1,2), (2,1)->(1,1), (0,2)->(1,2), (0,0)->(0,1), (2,2)->(2,1), (2,0)->(2,1), (0,2)->(0,1).
Picture noisePicture() {
    Picture in(3, 3, {100, 100, 100, 255});
    in.grey(0, 0, 110);
    return in;
}

TEST(NoiseReduction, SmoothsPairsBelowTheThreshold) {
    // slider1 1000 becomes 1 - 0.5 = 0.5 (t = 32767); threshold int(1 x 255) = 255.
    const Picture out = runFilter("Noise Reduction", noisePicture(), sliders({1000, 1000}));
    // (0, 1) is mixed twice: pass 5 gives 104 from 110, then pass 8 mixes in 100 and gives 101.
    // Even equal pixels lose one to rounding, 12799 + 12800 = 25599 and 25599 >> 8 = 99, so a flat
    // area does not stay at 100.
    const Px expected[3][3] = {
        {{110, 110, 110, 255}, {104, 104, 104, 254}, {100, 100, 100, 255}},
        {{101, 101, 101, 254}, {99, 99, 99, 254}, {99, 99, 99, 254}},
        {{100, 100, 100, 255}, {99, 99, 99, 254}, {100, 100, 100, 255}},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(out.at(x, y), expected[y][x]) << x << "," << y;
    EXPECT_DOUBLE_EQ(filterParams().slider1, 0.5);  // the block keeps the rescaled slider
    EXPECT_EQ(filterParams().singleBuffer, 1);
}

TEST(NoiseReduction, ZeroThresholdChangesNothing) {
    // The comparison is strict: a difference of 0 is not below 0, so even equal pairs are skipped
    // and escape the rounding loss.
    EXPECT_EQ(runFilter("Noise Reduction", noisePicture(), sliders({1000, 0})), noisePicture());
}

TEST(NoiseReductionRGB, EachChannelHasItsOwnThresholdAndWeight) {
    // Red: weight 0.5, threshold 255. Green: threshold 0 (never). Blue: weight 1 (keeps N).
    const Picture out = runFilter("Noise Reduction RGB", noisePicture(), sliders({1000, 1000, 1000, 0, 0, 1000}));
    const int red[3][3] = {{110, 104, 100}, {101, 99, 99}, {100, 99, 100}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const int original = x == 0 && y == 0 ? 110 : 100;
            EXPECT_EQ(out.at(x, y), (Px{red[y][x], original, original, 255})) << x << "," << y;
        }
    // The rescaling is 1 - slider / 2, so a weight slider of 0 becomes 1.0 for blue.
    const FilterParams &p = filterParams();
    EXPECT_DOUBLE_EQ(p.slider1, 0.5);
    EXPECT_DOUBLE_EQ(p.slider3, 0.5);
    EXPECT_DOUBLE_EQ(p.slider5, 1.0);
}

// ---- Anti Alias --------------------------------------------------------------------------------

TEST(AntiAlias, BrightEdgeBlendsWhenTheDiagonalIsNotDarker) {
    // D = int(255 x (1 - 1)) = 0, C = 255 (second branch off), slider1 0.5.
    Picture in(3, 3, {100, 100, 100, 255});
    in.grey(0, 0, 200);
    in.grey(1, 1, 250);
    // P = 200 is brighter than N = 100 and Q = 250 is not darker than P, so N becomes 150 with
    // full alpha. The fixed-point mix of Value Blur would give 149 and 254 here.
    const Picture out = runFilter("Anti Alias", in, sliders({500, 0, 1000, 0}));
    EXPECT_EQ(out.at(1, 0), (Px{150, 150, 150, 255}));  // pass 1, Q = (1, 1)
    EXPECT_EQ(out.at(0, 1), (Px{150, 150, 150, 255}));  // pass 5, Q = (1, 1)
    EXPECT_EQ(out.at(2, 1), (Px{100, 100, 100, 255}));
    EXPECT_EQ(out.at(1, 1), (Px{250, 250, 250, 255}));
}

TEST(AntiAlias, ADarkerDiagonalStopsTheBrightRule) {
    Picture in(3, 3, {100, 100, 100, 255});
    in.grey(0, 0, 200);
    in.grey(1, 1, 150);
    // Both pairs that start at the bright corner use (1, 1) as Q, and 150 is below 200, so neither
    // blends.
    EXPECT_EQ(runFilter("Anti Alias", in, sliders({500, 0, 1000, 0})), in);
}

TEST(AntiAlias, DarkEdgeRuleUsesSliderTwo) {
    // D = 255 (first branch off), C = 0, slider2 0.5: a brighter N with a diagonal no brighter than P.
    Picture in(3, 3, {100, 100, 100, 255});
    in.grey(1, 0, 200);
    in.grey(1, 1, 50);
    const Picture out = runFilter("Anti Alias", in, sliders({0, 500, 0, 1000}));
    EXPECT_EQ(out.at(1, 0), (Px{150, 150, 150, 255}));
    // (1, 0) is N in pass 1 only, so it is blended once and everything else must match the input.
    Picture expected = in;
    expected.grey(1, 0, 150);
    EXPECT_EQ(out, expected);
}

}  // namespace
