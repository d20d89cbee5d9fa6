// The magic wand in its eight modes against the range rules of the mask operations, its
// strength levels, and the inputs that must leave the mask alone.
#include "tools_fixture.h"

namespace {

class WandTest : public ToolsTest {
protected:
    // A row of pixels on the current layer; the wand clicks the first one.
    void row(std::initializer_list<Colour8> pixels) {
        canvas(int32_t(pixels.size()), 1);
        int32_t x = 0;
        for (const Colour8 &c : pixels) set(2, x++, 0, c);
    }
    std::vector<bool> selected() const {
        std::vector<bool> out;
        for (int32_t x = 0; x < ::canvas().width; ++x) out.push_back(level(x, 0) == 0);
        return out;
    }
};

TEST_F(WandTest, ModesAgainstTheRangeRules) {
    struct Case {
        const char *mode;
        int32_t tolerance;
        std::vector<Colour8> pixels;
        std::vector<bool> taken;
    };
    const Colour8 grey{100, 100, 100, 255};
    const std::vector<Case> cases = {
        // P = 10: trunc(25.6) = 25 on each channel.
        {"Color Range",
         5000,
         {grey, {125, 100, 100, 255}, {126, 100, 100, 255}, {100, 75, 125, 255}, {100, 74, 100, 255}},
         {true, true, false, true, false}},
        // Averages 100, 125, 126, 75.
        {"Luminance Range",
         5000,
         {grey, {175, 100, 100, 255}, {178, 100, 100, 255}, {25, 100, 100, 255}},
         {true, true, false, true}},
        // P = 3: trunc(5.4) = 5 degrees around red; 355.06 is in, 354.82 is not, grey has hue -1.
        {"Hue Range",
         1500,
         {{255, 0, 0, 255}, {255, 0, 21, 255}, {255, 0, 22, 255}, {255, 21, 0, 255}, grey},
         {true, true, false, true, true}},
        // Fraction 0.1: 18 degrees of hue, 0.1 of saturation and of lightness.
        {"HSL Range",
         5000,
         {{200, 100, 100, 255}, {213, 113, 113, 255}, {240, 140, 140, 255}, {200, 100, 130, 255}},
         {true, true, false, true}},
        // Alpha within 25 of 100.
        {"Alpha Non-connected",
         5000,
         {{1, 1, 1, 100}, {9, 9, 9, 125}, {9, 9, 9, 126}, {9, 9, 9, 75}},
         {true, true, false, true}},
        // Exact colour anywhere, or only what touches the click.
        {"Non-connected", 0, {grey, grey, {0, 0, 0, 255}, grey}, {true, true, false, true}},
        {"Connected", 0, {grey, grey, {0, 0, 0, 255}, grey}, {true, true, false, false}},
        {"Connected", 500, {grey, {125, 125, 125, 255}, {126, 126, 126, 255}, grey}, {true, true, false, false}},
        {"Alpha Connected",
         0,
         {{1, 1, 1, 100}, {200, 9, 9, 100}, {9, 9, 9, 99}, {1, 1, 1, 100}},
         {true, true, false, false}},
        {"Alpha Connected",
         500,
         {{1, 1, 1, 100}, {200, 9, 9, 125}, {9, 9, 9, 126}, {1, 1, 1, 100}},
         {true, true, false, false}},  // grey distance 3 x 25^2 = 1875 <= 1950
        {"Unknown", 50000, {grey, grey}, {false, false}},
    };
    for (const Case &c : cases) {
        canvas(int32_t(c.pixels.size()), 1);
        for (size_t x = 0; x < c.pixels.size(); ++x) set(2, int32_t(x), 0, c.pixels[x]);
        PLX_IPLMaskWand(0, 0, c.tolerance, 100, c.mode);
        EXPECT_EQ(selected(), c.taken) << c.mode << " " << c.tolerance;
        EXPECT_TRUE(wholeCanvasDirty()) << c.mode;
        TearDown();
        SetUp();
    }
}

TEST_F(WandTest, StrengthSetsTheLevelOfMatchedPixelsOnly) {
    struct Case {
        int32_t strength;
        uint16_t level;
    };
    for (const Case &c : {Case{100, 0}, Case{0, 65280}, Case{50, (255 - 127) << 8}, Case{150, 0}, Case{-20, 65280}}) {
        row({{5, 5, 5, 255}, {200, 0, 0, 255}});
        fillMask(1234);
        PLX_IPLMaskWand(0, 0, 0, c.strength, "Non-connected");
        EXPECT_EQ(level(0, 0), c.level) << c.strength;
        EXPECT_EQ(level(1, 0), 1234) << c.strength;
        TearDown();
        SetUp();
    }
}

TEST_F(WandTest, BadInputLeavesTheMaskAlone) {
    struct Case {
        int32_t x, y, tolerance;
        const char *mode;
    };
    for (const Case &c : {Case{-1, 0, 0, "Connected"}, Case{3, 0, 0, "Connected"}, Case{0, 1, 0, "Connected"},
                          Case{0, 0, -7, "Connected"}, Case{0, 0, 60000, "Color Range"}, Case{0, 0, 0, nullptr}}) {
        row({{5, 5, 5, 255}, {5, 5, 5, 255}, {5, 5, 5, 255}});
        PLX_IPLMaskWand(c.x, c.y, c.tolerance, 100, c.mode);
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(level(x, 0), 65535) << c.x << "," << c.y << " " << c.tolerance;
        EXPECT_FALSE(wholeCanvasDirty());
        TearDown();
        SetUp();
    }
    PLX_IPLMaskWand(0, 0, 0, 100, "Connected");  // no canvas
}

}  // namespace
