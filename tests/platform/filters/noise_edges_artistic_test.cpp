// Noise, edges and the artistic routines: seeds, alpha, identities and reference values.
#include <cmath>

#include "filter_fixture.h"
#include "platform/filters/artistic.h"
#include "platform/filters/edges.h"
#include "platform/filters/noise.h"

namespace filter_test {
namespace {

namespace pf = platform::filters;

TEST(Noise, SeededRoutinesRepeatForTheirSeedAndDifferForAnother) {
    struct Case {
        const char *name;
        int32_t channels;
        std::function<bool(const Picture &, uint32_t)> run;
    };
    const std::vector<Case> cases = {
        {"gaussian", 4, [](auto p, uint32_t s) { return pf::addNoise(p, pf::NoiseKind::kGaussian, 3000, false, s); }},
        {"negative exponential", 4,
         [](auto p, uint32_t s) { return pf::addNoise(p, pf::NoiseKind::kNegativeExponential, 3000, true, s); }},
        {"rayleigh", 3, [](auto p, uint32_t s) { return pf::addNoise(p, pf::NoiseKind::kRayleigh, 3000, false, s); }},
        {"uniform", 1, [](auto p, uint32_t s) { return pf::addNoise(p, pf::NoiseKind::kUniform, 3000, false, s); }},
        {"coloured", 4, [](auto p, uint32_t s) { return pf::addColoredNoise(p, 0x00FF00, 50, s); }},
        {"hugo", 1, [](auto p, uint32_t s) { return pf::generateHugoNoise(p, 5, 2.5, 0.6, s); }},
        {"perlin", 1, [](auto p, uint32_t s) { return pf::generatePerlinNoise(p, 0.5, s); }},
        {"stipple", 4, [](auto p, uint32_t s) { return pf::stipple(ConstPicture(p), p, 80, 0, 0, s); }},
        {"crackle", 4, [](auto p, uint32_t s) { return pf::crackle(ConstPicture(p), p, 10, 0, true, s); }},
        {"scribble", 4, [](auto p, uint32_t s) { return pf::scribble(ConstPicture(p), p, 90, 2, false, s); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Image source = samplePicture(40, 32, c.channels);
        Image a = source, b = source, other = source;
        ASSERT_TRUE(c.run(a.view(), 17));
        ASSERT_TRUE(c.run(b.view(), 17));
        ASSERT_TRUE(c.run(other.view(), 18));
        EXPECT_TRUE(a == b);
        EXPECT_FALSE(a == other);
        EXPECT_TRUE(a.bytes != source.bytes);
        if (c.channels == 4) {
            EXPECT_TRUE(alphaEqual(a, source));
        }
    }
}

TEST(Noise, GaussianNoiseHasTheStatedSpreadAndKeepsTheMean) {
    Image img(128, 128, 1, 128);
    ASSERT_TRUE(pf::addNoise(img.view(), pf::NoiseKind::kGaussian, 200.0 * 10, false, 3));  // 10 levels
    double mean = 0, square = 0;
    for (uint8_t v : img.bytes) mean += v;
    mean /= double(img.bytes.size());
    for (uint8_t v : img.bytes) square += (v - mean) * (v - mean);
    EXPECT_NEAR(mean, 128.0, 1.0);
    EXPECT_NEAR(std::sqrt(square / double(img.bytes.size())), 10.0, 1.0);
    Image same(8, 8, 3, 77);
    ASSERT_TRUE(pf::addNoise(same.view(), pf::NoiseKind::kUniform, 0, false, 3));
    EXPECT_TRUE(same == Image(8, 8, 3, 77));
}

TEST(Noise, CleanUpRoutines) {
    // A lone speck goes; a smooth ramp stays.
    Image ramp(16, 16, 3);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) std::memset(ramp.at(x, y), x * 4 + 40, 3);
    Image speck = ramp;
    std::memset(speck.at(8, 8), 255, 3);
    Image out(16, 16, 3);
    ASSERT_TRUE(pf::despeckle(speck.cview(), out.view()));
    EXPECT_TRUE(out == ramp);
    ASSERT_TRUE(pf::dustAndScratches(speck.cview(), out.view(), 2, 30, 1.0));
    EXPECT_EQ(out.at(8, 8)[0], ramp.at(8, 8)[0]);
    ASSERT_TRUE(pf::dustAndScratches(speck.cview(), out.view(), 2, 30, 0.0));
    EXPECT_TRUE(out == speck);
    // Deinterlacing rebuilds one field from the other.
    Image lines(4, 5, 1);
    for (int32_t y = 0; y < 5; ++y) std::memset(lines.at(0, y), y % 2 ? 200 : 10, 4);
    Image odd = lines;
    ASSERT_TRUE(pf::deinterlace(odd.view(), false));
    for (int32_t y = 0; y < 5; ++y) EXPECT_EQ(*odd.at(2, y), 10) << y;
    ASSERT_TRUE(pf::deinterlace(lines.view(), true));
    EXPECT_EQ(*lines.at(0, 0), 200);
    EXPECT_EQ(*lines.at(0, 2), 200);
    EXPECT_EQ(*lines.at(0, 4), 200);
}

TEST(Edges, ReferenceCases) {
    // Canny finds the rim of a square and nothing else.
    Image square(30, 30, 1);
    for (int32_t y = 10; y < 20; ++y) std::memset(square.at(10, y), 200, 10);
    Image edges(30, 30, 1);
    ASSERT_TRUE(pf::cannyEdges(square.cview(), edges.view(), 50, 150, 0));
    EXPECT_GT(sum(edges), 0);
    EXPECT_EQ(*edges.at(15, 15), 0);
    EXPECT_EQ(*edges.at(3, 3), 0);
    Image swapped(30, 30, 1);
    ASSERT_TRUE(pf::cannyEdges(square.cview(), swapped.view(), 150, 50, 0));
    EXPECT_TRUE(swapped == edges);
    // Emboss of flat ground is middle grey; depth 0 is flat.
    Image flat(10, 10, 3, 90), embossed(10, 10, 3);
    ASSERT_TRUE(pf::emboss(flat.cview(), embossed.view(), 135, 45, 80));
    EXPECT_TRUE(embossed == Image(10, 10, 3, 128));
    Image greySquare(30, 30, 3);
    ASSERT_TRUE(pf::emboss(square.cview(), greySquare.view(), 0, 45, 80));
    EXPECT_GT(greySquare.at(19, 15)[0], 128);  // lit from the right: the right rim faces the light
    EXPECT_LT(greySquare.at(10, 15)[0], 128);
    // A bevel changes only the frame.
    const Image busy = samplePicture(30, 24, 4);
    Image bevel = busy;
    ASSERT_TRUE(pf::shadeBevelEdge(bevel.view(), 4, 135, 80, 80, 20, 80, false));
    EXPECT_TRUE(alphaEqual(bevel, busy));
    for (int32_t y = 4; y < 20; ++y)
        for (int32_t x = 4; x < 26; ++x) ASSERT_EQ(0, std::memcmp(bevel.at(x, y), busy.at(x, y), 4)) << x << "," << y;
    EXPECT_NE(0, std::memcmp(bevel.at(1, 12), busy.at(1, 12), 3));
    // Raised and lit from the top left: the top and left sides light up, the others darken;
    // sunken turns that round.
    for (bool sunken : {false, true}) {
        Image grey(30, 24, 3, 120);
        ASSERT_TRUE(pf::shadeBevelEdge(grey.view(), 4, 135, 80, 80, 0, 80, sunken));
        EXPECT_EQ(grey.at(1, 12)[0] > 120, !sunken);
        EXPECT_EQ(grey.at(15, 1)[0] > 120, !sunken);
        EXPECT_EQ(grey.at(28, 12)[0] < 120, !sunken);
        EXPECT_EQ(grey.at(15, 22)[0] < 120, !sunken);
        EXPECT_EQ(grey.at(15, 12)[0], 120);
    }
    // Emboss by a flat texture leaves the colour.
    Image texture(30, 24, 1, 70), textured = busy;
    ASSERT_TRUE(pf::embossByTexture(textured.view(), texture.cview(), 135, 45, 100));
    EXPECT_TRUE(textured == busy);
}

TEST(Artistic, AlphaKeptAndReferenceValues) {
    const Image busy = samplePicture(32, 26, 4);
    const std::vector<std::pair<const char *, Routine>> routines = {
        {"oil", [](auto s, auto t) { return pf::oilPaint(s, t, 2, 16); }},
        {"stipple", [](auto s, auto t) { return pf::stipple(s, t, 60, 1, 1, 3); }},
        {"halftone", inPlace([](auto p) { return pf::halftone(p, 5, false); })},
        {"crackle", [](auto s, auto t) { return pf::crackle(s, t, 8, 1, false, 2); }},
        {"gauzy", [](auto s, auto t) { return pf::gauzy(s, t, 3, 70, 0, 1); }},
        {"scribble", [](auto s, auto t) { return pf::scribble(s, t, 70, 0, false, 2); }},
        {"inner glow", inPlace([](auto p) { return pf::innerGlow(p, 4, 100, 255, 255, 255, false); })},
    };
    for (const auto &[name, run] : routines) {
        SCOPED_TRACE(name);
        Image out(32, 26, 4);
        ASSERT_TRUE(run(busy.cview(), out.view()));
        EXPECT_TRUE(alphaEqual(out, busy));
        EXPECT_TRUE(coloursDiffer(out, busy));
    }
    // Mosaic: a 2 x 2 cell of 0, 10, 20, 30 becomes 15; cell 1 leaves the picture.
    Image cell(2, 2, 1);
    cell.bytes = {0, 10, 20, 30};
    Image one = cell;
    ASSERT_TRUE(pf::mosaic(one.view(), 1));
    EXPECT_TRUE(one == cell);
    ASSERT_TRUE(pf::mosaic(cell.view(), 2));
    EXPECT_EQ(cell.bytes, (std::vector<uint8_t>{15, 15, 15, 15}));
    // Oil paint of a flat colour is that colour; white stays white under a halftone.
    Image flat(12, 12, 3, 140), oiled(12, 12, 3);
    ASSERT_TRUE(pf::oilPaint(flat.cview(), oiled.view(), 3, 8));
    EXPECT_TRUE(oiled == flat);
    Image white(12, 12, 3, 255);
    ASSERT_TRUE(pf::halftone(white.view(), 4, true));
    EXPECT_TRUE(white == Image(12, 12, 3, 255));
    // Fingerprint: on flat ground about `width` percent of the pixels are ridge ink.
    for (double width : {25.0, 60.0}) {
        Image flatGrey(96, 96, 1, 100), prints(96, 96, 1);
        ASSERT_TRUE(pf::fingerprint(flatGrey.cview(), prints.view(), 8, width, false));
        double ink = 0;
        for (uint8_t v : prints.bytes) ink += (255 - v) / 255.0;
        EXPECT_NEAR(ink / double(prints.bytes.size()), width / 100.0, 0.08) << width;
    }
}

TEST(Artistic, GlowsTouchOnlyWhereTheyShould) {
    // An opaque picture has no outside for an outer glow; a transparent one no inside for an inner.
    Image opaque = samplePicture(20, 16, 4, true);
    const Image before = opaque;
    ASSERT_TRUE(pf::outerGlow(opaque.view(), 5, 100, 255, 0, 0, true));
    EXPECT_TRUE(opaque == before);
    Image clear(20, 16, 4);
    ASSERT_TRUE(pf::innerGlow(clear.view(), 5, 100, 255, 0, 0, true));
    EXPECT_TRUE(clear == Image(20, 16, 4));
    // An opaque square on clear ground: the outer glow colours the ground around it, fading away.
    Image shape(30, 30, 4);
    for (int32_t y = 10; y < 20; ++y)
        for (int32_t x = 10; x < 20; ++x) shape.at(x, y)[0] = 0, shape.at(x, y)[3] = 255;
    Image glow = shape;
    ASSERT_TRUE(pf::outerGlow(glow.view(), 6, 100, 0, 0, 255, false));
    EXPECT_EQ(0, std::memcmp(glow.at(15, 15), shape.at(15, 15), 4));
    EXPECT_GT(glow.at(8, 15)[3], glow.at(5, 15)[3]);
    EXPECT_EQ(glow.at(8, 15)[2], 255);
    EXPECT_EQ(glow.at(1, 1)[3], 0);
    // Opacity 0 leaves either glow.
    Image same = shape;
    ASSERT_TRUE(pf::innerGlow(same.view(), 6, 0, 0, 0, 255, false));
    ASSERT_TRUE(pf::outerGlow(same.view(), 6, 0, 0, 0, 255, false));
    EXPECT_TRUE(same == shape);
}

}  // namespace
}  // namespace filter_test
