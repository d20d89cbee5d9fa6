// The per-pixel blend rule through PLX_MergePixel: the integer short-cuts, opacity, lock, the
// floating-point composite of each mode family and the reshaping of the alpha modes. Every
// expected value below follows from the rule by hand; unit values are chosen so that the float
// arithmetic is exact (65280 is 1.0 for colour, 65535 for alpha), and the few cases that are not
// exact carry a tolerance of one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "composite_fixture.h"
#include "composite/blend_modes.h"
#include "engine/engine_state.h"
#include "pollux.h"

namespace {

using BlendTest = CompositeTest;

// The channels are 32 bits wide because PLX_MergePixel takes int32_t pointers and values. That
// also lets a test pass numbers no stored 16-bit pixel could hold, such as 100000 or -4.
struct Rgba {
    int32_t r, g, b, a;
};

// The destination comes first here, and it is taken by value: PLX_MergePixel writes its result
// through the four pointers into this local copy, so constants such as kClear can be passed and
// reused.
Rgba mergeThroughC(Rgba dst, Rgba src, int32_t mode, int32_t opacity = 256, int32_t lock = 0) {
    PLX_MergePixel(&dst.r, &dst.g, &dst.b, &dst.a, src.r, src.g, src.b, src.a, mode, opacity, lock);
    return dst;
}

// Besides filling failure messages, this stands in for a comparison operator, which Rgba lacks:
// tests compare the text of two pixels, so one expectation covers four channels and a failure
// prints both pixels in full.
std::string show(const Rgba &p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ", " +
           std::to_string(p.a) + ")";
}

// One row of a table. The source pixel is listed before the destination, the reverse of
// mergeThroughC's parameters, so take care when moving numbers between the two. A row that leaves
// out the last field gets tolerance 0 and must match exactly.
struct Case {
    const char *what;
    int32_t mode;
    Rgba src, dst;
    int32_t opacity;
    int32_t lock;
    Rgba expected;
    int32_t tolerance = 0;
};

// Runs the rows in order. A mismatch is reported with the row's text and mode number but does not
// stop the loop, so one run shows each failing row of the table.
void runCases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        const Rgba got = mergeThroughC(c.dst, c.src, c.mode, c.opacity, c.lock);
        // The tolerance applies to each channel separately, alpha included. With the default of 0
        // this is plain equality.
        const bool near = std::abs(got.r - c.expected.r) <= c.tolerance &&
                          std::abs(got.g - c.expected.g) <= c.tolerance &&
                          std::abs(got.b - c.expected.b) <= c.tolerance &&
                          std::abs(got.a - c.expected.a) <= c.tolerance;
        EXPECT_TRUE(near) << c.what << " (mode " << c.mode << "): got " << show(got) << ", expected "
                          << show(c.expected);
    }
}

// Opacity 255 and 256 both leave the source alpha as it is. Putting 256 through the scaling
// formula would give (257 x 65535) >> 8 = 65790, which no longer fits 16 bits, so full opacity has
// to bypass or limit that step.
constexpr int32_t kFull = 256;
// White on the colour scale, where 65280 (255 x 256) is 1.0, combined with full alpha on its own
// scale of 65535. Using 65535 for the colour would give 1.0039 and make the expected values
// inexact.
constexpr Rgba kOpaqueWhite80 = {65280, 65280, 65280, 65535};
constexpr Rgba kClear = {0, 0, 0, 0};

}  // namespace

// None of these rows reaches the floating-point composite: the outcome is a copy of the source,
// the old destination or transparent black. The first row proves it with a red of 65535, which the
// composite would cap at 65280. Rows 31 and 32 mark a border: with zero source alpha over a
// transparent pixel, a colour mode keeps the hidden colour (7, 8, 9), while "Alpha Normal" clears
// it.
TEST_F(BlendTest, IntegerShortCuts) {
    runCases({
        {"opaque Normal copies the source exactly, colour up to 65535", 0, {65535, 100, 0, 65535}, {1, 2, 3, 4},
         kFull, 0, {65535, 100, 0, 65535}},
        {"Normal at 65280 still copies", 0, {1000, 2000, 3000, 65280}, {5, 5, 5, 65535}, kFull, 0,
         {1000, 2000, 3000, 65280}},
        {"zero source alpha leaves a colour mode's destination", 0, {9, 9, 9, 0}, {7, 8, 9, 0}, kFull, 0,
         {7, 8, 9, 0}},
        {"zero source alpha, Multiply", 1, {9, 9, 9, 0}, {7, 8, 9, 1000}, kFull, 0, {7, 8, 9, 1000}},
        {"zero source alpha, unnamed 31", 31, {9, 9, 9, 0}, {7, 8, 9, 0}, kFull, 0, {7, 8, 9, 0}},
        {"alpha mode with zero alpha over a transparent pixel clears it", 32, {9, 9, 9, 0}, {7, 8, 9, 0}, kFull, 0,
         kClear},
        {"Multiply over a transparent pixel copies the source", 1, {1000, 2000, 3000, 40000}, {7, 8, 9, 0}, kFull,
         0, {1000, 2000, 3000, 40000}},
        {"Color over a transparent pixel gives transparent black", 20, {1000, 2000, 3000, 40000}, {7, 8, 9, 0},
         kFull, 0, kClear},
        {"Hard Color likewise", 21, {1000, 2000, 3000, 65535}, {7, 8, 9, 0}, kFull, 0, kClear},
        {"Texturize likewise", 27, {1000, 2000, 3000, 65535}, {7, 8, 9, 0}, kFull, 0, kClear},
        {"Texturize2 likewise", 28, {1000, 2000, 3000, 65535}, {7, 8, 9, 0}, kFull, 0, kClear},
        {"Texturize3 likewise", 29, {1000, 2000, 3000, 65535}, {7, 8, 9, 0}, kFull, 0, kClear},
        {"Screen over a transparent pixel copies", 2, {1000, 2000, 3000, 123}, {7, 8, 9, 0}, kFull, 0,
         {1000, 2000, 3000, 123}},
        {"Layer Mask leaves an opaque destination", 73, {1000, 2000, 3000, 65535}, {7, 8, 9, 65535}, kFull, 0,
         {7, 8, 9, 65535}},
        {"Layer Mask leaves a half-transparent destination", 73, {1000, 2000, 3000, 40000}, {7, 8, 9, 100}, kFull,
         0, {7, 8, 9, 100}},
    });
}

// The scale is ((opacity + 1) x A) >> 8, so opacity 0 still leaves a trace of an opaque source:
// 65535 >> 8 = 255. A faint alpha of 200 does vanish, since 200 >> 8 = 0. When the alpha reaches
// zero through scaling, a transparent destination is cleared, unlike a source that had zero alpha
// from the start in a colour mode. The last row fixes the order for alpha modes: scaling first
// would paint the grey as (129 x 40000) >> 8 = 20156 instead of 40000.
TEST_F(BlendTest, OpacityScalesTheSourceAlpha) {
    const Rgba src = {1000, 2000, 3000, 65535};
    runCases({
        {"opacity 0 keeps (0 + 1) / 256", 0, src, kClear, 0, 0, {1000, 2000, 3000, 255}},
        {"opacity 128 halves: (129 x 65535) >> 8", 0, src, kClear, 128, 0, {1000, 2000, 3000, 33023}},
        {"opacity 254", 0, src, kClear, 254, 0, {1000, 2000, 3000, 65279}},
        {"opacity 255 leaves the alpha", 0, src, kClear, 255, 0, {1000, 2000, 3000, 65535}},
        {"opacity 256 leaves the alpha", 0, src, kClear, 256, 0, {1000, 2000, 3000, 65535}},
        {"opacity 255 over an opaque pixel is still the opaque copy", 0, src, {5, 6, 7, 65535}, 255, 0, src},
        {"opacity 0 of a faint source leaves an opaque destination", 0, {1000, 2000, 3000, 200}, {5, 6, 7, 65535},
         0, 0, {5, 6, 7, 65535}},
        {"opacity 0 of a faint source clears a transparent destination", 0, {1000, 2000, 3000, 200},
         {5, 6, 7, 0}, 0, 0, kClear},
        {"opacity applies to the reshaped alpha", 38, {1, 2, 3, 40000}, kClear, 128, 0,
         {40000, 40000, 40000, 33023}},
    });
}

// The lock replaces the alpha that is stored, not the one used in the arithmetic. In the float row
// the colour is still divided by the unlocked result alpha, and only then is 30000 put back.
// Colour is written even below an alpha of 0, as the second row shows. A lock of 0x100 has a zero
// low byte and therefore counts as unlocked.
TEST_F(BlendTest, LockKeepsTheDestinationAlpha) {
    runCases({
        {"opaque copy under lock", 0, {1000, 2000, 3000, 65535}, {5, 6, 7, 500}, kFull, 1, {1000, 2000, 3000, 500}},
        {"copy onto a transparent pixel under lock", 0, {1000, 2000, 3000, 40000}, {5, 6, 7, 0}, kFull, 1,
         {1000, 2000, 3000, 0}},
        {"transparent result under lock clears only the colour", 20, {1000, 2000, 3000, 40000}, {5, 6, 7, 0}, kFull,
         1, {0, 0, 0, 0}},
        // cb = 30000 / 65535, co = cb (1 - as), ao = as + cb (1 - as): 0.228882 / 0.728889 x 65280 = 20498.9
        {"float path under lock", 0, {0, 0, 0, 32768}, {65280, 65280, 65280, 30000}, kFull, 1,
         {20498, 20498, 20498, 30000}},
        {"only the low byte of lock counts", 0, {1000, 2000, 3000, 65535}, {5, 6, 7, 500}, kFull, 0x100,
         {1000, 2000, 3000, 65535}},
    });
}

TEST_F(BlendTest, SeparableModesOnOpaquePixels) {
    // With both alphas 1: cs = c / 65280, cb = C / 65280.
    const Rgba red = {65280, 0, 0, 65535}, magenta = {65280, 0, 65280, 65535};
    // Channels of only 0 or 1 turn one row into a small truth table. Magenta over yellow gives the
    // (cs, cb) pairs (1, 1), (0, 1) and (1, 0), so AND yields 1, 0, 0 and XOR yields 0, 1, 1.
    // Magenta over cyan gives (1, 0), (0, 1) and (1, 1).
    const Rgba yellow = {65280, 65280, 0, 65535}, cyan = {0, 65280, 65280, 65535}, green = {0, 65280, 0, 65535};
    // At 0 and 1 Difference, Negation and Exclusion agree, which is why their rows expect the same
    // pixel. Overlay and Hard Light share one input pair, red over cyan, and return opposite
    // results because one branches on the destination and the other on the source. Fractions are
    // truncated, not rounded: half alpha black over white gives 32639.5 and is stored as 32639.
    // The rows with a source of 65535 tell the composite from a copy, since the composite caps
    // colour at 65280.
    runCases({
        {"Normal at half alpha: 1 - 32768 / 65535 of 65280", 0, {0, 0, 0, 32768}, kOpaqueWhite80, kFull, 0,
         {32639, 32639, 32639, 65535}},
        {"Multiply", 1, magenta, yellow, kFull, 0, {65280, 0, 0, 65535}},
        {"Screen", 2, red, green, kFull, 0, {65280, 65280, 0, 65535}},
        {"Darken", 3, magenta, cyan, kFull, 0, {0, 0, 65280, 65535}},
        {"Lighten", 4, magenta, cyan, kFull, 0, {65280, 65280, 65280, 65535}},
        {"Difference", 5, magenta, cyan, kFull, 0, {65280, 65280, 0, 65535}},
        {"Negation", 6, magenta, cyan, kFull, 0, {65280, 65280, 0, 65535}},
        {"Exclusion", 7, magenta, cyan, kFull, 0, {65280, 65280, 0, 65535}},
        {"AND", 8, magenta, yellow, kFull, 0, {65280, 0, 0, 65535}},
        {"OR", 9, magenta, yellow, kFull, 0, {65280, 65280, 65280, 65535}},
        {"XOR", 10, magenta, yellow, kFull, 0, {0, 65280, 65280, 65535}},
        {"Overlay follows the destination", 11, red, cyan, kFull, 0, {0, 65280, 65280, 65535}},
        {"Hard Light follows the source", 12, red, cyan, kFull, 0, {65280, 0, 0, 65535}},
        // cs = 1, cb = 0.25: 0.25 + (sqrt(0.25) - 0.25) = 0.5; cs = 0, cb = 0.25: 0.25 x 0.25;
        // cs = 1, cb = 0.0625: 0.0625 (1 + 0.9375 x 2.5) = 0.208984375 -> 13642.5
        {"Soft Light", 13, {65280, 0, 65280, 65535}, {16320, 16320, 4080, 65535}, kFull, 0,
         {32640, 4080, 13642, 65535}},
        // cs = 0.5, cb = 0.25: 0.25 / (1 - 0.5); cs = 1, cb = 0.25 and cs = 0.5, cb = 0.75: as ab = 1
        {"Dodge", 14, {32640, 65280, 32640, 65535}, {16320, 16320, 48960, 65535}, kFull, 0,
         {32640, 65280, 65280, 65535}},
        // cs = 0.5, cb = 0.75: (0.75 + 0.5 - 1) / 0.5; cs = 0.5, cb = 0.25: 0; cs = 1, cb = 0.25: 0.25
        {"Burn", 15, {32640, 32640, 65280, 65535}, {48960, 16320, 16320, 65535}, kFull, 0, {32640, 0, 16320, 65535}},
        {"Reflect uses the Normal formula, capped at 65280", 16, {65535, 0, 32640, 65535}, {9, 9, 9, 65535}, kFull,
         0, {65280, 0, 32640, 65535}},
        {"Glow likewise", 17, {65535, 0, 32640, 65535}, {9, 9, 9, 65535}, kFull, 0, {65280, 0, 32640, 65535}},
        {"Silhoulette likewise", 30, {65535, 0, 32640, 65535}, {9, 9, 9, 65535}, kFull, 0, {65280, 0, 32640, 65535}},
        {"Alpha Normal has no opaque short-cut", 32, {65535, 0, 32640, 65535}, {9, 9, 9, 65535}, kFull, 0,
         {65280, 0, 32640, 65535}},
        {"Add keeps alpha 65535 over an opaque pixel", 18, red, {0, 0, 65280, 65535}, kFull, 0,
         {65280, 0, 65280, 65535}},
        {"Subtract", 19, yellow, red, kFull, 0, {65280, 0, 0, 65535}},
    });
}

// In the Color modes the destination's lightness minus 0.5 shifts the source colour; Texturize and
// Texturize2 swap the roles, so the source's lightness shifts the destination colour. The hard
// variants multiply the shift by 1.75: 0.5 x 1.75 = 0.875, and 0.875 x 65280 = 57120. Sums are
// limited to the range 0 to 1. The last row allows a difference of one because a destination alpha
// of 30000 brings an inexact division.
TEST_F(BlendTest, LightnessAndTextureModes) {
    runCases({
        // l = 1: cs + 0.5
        {"Color over white", 20, {0, 32640, 65280, 65535}, kOpaqueWhite80, kFull, 0, {32640, 65280, 65280, 65535}},
        // l = 0: cs - 0.5
        {"Color over black", 20, {65280, 32640, 0, 65535}, {0, 0, 0, 65535}, kFull, 0, {32640, 0, 0, 65535}},
        // cs + 0.5 x 1.75
        {"Hard Color over white", 21, {0, 32640, 65280, 65535}, kOpaqueWhite80, kFull, 0,
         {57120, 65280, 65280, 65535}},
        // u = (0, 0.25, 0.5), ls = 1: t = u + 0.5, l2 = 0.75, co = u + 0.25 x 1.75
        {"Texturize", 27, kOpaqueWhite80, {0, 16320, 32640, 65535}, kFull, 0, {28560, 44880, 61200, 65535}},
        // co = u + 0.5 x 1.75
        {"Texturize2", 28, kOpaqueWhite80, {0, 16320, 65280, 65535}, kFull, 0, {57120, 65280, 65280, 65535}},
        {"Texturize3 passes the destination through, capped at 65280", 29, {1, 2, 3, 65535},
         {0, 32640, 65535, 65535}, kFull, 0, {0, 32640, 65280, 65535}},
        {"Texturize3 keeps the destination alpha", 29, {1, 2, 3, 65535}, {0, 32640, 16320, 30000}, kFull, 0,
         {0, 32640, 16320, 30000}, 1},
    });
}

// Two kinds of lightness are in play. Colorize weighs the channels 3 : 4 : 1, whereas HSL Hue
// takes the middle of the largest and smallest channel. Red then has lightness 0.5 and turns into
// full green; the weighted value 3 / 8 would give a green of only 48960. Over a transparent pixel
// HSL Color copies the source, unlike mode 20, which clears.
TEST_F(BlendTest, HslModes) {
    const Rgba red = {65280, 0, 0, 65535}, grey = {32640, 32640, 32640, 65535};
    runCases({
        // hue and saturation of red, lightness (3 x 0 + 4 x 0.5 + 0) / 8 = 0.25: (0.5, 0, 0)
        {"Colorize", 22, red, {0, 32640, 0, 65535}, kFull, 0, {32640, 0, 0, 65535}},
        {"Colorize over grey keeps red at lightness 0.5", 22, red, grey, kFull, 0, {65280, 0, 0, 65535}},
        {"HSL Hue takes the source hue", 23, {0, 65280, 0, 65535}, red, kFull, 0, {0, 65280, 0, 65535}},
        {"HSL Hue over grey stays grey", 23, red, grey, kFull, 0, {32640, 32640, 32640, 65535}},
        {"HSL Sat takes the source saturation", 24, red, grey, kFull, 0, {65280, 0, 0, 65535}},
        // hue 0 and saturation 1 of red, lightness 0.25 of the grey source: (0.5, 0, 0)
        {"HSL Lum takes the source lightness", 25, {16320, 16320, 16320, 65535}, red, kFull, 0,
         {32640, 0, 0, 65535}},
        {"HSL Color takes hue and saturation", 26, red, grey, kFull, 0, {65280, 0, 0, 65535}},
        {"HSL Color over a transparent pixel copies the source", 26, red, {32640, 32640, 32640, 0}, kFull, 0,
         {65280, 0, 0, 65535}},
    });
}

// The reshaped source shows unblended when the destination is transparent (it is copied).
TEST_F(BlendTest, AlphaModesReshapeTheSource) {
    // Half of 65535 is 32767.5, truncated to 32767. A value other than full makes it visible which
    // modes replace the source alpha by O and which work out their own.
    PLX_SetAlphaLayerOpacity(50);  // O = 32767
    const int32_t o = 32767;
    // For these modes the zero-alpha test has to follow the reshaping: "Alpha Filter" turns a
    // source alpha of 0 into 65535 and must still paint. The ramp of "Alpha Smooth" loses 5 for
    // each step below 32767, so 30000 gives 32767 - 5 x 2767 = 18932, while 20000 would lose 63835
    // and ends at nothing. Lightening moves a channel toward 65535: by 0.5, 10000 becomes 37767.
    // The luminance modes ignore the given alpha of 123 and use the mean (30000 + 60000 + 0) / 3 =
    // 30000, or its complement 35535.
    runCases({
        {"Alpha Filter", 33, {1, 2, 3, 10000}, kClear, kFull, 0, {65535, 65535, 65535, 55535}},
        {"Alpha Filter paints white where the layer is empty", 33, {1, 2, 3, 0}, kClear, kFull, 0,
         {65535, 65535, 65535, 65535}},
        {"Alpha Black Outline inside the edge", 34, {1, 2, 3, 30000}, kClear, kFull, 0, {0, 0, 0, o}},
        {"Alpha Black Outline leaves opaque pixels", 34, {1, 2, 3, 65280}, kClear, kFull, 0, {1, 2, 3, 65280}},
        {"Alpha Overlay Outline", 71, {1, 2, 3, 1}, kClear, kFull, 0, {0, 0, 0, o}},
        {"Alpha Outline Tint 1 below 12287", 35, {1, 2, 3, 5000}, kClear, kFull, 0, {1, 2, 3, 60535}},
        {"Alpha Outline Tint 2 from 12287", 36, {1, 2, 3, 12287}, kClear, kFull, 0, {1, 2, 3, o}},
        {"Alpha Invert", 37, {1, 2, 3, 1000}, kClear, kFull, 0, {1, 2, 3, 64535}},
        {"Alpha Shader paints its alpha as grey", 38, {1, 2, 3, 40000}, kClear, kFull, 0, {40000, 40000, 40000, o}},
        // d = (32767 - 20000) x 2 = 25534
        {"Alpha Shader Color, dark half", 39, {30000, 10000, 25534, 20000}, kClear, kFull, 0, {4466, 0, 0, o}},
        // d = 2 x 40000 - 65534 = 14466
        {"Alpha Shader Color, bright half", 39, {60000, 1000, 0, 40000}, kClear, kFull, 0, {65535, 15466, 14466, o}},
        {"Alpha Highlight Texture2 shows nothing on a transparent pixel here", 42, {1, 2, 3, 30000}, kClear, kFull, 0,
         kClear},
        {"Alpha Smooth below half", 43, {1, 2, 3, 30000}, kClear, kFull, 0, {1, 2, 3, 18932}},
        {"Alpha Smooth far below half", 43, {1, 2, 3, 20000}, kClear, kFull, 0, kClear},
        {"Alpha Smooth from half", 43, {1, 2, 3, 40000}, kClear, kFull, 0, {1, 2, 3, o}},
        {"Alpha Smooth2 ramp: 65535 - 515 x 64", 44, {1, 2, 3, 8700}, kClear, kFull, 0, {1, 2, 3, 32575}},
        {"Alpha Smooth2 below 8191", 44, {1, 2, 3, 8190}, kClear, kFull, 0, kClear},
        {"Alpha Smooth2 from 9215", 44, {1, 2, 3, 9215}, kClear, kFull, 0, {1, 2, 3, o}},
        {"Alpha Smooth Lum at half alpha keeps the colour", 45, {1000, 2000, 3000, 32767}, kClear, kFull, 0,
         {1000, 2000, 3000, o}},
        {"Alpha Smooth Lum at 65534 lightens to white", 45, {1000, 2000, 3000, 65534}, kClear, kFull, 0,
         {65535, 65535, 65535, o}},
        {"Alpha Smooth Lum below 8191 paints nothing", 45, {1000, 2000, 3000, 8190}, kClear, kFull, 0, kClear},
        {"Alpha Smooth Lum2 at half alpha keeps the colour", 46, {1000, 2000, 3000, 32767}, kClear, kFull, 0,
         {1000, 2000, 3000, o}},
        // darken by (36862 - 21862) / 30000 = 0.5
        {"Alpha Smooth Lum3 darkens", 47, {10000, 3, 0, 21862}, kClear, kFull, 0, {5000, 1, 0, o}},
        // lighten by (51198 - 36862) / 28672 = 0.5
        {"Alpha Smooth Lum3 lightens", 47, {10000, 0, 65535, 51198}, kClear, kFull, 0, {37767, 32767, 65535, o}},
        {"Alpha Smooth Lum5: colour as Smooth Lum, alpha ramp", 70, {1000, 2000, 3000, 65534}, kClear, kFull, 0,
         {65535, 65535, 65535, o}},
        {"Alpha Highlight drops bright alpha", 72, {1, 2, 3, 40000}, {5, 6, 7, 100}, kFull, 0, {5, 6, 7, 100}},
        {"Alpha Highlight keeps faint alpha", 72, {1, 2, 3, 32512}, kClear, kFull, 0, {1, 2, 3, 32512}},
        {"Luminance Alpha", 74, {30000, 60000, 0, 123}, kClear, kFull, 0, {65535, 65535, 65535, 30000}},
        {"Luminance Alpha Invert", 75, {30000, 60000, 0, 123}, kClear, kFull, 0, {0, 0, 0, 35535}},
    });
}

TEST_F(BlendTest, SmoothLum5DarkensBelowHalfAlpha) {
    // darken by (32767 - 8700) / 32767 = 0.73449: 1000 -> 265.5, 2000 -> 531, 3000 -> 796.5
    const Rgba got = mergeThroughC(kClear, {1000, 2000, 3000, 8700}, 70);
    // The colour factor is a rounded float, so the channels get a tolerance of one. The alpha
    // below is integer arithmetic and must match exactly: 8700 is 515 below 9215, and 65535 - 515
    // x 64 = 32575.
    EXPECT_NEAR(got.r, 265, 1);
    EXPECT_NEAR(got.g, 531, 1);
    EXPECT_NEAR(got.b, 796, 1);
    EXPECT_EQ(got.a, 32575);
}

// Lightening needs both an alpha of at least 32767 and a colour mean above 8000, and the second
// and third rows each miss one condition by the smallest step. The transparency factor applies
// whether or not the colour was lightened: 32766 x 0.5 = 16383.
TEST_F(BlendTest, LumHighlightSettings) {
    PLX_SetAlphaLumHighlightStrength(0.5f);
    PLX_SetAlphaLumHighlightTransparent(0.5f);
    runCases({
        // k = (65534 - 32767) / 32767 x 0.5 = 0.5; A' = trunc(65534 x 0.5)
        {"bright and light enough: lightened", 40, {10000, 20000, 30000, 65534}, kClear, kFull, 0,
         {37767, 42767, 47767, 32767}},
        {"mean exactly 8000: kept", 40, {8000, 8000, 8000, 65534}, kClear, kFull, 0, {8000, 8000, 8000, 32767}},
        {"below half alpha: kept", 40, {10000, 20000, 30000, 32766}, kClear, kFull, 0, {10000, 20000, 30000, 16383}},
    });
    PLX_SetAlphaLumHighlightTransparent(4.0f);
    // A mean of 2000 is not lightened; 40000 x 4 is limited to 65535.
    runCases({{"alpha limited to 65535", 40, {1000, 2000, 3000, 40000}, kClear, kFull, 0, {1000, 2000, 3000, 65535}}});
}

TEST_F(BlendTest, LumHighlightDefaultsAreOne) {
    EXPECT_EQ(blendSettings().lumHighlightStrength, 1.0f);
    EXPECT_EQ(blendSettings().lumHighlightTransparency, 1.0f);
    // k = 32767 / 32767 = 1: white; alpha as it was
    runCases({{"full strength", 40, {10000, 20000, 30000, 65534}, kClear, kFull, 0, {65535, 65535, 65535, 65534}}});
}

// Mode 41 works in two stages: the source is first brightened as in mode 39, then composited as in
// mode 28. Brightening stops at 65535, not at 65280, and that small excess reaches the second
// stage, which is why the first channel is 57566 and not the 57120 of plain Texturize2.
TEST_F(BlendTest, AlphaShaderTexture2CompositesAsTexturize2) {
    // A = 40000: the colour brightens by 2 x 40000 - 65534 (white stays 65535), the alpha is O.
    // Texturize2 with ls = 65535 / 65280 = 1.00390625: the shift is 0.50390625 x 1.75 = 0.8818359375,
    // so u = (0, 0.25, 0.5) becomes (0.8818359375, 1.13, 1.38): 57566.25 and twice the cap.
    const Rgba got = mergeThroughC({0, 16320, 32640, 65535}, {65535, 65535, 65535, 40000}, 41);
    EXPECT_EQ(show(got), show({57566, 65280, 65280, 65535}));
}

// In this family the alpha is turned into a value v, and f = v / 65535 steers the colour: below
// 0.5 it darkens by 1 - 2f, above it lightens by 2f - 1. With zero parameters f is 0, so the
// colour darkens by 1, to black. The loop has to run before the parameters are calculated, since
// they then stay in the shared settings until the fixture resets them.
TEST_F(BlendTest, Lum4FamilyBeforeAndAfterTheParameters) {
    // All parameters zero: every alpha from 8191 on darkens to black.
    for (int32_t mode = 48; mode <= 69; ++mode) {
        const Rgba got = mergeThroughC(kClear, {30000, 40000, 50000, 40000}, mode);
        EXPECT_EQ(got.r, 0) << mode;
        EXPECT_EQ(got.g, 0) << mode;
        EXPECT_EQ(got.b, 0) << mode;
        EXPECT_EQ(got.a, 65535) << mode;
    }
    PLX_CalculateAlphaSmoothLum4Values();
    // Chrome at A = 65535: v = 57344 x 24576 / 57344 + (65535 - 54782) x 2.4 x (57344 / 10753) x 0.5
    // = 24576 + 68813 > 65535, so f = 1 and the colour lightens by exactly 1: white.
    Rgba got = mergeThroughC(kClear, {30000, 0, 65535, 65535}, 65);
    EXPECT_EQ(show(got), show({65535, 65535, 65535, 65535}));
    // Dark Metal 3 at A = 9215: v = 1024 x 10000 / 57344 = 178.57, f = 0.0027248,
    // darken by 0.9945504: 65535 -> 357.1, 30000 -> 163.5; the alpha is O.
    got = mergeThroughC(kClear, {65535, 30000, 0, 9215}, 64);
    EXPECT_NEAR(got.r, 357, 1);
    EXPECT_NEAR(got.g, 163, 1);
    EXPECT_EQ(got.b, 0);
    EXPECT_EQ(got.a, 65535);
    // Alpha ramp from 8191 to 9215 and nothing below.
    got = mergeThroughC(kClear, {30000, 0, 0, 9000}, 57);
    // The ramp is the one "Alpha Smooth2" uses: 9000 is 215 below 9215, which leaves 65535 - 13760
    // = 51775.
    EXPECT_EQ(got.a, 65535 - 215 * 64);
    EXPECT_EQ(show(mergeThroughC(kClear, {30000, 0, 0, 8190}, 57)), show(kClear));
    // Puddle at A = 65535 bends at its knee 58534: v = 57344 x 16863 / 57344 + 20000
    // + 7001 x 0.4 x (57344 / 7001) x 0.5 = 36863 + 11468.8 = 48331.8, f = 0.737496,
    // lighten by 0.474992: 0 -> 31128.5
    got = mergeThroughC(kClear, {0, 0, 0, 65535}, 55);
    EXPECT_NEAR(got.r, 31128, 1);
}

TEST_F(BlendTest, Lum4ParameterSets) {
    BlendSettings settings;
    // Fills a local object, so the table can be checked apart from the shared settings.
    calculateLum4Parameters(settings);
    // Indexed by mode minus 48. The knee is the alpha at which the second, steeper part of the
    // line begins; with 65535 that part adds nothing, because alpha goes no higher.
    const int32_t knees[kLum4SetCount] = {65535, 65535, 65535, 65535, 51198, 65535, 65535, 58534,
                                          65535, 65535, 51198, 44029, 40446, 44029, 33278, 54782,
                                          54782, 54782, 35070, 38654, 65535, 58367};
    for (int32_t i = 0; i < kLum4SetCount; ++i) EXPECT_EQ(settings.lum4[i].knee, knees[i]) << "mode " << 48 + i;
    // "Alpha Smooth Lum4 Skin": base 2000, high 49151, gain 0.1
    const Lum4ParameterSet &skin = settings.lum4[52 - 48];
    EXPECT_EQ(skin.base, 2000);
    EXPECT_EQ(skin.high, 49151);
    EXPECT_FLOAT_EQ(skin.gain, 0.1f);
    // The first part rises from base to high over the 57344 alpha steps between 8191 and 65535, so
    // the slope is (49151 - 2000) / 57344. The knee slope divides by the steps left above the
    // knee, here 65535 - 51198 = 14337.
    EXPECT_FLOAT_EQ(skin.slope, 47151.0f / 57344.0f);
    EXPECT_FLOAT_EQ(skin.kneeSlope, 0.1f * (57344.0f / 14337.0f) * 0.5f);
    // "Alpha Smooth Lum4 Bright Light": base 34815, high 65535, gain 0.7
    const Lum4ParameterSet &bright = settings.lum4[69 - 48];
    EXPECT_EQ(bright.base, 34815);
    EXPECT_FLOAT_EQ(bright.slope, 30720.0f / 57344.0f);
    EXPECT_FLOAT_EQ(bright.kneeSlope, 0.7f * (57344.0f / 7168.0f) * 0.5f);

    PLX_CalculateAlphaSmoothLum4Values();
    EXPECT_EQ(blendSettings().lum4[7].knee, 58534);
    PLX_SetAlphaSmoothLum4Values(1, 2, 3, 4);  // does nothing
    EXPECT_EQ(blendSettings().lum4[7].knee, 58534);
    EXPECT_EQ(blendSettings().lum4[7].base, 20000);
}

TEST_F(BlendTest, LighteningPastWhiteIsKeptAt65535) {
    // "Alpha Smooth Lum" at A = 65535 lightens by 32768 / 32767, a little more than 1:
    // 30000 becomes 65536.08 and 0 becomes 65537; a copied pixel keeps 65535, not a wrapped value.
    const Rgba got = mergeThroughC(kClear, {30000, 0, 65535, 65535}, 45);
    // Cut to 16 bits without a limit, 65536 would wrap to 0 and 65537 to 1, turning the brightest
    // pixels black.
    EXPECT_EQ(show(got), show({65535, 65535, 65535, 65535}));
}

TEST_F(BlendTest, OutOfRangeNumbersDoNotFail) {
    // Modes below 0 blend as a colour mode with the Normal formula, above 75 as "Alpha Normal".
    EXPECT_EQ(show(mergeThroughC({7, 8, 9, 0}, {1, 2, 3, 0}, -5)), show({7, 8, 9, 0}));
    // A mode number that is too high follows the alpha-mode rule, so zero alpha over a transparent
    // pixel clears it, where -5 above kept the hidden colour.
    EXPECT_EQ(show(mergeThroughC({7, 8, 9, 0}, {1, 2, 3, 0}, 1000)), show(kClear));
    EXPECT_EQ(show(mergeThroughC({7, 8, 9, 65535}, {65535, 0, 0, 65535}, 1000)), show({65280, 0, 0, 65535}));
    // A negative opacity paints nothing; channel values above 16 bits are taken as 65535.
    EXPECT_EQ(show(mergeThroughC({7, 8, 9, 65535}, {65535, 0, 0, 65535}, 0, -3)), show({7, 8, 9, 65535}));
    // Both ends are limited before the blend: 99999 becomes alpha 65535, which makes this an
    // opaque copy, and -4 becomes 0.
    EXPECT_EQ(show(mergeThroughC({7, 8, 9, 65535}, {100000, -4, 0, 99999}, 0)), show({65535, 0, 0, 65535}));
    // Null channel pointers do nothing.
    int32_t v = 5;
    // One null pointer must stop the call before anything is written. The remaining pointers share
    // v, whose value 5 differs from each source channel, so a partial write would show.
    PLX_MergePixel(nullptr, &v, &v, &v, 1, 2, 3, 65535, 0, 256, 0);
    PLX_MergePixel(&v, &v, &v, nullptr, 1, 2, 3, 65535, 0, 256, 0);
    EXPECT_EQ(v, 5);
}
