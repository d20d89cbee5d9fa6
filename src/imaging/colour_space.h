// Colour-space conversions shared by the whole engine: HSV and HSL (double precision, and the
// single-precision HSL pair of the blend modes and the display), Lab through XYZ, and CMYK.
//
// Byte inputs become unit values by multiplication with 1/255; unit results become bytes by
// int(x * 255), truncated toward zero. Hue is in degrees, 0 <= H < 360 (exactly 360 can come out
// of rounding and is accepted everywhere as 0); saturation, lightness and value are 0..1.
//
// The per-pixel conversions used in row loops (HSV, HSL, single-precision HSL) are inline here;
// the Lab and CMYK conversions, used by a few filters and scripts, live in colour_space.cpp.
#pragma once
#include <cmath>
#include <cstdint>

namespace colour {

constexpr double kByteToUnit = 0.00392156862745098;  // 1 / 255
constexpr double kSixth = 0.16666666666666666;
constexpr double kSixtieth = 0.016666666666666666;
constexpr float kSixthF = 0.16666667f;
constexpr float kSixtiethF = 0.016666668f;

// The hue an RGB-to-HSV conversion gives a grey pixel.
constexpr double kGreyHue = -1.0;

struct Rgb8 {
    uint8_t r, g, b;
};
struct RgbF {  // unit values
    float r, g, b;
};
struct Hsv {
    double h, s, v;  // h is kGreyHue (-1) for a grey
};
struct Hsl {
    double h, s, l;
};
struct HslF {
    float h, s, l;
};
struct Xyz {
    double x, y, z;  // Y = 100 for white
};
struct Lab {
    double l, a, b;
};
struct Cmyk {
    double c, m, y, k;
};

inline double byteToUnit(int32_t v) { return v * kByteToUnit; }

template <class T>
constexpr T max3(T a, T b, T c) {
    const T ab = a > b ? a : b;
    return ab > c ? ab : c;
}
template <class T>
constexpr T min3(T a, T b, T c) {
    const T ab = a < b ? a : b;
    return ab < c ? ab : c;
}

// int(x * 255) truncated toward zero. In-range values are never touched by the limits, which only
// keep out-of-range values from wrapping (and NaN from being undefined).
inline uint8_t unitToByte(double x) {
    const double v = x * 255.0;
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// ---- HSV -----------------------------------------------------------------------------------

inline Hsv rgbToHsv(int32_t red, int32_t green, int32_t blue) {
    const double r = byteToUnit(red), g = byteToUnit(green), b = byteToUnit(blue);
    const double max = max3(r, g, b);
    const double min = min3(r, g, b);
    const double delta = max - min;
    if (delta == 0.0) return {kGreyHue, 0.0, max};
    double h;
    if (r == max)
        h = (g - b) / delta;
    else if (g != max)
        h = (r - g) / delta + 4.0;
    else
        h = (b - r) / delta + 2.0;
    h *= 60.0;
    if (h < 0.0) h += 360.0;
    return {h, delta / max, max};
}

inline Rgb8 hsvToRgb(double h, double s, double v) {
    if (s == 0.0) {
        const uint8_t grey = unitToByte(v);
        return {grey, grey, grey};
    }
    if (h == 360.0) h = 0.0;
    const double sector = h / 60.0;
    const double i = std::floor(sector);
    const double f = sector - i;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    double r, g, b;
    // A hue outside 0..360 lands in no sector: every channel takes the saturation.
    const int32_t index = (i >= 0.0 && i <= 5.0) ? static_cast<int32_t>(i) : -1;
    switch (index) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        case 5: r = v, g = p, b = q; break;
        default: r = g = b = s; break;
    }
    return {unitToByte(r), unitToByte(g), unitToByte(b)};
}

// ---- HSL, double precision -------------------------------------------------------------------

inline Hsl rgbToHsl(int32_t red, int32_t green, int32_t blue) {
    const double r = byteToUnit(red), g = byteToUnit(green), b = byteToUnit(blue);
    const double max = max3(r, g, b);
    const double min = min3(r, g, b);
    const double l = (max + min) / 2.0;
    if (max == min) return {0.0, 0.0, l};
    const double delta = max - min;
    const double s = l < 0.5 ? delta / (max + min) : delta / (2.0 - max - min);
    const double dR = ((max - r) * kSixth + delta / 2.0) / delta;
    const double dG = ((max - g) * kSixth + delta / 2.0) / delta;
    const double dB = ((max - b) * kSixth + delta / 2.0) / delta;
    double h;
    if (r == max)
        h = dB - dG;
    else if (g == max)
        h = 1.0 / 3.0 + dR - dB;
    else
        h = 2.0 / 3.0 + dG - dR;
    if (h < 0.0) h += 1.0;
    if (h > 1.0) h -= 1.0;
    return {h * 360.0, s, l};
}

// One channel of HSL to RGB: the hue function at h degrees between v1 and v2.
inline double hslHueChannel(double v1, double v2, double h) {
    if (h > 360.0)
        h -= 360.0;
    else if (h < 0.0)
        h += 360.0;
    if (h < 60.0) return v1 + (v2 - v1) * h * kSixtieth;
    if (h < 180.0) return v2;
    if (h < 240.0) return v1 + (v2 - v1) * (240.0 - h) * kSixtieth;
    return v1;
}

inline Rgb8 hslToRgb(double h, double s, double l) {
    if (s == 0.0) {
        const uint8_t grey = unitToByte(l);
        return {grey, grey, grey};
    }
    const double v2 = l < 0.5 ? l * (1.0 + s) : l + s - s * l;
    const double v1 = 2.0 * l - v2;
    return {unitToByte(hslHueChannel(v1, v2, h + 120.0)), unitToByte(hslHueChannel(v1, v2, h)),
            unitToByte(hslHueChannel(v1, v2, h - 120.0))};
}

// ---- HSL, single precision, unit channels in and out (blend modes, display) ------------------

inline HslF rgbToHslF(float r, float g, float b) {
    const float max = max3(r, g, b);
    const float min = min3(r, g, b);
    const float l = (max + min) / 2.0f;
    if (max == min) return {0.0f, 0.0f, l};
    const float delta = max - min;
    const float s = l < 0.5f ? delta / (max + min) : delta / (2.0f - max - min);
    const float dR = ((max - r) * kSixthF + delta / 2.0f) / delta;
    const float dG = ((max - g) * kSixthF + delta / 2.0f) / delta;
    const float dB = ((max - b) * kSixthF + delta / 2.0f) / delta;
    float h;
    if (r == max)
        h = dB - dG;
    else if (g == max)
        h = 1.0f / 3.0f + dR - dB;
    else
        h = 2.0f / 3.0f + dG - dR;
    if (h < 0.0f) h += 1.0f;
    if (h > 1.0f) h -= 1.0f;
    return {h * 360.0f, s, l};
}

inline float hslHueChannelF(float v1, float v2, float h) {
    if (h > 360.0f)
        h -= 360.0f;
    else if (h < 0.0f)
        h += 360.0f;
    if (h < 60.0f) return v1 + (v2 - v1) * h * kSixtiethF;
    if (h < 180.0f) return v2;
    if (h < 240.0f) return v1 + (v2 - v1) * (240.0f - h) * kSixtiethF;
    return v1;
}

inline RgbF hslToRgbF(float h, float s, float l) {
    if (s == 0.0f) return {l, l, l};
    const float v2 = l < 0.5f ? l * (1.0f + s) : l + s - s * l;
    const float v1 = 2.0f * l - v2;
    return {hslHueChannelF(v1, v2, h + 120.0f), hslHueChannelF(v1, v2, h), hslHueChannelF(v1, v2, h - 120.0f)};
}

// ---- Lab through XYZ (sRGB, D65) and CMYK -----------------------------------------------------

Xyz rgbToXyz(int32_t red, int32_t green, int32_t blue);
Lab xyzToLab(const Xyz &xyz);
Xyz labToXyz(const Lab &lab);
Rgb8 xyzToRgb(const Xyz &xyz);  // clamped to 0..255
inline Lab rgbToLab(int32_t red, int32_t green, int32_t blue) { return xyzToLab(rgbToXyz(red, green, blue)); }
inline Rgb8 labToRgb(const Lab &lab) { return xyzToRgb(labToXyz(lab)); }

Cmyk rgbToCmyk(int32_t red, int32_t green, int32_t blue);
Rgb8 cmykToRgb(const Cmyk &cmyk);

// ---- Whole-buffer adjustments (RGBA, 8 bits a channel, rows of width x 4 bytes, alpha kept) ---

void adjustHsl(uint8_t *buffer, int32_t width, int32_t height, int32_t hueShift, int32_t saturationShift,
               int32_t lightnessShift);
void adjustHsv(uint8_t *buffer, int32_t width, int32_t height, int32_t hueShift, int32_t saturationShift,
               int32_t valueShift);

}  // namespace colour
