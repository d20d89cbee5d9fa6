// The example scripts shipped in data/lua run on a canvas and do what they say.
#include "lua_fixture.h"

namespace {

class Examples : public LuaTest {
protected:
    // Messages are cleared first so that errors() covers this run alone. A failed ASSERT returns
    // from this helper only; the calling test carries on.
    void runExample(const char *name, std::vector<int32_t> sliders = {}, std::vector<int32_t> flags = {}) {
        messages.clear();
        runPath(std::string(POLLUX_SOURCE_DIR "/data/lua/") + name, 0, sliders, {}, flags);
        ASSERT_TRUE(errors().empty()) << errors()[0];
    }
    // Changes the layer but not the source buffer that scripts read, so callers follow it with
    // PLX_IPLUpdateSrcBuffer32.
    void setPixel(int32_t x, int32_t y, int r, int g, int b, int a) {
        pixel(2, x, y) = Pixel64{wide(r), wide(g), wide(b), wide(a)};
    }
};

TEST_F(Examples, InvertComplementsColourAndKeepsAlpha) {
    const std::vector<Pixel64> before = layerCopy();
    runExample("invert.lua");
    const std::vector<Pixel64> after = layerCopy();
    for (size_t i = 0; i < after.size(); ++i) {
        // Only high bytes are compared, since scripts work on 8-bit buffers: a red of 10 must come
        // back as 245.
        EXPECT_EQ(after[i].r >> 8, 255 - (before[i].r >> 8)) << i;
        EXPECT_EQ(after[i].b >> 8, 255 - (before[i].b >> 8)) << i;
        EXPECT_EQ(after[i].a >> 8, before[i].a >> 8) << i;
    }
}

TEST_F(Examples, InvertStopsAtEscapeWithoutTouchingTheLayer) {
    const std::vector<Pixel64> before = layerCopy();
    // Escape is raised before the run starts, so the script finds it pending and ends with an
    // error instead of a result.
    PLX_RaiseEscape();
    runPath(POLLUX_SOURCE_DIR "/data/lua/invert.lua");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("stopped by Escape"), std::string::npos);
    EXPECT_TRUE(same(layerCopy(), before));
}

TEST_F(Examples, SepiaTonesAGrey) {
    setPixel(0, 0, 100, 100, 100, 255);
    setPixel(1, 0, 0, 0, 0, 7);
    PLX_IPLUpdateSrcBuffer32();
    runExample("sepia.lua");
    // 0.393 + 0.769 + 0.189 = 1.351, 1.203 and 0.937 times 100/255, truncated after x 255.
    EXPECT_EQ(layerBytes(0, 0), (std::vector<int>{135, 120, 93, 255}));
    EXPECT_EQ(layerBytes(1, 0), (std::vector<int>{0, 0, 0, 7}));
    // Slider 1 at 500 mixes half way: 100 + (135.1 - 100) / 2.
    PLX_IPLUpdateSrcBuffer32();
    // The first run left its sepia result in the layer, so the grey has to be put back before the
    // half-way mix is tried. The expected bytes are 117.5, 110.1 and 96.8 truncated.
    setPixel(0, 0, 100, 100, 100, 255);
    PLX_IPLUpdateSrcBuffer32();
    runExample("sepia.lua", {500});
    EXPECT_EQ(layerBytes(0, 0), (std::vector<int>{117, 110, 96, 255}));
}

TEST_F(Examples, GradientMapKeepsLightnessAndTakesTheRampsHue) {
    setPixel(0, 0, 0, 0, 0, 255);
    setPixel(1, 0, 255, 255, 255, 255);
    setPixel(2, 0, 128, 128, 128, 200);
    PLX_IPLUpdateSrcBuffer32();
    runExample("gradient_map.lua");
    EXPECT_EQ(layerBytes(0, 0), (std::vector<int>{0, 0, 0, 255}));
    for (int c = 0; c < 3; ++c) EXPECT_GE(layerBytes(1, 0)[c], 254) << c;  // lightness 1 stays white
    const std::vector<int> mid = layerBytes(2, 0);
    EXPECT_GT(mid[0], mid[1]);  // orange: red over green over blue
    EXPECT_GT(mid[1], mid[2]);
    // HSL lightness is the mean of the largest and smallest channel; the margin of 1.5 absorbs
    // rounding to bytes.
    EXPECT_NEAR((std::max({mid[0], mid[1], mid[2]}) + std::min({mid[0], mid[1], mid[2]})) / 2.0, 128, 1.5);
    EXPECT_EQ(mid[3], 200);
}

TEST_F(Examples, CheckerPatternDrawsSquaresInThePaintColours) {
    // The new canvas is larger than the fixture's 5 x 3, so both work buffers are allocated again
    // to match it, and two squares of side 8 fit across.
    makeCanvas(20, 10);
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLAllocDstBuffer32();
    // Red is the current colour and blue is bank 0; the square at the origin takes the bank
    // colour.
    currentColour() = {0xFF00, 0, 0, 0};
    toolState().mix.colorBanks[0] = {0, 0, 0xFF00, 0};
    runExample("checker_pattern.lua");  // side 8, opaque
    EXPECT_EQ(layerBytes(0, 0), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(layerBytes(7, 7), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(layerBytes(8, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(layerBytes(0, 8), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(layerBytes(8, 8), (std::vector<int>{0, 0, 255, 255}));
    // Slider 500 stands for 0.5, and 127.5 truncates to 127. The layer still holds the opaque
    // squares of the first run, so these results show that the pattern replaces pixels instead of
    // blending over them.
    runExample("checker_pattern.lua", {0, 500}, {1});  // half alpha, second colour clear
    EXPECT_EQ(layerBytes(8, 0), (std::vector<int>{255, 0, 0, 127}));
    EXPECT_EQ(layerBytes(0, 0), (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
