/*
 * Exercises the table of layer slots: creating, selecting, swapping and deleting layers, storing
 * their options, and the values the engine derives from them, such as the top layer, the mask
 * above a layer and the texture map. The derived values live in shared state, so the tests change
 * a slot through one call and then read the table. Order matters in them, because selecting a
 * layer or setting options also refreshes the top layer, the undo back buffer or the texture.
 */
#include <string>

#include "canvas_fixture.h"

namespace {
using Layers = CanvasTest;

TEST_F(Layers, NewLayersAreWhiteOnTheBackgroundAndTransparentElsewhere) {
    PLX_CreateImage(nullptr, 6, 4, 8, 0);
    ASSERT_EQ(PLX_CreateLayer(1, 6, 4), 1);
    ASSERT_EQ(PLX_CreateLayer(5, 6, 4), 1);
    EXPECT_EQ(pixel(1, 5, 3), (Pixel64{65535, 65535, 65535, 65535}));
    EXPECT_EQ(pixel(5, 2, 1), (Pixel64{0, 0, 0, 0}));
    // The stride counts 16-bit channels, not bytes: 6 pixels x 4 = 24.
    EXPECT_EQ(slot(5).stride, 24);
    // Creating again at the same size clears the buffer it keeps.
    pixel(5, 2, 1) = {1, 2, 3, 4};
    // The raw pointer stays valid because a layer of unchanged size reuses its buffer. Another
    // size, as with 3 x 2 below, gives a new stride of 3 x 4 = 12.
    const uint16_t *kept = slot(5).pixels.get();
    ASSERT_EQ(PLX_CreateLayer(5, 6, 4), 1);
    EXPECT_EQ(slot(5).pixels.get(), kept);
    EXPECT_EQ(pixel(5, 2, 1), (Pixel64{0, 0, 0, 0}));
    ASSERT_EQ(PLX_CreateLayer(5, 3, 2), 1);
    EXPECT_EQ(slot(5).width, 3);
    EXPECT_EQ(slot(5).stride, 12);
}

TEST_F(Layers, BadSlotsAndSizesAreRefused) {
    PLX_CreateImage(nullptr, 6, 4, 8, 0);
    EXPECT_EQ(PLX_CreateLayer(272, 6, 4), 0);
    EXPECT_EQ(PLX_CreateLayer(-1, 6, 4), 0);
    EXPECT_EQ(PLX_CreateLayer(2, -6, 4), 0);
    // 271 is the last valid slot. It stays filled as the one layer the calls below must not
    // disturb.
    EXPECT_EQ(PLX_CreateLayer(271, 6, 4), 1);
    setAllocationFailureHookForTesting([](size_t) { return true; });
    EXPECT_EQ(PLX_CreateLayer(3, 6, 4), 0);
    EXPECT_TRUE(slot(3).empty());
    // The hook must be cleared here, or later allocations would be refused too.
    setAllocationFailureHookForTesting(nullptr);
    // Everything else on a slot that does not exist (or, 7, holds nothing) is a no-op.
    for (int32_t bad : {-1, 272, 100000, 7}) {
        // Slot 7 is a valid number that is merely empty, so these three calls are not held to the
        // no-op rule for it.
        if (bad != 7) {
            PLX_SetLayerOptions(bad, 1, 1, 100, "Multiply");
            PLX_SwapLayers(bad, 271);
            PLX_SwapPaintLayer(bad);
        }
        PLX_DeleteLayer(bad);
        PLX_SetLayer(bad);
        PLX_InvertAlpha(bad);
        PLX_SetLayerAlpha(bad, 0);
        PLX_NormalizeLayerAlpha(bad);
        PLX_CreateBlobFromImage(bad, 1);
        EXPECT_EQ(PLX_CreateTexture(bad), 0);
        // A slot without pixels answers 1 for transparent but 0 for single colour.
        EXPECT_EQ(PLX_IsLayerTransparent(bad), 1);
        EXPECT_EQ(PLX_IsSingleColor(bad), 0);
    }
    // No selection took effect, and slot 271 is the single layer counted.
    EXPECT_EQ(PLX_GetLayerNum(), 0);
    EXPECT_EQ(PLX_GetLayerCount(), 1);
}

TEST_F(Layers, OptionsStoreOpacityNameAndMode) {
    makeCanvas(4, 4);
    struct Case {
        int32_t percent;
        uint16_t opacity;
    };
    // Opacity is percent x 256 / 100, truncated: 33 gives 84.48 and is stored as 84. Values above
    // 100 % are kept, so 200 gives 512, while alphaScale stays 255 throughout.
    for (const Case c : {Case{100, 256}, Case{50, 128}, Case{33, 84}, Case{0, 0}, Case{200, 512}}) {
        PLX_SetLayerOptions(2, 1, 0, c.percent, "Normal");
        EXPECT_EQ(slot(2).opacity, c.opacity) << c.percent;
        EXPECT_EQ(slot(2).alphaScale, 255);
    }
    const std::string sixty(60, 'A'), fortyNine(49, 'B');
    struct Name {
        const char *name;
        const char *stored;
        int32_t mode;
    };
    // The table covers the edges of name handling: a null or 60-character name is stored as empty,
    // a 49-character one is stored whole, and a name that matches no mode falls back to mode 0.
    const Name names[] = {{"Layer Mask", "Layer Mask", 73}, {"normal", "normal", 0},
                          {nullptr, "", 0},                 {sixty.c_str(), "", 0},
                          {fortyNine.c_str(), fortyNine.c_str(), 0}, {"Luminance Alpha Invert", "Luminance Alpha Invert", 75},
                          {"Multiply", "Multiply", 1},      {"Alpha Smooth Lum4 Bright Light", "Alpha Smooth Lum4 Bright Light", 69}};
    for (const Name &n : names) {
        // 258 is 256 + 2, so the lock flag ends up as 2, whereas visible keeps its 3.
        PLX_SetLayerOptions(2, 3, 258, 100, n.name);
        EXPECT_STREQ(slot(2).modeName, n.stored);
        EXPECT_EQ(int32_t(slot(2).blendMode), n.mode) << (n.name ? n.name : "(null)");
        EXPECT_EQ(slot(2).visible, 3);
        EXPECT_EQ(slot(2).transparencyLocked, 2);  // the low byte
    }
}

TEST_F(Layers, EveryNamedModeLooksUpToItsNumber) {
    for (int32_t mode = 0; mode <= 75; ++mode) {
        const char *name = blendModeName(mode);
        // Number 31 is a gap in the list and has no name, so there is nothing to look up.
        if (mode == 31) {
            EXPECT_EQ(name, nullptr);
            continue;
        }
        ASSERT_NE(name, nullptr) << mode;
        EXPECT_EQ(int32_t(lookupBlendMode(name)), mode) << name;
    }
    EXPECT_EQ(blendModeName(76), nullptr);
    EXPECT_EQ(lookupBlendMode("Normal "), BlendMode::Normal);
    // This misspelt name must keep resolving to the same mode as the correct spelling.
    EXPECT_EQ(lookupBlendMode("Silhoulette"), BlendMode::Silhouette);
}

TEST_F(Layers, TopLayerFollowsTheHighestSlotWithPixels) {
    makeCanvas(4, 4, 3);  // slots 1..4
    PLX_SetLayerOptions(2, 1, 0, 100, "Normal");
    EXPECT_EQ(layerTable().topLayer, 4);
    ASSERT_EQ(PLX_CreateLayer(9, 4, 4), 1);
    PLX_DeleteLayer(4);
    // Setting options brings topLayer up to date, so this call precedes each read after slots were
    // created or deleted.
    PLX_SetLayerOptions(2, 1, 0, 100, "Normal");
    EXPECT_EQ(layerTable().topLayer, 9);
    for (int32_t n = 1; n < kSlotCount; ++n) PLX_DeleteLayer(n);
    PLX_SetLayerOptions(2, 1, 0, 100, "Normal");
    // With slots 1 and up empty the value rests at 1, not 0.
    EXPECT_EQ(layerTable().topLayer, 1);
}

TEST_F(Layers, CountSelectAndSwap) {
    makeCanvas(4, 4, 2);  // slots 1..3, current 3
    EXPECT_EQ(PLX_GetLayerCount(), 3);
    // Slot 0 is the tracing slot; see traceSlot below.
    ASSERT_EQ(PLX_CreateLayer(0, 4, 4), 1);
    EXPECT_EQ(PLX_GetLayerCount(), 4);  // the tracing slot counts

    pixel(2, 1, 1) = {10, 20, 30, 40};
    PLX_SetLayer(2);
    EXPECT_EQ(PLX_GetLayerNum(), 2);
    EXPECT_EQ(layerTable().currentSlot, &slot(2));
    // Selecting refreshes the undo back buffer from the new layer.
    EXPECT_EQ(reinterpret_cast<Pixel64 *>(undoStore().undoBackPixels.get())[4 + 1], (Pixel64{10, 20, 30, 40}));
    PLX_SetLayer(50);  // empty: nothing changes
    EXPECT_EQ(PLX_GetLayerNum(), 2);

    PLX_SetLayerOptions(3, 0, 1, 50, "Screen");
    // Swapping exchanges the contents of the two entries, options and pixels alike. Pointers into
    // the table keep their address and so see the other layer afterwards.
    PLX_SwapLayers(2, 3);
    EXPECT_EQ(slot(2).blendMode, BlendMode::Screen);
    EXPECT_EQ(slot(3).row(1)[1], (Pixel64{10, 20, 30, 40}));
    EXPECT_EQ(layerTable().currentSlot, &slot(2));  // the current slot is the table entry
    EXPECT_EQ(layerTable().traceSlot, &slot(0));
}

// The search climbs from the slot above the given one, skips empty and hidden slots, and stops at
// the first visible layer. It returns that slot if its mode is Layer Mask and 0 otherwise.
TEST_F(Layers, FindLayerMaskLooksAtTheNextVisibleSlotAbove) {
    makeCanvas(4, 4, 4);  // slots 1..5
    PLX_SetLayerOptions(3, 1, 0, 100, "Layer Mask");
    PLX_SetLayerOptions(4, 0, 0, 100, "Layer Mask");
    PLX_SetLayerOptions(5, 1, 0, 100, "Layer Mask");
    EXPECT_EQ(findLayerMask(2), 3);
    EXPECT_EQ(findLayerMask(3), 5);  // the hidden mask at 4 is passed over
    EXPECT_EQ(findLayerMask(5), 0);  // the top-most layer
    EXPECT_EQ(findLayerMask(-1), 0);
    PLX_SetLayerOptions(3, 1, 0, 100, "Normal");
    EXPECT_EQ(findLayerMask(2), 0);  // a visible ordinary layer comes first
    PLX_DeleteLayer(3);
    EXPECT_EQ(findLayerMask(2), 5);  // an empty slot is passed over
}

TEST_F(Layers, TextureMapIsTheBrightnessLimitedTo4And250) {
    makeCanvas(3, 2, 2);
    fill(2, {0, 0, 0, 65535});
    // Alpha 0 does not darken the map: brightness is the channel sum / 768, here 255, limited to
    // 250. Black gives 0 and is raised to 4.
    fill(3, {65535, 65535, 65535, 0});
    pixel(3, 1, 0) = {30000, 40000, 50000, 65535};  // 120000 / 768 = 156
    EXPECT_EQ(PLX_CreateTexture(2), 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(layerTable().texture[i], 4);
    EXPECT_EQ(PLX_CreateTexture(3), 3);
    EXPECT_EQ(layerTable().texture[0], 250);
    EXPECT_EQ(layerTable().texture[1], 156);
    PLX_DeleteTexture();
    EXPECT_FALSE(layerTable().texture);
    setAllocationFailureHookForTesting([](size_t) { return true; });
    EXPECT_EQ(PLX_CreateTexture(2), 0);
}

TEST_F(Layers, ATexturize3LayerProvidesTheTextureUnlessItIsPaintedOn) {
    // Slot 3 being current matters: slot 2 is then not the layer painted on, and setting its
    // options builds the texture at once.
    makeCanvas(4, 4, 2);  // current 3
    fill(2, {65535, 65535, 65535, 65535});
    PLX_SetLayerOptions(2, 1, 0, 100, "Texturize3");
    ASSERT_TRUE(layerTable().texture);
    EXPECT_EQ(layerTable().texture[0], 250);
    PLX_SetLayer(2);  // painting on the texture layer removes the texture
    EXPECT_FALSE(layerTable().texture);
    PLX_SetLayer(3);  // leaving it brings the texture back
    EXPECT_TRUE(layerTable().texture);
    PLX_SetLayerOptions(2, 1, 0, 100, "Normal");
    EXPECT_FALSE(layerTable().texture);
    PLX_SetLayerOptions(2, 0, 0, 100, "Texturize3");  // hidden: no texture
    EXPECT_FALSE(layerTable().texture);
}

TEST_F(Layers, AlphaLayerOpacityAndTracingMode) {
    // Percent scales 65535 and truncates: 50 gives 32767.5 and is stored as 32767, 1 gives 655.
    for (auto [percent, value] : {std::pair{100, 65535}, {50, 32767}, {0, 0}, {1, 655}}) {
        PLX_SetAlphaLayerOpacity(percent);
        EXPECT_EQ(layerTable().alphaLayerOpacity, value) << percent;
    }
    PLX_SetTracingMode(1);
    EXPECT_TRUE(layerTable().tracingMode);
    PLX_SetTracingMode(256);  // only the low byte counts
    EXPECT_FALSE(layerTable().tracingMode);
}
}  // namespace
