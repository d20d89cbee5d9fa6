// Flood fill: the tolerance arithmetic, the six modes, erasing on the background against a layer,
// and the inputs that must change nothing.
#include "imaging/tool_support.h"
#include "tools_fixture.h"

namespace {

// Exercises flood fill from its tolerance arithmetic up to whole fills on small canvases. A
// typical case builds a canvas, paints known colours into a slot, clicks once and checks pixels on
// both sides of the expected border. Tests that loop over cases call TearDown and SetUp by hand
// after each one, so every case starts from a fresh fixture and the framework's own TearDown still
// finds one to close. The remaining tests cover alpha fills, the selection, refused input and
// colouring from a flood mask.
const Colour8 kRed{200, 0, 0, 255}, kBlue{0, 0, 200, 255}, kPaint{10, 220, 30, 255};

TEST(ToleranceRules, ThresholdPercentAndFraction) {
    struct Case {
        int32_t tolerance;
        uint32_t threshold;
        int32_t percent;
    };
    // The thresholds fit 195075 x tolerance / 50000 rounded down, where 195075 = 3 x 255 x 255 is
    // the largest squared distance: 500 gives 1950.75, so 1950. Full tolerance is held one lower,
    // at 195074. The percentage is tolerance / 500, also rounded down, so 49999 is still 99.
    for (const Case &c : {Case{0, 0, 0}, Case{500, 1950, 1}, Case{25000, 97537, 50}, Case{49999, 195071, 99},
                          Case{50000, 195074, 100}}) {
        EXPECT_EQ(tools::colourThreshold(c.tolerance), c.threshold) << c.tolerance;
        EXPECT_EQ(tools::tolerancePercent(c.tolerance), c.percent) << c.tolerance;
    }
    EXPECT_DOUBLE_EQ(tools::toleranceFraction(25000), 0.5);
}

class FloodFillTest : public ToolsTest {};

// Pixels around a black start at known squared distances: which does each tolerance take?
TEST_F(FloodFillTest, ToleranceDecidesWhichNeighboursJoin) {
    struct Case {
        Colour8 neighbour;
        int32_t tolerance;
        bool joins;
    };
    // Each distance is the sum of the squared channel differences from black, for example 3 x 25 x
    // 25 = 1875, and it may equal the threshold at most.
    const Case cases[] = {
        {{25, 25, 25, 255}, 500, true},        // distance 1875 <= 1950
        {{0, 0, 44, 255}, 500, true},          // 1936
        {{0, 0, 45, 255}, 500, false},         // 2025
        {{26, 26, 26, 255}, 500, false},       // 2028
        {{255, 255, 254, 255}, 50000, true},   // 194566 <= 195074
        {{255, 255, 255, 255}, 50000, false},  // 195075: the far corner never joins
    };
    for (const Case &c : cases) {
        canvas(4, 1);
        set(2, 0, 0, {0, 0, 0, 255});
        set(2, 1, 0, c.neighbour);
        set(2, 2, 0, {0, 0, 0, 255});
        set(2, 3, 0, c.neighbour);
        PLX_IPLFloodFill(kPaint.r, kPaint.g, kPaint.b, 0, 0, c.tolerance, "Paint Connected");
        EXPECT_EQ(get(2, 0, 0), kPaint);
        EXPECT_EQ(get(2, 1, 0) == kPaint, c.joins) << int(c.neighbour.r) << "," << int(c.neighbour.b);
        // The third pixel is reached only through the second.
        EXPECT_EQ(get(2, 2, 0) == kPaint, c.joins);
        EXPECT_TRUE(wholeCanvasDirty());
        TearDown();
        SetUp();
    }
}

// Two blue squares apart on red: connected paints the clicked one, non-connected both.
TEST_F(FloodFillTest, ConnectedAgainstNonConnectedOnTwoRegionsOfOneColour) {
    for (const char *mode : {"Paint Connected", "Paint Non-connected"}) {
        canvas(12, 4);
        fill8(2, kRed);
        // The squares cover columns 1..2 and 8..9 of rows 1..2, with five red columns between
        // them. Tolerance 0 lets only exactly equal blue join.
        for (int32_t y = 1; y <= 2; ++y)
            for (int32_t x : {1, 2, 8, 9}) set(2, x, y, kBlue);
        PLX_IPLFloodFill(kPaint.r, kPaint.g, kPaint.b, 1, 1, 0, mode);
        const bool connected = std::string(mode) == "Paint Connected";
        // The corner diagonally opposite the click shows that the fill spreads through the whole
        // square.
        EXPECT_EQ(get(2, 2, 2), kPaint) << mode;
        EXPECT_EQ(get(2, 8, 1) == kPaint, !connected) << mode;
        EXPECT_EQ(get(2, 0, 0), kRed) << mode;
        EXPECT_EQ(get(2, 5, 2), kRed) << mode;
        TearDown();
        SetUp();
    }
}

// Erasing clears to transparent on a layer; on the background (slot 1) it paints instead.
TEST_F(FloodFillTest, EraseModesOnTheBackgroundAgainstALayer) {
    struct Case {
        const char *mode;
        int32_t slot;
        bool erases;
    };
    for (const Case &c : {Case{"Erase Connected", 1, false}, Case{"Erase Connected", 2, true},
                          Case{"Erase Non-connected", 1, false}, Case{"Erase Non-connected", 2, true}}) {
        canvas(12, 4);
        // Makes the slot under test the current layer, because the fill call itself takes no layer
        // argument.
        PLX_SetLayer(c.slot);
        fill8(c.slot, kRed);
        for (int32_t x : {1, 8}) set(c.slot, x, 1, kBlue);
        PLX_IPLFloodFill(kPaint.r, kPaint.g, kPaint.b, 1, 1, 0, c.mode);
        const bool connected = std::string(c.mode) == "Erase Connected";
        const Colour8 clicked = get(c.slot, 1, 1), other = get(c.slot, 8, 1);
        if (c.erases) {
            EXPECT_EQ(clicked.a, 0) << c.mode << " slot " << c.slot;
            // The second blue pixel, seven columns away, is cleared only by the non-connected
            // mode.
            EXPECT_EQ(other.a == 0, !connected) << c.mode;
        } else {
            EXPECT_EQ(clicked.r, kPaint.r) << c.mode << " slot " << c.slot;
            EXPECT_EQ(clicked.g, kPaint.g);
            EXPECT_EQ(clicked.a, 255);
            // Painting in place of erasing keeps the mode's reach: connected still leaves the far
            // pixel blue.
            EXPECT_EQ(other == kBlue, connected) << c.mode;
        }
        EXPECT_EQ(get(c.slot, 0, 0), kRed);
        TearDown();
        SetUp();
    }
}

TEST_F(FloodFillTest, PaintAlphaConnectedFillsTheRegionOfOneAlpha) {
    canvas(8, 2);
    // Left half opaque red, right half transparent, one transparent pixel inside the left half.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) set(2, x, y, kRed);
    set(2, 1, 0, {0, 0, 0, 0});
    PLX_IPLFloodFill(kPaint.r, kPaint.g, kPaint.b, 6, 1, 0, "Paint Alpha Connected");
    // The click at (6, 1) has alpha 0, so the fill covers the transparent columns 4..7 and stops
    // at the opaque red.
    EXPECT_EQ(get(2, 4, 0), kPaint);
    EXPECT_EQ(get(2, 7, 1), kPaint);
    EXPECT_EQ(get(2, 0, 0), kRed);
    EXPECT_EQ(get(2, 1, 0).a, 0);  // transparent, but not connected to the click
}

TEST_F(FloodFillTest, PaintAlphaConnectedOnTheBackgroundOnlyMarksTheCanvas) {
    canvas(8, 2);
    PLX_SetLayer(1);
    const auto before = snapshot(1);
    // Tolerance 50000 is the widest accepted, so a fill that ran at all would change pixels. The
    // call still marks the whole canvas as dirty.
    PLX_IPLFloodFill(kPaint.r, kPaint.g, kPaint.b, 3, 1, 50000, "Paint Alpha Connected");
    EXPECT_TRUE(same(snapshot(1), before));
    EXPECT_TRUE(wholeCanvasDirty());
}

TEST_F(FloodFillTest, PaintAlphaNonConnectedTakesAlphasWithinTheRange) {
    canvas(6, 1);
    // The accepted alphas are 75..125, both ends included, so 125 and 75 are taken while 126 and
    // 74 are not. Column 4 is reached although its left neighbours are refused, since this mode
    // needs no path.
    const uint8_t alphas[] = {100, 125, 126, 74, 75, 0};
    for (int32_t x = 0; x < 6; ++x) set(2, x, 0, {50, 50, 50, alphas[x]});
    // Tolerance 5000: P = 10, range trunc(10 x 2.56) = 25 around alpha 100.
    PLX_IPLFloodFill(kPaint.r, kPaint.g, kPaint.b, 0, 0, 5000, "Paint Alpha Non-Connected");
    const bool taken[] = {true, true, false, false, true, false};
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(get(2, x, 0) == kPaint, taken[x]) << x;
}

TEST_F(FloodFillTest, TheSelectionLimitsTheFill) {
    canvas(4, 1);
    fill8(2, kRed);
    level(2, 0) = 0;  // protected
    PLX_IPLFloodFill(kPaint.r, kPaint.g, kPaint.b, 0, 0, 0, "Paint Connected");
    EXPECT_EQ(get(2, 1, 0), kPaint);
    EXPECT_EQ(get(2, 2, 0), kRed);
    // Painted although the only way there leads through the protected pixel: the selection blocks
    // writing, not the spread of the region.
    EXPECT_EQ(get(2, 3, 0), kPaint);
}

// Inputs that must leave the layer as it was; start points outside and bad tolerances also leave
// the undo rectangle alone.
TEST_F(FloodFillTest, BadInputChangesNothing) {
    // marksCanvas tells two kinds of refusal apart. A bad start point, a bad tolerance or a null
    // mode returns before the canvas is marked, while an unknown mode name marks it and then
    // paints nothing. Mode names are case-sensitive, so "paint connected" counts as unknown.
    struct Case {
        int32_t x, y, tolerance;
        const char *mode;
        bool marksCanvas;
    };
    for (const Case &c :
         {Case{-1, 0, 0, "Paint Connected", false}, Case{16, 0, 0, "Paint Connected", false},
          Case{0, 8, 0, "Paint Connected", false}, Case{0, -5, 0, "Paint Connected", false},
          Case{0, 0, -1, "Paint Connected", false}, Case{0, 0, 50001, "Paint Non-connected", false},
          Case{0, 0, 0, nullptr, false}, Case{0, 0, 0, "paint connected", true}, Case{0, 0, 0, "", true}}) {
        canvas();
        fill8(2, kRed);
        // Taken after the red fill, so the comparison covers the layer exactly as the call finds
        // it.
        const auto before = snapshot(2);
        PLX_IPLFloodFill(kPaint.r, kPaint.g, kPaint.b, c.x, c.y, c.tolerance, c.mode);
        EXPECT_TRUE(same(snapshot(2), before)) << c.x << "," << c.y << " " << c.tolerance;
        EXPECT_EQ(wholeCanvasDirty(), c.marksCanvas) << c.x << "," << c.y << " " << c.tolerance;
        TearDown();
        SetUp();
    }
    // The last SetUp was not followed by canvas(), so this call only has to return without
    // crashing.
    PLX_IPLFloodFill(1, 2, 3, 0, 0, 0, "Paint Connected");  // no canvas at all
}

TEST_F(FloodFillTest, ColourFromFloodMaskTakesOnlyBytesOfOne) {
    // The mask call takes no size, so the canvas has to match the buffers: 4 pixels are 16 colour
    // bytes and 4 mask bytes.
    canvas(4, 1);
    std::vector<uint8_t> rgba(16, 9);
    const uint8_t floodMask[] = {1, 0, 2, 1};
    PLX_ColorRGBA32FromFloodMask(rgba.data(), floodMask, 1, 2, 3, 4);
    // Only the first and last pixels change. The mask byte 2 is treated like 0, so its pixel keeps
    // the 9s.
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 9, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3, 4};
    EXPECT_EQ(rgba, expected);
    EXPECT_TRUE(wholeCanvasDirty());
    // A null colour buffer must simply be tolerated; nothing is checked afterwards.
    PLX_ColorRGBA32FromFloodMask(nullptr, floodMask, 1, 2, 3, 4);
}

}  // namespace
