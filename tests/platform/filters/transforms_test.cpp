// The transform engine: identities, fill outside, composition in one pass, premultiplied edges.
#include <cmath>
#include <limits>

#include "filter_fixture.h"
#include "platform/filters/transforms.h"

namespace filter_test {
namespace {

namespace pf = platform::filters;

// Alpha sits in the top byte and red in the lowest, followed by green and blue going up.
constexpr uint32_t kFill = 0xFF0000FFu;  // opaque red

TEST(Transforms, AmountZeroAndTheEmptyChainLeaveThePicture) {
    const Image source = samplePicture(37, 29, 4);
    // Every value is 90, so the map has no slope and moves nothing even at strength 50.
    Image map(37, 29, 1, 90);
    // Each entry adds maps that together send every pixel to itself, by a zero amount, a whole
    // wrap or two moves that cancel. An offset of 37 on a picture 37 wide reads x - 37, which
    // wraps back to x.
    const std::vector<std::pair<const char *, std::function<bool(pf::TransformChain &)>>> identities = {
        {"empty", [](pf::TransformChain &) { return true; }},
        {"lens 0", [](pf::TransformChain &c) { return c.addLens(0); }},
        {"pinch 0", [](pf::TransformChain &c) { return c.addPinch(0, 20, 18, 14); }},
        {"spin 0", [](pf::TransformChain &c) { return c.addSpin(0, 20, 18, 14); }},
        {"spin wave 0", [](pf::TransformChain &c) { return c.addSpinWave(0, 20, 18, 14, 5); }},
        {"ripple 0", [](pf::TransformChain &c) { return c.addRipple(0, 10, 0, 10, 0, pf::WaveShape::kSine); }},
        {"wave 0", [](pf::TransformChain &c) { return c.addWave(0, 10, 2); }},
        {"wow 0", [](pf::TransformChain &c) { return c.addWow(0); }},
        {"zig zag 0", [](pf::TransformChain &c) { return c.addZigZag(0, 5); }},
        {"offset 0", [](pf::TransformChain &c) { return c.addOffset(0, 0, false); }},
        {"random 0", [](pf::TransformChain &c) { return c.addRandom(0); }},
        {"marble 0", [](pf::TransformChain &c) { return c.addMarble(2, 10, 0); }},
        {"perlin 0", [](pf::TransformChain &c) { return c.addPerlinDisplacement(10, 0, 0); }},
        {"bump 0", [&](pf::TransformChain &c) { return c.addBumpMap(map.bytes.data(), 37, 29, 37, 0); }},
        {"flat bump", [&](pf::TransformChain &c) { return c.addBumpMap(map.bytes.data(), 37, 29, 37, 50); }},
        {"offset wraps a whole picture", [](pf::TransformChain &c) { return c.addOffset(37, -29, true); }},
        {"there and back",
         [](pf::TransformChain &c) { return c.addOffset(5, 3, false) && c.addOffset(-5, -3, false); }},
        {"quad onto its own rectangle",
         [](pf::TransformChain &c) {
             // The corners are the positions of the outermost pixels, 36 and 28, not the width and
             // height of 37 and 29.
             const double same[8] = {0, 0, 36, 0, 36, 28, 0, 28};
             return c.addQuadWarp(0, 0, 36, 28, same);
         }},
    };
    for (const auto &[name, add] : identities) {
        SCOPED_TRACE(name);
        pf::TransformChain chain;
        ASSERT_TRUE(add(chain));
        for (bool premultiplied : {false, true}) {
            // Filled with 7 beforehand, so a pixel that process skips does not pass for a correct
            // one.
            Image out(37, 29, 4, 7);
            ASSERT_TRUE(chain.process(source.cview(), out.view(), kFill, premultiplied));
            if (premultiplied) {
                EXPECT_TRUE(out == source);
            } else {
                // Straight input goes through premultiplied sampling: fully transparent pixels come
                // back as transparent black, every other pixel exactly.
                for (size_t i = 0; i < out.bytes.size(); i += 4) {
                    if (source.bytes[i + 3]) {
                        ASSERT_EQ(0, std::memcmp(&out.bytes[i], &source.bytes[i], 4)) << i / 4;
                    } else {
                        // Just the alpha is checked, because multiplying by an alpha of 0 has
                        // already lost the colour.
                        ASSERT_EQ(out.bytes[i + 3], 0);
                    }
                }
            }
        }
    }
}

TEST(Transforms, SpinOfAFullTurnMapsPixelsToThemselves) {
    const Image source = samplePicture(41, 41, 4, true);
    pf::TransformChain chain;
    // The radius is 18, so the rigid part reaches 13.5 pixels from the centre at (20, 20). The
    // loop below stays within 13 and leaves out the rim, where the turn fades.
    ASSERT_TRUE(chain.addSpin(360, 18, 20, 20));
    Image out(41, 41, 4);
    ASSERT_TRUE(chain.process(source.cview(), out.view(), kFill, true));
    // The inner three quarters turn rigidly, so a full turn brings each pixel back.
    for (int32_t y = 0; y < 41; ++y)
        for (int32_t x = 0; x < 41; ++x)
            if ((x - 20) * (x - 20) + (y - 20) * (y - 20) < 13 * 13) {
                // The match is byte for byte, so the tiny errors in the sine and cosine of a full
                // turn must not reach the pixels.
                ASSERT_EQ(0, std::memcmp(out.at(x, y), source.at(x, y), 4)) << x << "," << y;
            }
    double sx, sy;
    pf::TransformChain quarter;
    ASSERT_TRUE(quarter.addSpin(90, 100, 20, 20));
    // sourceOf answers for a target pixel where its colour is read from. (25, 20) lies 5 to the
    // right of the centre and reads (20, 15), 5 above it; the radius of 100 keeps it in the rigid
    // part.
    quarter.sourceOf(25, 20, 41, 41, sx, sy);  // a pixel right of the centre comes from above it
    EXPECT_NEAR(sx, 20, 1e-9);
    EXPECT_NEAR(sy, 15, 1e-9);
}

TEST(Transforms, FillColourOutsideAndWrapInside) {
    const Image source = samplePicture(20, 10, 4, true);
    pf::TransformChain shift;
    // A target pixel reads from its own position less the offset. (10, 5) reads (7, 3), while (1,
    // 5) falls off the left edge at x = -2 and (10, 1) off the top at y = -1, so both get the
    // fill.
    ASSERT_TRUE(shift.addOffset(3, 2, false));
    Image out(20, 10, 4);
    ASSERT_TRUE(shift.process(source.cview(), out.view(), kFill, false));
    const uint8_t red[4] = {255, 0, 0, 255};
    EXPECT_EQ(0, std::memcmp(out.at(1, 5), red, 4));
    EXPECT_EQ(0, std::memcmp(out.at(10, 1), red, 4));
    EXPECT_EQ(0, std::memcmp(out.at(10, 5), source.at(7, 3), 4));
    pf::TransformChain wrap;
    // Now (1, 0) reads (-2, -2), which wraps by the size of 20 x 10 to (18, 8).
    ASSERT_TRUE(wrap.addOffset(3, 2, true));
    ASSERT_TRUE(wrap.process(source.cview(), out.view(), kFill, false));
    EXPECT_EQ(0, std::memcmp(out.at(1, 0), source.at(18, 8), 4));
    // Half a pixel of wrap blends the two edge columns, not the fill.
    pf::TransformChain half;
    // Column 0 reads x = -0.5, halfway between column 19 and column 0. The + 1 in the expected
    // value rounds a half up.
    ASSERT_TRUE(half.addOffset(0.5, 0, true));
    ASSERT_TRUE(half.process(source.cview(), out.view(), kFill, false));
    EXPECT_EQ(out.at(0, 4)[1], uint8_t((source.at(19, 4)[1] + source.at(0, 4)[1] + 1) / 2));
    // A quad warp fills what lies outside the quadrilateral; the premultiplied fill is scaled.
    const double inset[8] = {5, 2, 15, 2, 15, 8, 5, 8};
    pf::TransformChain quad;
    ASSERT_TRUE(quad.addQuadWarp(0, 0, 19, 9, inset));
    // The picture is squeezed into columns 5 to 15 and rows 2 to 8, so (1, 1) lies outside and
    // (10, 5) inside. The fill is blue 255 at alpha 128, and the premultiplied target stores blue
    // as 255 x 128 / 255 = 128.
    ASSERT_TRUE(quad.process(source.cview(), out.view(), 0x80FF0000u, true));
    const uint8_t halfBlue[4] = {0, 0, 128, 128};
    EXPECT_EQ(0, std::memcmp(out.at(1, 1), halfBlue, 4));
    EXPECT_EQ(out.at(10, 5)[3], 255);
}

TEST(Transforms, ChainsResampleOnceAndEdgesDoNotDarken) {
    // Ten half-pixel moves there and back: composed into one map the picture comes back exactly;
    // resampled ten times it would be blurred.
    const Image source = samplePicture(30, 20, 4, true);
    pf::TransformChain chain;
    // 0.5 and 0.25 are exact in binary, so the ten moves add up to exactly zero and no rounding is
    // left over.
    for (int32_t i = 0; i < 5; ++i) ASSERT_TRUE(chain.addOffset(0.5, 0.25, false));
    for (int32_t i = 0; i < 5; ++i) ASSERT_TRUE(chain.addOffset(-0.5, -0.25, false));
    // Moves that cancel still count; the chain keeps each one that was added.
    EXPECT_EQ(chain.size(), 10u);
    Image out(30, 20, 4);
    ASSERT_TRUE(chain.process(source.cview(), out.view(), kFill, true));
    // Midway the positions are 2.5 pixels off and some lie outside the picture. The border comes
    // back whole because the fill is decided by the final position alone.
    EXPECT_TRUE(out == source);
    // Opaque red beside transparent black: a half-pixel move keeps the red pure at the edge.
    Image edge(8, 2, 4);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) edge.at(x, y)[0] = 255, edge.at(x, y)[3] = 255;
    pf::TransformChain move;
    ASSERT_TRUE(move.addOffset(0.5, 0, false));
    Image moved(8, 2, 4);
    // Column 4 reads x = 3.5, half opaque red and half clear. Alpha becomes 127.5, rounded to 128,
    // and dividing the premultiplied red by it gives back 255; averaging the straight colours
    // would give a dark 128.
    ASSERT_TRUE(move.process(edge.cview(), moved.view(), 0, false));
    EXPECT_EQ(moved.at(4, 0)[0], 255);
    EXPECT_EQ(moved.at(4, 0)[3], 128);
    // Clearing empties the chain.
    chain.clear();
    EXPECT_EQ(chain.size(), 0u);
}

TEST(Transforms, BadControlsAreRefusedAndAddNothing) {
    pf::TransformChain c;
    const double nan = std::nan("");
    // The first and third corners coincide, and so do the second and fourth, so the shape
    // collapses to a line with no area and cannot be mapped back to the rectangle.
    const double folded[8] = {0, 0, 10, 10, 0, 0, 10, 10};
    EXPECT_FALSE(c.addLens(150));
    EXPECT_FALSE(c.addLens(nan));
    EXPECT_FALSE(c.addElliptical(0, 5, 0));
    EXPECT_FALSE(c.addPinch(2, 10, 0, 0));
    EXPECT_FALSE(c.addRipple(3, 0, 3, 5, 0, pf::WaveShape::kSine));
    EXPECT_FALSE(c.addRipple(3, 4, 3, 5, 0, pf::WaveShape(9)));
    EXPECT_FALSE(c.addWave(3, -1, 0));
    EXPECT_FALSE(c.addWave(3, 10, 3));
    EXPECT_FALSE(c.addSpin(std::numeric_limits<double>::infinity(), 10, 0, 0));
    EXPECT_FALSE(c.addRandom(-1));
    EXPECT_FALSE(c.addMarble(1, 0, 5));
    EXPECT_FALSE(c.addBumpMap(nullptr, 10, 10, 10, 1));
    EXPECT_FALSE(c.addQuadWarp(0, 0, 10, 10, folded));
    EXPECT_FALSE(c.addQuadWarp(0, 0, 0, 10, folded));
    // A refused control must leave no half-added map behind, so the chain is still empty for the
    // calls below.
    EXPECT_EQ(c.size(), 0u);
    Image a(8, 8, 4), b(8, 8, 4), rgb(8, 8, 3), small(4, 8, 4);
    // An empty chain is valid, as the identity test shows, so these refusals come from the
    // pictures and not from the chain.
    EXPECT_FALSE(c.process(a.cview(), a.view(), 0, true));  // the target may not be the source
    EXPECT_FALSE(c.process(rgb.cview(), rgb.view(), 0, true));
    EXPECT_FALSE(c.process(a.cview(), small.view(), 0, true));
    EXPECT_FALSE(c.process(ConstPicture(nullptr, 8, 8, 32, 4), b.view(), 0, true));
    // A refused call must leave its target untouched.
    EXPECT_TRUE(b == Image(8, 8, 4));
}

}  // namespace
}  // namespace filter_test
