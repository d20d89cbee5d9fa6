// Dabs on small canvases: exact pixels, locks, grit, mask, clipping and thread identity.
#include <set>

#include "brush_fixture.h"
#include "history/undo_store.h"

namespace {
// Checks single dabs to the exact pixel on a 16 x 16 canvas, then longer strokes on a 96 x 96 one
// with one thread against four. The tests set the shared tool state through PLX_ calls, draw, and
// read back the layer, paint layer, mask, blend buffer or dirty rectangle. That state carries from
// one dab to the next within a test, so the order of calls matters and layers are refilled where a
// dab must be judged alone. Many expected values repeat the integer arithmetic with its truncating
// shifts, which is why they often fall one short of the ideal number.
constexpr Pixel64 kClear{0, 0, 0, 0};
constexpr Pixel64 kRedOnClear{65280, 0, 0, 65534};  // cov x pA >> 16 = 65534

// The hard round tip of 5 centred on (8, 8) covers these offsets.
bool inDisc5(int32_t dx, int32_t dy) { return dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2 && dx * dx + dy * dy <= 6; }

class DabTest : public BrushTest {
protected:
    void SetUp() override {
        BrushTest::SetUp();
        makeCanvas(16, 16, 1, 16);
        plainTool(5);
        // Comes last, so the dirty bounds read by the tests stem from their own dabs and not from
        // the set-up.
        resetDirtyRect();
    }
    static UndoStore &undo() { return undoStore(); }
};
}  // namespace

TEST_F(DabTest, PlainRoundDabOnATransparentLayer) {
    PLX_DrawDabGrit(8, 8, 0xFF12, 0x0034, 0x0056);  // low bytes ignored
    // inDisc5 drops only the four corners of the 5 x 5 square, where 4 + 4 exceeds 6, so 21 pixels
    // are painted.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(pixel(2, x, y), inDisc5(x - 8, y - 8) ? kRedOnClear : kClear) << x << ", " << y;
    EXPECT_EQ(currentColour().r, 65280);
    EXPECT_EQ(currentColour().b, 0);
    EXPECT_EQ(undo().dirtyMinX, 6);
    EXPECT_EQ(undo().dirtyMinY, 6);
    // The maximum is exclusive: a tip of 5 centred on 8 covers 6 to 10 and reports 11.
    EXPECT_EQ(undo().dirtyMaxX, 11);
    EXPECT_EQ(undo().dirtyMaxY, 11);
}

TEST_F(DabTest, BackgroundKeepsItsAlpha) {
    PLX_SetLayer(1);
    // With a = 65534 the first term is 1 x 65534 >> 16 = 0 and the second 65534 x 65280 >> 16 =
    // 65278. The last scaling adds less than one, which is cut off.
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    // a = 65534; red = (((65535 - a) x 65534 >> 16) + (a x 65280 >> 16)) x 65536 / 65535.
    EXPECT_EQ(pixel(1, 8, 8), (Pixel64{65278, 0, 0, 65535}));
    EXPECT_EQ(pixel(1, 5, 8), (Pixel64{65535, 65535, 65535, 65535}));
}

TEST_F(DabTest, PaintLayerCollectsTheStroke) {
    PLX_CreatePaintLayer(100, 100, "Normal");
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    const LayerSlot &paint = layerTable().paintLayer;
    EXPECT_EQ(paint.row(8)[8], kRedOnClear);
    EXPECT_EQ(pixel(2, 8, 8), kClear);
    EXPECT_EQ(paint.extentLeft, 6);
    EXPECT_EQ(paint.extentTop, 6);
    EXPECT_EQ(paint.extentRight, 11);
    EXPECT_EQ(paint.extentBottom, 11);
    // Covers columns 1 to 5 and rows 10 to 14. The extent is the union of both dabs, so only its
    // left and bottom edges move.
    PLX_DrawDabGrit(3, 12, 65280, 0, 0);
    EXPECT_EQ(paint.extentLeft, 1);
    EXPECT_EQ(paint.extentBottom, 15);
}

TEST_F(DabTest, ClippedDabAtTheCorner) {
    PLX_CreatePaintLayer(100, 100, "Normal");
    PLX_DrawDabGrit(0, 0, 65280, 0, 0);
    const LayerSlot &paint = layerTable().paintLayer;
    // The dab is centred on the origin, so canvas coordinates are the tip offsets themselves and
    // only the lower right part of the disc shows.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(paint.row(y)[x], inDisc5(x, y) ? kRedOnClear : kClear) << x << ", " << y;
    EXPECT_EQ(paint.extentLeft, 0);
    EXPECT_EQ(paint.extentTop, 0);
    EXPECT_EQ(paint.extentRight, 3);
    EXPECT_EQ(paint.extentBottom, 3);
    // The dirty rectangle keeps the unclipped dab, 0 - 2 = -2, while the paint layer's extent
    // above stops at 0.
    EXPECT_EQ(undo().dirtyMinX, -2);
    EXPECT_EQ(undo().dirtyMinY, -2);

    // Covers columns 13 to 17 and rows 12 to 16: the dirty maxima are 18 and 17, and the extent is
    // cut to 16 in both directions.
    PLX_DrawDabGrit(15, 14, 65280, 0, 0);
    EXPECT_EQ(paint.extentRight, 16);
    EXPECT_EQ(paint.extentBottom, 16);
    EXPECT_EQ(undo().dirtyMaxX, 18);
    EXPECT_EQ(undo().dirtyMaxY, 17);
    EXPECT_EQ(paint.row(15)[15], kRedOnClear);
    EXPECT_EQ(paint.row(14)[13], kRedOnClear);

    // Entirely off the canvas: nothing painted, the extent stays inside.
    PLX_DrawDabGrit(-40, 100, 65280, 0, 0);
    EXPECT_GE(paint.extentLeft, 0);
    EXPECT_LE(paint.extentBottom, 16);
}

TEST_F(DabTest, EraseLowersAlphaByCoverage) {
    fill(2, {1000, 2000, 3000, 65535});
    plainTool(5, 0.5f);  // cov 32767
    PLX_SetEraseModeOn();
    PLX_DrawDabGrit(8, 8, 65280, 65280, 65280);
    // 32768 x 65535 >> 16 = 32767. Erasing changes alpha alone, and the colour channels stay as
    // they were.
    EXPECT_EQ(pixel(2, 8, 8), (Pixel64{1000, 2000, 3000, ((65535 - 32767) * 65535) >> 16}));
    EXPECT_EQ(pixel(2, 5, 8), (Pixel64{1000, 2000, 3000, 65535}));
    EXPECT_EQ(toolState().flags.eraseOn, 0);
    PLX_DrawDabGrit(8, 8, 65280, 65280, 65280);  // the flag lasted one dab: white paint
    EXPECT_GT(pixel(2, 8, 8).r, 1000);
    EXPECT_GT(pixel(2, 8, 8).a, 32767);
}

TEST_F(DabTest, EraseWithBlobLock) {
    PLX_SetBlobLocked(1);
    // 8191 and 8192 stand on the two sides of the limit from which a blob-locked pixel can be
    // erased. The floor of 9216 holds even where it raises alpha, as it does for the 8192 pixel.
    pixel(2, 8, 8) = {1, 2, 3, 8191};
    pixel(2, 9, 8) = {1, 2, 3, 8192};
    pixel(2, 7, 8) = {1, 2, 3, 65535};
    PLX_SetEraseModeOn();
    PLX_DrawDabGrit(8, 8, 0, 0, 0);
    EXPECT_EQ(pixel(2, 8, 8).a, 8191);  // left alone
    EXPECT_EQ(pixel(2, 9, 8).a, 9216);  // erased, but not below 9216
    EXPECT_EQ(pixel(2, 7, 8).a, 9216);
    EXPECT_EQ(pixel(2, 7, 8).r, 1);
}

TEST_F(DabTest, Locks) {
    struct Case {
        const char *name;
        void (*set)();
        // A red of 65280 also selects the tolerant colour check below; the colour-locked case
        // keeps the fill's 100 and is compared exactly. Alpha is exact in each case: for colour
        // lock 35535 x 65534 >> 16 = 35533, plus 30000 = 65533.
        Pixel64 expected;
    } cases[] = {
        {"alpha locked", [] { PLX_SetAlphaLocked(1); }, {65280, 0, 0, 30000}},
        {"transparency locked", [] { layerTable().slots[2].transparencyLocked = 1; }, {65280, 0, 0, 30000}},
        // oA = ((65535 - 30000) x 65534 >> 16) + 30000
        {"colour locked", [] { PLX_SetColorLocked(1); }, {100, 200, 300, 65533}},
        {"alpha level", [] { PLX_SetAlphaLevel(1234); }, {65280, 0, 0, 1234}},
        {"blob locked, inside", [] { PLX_SetBlobLocked(1); }, {65280, 0, 0, 65533}},
    };
    for (const Case &c : cases) {
        fill(2, {100, 200, 300, 30000});
        // The locks outlive a dab, so each one is cleared before the case sets its own; otherwise
        // the cases would add up.
        PLX_SetAlphaLocked(0);
        layerTable().slots[2].transparencyLocked = 0;
        PLX_SetColorLocked(0);
        PLX_SetAlphaLevel(0);
        PLX_SetBlobLocked(0);
        c.set();
        PLX_DrawDabGrit(8, 8, 65280, 0, 0);
        const Pixel64 got = pixel(2, 8, 8);
        if (c.expected.r == 65280) {
            // mode 32 over alpha 30000: a = 65534, oA = 65535 - about nothing.
            EXPECT_NEAR(got.r, 65280, 2) << c.name;
            EXPECT_EQ(got.g, 0) << c.name;
        } else {
            EXPECT_EQ(got.r, c.expected.r) << c.name;
        }
        EXPECT_EQ(got.a, c.expected.a) << c.name;
    }
    PLX_SetAlphaLocked(0);
    PLX_SetBlobLocked(1);
    // One below the 8192 limit that EraseWithBlobLock tests, so painting must leave this alpha
    // alone as well.
    fill(2, {100, 200, 300, 8191});
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    EXPECT_EQ(pixel(2, 8, 8).a, 8191);  // outside every shape: alpha untouched
}

TEST_F(DabTest, GritDensityZeroPaintsOnlyLevelZeroCells) {
    // At density 1 only cells of level 0 let paint through; at 256, in the next test, cells of
    // every level do.
    PLX_SetDensity(1);
    PLX_SetTool(1.0f, 1, 255, 255, 0, 0, 5, 0, 0, 0, 0, 0, 0, "", "", 0);
    ASSERT_EQ(toolState().grit.gritTile, 19);
    const uint8_t *grit = tile(19);
    int painted = 0, zeros = 0;
    for (int y = 6; y < 11; ++y)
        for (int x = 6; x < 11; ++x) {
            if (!inDisc5(x - 8, y - 8)) continue;
            // The dab starts at (6, 6), so canvas (x, y) reads grit cell (x - 6, y - 6), with tile
            // rows 16 apart. This holds only while the grit offset is 0.
            zeros += grit[(y - 6) * 16 + (x - 6)] == 0;
        }
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    for (int y = 6; y < 11; ++y)
        for (int x = 6; x < 11; ++x) {
            const bool level0 = grit[(y - 6) * 16 + (x - 6)] == 0;
            const bool expected = inDisc5(x - 8, y - 8) && level0;
            EXPECT_EQ(pixel(2, x, y), expected ? kRedOnClear : kClear) << x << ", " << y;
            painted += expected;
        }
    EXPECT_EQ(painted, zeros);
}

TEST_F(DabTest, GritDensity255PaintsTheWholeTip) {
    PLX_SetDensity(256);
    PLX_SetTool(1.0f, 1, 255, 255, 0, 0, 5, 0, 0, 0, 0, 0, 0, "", "", 0);
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(pixel(2, x, y), inDisc5(x - 8, y - 8) ? kRedOnClear : kClear);
}

TEST_F(DabTest, GritPositionJumpsWhenTheCountdownRunsOut) {
    PLX_SetTool(1.0f, 2, 100, 200, 0, 0, 3, 0, 0, 0, 0, 0, 0, "", "", 0);
    EXPECT_EQ(toolState().grit.drawingLengthLeft, 3);
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    // The countdown still stood at 3 for this dab, so it keeps the starting tile and offset.
    EXPECT_EQ(toolState().grit.gritTile, 19);
    EXPECT_EQ(toolState().grit.gritOffset, 0);
    std::set<std::pair<int, int>> positions;
    for (int i = 0; i < 20; ++i) {
        // Three steps bring the countdown from 3 to 0. The next dab then moves the grit and
        // refills the count, so each turn of the loop tests one jump.
        PLX_DecDrawingLength();
        PLX_DecDrawingLength();
        PLX_DecDrawingLength();
        PLX_DrawDabGrit(8, 8, 65280, 0, 0);
        EXPECT_EQ(toolState().grit.drawingLengthLeft, 3);
        const int offset = toolState().grit.gritOffset;
        EXPECT_LT(offset / 16, 25);
        EXPECT_LT(offset % 16 + (offset / 16) * 16, 25 * 16 + 25);
        positions.insert({toolState().grit.gritTile, offset});
    }
    // A jump may land on a position used before, so more than ten distinct ones out of twenty are
    // enough.
    EXPECT_GT(positions.size(), 10u);
}

TEST_F(DabTest, OpacityTextureAndSolidBrush) {
    PLX_SetAlpha(50);  // cov = 65535 x 64 >> 7 = 32767
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    // 32767 x 65535 >> 16 = 32766: coverage is cut once by the opacity and once more when it meets
    // the paint's alpha.
    EXPECT_EQ(pixel(2, 8, 8), (Pixel64{65280, 0, 0, (32767u * 65535u) >> 16}));

    fill(2, kClear);
    PLX_SetAlpha(100);
    layerTable().texture = x_NewCharUndoReduce(16 * 16);
    std::memset(layerTable().texture.get(), 128, 16 * 16);
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    // Level 128 of 256 brings coverage to 128 x 65535 >> 8 = 32767, and the alpha ends at 32766.
    EXPECT_EQ(pixel(2, 8, 8).a, (((128u * 65535u) >> 8) * 65535u) >> 16);
    layerTable().texture.reset();

    fill(2, kClear);
    // With 255 as the last argument the tip already falls below full one cell from the centre;
    // solid mode then brings the same cell back to 65534.
    plainTool(5, 1.0f, 255);
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    EXPECT_LT(pixel(2, 7, 7).a, 65534);
    fill(2, kClear);
    PLX_SetSolidBrushMode(1);
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    EXPECT_EQ(pixel(2, 7, 7).a, 65534);
    EXPECT_EQ(pixel(2, 6, 6).a, 0);  // outside the disc the tip is 0 and nothing is painted
}

TEST_F(DabTest, MaskWeighsDirectDabsAndCapsCollectedOnes) {
    // Mask levels are indexed as y x 16 + x, 16 being the canvas width.
    maskPlane().levels[8 * 16 + 8] = 0;
    maskPlane().levels[8 * 16 + 9] = 32768;
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    EXPECT_EQ(pixel(2, 8, 8), kClear);
    // On a direct dab the mask multiplies coverage: 32768 x 65535 >> 16 = 32767, which gives alpha
    // 32766.
    EXPECT_EQ(pixel(2, 9, 8).a, (((32768u * 65535u) >> 16) * 65535u) >> 16);

    PLX_CreatePaintLayer(100, 100, "Normal");
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    const LayerSlot &paint = layerTable().paintLayer;
    EXPECT_EQ(paint.row(8)[8], (Pixel64{65280, 0, 0, 0}));  // colour written, alpha capped at 0
    // With a paint layer the mask is a ceiling instead of a factor: the full 65534 is cut to
    // 32768, not scaled to 32766.
    EXPECT_EQ(paint.row(8)[9], (Pixel64{65280, 0, 0, 32768}));
    EXPECT_EQ(paint.row(8)[7], kRedOnClear);
}

TEST_F(DabTest, ScaledDabSamplesTheTip) {
    plainTool(8);
    PLX_SetScaleSize(4);  // tip rows and columns 1, 3, 5, 7
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The dab is as wide as the scaled size, 4, and starts at 8 - 2 = 6. Three of its
            // corners sample outside the disc, so 13 of 16 pixels are painted.
            const bool inside = x >= 6 && x < 10 && y >= 6 && y < 10;
            // Tip (1, 1) lies inside the disc; (1, 7), (7, 1) and (7, 7) outside it.
            const bool corner = (x == 6 || x == 9) && (y == 6 || y == 9) && !(x == 6 && y == 6);
            EXPECT_EQ(pixel(2, x, y), inside && !corner ? kRedOnClear : kClear) << x << ", " << y;
        }
}

TEST_F(DabTest, SmudgeTakesPaintFromTheBlendBuffer) {
    fill(2, {10000, 20000, 30000, 65535});
    PLX_SetBlendStrength(64);  // keep 192
    PLX_SetBlendRemix(1);
    for (int i = 0; i < 16 * 16; ++i) blendPixels()[i] = {50000, 40000, 30000, 65535};
    // The black passed here does not show in the result: with blending on and no primary strength
    // the paint comes from the buffer.
    PLX_DrawDabGrit(8, 8, 0, 0, 0);
    // Blending, mode 32: o = ((((65536 - cov) x d) >> 8) + ((cov x p) >> 8)) >> 8, cov 65535.
    const uint32_t r = ((((65536u - 65535) * 10000) >> 8) + ((65535u * 50000) >> 8)) >> 8;
    // The canvas gives 10000 >> 8 = 39 and the buffer 12799804; the last shift makes 49999, one
    // short of the buffer's 50000.
    EXPECT_EQ(pixel(2, 8, 8).r, r);
    EXPECT_EQ(pixel(2, 8, 8).a, ((((65536u - 65535) * 65535) >> 8) + ((65535u * 65535) >> 8)) >> 8);
    // Pick-up: ((d x 192 + 64 x p) >> 8) + 1 with the canvas as it was.
    EXPECT_EQ(blendAt(2, 2).r, ((10000 * 192 + 64 * 50000) >> 8) + 1);
    // Alpha has no + 1, so two full alphas give exactly 65535 and stay within 16 bits. Red above
    // comes to (5120000 >> 8) + 1 = 20001.
    EXPECT_EQ(blendAt(2, 2).a, (65535 * 64 + 65535 * 192) >> 8);
    EXPECT_EQ(blendAt(0, 0).r, 50000);  // outside the disc: untouched

    // A one-shot without blending paints the colour and leaves the buffer.
    PLX_TempDisableBlend();
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    EXPECT_NEAR(pixel(2, 8, 8).r, 65280, 2);
    EXPECT_EQ(blendAt(2, 2).r, ((10000 * 192 + 64 * 50000) >> 8) + 1);
    // The switch lasts one dab, so the next one blends again.
    EXPECT_EQ(toolState().flags.tempBlendOff, 0);
}

TEST_F(DabTest, PickUpOffTheCanvasTakesThePaintWithLessAlpha) {
    PLX_SetBlendStrength(64);
    PLX_SetBlendRemix(1);
    for (int i = 0; i < 16 * 16; ++i) blendPixels()[i] = {50000, 40000, 30000, 65535};
    PLX_DrawDabGrit(0, 0, 0, 0, 0);
    // There is no canvas to mix with here, so the colour stays whole and alpha falls to the
    // paint's share, 65535 x 64 >> 8 = 16383.
    EXPECT_EQ(blendAt(0, 2), (Pixel64{50000, 40000, 30000, (65535 * 64) >> 8}));  // canvas (-2, -2.. 0)
    EXPECT_EQ(blendAt(2, 2).a, (65535 * 64) >> 8);  // on the canvas but transparent: dA = 0
}

TEST_F(DabTest, MaskMakingPaintsTheMask) {
    PLX_SetMaskMakerOn();
    PLX_DrawDabGrit(8, 8, 65280, 65280, 65280);  // white protects
    EXPECT_EQ(maskPlane().levels[8 * 16 + 8], 0);
    EXPECT_EQ(maskPlane().levels[8 * 16 + 5], 65535);
    EXPECT_EQ(pixel(2, 8, 8), kClear);
    EXPECT_EQ(maskPlane().making, 1);
    PLX_DrawDabGrit(8, 8, 0x8000, 0x8000, 0x8000);                                    // V = 65280 - 32768
    // The white dab left 0 here, so only the new level counts: 65535 x 32512 >> 16 = 32511.
    EXPECT_EQ(maskPlane().levels[8 * 16 + 9], (0u + ((65535u * 32512u) >> 8)) >> 8);  // over level 0

    // The mask dab clips its rectangle before widening the dirty rectangle.
    resetDirtyRect();
    // Takes no colour and paints with the level of the dab above, 32512. The tip spans columns -2
    // to 2 and rows 13 to 17, and the dirty bounds are cut to the canvas, unlike those in
    // ClippedDabAtTheCorner.
    PLX_DrawDabGritMask(0, 15);
    EXPECT_EQ(undo().dirtyMinX, 0);
    EXPECT_EQ(undo().dirtyMaxY, 16);
    // The old 65535 adds 65535 >> 8 = 255 before the last shift, which lifts the result to 32512,
    // one more than over level 0.
    EXPECT_EQ(maskPlane().levels[15 * 16 + 0], (255u + ((65535u * 32512u) >> 8)) >> 8);  // over 65535

    // Erase selects fully; the flag stays for the mask dab.
    PLX_SetEraseModeOn();
    PLX_DrawDabGritMask(8, 8);
    // Gives 65534. The old level 32511 would add only 126 before the last shift, too little to
    // reach the next step.
    EXPECT_EQ(maskPlane().levels[8 * 16 + 8], ((65535u * 65535u) >> 8) >> 8);
    EXPECT_EQ(toolState().flags.eraseOn, 1);
}

TEST_F(DabTest, BlendedMaskDabUsesTheMaskLayout) {
    PLX_SetBlendStrength(128);
    PLX_SetBlendRemix(1);
    PLX_SetColor(0, 0, 0);
    maskPlane().levels[8 * 16 + 8] = 1000;
    PLX_DoCopyBlendBufferMask(8, 8, 0);  // buffer values: level + 1
    uint16_t *values = blendBuffers().buffers[0].pixels.get();
    // The mask layout holds one 16-bit value per cell and 64 values per row, the room of 16
    // four-channel pixels. Canvas (8, 8) is cell (2, 2) of the dab, so the column counts as 2 and
    // not as 2 x 4.
    EXPECT_EQ(values[2 * 64 + 2], 1001);
    PLX_DrawDabGritMask(8, 8);
    // v = 1001 over level 1000 at full coverage.
    EXPECT_EQ(maskPlane().levels[8 * 16 + 8], (((1u * 1000) >> 8) + ((65535u * 1001) >> 8)) >> 8);
    // 256128 >> 8 = 1000, plus 1 = 1001. The pick-up mixes with the mask level from before the
    // dab.
    EXPECT_EQ(values[2 * 64 + 2], ((128 * 1001 + 128 * 1000) >> 8) + 1);
}

TEST_F(DabTest, ColourVariationStaysWithinItsRange) {
    PLX_SetColorVary(4);
    std::set<int> reds;
    for (int i = 0; i < 40; ++i) {
        // Cleared for each dab, so the red read below comes from that dab alone.
        fill(2, kClear);
        PLX_DrawDabGrit(8, 8, 0x8000, 0x8000, 0x8000);
        reds.insert(pixel(2, 8, 8).r);
    }
    // The four values are (4 - 2k) x 128 for k from 0 to 3, so the range reaches further up than
    // down.
    for (int r : reds) EXPECT_TRUE(r == 0x8000 + 512 || r == 0x8000 + 256 || r == 0x8000 || r == 0x8000 - 256) << r;
    EXPECT_GT(reds.size(), 2u);
}

TEST_F(DabTest, NoLayerNoCrash) {
    // The slot stays null for the rest of the test, so sizes 0 and -5 are tried without a layer
    // too.
    layerTable().currentSlot = nullptr;
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    PLX_SetSize(0);
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    PLX_SetSize(-5);
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    SUCCEED();
}

// ---- One thread and many --------------------------------------------------------------------

namespace {
class DabThreadsTest : public BrushTest {
protected:
    void SetUp() override {
        BrushTest::SetUp();
        makeCanvas(96, 96, 1, 64);
    }
    static void pattern() {
        // The factors keep the ramps within 16 bits, 95 x 680 = 64600. Every third diagonal gets
        // an alpha of x * 600, so transparent, partial and opaque pixels all occur.
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
                pixel(2, x, y) = {uint16_t(x * 680), uint16_t(y * 680), uint16_t((x * y * 7) % 65535),
                                  uint16_t((x + y) % 3 ? 65535 : x * 600)};
    }
    // The layer and blend buffer after a stroke of dabs with the given set-up.
    template <class Setup>
    std::vector<Pixel64> stroke(int threads, Setup setup) {
        return withThreads(threads, [&] {
            pattern();
            toolState() = ToolState{};
            // These bytes live outside the tool state, so resetting that does not drop them. Left
            // in place, they would carry one run's variation into the next and spoil the
            // comparison.
            DeleteRandArrayBtye(randomState().colorVaryBytes);
            DeleteRandArrayBtye(randomState().lumVaryBytes);
            PLX_ClearBlendBuffer();
            PLX_SetRandomSeed(11);
            setup();
            PLX_SetRandomSeed(11);
            for (int i = 0; i < 12; ++i)
                PLX_DrawDabGrit(10 + i * 7, 20 + (i * 13) % 60, 0x4000 + i * 0x1000, 0x8000, 0xC000);
            std::vector<Pixel64> out(slot(2).row(0), slot(2).row(0) + 96 * 96);
            out.insert(out.end(), blendPixels(), blendPixels() + 64 * 64);
            return out;
        });
    }
};
}  // namespace

TEST_F(DabThreadsTest, ResultsDoNotDependOnTheThreadCount) {
    struct Case {
        const char *name;
        // Called inside stroke after the tool state is reset, so each case has to set up its whole
        // tool.
        void (*setup)();
    } cases[] = {
        {"plain", [] { plainTool(60, 0.9f, 120); }},
        {"grit",
         [] {
             PLX_SetSize(60);
             PLX_SetAlpha(70);
             PLX_SetDensity(200);
             PLX_SetTool(1.0f, 3, 120, 200, 90, 0, 2, 0, 0, 0, 0, 0, 0, "", "", 0);
         }},
        {"smudge",
         [] {
             plainTool(60, 1.0f, 200);
             PLX_SetBlendStrength(90);
             PLX_SetBlendRemix(1);
             PLX_SetBlendPrimaryColorStrength(40);
             PLX_CopyBlendBufferSurface(40, 40, 20, 0);
         }},
        {"soft light with variation",
         [] {
             plainTool(50, 1.0f, 255);
             PLX_SetMixMode(42, 180);
             PLX_SetPixColorVary(30);
             PLX_SetPixLumVary(40);
         }},
        {"blended variation",
         [] {
             plainTool(60);
             PLX_SetBlendStrength(100);
             PLX_SetBlendRemix(1);
             PLX_SetPixColorVary(20);
             PLX_SetPixLumVary(30);
             PLX_SetImageBrushMode(1);
             PLX_FillBlendBuffer(0, 0, 0, 0x70);
         }},
        {"rotated smudge",
         [] {
             plainTool(60, 1.0f, 100);
             PLX_SetRotateBrushMode(1, 33);
             PLX_SetBlendStrength(120);
             PLX_SetBlendRemix(1);
             PLX_FillBlendBuffer(0, 0, 0, 0x90);
         }},
        {"scaled bank gradient",
         [] {
             plainTool(64);
             PLX_SetScaleSize(40);
             PLX_SetMixMode(252, 200);
             PLX_SetColorBanks(10, 20, 30, 200, 100, 50, 90, 250, 10, 0, 0, 0);
         }},
    };
    for (const Case &c : cases) {
        const std::vector<Pixel64> one = stroke(1, c.setup);
        const std::vector<Pixel64> many = stroke(4, c.setup);
        EXPECT_TRUE(one == many) << c.name;
        toolState() = ToolState{};
    }
}

// ---- Rotation, primary colour and pixel variation -------------------------------------------

TEST_F(DabTest, RotatedDabSamplesTheTurnedTip) {
    // A 5 x 5 tip whose entry (r, c) is (10 r + c + 1) x 256.
    std::vector<uint8_t> rgba(5 * 5 * 4);
    // Every entry has its own value, from 1 to 45, so a sampled value tells exactly which tip cell
    // was read.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            uint8_t *p = &rgba[(r * 5 + c) * 4];
            p[0] = p[1] = p[2] = uint8_t(10 * r + c + 1);
            p[3] = 255;
        }
    const std::string path = writePng("ramp", rgba, 5, 5);
    PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", path.c_str(), 0);
    ASSERT_EQ(tip(3, 4), (10 * 3 + 4 + 1) * 256);
    auto sampled = [](int x, int y) {  // the tip value behind a dab pixel, from its alpha
        const uint32_t a = pixel(2, x, y).a;
        // From 1 up, g gives alpha g x 256 - 1, for example 8959 for 35. No two values share an
        // alpha, and one that fits none returns -1.
        for (uint32_t g = 0; g < 256; ++g)
            if (((g * 256u) * 65535u) >> 16 == a) return int(g);
        return -1;
    };
    PLX_SetRotateBrushMode(1, 90);  // sine 1, cosine 1.3e-6 in single precision
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    // Dab (i, j) reads tip column trunc(dx cos - dy sin) + 2 and row trunc(dx sin + dy cos) + 2.
    EXPECT_EQ(sampled(10, 8), 10 * 4 + 2 + 1);  // dx 2, dy 0: tip (4, 2)
    // The row is trunc(-2.6e-6) + 2 = 2: truncation goes toward zero, where rounding down would
    // read row 1.
    EXPECT_EQ(sampled(8, 6), 10 * 2 + 4 + 1);   // dx 0, dy -2: tip (2, 4)
    EXPECT_EQ(sampled(9, 7), 10 * 2 + 3 + 1);   // dx 1, dy -1: row trunc(1 - 1.3e-6) + 2 = 2
    EXPECT_EQ(sampled(8, 8), 10 * 2 + 2 + 1);
    // Without this the second dab would add to the first one's alpha, and sampled could no longer
    // turn it back into a tip value.
    fill(2, kClear);
    PLX_SetRotateBrushMode(0, 90);
    PLX_DrawDabGrit(8, 8, 65280, 0, 0);
    EXPECT_EQ(sampled(10, 8), 10 * 2 + 4 + 1);
}

TEST_F(DabTest, PrimaryColourTintsBlendedPaint) {
    fill(2, {10000, 20000, 30000, 65535});
    PLX_SetBlendStrength(128);
    PLX_SetBlendPrimaryColorStrength(64);  // keep 192
    for (int i = 0; i < 16 * 16; ++i) blendPixels()[i] = {50000, 40000, 30000, 65535};
    PLX_DrawDabGrit(8, 8, 65280, 0, 0xFF00);
    // Red becomes 13777920 >> 8 = 53820. The dab's green is 0, so green only loses its quarter:
    // 40000 to 30000.
    const uint32_t pR = (50000u * 192 + 64u * 65280) >> 8, pG = (40000u * 192) >> 8;
    EXPECT_EQ(pixel(2, 8, 8).r, ((((65536u - 65535) * 10000) >> 8) + ((65535u * pR) >> 8)) >> 8);
    EXPECT_EQ(pixel(2, 8, 8).g, ((((65536u - 65535) * 20000) >> 8) + ((65535u * pG) >> 8)) >> 8);
    EXPECT_EQ(blendAt(2, 2).r, 50000);  // no remix: the buffer keeps its paint
}

TEST_F(DabTest, PixelColourVariationOffsets) {
    PLX_SetPixColorVary(10);  // off = (10 - 2 (b mod 10)) x 128
    PLX_DrawDabGrit(8, 8, 0x8000, 0x8000, 0x8000);
    std::set<int> offsets;
    for (int y = 6; y < 11; ++y)
        for (int x = 6; x < 11; ++x) {
            if (!inDisc5(x - 8, y - 8)) continue;
            const Pixel64 p = pixel(2, x, y);
            const int off = int(p.r) - 0x8000;
            EXPECT_EQ(off % 256, 0);
            // b mod 10 runs from 0 to 9, so the offset goes from 10 x 128 = 1280 down to -8 x 128
            // = -1024 in steps of 256.
            EXPECT_GE(off, -1024);
            EXPECT_LE(off, 1280);
            EXPECT_EQ(p.g, p.r);
            offsets.insert(off);
        }
    EXPECT_GT(offsets.size(), 2u);
}

TEST_F(DabTest, PixelLightnessVariation) {
    PLX_SetPixLumVary(2);  // f = 127/256 darkens by 1/128, f = 128/256 keeps
    PLX_DrawDabGrit(8, 8, 0x8000, 0x8000, 0x8000);
    std::set<int> reds;
    for (int y = 6; y < 11; ++y)
        for (int x = 6; x < 11; ++x)
            if (inDisc5(x - 8, y - 8)) reds.insert(pixel(2, x, y).r);
    for (int r : reds) EXPECT_TRUE(r == 32768 || r == 32768 - 256) << r;
    // 32768 / 128 = 256, so a pixel is either 32768 or 32512, and the 21 pixels of the disc must
    // show both.
    EXPECT_EQ(reds.size(), 2u);
}
