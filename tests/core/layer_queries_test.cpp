/*
 * Checks the read-only questions asked of a layer: the box its data occupies, whether it has
 * transparency, and whether it is one colour. Tests paint single pixels at known places, so each
 * expected answer follows from a few coordinates. The last test repeats the queries on a layer
 * smaller than the canvas.
 */
#include "canvas_fixture.h"

namespace {
using LayerQueries = CanvasTest;

// The -9 defaults are values no scan yields, so a result that still equals Extent{} proves the
// call wrote nothing.
struct Extent {
    int32_t left = -9, top = -9, right = -9, bottom = -9;
    bool operator==(const Extent &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Extent &e) {
    return out << e.left << "," << e.top << ".." << e.right << "," << e.bottom;
}
Extent extentOf(int32_t slot, bool ex = false) {
    Extent e;
    (ex ? PLX_FindDataExtentsLayerEX : PLX_FindDataExtentsLayer)(slot, &e.left, &e.top, &e.right, &e.bottom);
    return e;
}

TEST_F(LayerQueries, DataExtentsAreInclusive) {
    makeCanvas(12, 10);
    // The box starts inverted, minimum at the canvas size and maximum at 0, and stays so when no
    // pixel counts.
    EXPECT_EQ(extentOf(2), (Extent{12, 10, 0, 0}));  // nothing painted
    pixel(2, 5, 7).a = 1;
    EXPECT_EQ(extentOf(2), (Extent{5, 7, 5, 7}));
    pixel(2, 11, 0).a = 65535;
    EXPECT_EQ(extentOf(2), (Extent{5, 0, 11, 7}));
    EXPECT_EQ(extentOf(40), Extent{});  // empty slot: outputs untouched
    PLX_FindDataExtentsLayer(2, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(LayerQueries, ExtentsExCompareWithTheTopLeftPixel) {
    makeCanvas(12, 10);
    EXPECT_EQ(extentOf(1, true), (Extent{12, 10, 0, 0}));  // uniform white
    pixel(1, 3, 4).g = 0;
    pixel(1, 8, 2).a = 65534;
    // Left and bottom come from pixel (3, 4), top and right from (8, 2). One changed channel, even
    // alpha off by one, is enough.
    EXPECT_EQ(extentOf(1, true), (Extent{3, 2, 8, 4}));
    // A transparent top-left pixel means the plain alpha extent.
    pixel(2, 0, 0) = {1, 2, 3, 0};
    pixel(2, 6, 6).a = 5;
    EXPECT_EQ(extentOf(2, true), (Extent{6, 6, 6, 6}));
}

TEST_F(LayerQueries, TransparencyThresholdIs65280) {
    makeCanvas(4, 3);
    fill(2, {0, 0, 0, 65279});
    EXPECT_EQ(PLX_IsLayerTransparent(2), 1);
    // One pixel below 65280 makes the whole layer count as transparent.
    fill(2, {0, 0, 0, 65280});
    EXPECT_EQ(PLX_IsLayerTransparent(2), 0);
    pixel(2, 3, 2).a = 0;
    EXPECT_EQ(PLX_IsLayerTransparent(2), 1);
    EXPECT_EQ(PLX_IsLayerTransparent(1), 0);
    PLX_CreateImage(nullptr, 4, 0, 8, 0);
    ASSERT_EQ(PLX_CreateLayer(2, 4, 0), 1);
    EXPECT_EQ(PLX_IsLayerTransparent(2), 0);  // no rows: nothing transparent
}

TEST_F(LayerQueries, SingleColourComparesAllFourChannels) {
    makeCanvas(4, 3);
    EXPECT_EQ(PLX_IsSingleColor(1), 1);
    EXPECT_EQ(PLX_IsSingleColor(2), 1);
    pixel(1, 3, 2).a = 65534;
    EXPECT_EQ(PLX_IsSingleColor(1), 0);
}

TEST_F(LayerQueries, ALayerSmallerThanTheCanvasIsReadOnlyWhereItExists) {
    makeCanvas(16, 16);
    ASSERT_EQ(PLX_CreateLayer(5, 3, 2), 1);
    pixel(5, 2, 1).a = 9;
    EXPECT_EQ(extentOf(5), (Extent{2, 1, 2, 1}));
    EXPECT_EQ(PLX_IsLayerTransparent(5), 1);
    EXPECT_EQ(PLX_IsSingleColor(5), 0);
    PLX_SetLayer(5);
    PLX_SetColorAlpha(1, 2, 3);
    EXPECT_EQ(pixel(5, 0, 0), (Pixel64{257, 514, 771, 0}));
    // The result is the canvas width, 16, and not the layer's 3.
    EXPECT_EQ(PLX_CreateTexture(5), 16);
}
}  // namespace
