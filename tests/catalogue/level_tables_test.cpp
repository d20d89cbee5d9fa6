// The level entries: the point search and the tables on histograms of known shape, and the three
// entries on pictures whose histograms are known.
#include <gtest/gtest.h>

#include "catalogue/level_tables.h"
#include "entry_fixture.h"

using namespace catalogue;
using namespace entry_test;

namespace {

Histogram histogramWith(std::initializer_list<std::pair<int32_t, uint64_t>> counts) {
    Histogram h{};
    for (const auto &[level, count] : counts) h[size_t(level)] = count;
    return h;
}

}  // namespace

TEST(LevelPoints, SearchesSkipTheClippedCountsAtEitherEnd) {
    struct Case {
        const char *what;
        Histogram histogram;
        int64_t clip;
        LevelPoints previous;
        int32_t low, high;
    };
    const Case cases[] = {
        {"one level", histogramWith({{100, 1000}}), 5, {}, 100, 100},
        {"clip skips the sparse ends", histogramWith({{3, 5}, {10, 2}, {240, 3}, {250, 5}}), 5, {}, 10, 240},
        {"the count must exceed the clip", histogramWith({{3, 5}, {250, 6}}), 5, {}, 250, 250},
        {"level 255 is not counted", histogramWith({{255, 1000}}), 5, {}, 0, 255},
        {"nothing found keeps the previous points", histogramWith({{255, 1000}}), 5, {30, 200}, 30, 200},
        {"empty histogram", Histogram{}, 0, {}, 0, 255},
        {"a clip of zero stops at the first count", histogramWith({{7, 1}, {9, 1}}), 0, {}, 7, 9},
    };
    for (const Case &c : cases) {
        const LevelPoints p = findLevelPoints(c.histogram, c.clip, c.previous);
        EXPECT_EQ(p.low, c.low) << c.what;
        EXPECT_EQ(p.high, c.high) << c.what;
    }
    EXPECT_EQ(levelClip(1000, 200), 5);
    EXPECT_EQ(levelClip(1999, 200), 9);
    EXPECT_EQ(levelClip(1999, 100), 19);
}

TEST(LevelTable, FlatHistogramGivesAStepAtItsLevel) {
    const LevelTable t = levelTable(100, 100);
    for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(t[size_t(i)], i < 100 ? 0 : 255) << i;
}

TEST(LevelTable, RunningLevelRisesInTwoSlopesFromLowToHigh) {
    // Steps of 127 / 64, exact in binary: the running level is k x 1.984375 from low and
    // 127 + k x 1.984375 from mid.
    const LevelTable t = levelTable(64, 192);
    const std::pair<int32_t, int32_t> expected[] = {{0, 0},     {63, 0},    {64, 0},    {65, 1},
                                                    {96, 63},   {127, 125}, {128, 127}, {160, 190},
                                                    {191, 252}, {192, 255}, {255, 255}};
    for (const auto &[i, v] : expected) EXPECT_EQ(t[size_t(i)], v) << i;
    // Slopes of exactly 1: the table is the identity between the points.
    const LevelTable identity = levelTable(0, 254);
    for (int32_t i = 0; i < 254; ++i) EXPECT_EQ(identity[size_t(i)], i) << i;
    EXPECT_EQ(identity[254], 255);
    // Points crossed (low above high): 0 below low, 255 from it on.
    const LevelTable crossed = levelTable(200, 100);
    for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(crossed[size_t(i)], i < 200 ? 0 : 255) << i;
}

TEST(LevelTable, OutputTableSpansAnUnsignedByte) {
    const LevelTable identity = outputLevelTable(0, 255);
    for (int32_t j = 0; j < 256; ++j) EXPECT_EQ(identity[size_t(j)], j);
    const LevelTable narrow = outputLevelTable(100, 200);
    EXPECT_EQ(narrow[0], 100);
    EXPECT_EQ(narrow[51], 120);
    EXPECT_EQ(narrow[255], 200);
    // outHigh below outLow: the span -5 is 251 as a byte, and the entries stop at 255.
    const LevelTable wrapped = outputLevelTable(10, 5);
    EXPECT_EQ(wrapped[0], 10);
    EXPECT_EQ(wrapped[100], 10 + 100 * 251 / 255);
    EXPECT_EQ(wrapped[255], 255);
}

class LevelEntries : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        makeCatalogueCanvas(40, 25);  // 1000 pixels: the automatic clip is 5, that of "Levels" 10
    }
    static void runLevels(const char *name, const Controls &c = {}) { run(levelTableHandlers(), name, c); }
};

TEST_F(LevelEntries, AutoLevelsOnOneGreyMakesItWhite) {
    paint([](int32_t, int32_t) { return std::array<int32_t, 4>{100, 100, 100, 77}; });
    runLevels("Auto Levels");
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(at(3, 4, c), 255);
    EXPECT_EQ(at(3, 4, 3), 77) << "alpha untouched";
}

TEST_F(LevelEntries, AutoLevelsStretchesBrightnessOfColour) {
    // Half the pixels grey 20, half grey 220: low 20, high 220, mid 120, steps of 1.27.
    paint([](int32_t x, int32_t) {
        const int32_t v = x < 20 ? 20 : 220;
        return std::array<int32_t, 4>{v, v, v, 255};
    });
    // One pixel of each half in other greys, too few to move the points.
    pixel(kLayer, 0, 0) = Pixel64{60 << 8, 60 << 8, 60 << 8, 65280};
    pixel(kLayer, 39, 0) = Pixel64{160 << 8, 160 << 8, 160 << 8, 65280};
    runLevels("Auto Levels");
    EXPECT_EQ(at(5, 5, 0), 0);
    EXPECT_EQ(at(30, 5, 0), 255);
    EXPECT_EQ(at(0, 0, 1), 50);    // 40 steps of 1.27
    EXPECT_EQ(at(39, 0, 2), 177);  // 127 + 40 x 1.27
}

TEST_F(LevelEntries, AutoWhiteBalanceKeepsTheLastPointsForAChannelWithoutAny) {
    // Red: 20 and 220 (points 20, 220). Green: three pixels at 60, the rest 255, so neither search
    // finds a level and red's points map it. Blue: all 128, a step at 128.
    paint([](int32_t x, int32_t y) {
        const int32_t g = (y == 0 && x < 3) ? 60 : 255;
        return std::array<int32_t, 4>{x < 20 ? 20 : 220, g, 128, 200};
    });
    runLevels("Auto White Balance");
    EXPECT_EQ(at(5, 5, 0), 0);
    EXPECT_EQ(at(30, 5, 0), 255);
    EXPECT_EQ(at(1, 0, 1), 50) << "green through red's table (the default points would give 60)";
    EXPECT_EQ(at(10, 10, 1), 255);
    EXPECT_EQ(at(10, 10, 2), 255);
    EXPECT_EQ(at(10, 10, 3), 200);
}

TEST_F(LevelEntries, LevelsWithNoChannelChosenStillWritesTheLayerBack) {
    paint([](int32_t x, int32_t y) { return std::array<int32_t, 4>{x * 6, y * 9, 77, 255}; });
    // Low bits that only a write-back of the 8-bit copy drops.
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t x = 0; x < width(); ++x) pixel(kLayer, x, y).r |= 0x5A;
    const std::vector<Pixel64> before = layerPixels();
    Controls c;
    c.sliders[0] = 250, c.sliders[1] = 750;
    runLevels("Levels", c);
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t x = 0; x < width(); ++x) {
            const Pixel64 &b = before[size_t(y) * size_t(width()) + size_t(x)], &p = pixel(kLayer, x, y);
            ASSERT_EQ(p.r, b.r & 0xFF00) << x << "," << y;
            ASSERT_EQ(p.g, b.g);
            ASSERT_EQ(p.b, b.b);
            ASSERT_EQ(p.a, b.a);
        }
}

TEST_F(LevelEntries, LevelsMapsTheChosenChannelsThroughBothTables) {
    const int32_t reds[] = {62, 63, 95, 127, 191, 250};
    paint([&](int32_t x, int32_t) { return std::array<int32_t, 4>{reds[x % 6], reds[x % 6], 9, 255}; });
    Controls c;
    c.sliders[0] = 250, c.sliders[1] = 750;  // low int(25 x 2.559) = 63, high 191, mid 127
    c.sliders[2] = 0, c.sliders[3] = 1000;   // output 0..255: the identity
    c.flags[0] = 1;
    runLevels("Levels", c);
    const int32_t expected[] = {0, 0, 63, 127, 255, 255};
    for (int32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(at(x, 0, 0), expected[x]) << reds[x];
        EXPECT_EQ(at(x, 0, 1), reds[x]) << "green not chosen";
    }
    // An output range 100..200 after the same table.
    c.sliders[2] = 391, c.sliders[3] = 782;  // int(39.1 x 2.559) = 100, int(78.2 x 2.559) = 200
    paint([&](int32_t x, int32_t) { return std::array<int32_t, 4>{reds[x % 6], 0, 0, 255}; });
    runLevels("Levels", c);
    EXPECT_EQ(at(0, 0, 0), 100);
    EXPECT_EQ(at(4, 0, 0), 200);
}

TEST_F(LevelEntries, LevelsTakesTheLowByteOfEachInputPoint) {
    // Sliders 1100: int(110 x 2.559) = 281, whose low byte is 25: a step at 25.
    paint([](int32_t x, int32_t) { return std::array<int32_t, 4>{x < 20 ? 24 : 25, 0, 0, 30}; });
    Controls c;
    c.sliders[0] = c.sliders[1] = 1100;
    c.sliders[2] = 0, c.sliders[3] = 1000;
    c.flags[0] = c.flags[3] = 1;
    runLevels("Levels", c);
    EXPECT_EQ(at(0, 0, 0), 0);
    EXPECT_EQ(at(30, 0, 0), 255);
    EXPECT_EQ(at(30, 0, 3), 255) << "alpha 30 is above the step as well";
}

TEST_F(LevelEntries, LevelsFromTheBrightnessHistogram) {
    // Brightness 20 and 220 with flag5: the points come from the picture, not the sliders.
    paint([](int32_t x, int32_t) {
        const int32_t v = x < 20 ? 20 : 220;
        return std::array<int32_t, 4>{v, v, v, 255};
    });
    Controls c;
    c.sliders[0] = 0, c.sliders[1] = 1000, c.sliders[2] = 0, c.sliders[3] = 1000;
    c.flags[1] = 1, c.flags[4] = 1;
    runLevels("Levels", c);
    EXPECT_EQ(at(5, 0, 1), 0);
    EXPECT_EQ(at(30, 0, 1), 255);
    EXPECT_EQ(at(5, 0, 0), 20) << "red not chosen";
}

TEST_F(LevelEntries, NothingChangesOutsideTheSelection) {
    paintVaried();
    protectFromColumn(25);
    const std::vector<Pixel64> before = layerPixels();
    Controls levels;
    levels.flags[0] = levels.flags[1] = levels.flags[2] = levels.flags[3] = 1;
    levels.sliders[0] = 100, levels.sliders[1] = 900;
    for (const char *name : {"Auto Levels", "Auto White Balance", "Levels"}) {
        runLevels(name, levels);
        expectUnchangedFromColumn(before, 25, name);
    }
    EXPECT_NE(layerPixels(), before);
}

TEST_F(LevelEntries, WithoutBuffersOrOnOnePixelNothingBreaks) {
    paintVaried();
    const std::vector<Pixel64> before = layerPixels();
    PLX_IPLFreeSrcBuffer32();
    PLX_IPLFreeDstBuffer32();
    for (const NamedHandler &h : levelTableHandlers()) (void)h(requestFor(h.name));
    EXPECT_EQ(layerPixels(), before);

    resetEngineForTest();
    makeCatalogueCanvas(1, 1);
    paint([](int32_t, int32_t) { return std::array<int32_t, 4>{10, 20, 30, 40}; });
    Controls wild;
    for (int32_t &s : wild.sliders) s = 2000000000;
    wild.sliders[1] = -2000000000;
    for (int32_t &f : wild.flags) f = 1;
    for (const NamedHandler &h : levelTableHandlers()) (void)h(requestFor(h.name, wild));
    SUCCEED();
}
