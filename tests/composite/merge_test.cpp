// Layer merging on small canvases: merge down, masks, the same-alpha-mode rule, the paint layer
// with its rectangle, lock and alpha scale, flattening, 8-bit images, bad input, and one thread
// against several.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "composite_fixture.h"
#include "composite/blend_modes.h"
#include "composite/merge.h"
#include "engine/engine_state.h"
#include "pollux.h"

namespace {

// The helpers here give two independent ways to check a merge: against pixels worked out by hand,
// and against the single-pixel function, which ties the layer loops to the same blend rule.
class MergeTest : public CompositeTest {
protected:

    // Copies the whole layer, so the result stays as it was while later merges change the layer.
    // It reads width x height pixels straight on from row 0 and so depends on the rows lying one
    // after another without padding.
    static std::vector<Pixel64> snapshot(int32_t n) {
        const LayerSlot &layer = slot(n);
        const Pixel64 *first = layer.row(0);
        return std::vector<Pixel64>(first, first + size_t(layer.width) * layer.height);
    }
    // Reads one pixel from a flat output buffer with four 16-bit values per pixel. The width is
    // that of the buffer, not of the canvas: in a buffer 2 wide, (1, 1) starts at (1 x 2 + 1) x 4
    // = 12. Copying the bytes avoids reading uint16_t storage through a Pixel64 pointer.
    static Pixel64 at(const std::vector<uint16_t> &packed, int32_t width, int32_t x, int32_t y) {
        Pixel64 p;
        std::memcpy(&p, packed.data() + (size_t(y) * width + x) * 4, sizeof p);
        return p;
    }
    // The pixel rule on its own, for comparison.
    static Pixel64 mergedPixel(Pixel64 dst, Pixel64 src, int32_t mode, int32_t opacity = 256, int32_t lock = 0) {
        // The function writes through int32_t pointers, so the 16-bit channels need wider locals.
        // They are narrowed again with explicit casts because a braced initialiser rejects
        // implicit narrowing.
        int32_t r = dst.r, g = dst.g, b = dst.b, a = dst.a;
        PLX_MergePixel(&r, &g, &b, &a, src.r, src.g, src.b, src.a, mode, opacity, lock);
        return {uint16_t(r), uint16_t(g), uint16_t(b), uint16_t(a)};
    }
};

constexpr Pixel64 kRed = {65280, 0, 0, 65535};
constexpr Pixel64 kWhite80 = {65280, 65280, 65280, 65535};
constexpr Pixel64 kClear = {0, 0, 0, 0};

}  // namespace

TEST_F(MergeTest, MergeLayerAtHalfOpacity) {
    makeCanvas(3, 2, 1);
    fill(1, kWhite80);
    fill(2, kRed);
    // The arguments are layer, visible, transparency lock, opacity in percent and mode. Layer
    // opacity 50 becomes 128, while the paint layer's alpha scale of 50 becomes 127, so the two
    // are not interchangeable in expected values.
    PLX_SetLayerOptions(2, 1, 0, 50, "Normal");  // opacity 128
    const std::vector<Pixel64> source = snapshot(2);
    PLX_MergeLayer(2, 1);
    // A' = (129 x 65535) >> 8 = 33023; green and blue: (1 - 33023 / 65535) x 65280 = 32385.7
    for (const Pixel64 &p : snapshot(1)) {
        EXPECT_NEAR(p.r, 65280, 1);
        EXPECT_EQ(p.g, 32385);
        EXPECT_EQ(p.b, 32385);
        EXPECT_NEAR(p.a, 65535, 1);
        // The hand-worked numbers above check the arithmetic; this line checks that the layer loop
        // passes the right mode and opacity to it.
        EXPECT_EQ(p, mergedPixel(kWhite80, kRed, 0, 128));
    }
    EXPECT_EQ(snapshot(2), source);  // the source layer is left as it was
}

// The two pixels cover the ends of the source alpha. The red of 65535 reaches the destination
// unchanged only if an opaque pixel is copied, since the composite limits colour to 65280.
TEST_F(MergeTest, MergeLayerSkipsTransparentAndCopiesOpaque) {
    makeCanvas(2, 1, 1);
    fill(1, {100, 200, 300, 65535});
    pixel(2, 0, 0) = {1, 2, 3, 0};
    pixel(2, 1, 0) = {65535, 1, 2, 65535};
    PLX_MergeLayer(2, 1);
    EXPECT_EQ(pixel(1, 0, 0), (Pixel64{100, 200, 300, 65535}));
    EXPECT_EQ(pixel(1, 1, 0), (Pixel64{65535, 1, 2, 65535}));
}

TEST_F(MergeTest, LayerMaskScalesTheSourceAlpha) {
    makeCanvas(4, 1, 2);  // slot 2 the layer, slot 3 its mask
    fill(1, kWhite80);
    fill(2, kRed);
    // The mask is the slot directly above the layer it masks. The merge call names only the layer
    // and the destination, so the mask is found by its position and mode.
    PLX_SetLayerOptions(3, 1, 0, 100, "Layer Mask");
    pixel(3, 0, 0) = {0, 0, 0, 65535};              // opaque black: nothing of the layer
    pixel(3, 1, 0) = {65535, 65535, 65535, 65535};  // white: (65535 x 65535) >> 16 = 65534
    pixel(3, 2, 0) = {5, 5, 5, 0};                  // transparent mask pixel: not applied
    pixel(3, 3, 0) = {32768, 32768, 32768, 65535};  // grey: A = 32767
    PLX_MergeLayer(2, 1);
    EXPECT_EQ(pixel(1, 0, 0), kWhite80);
    // A white mask costs one step of alpha. The resulting 65534 is still at least 65280 and counts
    // as opaque, so the pixel is copied and the destination ends with 65534 rather than 65535.
    EXPECT_EQ(pixel(1, 1, 0), (Pixel64{65280, 0, 0, 65534}));
    EXPECT_EQ(pixel(1, 2, 0), kRed);
    // green and blue: (1 - 32767 / 65535) x 65280 = 32640.5
    EXPECT_EQ(pixel(1, 3, 0), mergedPixel(kWhite80, {65280, 0, 0, 32767}, 0));
    EXPECT_EQ(pixel(1, 3, 0).g, 32640);
}

// The mask brings the source alpha to 0, and such a pixel must not go through the composite: the
// snapshot has to match to the last bit, small colour values included.
TEST_F(MergeTest, OpaqueBlackMaskMergesNothing) {
    makeCanvas(3, 3, 2);
    fill(1, {1, 2, 3, 65535});
    fill(2, kRed);
    PLX_SetLayerOptions(3, 1, 0, 100, "Layer Mask");
    fill(3, {0, 0, 0, 65535});
    const std::vector<Pixel64> before = snapshot(1);
    PLX_MergeLayer(2, 1);
    EXPECT_EQ(snapshot(1), before);
}

TEST_F(MergeTest, HiddenMaskDoesNotMask) {
    makeCanvas(1, 1, 2);
    fill(1, kWhite80);
    fill(2, kRed);
    // The setup matches the opaque black mask above except for the visible flag, so the full red
    // result comes from that flag alone.
    PLX_SetLayerOptions(3, 0, 0, 100, "Layer Mask");
    fill(3, {0, 0, 0, 65535});
    PLX_MergeLayer(2, 1);
    EXPECT_EQ(pixel(1, 0, 0), kRed);
}

// When a layer in "Layer Mask" mode is itself the source, its opaque red must not show. The pixel
// with alpha 100 checks that a partly transparent destination is left alone too.
TEST_F(MergeTest, MergingAMaskLayerChangesNothing) {
    makeCanvas(2, 2, 1);
    fill(1, {1, 2, 3, 65535});
    pixel(1, 1, 1) = {4, 5, 6, 100};
    fill(2, kRed);
    PLX_SetLayerOptions(2, 1, 0, 100, "Layer Mask");
    const std::vector<Pixel64> before = snapshot(1);
    PLX_MergeLayer(2, 1);
    EXPECT_EQ(snapshot(1), before);
}

// When both layers have the same alpha mode the pixel is stored raw, because the lower layer still
// reshapes it on display. Reshaping during the merge would store (40000, 40000, 40000, 65535),
// losing both the colour and the alpha that the mode works from.
TEST_F(MergeTest, TwoAlphaShaderLayersCopyTheUpperPixel) {
    makeCanvas(2, 1, 2);
    PLX_SetLayerOptions(2, 1, 0, 100, "Alpha Shader");
    PLX_SetLayerOptions(3, 1, 0, 100, "Alpha Shader");
    fill(2, {100, 200, 300, 5000});
    pixel(3, 0, 0) = {1000, 2000, 3000, 40000};
    pixel(3, 1, 0) = {7, 7, 7, 0};
    PLX_MergeLayer(3, 2);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{1000, 2000, 3000, 40000}));  // raw, not reshaped to grey
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{100, 200, 300, 5000}));
}

TEST_F(MergeTest, SameAlphaModeRules) {
    makeCanvas(4, 1, 2);
    // The mode of a row is given to both layers, which is what selects the same-mode rules. The
    // thresholds are tested at their edges, such as 8190 against 8191.
    const struct {
        const char *mode;
        Pixel64 upper, lower, expected;
    } cases[] = {
        // "Alpha Highlight" keeps the reverse of its normal rule: bright alpha copies, faint drops.
        {"Alpha Highlight", {1, 2, 3, 40000}, {9, 9, 9, 100}, {1, 2, 3, 40000}},
        {"Alpha Highlight", {1, 2, 3, 32512}, {9, 9, 9, 100}, {9, 9, 9, 100}},
        // "Alpha Smooth Lum": copy from 8191, nothing below.
        {"Alpha Smooth Lum", {1, 2, 3, 8191}, {9, 9, 9, 100}, {1, 2, 3, 8191}},
        {"Alpha Smooth Lum", {1, 2, 3, 8190}, {9, 9, 9, 100}, {9, 9, 9, 100}},
        {"Alpha Smooth Lum", {1, 2, 3, 8190}, {9, 9, 9, 0}, kClear},
        // "Alpha Smooth2" and the Lum4 family: nothing, Multiply, copy.
        {"Alpha Smooth2", {1, 2, 3, 8000}, {9, 9, 9, 100}, {9, 9, 9, 100}},
        {"Alpha Smooth2", {1, 2, 3, 9215}, {9, 9, 9, 100}, {1, 2, 3, 9215}},
        {"Alpha Smooth Lum4 Chrome", {1, 2, 3, 65535}, {9, 9, 9, 100}, {1, 2, 3, 65535}},
        // copy counts the destination as transparent: the upper pixel lands whole
        {"Alpha Invert", {1, 2, 3, 30000}, {9, 9, 9, 65535}, {1, 2, 3, 30000}},
        {"Layer Mask", {1, 2, 3, 65535}, {9, 9, 9, 100}, {9, 9, 9, 100}},
        // the luminance modes reshape as usual: white at the mean of the colour
        {"Luminance Alpha", {30000, 60000, 0, 65535}, {0, 0, 0, 0}, {65535, 65535, 65535, 30000}},
    };
    // The canvas is shared by the rows, so both modes and both pixels have to be set again before
    // each merge; the previous row has overwritten the lower pixel.
    for (const auto &c : cases) {
        PLX_SetLayerOptions(2, 1, 0, 100, c.mode);
        PLX_SetLayerOptions(3, 1, 0, 100, c.mode);
        pixel(2, 0, 0) = c.lower;
        pixel(3, 0, 0) = c.upper;
        PLX_MergeLayer(3, 2);
        EXPECT_EQ(pixel(2, 0, 0), c.expected) << c.mode << " upper " << c.upper << " lower " << c.lower;
    }
}

TEST_F(MergeTest, SameModeMultiplyBand) {
    makeCanvas(1, 1, 2);
    PLX_SetLayerOptions(2, 1, 0, 100, "Alpha Smooth2");
    PLX_SetLayerOptions(3, 1, 0, 100, "Alpha Smooth2");
    const Pixel64 lower = {32640, 65280, 16320, 65535}, upper = {32640, 32640, 65280, 9000};
    pixel(2, 0, 0) = lower;
    pixel(3, 0, 0) = upper;
    PLX_MergeLayer(3, 2);
    // 8191 <= 9000 <= 9214: the raw upper pixel composites with "Multiply".
    EXPECT_EQ(pixel(2, 0, 0), mergedPixel(lower, upper, 1));
    // Guards the comparison above: a merge that did nothing would otherwise pass if Multiply
    // happened to leave this pixel unchanged.
    EXPECT_NE(pixel(2, 0, 0), lower);
    // Different alpha modes: the ordinary reshaping (9000 is on the ramp: 65535 - 215 x 64).
    PLX_SetLayerOptions(2, 1, 0, 100, "Alpha Smooth");
    // The first merge changed this pixel, so it is cleared to get a plain copy of the reshaped
    // source. Layer 3 is still "Alpha Smooth2" while layer 2 no longer is, which turns the
    // same-mode rule off.
    pixel(2, 0, 0) = kClear;
    PLX_MergeLayer(3, 2);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{32640, 32640, 65280, 65535 - 215 * 64}));
}

TEST_F(MergeTest, Texture2ModesCopyOntoTransparentPixelsWhenMerged) {
    makeCanvas(1, 1, 1);
    PLX_SetLayerOptions(2, 1, 0, 100, "Alpha Shader Texture2");
    // With alpha 40000 the colour brightens by 2 x 40000 - 65534 = 14466: 10000 becomes 24466, and
    // 65000 goes past the top and stops at 65535.
    pixel(2, 0, 0) = {10000, 20000, 65000, 40000};
    pixel(1, 0, 0) = kClear;
    PLX_MergeLayer(2, 1);
    // The layer's own mode decides the transparent-destination rule here: the reshaped source
    // (colour + 14466, alpha O) is copied, where the display shows nothing.
    EXPECT_EQ(pixel(1, 0, 0), (Pixel64{24466, 34466, 65535, 65535}));
    EXPECT_EQ(mergedPixel(kClear, {10000, 20000, 65000, 40000}, 41), kClear);
}

TEST_F(MergeTest, PaintLayerMergesItsRectangleAndIsCleared) {
    makeCanvas(4, 3, 1);
    fill(2, {1, 2, 3, 65535});
    // The arguments are opacity, alpha scale and mode. The paint layer has to be created before
    // its rows are written. The loop below fills it completely, so that paint outside the
    // rectangle would be noticed if it were merged.
    PLX_CreatePaintLayer(100, 100, "Normal");
    LayerSlot &paint = layerTable().paintLayer;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) paint.row(y)[x] = kRed;
    // Right and bottom are exclusive: 1 to 3 covers columns 1 and 2, and 1 to 2 covers row 1
    // alone.
    PLX_SetPaintLayerExtents(1, 1, 3, 2);  // columns 1..2 of row 1
    PLX_MergePaintLayer(2);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const bool inside = y == 1 && (x == 1 || x == 2);
            EXPECT_EQ(pixel(2, x, y), (inside ? kRed : Pixel64{1, 2, 3, 65535})) << x << ", " << y;
            EXPECT_EQ(paint.row(y)[x], kClear);
        }
    // The emptied rectangle is stored inside out, with left at the canvas width, top at its
    // height, and right and bottom at 0. Since left exceeds right, it contains no pixel.
    EXPECT_EQ(paint.extentLeft, 4);
    EXPECT_EQ(paint.extentTop, 3);
    EXPECT_EQ(paint.extentRight, 0);
    EXPECT_EQ(paint.extentBottom, 0);
}

TEST_F(MergeTest, PaintLayerEmptyRectangleChangesNothing) {
    makeCanvas(3, 3, 1);
    fill(2, {1, 2, 3, 4});
    PLX_CreatePaintLayer(100, 100, "Normal");
    LayerSlot &paint = layerTable().paintLayer;
    // No extents were set after creating the paint layer, so its rectangle is still empty. The red
    // pixel must not reach the layer, yet it has to be cleared, which shows that clearing is not
    // limited to the rectangle.
    paint.row(1)[1] = kRed;  // outside the (empty) rectangle
    const std::vector<Pixel64> before = snapshot(2);
    PLX_MergePaintLayer(2);
    EXPECT_EQ(snapshot(2), before);
    EXPECT_EQ(paint.row(1)[1], kClear);
}

// The painted colours hold their own coordinates. If clipping the left edge from -5 to 0 also
// shifted the source position, the values would land in the wrong columns and the comparison would
// fail.
TEST_F(MergeTest, PaintLayerExtentIsClippedToTheCanvas) {
    makeCanvas(3, 2, 1);
    PLX_CreatePaintLayer(100, 100, "Normal");
    LayerSlot &paint = layerTable().paintLayer;
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) paint.row(y)[x] = {uint16_t(x), uint16_t(y), 9, 65535};
    PLX_SetPaintLayerExtents(-5, -7, 1000, 2000);
    PLX_MergePaintLayer(2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(pixel(2, x, y), (Pixel64{uint16_t(x), uint16_t(y), 9, 65535}));
}

TEST_F(MergeTest, PaintLayerAlphaScaleOpacityAndMode) {
    makeCanvas(2, 1, 1);
    PLX_CreatePaintLayer(100, 50, "Normal");  // alpha scale trunc(50 x 2.559) = 127
    LayerSlot &paint = layerTable().paintLayer;
    paint.row(0)[0] = {1000, 2000, 3000, 65535};
    paint.row(0)[1] = {1000, 2000, 3000, 65535};
    PLX_SetPaintLayerExtents(0, 0, 2, 1);
    // The two pixels see the same scaled stroke over different destinations: the first is
    // transparent and takes a copy, the second is opaque and takes a real composite.
    pixel(2, 1, 0) = kWhite80;
    PLX_MergePaintLayer(2);
    // (127 + 1) x 65535 >> 8 = 32767; onto a transparent pixel the stroke is copied at that alpha
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{1000, 2000, 3000, 32767}));
    EXPECT_EQ(pixel(2, 1, 0), mergedPixel(kWhite80, {1000, 2000, 3000, 32767}, 0));

    // Opacity applies after the alpha scale: 32767 at opacity 128 gives (129 x 32767) >> 8 = 16511.
    PLX_CreatePaintLayer(50, 50, "Multiply");
    paint.row(0)[0] = {1000, 2000, 3000, 65535};
    // The merge before this emptied the rectangle, so it must be set again or the second stroke
    // would not be merged. The paint reference stays usable because creating the layer again
    // refills the same slot.
    PLX_SetPaintLayerExtents(0, 0, 1, 1);
    pixel(2, 0, 0) = kClear;
    PLX_MergePaintLayer(2);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{1000, 2000, 3000, 16511}));
}

TEST_F(MergeTest, AlphaScaleAbove255IsTakenAs255) {
    makeCanvas(1, 1, 1);
    PLX_CreatePaintLayer(100, 200, "Normal");  // trunc(200 x 2.559) = 511
    // Stops the test here if the stored scale is something else, since the point is that 511 is
    // kept in the field and limited only when it is used. Limited to 255 it gives (256 x 40000) >>
    // 8 = 40000, the alpha unchanged.
    ASSERT_EQ(layerTable().paintLayer.alphaScale, 511);
    layerTable().paintLayer.row(0)[0] = {1000, 2000, 3000, 40000};
    PLX_SetPaintLayerExtents(0, 0, 1, 1);
    PLX_MergePaintLayer(2);
    // (511 + 1) x 40000 >> 8 would be 80000, past 16 bits; the scale stops at 255.
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{1000, 2000, 3000, 40000}));
}

// The three pixels take different paths under the lock: an opaque copy over a partly transparent
// pixel, a copy over a fully transparent one, which stores red below alpha 0, and a half-alpha
// composite over an opaque one.
TEST_F(MergeTest, LockedTransparencyKeepsEveryAlpha) {
    makeCanvas(3, 1, 1);
    pixel(2, 0, 0) = {0, 0, 0, 30000};
    pixel(2, 1, 0) = {0, 0, 0, 0};
    pixel(2, 2, 0) = {65280, 65280, 65280, 65535};
    PLX_SetLayerOptions(2, 1, 1, 100, "Normal");  // the current layer, transparency locked
    PLX_CreatePaintLayer(100, 100, "Normal");
    LayerSlot &paint = layerTable().paintLayer;
    for (int32_t x = 0; x < 3; ++x) paint.row(0)[x] = {65535, 0, 0, 65535};
    paint.row(0)[2] = {0, 0, 0, 32768};
    PLX_SetPaintLayerExtents(0, 0, 3, 1);
    PLX_MergePaintLayer(2);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{65535, 0, 0, 30000}));
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{65535, 0, 0, 0}));
    EXPECT_EQ(pixel(2, 2, 0), (Pixel64{32639, 32639, 32639, 65535}));
}

TEST_F(MergeTest, ToolAlphaLockKeepsEveryAlpha) {
    makeCanvas(1, 1, 1);
    pixel(2, 0, 0) = {0, 0, 0, 30000};
    // Here the layer's own lock stays off and the tool setting alone has to keep the alpha, so
    // either of the two is enough to lock the merge.
    PLX_SetAlphaLocked(1);
    PLX_CreatePaintLayer(100, 100, "Normal");
    layerTable().paintLayer.row(0)[0] = {65535, 0, 0, 65535};
    PLX_SetPaintLayerExtents(0, 0, 1, 1);
    PLX_MergePaintLayer(2);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{65535, 0, 0, 30000}));
}

// The rectangle starts at canvas (1, 1), so that pixel appears at (0, 0) of the output. The buffer
// is filled with 7 beforehand, which makes an output pixel that was not written stand out.
TEST_F(MergeTest, MergeRectStartsFromTheBackground) {
    makeCanvas(3, 3, 1);
    fill(1, {10, 20, 30, 1234});
    pixel(2, 1, 1) = {65535, 0, 0, 65535};
    std::vector<uint16_t> out(2 * 2 * 4, 7);
    PLX_MergeRect(out.data(), 1, 1, 2, 2);
    EXPECT_EQ(at(out, 2, 0, 0), (Pixel64{65535, 0, 0, 65535}));
    EXPECT_EQ(at(out, 2, 1, 0), (Pixel64{10, 20, 30, 1234}));  // the background's alpha stays
    EXPECT_EQ(at(out, 2, 1, 1), (Pixel64{10, 20, 30, 1234}));

    PLX_SetLayerOptions(1, 0, 0, 100, "Normal");  // background hidden
    // The buffer still holds the first result, so this call also proves that the old contents are
    // replaced: with the background hidden, flattening has to start from transparent pixels.
    PLX_MergeRect(out.data(), 1, 1, 2, 2);
    EXPECT_EQ(at(out, 2, 0, 0), (Pixel64{65535, 0, 0, 65535}));
    EXPECT_EQ(at(out, 2, 1, 0), kClear);
    EXPECT_EQ(at(out, 2, 1, 1), kClear);
}

// The mask in slot 3 hides the red at (0, 0) but must not show as a layer of its own, and the
// opaque green above it would cover both pixels if its visible flag were ignored.
TEST_F(MergeTest, MergeRectSkipsHiddenLayersAndAppliesMasks) {
    makeCanvas(2, 1, 3);
    fill(1, kWhite80);
    fill(2, kRed);
    PLX_SetLayerOptions(3, 1, 0, 100, "Layer Mask");
    pixel(3, 0, 0) = {0, 0, 0, 65535};
    fill(4, {0, 65280, 0, 65535});
    PLX_SetLayerOptions(4, 0, 0, 100, "Normal");  // hidden
    std::vector<uint16_t> out(2 * 4);
    PLX_Merge(out.data());
    EXPECT_EQ(at(out, 2, 0, 0), kWhite80);  // masked out
    EXPECT_EQ(at(out, 2, 1, 0), kRed);
}

TEST_F(MergeTest, MergeRectOutsideTheCanvas) {
    makeCanvas(2, 2, 1);
    fill(1, {10, 20, 30, 65535});
    fill(2, {0, 0, 0, 0});
    pixel(2, 0, 0) = kRed;
    std::vector<uint16_t> out(4 * 4 * 4, 7);
    // Output (1, 1) is canvas (0, 0). Pixels of the rectangle that lie outside the canvas must be
    // written as transparent, not left at 7, and a rectangle that misses the canvas completely
    // still clears its output.
    PLX_MergeRect(out.data(), -1, -1, 4, 4);  // the canvas is the middle 2 x 2
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            Pixel64 expected = kClear;
            if (x >= 1 && x <= 2 && y >= 1 && y <= 2) expected = {10, 20, 30, 65535};
            if (x == 1 && y == 1) expected = kRed;
            EXPECT_EQ(at(out, 4, x, y), expected) << x << ", " << y;
        }
    std::vector<uint16_t> far(4, 7);
    PLX_MergeRect(far.data(), 500, -500, 1, 1);
    EXPECT_EQ(at(far, 1, 0, 0), kClear);
}

TEST_F(MergeTest, MergeLayerIntoRectMapsTheRectangle) {
    makeCanvas(4, 4, 1);
    // Each pixel stores its own position, so a wrong offset or row length shows up as wrong
    // numbers. Output (0, 0) must hold canvas (2, 1).
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) pixel(2, x, y) = {uint16_t(x), uint16_t(y), 0, 65535};
    std::vector<uint16_t> out(2 * 3 * 4, 0);
    PLX_MergeLayerIntoRect(2, out.data(), 2, 1, 2, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(at(out, 2, x, y), (Pixel64{uint16_t(x + 2), uint16_t(y + 1), 0, 65535}));
    std::vector<uint16_t> whole(4 * 4 * 4, 0);
    PLX_MergeLayerInto(2, whole.data());
    EXPECT_EQ(at(whole, 4, 3, 2), (Pixel64{3, 2, 0, 65535}));
}

TEST_F(MergeTest, ColorAtMergedEqualsTheOnePixelFlatten) {
    makeCanvas(3, 3, 2);
    fill(1, {65535, 65535, 65535, 65535});
    fill(2, {30000, 40000, 50000, 40000});
    PLX_SetLayerOptions(3, 1, 0, 60, "Multiply");
    fill(3, {65280, 32640, 0, 50000});
    std::vector<uint16_t> one(4);
    PLX_MergeRect(one.data(), 1, 2, 1, 1);
    // Packs the high byte of each channel as alpha, red, green, blue from the top down. The casts
    // to uint32_t come before the shifts so that an alpha byte of 128 or more does not shift into
    // the sign bit of an int.
    const uint32_t expected = (uint32_t(one[3] >> 8) << 24) | (uint32_t(one[0] >> 8) << 16) |
                              (uint32_t(one[1] >> 8) << 8) | uint32_t(one[2] >> 8);
    EXPECT_EQ(uint32_t(PLX_GetColorAtMerged(1, 2)), expected);
}

TEST_F(MergeTest, MergeRGBA32LayerWidensTheImage) {
    makeCanvas(2, 1, 1);
    fill(2, {1, 2, 3, 65535});
    // Bytes are widened by 256, so 10 becomes 2560 and a full alpha of 255 becomes 65280, not
    // 65535. The second pixel has alpha 0 and leaves the layer as it was.
    const uint8_t image[] = {255, 0, 10, 255, 1, 2, 3, 0};
    PLX_MergeRGBA32Layer(image, 2, 0, 256);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{65280, 0, 2560, 65280}));  // 65280 is the opaque copy
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{1, 2, 3, 65535}));
    // Opacity 128 onto a transparent pixel: (129 x 65280) >> 8 = 32895
    fill(2, kClear);
    PLX_MergeRGBA32Layer(image, 2, 0, 128);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{65280, 0, 2560, 32895}));
}

TEST_F(MergeTest, MergeRGBA32LayerSameAlphaMode) {
    makeCanvas(1, 1, 1);
    PLX_SetLayerOptions(2, 1, 0, 100, "Alpha Shader");
    pixel(2, 0, 0) = {9, 9, 9, 65535};
    const uint8_t image[] = {1, 2, 3, 100};
    // The widened alpha 100 x 256 = 25600 replaces the layer's 65535. An ordinary merge with this
    // mode would have painted a grey of 25600 instead of the raw colour.
    PLX_MergeRGBA32Layer(image, 2, 38, 256);  // same alpha mode: copy the raw pixel
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{256, 512, 768, 25600}));
}

TEST_F(MergeTest, MergeRGBA32LayerWithoutMemoryDoesNothing) {
    makeCanvas(2, 2, 1);
    fill(2, {1, 2, 3, 4});
    std::vector<uint8_t> image(2 * 2 * 4, 255);
    // The hook answers true for any size, so the merge gets no memory for its work. It is removed
    // right after the call so that later allocations succeed again. The layer must be untouched,
    // not partly merged.
    setAllocationFailureHookForTesting([](size_t) { return true; });
    PLX_MergeRGBA32Layer(image.data(), 2, 0, 256);
    setAllocationFailureHookForTesting(nullptr);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(pixel(2, x, y), (Pixel64{1, 2, 3, 4}));
}

TEST_F(MergeTest, EightBitImageIntoALayerBuffer) {
    makeCanvas(2, 1, 1);
    pixel(2, 0, 0) = {0, 0, 0, 1000};
    pixel(2, 1, 0) = {5, 5, 5, 65535};
    const uint8_t image[] = {255, 255, 255, 255, 0, 0, 0, 0};
    // No size is passed, so image and buffer have to match the canvas; here both hold 2 x 1
    // pixels. The last argument is the lock, and the result tells whether the merge took place: a
    // null image or buffer gives false.
    EXPECT_TRUE(mergeRGBA32IntoLayerBuffer(image, slot(2).pixels.get(), BlendMode::Normal, 256, true));
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{65280, 65280, 65280, 1000}));  // locked: alpha kept
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{5, 5, 5, 65535}));
    EXPECT_FALSE(mergeRGBA32IntoLayerBuffer(nullptr, slot(2).pixels.get(), BlendMode::Normal, 256, false));
    EXPECT_FALSE(mergeRGBA32IntoLayerBuffer(image, nullptr, BlendMode::Normal, 256, false));
}

TEST_F(MergeTest, MergeCoreClipsEveryBuffer) {
    makeCanvas(3, 3, 1);
    fill(2, {9, 9, 9, 65535});
    std::vector<uint16_t> small(2 * 2 * 4, 0);
    for (size_t i = 0; i < small.size(); i += 4) small[i + 3] = 65535, small[i] = 1;
    // The fields are data, width, height and row length. The row length counts 16-bit values, not
    // bytes or pixels: 2 pixels x 4 channels = 8. Each pixel in this plane is (1, 0, 0, 65535).
    const ConstPixelPlane source = {small.data(), 2, 2, 8};
    MergeOptions options;
    // Lands at (2, 2): only the source's top-left pixel is inside the layer.
    mergeCore(source, 0, 0, 2, 2, nullptr, planeOf(slot(2)), 2, 2, options);
    EXPECT_EQ(pixel(2, 2, 2), (Pixel64{1, 0, 0, 65535}));
    EXPECT_EQ(pixel(2, 1, 2), (Pixel64{9, 9, 9, 65535}));
    // Negative source positions skip the missing part; a huge rectangle is cut to the buffers.
    mergeCore(source, -1, -1, 1000000, 1000000, nullptr, planeOf(slot(2)), 0, 0, options);
    // The source origin of -1 maps destination (0, 0) to a position left of and above the source,
    // so that pixel is kept, and source (0, 0) lands on destination (1, 1).
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{9, 9, 9, 65535}));
    EXPECT_EQ(pixel(2, 1, 1), (Pixel64{1, 0, 0, 65535}));
    // A mask smaller than the source applies only where it has pixels.
    fill(2, kWhite80);
    std::vector<uint16_t> maskPixels = {0, 0, 0, 65535};  // one opaque black pixel
    const ConstPixelPlane mask = {maskPixels.data(), 1, 1, 4};
    options.layerMasked = true;
    // The mask lines up with the source, so its single black pixel blocks source (0, 0). Beyond
    // the mask's edge the source merges at full strength instead of being treated as masked.
    mergeCore(source, 0, 0, 2, 2, &mask, planeOf(slot(2)), 0, 0, options);
    EXPECT_EQ(pixel(2, 0, 0), kWhite80);
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{1, 0, 0, 65535}));
    EXPECT_EQ(pixel(2, 1, 1), (Pixel64{1, 0, 0, 65535}));
}

TEST_F(MergeTest, BadInputNeverCrashes) {
    makeCanvas(4, 4, 1);
    fill(2, kRed);
    const std::vector<Pixel64> before = snapshot(1);
    std::vector<uint16_t> out(4 * 4 * 4, 0);
    // Layers 1 and 2 are the ones in use, so none of these numbers names a layer of this canvas.
    // Each is tried as source and as destination.
    for (int32_t bad : {-1, 0, 5, 200, 271, 272, 100000}) {
        PLX_MergeLayer(bad, 1);
        PLX_MergeLayer(2, bad);
        PLX_MergeLayerIntoRect(bad, out.data(), 0, 0, 4, 4);
        PLX_MergeLayerInto(bad, out.data());
        PLX_MergePaintLayer(bad);
        PLX_MergeRGBA32Layer(reinterpret_cast<const uint8_t *>(out.data()), bad, 0, 256);
    }
    EXPECT_EQ(snapshot(1), before);
    PLX_MergeLayerIntoRect(2, nullptr, 0, 0, 4, 4);
    PLX_MergeLayerIntoRect(2, out.data(), 0, 0, -4, 4);
    // The next three calls give an empty rectangle and rectangles wholly past either corner of the
    // canvas, where clipping leaves no width or height.
    PLX_MergeLayerIntoRect(2, out.data(), 0, 0, 0, 0);
    PLX_MergeLayerIntoRect(2, out.data(), 100, 100, 4, 4);
    PLX_MergeLayerIntoRect(2, out.data(), -100, -100, 4, 4);
    PLX_MergeLayerInto(2, nullptr);
    PLX_MergeRect(nullptr, 0, 0, 4, 4);
    PLX_MergeRect(out.data(), 0, 0, -1, 4);
    PLX_Merge(nullptr);
    PLX_MergeRGBA32Layer(nullptr, 2, 0, 256);
    PLX_MergePaintLayer(2);  // no paint layer yet
    PLX_MergeLayer(2, 2);    // a layer into itself
    EXPECT_EQ(pixel(2, 3, 3), kRed);
    PLX_DeleteLayer(2);
    // Number 2 was valid until the line above. Both calls have to notice that the layer is gone
    // before they read its pixels.
    PLX_MergeLayer(2, 1);
    PLX_MergeLayerInto(2, out.data());
    EXPECT_EQ(snapshot(1), before);
    PLX_DeleteImage();
    // With the image deleted there is nothing left to compare, so these calls pass simply by
    // returning.
    PLX_Merge(out.data());
    PLX_MergeRect(out.data(), 0, 0, 1, 1);
    PLX_MergePaintLayer(1);
}

TEST_F(MergeTest, OneThreadAndSeveralGiveTheSameBytes) {
    // The height does not divide evenly among four threads: 61 = 4 x 15 + 1. Work shared out by
    // rows therefore comes in unequal parts, where a row done twice or left out would show.
    const int32_t width = 97, height = 61;
    // Without the parameters the Chrome mode would darken to black from alpha 8191 on, and most of
    // its arithmetic would go uncompared.
    PLX_CalculateAlphaSmoothLum4Values();
    for (const char *mode : {"Normal", "Multiply", "Soft Light", "HSL Lum", "Alpha Smooth2",
                             "Alpha Smooth Lum4 Chrome", "Alpha Shader Texture2"}) {
        auto run = [&](int threads) {
            makeCanvas(width, height, 2);
            // Starting from the same seed in each run gives both thread counts identical pixels.
            // The generator relies on unsigned arithmetic wrapping, and the braces in the fill
            // loop fix the order in which the channels draw their numbers.
            uint32_t seed = 99;
            auto next = [&] {
                seed = seed * 214013u + 2531011u;
                return uint16_t(seed >> 12);
            };
            for (int32_t n = 1; n <= 3; ++n)
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x)
                        pixel(n, x, y) = {next(), next(), next(), uint16_t((x + y) % 7 == 0 ? 0 : next())};
            PLX_SetLayerOptions(2, 1, 0, 70, mode);
            PLX_SetLayerOptions(3, 1, 0, 100, "Layer Mask");
            return withThreads(threads, [&] {
                // This changes layer 1, and the flattening after it starts from that changed
                // layer. Both results go into the returned buffer, so a difference in either the
                // in-place merge or the flatten is caught.
                PLX_MergeLayer(2, 1);
                std::vector<uint16_t> flat(size_t(width) * height * 4);
                PLX_Merge(flat.data());
                std::vector<Pixel64> merged = snapshot(1);
                std::vector<uint16_t> bytes(flat);
                bytes.insert(bytes.end(), reinterpret_cast<uint16_t *>(merged.data()),
                             reinterpret_cast<uint16_t *>(merged.data() + merged.size()));
                return bytes;
            });
        };
        const std::vector<uint16_t> one = run(1);
        const std::vector<uint16_t> four = run(4);
        // Comparing inside EXPECT_TRUE reports just the mode that differs, without printing the
        // contents of two buffers of 97 x 61 x 8 = 47336 values.
        EXPECT_TRUE(one == four) << mode;
    }
}
