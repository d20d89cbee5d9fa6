// Rectangles, ellipses and gradients: the extents the text gives, the antialiased rim, the stop
// table for every colour count, and the mask shapes in every combine mode with and without stencil.
#include "tools_fixture.h"

namespace {

const Colour8 kPaint{30, 60, 90, 255};

class ShapesTest : public ToolsTest {
protected:
    // Whether the tool painted (x, y) of the transparent layer.
    static bool painted(int32_t x, int32_t y) { return get(2, x, y).a != 0; }
};

TEST_F(ShapesTest, RectangleExtentsLeaveOutTheEndColumn) {
    struct Case {
        int32_t x1, y1, x2, y2;
        int32_t left, top, right, bottom;  // expected, inclusive
    };
    for (const Case &c : {Case{10, 10, 20, 20, 10, 10, 19, 20}, Case{20, 20, 10, 10, 11, 10, 20, 20},
                          Case{20, 10, 10, 20, 11, 10, 20, 20}, Case{10, 20, 20, 10, 10, 10, 19, 20},
                          Case{-100, -5, 5, 3, 0, 0, 4, 3}, Case{28, 18, 100, 100, 28, 18, 31, 23}}) {
        canvas(32, 24);
        PLX_IPLRectangle(kPaint.r, kPaint.g, kPaint.b, c.x1, c.y1, c.x2, c.y2, 100);
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                ASSERT_EQ(painted(x, y), inside)
                    << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") at " << x << "," << y;
                if (inside) {
                    ASSERT_EQ(get(2, x, y), kPaint);
                }
            }
        EXPECT_TRUE(wholeCanvasDirty());
        TearDown();
        SetUp();
    }
}

TEST_F(ShapesTest, DegenerateRectanglesDrawNothing) {
    for (auto [x1, x2] : {std::pair{5, 5}, std::pair{0, 0}, std::pair{40, 50}}) {
        canvas(32, 24);
        PLX_IPLRectangle(1, 2, 3, x1, 3, x2, 9, 100);
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 32; ++x) ASSERT_FALSE(painted(x, y)) << x1 << " " << x2;
        EXPECT_TRUE(wholeCanvasDirty());
        TearDown();
        SetUp();
    }
}

TEST_F(ShapesTest, RectangleOpacityAndSelection) {
    canvas(8, 4);
    PLX_SetLayer(1);
    level(0, 0) = 0;
    PLX_IPLRectangle(0, 0, 0, 0, 0, 8, 4, 50);               // black at trunc(50 x 2.559) = 127 over white
    EXPECT_EQ(get(1, 0, 0), (Colour8{255, 255, 255, 255}));  // protected
    const Colour8 half = get(1, 3, 2);
    EXPECT_GT(half.r, 120);
    EXPECT_LT(half.r, 136);
}

TEST_F(ShapesTest, EllipseOfEqualCornersHasRadiiTwoAndASoftRim) {
    canvas(32, 24);
    PLX_IPLEllipse(kPaint.r, kPaint.g, kPaint.b, 10, 10, 10, 10, 100);
    // Box from 11 to 10: radii 2, centre (13, 12).
    EXPECT_EQ(get(2, 13, 12), kPaint);
    EXPECT_EQ(get(2, 12, 12), kPaint);
    EXPECT_FALSE(painted(10, 12));
    EXPECT_FALSE(painted(16, 12));
    EXPECT_FALSE(painted(13, 9));
    const uint8_t rim = get(2, 11, 12).a;
    EXPECT_GT(rim, 0);
    EXPECT_LT(rim, 255);
    EXPECT_EQ(get(2, 15, 12).a, rim);  // symmetric about the centre
    EXPECT_EQ(get(2, 13, 10).a, get(2, 13, 14).a);
}

TEST_F(ShapesTest, EllipseFillsItsBoxAndStaysInside) {
    canvas(40, 30);
    PLX_IPLEllipse(kPaint.r, kPaint.g, kPaint.b, 5, 4, 36, 25, 100);  // box 5..35 x 4..25: rx 15, ry 10
    EXPECT_EQ(get(2, 20, 14), kPaint);
    EXPECT_EQ(get(2, 6, 14), kPaint);
    EXPECT_FALSE(painted(4, 14));
    EXPECT_FALSE(painted(36, 14));
    EXPECT_FALSE(painted(20, 3));
    EXPECT_FALSE(painted(20, 25));
    EXPECT_FALSE(painted(6, 5));  // the box's corner
    // The rim is graded: some pixels lie strictly between empty and full.
    int32_t partial = 0;
    for (int32_t x = 0; x < 40; ++x) partial += get(2, x, 6).a > 0 && get(2, x, 6).a < 255;
    EXPECT_GE(partial, 2);
}

// Horizontal linear gradient over 101 pixels, so pixel x sits at x percent.
class GradientTest : public ShapesTest {
protected:
    void run(int32_t count, const char *kind = "Linear") {
        canvas(101, 1);
        PLX_IPLGradient(c[0].r, c[0].g, c[0].b, c[1].r, c[1].g, c[1].b, c[2].r, c[2].g, c[2].b, c[3].r, c[3].g, c[3].b,
                        count, 0, 0, 100, 0, kind);
    }
    static Colour8 opaque(Colour8 v) { return {v.r, v.g, v.b, 255}; }
    const Colour8 c[4] = {{200, 10, 10, 0}, {10, 200, 10, 0}, {10, 10, 200, 0}, {120, 120, 0, 0}};
};

TEST_F(GradientTest, StopTableForEveryColourCount) {
    struct Case {
        int32_t count;
        std::vector<std::pair<int32_t, int32_t>> stops;  // (pixel, colour index) exact and opaque
    };
    const Case cases[] = {
        {2, {{0, 0}, {100, 1}}},
        {3, {{0, 0}, {50, 1}, {100, 2}}},
        {4, {{0, 0}, {33, 1}, {66, 2}, {99, 3}, {100, 3}}},
        {5, {{0, 0}, {33, 1}, {66, 2}, {99, 3}, {100, 3}}},  // above 4 counts as 4
    };
    for (const Case &k : cases) {
        run(k.count);
        for (auto [x, i] : k.stops) EXPECT_EQ(get(2, x, 0), opaque(c[i])) << "count " << k.count << " at " << x;
        for (int32_t x = 0; x <= 100; ++x) ASSERT_EQ(get(2, x, 0).a, 255) << "count " << k.count;
        TearDown();
        SetUp();
    }
}

TEST_F(GradientTest, CountsZeroAndOneFadeTheFirstColour) {
    for (int32_t count : {-1, 0, 1}) {
        run(count);
        const bool fadesIn = count <= 0;  // -1 counts as 0: transparent at the start
        EXPECT_EQ(get(2, 0, 0).a, fadesIn ? 0 : 255) << count;
        EXPECT_EQ(get(2, 100, 0).a, fadesIn ? 255 : 0) << count;
        EXPECT_EQ(get(2, fadesIn ? 100 : 0, 0), opaque(c[0])) << count;
        int32_t previous = get(2, 0, 0).a, wrongTurns = 0;
        for (int32_t x = 1; x <= 100; ++x) {
            const int32_t a = get(2, x, 0).a;
            wrongTurns += fadesIn ? a + 1 < previous : a > previous + 1;  // dithered, but never back by more
            previous = a;
        }
        EXPECT_EQ(wrongTurns, 0) << count;
        TearDown();
        SetUp();
    }
}

TEST_F(GradientTest, RadialGradientAndDegenerateVectors) {
    canvas(41, 41);
    PLX_IPLGradient(200, 10, 10, 10, 200, 10, 0, 0, 0, 0, 0, 0, 2, 20, 20, 30, 20, "Radial");
    EXPECT_EQ(get(2, 20, 20), (Colour8{200, 10, 10, 255}));
    EXPECT_EQ(get(2, 30, 20), (Colour8{10, 200, 10, 255}));
    EXPECT_EQ(get(2, 20, 10), (Colour8{10, 200, 10, 255}));
    EXPECT_EQ(get(2, 0, 0), (Colour8{10, 200, 10, 255}));  // beyond the radius: the last stop
    TearDown();
    SetUp();
    // Start equal to end: nothing to lay out, only the undo mark.
    for (const char *kind : {"Linear", "Radial", "linear", static_cast<const char *>(nullptr)}) {
        canvas(8, 8);
        PLX_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2, 3, 3, 3, 3, kind);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) ASSERT_FALSE(painted(x, y));
        EXPECT_TRUE(wholeCanvasDirty());
        TearDown();
        SetUp();
    }
}

TEST_F(GradientTest, LongGradientsHaveNoBands) {
    // 1000 pixels from 0 to 10: each level would span 100 pixels with plain rounding. Dithered,
    // every 4 x 4 block averages to the ramp's value at its centre within a sixteenth of a level
    // (plus the ramp's own change across the block).
    canvas(1000, 4);
    PLX_IPLGradient(0, 0, 0, 10, 10, 10, 0, 0, 0, 0, 0, 0, 2, 0, 0, 999, 0, "Linear");
    double worst = 0;
    for (int32_t x0 = 0; x0 + 4 <= 1000; x0 += 4) {
        int32_t sum = 0;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = x0; x < x0 + 4; ++x) sum += get(2, x, y).r;
        worst = std::max(worst, std::fabs(sum / 16.0 - 10.0 * (x0 + 1.5) / 999.0));
    }
    EXPECT_LT(worst, 0.1);
}

// ---- Mask shapes ---------------------------------------------------------------------------------

class MaskShapesTest : public ToolsTest {};

TEST_F(MaskShapesTest, RectangleAndEllipseInEveryCombineMode) {
    struct Case {
        const char *mode;
        int32_t strength;
        int32_t stencil;
        uint16_t inside, outside;  // expected levels from 40000
    };
    const Case cases[] = {
        {"Add", 100, 0, 0, 40000},     {"Subtract", 100, 0, 65535, 40000}, {"Replace", 100, 0, 0, 40000},
        {"Add", 50, 0, 7488, 40000},   {"Subtract", 50, 0, 65535, 40000},  {"Replace", 50, 0, 32768, 40000},
        {"Other", 50, 0, 7488, 40000}, {"Add", 100, 1, 40000, 0},          {"Subtract", 100, 1, 40000, 65535},
        {"Replace", 100, 1, 40000, 0}, {"Replace", 50, 1, 40000, 32768},   {"Add", 50, 2, 7488, 40000},
        {"Add", 0, 1, 40000, 40000},
    };
    for (bool ellipse : {false, true}) {
        for (const Case &c : cases) {
            canvas(24, 16);
            fillMask(40000);
            // Rectangle 4..14 x 3..11; ellipse in the same box: centre (9, 7), radii 5 and 4.
            if (ellipse)
                PLX_IPLMaskEllipse(14, 11, 4, 3, c.strength, c.stencil, c.mode);
            else
                PLX_IPLMaskRectangle(14, 11, 4, 3, c.strength, c.stencil, c.mode);
            const char *shape = ellipse ? "ellipse" : "rectangle";
            EXPECT_EQ(level(9, 7), c.inside) << shape << " " << c.mode << " " << c.strength << " " << c.stencil;
            EXPECT_EQ(level(0, 0), c.outside) << shape << " " << c.mode << " " << c.strength << " " << c.stencil;
            EXPECT_EQ(level(23, 15), c.outside) << shape << " " << c.mode;
            if (!ellipse) {
                EXPECT_EQ(level(4, 3), c.inside) << c.mode;  // both ends are inside
                EXPECT_EQ(level(14, 11), c.inside) << c.mode;
                EXPECT_EQ(level(15, 11), c.outside) << c.mode;
            } else {
                EXPECT_EQ(level(5, 3), c.outside) << c.mode;  // the box corner lies outside the ellipse
            }
            EXPECT_TRUE(wholeCanvasDirty());
            TearDown();
            SetUp();
        }
    }
}

TEST_F(MaskShapesTest, ShapesOffTheCanvasAndWithoutOne) {
    canvas(8, 8);
    fillMask(40000);
    PLX_IPLMaskRectangle(-50, -50, -10, -10, 100, 0, "Add");
    PLX_IPLMaskEllipse(100, 100, 200, 300, 100, 0, "Add");
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(level(x, y), 40000);
    PLX_IPLMaskRectangle(1, 1, 2, 2, 100, 0, nullptr);  // a missing name acts as "Add"
    EXPECT_EQ(level(1, 1), 0);
    TearDown();
    PLX_IPLMaskRectangle(1, 1, 2, 2, 100, 0, "Add");  // no canvas
    PLX_IPLMaskEllipse(1, 1, 2, 2, 100, 0, "Add");
    PLX_IPLRectangle(1, 1, 2, 2, 1, 1, 1, 100);
    PLX_IPLEllipse(1, 1, 2, 2, 1, 1, 1, 100);
    PLX_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2, 0, 0, 5, 5, "Linear");
}

}  // namespace
