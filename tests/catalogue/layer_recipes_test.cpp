// The layer recipes: what each chain does to a picture, that none changes anything outside the
// selection, the blends of the noise entries, the placement of "Reduce", the clipboard fill with and
// without a picture, and bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "composite/merge.h"
#include "core/blend_mode.h"
#include "core/mask_plane.h"
#include "core/pixel_transfer.h"
#include "entry_fixture.h"
#include "platform/clipboard.h"
#include "platform/filters/noise.h"
#include "support/last_error.h"
#include "xvfb_server.h"

using namespace catalogue;
using namespace entry_test;

namespace {

// Runs the recipes by name from layerRecipeHandlers() on a small canvas whose current layer is
// slot 2. The usual path is to paint a picture, take a snapshot, run the recipe and compare pixels
// or single channels. Some recipes need more input: the displacement reads a scratch layer in slot
// 255, the HSL entry writes to the mask, and the clipboard fill has a fixture with its own display
// server. The noise test uses slot 1 to build the expected result by hand.
const char *const kLayerRecipes[] = {"Radiant",
                                     "Radiant 2",
                                     "Drop Shadow",
                                     "Feather",
                                     "Add Gaussian Noise",
                                     "Add Negative Exponential Noise",
                                     "Add Rayleigh Noise",
                                     "Add Uniform Noise",
                                     "Distort by Scratch Layer",
                                     "Mask Generate HSL",
                                     "Reduce",
                                     "Clip Fill"};

constexpr int32_t kScratch = 255;

}  // namespace

class LayerRecipes : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        // The positions, offsets and block sizes expected in the tests are worked out for 40 x 30
        // and must change with it.
        makeCatalogueCanvas(40, 30);
    }
    static void recipe(const char *name, const Controls &c = {}) { run(layerRecipeHandlers(), name, c); }

    // A scratch layer in slot 255 with a bumpy grey pattern.
    static void makeScratchLayer() {
        ASSERT_EQ(PLX_CreateLayer(kScratch, width(), height()), 1);
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x) {
                // The sum wraps at 256, which gives steep steps as well as slopes: x 5, y 3 is 200
                // + 75 = 275, so grey 19.
                const uint16_t v = uint16_t(((x * 40 + y * 25) % 256) << 8);
                pixel(kScratch, x, y) = Pixel64{v, v, v, 0xFF00};
            }
    }
    // An opaque square of one colour on a transparent layer.
    static void paintSquare(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // The right and lower bounds are exclusive: paintSquare(10, 10, 20, 18) covers columns 10
        // to 19 and rows 10 to 17. Everything else becomes transparent black.
        paint([=](int32_t x, int32_t y) {
            const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            return in ? std::array<int32_t, 4>{200, 120, 40, 255} : std::array<int32_t, 4>{};
        });
    }
};

// Each recipe must leave columns 20 to 39 exactly as they were and must change at least one pixel
// left of them, so a recipe that does nothing fails as well.
TEST_F(LayerRecipes, NoRecipeChangesAnythingOutsideTheSelection) {
    makeScratchLayer();
    Controls c;
    c.sliders[0] = 300, c.sliders[1] = 700, c.sliders[2] = 400, c.sliders[3] = 800;
    c.red = 90, c.green = 10, c.blue = 200;
    for (const char *name : kLayerRecipes) {
        // These two cannot meet the check for a change: the first writes mask levels and not
        // pixels, and the second needs a picture on the clipboard. They have tests of their own.
        if (std::strcmp(name, "Mask Generate HSL") == 0 || std::strcmp(name, "Clip Fill") == 0) continue;
        paintVaried();
        // A transparent hole, so that alpha-only work (the feather) has an edge to soften.
        for (int32_t y = 10; y < 20; ++y)
            for (int32_t x = 5; x < 15; ++x) pixel(kLayer, x, y) = Pixel64{};
        // Set for each recipe anew, so that no round depends on the mask the one before left
        // behind.
        protectFromColumn(20);
        const std::vector<Pixel64> before = layerPixels();
        recipe(name, c);
        expectUnchangedFromColumn(before, 20, name);
        bool changedInside = false;
        for (int32_t y = 0; y < height() && !changedInside; ++y)
            for (int32_t x = 0; x < 20 && !changedInside; ++x)
                changedInside = !(pixel(kLayer, x, y) == before[size_t(y) * size_t(width()) + size_t(x)]);
        EXPECT_TRUE(changedInside) << name << " changed nothing at all";
    }
}

// Rebuilds each noise chain step by step in slot 1 and asks for the same pixels to the last bit.
// The reference has to be made before the recipe runs, because the recipe overwrites the layer
// that both start from.
TEST_F(LayerRecipes, NoiseBlendsWithModeStyle1AndOpacityFromSlider2) {
    struct Case {
        const char *name;
        platform::filters::NoiseKind kind;
        int32_t mode, slider2, mono;
    };
    const Case cases[] = {
        {"Add Gaussian Noise", platform::filters::NoiseKind::kGaussian, 0, 1000, 0},
        {"Add Negative Exponential Noise", platform::filters::NoiseKind::kNegativeExponential, 19, 500, 1},
        {"Add Rayleigh Noise", platform::filters::NoiseKind::kRayleigh, 14, 390, 0},
        {"Add Uniform Noise", platform::filters::NoiseKind::kUniform, 11, 1000, 1},
    };
    for (const Case &k : cases) {
        paintVaried();
        // The same chain by hand: the noised copy, blended onto a copy of the layer in slot 1.
        std::vector<uint8_t> noised(size_t(width()) * size_t(height()) * 4);
        getRGBA32FromLayer(slot(kLayer), noised.data(), int64_t(width()) * 4);
        // Slider 300 becomes 30, and the noise amount 30 x 200 = 6000. The last argument of
        // addNoise, 17, is the default variant in Controls, so both sides draw the same noise.
        const float s1 = float(300) * 0.1f;
        ASSERT_TRUE(platform::filters::addNoise(platform::filters::packedPicture(noised.data(), width(), height(), 4),
                                                k.kind, s1 * 200.0f, k.mono != 0, 17));
        // Slot 1 serves as a plain buffer here. A pixel takes 8 bytes, four channels of 16 bits.
        std::memcpy(slot(1).pixels.get(), slot(kLayer).pixels.get(), size_t(width()) * size_t(height()) * 8);
        // Cut down, not rounded: slider 1000 gives 255.9 and so 255, 500 gives 127.95 and so 127,
        // and 390 gives 99.8 and so 99.
        const int32_t opacity = int32_t(float(k.slider2) * 0.1f * 2.559);
        ASSERT_TRUE(mergeRGBA32IntoLayerBuffer(noised.data(), slot(1).pixels.get(), blendModeFromNumber(k.mode),
                                               opacity, false));
        Controls c;
        c.sliders[0] = 300, c.sliders[1] = k.slider2;
        c.style1 = k.mode;
        c.flags[0] = k.mono;
        recipe(k.name, c);
        int32_t differing = 0;
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x) differing += !(pixel(kLayer, x, y) == pixel(1, x, y));
        EXPECT_EQ(differing, 0) << k.name;
    }
    // Slider 2 at 0: opacity 0, the layer stays.
    paintVaried();
    const std::vector<Pixel64> before = layerPixels();
    Controls none;
    none.sliders[1] = 0;
    recipe("Add Gaussian Noise", none);
    EXPECT_EQ(layerPixels(), before);
}

TEST_F(LayerRecipes, ReducePlacesTheSmallCopyByStyle1AndStyle2) {
    // Half size: 20 x 15 on a 40 x 30 canvas, at x 0, 10 or 20 and y 0, 15 - 7 = 8 or 15.
    const int32_t xs[] = {0, 10, 20}, ys[] = {0, 8, 15};
    for (int32_t s1 = 0; s1 < 3; ++s1)
        for (int32_t s2 = 0; s2 < 3; ++s2) {
            // With one colour all over, scaling can shift a value only by rounding, so the check
            // below sees nothing but the placement.
            paint([](int32_t, int32_t) { return std::array<int32_t, 4>{50, 100, 150, 255}; });
            Controls c;
            c.sliders[0] = 500;
            c.style1 = s1 == 2 ? 7 : s1;  // any other style puts it at the end
            c.style2 = s2;
            recipe("Reduce", c);
            int32_t wrong = 0;
            for (int32_t y = 0; y < height(); ++y)
                for (int32_t x = 0; x < width(); ++x) {
                    const bool inside = x >= xs[s1] && x < xs[s1] + 20 && y >= ys[s2] && y < ys[s2] + 15;
                    // Inside the small copy the pixel must be opaque with green near 100; outside
                    // it must be fully transparent, which also shows that the picture at its old
                    // size is gone.
                    wrong += inside ? (at(x, y, 3) != 255 || std::abs(at(x, y, 1) - 100) > 1) : at(x, y, 3) != 0;
                }
            EXPECT_EQ(wrong, 0) << "style1 " << c.style1 << ", style2 " << c.style2;
        }
}

// The slider says how much size is taken away: 0 keeps the picture, 500 halves it and 1000 leaves
// nothing.
TEST_F(LayerRecipes, ReduceAtTheEndsOfItsSlider) {
    paintVaried();
    const std::vector<Pixel64> before = layerPixels();
    Controls keep;
    keep.sliders[0] = 0;
    recipe("Reduce", keep);
    EXPECT_EQ(layerPixels(), before) << "slider 0 keeps the size";

    Controls gone;
    gone.sliders[0] = 1000;
    recipe("Reduce", gone);
    int32_t visible = 0;
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t x = 0; x < width(); ++x) visible += at(x, y, 3) != 0;
    EXPECT_EQ(visible, 0) << "slider 1000 leaves nothing to place";

    // Beyond either end the factor stays within 0..1.
    paintVaried();
    Controls below;
    // Far below the range the slider acts like 0, so the picture is neither enlarged nor moved.
    below.sliders[0] = -5000;
    recipe("Reduce", below);
    EXPECT_EQ(layerPixels(), before);
}

TEST_F(LayerRecipes, DropShadowFallsBesideTheShapeInBlack) {
    paintSquare(10, 10, 20, 18);
    Controls c;
    c.sliders[0] = 600, c.sliders[1] = 600;  // dx = int(40 x 0.2) = 8, dy = int(30 x 0.2) = 6
    c.sliders[2] = 0;                        // blur radius 0.6
    c.sliders[3] = 1000;                     // shadow opacity 255
    recipe("Drop Shadow", c);
    EXPECT_EQ(at(15, 14, 0), 200) << "the shape stays on top";
    EXPECT_EQ(at(15, 14, 3), 255);
    // The square covers columns 10 to 19 and rows 10 to 17. Moved by 8 and 6, its shadow covers
    // columns 18 to 27 and rows 16 to 23, so (24, 20) lies in the shadow but outside the square,
    // and (15, 14) only in the square.
    EXPECT_GT(at(24, 20, 3), 200) << "shadow at the offset";
    EXPECT_LT(at(24, 20, 0), 10) << "and black";
    EXPECT_EQ(at(5, 5, 3), 0) << "nothing up and left";
}

TEST_F(LayerRecipes, FeatherSoftensOnlyTheAlpha) {
    paintSquare(8, 8, 32, 22);
    // Colour under the transparent part too, to see the colour come back untouched.
    const std::vector<Pixel64> before = layerPixels();
    Controls off;
    off.sliders[0] = 0;
    recipe("Feather", off);
    EXPECT_EQ(layerPixels(), before) << "slider 0 does nothing";

    Controls c;
    c.sliders[0] = 30;  // minimum radius 3, blur 0.6
    recipe("Feather", c);
    // The square spans columns 8 to 31 and rows 8 to 21. The middle is at least 6 pixels from its
    // borders, beyond the reach of a minimum of radius 3, while column 8 is the border itself.
    EXPECT_EQ(at(20, 15, 3), 255) << "the middle stays opaque";
    EXPECT_LT(at(8, 15, 3), 128) << "the edge is worn away";
    EXPECT_EQ(at(8, 15, 0), 200) << "colour as it was";
    EXPECT_EQ(at(8, 15, 2), 40);
}

TEST_F(LayerRecipes, RadiantGlowsAroundTheShape) {
    paintSquare(10, 10, 30, 20);
    Controls c;
    c.sliders[0] = 200, c.sliders[1] = 1000;  // blur radius 4.6, opacity 250
    const std::vector<Pixel64> before = layerPixels();
    recipe("Radiant", c);
    // The square begins at column 10, so column 8 was fully transparent and can only get alpha
    // from the blurred copy.
    EXPECT_GT(at(8, 15, 3), 0) << "the overlay of the blur reaches past the edge";
    EXPECT_NE(layerPixels(), before);
}

// Three runs in a row: with no scratch layer, with a scratch layer whose copy cannot be allocated,
// and with everything in place. Only the last may change the picture, so one snapshot serves all
// three.
TEST_F(LayerRecipes, ScratchLayerDisplacement) {
    paintVaried();
    const std::vector<Pixel64> before = layerPixels();
    setLastError("");
    recipe("Distort by Scratch Layer");
    EXPECT_STREQ(PLX_GetLastError(), "") << "an empty scratch slot is a quiet refusal";
    EXPECT_EQ(layerPixels(), before);

    makeScratchLayer();
    // No memory for the scratch layer's copy: the copy failed, the handler stops.
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == size_t(40) * 30 * 4; });
    recipe("Distort by Scratch Layer");
    setAllocationFailureHookForTesting(nullptr);
    EXPECT_STREQ(PLX_GetLastError(), "GetRGBA32Layer Excpt");
    EXPECT_EQ(layerPixels(), before);

    Controls c;
    c.sliders[0] = 400;
    recipe("Distort by Scratch Layer", c);
    EXPECT_NE(layerPixels(), before);
}

TEST_F(LayerRecipes, MaskFromAnHslRange) {
    // Left half pure red, right half pure blue.
    paint([](int32_t x, int32_t) {
        // In HSL red is hue 0 and blue hue 2/3, both with saturation 1 and lightness 0.5. Only the
        // hue tells the halves apart.
        return x < 20 ? std::array<int32_t, 4>{255, 0, 0, 255} : std::array<int32_t, 4>{0, 0, 255, 255};
    });
    // paint() writes to the layer only, so the 32-bit source buffer has to be brought up to date
    // by hand.
    PLX_IPLUpdateSrcBuffer32();
    MaskPlane &mask = maskPlane();
    const size_t n = size_t(width()) * size_t(height());
    // A level that stands apart from the ones the recipe writes, so an entry left alone can be
    // recognised.
    std::fill_n(mask.levels.get(), n, uint16_t(12345));
    Controls c;
    c.sliders[0] = 0;     // hue 0: red
    c.sliders[1] = 50;    // hue tolerance 0.05
    c.sliders[2] = 1000;  // saturation 1
    c.sliders[3] = 100;   // saturation tolerance 0.1
    c.sliders[4] = 500;   // lightness 0.5
    c.sliders[5] = 100;   // lightness tolerance 0.1
    recipe("Mask Generate HSL", c);
    // Indexes 0 and 30 both lie in the first row: column 0 is in the red half and column 30 in the
    // blue one.
    EXPECT_EQ(mask.levels[0], maskSelectionLevel(255));
    EXPECT_EQ(mask.levels[30], 12345) << "blue does not match and keeps its level";

    c.flags[0] = 1;  // cleared first
    c.style1 = 1;    // matches write 0
    recipe("Mask Generate HSL", c);
    EXPECT_EQ(mask.levels[0], maskSelectionLevel(0));
    // Blue still does not match, but the clearing has replaced its old level.
    EXPECT_EQ(mask.levels[30], maskLevelFromGrey16(0));
}

class ClipFill : public LayerRecipes {
protected:
    void SetUp() override {
        LayerRecipes::SetUp();
        // Ownership of the clipboard belongs to the process, so it is given up before and after
        // each test to keep one test's picture from the next.
        platform::stopClipboardOwner();
    }
    void TearDown() override {
        platform::stopClipboardOwner();
        LayerRecipes::TearDown();
    }
    // Being a member, the server is up before SetUp() and goes only after TearDown(), so the
    // clipboard owner is stopped while its display still exists.
    desktop_test::XvfbServer server_;
};

TEST_F(ClipFill, WithoutAPictureTheLayerStays) {
    ASSERT_TRUE(server_.running());
    paintVaried();
    const std::vector<Pixel64> before = layerPixels();
    Controls c;
    // Full opacity, so that an unchanged layer is due to the empty clipboard and not to an
    // invisible blend.
    c.sliders[1] = 1000;
    recipe("Clip Fill", c);
    EXPECT_EQ(layerPixels(), before) << "an empty clipboard";
}

TEST_F(ClipFill, TilesTheClipboardPictureThroughTheSelection) {
    ASSERT_TRUE(server_.running());
    // A 3 x 2 opaque picture on the clipboard.
    std::vector<uint8_t> picture(3 * 2 * 4);
    // Six different colours that stay within a byte: red runs from 0 to 200 and green from 200
    // down to 50, so a tile shifted by a pixel would show.
    for (int32_t i = 0; i < 6; ++i) {
        picture[size_t(i) * 4 + 0] = uint8_t(40 * i);
        picture[size_t(i) * 4 + 1] = uint8_t(200 - 30 * i);
        picture[size_t(i) * 4 + 2] = 77;
        picture[size_t(i) * 4 + 3] = 255;
    }
    // The export gets a copy, so the expected colours cannot be altered by the call.
    std::vector<uint8_t> offered = picture;
    PLX_RGBA32ToClipboardRect(offered.data(), 0, 0, 3, 2, 0);
    ASSERT_TRUE(platform::engineOwnsClipboard());

    paint([](int32_t, int32_t) { return std::array<int32_t, 4>{0, 0, 0, 255}; });
    protectFromColumn(20);
    const std::vector<Pixel64> before = layerPixels();
    Controls c;
    c.sliders[0] = 1000;  // scale 1
    c.sliders[1] = 1000;  // opacity 255
    c.style1 = 0;
    recipe("Clip Fill", c);
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t x = 0; x < 20; ++x) {
            // The tiling starts at the layer's top left corner. Pixel (4, 3) falls on column 1,
            // row 1 of the picture, entry 4, and must show red 160 and green 80.
            const uint8_t *p = &picture[(size_t(y % 2) * 3 + size_t(x % 3)) * 4];
            ASSERT_NEAR(at(x, y, 0), p[0], 1) << x << "," << y;
            ASSERT_NEAR(at(x, y, 1), p[1], 1) << x << "," << y;
        }
    expectUnchangedFromColumn(before, 20, "Clip Fill");
    EXPECT_FALSE(exchangeState().newRGBA.pixels) << "the picture is released";

    // Scaled to a quarter, each side stays at least 4 pixels: a 4 x 4 tile.
    recipe("Clip Fill", Controls{.sliders = {250, 1000, 500, 500, 500, 500}});
    // The result of the small tile is not compared; getting here without a crash is what counts.
    SUCCEED();
}

TEST_F(LayerRecipes, BadInputNeverBreaks) {
    makeScratchLayer();
    Controls wild;
    // Just below the int32 limit of 2147483647, so even doubling such a slider in 32 bits would
    // overflow.
    for (int32_t &s : wild.sliders) s = 2000000000;
    wild.sliders[1] = wild.sliders[4] = -2000000000;
    wild.style1 = 999, wild.style2 = -7;
    for (int32_t &f : wild.flags) f = -1;
    wild.red = 5000, wild.green = -3;
    // The pictures are not compared in this loop. It only asks that each recipe returns from
    // controls far outside their ranges.
    for (const char *name : kLayerRecipes) {
        paintVaried();
        recipe(name, wild);
    }
    // Without the work buffers nothing is written.
    paintVaried();
    const std::vector<Pixel64> before = layerPixels();
    PLX_IPLFreeSrcBuffer32();
    PLX_IPLFreeDstBuffer32();
    // Default controls this time, so that the missing buffers are the only reason for the layer to
    // stay as it was.
    for (const char *name : kLayerRecipes) recipe(name);
    EXPECT_EQ(layerPixels(), before);

    // The reset drops the old canvas and its layers, so the scratch layer has to be made again to
    // fit the new size.
    resetEngineForTest();
    // A single pixel is the smallest canvas: offsets, blur borders and half sizes all have to cope
    // with a side of 1.
    makeCatalogueCanvas(1, 1);
    makeScratchLayer();
    paint([](int32_t, int32_t) { return std::array<int32_t, 4>{9, 8, 7, 200}; });
    for (const char *name : kLayerRecipes) {
        recipe(name);
        recipe(name, wild);
    }
    SUCCEED();
}
