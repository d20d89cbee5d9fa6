// The shared steps of the filter menu: the request's derived values, the transfers through the
// selection, the blend onto the layer and the script-effect bracket.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "catalogue/catalogue_steps.h"
#include "catalogue/filter_request.h"
#include "catalogue_fixture.h"
#include "core/random.h"

using namespace catalogue;

namespace {

// Checks, one at a time, the steps that the menu's entries are built from. The first two tests
// make a FilterRequest through the helper here and need no canvas; the others start from the
// fixture's patterned layer and allocated buffers, run a step, and mostly compare copies of the
// pixels or bytes taken before and after it. Tests that need protected columns call selectLeftPart
// first. Sliders left out of the helper's list are 0.
FilterRequest request(int32_t variant, std::initializer_list<int32_t> sliderList = {}, int32_t red = 0,
                      int32_t green = 0, int32_t blue = 0) {
    int32_t sliders[6] = {};
    int32_t i = 0;
    // The list may hold at most six values, the size of the array.
    for (int32_t s : sliderList) sliders[i++] = s;
    const int32_t flags[6] = {1, 2, 3, 4, 5, 6};
    return makeFilterRequest("Blur", variant, sliders, 7, 8, flags, red, green, blue, "path");
}

}  // namespace

TEST(FilterRequest, DerivedValuesAreSinglePrecisionTenths) {
    const FilterRequest r = request(5, {0, 1, 333, 500, 1000, -20}, 0x12, 0x34, 0x56);
    EXPECT_EQ(r.s1, 0.0f);
    EXPECT_EQ(r.s2, 0.1f);
    EXPECT_EQ(r.s3, float(333) * 0.1f);
    // The float product, not the double one: 333 x 0.1 as doubles differs in the low bits.
    EXPECT_NE(double(r.s3), 333 * 0.1);
    EXPECT_EQ(r.s4, 50.0f);
    EXPECT_EQ(r.s5, 100.0f);
    EXPECT_EQ(r.s6, -2.0f);
    // Red sits in the low byte and blue in the high one: 0x12, 0x34, 0x56 becomes 0x563412.
    EXPECT_EQ(r.colorRef, 0x563412);
    EXPECT_EQ(r.variant, 5);
    EXPECT_EQ(r.style1, 7);
    EXPECT_EQ(r.style2, 8);
    EXPECT_EQ(r.flag1, 1);
    EXPECT_EQ(r.flag6, 6);
    EXPECT_STREQ(r.scriptPath, "path");
}

TEST(FilterRequest, OnlyAZeroVariantDrawsFromTheGenerator) {
    seedRandom(1234);
    const int32_t expected = nextRandom() % 32767;
    // Seeding again rewinds the sequence, so the request's own draw must be the one just computed.
    seedRandom(1234);
    EXPECT_EQ(request(0).variant, expected);
    // A given variant leaves the sequence where it was.
    seedRandom(1234);
    EXPECT_EQ(request(17).variant, 17);
    EXPECT_EQ(nextRandom() % 32767, expected);
    for (int32_t i = 0; i < 2000; ++i) {
        const int32_t v = request(0).variant;
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32766);
    }
}

using CatalogueSteps = CatalogueTest;

TEST_F(CatalogueSteps, BuffersAreFoundOnlyAtTheCanvasSize) {
    EXPECT_NE(sourceBuffer(), nullptr);
    EXPECT_NE(destinationBuffer(), nullptr);
    // One pixel short: the buffer exists, but its size no longer matches the canvas, so it counts
    // as absent.
    ensureWorkBuffer(workBuffers().source32, canvasBytes32() - 4);
    EXPECT_EQ(sourceBuffer(), nullptr);
    PLX_IPLFreeDstBuffer32();
    EXPECT_EQ(destinationBuffer(), nullptr);
}

TEST_F(CatalogueSteps, LoadWritesOnlyTheSelection) {
    selectLeftPart();
    const std::vector<Pixel64> before = layerPixels();
    uint8_t *buffer = destinationBuffer();
    std::memset(buffer, 77, canvasBytes32());
    load(buffer);
    const std::vector<Pixel64> after = layerPixels();
    EXPECT_FALSE(changedOutside(before, after));
    // Each byte becomes the high half of a 16-bit channel, so 77 is stored as 77 x 256 = 19712.
    EXPECT_EQ(at(after, 0, 0), (Pixel64{77 << 8, 77 << 8, 77 << 8, 77 << 8}));
}

TEST_F(CatalogueSteps, Load24KeepsAlphaAndTheProtectedPart) {
    selectLeftPart();
    const std::vector<Pixel64> before = layerPixels();
    ASSERT_TRUE(allocate24());
    // The 24-bit source starts as the layer's colour.
    EXPECT_EQ(source24()[3 * 5], at(before, 5, 0).r >> 8);
    std::memset(destination24(), 200, canvasBytes24());
    load24(destination24());
    const std::vector<Pixel64> after = layerPixels();
    EXPECT_FALSE(changedOutside(before, after));
    for (int32_t x = 0; x < kSelectedColumns; ++x) {
        EXPECT_EQ(at(after, x, 9).r, 200 << 8);
        EXPECT_EQ(at(after, x, 9).a, at(before, x, 9).a);
    }
    free24();
    EXPECT_EQ(source24(), nullptr);
    EXPECT_EQ(destination24(), nullptr);
}

TEST_F(CatalogueSteps, BlendHonoursOpacityAndTheTransparencyLock) {
    uint8_t *buffer = destinationBuffer();
    // Opaque red on the whole canvas.
    for (size_t i = 0; i < canvasBytes32(); i += 4)
        buffer[i] = 255, buffer[i + 1] = 0, buffer[i + 2] = 0, buffer[i + 3] = 255;
    const std::vector<Pixel64> before = layerPixels();
    // The last argument is the opacity: 0 must leave the layer exactly as it was, 256 is full
    // strength.
    blendOntoLayer(buffer, 0, 0);
    EXPECT_EQ(layerPixels(), before);

    layerTable().currentSlot->transparencyLocked = 1;
    blendOntoLayer(buffer, 0, 256);
    std::vector<Pixel64> after = layerPixels();
    for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i].a, before[i].a) << i;
    // Column 0 has no red in the pattern and row 19 has alpha 255 - 88 = 167, so the lock still
    // lets colour through here.
    EXPECT_GT(at(after, 0, 19).r, at(before, 0, 19).r);

    layerTable().currentSlot->transparencyLocked = 0;
    blendOntoLayer(buffer, 0, 256);
    after = layerPixels();
    EXPECT_EQ(at(after, 4, 13).a, 65280);  // the transparent square is covered now
}

TEST_F(CatalogueSteps, RestrictScalesAlphaByTheSelection) {
    selectLeftPart();
    uint8_t *buffer = sourceBuffer();
    std::memset(buffer, 255, canvasBytes32());
    restrictToSelection(buffer);
    // Column 2 is selected and keeps its alpha; column 16, checked next, is the first protected
    // one and drops to 0. The + 3 picks the alpha byte.
    EXPECT_EQ(buffer[(3 * kWidth + 2) * 4 + 3], 255);
    EXPECT_EQ(buffer[(3 * kWidth + kSelectedColumns) * 4 + 3], 0);
}

TEST_F(CatalogueSteps, SaturationFactorAndStep) {
    // 50 is neutral, and the two halves differ in steepness: the factor rises by 3 from 0 to 50
    // but by 2 from 50 to 100.
    EXPECT_DOUBLE_EQ(saturationFactor(50), 1.0);
    EXPECT_DOUBLE_EQ(saturationFactor(0), -2.0);
    EXPECT_DOUBLE_EQ(saturationFactor(100), 3.0);
    const std::vector<Pixel64> before = layerPixels();
    // Exact equality can hold because the pattern stores every channel as a byte shifted left by
    // 8, so the trip through 8 bits loses nothing.
    EXPECT_TRUE(saturate(50));
    EXPECT_EQ(layerPixels(), before);  // factor 1, and the load writes back the same bytes
    EXPECT_TRUE(saturate(0));
    EXPECT_NE(layerPixels(), before);
    // Far outside the routine's range: refused, nothing written.
    const std::vector<Pixel64> now = layerPixels();
    EXPECT_FALSE(saturate(100000));
    EXPECT_EQ(layerPixels(), now);
}

TEST_F(CatalogueSteps, ScriptEffectLeavesTheBufferRgbaOnFailure) {
    uint8_t *buffer = sourceBuffer();
    // Red and blue of a pixel always differ by 14 here (modulo 256), so a channel swap left behind
    // by the failed call would show.
    for (size_t i = 0; i < canvasBytes32(); ++i) buffer[i] = uint8_t(i * 7);
    const std::vector<uint8_t> before(buffer, buffer + canvasBytes32());
    EXPECT_FALSE(runScriptEffect(buffer, 99999, {{3, 1.0}}));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + canvasBytes32()), before);
    // Rotate by 0 degrees at full strength leaves the picture in RGBA order.
    EXPECT_TRUE(runScriptEffect(buffer, 51, {{3, 0.0}, {4, 100.0}}));
}

TEST_F(CatalogueSteps, OwnFilterForwardsTheControls) {
    FilterRequest r = request(9, {1000});
    ownfilters::FilterControls c = controlsOf(r);
    EXPECT_EQ(c.singleBuffer, 0);
    // The request's variant 9 is not passed on, while the slider goes through raw as 1000, not as
    // the derived 100.0.
    EXPECT_EQ(c.variant, 0);
    EXPECT_EQ(c.sliders[0], 1000);
    EXPECT_EQ(c.style1, 7);
    EXPECT_EQ(c.flags[5], 6);
    refresh();
    ownFilter("Invert", c);
    const uint8_t *s = sourceBuffer(), *d = destinationBuffer();
    EXPECT_EQ(d[0], 255 - s[0]);
}

TEST_F(CatalogueSteps, PremultiplyIsTheSameOnOneAndManyThreads) {
    resetEngineForTest();
    // The buffers must be allocated again after the resize, since they are found only at the
    // canvas's size.
    makeCanvas(300, 200);
    paintPattern();
    allocateBuffers();
    refresh();
    auto run = [] {
        std::vector<uint8_t> copy(sourceBuffer(), sourceBuffer() + canvasBytes32());
        // Each run starts from the untouched source, so both thread counts get the same input. The
        // steps then work in place, one on the result of the other, and a copy after each goes
        // into one vector, so a difference in any step fails the comparison.
        std::memcpy(destinationBuffer(), copy.data(), copy.size());
        premultiply(destinationBuffer());
        std::vector<uint8_t> pre(destinationBuffer(), destinationBuffer() + canvasBytes32());
        unpremultiply(destinationBuffer());
        pre.insert(pre.end(), destinationBuffer(), destinationBuffer() + canvasBytes32());
        swapRedBlue(destinationBuffer());
        pre.insert(pre.end(), destinationBuffer(), destinationBuffer() + canvasBytes32());
        return pre;
    };
    EXPECT_EQ(withThreads(1, run), withThreads(4, run));
}
