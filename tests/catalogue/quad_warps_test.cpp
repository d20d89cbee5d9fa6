// The quad warps: every member at sliders 500 maps its region onto itself, a moved corner moves
// the picture the way its form says, uncovered pixels take the fill colour at alpha 0.
#include <gtest/gtest.h>

#include "core/pixel_transfer.h"
#include "entry_fixture.h"

using namespace catalogue;
using namespace entry_test;

namespace {

const char *const kQuadWarps[] = {"Perspective",  "Warp",           "Warp Edge",        "Warp 3 Point", "Stretch",
                                  "Stretch Edge", "Vertical Pivot", "Horizontal Pivot", "Skew"};

}  // namespace

class QuadWarps : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        makeCatalogueCanvas(100, 100);
    }
    static void warp(const char *name, const Controls &c = {}) { run(quadWarpHandlers(), name, c); }

    // What a premultiply and un-premultiply leave of the layer, as 8-bit pixels.
    static std::vector<uint8_t> roundTripped() {
        std::vector<uint8_t> bytes(size_t(width()) * size_t(height()) * 4);
        getRGBA32FromLayer(slot(kLayer), bytes.data(), int64_t(width()) * 4);
        premultiplyRGBA32(bytes.data(), width(), height());
        unpremultiplyRGBA32(bytes.data(), width(), height());
        return bytes;
    }
    static void expectLayerEquals(const std::vector<uint8_t> &bytes, const std::string &what) {
        int32_t differing = 0;
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x)
                for (int32_t c = 0; c < 4; ++c)
                    if (at(x, y, c) != bytes[(size_t(y) * size_t(width()) + size_t(x)) * 4 + size_t(c)]) ++differing;
        EXPECT_EQ(differing, 0) << what;
    }
    // An opaque gradient: red 2x, green 2y.
    static void paintGradient() {
        paint([](int32_t x, int32_t y) { return std::array<int32_t, 4>{2 * x, 2 * y, 100, 255}; });
    }
    static bool uncovered(int32_t x, int32_t y) { return at(x, y, 3) == 0; }
};

TEST_F(QuadWarps, EveryMemberAtSliders500IsTheIdentity) {
    for (const char *name : kQuadWarps) {
        for (int32_t extents = 0; extents <= 1; ++extents) {
            resetEngineForTest();
            makeCatalogueCanvas(100, 100);
            if (extents) {
                // Data only inside a rectangle: the region is the layer's data extents.
                paint([](int32_t x, int32_t y) {
                    const bool inside = x >= 20 && x < 70 && y >= 10 && y < 90;
                    return inside ? std::array<int32_t, 4>{x * 3 % 256, y * 2, 50, 30 + x} : std::array<int32_t, 4>{};
                });
            } else {
                paintVaried();
            }
            const std::vector<uint8_t> expected = roundTripped();
            Controls c;
            c.flags[0] = extents;
            warp(name, c);
            expectLayerEquals(expected, std::string(name) + (extents ? " on the data extents" : " on the canvas"));
        }
    }
}

TEST_F(QuadWarps, PerspectiveAndWarpMoveTheirCornersAsTabled) {
    paintGradient();
    Controls c;
    c.red = 10, c.green = 20, c.blue = 30;
    c.sliders[1] = 300;  // Warp: s2 moves the top-left corner by int(99 / 100 x 20) = 19 on both axes
    warp("Warp", c);
    EXPECT_TRUE(uncovered(5, 5));
    EXPECT_EQ(at(5, 5, 0), 10);
    EXPECT_EQ(at(5, 5, 1), 20);
    EXPECT_EQ(at(5, 5, 2), 30);
    EXPECT_NEAR(at(19, 19, 0), 0, 2) << "the top-left source pixel lands at (19, 19)";
    EXPECT_NEAR(at(19, 19, 1), 0, 2);
    EXPECT_EQ(at(99, 99, 0), 198) << "the bottom-right corner stays";
    EXPECT_EQ(at(99, 99, 1), 198);
    EXPECT_EQ(at(0, 99, 0), 0);

    paintGradient();
    Controls p;
    p.sliders[0] = 0;  // Perspective: s1 shortens the left edge by 49 at each end
    warp("Perspective", p);
    EXPECT_TRUE(uncovered(0, 10));
    EXPECT_TRUE(uncovered(0, 90));
    EXPECT_FALSE(uncovered(0, 50));
    EXPECT_FALSE(uncovered(99, 1)) << "the right edge keeps its height";
    EXPECT_NEAR(at(0, 49, 1), 0, 2) << "the top of the left edge now starts at row 49";
    EXPECT_NEAR(at(99, 0, 1), 0, 2);
}

TEST_F(QuadWarps, OwnFormsMoveThePictureTheirWay) {
    struct Case {
        const char *name;
        int32_t slider;  // index of the slider set to `value`
        int32_t value;
        int32_t style1;
        int32_t flag;    // flag index (1..5) set to 1, or 0
        int32_t ux, uy;  // a pixel the move uncovers
        int32_t cx, cy;  // a pixel still covered
    };
    const Case cases[] = {
        {"Stretch", 0, 0, 0, 0, 10, 50, 50, 50},
        {"Stretch", 1, 0, 0, 0, 50, 10, 50, 50},
        {"Stretch Edge", 2, 0, 0, 0, 90, 50, 10, 50},
        {"Stretch Edge", 3, 0, 0, 0, 50, 90, 50, 10},
        {"Vertical Pivot", 0, 0, 0, 0, 0, 10, 99, 10},
        {"Vertical Pivot", 3, 0, 0, 0, 99, 90, 0, 90},
        {"Horizontal Pivot", 1, 0, 0, 0, 90, 0, 90, 99},
        {"Horizontal Pivot", 2, 0, 0, 0, 10, 99, 10, 0},
        {"Skew", 0, 0, 0, 0, 10, 0, 10, 99},
        {"Skew", 3, 1000, 0, 0, 99, 90, 0, 90},      // the right edge slides up by 49
        {"Warp Edge", 0, 400, 0, 0, 0, 10, 99, 10},  // top edge, first corner down by int(99 x 0.04 x 10) = 39
        {"Warp Edge", 1, 400, 2, 0, 0, 90, 99, 90},  // bottom edge, second corner (bottom-left) up
        {"Warp Edge", 0, 400, 3, 0, 10, 99, 10, 0},  // left edge, first corner (bottom-left) right
        // Three points: the bottom-left moves right, the derived bottom-right follows it.
        {"Warp 3 Point", 0, 0, 0, 0, 10, 95, 95, 95},
        // With flag2 the top-left is derived: s1 then moves the top-right corner.
        {"Warp 3 Point", 0, 0, 0, 2, 95, 5, 5, 5},
    };
    for (const Case &k : cases) {
        paintGradient();
        Controls c;
        c.sliders[k.slider] = k.value;
        c.style1 = k.style1;
        if (k.flag) c.flags[k.flag - 1] = 1;
        warp(k.name, c);
        const std::string what = std::string(k.name) + " slider " + std::to_string(k.slider + 1);
        EXPECT_TRUE(uncovered(k.ux, k.uy)) << what;
        EXPECT_FALSE(uncovered(k.cx, k.cy)) << what;
    }
}

TEST_F(QuadWarps, StretchSqueezesTheGradientAboutTheCentre) {
    paintGradient();
    Controls c;
    c.sliders[0] = 250;  // int(99 / 100 x 25) = 24: columns 24..75
    warp("Stretch", c);
    EXPECT_TRUE(uncovered(23, 50));
    EXPECT_TRUE(uncovered(76, 50));
    EXPECT_NEAR(at(24, 50, 0), 0, 2);
    EXPECT_NEAR(at(75, 50, 0), 198, 2);
    EXPECT_NEAR(at(50, 50, 0), 102, 3);
    EXPECT_EQ(at(50, 50, 1), 100) << "rows stay";
}

TEST_F(QuadWarps, ChangesNothingOutsideTheSelection) {
    paintVaried();
    protectFromColumn(60);
    const std::vector<Pixel64> before = layerPixels();
    Controls c;
    for (int32_t &s : c.sliders) s = 300;
    c.red = 200;
    for (const char *name : kQuadWarps) {
        warp(name, c);
        expectUnchangedFromColumn(before, 60, name);
    }
    EXPECT_NE(layerPixels(), before);
}

TEST_F(QuadWarps, BadInputChangesNothingAndNeverBreaks) {
    paintVaried();
    const std::vector<Pixel64> before = layerPixels();
    Controls wild;
    for (int32_t &s : wild.sliders) s = 2000000000;
    wild.sliders[0] = wild.sliders[3] = -2000000000;
    wild.style1 = 77;
    for (const char *name : kQuadWarps) warp(name, wild);
    // Corners thrown far beyond the canvas are refused: nothing written.
    EXPECT_EQ(layerPixels(), before);

    // The data extents of an empty layer are no region.
    paint([](int32_t, int32_t) { return std::array<int32_t, 4>{}; });
    const std::vector<Pixel64> empty = layerPixels();
    Controls extents;
    extents.flags[0] = 1;
    extents.sliders[0] = 100;
    for (const char *name : kQuadWarps) warp(name, extents);
    EXPECT_EQ(layerPixels(), empty);

    paintVaried();
    const std::vector<Pixel64> painted = layerPixels();
    PLX_IPLFreeSrcBuffer32();
    for (const char *name : kQuadWarps) warp(name, extents);
    EXPECT_EQ(layerPixels(), painted);

    resetEngineForTest();
    makeCatalogueCanvas(1, 1);
    paint([](int32_t, int32_t) { return std::array<int32_t, 4>{1, 2, 3, 4}; });
    const std::vector<Pixel64> one = layerPixels();
    for (const char *name : kQuadWarps) warp(name);
    EXPECT_EQ(layerPixels(), one) << "a region without width is no region";
}

TEST_F(QuadWarps, SameResultOnOneAndManyThreads) {
    Controls c;
    c.sliders[0] = 300, c.sliders[1] = 650, c.sliders[2] = 420, c.sliders[3] = 710;
    c.red = 33;
    for (const char *name : {"Perspective", "Warp 3 Point", "Skew"}) {
        paintVaried();
        withThreads(1, [&] { return (warp(name, c), 0); });
        const std::vector<Pixel64> one = layerPixels();
        paintVaried();
        withThreads(4, [&] { return (warp(name, c), 0); });
        EXPECT_EQ(layerPixels(), one) << name;
    }
}
