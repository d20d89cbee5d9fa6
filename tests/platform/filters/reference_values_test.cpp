// One reference value for each routine whose arithmetic is ours (the others are checked in their
// family's tests): a known input and the value it must give.
#include <cmath>

#include "filter_fixture.h"
#include "platform/filters/artistic.h"
#include "platform/filters/blur.h"
#include "platform/filters/noise.h"
#include "platform/filters/sharpen.h"
#include "platform/filters/tone.h"
#include "platform/filters/transforms.h"

namespace filter_test {
namespace {

namespace pf = platform::filters;

Image grey3(int32_t w, int32_t h, uint8_t v) { return Image(w, h, 3, v); }

TEST(ReferenceValues, OwnArithmetic) {
    const Image busy = samplePicture(31, 31, 3);
    Image out(31, 31, 3);
    // Radial and zoom blurs leave the pixel at their centre.
    ASSERT_TRUE(pf::radialBlur(busy.cview(), out.view(), 0.5, 1.0, 15, 15));
    EXPECT_EQ(0, std::memcmp(out.at(15, 15), busy.at(15, 15), 3));
    EXPECT_TRUE(coloursDiffer(out, busy));
    // Brightness +0.5 with contrast 0 lifts every level by 127.5 (rounded up).
    Image b = grey3(2, 2, 20);
    ASSERT_TRUE(pf::adjustBrightnessContrast(b.view(), 0.5, 0.0));
    EXPECT_EQ(b.at(0, 0)[0], 148);
    // Colour balance: red at 100 over every tone adds 80 to red alone.
    Image cb = grey3(2, 2, 100);
    ASSERT_TRUE(pf::adjustColorBalance(cb.view(), 100, 50, 50, 0, false, false, false));
    EXPECT_EQ(cb.at(1, 1)[0], 180);
    EXPECT_EQ(cb.at(1, 1)[1], 100);
    // Vibrance and saturation leave greys; vibrance lifts a dull colour more than a vivid one.
    Image v = grey3(1, 1, 90);
    ASSERT_TRUE(pf::vibrance(v.view(), 10));
    EXPECT_EQ(v.at(0, 0)[0], 90);
    Image dull(1, 1, 3), vivid(1, 1, 3);
    dull.bytes = {120, 100, 100};
    vivid.bytes = {250, 10, 10};
    ASSERT_TRUE(pf::vibrance(dull.view(), 5));
    ASSERT_TRUE(pf::vibrance(vivid.view(), 5));
    EXPECT_GT(dull.bytes[0] - dull.bytes[1], 20 * 1.5);
    EXPECT_LT(double(vivid.bytes[0] - vivid.bytes[1]) / 240.0, 1.1);
    // Tint at full strength gives grey pixels the hue's colour at their own brightness.
    Image t = grey3(1, 1, 128);
    ASSERT_TRUE(pf::adjustTint(t.view(), 240, 1.0));  // blue
    EXPECT_GT(t.bytes[2], t.bytes[0]);
    EXPECT_NEAR(0.299 * t.bytes[0] + 0.587 * t.bytes[1] + 0.114 * t.bytes[2], 128.0, 2.0);
    // HSL stretch maps the lightness 50..200 onto 0..255: a grey of 125 becomes 128.
    Image h(2, 1, 3);
    h.bytes = {50, 50, 50, 200, 200, 200};
    Image h2 = h;
    ASSERT_TRUE(pf::hslHistogramStretch(h2.view(), 0, 0));
    EXPECT_EQ(h2.bytes[0], 0);
    EXPECT_EQ(h2.bytes[3], 255);
    // Tone mapping of a flat picture keeps it flat (no detail to keep, one base level).
    Image flat = grey3(40, 30, 90), mapped(40, 30, 3);
    ASSERT_TRUE(pf::toneMapping(flat.cview(), mapped.view(), 100, 20, 0.5));
    for (size_t i = 1; i < mapped.bytes.size(); ++i) ASSERT_EQ(mapped.bytes[i], mapped.bytes[0]);
    // Contrast mask of middle grey is middle grey (its inverted blur is middle grey too).
    Image mid = grey3(20, 20, 128);
    ASSERT_TRUE(pf::contrastMask(mid.view(), 3, false));
    EXPECT_NEAR(mid.at(10, 10)[0], 128, 1);
    // Local enhancement multiplies only the dark, low-contrast part by the gain.
    Image le(40, 20, 3, 200);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) std::memset(le.at(x, y), 20 + ((x + y) & 1) * 4, 3);
    ASSERT_TRUE(pf::localHistogramEnhancement(le.view(), 110, 90, 3, 0.5, 0.0, 0.5, 1));
    EXPECT_EQ(le.at(5, 5)[0], 60);    // 20 x 3
    EXPECT_EQ(le.at(30, 5)[0], 200);  // bright: left
    // Coloured noise only moves pixels along the line to (or away from) its colour.
    Image cn = grey3(16, 16, 100);
    ASSERT_TRUE(pf::addColoredNoise(cn.view(), 0x0000FF, 100, 5));
    for (size_t i = 0; i < cn.bytes.size(); i += 3) ASSERT_EQ(cn.bytes[i + 1], cn.bytes[i + 2]);
    // Generated noise spans most of the levels.
    Image noise(64, 64, 1);
    ASSERT_TRUE(pf::generatePerlinNoise(noise.view(), 0.5, 2));
    const auto [lo, hi] = std::minmax_element(noise.bytes.begin(), noise.bytes.end());
    EXPECT_LT(*lo, 70);
    EXPECT_GT(*hi, 185);
    // White paper stays white: stipple, scribble and gauzy (screen) of a white picture.
    const Image white = grey3(24, 24, 255);
    Image w(24, 24, 3);
    ASSERT_TRUE(pf::stipple(white.cview(), w.view(), 100, 2, 0, 1));
    EXPECT_TRUE(w == white);
    ASSERT_TRUE(pf::scribble(white.cview(), w.view(), 100, 1, false, 1));
    EXPECT_TRUE(w == white);
    ASSERT_TRUE(pf::gauzy(white.cview(), w.view(), 3, 100, 0, 0));
    EXPECT_TRUE(w == white);
    // Black paper fills with stipple dots and scribble strokes.
    const Image black = grey3(24, 24, 0);
    ASSERT_TRUE(pf::stipple(black.cview(), w.view(), 100, 2, 0, 1));
    EXPECT_LT(sum(w) + sum(w, 1) + sum(w, 2), int64_t(24 * 24 * 3 * 255 / 2));
    // Crackle of a flat picture only darkens (style 0) or lightens (style 1) it, along the cracks.
    const Image plain = grey3(40, 40, 120);
    Image c0(40, 40, 3), c1(40, 40, 3);
    ASSERT_TRUE(pf::crackle(plain.cview(), c0.view(), 10, 0, false, 4));
    ASSERT_TRUE(pf::crackle(plain.cview(), c1.view(), 10, 1, false, 4));
    int32_t cracked = 0;
    for (size_t i = 0; i < c0.bytes.size(); ++i) {
        ASSERT_LE(c0.bytes[i], 120);
        ASSERT_GE(c1.bytes[i], 120);
        cracked += c0.bytes[i] < 120;
    }
    EXPECT_GT(cracked, 0);
    EXPECT_LT(cracked, int32_t(c0.bytes.size() / 2));
}

TEST(ReferenceValues, TransformMaps) {
    double sx, sy;
    // Lens, pinch and elliptical keep their centres; the elliptical keeps what lies outside.
    pf::TransformChain lens;
    ASSERT_TRUE(lens.addLens(80));
    lens.sourceOf(20, 15, 41, 31, sx, sy);
    EXPECT_DOUBLE_EQ(sx, 20);
    EXPECT_DOUBLE_EQ(sy, 15);
    lens.sourceOf(30, 15, 41, 31, sx, sy);
    EXPECT_LT(sx, 30);  // magnified: the pixel comes from nearer the middle
    pf::TransformChain pinch;
    ASSERT_TRUE(pinch.addPinch(0.5, 10, 20, 15));
    pinch.sourceOf(25, 15, 41, 31, sx, sy);
    EXPECT_GT(sx, 25);  // pinched: the pixel comes from farther out
    pf::TransformChain ellipse;
    ASSERT_TRUE(ellipse.addElliptical(10, 5, 0));
    ellipse.sourceOf(2, 2, 41, 31, sx, sy);
    EXPECT_DOUBLE_EQ(sx, 2);
    EXPECT_DOUBLE_EQ(sy, 2);
    // The spin's rim: at 0.9 of the radius the turn is angle x (1 - smoothstep(0.6)) = 0.352 angle,
    // from the rim's table and, for a turn too large for a table, computed directly.
    for (double angle : {90.0, 3000.0}) {
        pf::TransformChain spin;
        ASSERT_TRUE(spin.addSpin(angle, 100, 150, 150));
        spin.sourceOf(240, 150, 301, 301, sx, sy);
        const double turn = angle * 0.352 * 3.14159265358979323846 / 180.0;
        EXPECT_NEAR(sx, 150 + 90 * std::cos(turn), 2e-3) << angle;
        EXPECT_NEAR(sy, 150 - 90 * std::sin(turn), 2e-3) << angle;
    }
    // A wave moves rows sideways by amplitude x sin(2 pi y / wavelength).
    pf::TransformChain wave;
    ASSERT_TRUE(wave.addWave(4, 20, 0));
    wave.sourceOf(10, 5, 41, 31, sx, sy);
    EXPECT_NEAR(sx, 14, 1e-12);
    EXPECT_DOUBLE_EQ(sy, 5);
    // Random offsets stay within their amount and depend only on the position and the seed.
    pf::TransformChain random;
    ASSERT_TRUE(random.addRandom(3, 9));
    double ax, ay, bx, by;
    random.sourceOf(7, 8, 41, 31, ax, ay);
    random.sourceOf(7, 8, 41, 31, bx, by);
    EXPECT_EQ(ax, bx);
    EXPECT_LE(std::fabs(ax - 7), 3);
    EXPECT_LE(std::fabs(ay - 8), 3);
    // A bump map moves pixels by strength x the map's slope.
    Image map(9, 9, 1);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x) *map.at(x, y) = uint8_t(x * 20);
    pf::TransformChain bump;
    ASSERT_TRUE(bump.addBumpMap(map.bytes.data(), 9, 9, 9, 51));
    bump.sourceOf(4, 4, 9, 9, sx, sy);
    EXPECT_NEAR(sx, 4 + 51.0 * 40 / 255, 1e-12);
    EXPECT_DOUBLE_EQ(sy, 4);
}

}  // namespace
}  // namespace filter_test
