// Hue, saturation and lightness (or value) shifts over an RGBA32 buffer.
#include <cstddef>

#include "core/colour_space.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace colour {
namespace {
// Adds or removes a single turn, which is enough while hue plus shift stays within -360 to 720:
// 350 + 30 becomes 20 and 10 - 30 becomes 340. Exactly 360 is left as it is.
double wrapHueOnce(double h) {
    if (h > 360.0) return h - 360.0;
    if (h < 0.0) return h + 360.0;
    return h;
}

double clampUnit(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Rows are taken as tightly packed, width * 4 bytes each, and the rule gets a pointer to the first
// byte of a pixel. A null buffer or an empty size does nothing.
template <class PixelRule>
void forEachPixel(uint8_t *buffer, int32_t width, int32_t height, PixelRule &&rule) {
    if (!buffer || width <= 0 || height <= 0) return;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *p = buffer + static_cast<size_t>(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x, p += 4) rule(p);
    }
}
}  // namespace

// The hue shift is in degrees and the other two are percentage points that are added, not scaled:
// saturation 0.4 with a shift of 25 becomes 0.65. Sums outside 0..1 are clamped, and alpha is not
// touched.
void adjustHsl(uint8_t *buffer, int32_t width, int32_t height, int32_t hueShift, int32_t saturationShift,
               int32_t lightnessShift) {
    const double sShift = saturationShift / 100.0;
    const double lShift = lightnessShift / 100.0;
    forEachPixel(buffer, width, height, [&](uint8_t *p) {
        const Hsl hsl = rgbToHsl(p[0], p[1], p[2]);
        const Rgb8 rgb = hslToRgb(wrapHueOnce(hsl.h + hueShift), clampUnit(hsl.s + sShift), clampUnit(hsl.l + lShift));
        p[0] = rgb.r, p[1] = rgb.g, p[2] = rgb.b;
    });
}

void adjustHsv(uint8_t *buffer, int32_t width, int32_t height, int32_t hueShift, int32_t saturationShift,
               int32_t valueShift) {
    const double sShift = saturationShift / 100.0;
    const double vShift = valueShift / 100.0;
    forEachPixel(buffer, width, height, [&](uint8_t *p) {
        const Hsv hsv = rgbToHsv(p[0], p[1], p[2]);
        // Computed before the grey test because both outcomes use it. kGreyHue is a marker and not
        // an angle, so adding the shift to it would give a false hue, and a raised saturation
        // would then tint the grey.
        const double v = clampUnit(hsv.v + vShift);
        // A grey has no hue to turn and keeps no saturation: only its value moves.
        const Rgb8 rgb = hsv.h == kGreyHue ? hsvToRgb(0.0, 0.0, v)
                                           : hsvToRgb(wrapHueOnce(hsv.h + hueShift), clampUnit(hsv.s + sShift), v);
        p[0] = rgb.r, p[1] = rgb.g, p[2] = rgb.b;
    });
}

}  // namespace colour

// Changes the caller's buffer in place, with red, green and blue as the first three bytes of each
// pixel.
extern "C" PLX_API void PLX_ProcessBuffer_HSLAdjust(uint8_t *buffer, int32_t width, int32_t height, int32_t hueShift,
                                                    int32_t saturationShift, int32_t lightnessShift) {
    guarded(error_text::PLX_ProcessBuffer_HSLAdjust,
            [&] { colour::adjustHsl(buffer, width, height, hueShift, saturationShift, lightnessShift); });
}

extern "C" PLX_API void PLX_ProcessBuffer_HSVAdjust(uint8_t *buffer, int32_t width, int32_t height, int32_t hueShift,
                                                    int32_t saturationShift, int32_t valueShift) {
    guarded(error_text::PLX_ProcessBuffer_HSVAdjust,
            [&] { colour::adjustHsv(buffer, width, height, hueShift, saturationShift, valueShift); });
}
