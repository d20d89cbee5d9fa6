/*
 * Checks the conversions between RGB bytes and HSV, HSL, XYZ, Lab and CMYK, with HSL also in
 * single precision. Tables pin values that can be worked out by hand, including greys, ties and
 * out-of-range input, and round trips then sweep a grid of colours. Conversions back to bytes
 * truncate instead of rounding, which is why the sweeps allow a difference of one step per
 * channel. The tests share helpers but no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/colour_space.h"

namespace {
using namespace colour;

// For results whose expected value is a simple fraction, leaving room only for rounding in double
// arithmetic.
constexpr double kTight = 1e-9;

// Holds plain integers, so a case can be passed to the converters directly and prints as numbers.
struct RgbCase {
    int32_t r, g, b;
};
std::ostream &operator<<(std::ostream &out, const RgbCase &c) { return out << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

bool sameRgb(const Rgb8 &a, const Rgb8 &b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
// The bytes are promoted to int before subtracting, so the difference may be negative without
// wrapping: 254 against 255 gives 1.
int32_t largestChannelError(const Rgb8 &a, const RgbCase &b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// ---- RGB to HSV ----------------------------------------------------------------------------------

TEST(RgbToHsv, TableOfColours) {
    struct Case {
        RgbCase rgb;
        double h, s, v;
    };
    // A hue of -1 marks a colour without one, as for black, white and grey. For {64, 128, 192} the
    // spread is 128, so S = 128 / 192 = 2/3 and H = 240 + 60 x (64 - 128) / 128 = 210.
    const Case cases[] = {
        {{0, 0, 0}, -1.0, 0.0, 0.0},
        {{255, 255, 255}, -1.0, 0.0, 1.0},
        {{128, 128, 128}, -1.0, 0.0, 128.0 / 255.0},
        {{255, 0, 0}, 0.0, 1.0, 1.0},
        {{0, 255, 0}, 120.0, 1.0, 1.0},
        {{0, 0, 255}, 240.0, 1.0, 1.0},
        {{255, 255, 0}, 60.0, 1.0, 1.0},    // red and green tie: red counts as the maximum
        {{0, 255, 255}, 180.0, 1.0, 1.0},   // green and blue tie: green counts
        {{255, 0, 255}, 300.0, 1.0, 1.0},   // -60 wraps to 300
        {{255, 0, 1}, 360.0 - 60.0 / 255.0, 1.0, 1.0},
        {{255, 0, 4}, 360.0 - 240.0 / 255.0, 1.0, 1.0},
        {{255, 128, 0}, 60.0 * 128.0 / 255.0, 1.0, 1.0},
        {{64, 128, 192}, 210.0, 2.0 / 3.0, 192.0 / 255.0},
        {{100, 50, 25}, 20.0, 0.75, 100.0 / 255.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb);
        const Hsv hsv = rgbToHsv(c.rgb.r, c.rgb.g, c.rgb.b);
        EXPECT_NEAR(hsv.h, c.h, kTight);
        EXPECT_NEAR(hsv.s, c.s, kTight);
        EXPECT_NEAR(hsv.v, c.v, kTight);
        // A negative hue is wrapped by adding 360, and the result has to stay below a full turn.
        EXPECT_LT(hsv.h, 360.0);
    }
}

// ---- HSV to RGB ----------------------------------------------------------------------------------

TEST(HsvToRgb, TableOfColours) {
    struct Case {
        double h, s, v;
        Rgb8 rgb;
    };
    // Zero saturation must be handled before the hue picks a sector; otherwise the -1 that
    // rgbToHsv gives for greys would count as out of range. Truncation shows in {0, 0.5, 1}: the
    // two lower channels are 1 x (1 - 0.5) = 0.5, and 127.5 becomes 127.
    const Case cases[] = {
        {0.0, 1.0, 1.0, {255, 0, 0}},
        {360.0, 1.0, 1.0, {255, 0, 0}},  // 360 is taken as 0
        {60.0, 1.0, 1.0, {255, 255, 0}},
        {120.0, 1.0, 1.0, {0, 255, 0}},
        {180.0, 1.0, 1.0, {0, 255, 255}},
        {240.0, 1.0, 1.0, {0, 0, 255}},
        {300.0, 1.0, 1.0, {255, 0, 255}},
        {30.0, 1.0, 1.0, {255, 127, 0}},  // t = 0.5 truncates to 127
        {0.0, 0.5, 1.0, {255, 127, 127}},
        {359.9, 1.0, 1.0, {255, 0, 0}},   // q = 1 - 0.99833.. = 0.0016.. truncates to 0
        {123.0, 0.0, 0.5, {127, 127, 127}},  // no saturation: grey V whatever the hue
        {-1.0, 0.0, 1.0, {255, 255, 255}},
        {0.0, 1.0, 0.0, {0, 0, 0}},
        // A hue outside 0..360 lands in no sector: every channel takes S.
        {400.0, 1.0, 0.5, {255, 255, 255}},
        {-1.0, 0.5, 1.0, {127, 127, 127}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.v);
        const Rgb8 rgb = hsvToRgb(c.h, c.s, c.v);
        EXPECT_EQ(rgb.r, c.rgb.r);
        EXPECT_EQ(rgb.g, c.rgb.g);
        EXPECT_EQ(rgb.b, c.rgb.b);
    }
}

TEST(HsvToRgb, GreyIgnoresHue) {
    for (double h : {-1.0, 0.0, 90.0, 359.0, 360.0})
        for (int32_t grey : {0, 1, 127, 128, 200, 255}) {
            const Rgb8 rgb = hsvToRgb(h, 0.0, grey / 255.0);
            EXPECT_EQ(rgb.r, rgb.g);
            EXPECT_EQ(rgb.g, rgb.b);
            // grey / 255.0 x 255 can land just below the integer, and truncation then loses one
            // step.
            EXPECT_LE(std::abs(rgb.r - grey), 1);
        }
}

// Bytes come back by truncation, so a round trip can lose one step (33 / 255 * 255 is just below 33).
TEST(HsvRoundTrip, PrimariesExactAndEveryColourWithinOneStep) {
    for (RgbCase c : {RgbCase{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0},
                      {0, 255, 255}, {255, 0, 255}, {128, 128, 128}}) {
        const Hsv hsv = rgbToHsv(c.r, c.g, c.b);
        // A hue of -1 is replaced by 0 here, while the sweep below passes it on unchanged. Both
        // work because these colours have zero saturation.
        EXPECT_TRUE(sameRgb(hsvToRgb(hsv.h < 0 ? 0 : hsv.h, hsv.s, hsv.v), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)}))
            << c;
    }
    // The unequal steps give 86 x 52 x 37 = 165464 colours, with many different orders of the
    // three channels. ASSERT stops at the first bad colour instead of reporting thousands.
    for (int32_t r = 0; r < 256; r += 3)
        for (int32_t g = 0; g < 256; g += 5)
            for (int32_t b = 0; b < 256; b += 7) {
                const Hsv hsv = rgbToHsv(r, g, b);
                ASSERT_LE(largestChannelError(hsvToRgb(hsv.h, hsv.s, hsv.v), {r, g, b}), 1) << RgbCase{r, g, b};
            }
    const Hsv grey33 = rgbToHsv(33, 33, 33);
    // Pins the truncation itself: rounding to the nearest byte would give 33 and fail here.
    EXPECT_EQ(hsvToRgb(grey33.h, grey33.s, grey33.v).r, 32);
}

// ---- RGB to HSL and back (double precision) ------------------------------------------------------

TEST(RgbToHsl, TableOfColours) {
    struct Case {
        RgbCase rgb;
        double h, s, l;
    };
    // Greys get hue 0 here, not the -1 of rgbToHsv, so code moving between the two must not share
    // one test for "no hue". In {100, 50, 25}, L = (100 + 25) / 510 and H = 60 x (50 - 25) / 75 =
    // 20.
    const Case cases[] = {
        {{0, 0, 0}, 0.0, 0.0, 0.0},
        {{255, 255, 255}, 0.0, 0.0, 1.0},
        {{128, 128, 128}, 0.0, 0.0, 128.0 / 255.0},
        {{255, 0, 0}, 0.0, 1.0, 0.5},
        {{0, 255, 0}, 120.0, 1.0, 0.5},
        {{0, 0, 255}, 240.0, 1.0, 0.5},
        {{255, 255, 0}, 60.0, 1.0, 0.5},
        {{255, 0, 255}, 300.0, 1.0, 0.5},
        {{255, 0, 1}, 360.0 - 60.0 / 255.0, 1.0, 0.5},
        {{255, 0, 4}, 360.0 - 240.0 / 255.0, 1.0, 0.5},
        // L = 128/255 is not below 0.5: S = d / (2 - max - min) = 128 / 254.
        {{64, 128, 192}, 210.0, 128.0 / 254.0, 128.0 / 255.0},
        // L below 0.5: S = d / (max + min).
        {{100, 50, 25}, 20.0, 75.0 / 125.0, 62.5 / 255.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb);
        const Hsl hsl = rgbToHsl(c.rgb.r, c.rgb.g, c.rgb.b);
        EXPECT_NEAR(hsl.h, c.h, kTight);
        EXPECT_NEAR(hsl.s, c.s, kTight);
        EXPECT_NEAR(hsl.l, c.l, kTight);
    }
}

TEST(HslToRgb, TableOfColours) {
    struct Case {
        double h, s, l;
        Rgb8 rgb;
    };
    // Red is read at the hue plus 120 and blue at the hue minus 120, both between v1 and v2. At L
    // = 1 with full saturation, v2 = 1 + 1 - 1 = 1 and v1 = 2 - 1 = 1, so every channel is white.
    // Unlike hsvToRgb, a hue one turn out of range still gives its proper colour.
    const Case cases[] = {
        {0.0, 1.0, 0.5, {255, 0, 0}},
        {360.0, 1.0, 0.5, {255, 0, 0}},
        {120.0, 1.0, 0.5, {0, 255, 0}},
        {240.0, 1.0, 0.5, {0, 0, 255}},
        {60.0, 1.0, 0.5, {255, 255, 0}},
        {300.0, 1.0, 0.5, {255, 0, 255}},
        // v2 = 0.75, v1 = 0.25: red hue(330) = v1, green hue(210) = 0.5, blue hue(90) = v2.
        {210.0, 0.5, 0.5, {63, 127, 191}},
        // L below 0.5: v2 = L (1 + S) = 0.5, v1 = 0.
        {60.0, 1.0, 0.25, {127, 127, 0}},
        {77.0, 0.0, 0.5, {127, 127, 127}},
        {0.0, 0.0, 1.0, {255, 255, 255}},
        {0.0, 1.0, 1.0, {255, 255, 255}},
        {0.0, 1.0, 0.0, {0, 0, 0}},
        // Hues one turn out of range are wrapped once per channel.
        {-120.0, 1.0, 0.5, {0, 0, 255}},
        {480.0, 1.0, 0.5, {0, 255, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.l);
        const Rgb8 rgb = hslToRgb(c.h, c.s, c.l);
        EXPECT_EQ(rgb.r, c.rgb.r);
        EXPECT_EQ(rgb.g, c.rgb.g);
        EXPECT_EQ(rgb.b, c.rgb.b);
    }
}

TEST(HslRoundTrip, PrimariesExactAndEveryColourWithinOneStep) {
    // Yellow is left out of the exact list because it loses one step in green; it is checked
    // separately below.
    for (RgbCase c : {RgbCase{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 255},
                      {255, 0, 255}, {128, 128, 128}}) {
        const Hsl hsl = rgbToHsl(c.r, c.g, c.b);
        EXPECT_TRUE(sameRgb(hslToRgb(hsl.h, hsl.s, hsl.l), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)})) << c;
    }
    // Yellow's hue comes out as 59.99999999999999 (1/6 is not exact), so green lands just below 1.
    const Hsl yellow = rgbToHsl(255, 255, 0);
    EXPECT_LT(yellow.h, 60.0);
    EXPECT_TRUE(sameRgb(hslToRgb(yellow.h, yellow.s, yellow.l), {255, 254, 0}));
    for (int32_t r = 0; r < 256; r += 3)
        for (int32_t g = 0; g < 256; g += 5)
            for (int32_t b = 0; b < 256; b += 7) {
                const Hsl hsl = rgbToHsl(r, g, b);
                ASSERT_GE(hsl.h, 0.0);
                // The bound includes 360, which hslToRgb accepts as red, just like 0.
                ASSERT_LE(hsl.h, 360.0);
                ASSERT_LE(largestChannelError(hslToRgb(hsl.h, hsl.s, hsl.l), {r, g, b}), 1) << RgbCase{r, g, b};
            }
}

// ---- Single-precision HSL ------------------------------------------------------------------------

TEST(HslSinglePrecision, UnitPrimariesAndGreys) {
    // The single-precision pair takes and returns channels in 0..1 instead of bytes, so nothing is
    // truncated.
    const HslF red = rgbToHslF(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(red.h, 0.0f);
    EXPECT_FLOAT_EQ(red.s, 1.0f);
    EXPECT_FLOAT_EQ(red.l, 0.5f);
    const HslF blue = rgbToHslF(0.0f, 0.0f, 1.0f);
    // Neighbouring floats near 240 are about 0.000015 apart, so this tolerance allows a few
    // rounding steps.
    EXPECT_NEAR(blue.h, 240.0f, 1e-4f);
    const HslF grey = rgbToHslF(0.25f, 0.25f, 0.25f);
    EXPECT_EQ(grey.h, 0.0f);
    EXPECT_EQ(grey.s, 0.0f);
    // Exact comparison is possible because 0.25 and its sums are represented exactly in binary.
    EXPECT_EQ(grey.l, 0.25f);

    const RgbF back = hslToRgbF(0.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(back.r, 1.0f);
    EXPECT_FLOAT_EQ(back.g, 0.0f);
    EXPECT_FLOAT_EQ(back.b, 0.0f);
    const RgbF wrapped = hslToRgbF(360.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(wrapped.r, 1.0f);
    EXPECT_FLOAT_EQ(wrapped.g, 0.0f);
    // Without saturation each channel is a copy of L, so even 0.3, which has no exact binary form,
    // must come back bit for bit.
    const RgbF flat = hslToRgbF(200.0f, 0.0f, 0.3f);  // unit outputs: no x 255
    EXPECT_EQ(flat.r, 0.3f);
    EXPECT_EQ(flat.g, 0.3f);
    EXPECT_EQ(flat.b, 0.3f);
}

TEST(HslSinglePrecision, FollowsTheDoublePairClosely) {
    for (int32_t r = 0; r < 256; r += 15)
        for (int32_t g = 0; g < 256; g += 15)
            for (int32_t b = 0; b < 256; b += 15) {
                const Hsl d = rgbToHsl(r, g, b);
                const HslF f = rgbToHslF(r / 255.0f, g / 255.0f, b / 255.0f);
                // The tolerances follow the ranges: hue runs to 360 and may be off by more than
                // saturation and lightness, which end at 1.
                ASSERT_NEAR(f.h, d.h, 1e-3) << RgbCase{r, g, b};
                ASSERT_NEAR(f.s, d.s, 1e-5) << RgbCase{r, g, b};
                ASSERT_NEAR(f.l, d.l, 1e-6) << RgbCase{r, g, b};
                const RgbF back = hslToRgbF(f.h, f.s, f.l);
                // One byte step is about 0.0039, so an error of 0.00001 is far below what a byte
                // could show.
                ASSERT_NEAR(back.r, r / 255.0f, 1e-5) << RgbCase{r, g, b};
                ASSERT_NEAR(back.g, g / 255.0f, 1e-5) << RgbCase{r, g, b};
                ASSERT_NEAR(back.b, b / 255.0f, 1e-5) << RgbCase{r, g, b};
            }
}

// ---- Lab through XYZ -----------------------------------------------------------------------------

TEST(Lab, WhiteBlackAndPrimaries) {
    const Xyz white = rgbToXyz(255, 255, 255);
    EXPECT_NEAR(white.x, 95.05, 1e-9);  // the row sums of the matrix, times 100
    EXPECT_NEAR(white.y, 100.0, 1e-9);
    EXPECT_NEAR(white.z, 108.9, 1e-9);

    struct Case {
        RgbCase rgb;
        double l, a, b, tolerance;
    };
    // Each case carries its own tolerance, since greys have a and b only close to 0. For {10, 10,
    // 10}, 10 / 255 / 12.92 = 0.003035 is the relative luminance, and about 903.3 times that gives
    // L = 2.7417.
    const Case cases[] = {
        {{255, 255, 255}, 100.0, 0.0, 0.0, 0.02},  // a, b near 0: the matrix white is not quite D65
        {{0, 0, 0}, 0.0, 0.0, 0.0, 1e-9},
        {{255, 0, 0}, 53.2329, 80.1093, 67.2201, 1e-3},
        {{0, 255, 0}, 87.7370, -86.1846, 83.1812, 1e-3},
        {{0, 0, 255}, 32.3026, 79.1967, -107.8637, 1e-3},
        {{128, 128, 128}, 53.5850, 0.0, 0.0, 0.01},
        // Dark enough for the linear segments of both the sRGB curve and the Lab function.
        {{10, 10, 10}, 2.7417, 0.0, 0.0, 1e-3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb);
        const Lab lab = rgbToLab(c.rgb.r, c.rgb.g, c.rgb.b);
        EXPECT_NEAR(lab.l, c.l, c.tolerance);
        EXPECT_NEAR(lab.a, c.a, c.tolerance);
        EXPECT_NEAR(lab.b, c.b, c.tolerance);
    }
}

TEST(Lab, BackToRgbClampsAndSetsNegativesToZero) {
    // The Lab white point and the matrix pair disagree in the fourth digit: blue lands at 254.99.
    const Rgb8 white = labToRgb({100.0, 0.0, 0.0});
    EXPECT_EQ(white.r, 255);
    EXPECT_EQ(white.g, 255);
    // 254.99 truncates to 254, so neutral white in Lab does not return as pure white.
    EXPECT_EQ(white.b, 254);
    const Rgb8 black = labToRgb({0.0, 0.0, 0.0});
    EXPECT_EQ(black.r, 0);
    EXPECT_EQ(black.g, 0);
    EXPECT_EQ(black.b, 0);
    // Far outside the gamut: channels clamp at both ends instead of wrapping.
    const Rgb8 vivid = labToRgb({80.0, 200.0, -100.0});
    EXPECT_EQ(vivid.r, 255);
    EXPECT_EQ(vivid.g, 0);
    EXPECT_EQ(vivid.b, 255);
    // X, Y and Z are held at 0 already in this step, so a negative lightness never reaches the RGB
    // matrix as negative light.
    const Xyz below = labToXyz({-50.0, 0.0, 0.0});
    EXPECT_EQ(below.x, 0.0);
    EXPECT_EQ(below.y, 0.0);
    EXPECT_EQ(below.z, 0.0);
    // xyzToRgb is called directly with values that labToXyz would not give it, so it has to limit
    // its channels by itself. Converting a double outside a byte's range to uint8_t is undefined
    // in C++, so the limit must come before the conversion.
    const Rgb8 nothing = xyzToRgb({-10.0, -10.0, -10.0});
    EXPECT_EQ(nothing.r, 0);
    const Rgb8 blinding = xyzToRgb({1000.0, 1000.0, 1000.0});
    EXPECT_EQ(blinding.g, 255);
}

TEST(Lab, RoundTripWithinOneStep) {
    // Red comes back as 254: the matrix pair is not an exact inverse and bytes truncate.
    const Rgb8 red = labToRgb(rgbToLab(255, 0, 0));
    EXPECT_EQ(red.r, 254);
    EXPECT_EQ(red.g, 0);
    // White survives here although Lab {100, 0, 0} gives blue 254: rgbToLab leaves small values in
    // a and b, and they carry the difference back.
    for (RgbCase c : {RgbCase{255, 255, 255}, {0, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}}) {
        EXPECT_TRUE(sameRgb(labToRgb(rgbToLab(c.r, c.g, c.b)), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)})) << c;
    }
    for (int32_t r = 0; r < 256; r += 15)
        for (int32_t g = 0; g < 256; g += 15)
            for (int32_t b = 0; b < 256; b += 15)
                ASSERT_LE(largestChannelError(labToRgb(rgbToLab(r, g, b)), {r, g, b}), 1) << RgbCase{r, g, b};
}

// ---- CMYK ----------------------------------------------------------------------------------------

TEST(Cmyk, TableOfColours) {
    struct Case {
        RgbCase rgb;
        double c, m, y, k;
    };
    // K is 1 minus the largest channel, and the inks are scaled by 1 - K. For {128, 64, 0}, 1 - K
    // = 128 / 255, so M = (191 - 127) / 128 = 0.5 and Y = (255 - 127) / 128 = 1. Black makes that
    // divisor 0, hence its fixed zeros.
    const Case cases[] = {
        {{0, 0, 0}, 0.0, 0.0, 0.0, 1.0},  // k = 1: the three become 0
        {{255, 255, 255}, 0.0, 0.0, 0.0, 0.0},
        {{255, 0, 0}, 0.0, 1.0, 1.0, 0.0},
        {{0, 255, 255}, 1.0, 0.0, 0.0, 0.0},
        {{128, 128, 128}, 0.0, 0.0, 0.0, 127.0 / 255.0},
        {{128, 64, 0}, 0.0, 0.5, 1.0, 127.0 / 255.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb);
        const Cmyk cmyk = rgbToCmyk(c.rgb.r, c.rgb.g, c.rgb.b);
        EXPECT_NEAR(cmyk.c, c.c, kTight);
        EXPECT_NEAR(cmyk.m, c.m, kTight);
        EXPECT_NEAR(cmyk.y, c.y, kTight);
        EXPECT_NEAR(cmyk.k, c.k, kTight);
    }
}

TEST(Cmyk, BackToRgb) {
    struct Case {
        Cmyk cmyk;
        Rgb8 rgb;
    };
    // Full C, M and Y give the same black as full K, so different inks can share one RGB colour.
    // That is why the sweep below starts from RGB and not from CMYK.
    const Case cases[] = {
        {{0, 0, 0, 1}, {0, 0, 0}},
        {{0, 0, 0, 0}, {255, 255, 255}},
        {{0, 1, 1, 0}, {255, 0, 0}},
        {{1, 1, 1, 0}, {0, 0, 0}},
        {{0.5, 0, 0, 0}, {127, 255, 255}},      // 1 - 0.5 = 0.5 truncates to 127
        {{0, 0, 0, 0.5}, {127, 127, 127}},
        {{0.5, 0.5, 0.5, 0.5}, {63, 63, 63}},  // 0.5 + 0.5 x 0.5 = 0.75
    };
    for (const Case &c : cases) {
        const Rgb8 rgb = cmykToRgb(c.cmyk);
        EXPECT_EQ(rgb.r, c.rgb.r);
        EXPECT_EQ(rgb.g, c.rgb.g);
        EXPECT_EQ(rgb.b, c.rgb.b);
    }
    // Steps of 5 reach both 0 and 255, so the sweep includes black, where the inks are set rather
    // than divided, and the pure colours.
    for (int32_t r = 0; r < 256; r += 5)
        for (int32_t g = 0; g < 256; g += 5)
            for (int32_t b = 0; b < 256; b += 5)
                ASSERT_LE(largestChannelError(cmykToRgb(rgbToCmyk(r, g, b)), {r, g, b}), 1) << RgbCase{r, g, b};
}

}  // namespace
