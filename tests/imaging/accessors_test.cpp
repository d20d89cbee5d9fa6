// The pixel accessors of the filter block: read and write sides, clamps and bounds.
#include <gtest/gtest.h>

#include "canvas_fixture.h"
#include "filter_support.h"

namespace {

using namespace ownfilters;

// Source and destination hold different colours, so a value read back shows which buffer it came
// from. p keeps raw pointers into these two pictures, so a copied Block would still point at the
// original's bytes. The stride of 8 is two pixels of four bytes, with no padding.
struct Block {
    Picture source{2, 2, {10, 20, 30, 40}}, destination{2, 2, {50, 60, 70, 80}};
    FilterParams p;
    Block() {
        p.src = source.bytes.data(), p.dst = destination.bytes.data();
        p.width = 2, p.height = 2, p.stride = 8;
    }
};

TEST(Accessors, ReadsFollowSingleBufferWritesGoToTheDestination) {
    Block b;
    EXPECT_EQ(getRGBA(b.p, 1, 1).r, 10);
    // From here reads come from the destination (50), while writes go there in either mode.
    b.p.singleBuffer = 1;
    EXPECT_EQ(getRGBA(b.p, 1, 1).r, 50);
    setRGBA(b.p, 0, 0, 1, 2, 3, 4);
    EXPECT_EQ(b.destination.at(0, 0), (Px{1, 2, 3, 4}));
    EXPECT_EQ(b.source.at(0, 0), (Px{10, 20, 30, 40}));
}

TEST(Accessors, OutsideReadsZeroAndWritesNothing) {
    Block b;
    const Rgba outside = getRGBA(b.p, -1, 0);
    EXPECT_EQ(outside.r + outside.g + outside.b + outside.a, 0);
    EXPECT_EQ(getAlpha(b.p, 2, 0), 0);
    const Picture before = b.destination;
    // Column 2 is the first one past the right edge. Without a bounds check its offset, byte 8,
    // would be pixel (0, 1), so the comparison with the copy would show the stray write.
    setRGBA(b.p, 2, 0, 1, 1, 1, 1);
    setValue(b.p, 0, -1, 1, 1, 1, 1);
    setHSL(b.p, 5, 5, 0, 0, 0);
    EXPECT_EQ(b.destination, before);
    const HslValue black = getHSL(b.p, 9, 9);
    EXPECT_EQ(black.l, 0.0);
}

TEST(Accessors, ClampsAndTruncations) {
    Block b;
    setRGBA(b.p, 0, 0, -5, 300, 128, 255);
    EXPECT_EQ(b.destination.at(0, 0), (Px{0, 255, 128, 255}));
    // Values are clamped to 0..1, then scaled by 255 and truncated: 0.5 gives 127.5 and so 127,
    // 0.999 gives 254.7 and so 254. Rounding would give 128 and 255.
    setValue(b.p, 1, 0, -0.5, 1.5, 0.5, 0.999);
    EXPECT_EQ(b.destination.at(1, 0), (Px{0, 255, 127, 254}));
    const Value v = getValue(b.p, 0, 1);
    EXPECT_DOUBLE_EQ(v.r, 10 / 255.0);
    setHSL(b.p, 0, 1, 400, 2, 0.5);  // hue to 359, saturation to 1
    const Px hsl = b.destination.at(0, 1);
    EXPECT_EQ(hsl[0], 255);
    EXPECT_EQ(hsl[3], 80);  // alpha unchanged
    setLab(b.p, 1, 1, 100, 0, 0);  // white, within the conversion's truncation
    for (int c = 0; c < 3; ++c) EXPECT_GE(b.destination.at(1, 1)[size_t(c)], 254);
    EXPECT_EQ(b.destination.at(1, 1)[3], 80);
}

class AccessorCanvas : public CanvasTest {};

TEST_F(AccessorCanvas, SetMaskAndFlush) {
    makeCanvas(2, 2);
    // Truncated as well: 0.5 x 65535 = 32767.5 is stored as 32767.
    setMask(1, 0, 0.5);
    EXPECT_EQ(maskPlane().levels[1], 32767);
    setMask(5, 0, 0.0);  // outside the plane: nothing
    setMask(0, 0, 2.0);
    EXPECT_EQ(maskPlane().levels[0], 65535);
    maskPlane().levels[1] = 65535;
    Block b;
    flush(b.p);
    EXPECT_EQ(pixel(2, 1, 1), (Pixel64{widen8(50), widen8(60), widen8(70), widen8(80)}));
    // The two pictures started out different, so equality here means flush also copied the
    // destination over the source.
    EXPECT_EQ(b.source, b.destination);
    // A picture of another size never reaches the layer.
    Picture small(1, 1, {1, 1, 1, 1});
    FilterParams p;
    p.src = small.bytes.data(), p.dst = small.bytes.data(), p.width = 1, p.height = 1, p.stride = 4;
    flush(p);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{widen8(50), widen8(60), widen8(70), widen8(80)}));
}

}  // namespace
