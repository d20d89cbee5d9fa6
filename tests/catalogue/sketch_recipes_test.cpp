// The sketch recipes of the filter menu, called through their list by name on a small canvas with
// the work buffers allocated: what each changes (only the selection), the blend modes and branches
// the controls choose, the chains they share, photo pop against its export and against the steps
// it is made of, and hostile controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "canvas_fixture.h"
#include "catalogue/catalogue_steps.h"
#include "catalogue/entry_handlers.h"
#include "catalogue/photo_pop.h"
#include "composite/merge.h"
#include "core/blend_mode.h"
#include "core/mask_plane.h"
#include "entry_fixture.h"
#include "imaging/own_filters.h"
#include "platform/filters/sharpen.h"
#include "platform/filters/tone.h"
#include "pollux.h"

namespace {

using catalogue::FilterRequest;
namespace pf = platform::filters;

// The sizes fit the painted pattern: the largest red is 23 x 10 + 20 = 250 and the largest green
// 19 x 11 + 15 = 224, so a bigger canvas would overflow a byte. W / 2 = 12 leaves the bright block
// (columns 6 to 10) selected and the stroke at column 15 protected.
constexpr int32_t W = 24, H = 20, kLayer = 2;

// The controls of one call, and the request the dispatch makes of them.
using entry_test::Controls;
FilterRequest requestOf(const char *name, const Controls &c) { return entry_test::requestFor(name, c); }

// One call of the recipes, described for the tables.
struct Call {
    // Held as a bare pointer, so it has to outlive the call; the tables below give string
    // literals.
    const char *name;
    // The default leaves the controls as constructed, so an entry with just a name runs at the
    // default controls.
    std::function<void(Controls &)> tweak = [](Controls &) {};
    // Variants of one recipe share this label, so a failure trace names the recipe but not the
    // style or flag that was set.
    std::string label() const { return name; }
};

// Starts from fresh controls, so nothing one call sets carries over into the next.
Controls controlsOf(const Call &call) {
    Controls c;
    call.tweak(c);
    return c;
}

// Compared with the handler list below, so a recipe added there fails that test until it is named
// here. The hostile, missing-buffer and one-pixel tests loop over this list; kEveryCall is
// separate and has to be extended by hand.
const std::vector<const char *> kNames = {"Charcoal",       "Color Pencil",       "Color Pencil 2", "Crayon",
                                          "Pointillism",    "Watercolor and Ink", "Contrast Mask",  "Photo Detailer",
                                          "Color Contrast", "Photo Pop",          "Glow",           "Edge3",
                                          "Outliner 1",     "Outliner 2",         "Emboss3",        "High Pass"};

// Shared ground for the tests: a painted layer, both work buffers, and two ways to call a recipe.
// run leaves its result in the layer, resultOf hands back a copy and restores the pattern. The
// hand-built helpers work on copies, so an expected picture can be computed without touching the
// layer.
class SketchRecipes : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        makeCanvas(W, H);
        paintPattern();
        PLX_IPLAllocSrcBuffer32();
        PLX_IPLAllocDstBuffer32();
        // A fatal failure here makes gtest skip the test body, so no recipe is judged on buffers
        // that were not allocated.
        ASSERT_NE(catalogue::sourceBuffer(), nullptr);
        ASSERT_NE(catalogue::destinationBuffer(), nullptr);
    }

    // Colour ramps with a bright block and a dark stroke, mostly opaque, a band of half alpha.
    static void paintPattern(bool opaque = false) {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                // The blue term wraps at 200 and so stays within 30 to 229, which adds jumps the
                // two smooth ramps lack.
                uint16_t r = uint16_t(x * 10 + 20), g = uint16_t(y * 11 + 15), b = uint16_t((x * y) % 200 + 30);
                if (x >= 6 && x < 11 && y >= 5 && y < 12) r = g = b = 240;
                if (x == 15 || y == 14) r = g = b = 25;
                // Rows 16 to 19 get alpha 128, so the recipes also meet pixels that are not
                // opaque.
                const uint16_t a = opaque || y < 16 ? 255 : 128;
                // The low byte of each channel is zero, so layer8 reads the pattern back without
                // loss.
                pixel(kLayer, x, y) = Pixel64{uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), uint16_t(a << 8)};
            }
    }

    static void run(const char *name, const Controls &c = {}) {
        // Goes through the handler list as a caller by name would, and stops at the first match.
        // The handler's result is dropped, so tests judge a recipe by the layer.
        for (const catalogue::NamedHandler &h : catalogue::sketchRecipeHandlers())
            if (std::strcmp(h.name, name) == 0) return (void)h(requestOf(name, c));
        // Reached when no name matched. Without it a misspelt name would look like a recipe that
        // changes nothing, which some tests expect.
        ADD_FAILURE() << "no handler named " << name;
    }

    // Copies the pixels row by row without stride padding, so pixel (x, y) is at y * W + x.
    // setLayer and the comparisons rely on that order and on a canvas of W x H.
    static std::vector<Pixel64> layer() {
        std::vector<Pixel64> out;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) out.push_back(pixel(kLayer, x, y));
        return out;
    }
    static void setLayer(const std::vector<Pixel64> &pixels) {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) pixel(kLayer, x, y) = pixels[size_t(y) * W + x];
    }
    // The layer's high bytes, RGBA.
    static std::vector<uint8_t> layer8() {
        // Drops the low bytes, so two layers that differ by less than one 8-bit step can compare
        // equal here; compare layer() where all 16 bits matter.
        std::vector<uint8_t> out;
        for (const Pixel64 &p : layer())
            for (uint16_t v : {p.r, p.g, p.b, p.a}) out.push_back(uint8_t(v >> 8));
        return out;
    }

    // Runs a call on the pattern and gives the layer after it; the pattern is back afterwards.
    std::vector<Pixel64> resultOf(const char *name, const Controls &c = {}) {
        // Saves and restores the layer's pixels and nothing else. The mask and the work buffers
        // stay as the recipe left them.
        const std::vector<Pixel64> before = layer();
        run(name, c);
        const std::vector<Pixel64> after = layer();
        setLayer(before);
        return after;
    }

    // Protects the columns from `from` on (mask level 0).
    static void protectColumnsFrom(int32_t from) {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = from; x < W; ++x) maskPlane().levels[size_t(y) * W + x] = kMaskProtected;
    }

    // ---- Hand-built steps on explicit RGBA buffers -------------------------------------------------

    static std::vector<uint8_t> ownFilter(const std::vector<uint8_t> &in, const char *name, int32_t slider1 = 0,
                                          int32_t slider2 = 0, uint8_t singleBuffer = 0) {
        // Both buffers start as the input, so a filter that works in place and one that reads
        // source and writes target each find the picture. The result is read from target.
        std::vector<uint8_t> source = in, target = in;
        ownfilters::FilterControls c;
        c.singleBuffer = singleBuffer;
        c.sliders[0] = slider1, c.sliders[1] = slider2;
        ownfilters::runOnBuffers(source.data(), target.data(), W, H, name, c);
        return target;
    }
    // The layer after merging an RGBA32 picture onto it with a mode and opacity.
    static std::vector<Pixel64> merged(const std::vector<uint8_t> &picture, int32_t mode, int32_t opacity = 255) {
        // The stride counts 16-bit values, not pixels or bytes, so the copy takes height x stride
        // of them and a pixel starts at y * stride + x * 4.
        const LayerSlot &s = slot(kLayer);
        // Merges into a copy, so the real layer still holds the pattern when the recipe under test
        // runs.
        std::vector<uint16_t> pixels(s.pixels.get(), s.pixels.get() + size_t(s.height) * size_t(s.stride));
        EXPECT_TRUE(
            mergeRGBA32IntoLayerBuffer(picture.data(), pixels.data(), blendModeFromNumber(mode), opacity, false));
        // Leaves out the stride padding, so that the result lines up with layer().
        std::vector<Pixel64> out;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const uint16_t *p = pixels.data() + size_t(y) * size_t(s.stride) + size_t(x) * 4;
                out.push_back(Pixel64{p[0], p[1], p[2], p[3]});
            }
        return out;
    }
    // Photo pop built from its routines: sharpen (when asked), contrast, saturation.
    static std::vector<uint8_t> handPhotoPop(bool sharpened, int32_t strength, double saturation, bool extra) {
        // Starts from the layer as it is now, so it has to be called before the export changes it.
        std::vector<uint8_t> rgba = layer8();
        if (sharpened) {
            std::vector<uint8_t> rgb, out(size_t(W) * H * 3);
            // The sharpen step works on three channels, so alpha is set aside here. The copy back
            // writes three bytes per four-byte pixel, which leaves the alpha bytes as they were.
            for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
            EXPECT_TRUE(pf::sharpen(pf::packedPicture(rgb.data(), W, H, 3), pf::packedPicture(out.data(), W, H, 3), 5));
            for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) std::memcpy(&rgba[i], &out[j], 3);
        }
        // The extra pass is a contrast run of strength 1 ahead of the main one. The second pass
        // reads its output, so the order matters.
        if (extra) rgba = ownFilter(rgba, "Hyper Contrast", 1);
        rgba = ownFilter(rgba, "Hyper Contrast", strength);
        EXPECT_TRUE(
            pf::modifySaturation(pf::packedPicture(rgba.data(), W, H, 4), catalogue::saturationFactor(saturation)));
        return rgba;
    }
};

// ---- Every recipe: only the selection changes --------------------------------------------------

const std::vector<Call> kEveryCall = {
    {"Charcoal"},
    {"Color Pencil"},
    {"Color Pencil 2"},
    {"Crayon"},
    {"Pointillism"},
    {"Watercolor and Ink"},
    {"Watercolor and Ink", [](Controls &c) { c.flags[0] = c.flags[1] = 1; }},
    {"Contrast Mask", [](Controls &c) { c.style1 = 0; }},
    {"Contrast Mask", [](Controls &c) { c.style1 = 1; }},
    {"Contrast Mask", [](Controls &c) { c.style1 = 2; }},
    {"Contrast Mask", [](Controls &c) { c.style1 = 3; }},
    {"Photo Detailer", [](Controls &c) { c.style1 = 0; }},
    {"Photo Detailer", [](Controls &c) { c.style1 = 2; }},
    {"Color Contrast", [](Controls &c) { c.style1 = 0; }},
    {"Color Contrast", [](Controls &c) { c.style1 = 1; }},
    {"Color Contrast", [](Controls &c) { c.style1 = 2; }},
    {"Photo Pop"},
    {"Photo Pop", [](Controls &c) { c.flags[0] = 1; }},
    {"Glow", [](Controls &c) { c.sliders[0] = 900; }},
    {"Glow", [](Controls &c) { c.sliders[0] = 900, c.flags[0] = 1; }},
    {"Edge3"},
    {"Outliner 1"},
    {"Outliner 2"},
    {"Emboss3"},
    {"High Pass"},
};

TEST_F(SketchRecipes, EveryRecipeChangesTheLayerOnlyInsideTheSelection) {
    // Columns 12 to 23 are protected. The selected half still holds the bright block, whose edges
    // give the edge-finding recipes something to change.
    protectColumnsFrom(W / 2);
    const std::vector<Pixel64> before = layer();
    for (const Call &call : kEveryCall) {
        SCOPED_TRACE(call.label());
        const std::vector<Pixel64> after = resultOf(call.name, controlsOf(call));
        // Needed because a recipe that did nothing would pass the protected-pixel check as well.
        bool changedInside = false;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const size_t i = size_t(y) * W + x;
                if (x >= W / 2)
                    ASSERT_EQ(after[i], before[i]) << "protected pixel (" << x << ", " << y << ") changed";
                else
                    changedInside = changedInside || !(after[i] == before[i]);
            }
        EXPECT_TRUE(changedInside);
    }
}

TEST_F(SketchRecipes, TheListHoldsEachNameOnce) {
    // Sorted vectors rather than sets, so a name listed twice makes the lengths differ and fails.
    std::vector<std::string> listed;
    for (const catalogue::NamedHandler &h : catalogue::sketchRecipeHandlers()) listed.push_back(h.name);
    std::vector<std::string> expected(kNames.begin(), kNames.end());
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

// ---- Photo pop ---------------------------------------------------------------------------------

TEST_F(SketchRecipes, PhotoPopEntryEqualsTheExportWithTheSameControls) {
    for (auto [strength, saturationSlider, extra] :
         std::vector<std::tuple<int32_t, int32_t, int32_t>>{{500, 500, 0}, {1000, 0, 1}, {0, 1000, 1}, {250, 730, 0}}) {
        SCOPED_TRACE(strength);
        Controls c;
        c.sliders[0] = strength, c.sliders[1] = saturationSlider, c.flags[0] = extra;
        const std::vector<Pixel64> byEntry = resultOf("Photo Pop", c);
        const std::vector<Pixel64> before = layer();
        // Strength goes in as the raw slider, but saturation is the request's s2, the value the
        // entry itself receives. resultOf has put the pattern back, so both routes start from the
        // same pixels.
        EXPECT_EQ(PLX_IPLPhotoPop(strength, requestOf("Photo Pop", c).s2, extra), 1);
        EXPECT_EQ(layer(), byEntry);
        setLayer(before);
    }
}

// Strength 0 and extra contrast 0 still sharpen and apply the saturation factor, and each step
// reads what the one before loaded: the sharpened picture feeds the contrast passes.
TEST_F(SketchRecipes, PhotoPopSharpensFirstAndFeedsTheContrastSteps) {
    // Repaints without the half-alpha rows, so the hand-built chain is compared on an opaque
    // picture.
    paintPattern(true);
    for (auto [strength, saturation, extra] : std::vector<std::tuple<int32_t, double, bool>>{
             {0, 50, false}, {0, 0, false}, {0, 100, false}, {700, 80, true}, {300, 20, false}}) {
        SCOPED_TRACE(testing::Message() << strength << " " << saturation << " " << extra);
        const std::vector<Pixel64> before = layer();
        const std::vector<uint8_t> expected = handPhotoPop(true, strength, saturation, extra);
        // The same chain without its first step. The layer must differ from it, which shows that
        // sharpening is visible on this pattern and that the match with the full chain means
        // something.
        const std::vector<uint8_t> unsharpened = handPhotoPop(false, strength, saturation, extra);
        EXPECT_EQ(PLX_IPLPhotoPop(strength, saturation, extra ? 1 : 0), 1);
        EXPECT_EQ(layer8(), expected);
        EXPECT_NE(layer8(), unsharpened);
        setLayer(before);
    }
}

// Photo Pop compares its flag with exactly 1, so 2 counts as off. Glow differs: there a flag of 2
// picks the same blend mode as 1.
TEST_F(SketchRecipes, PhotoPopExtraContrastOnlyWhenOne) {
    Controls one, two;
    one.flags[0] = 1, two.flags[0] = 2;
    const std::vector<Pixel64> off = resultOf("Photo Pop");
    EXPECT_NE(resultOf("Photo Pop", one), off);
    EXPECT_EQ(resultOf("Photo Pop", two), off);
}

TEST_F(SketchRecipes, PhotoPopWithoutWorkBuffersChangesNothing) {
    PLX_IPLFreeSrcBuffer32();
    const std::vector<Pixel64> before = layer();
    EXPECT_EQ(PLX_IPLPhotoPop(500, 50, 1), 0);
    EXPECT_EQ(layer(), before);
    // Brings the source back before freeing the destination, so the second call fails for the
    // missing destination alone.
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLFreeDstBuffer32();
    EXPECT_EQ(PLX_IPLPhotoPop(500, 50, 1), 0);
    EXPECT_EQ(layer(), before);
}

TEST_F(SketchRecipes, PhotoPopReportsARefusedSaturationAfterTheEarlierSteps) {
    const std::vector<Pixel64> before = layer();
    // f(1000) = 39, beyond what the saturation routine takes.
    EXPECT_EQ(PLX_IPLPhotoPop(500, 1000, 0), 0);
    // The steps are not rolled back: a return of 0 can leave the layer already sharpened and
    // contrasted. The last error stays empty, so the return value is the sole sign of the refusal.
    EXPECT_NE(layer(), before);
    EXPECT_STREQ(PLX_GetLastError(), "");
}

// ---- Branches and blend modes chosen by the controls ------------------------------------------

TEST_F(SketchRecipes, ContrastMaskStylesDifferAndOthersFillGrey) {
    // Filled in style order, so the index is the style and byStyle[3] is the grey fill that the
    // out-of-range styles are held to.
    std::vector<std::vector<Pixel64>> byStyle;
    for (int32_t style = 0; style <= 3; ++style) {
        Controls c;
        c.style1 = style;
        byStyle.push_back(resultOf("Contrast Mask", c));
    }
    for (size_t a = 0; a < byStyle.size(); ++a)
        for (size_t b = a + 1; b < byStyle.size(); ++b) EXPECT_NE(byStyle[a], byStyle[b]) << a << " " << b;
    for (int32_t style : {4, -1, 1000, INT_MIN, INT_MAX}) {
        Controls c;
        c.style1 = style;
        EXPECT_EQ(resultOf("Contrast Mask", c), byStyle[3]) << style;
    }
    // The grey branch soft-lights grey int(s1 x 2.559) over the layer.
    for (int32_t slider : {500, 0, 1000, 300}) {
        Controls c;
        c.style1 = 3, c.sliders[0] = slider;
        std::vector<uint8_t> grey = layer8();
        // The cast cuts off the fraction: an s1 of 50 gives 127.95 and so 127, and 100 gives 255.9
        // and so 255, which still fits a byte. Rounding would turn the latter into 256.
        const uint8_t g = uint8_t(int32_t(requestOf("", c).s1 * 2.559));
        // Replaces the colours and keeps the layer's alpha, so the half-alpha rows enter the merge
        // as they are.
        for (size_t i = 0; i < grey.size(); i += 4) grey[i] = grey[i + 1] = grey[i + 2] = g;
        EXPECT_EQ(resultOf("Contrast Mask", c), merged(grey, 13)) << slider;
    }
}

// Photo Detailer is run with the same two sets of controls and must ignore the flag that changes
// Contrast Mask.
TEST_F(SketchRecipes, StrongContrastMaskOnlyWhereTheEntryPassesFlag1) {
    Controls plain, strong;
    strong.flags[0] = 1;
    EXPECT_NE(resultOf("Contrast Mask", plain), resultOf("Contrast Mask", strong));
    EXPECT_EQ(resultOf("Photo Detailer", plain), resultOf("Photo Detailer", strong));
}

// The chains of one smear or blur, built from their steps: the controls each step gets, the blend
// mode and the opacity.
TEST_F(SketchRecipes, OneBlendChainsMatchTheirSteps) {
    // The steps are a function, not a stored picture, so they read the layer when the comparison
    // runs. resultOf restores the pattern, so it does not matter which side of the comparison is
    // evaluated first.
    struct Case {
        Call call;
        std::function<std::vector<Pixel64>()> steps;
    };
    // Glow and Outliner 1 pass the slider on reversed: 850 becomes a blur of 1000 - 850 = 150, and
    // 300 becomes 700. High Pass hands its 20 on unchanged. For Glow, flag 0 selects mode 19 and a
    // nonzero flag mode 15.
    const std::vector<Case> cases = {
        {{"Glow", [](Controls &c) { c.sliders[0] = 850; }},
         [&] { return merged(ownFilter(ownFilter(layer8(), "Invert"), "Value Blur", 150, 1000, 1), 19); }},
        {{"Glow", [](Controls &c) { c.sliders[0] = 850, c.flags[0] = 1; }},
         [&] { return merged(ownFilter(ownFilter(layer8(), "Invert"), "Value Blur", 150, 1000, 1), 15); }},
        {{"Glow", [](Controls &c) { c.sliders[0] = 850, c.flags[0] = 2; }},
         [&] { return merged(ownFilter(ownFilter(layer8(), "Invert"), "Value Blur", 150, 1000, 1), 15); }},
        {{"Outliner 1", [](Controls &c) { c.sliders[0] = 300; }},
         [&] {
             const std::vector<uint8_t> inverse = ownFilter(ownFilter(layer8(), "Grayscale"), "Invert");
             return merged(ownFilter(inverse, "Value Blur", 1000, 700, 1), 27);
         }},
        {{"High Pass", [](Controls &c) { c.sliders[0] = 20; }},
         [&] { return merged(ownFilter(ownFilter(layer8(), "Invert"), "Box Blur", 20), 0, 128); }},
    };
    for (const Case &k : cases) EXPECT_EQ(resultOf(k.call.name, controlsOf(k.call)), k.steps()) << k.call.name;
}

TEST_F(SketchRecipes, ColorContrastBlendsByStyleThenAlwaysLoadsHyperContrast) {
    Controls c;
    c.sliders[0] = 650;
    std::vector<std::vector<Pixel64>> byStyle;
    for (int32_t style : {0, 1, 2}) {
        c.style1 = style;
        byStyle.push_back(resultOf("Color Contrast", c));
    }
    EXPECT_NE(byStyle[0], byStyle[1]);
    EXPECT_NE(byStyle[0], byStyle[2]);
    EXPECT_NE(byStyle[1], byStyle[2]);
    // Style 2 blends nothing: what is left is the contrast pass of the layer, loaded.
    const std::vector<uint8_t> contrast = ownFilter(layer8(), "Hyper Contrast", 650);
    // The style is still 2 from the last turn of the loop. run is used because the result has to
    // stay in the layer for the next line.
    run("Color Contrast", c);
    EXPECT_EQ(layer8(), contrast);
}

TEST_F(SketchRecipes, HighPassLaysTheInverseOverTheLayerAtHalfOpacity) {
    // On a flat colour the blur has no effect, which leaves plain arithmetic: 200 has the inverse
    // 55, and their mean is 127.5; 100 with 155 and 40 with 215 give the same. The tolerance of 2
    // covers rounding and an opacity of 128 out of 255, slightly over half.
    fill(kLayer, Pixel64{200 << 8, 100 << 8, 40 << 8, 65280});
    run("High Pass");
    const std::vector<uint8_t> out = layer8();
    for (size_t i = 0; i < out.size(); i += 4)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(out[i + c], 127, 2) << i;
}

// ---- Chains that share steps ---------------------------------------------------------------------

TEST_F(SketchRecipes, CrayonIsColorPencilThenASmear) {
    Controls keep, smear;
    keep.sliders[2] = 1000;  // "Value Blur" at 1000 / 1000 leaves the picture
    // The third slider drives the smear, so a low value has to move the result away from the plain
    // pencil picture.
    smear.sliders[2] = 100;
    const std::vector<Pixel64> pencil = resultOf("Color Pencil", keep);
    EXPECT_EQ(resultOf("Crayon", keep), pencil);
    EXPECT_NE(resultOf("Crayon", smear), pencil);
}

TEST_F(SketchRecipes, PointillismIsCrayonThenNoise) {
    Controls quiet, noisy;
    // The fourth slider is the amount of noise; at 0 the noise step leaves the Crayon result
    // untouched.
    quiet.sliders[3] = 0;
    EXPECT_EQ(resultOf("Pointillism", quiet), resultOf("Crayon", quiet));
    EXPECT_NE(resultOf("Pointillism", noisy), resultOf("Crayon", noisy));
    // The noise is seeded by the variant.
    EXPECT_EQ(resultOf("Pointillism", noisy), resultOf("Pointillism", noisy));
    // A copy in which just the variant changes, so a difference can come from nothing but the
    // seed.
    Controls other = noisy;
    other.variant = 18;
    EXPECT_NE(resultOf("Pointillism", other), resultOf("Pointillism", noisy));
}

TEST_F(SketchRecipes, Edge3IsCharcoalWithTheSlidersReversed) {
    Controls charcoal, edge;
    charcoal.sliders[0] = 200, charcoal.sliders[1] = 900;
    // Mirrored about 1000: 1000 - 800 = 200 and 1000 - 100 = 900, the charcoal sliders above. The
    // second check passes equal sliders to both recipes and expects different pictures, so a lost
    // reversal would show.
    edge.sliders[0] = 800, edge.sliders[1] = 100;
    EXPECT_EQ(resultOf("Edge3", edge), resultOf("Charcoal", charcoal));
    EXPECT_NE(resultOf("Edge3", charcoal), resultOf("Charcoal", charcoal));
}

TEST_F(SketchRecipes, Outliner2IsPhotoPopThenOutliner1) {
    Controls two;
    // The first two sliders and the flag belong to the photo pop step; the third, 250, becomes the
    // first slider of Outliner 1.
    two.sliders[0] = 700, two.sliders[1] = 600, two.sliders[2] = 250, two.flags[0] = 1;
    const std::vector<Pixel64> byEntry = resultOf("Outliner 2", two);
    Controls one;
    one.sliders[0] = 250;
    const std::vector<Pixel64> before = layer();
    // Leaves its result in the layer for the outliner to read. Calling the steps through resultOf
    // would restore the pattern between them and break the chain.
    PLX_IPLPhotoPop(700, requestOf("", two).s2, 1);
    run("Outliner 1", one);
    EXPECT_EQ(layer(), byEntry);
    setLayer(before);
}

TEST_F(SketchRecipes, SeededRecipesRepeatForTheSameVariant) {
    // Two runs in a row must agree, so no random state may carry over from the first into the
    // second.
    for (const char *name : {"Watercolor and Ink", "Pointillism"}) {
        Controls c;
        c.flags[1] = 1;
        EXPECT_EQ(resultOf(name, c), resultOf(name, c)) << name;
    }
}

// ---- Hostile input ---------------------------------------------------------------------------------

std::vector<Controls> hostileControls() {
    std::vector<Controls> out;
    // -1 and 1001 sit just outside the slider range, and INT_MIN and INT_MAX expose arithmetic
    // such as 1000 - slider that overflows when done carelessly in 32 bits.
    for (int32_t v : {INT_MIN, -100000, -1, 1001, 100000, INT_MAX}) {
        Controls c;
        c.variant = v;
        for (int32_t &s : c.sliders) s = v;
        c.style1 = c.style2 = v;
        for (int32_t &f : c.flags) f = v;
        c.red = c.green = c.blue = v;
        out.push_back(c);
        // None of the values above is a style from 0 to 3, so by themselves they would reach just
        // the fallback branch. Adding styles 0 to 2 takes the hostile sliders into the others: 6
        // values x 4 sets = 24 controls.
        for (int32_t style : {0, 1, 2}) {
            c.style1 = style;
            out.push_back(c);
        }
    }
    return out;
}

TEST_F(SketchRecipes, SlidersFarOutsideTheirRangeDoNotCrashOrLeaveTheSelection) {
    protectColumnsFrom(W / 2);
    const std::vector<Pixel64> before = layer();
    for (const char *name : kNames)
        for (const Controls &c : hostileControls()) {
            // The layer is not restored between calls, so each recipe works on what the one before
            // left. The protected half is still compared with the first picture, so a leak at any
            // point is caught.
            run(name, c);
            const std::vector<Pixel64> after = layer();
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = W / 2; x < W; ++x)
                    ASSERT_EQ(after[size_t(y) * W + x], before[size_t(y) * W + x]) << name << " " << c.sliders[0];
        }
    EXPECT_STREQ(PLX_GetLastError(), "");
}

TEST_F(SketchRecipes, WithoutWorkBuffersNothingChanges) {
    const std::vector<Pixel64> before = layer();
    for (bool freeSource : {true, false}) {
        // Both are allocated again at the start of each turn, so exactly one buffer is missing:
        // the source freed in the first turn is back in the second.
        PLX_IPLAllocSrcBuffer32();
        PLX_IPLAllocDstBuffer32();
        if (freeSource)
            PLX_IPLFreeSrcBuffer32();
        else
            PLX_IPLFreeDstBuffer32();
        for (const char *name : kNames)
            for (int32_t style : {0, 1, 2, 3}) {
                Controls c;
                // Styles 0 to 3 with the flag set reach the branches the controls choose, since a
                // branch could touch the layer before it finds a buffer missing.
                c.style1 = style, c.flags[0] = 1;
                run(name, c);
                ASSERT_EQ(layer(), before)
                    << name << " style " << style << (freeSource ? " no source" : " no destination");
            }
    }
}

TEST_F(SketchRecipes, OnePixelCanvas) {
    // Drops the W x H canvas from SetUp. From here on, layer, setLayer and resultOf must not be
    // used, as they walk W x H pixels; the recipes are called through run instead.
    resetEngineForTest();
    makeCanvas(1, 1);
    // Allocated again after the new canvas is made, since the reset discards the engine state
    // SetUp prepared.
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLAllocDstBuffer32();
    pixel(kLayer, 0, 0) = Pixel64{30000, 20000, 10000, 65280};
    for (const char *name : kNames) {
        run(name);
        for (const Controls &c : hostileControls()) run(name, c);
    }
    // Photo pop must still report success on one pixel, where its sharpening has no neighbours to
    // read.
    EXPECT_EQ(PLX_IPLPhotoPop(500, 50, 1), 1);
}

// A plain TEST rather than the fixture, so no canvas is made; the reset clears what earlier tests
// left. The export must return 0 quietly, without setting the last error.
TEST(PhotoPopExport, NoCanvasReturnsZero) {
    resetEngineForTest();
    EXPECT_EQ(PLX_IPLPhotoPop(500, 50, 1), 0);
    EXPECT_STREQ(PLX_GetLastError(), "");
}

}  // namespace
