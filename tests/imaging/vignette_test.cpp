// "Vignette": the shape mask, its softness and how it is laid onto alpha and colour.
#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "filter_support.h"

namespace {

// 20 x 20 of (100, 150, 200, 200). A rectangle with margins 5 (slider5 0.25) and no softness
// (slider4 0: radius 0.1) covers columns 5..14 and rows 5..15.
Picture plain() { return Picture(20, 20, {100, 150, 200, 200}); }

Controls rectangle() {
    Controls c = sliders({0, 0, 0, 0, 250, 1000});  // flag3 0, slider6 1: background 0, fill 255
    c.flags[3] = 1;                                  // flag4: rectangle
    return c;
}

TEST(Vignette, OutsideTheShapeAlphaFadesToOpaqueOrClear) {
    Controls c = rectangle();
    Picture out = runFilter("Vignette", plain(), c);
    EXPECT_EQ(out.at(10, 10), (Px{100, 150, 200, 200}));  // inside: v = 1, alpha kept
    EXPECT_EQ(out.at(10, 15), (Px{100, 150, 200, 200}));  // the rectangle reaches row height - my
    EXPECT_EQ(out.at(0, 0), (Px{100, 150, 200, 255}));    // outside: v = 0, fade = 1
    EXPECT_EQ(out.at(15, 10), (Px{100, 150, 200, 255}));
    c.flags[1] = 1;  // flag2: base 0, the outside becomes clear
    out = runFilter("Vignette", plain(), c);
    EXPECT_EQ(out.at(0, 0), (Px{100, 150, 200, 0}));
    EXPECT_EQ(out.at(10, 10), (Px{100, 150, 200, 200}));
    EXPECT_DOUBLE_EQ(filterParams().slider1, 0.001);  // a zero slider1 becomes 0.001
}

TEST(Vignette, ColourModeTintsTowardTheTarget) {
    Controls c = rectangle();
    c.sliders[0] = 1000, c.sliders[1] = 0, c.sliders[2] = 0;  // target red
    c.flags[0] = 1;
    Picture in = plain();
    in.set(1, 1, {9, 9, 9, 0});
    const Picture out = runFilter("Vignette", in, c);
    EXPECT_EQ(out.at(0, 0), (Px{255, 0, 0, 255}));  // w = 1: the target colour, alpha = fade 1
    EXPECT_EQ(out.at(1, 1), (Px{255, 0, 0, 255}));  // transparent pixels take the target too
    EXPECT_EQ(out.at(10, 10), (Px{100, 150, 200, 200}));
}

TEST(Vignette, PaintColourAsTarget) {
    Controls c = rectangle();
    c.flags[0] = 1, c.flags[5] = 1;  // colour from the tool
    currentColour() = ToolColor{0x3300, 0x66FF, 0x9900, 65535};
    const Picture out = runFilter("Vignette", plain(), c);
    EXPECT_EQ(out.at(0, 0), (Px{0x33, 0x66, 0x99, 255}));
    currentColour() = ToolColor{};
}

TEST(Vignette, InvertedShape) {
    Controls c = rectangle();
    c.flags[2] = 1;  // flag3 1: background 0, fill int(slider6 x 255) = 255, and v := 1 - v
    c.flags[1] = 1;
    const Picture out = runFilter("Vignette", plain(), c);
    EXPECT_EQ(out.at(10, 10)[3], 0);
    EXPECT_EQ(out.at(0, 0)[3], 200);
}

TEST(Vignette, EllipseAndSoftEdge) {
    Controls c = sliders({0, 0, 0, 0, 250, 1000});  // ellipse radii 5 around (10, 10)
    c.flags[1] = 1;
    Picture out = runFilter("Vignette", plain(), c);
    EXPECT_EQ(out.at(10, 10)[3], 200);
    EXPECT_EQ(out.at(14, 10)[3], 200);
    EXPECT_EQ(out.at(14, 14)[3], 0);  // outside the ellipse, inside its bounding box
    EXPECT_EQ(out.at(0, 0)[3], 0);
    c.sliders[3] = 200;  // softness 0.2 x 20 x 0.1 = 0.4
    out = runFilter("Vignette", plain(), c);
    EXPECT_GT(out.at(16, 10)[3], 0);
    EXPECT_LT(out.at(15, 10)[3], 200);
    EXPECT_EQ(out.at(10, 10)[3], 200);
}

TEST(Vignette, BackgroundLevelFromSliderSix) {
    Controls c = rectangle();
    c.sliders[5] = 600;  // background int(255 - 153) = 102, fill 255
    c.flags[1] = 1;
    const Picture out = runFilter("Vignette", plain(), c);
    EXPECT_EQ(out.at(0, 0)[3], int(102 / 255.0f * 200 / 255.0 * 255));
}

}  // namespace
