/*
 * Checks the in-place HSL and HSV adjustments of 8-bit RGBA buffers through the C interface. Two
 * helpers send a single pixel through one adjustment and return it, so that tables of cases can
 * pin exact bytes, including those where truncation loses a level. The remaining tests call the
 * functions directly to check a picture of several rows, refused arguments and hue shifts far
 * beyond a full turn.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pollux.h"

namespace {

// Four bytes in the order the functions expect, so the address of r serves as the start of a pixel
// buffer and a vector of these as packed rows. Another field or a new order would break each call.
struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
// The casts to int matter: a uint8_t would be printed as a character.
std::ostream &operator<<(std::ostream &out, const Rgba &p) {
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

Rgba hslAdjusted(Rgba in, int32_t hue, int32_t saturation, int32_t lightness) {
    PLX_ProcessBuffer_HSLAdjust(&in.r, 1, 1, hue, saturation, lightness);
    return in;
}
Rgba hsvAdjusted(Rgba in, int32_t hue, int32_t saturation, int32_t value) {
    PLX_ProcessBuffer_HSVAdjust(&in.r, 1, 1, hue, saturation, value);
    return in;
}

struct AdjustCase {
    const char *what;
    Rgba in;
    // Shifts in degrees for hue and in hundredths for the other two. The HSV table passes its
    // value shift in the lightness field.
    int32_t hue, saturation, lightness;
    Rgba out;
};

// Results are truncated, not rounded. Red has L = 0.5, so without saturation it becomes 0.5 x 255
// = 127.5 and is stored as 127.
TEST(HslAdjust, ShiftsPerPixel) {
    const AdjustCase cases[] = {
        {"no shift keeps a primary", {255, 0, 0, 77}, 0, 0, 0, {255, 0, 0, 77}},
        {"hue +120 turns red green", {255, 0, 0, 77}, 120, 0, 0, {0, 255, 0, 77}},
        {"hue -120 wraps to 240", {255, 0, 0, 1}, -120, 0, 0, {0, 0, 255, 1}},
        {"hue +360 gives 360, read as 0", {255, 0, 0, 255}, 360, 0, 0, {255, 0, 0, 255}},
        {"hue near 360 wraps past it", {255, 0, 1, 9}, 120, 0, 0, {1, 255, 0, 9}},
        {"saturation -100 gives grey L", {255, 0, 0, 5}, 0, -100, 0, {127, 127, 127, 5}},
        {"lightness +100 gives white", {255, 0, 0, 5}, 0, 0, 100, {255, 255, 255, 5}},
        // L + S - S x L with L = 1 and S = 2/3 is 0.9999999999999999: blue truncates to 254.
        {"lightness +100, S = 2/3", {40, 90, 200, 5}, 0, 0, 100, {255, 255, 254, 5}},
        {"lightness -100 gives black", {40, 90, 200, 5}, 0, 0, -100, {0, 0, 0, 5}},
        {"saturation clamps at 1", {64, 128, 192, 0}, 0, 100, 0, {0, 128, 255, 0}},  // v1 = 2L - 1 is a hair below 1/255
        // A grey has H = 0, S = 0: a saturation shift colours it with the hue given.
        {"grey takes the hue of the shift", {128, 128, 128, 200}, 0, 100, 0, {255, 0, 0, 200}},
        {"grey with hue 120", {128, 128, 128, 200}, 120, 100, 0, {0, 255, 0, 200}},
        {"grey with no saturation shift stays", {128, 128, 128, 200}, 120, 0, 0, {128, 128, 128, 200}},
        // Truncation: 33 / 255 * 255 is just below 33.
        {"truncating grey", {33, 33, 33, 33}, 0, 0, 0, {32, 32, 32, 33}},
    };
    for (const AdjustCase &c : cases) EXPECT_EQ(hslAdjusted(c.in, c.hue, c.saturation, c.lightness), c.out) << c.what;
}

// Unlike in HSL, red without saturation turns white here, because V stays 1. For the value shift,
// 128 / 255 + 0.1 = 0.602, and times 255 that is 153.5, stored as 153.
TEST(HsvAdjust, ShiftsPerPixel) {
    const AdjustCase cases[] = {
        {"hue +120 turns red green", {255, 0, 0, 77}, 120, 0, 0, {0, 255, 0, 77}},
        {"hue -120 wraps to 240", {255, 0, 0, 77}, -120, 0, 0, {0, 0, 255, 77}},
        {"hue +360 gives 360, read as 0", {255, 0, 0, 77}, 360, 0, 0, {255, 0, 0, 77}},
        {"saturation -50", {255, 0, 0, 3}, 0, -50, 0, {255, 127, 127, 3}},
        {"saturation -100 gives grey V", {255, 0, 0, 3}, 0, -100, 0, {255, 255, 255, 3}},
        {"value -100 gives black", {255, 0, 0, 3}, 0, 0, -100, {0, 0, 0, 3}},
        {"value clamps at 1", {128, 0, 0, 3}, 0, 0, 100, {255, 0, 0, 3}},
        // A grey keeps H = 0 and S = 0: neither hue nor saturation shifts reach it.
        {"grey ignores hue and saturation", {128, 128, 128, 9}, 90, 100, 0, {128, 128, 128, 9}},
        {"grey moves by value only", {128, 128, 128, 9}, 90, 100, 10, {153, 153, 153, 9}},
        {"black stays black", {0, 0, 0, 9}, 45, 100, 0, {0, 0, 0, 9}},
    };
    for (const AdjustCase &c : cases) EXPECT_EQ(hsvAdjusted(c.in, c.hue, c.saturation, c.lightness), c.out) << c.what;
}

TEST(HslHsvAdjust, WalksRowsOfWidthTimesFour) {
    // 3 x 2 pixels, rows packed; every pixel turned, alphas kept.
    std::vector<Rgba> image(6, Rgba{255, 0, 0, 10});
    // Different alphas show that each pixel keeps its own.
    for (int i = 0; i < 6; ++i) image[i].a = uint8_t(10 + i);
    PLX_ProcessBuffer_HSLAdjust(&image[0].r, 3, 2, 240, 0, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image[i], (Rgba{0, 0, 255, uint8_t(10 + i)})) << i;
    // The pixels are blue by now, at hue 240; 120 more gives 360, which is read as 0, so they
    // return to red.
    PLX_ProcessBuffer_HSVAdjust(&image[0].r, 3, 2, 120, 0, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image[i], (Rgba{255, 0, 0, uint8_t(10 + i)})) << i;
}

TEST(HslHsvAdjust, BadArgumentsDoNothing) {
    // Empties the error text first, so the last check shows that the refused calls leave no
    // message.
    PLX_SetLastError("");
    PLX_ProcessBuffer_HSLAdjust(nullptr, 10, 10, 30, 30, 30);
    PLX_ProcessBuffer_HSVAdjust(nullptr, 10, 10, 30, 30, 30);
    Rgba pixel{10, 20, 30, 40};
    for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-1, 5}, {5, -1}}) {
        PLX_ProcessBuffer_HSLAdjust(&pixel.r, w, h, 30, 30, 30);
        PLX_ProcessBuffer_HSVAdjust(&pixel.r, w, h, 30, 30, 30);
    }
    EXPECT_EQ(pixel, (Rgba{10, 20, 30, 40}));
    EXPECT_STREQ(PLX_GetLastError(), "");
}

TEST(HslHsvAdjust, HugeHueShiftsStayInsideTheBuffer) {
    // One wrap is all there is: a shift of 1000 leaves the hue outside 0..360, which the
    // conversions back turn into defined colours rather than anything undefined.
    Rgba pixel{255, 0, 0, 1};
    PLX_ProcessBuffer_HSVAdjust(&pixel.r, 1, 1, 1000, 0, 0);
    EXPECT_EQ(pixel, (Rgba{255, 255, 255, 1}));  // no sector: every channel takes S = 1
    pixel = {255, 0, 0, 1};
    // Only alpha is checked here: the colour for such a hue is left open, but the call has to
    // return and keep the fourth byte.
    PLX_ProcessBuffer_HSLAdjust(&pixel.r, 1, 1, 2000000000, 0, 0);
    EXPECT_EQ(pixel.a, 1);
}

}  // namespace
