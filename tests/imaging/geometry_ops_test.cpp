// The whole-canvas geometric operations through the C interface, on small layers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "pollux.h"

namespace {

// Fixture whose test picture encodes position: green gives x and blue gives y, so a moved pixel
// tells where it came from. Channels hold 8-bit levels in 16 bits, with 65280 (255 x 256) as full.
class Geometry : public CanvasTest {
protected:
    // Gives slot n the picture whose pixel (x, y) is (10 y + x, 100 + x, 200 - y, 255) in 8 bits.
    static void paintIndex(int32_t n) {
        LayerSlot &layer = slot(n);
        for (int32_t y = 0; y < layer.height; ++y)
            for (int32_t x = 0; x < layer.width; ++x)
                layer.row(y)[x] = Pixel64{widen8(10 * y + x), widen8(100 + x), widen8(200 - y), 65280};
    }
    // Must use the same formula as paintIndex, because the tests paint with one and expect with
    // the other.
    static Pixel64 indexPixel(int32_t x, int32_t y) {
        return Pixel64{widen8(10 * y + x), widen8(100 + x), widen8(200 - y), 65280};
    }
    static std::string sizeOf(int32_t n) {
        return std::to_string(slot(n).width) + "x" + std::to_string(slot(n).height);
    }
};

// The offset is the part of the size change that falls left of and above the old picture. From 4 x
// 3 to 7 x 6 both axes grow by 3, so a right or bottom anchor gives 3, a centred one 3 / 2 = 1 and
// a left or top one 0.
struct AnchorCase {
    const char *anchor;
    int32_t width, height;  // new page size
    int32_t x, y;           // where the old top-left pixel lands (may be outside)
};

TEST_F(Geometry, ResizePagePlacesTheOldPictureByItsAnchor) {
    const AnchorCase cases[] = {
        {"TL", 7, 6, 0, 0}, {"TC", 7, 6, 1, 0}, {"TR", 7, 6, 3, 0}, {"ML", 7, 6, 0, 1}, {"MC", 7, 6, 1, 1},
        {"MR", 7, 6, 3, 1}, {"BL", 7, 6, 0, 3}, {"BC", 7, 6, 1, 3}, {"BR", 7, 6, 3, 3},
        // Shrinking: negative offsets crop, halves truncate toward zero.
        {"MC", 2, 1, -1, -1}, {"BR", 2, 1, -2, -2}, {"TL", 2, 1, 0, 0},
        {"XX", 7, 6, 0, 0}, {"tl", 7, 6, 0, 0},  // unknown anchors place at 0, 0
    };
    for (const AnchorCase &c : cases) {
        makeCanvas(4, 3);
        paintIndex(2);
        PLX_IPLResizePage(c.width, c.height, c.anchor, 1, 2, 3);
        ASSERT_EQ(sizeOf(2), std::to_string(c.width) + "x" + std::to_string(c.height)) << c.anchor;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                // Maps each pixel of the new page back to the old picture. For "BR" at 7 x 6 the
                // pixel (3, 3) maps to (0, 0); for "MC" at 2 x 1 the pixel (0, 0) maps to (1, 1),
                // so the crop keeps the middle.
                const int32_t ox = x - c.x, oy = y - c.y;
                const bool covered = ox >= 0 && ox < 4 && oy >= 0 && oy < 3;
                const Pixel64 layer = covered ? indexPixel(ox, oy) : Pixel64{0, 0, 0, 0};
                // New area differs by slot: layer 2 gains transparent pixels, while the background
                // takes the 8-bit colour 1, 2, 3 from the call at full alpha.
                const Pixel64 background = covered ? Pixel64{65280, 65280, 65280, 65280} : Pixel64{256, 512, 768, 65280};
                EXPECT_EQ(pixel(2, x, y), layer) << c.anchor << " " << c.width << "x" << c.height << " at " << x << "," << y;
                EXPECT_EQ(pixel(1, x, y), background) << c.anchor << " background at " << x << "," << y;
            }
    }
}

// The slot number chooses the fill. Slot 254 gains opaque white rather than the 9, 9, 9 of the
// call, while slot 253 gains transparent pixels.
TEST_F(Geometry, ResizePageFillsHighSlotsOpaqueWhite) {
    makeCanvas(2, 2);
    ASSERT_EQ(PLX_CreateLayer(254, 2, 2), 1);
    ASSERT_EQ(PLX_CreateLayer(253, 2, 2), 1);
    PLX_IPLResizePage(3, 2, "TL", 9, 9, 9);
    EXPECT_EQ(pixel(254, 2, 0), (Pixel64{65280, 65280, 65280, 65280}));
    EXPECT_EQ(pixel(253, 2, 0), (Pixel64{0, 0, 0, 0}));
    EXPECT_EQ(pixel(254, 0, 0), (Pixel64{0, 0, 0, 0}));  // the layer's own transparent pixels stay
}

TEST_F(Geometry, CropCutsEveryLayerAndMarksTheCanvasDirty) {
    makeCanvas(4, 3, 2);
    paintIndex(2);
    paintIndex(3);
    // Clears the horizontal dirty range first, so the maximum of 3 found below must come from the
    // crop.
    undoStore().dirtyMinX = undoStore().dirtyMaxX = 0;
    // The right and bottom edges are exclusive: 1 to 3 on both axes leaves 2 x 2 pixels, and the
    // new (0, 0) is the old (1, 1).
    PLX_IPLCrop(1, 1, 3, 3);
    for (int32_t n : {1, 2, 3}) ASSERT_EQ(sizeOf(n), "2x2") << n;
    EXPECT_EQ(pixel(2, 0, 0), indexPixel(1, 1));
    EXPECT_EQ(pixel(3, 1, 1), indexPixel(2, 2));
    EXPECT_EQ(undoStore().dirtyMaxX, 3);  // the canvas is still 4 x 3
    EXPECT_EQ(undoStore().dirtyMaxY, 2);
    EXPECT_EQ(canvas().width, 4);
}

// Slot 3 sits between two layers that can be cropped, so the new size of slot 4 shows that
// skipping one layer does not stop the operation.
TEST_F(Geometry, CropOfALayerTooSmallLeavesItAndGoesOn) {
    makeCanvas(4, 3, 2);
    paintIndex(2);
    ASSERT_EQ(PLX_CreateLayer(3, 2, 2), 1);  // smaller than the rectangle reaches
    paintIndex(3);
    ASSERT_EQ(PLX_CreateLayer(4, 4, 3), 1);
    paintIndex(4);
    PLX_IPLCrop(1, 0, 4, 3);
    EXPECT_EQ(sizeOf(2), "3x3");
    EXPECT_EQ(sizeOf(3), "2x2");
    EXPECT_EQ(pixel(3, 1, 1), indexPixel(1, 1));
    EXPECT_EQ(sizeOf(4), "3x3");
    EXPECT_EQ(pixel(4, 0, 0), indexPixel(1, 0));
}

TEST_F(Geometry, EmptyOrNegativeRectanglesChangeNothing) {
    makeCanvas(4, 3);
    paintIndex(2);
    PLX_IPLCrop(2, 0, 2, 3);
    PLX_IPLCrop(3, 2, 1, 1);
    PLX_IPLResize(0, 5, "Box");
    PLX_IPLResize(-3, 5, "Box");
    PLX_IPLResizePage(5, -1, "TL", 0, 0, 0);
    PLX_IPLSeamCarvingRGBA(0, 3, 0);
    EXPECT_EQ(sizeOf(2), "4x3");
    EXPECT_EQ(pixel(2, 3, 2), indexPixel(3, 2));
}

TEST_F(Geometry, QuarterTurns) {
    makeCanvas(3, 2);
    paintIndex(2);
    // A right turn of a picture of height h fills new (x, y) from old (y, h - 1 - x): with h = 2,
    // new (0, 2) comes from old (2, 1).
    PLX_IPLRotateRight();
    ASSERT_EQ(sizeOf(2), "2x3");
    ASSERT_EQ(sizeOf(1), "2x3");
    // Clockwise: the old left column, read bottom-up, becomes the top row.
    EXPECT_EQ(pixel(2, 0, 0), indexPixel(0, 1));
    EXPECT_EQ(pixel(2, 1, 0), indexPixel(0, 0));
    EXPECT_EQ(pixel(2, 0, 2), indexPixel(2, 1));
    PLX_IPLRotateLeft();
    ASSERT_EQ(sizeOf(2), "3x2");
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(pixel(2, x, y), indexPixel(x, y));
    // A left turn fills new (x, y) from old (w - 1 - y, x): with w = 3, new (1, 2) comes from old
    // (0, 1).
    PLX_IPLRotateLeft();
    EXPECT_EQ(pixel(2, 0, 0), indexPixel(2, 0));
    EXPECT_EQ(pixel(2, 1, 2), indexPixel(0, 1));
}

TEST_F(Geometry, FlipsMirrorAndLockedAlphaStaysPut) {
    makeCanvas(3, 2);
    paintIndex(2);
    pixel(2, 0, 0).a = widen8(10);
    pixel(2, 2, 0).a = widen8(30);
    slot(2).transparencyLocked = 1;
    PLX_IPLFlipHorizontal();
    EXPECT_EQ(slot(2).transparencyLocked, 1);
    // The colours move, each pixel keeps its own alpha.
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{widen8(2), widen8(102), widen8(200), widen8(10)}));
    EXPECT_EQ(pixel(2, 2, 0), (Pixel64{widen8(0), widen8(100), widen8(200), widen8(30)}));
    // Once unlocked, alpha travels with the colour: the pixel with alpha 10 moves from (0, 0) to
    // (0, 1).
    slot(2).transparencyLocked = 0;
    PLX_IPLFlipVertical();
    EXPECT_EQ(pixel(2, 0, 1), (Pixel64{widen8(2), widen8(102), widen8(200), widen8(10)}));
    EXPECT_EQ(pixel(2, 2, 0), (Pixel64{widen8(10), widen8(100), widen8(199), 65280}));
}

TEST_F(Geometry, RecreatedLayersKeepTheirOptionsAndLock) {
    makeCanvas(3, 2);
    // Hides and locks the layer and sets its opacity to 50, which the slot holds as 128. The turn
    // changes the size from 3 x 2 to 2 x 3, so these options have to survive new pixel storage.
    PLX_SetLayerOptions(2, 0, 1, 50, "Multiply");
    PLX_IPLRotateLeft();
    EXPECT_EQ(slot(2).visible, 0);
    EXPECT_EQ(slot(2).transparencyLocked, 1);
    EXPECT_EQ(slot(2).opacity, 128);
    EXPECT_STREQ(slot(2).modeName, "Multiply");
}

TEST_F(Geometry, EveryOperationKeepsEightBitsOfPrecision) {
    using Op = void (*)();
    const Op operations[] = {
        [] { PLX_IPLRotateLeft(); },
        [] { PLX_IPLRotateRight(); },
        [] { PLX_IPLFlipHorizontal(); },
        [] { PLX_IPLFlipVertical(); },
        [] { PLX_IPLCrop(0, 0, 3, 2); },
        [] { PLX_IPLResize(6, 4, "Bilinear"); },
        [] { PLX_IPLResize(6, 4, "Mitchell"); },
        [] { PLX_IPLResizePage(5, 5, "MC", 0, 0, 0); },
        [] { PLX_IPLSeamCarvingRGBA(2, 2, 0); },
    };
    for (size_t i = 0; i < std::size(operations); ++i) {
        makeCanvas(3, 2);
        fill(2, Pixel64{0x1234, 0xABCD, 0x00FF, 0xFFFF});
        operations[i]();
        LayerSlot &layer = slot(2);
        for (int32_t y = 0; y < layer.height; ++y)
            for (int32_t x = 0; x < layer.width; ++x) {
                const Pixel64 p = layer.row(y)[x];
                EXPECT_EQ((p.r | p.g | p.b | p.a) & 0xFF, 0) << "operation " << i << " " << p;
            }
        // The low byte is cut off, not rounded: 0xABCD gives 0xAB00 rather than 0xAC00, and 0x00FF
        // gives 0. As the layer has one colour, resampling must not change it either.
        const Pixel64 expected{0x1200, 0xAB00, 0x0000, 0xFF00};
        // Transparent pixels, such as the area the page resize adds, are skipped; the count makes
        // sure that at least one pixel was compared.
        int32_t seen = 0;
        for (int32_t y = 0; y < layer.height; ++y)
            for (int32_t x = 0; x < layer.width; ++x)
                if (layer.row(y)[x].a != 0) {
                    EXPECT_EQ(layer.row(y)[x], expected) << "operation " << i;
                    ++seen;
                }
        EXPECT_GT(seen, 0) << "operation " << i;
    }
}

TEST_F(Geometry, ALayerThatCannotGetMemoryKeepsItsPixels) {
    makeCanvas(4, 3, 2);
    paintIndex(2);
    paintIndex(3);
    ASSERT_EQ(PLX_CreateLayer(3, 1, 5), 1);  // another size: its new pixels are 5 x 1 x 8 bytes
    paintIndex(3);
    // Fails only requests of exactly 40 bytes. The 4 x 3 layers need 96 bytes each, so they turn
    // as usual and slot 3 alone stays as it was, 1 x 5 instead of 5 x 1.
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == 5 * 1 * 8; });
    PLX_IPLRotateRight();
    setAllocationFailureHookForTesting(nullptr);
    EXPECT_EQ(sizeOf(1), "3x4");
    EXPECT_EQ(sizeOf(2), "3x4");
    EXPECT_EQ(sizeOf(3), "1x5");
    EXPECT_EQ(pixel(3, 0, 4), indexPixel(0, 4));
}

TEST_F(Geometry, NoTemporaryMemoryMeansNoChange) {
    makeCanvas(4, 3);
    paintIndex(2);
    // Refuses 48 bytes, the size of the 4 x 3 picture at four bytes a pixel; the layer itself
    // takes 96. Without that working copy the three operations leave the layer as it was.
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == 4 * 3 * 4; });
    PLX_IPLRotateRight();
    PLX_IPLFlipHorizontal();
    PLX_IPLResize(8, 6, "Box");
    setAllocationFailureHookForTesting(nullptr);
    EXPECT_EQ(sizeOf(2), "4x3");
    EXPECT_EQ(pixel(2, 0, 0), indexPixel(0, 0));
}

TEST_F(Geometry, ResizeMapsNamesToFilters) {
    // Builds the same 5 x 4 picture for each call, so two results can differ only through the
    // filter name.
    auto resized = [&](const char *name) {
        makeCanvas(5, 4);
        paintIndex(2);
        PLX_IPLResize(9, 7, name);
        EXPECT_EQ(sizeOf(2), "9x7") << (name ? name : "null");
        std::vector<Pixel64> pixels;
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 9; ++x) pixels.push_back(pixel(2, x, y));
        return pixels;
    };
    EXPECT_EQ(resized("Nearest Neighbor"), resized("Bilinear"));
    const auto lanczos = resized("Lanczos3");
    EXPECT_EQ(resized("no such filter"), lanczos);
    EXPECT_EQ(resized("lanczos3"), lanczos);  // names are case-sensitive
    EXPECT_EQ(resized(nullptr), lanczos);
    // Backs up the equalities above, which would mean little if the filters all gave the same
    // pixels.
    EXPECT_NE(resized("Box"), lanczos);
    EXPECT_NE(resized("Bilinear"), lanczos);
    for (const char *name : {"Area Average", "Bicubic", "Triangle", "Hamming", "Gaussian", "Bell", "B-Spline",
                             "Cubic 1", "Cubic 2", "Sinc", "Hermite", "Hanning", "Catrom", "Adaptive", "Mitchell"})
        resized(name);
}

TEST_F(Geometry, ImageMagickPathsKeepAConstantLayerConstant) {
    for (const char *name : {"Adaptive", "Mitchell"}) {
        makeCanvas(6, 5);
        fill(2, Pixel64{widen8(40), widen8(80), widen8(120), 65280});
        // Width grows from 6 to 11 while height shrinks from 5 to 3, so both directions of scaling
        // run.
        PLX_IPLResize(11, 3, name);
        ASSERT_EQ(sizeOf(2), "11x3") << name;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 11; ++x)
                EXPECT_EQ(pixel(2, x, y), (Pixel64{widen8(40), widen8(80), widen8(120), 65280})) << name;
    }
}

TEST_F(Geometry, SeamCarvingUsesTheMaskWhenEnabled) {
    // Column x has grey 10 x; the mask protects the two left columns.
    makeCanvas(6, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) pixel(2, x, y) = Pixel64{widen8(10 * x), widen8(10 * x), widen8(10 * x), 65280};
    // A mask level of 0 protects a pixel. The plane is stored in rows of the canvas width, 6, so
    // these two indices are columns 0 and 1.
    for (int32_t y = 0; y < 3; ++y) maskPlane().levels[size_t(y) * 6] = maskPlane().levels[size_t(y) * 6 + 1] = 0;
    PLX_IPLSeamCarvingRGBA(5, 3, 0);
    ASSERT_EQ(sizeOf(2), "5x3");
    EXPECT_EQ(pixel(2, 0, 0).r, widen8(0));
    // The columns left are 0 to 40, so the seam took the 50 at the right edge.
    EXPECT_EQ(pixel(2, 4, 0).r, widen8(40));
    // With the mask off the cheapest seam is the left edge.
    maskPlane().enabled = false;
    PLX_IPLSeamCarvingRGBA(4, 3, 0);
    EXPECT_EQ(pixel(2, 0, 0).r, widen8(10));
}

TEST_F(Geometry, SeamCarvingToANewHeightPadsOrDropsRows) {
    makeCanvas(4, 2);
    fill(2, Pixel64{widen8(9), widen8(9), widen8(9), 65280});
    // One column is carved away, while the third row is added as transparent pixels below the old
    // two.
    PLX_IPLSeamCarvingRGBA(3, 3, 0);
    ASSERT_EQ(sizeOf(2), "3x3");
    EXPECT_EQ(pixel(2, 2, 1), (Pixel64{widen8(9), widen8(9), widen8(9), 65280}));
    EXPECT_EQ(pixel(2, 2, 2), (Pixel64{0, 0, 0, 0}));
    PLX_IPLSeamCarvingRGBA(3, 1, 0);
    EXPECT_EQ(sizeOf(2), "3x1");
}

// ---- Pan --------------------------------------------------------------------------------------

class Pan : public Geometry {
protected:
    void SetUp() override {
        Geometry::SetUp();
        makeCanvas(4, 1);
        // Current layer: one row of red 1..4, opaque; the source buffer holds it.
        for (int32_t x = 0; x < 4; ++x) pixel(2, x, 0) = Pixel64{widen8(x + 1), 0, 0, 65280};
        // The source buffer must be taken after the row is painted and before the layer is
        // cleared; otherwise the tests would pan an empty picture.
        PLX_IPLAllocSrcBuffer32();
        PLX_IPLAllocDstBuffer32();
        // The layer is cleared so that the merge result shows only the shifted picture.
        fill(2, Pixel64{0, 0, 0, 0});
    }
};

TEST_F(Pan, ModeZeroShiftsAndLeavesTheUncoveredPixelsAlone) {
    // The arguments are the x and y shift, the mode, four fill bytes and the mask flag. Mode 0
    // does not use the fill, so the uncovered pixel 0 keeps what the layer had, and red 4 is
    // pushed off the right edge.
    PLX_IPLPan(1, 0, 0, 9, 9, 9, 9, 0);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{0, 0, 0, 0}));
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{widen8(1), 0, 0, 65280}));
    EXPECT_EQ(pixel(2, 3, 0), (Pixel64{widen8(3), 0, 0, 65280}));
}

// With a shift of 1 only pixel 0 is uncovered: mode 1 paints it with the given colour, mode 2
// wraps the 4 round from the right end, and mode 3 repeats the edge value 1.
TEST_F(Pan, OffsetTransformFillsByMode) {
    struct Case {
        int32_t mode;
        Pixel64 first;
    } cases[] = {
        {1, Pixel64{widen8(7), widen8(8), widen8(9), 65280}},
        {2, Pixel64{widen8(4), 0, 0, 65280}},
        {3, Pixel64{widen8(1), 0, 0, 65280}},
    };
    for (const Case &c : cases) {
        // The shifted picture is merged onto the layer, so the result of the previous mode must be
        // wiped first.
        fill(2, Pixel64{0, 0, 0, 0});
        PLX_IPLPan(1, 0, c.mode, 7, 8, 9, 255, 0);
        EXPECT_EQ(pixel(2, 0, 0), c.first) << c.mode;
        EXPECT_EQ(pixel(2, 2, 0), (Pixel64{widen8(2), 0, 0, 65280})) << c.mode;
    }
}

TEST_F(Pan, ApplyMaskFlagWeightsTheShiftedPicture) {
    maskPlane().levels[1] = 0;  // pixel 1 protected
    PLX_IPLPan(1, 0, 0, 0, 0, 0, 0, 0x100);  // only the low byte counts: no mask
    EXPECT_EQ(pixel(2, 1, 0).a, 65280);
    fill(2, Pixel64{0, 0, 0, 0});
    PLX_IPLPan(1, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{0, 0, 0, 0}));
    EXPECT_EQ(pixel(2, 2, 0), (Pixel64{widen8(2), 0, 0, 65280}));
}

TEST_F(Pan, LockedLayerKeepsItsAlpha) {
    // The layer is partly transparent and the shifted picture opaque, so an alpha of 100
    // afterwards can only be the layer's own.
    fill(2, Pixel64{0, 0, widen8(50), widen8(100)});
    slot(2).transparencyLocked = 1;
    PLX_IPLPan(1, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(pixel(2, 2, 0).a, widen8(100));
    EXPECT_EQ(pixel(2, 2, 0).r, widen8(2));
}

// Takes the buffers away one at a time. The layer is clear from SetUp, so a pan that ran would
// show red 1 in pixel 1.
TEST_F(Pan, NothingWithoutBothBuffers) {
    PLX_IPLFreeDstBuffer32();
    PLX_IPLPan(1, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{0, 0, 0, 0}));
    PLX_IPLAllocDstBuffer32();
    PLX_IPLFreeSrcBuffer32();
    PLX_IPLPan(1, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{0, 0, 0, 0}));
}

}  // namespace
