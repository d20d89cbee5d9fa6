/*
 * Follows the single paint layer kept in the layer table through creation, reuse, clearing,
 * swapping with a numbered slot, deletion and blurring of its alpha. Each test makes a canvas
 * first, because the paint layer takes its size from it. The tests then read and write the slot
 * directly through layerTable(), beside the calls. The extent rectangle is shared state: it
 * decides what the old clear zeroes, and both clears reset it to empty.
 */
#include <string>

#include "canvas_fixture.h"

namespace {
using PaintLayer = CanvasTest;

// An empty extent is stored inverted and not as four zeros: on an 8 x 5 canvas left is 8, top 5,
// right 0 and bottom 0.
void expectEmptyExtent(const LayerSlot &paint, int32_t width, int32_t height) {
    EXPECT_EQ(paint.extentLeft, width);
    EXPECT_EQ(paint.extentTop, height);
    EXPECT_EQ(paint.extentRight, 0);
    EXPECT_EQ(paint.extentBottom, 0);
}

TEST_F(PaintLayer, CreatedCanvasSizedAndClearedThenReused) {
    makeCanvas(8, 5);
    PLX_CreatePaintLayer(100, 100, "Multiply");
    LayerSlot &paint = layerTable().paintLayer;
    ASSERT_TRUE(paint.pixels);
    EXPECT_EQ(paint.width, 8);
    EXPECT_EQ(paint.height, 5);
    // Stride counts 16-bit values, not bytes: 8 pixels x 4 channels = 32.
    EXPECT_EQ(paint.stride, 32);
    EXPECT_EQ(paint.opacity, 256);
    EXPECT_EQ(paint.alphaScale, 255);
    EXPECT_EQ(paint.visible, 1);
    EXPECT_EQ(paint.transparencyLocked, 0);
    EXPECT_EQ(paint.blendMode, BlendMode::Multiply);
    EXPECT_STREQ(paint.modeName, "Multiply");
    EXPECT_EQ(paint.row(4)[7], (Pixel64{0, 0, 0, 0}));
    expectEmptyExtent(paint, 8, 5);

    paint.row(2)[3] = {9, 9, 9, 9};
    const std::string tooLong(50, 'x');
    // The mode text and the blend mode are set separately: an unusable name leaves the text alone
    // but gives Normal.
    PLX_CreatePaintLayer(50, 50, tooLong.c_str());
    EXPECT_EQ(paint.row(2)[3], (Pixel64{9, 9, 9, 9}));  // reused without clearing
    EXPECT_STREQ(paint.modeName, "Multiply");          // a name too long keeps the old text
    EXPECT_EQ(paint.blendMode, BlendMode::Normal);
    EXPECT_EQ(paint.opacity, 128);
    EXPECT_EQ(paint.alphaScale, 127);  // trunc(50 x 2.559)
    PLX_CreatePaintLayer(100, 100, nullptr);
    EXPECT_STREQ(paint.modeName, "Multiply");
}

TEST_F(PaintLayer, ClearAndOldClearAndExtents) {
    makeCanvas(6, 4);
    PLX_CreatePaintLayer(100, 100, "Normal");
    LayerSlot &paint = layerTable().paintLayer;
    fill(2, {1, 1, 1, 1});
    paint.row(0)[0] = {5, 5, 5, 5};
    // Right and bottom are exclusive: this covers columns 1 and 2 and rows 1 to 3.
    // PLX_ClearPaintLayer ignores the rectangle and also zeroes (0, 0).
    PLX_SetPaintLayerExtents(1, 1, 3, 4);
    EXPECT_EQ(paint.extentRight, 3);
    PLX_ClearPaintLayer();
    EXPECT_EQ(paint.row(0)[0], (Pixel64{0, 0, 0, 0}));
    expectEmptyExtent(paint, 6, 4);

    // The old clear leaves 0xFF everywhere outside the rectangle.
    PLX_SetPaintLayerExtents(1, 1, 3, 4);
    PLX_ClearPaintLayer_old();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 1;
            const uint16_t v = inside ? 0 : 65535;
            EXPECT_EQ(paint.row(y)[x], (Pixel64{v, v, v, v})) << x << "," << y;
        }
    expectEmptyExtent(paint, 6, 4);
    // A rectangle reaching outside the layer is clipped.
    PLX_SetPaintLayerExtents(-50, -50, 1000, 1000);
    PLX_ClearPaintLayer_old();
    // The previous old clear left 65535 here, so 0 proves that the clipped rectangle reached the
    // last pixel.
    EXPECT_EQ(paint.row(3)[5], (Pixel64{0, 0, 0, 0}));
}

TEST_F(PaintLayer, SwapDeleteAndCallsWithoutAPaintLayer) {
    makeCanvas(4, 4);
    PLX_ClearPaintLayer();
    PLX_ClearPaintLayer_old();
    PLX_BlurPaintLayerAlpha();
    PLX_CreatePaintLayer(100, 100, "Screen");
    layerTable().paintLayer.row(1)[1] = {7, 7, 7, 7};
    // The whole slots trade places, blend mode as well as pixels, so the paint layer receives slot
    // 2's Normal. A second swap restores both.
    PLX_SwapPaintLayer(2);
    EXPECT_EQ(slot(2).blendMode, BlendMode::Screen);
    EXPECT_EQ(pixel(2, 1, 1), (Pixel64{7, 7, 7, 7}));
    EXPECT_EQ(layerTable().paintLayer.blendMode, BlendMode::Normal);
    PLX_SwapPaintLayer(2);
    PLX_DeletePaintLayer();
    EXPECT_FALSE(layerTable().paintLayer.pixels);
}

TEST_F(PaintLayer, BlurKeepsNearlyOpaquePaintOpaqueAndSoftensTheRest) {
    makeCanvas(5, 5);
    PLX_CreatePaintLayer(100, 100, "Normal");
    LayerSlot &paint = layerTable().paintLayer;
    paint.row(2)[2].a = 61440;  // high byte 240: stays, and becomes fully opaque
    paint.row(0)[4].a = 239 << 8;
    PLX_BlurPaintLayerAlpha();
    EXPECT_EQ(paint.row(2)[2].a, 65535);
    // The blur averages high bytes over 3 x 3 pixels, adding 4 to round: (240 + 4) / 9 = 27,
    // stored as 27 << 8.
    EXPECT_EQ(paint.row(1)[1].a, ((240 + 4) / 9) << 8);  // one of nine neighbours
    // Repeating the edge counts the corner pixel four times: (956 + 4) / 9 = 106. Its 239 is just
    // below the level that stays opaque.
    EXPECT_EQ(paint.row(0)[4].a, ((239 * 4 + 4) / 9) << 8);  // the corner repeats its edge
    EXPECT_EQ(paint.row(4)[0].a, 0);
    setAllocationFailureHookForTesting([](size_t) { return true; });
    paint.row(4)[0].a = 1234;
    PLX_BlurPaintLayerAlpha();  // no planes: the alphas stay as they were
    EXPECT_EQ(paint.row(4)[0].a, 1234);
}
}  // namespace
