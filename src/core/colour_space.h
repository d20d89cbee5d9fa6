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
// The same constants in the precision of each HSL path (float rounds them to 0.16666667f and
// 0.016666668f).
template <class T>
constexpr T kSixthOf = T(kSixth);
template <class T>
constexpr T kSixtiethOf = T(kSixtieth);

// The hue an RGB-to-HSV conversion gives a grey pixel.
constexpr double kGreyHue = -1.0;

struct Rgb8 {
    uint8_t r, g, b;
};
template <class T>
struct RgbOf {  // unit values
    T r, g, b;
};
using RgbF = RgbOf<float>;
struct Hsv {
    double h, s, v;  // h is kGreyHue (-1) for a grey
};
template <class T>
struct HslOf {
    T h, s, l;
};
using Hsl = HslOf<double>;
using HslF = HslOf<float>;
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

// ---- HSL, in double precision (bytes in and out) and single precision (unit channels, for the
// blend modes and the display): one rule, evaluated in the precision of its arguments -----------

template <class T>
inline HslOf<T> unitRgbToHsl(T r, T g, T b) {
    const T max = max3(r, g, b);
    const T min = min3(r, g, b);
    const T l = (max + min) / T(2);
    if (max == min) return {T(0), T(0), l};
    const T delta = max - min;
    const T s = l < T(0.5) ? delta / (max + min) : delta / (T(2) - max - min);
    const T dR = ((max - r) * kSixthOf<T> + delta / T(2)) / delta;
    const T dG = ((max - g) * kSixthOf<T> + delta / T(2)) / delta;
    const T dB = ((max - b) * kSixthOf<T> + delta / T(2)) / delta;
    T h;
    if (r == max)
        h = dB - dG;
    else if (g == max)
        h = T(1) / T(3) + dR - dB;
    else
        h = T(2) / T(3) + dG - dR;
    if (h < T(0)) h += T(1);
    if (h > T(1)) h -= T(1);
    return {h * T(360), s, l};
}

// One channel of HSL to RGB: the hue function at h degrees between v1 and v2.
template <class T>
inline T hslHueChannel(T v1, T v2, T h) {
    if (h > T(360))
        h -= T(360);
    else if (h < T(0))
        h += T(360);
    if (h < T(60)) return v1 + (v2 - v1) * h * kSixtiethOf<T>;
    if (h < T(180)) return v2;
    if (h < T(240)) return v1 + (v2 - v1) * (T(240) - h) * kSixtiethOf<T>;
    return v1;
}

template <class T>
inline RgbOf<T> hslToUnitRgb(T h, T s, T l) {
    if (s == T(0)) return {l, l, l};
    const T v2 = l < T(0.5) ? l * (T(1) + s) : l + s - s * l;
    const T v1 = T(2) * l - v2;
    return {hslHueChannel(v1, v2, h + T(120)), hslHueChannel(v1, v2, h), hslHueChannel(v1, v2, h - T(120))};
}

inline Hsl rgbToHsl(int32_t red, int32_t green, int32_t blue) {
    return unitRgbToHsl(byteToUnit(red), byteToUnit(green), byteToUnit(blue));
}

inline Rgb8 hslToRgb(double h, double s, double l) {
    const RgbOf<double> c = hslToUnitRgb(h, s, l);
    return {unitToByte(c.r), unitToByte(c.g), unitToByte(c.b)};
}

inline HslF rgbToHslF(float r, float g, float b) { return unitRgbToHsl(r, g, b); }
inline RgbF hslToRgbF(float h, float s, float l) { return hslToUnitRgb(h, s, l); }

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
