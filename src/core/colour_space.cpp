// Lab through XYZ (sRGB primaries, D65 white, Y = 100 for white) and CMYK.
#include "core/colour_space.h"

#include <cmath>

namespace colour {
namespace {
// Dividing by these maps white to 1 on each axis, where labF is 1 too, so white becomes L = 100, a
// = b = 0.
constexpr double kWhiteX = 95.047, kWhiteY = 100.0, kWhiteZ = 108.883;
constexpr double kLabEpsilon = 0.008856;
constexpr double kLabSlope = 7.787;
constexpr double kLabOffset = 16.0 / 116.0;

double linearise(double c) { return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }
double compand(double c) { return c > 0.0031308 ? 1.055 * std::pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c; }
double notNegative(double v) { return v < 0.0 ? 0.0 : v; }

// The straight line replaces the cube root near zero, where the root is too steep. At t = 0 it
// gives 16/116, which makes L exactly 116 * 16/116 - 16 = 0.
double labF(double t) { return t > kLabEpsilon ? std::pow(t, 1.0 / 3.0) : kLabSlope * t + kLabOffset; }
// The threshold applies to the ratio, not to its root, so the cube is formed before it is
// compared.
double labFInverse(double t) {
    const double cube = t * t * t;
    return cube > kLabEpsilon ? cube : (t - kLabOffset) / kLabSlope;
}
}  // namespace

Xyz rgbToXyz(int32_t red, int32_t green, int32_t blue) {
    const double r = linearise(byteToUnit(red)) * 100.0;
    const double g = linearise(byteToUnit(green)) * 100.0;
    const double b = linearise(byteToUnit(blue)) * 100.0;
    return {notNegative(r * 0.4124 + g * 0.3576 + b * 0.1805), notNegative(r * 0.2126 + g * 0.7152 + b * 0.0722),
            notNegative(r * 0.0193 + g * 0.1192 + b * 0.9505)};
}

Lab xyzToLab(const Xyz &xyz) {
    const double fx = labF(xyz.x / kWhiteX);
    const double fy = labF(xyz.y / kWhiteY);
    const double fz = labF(xyz.z / kWhiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Undoes xyzToLab in reverse order: 0.002 is 1/500 and 0.005 is 1/200.
Xyz labToXyz(const Lab &lab) {
    const double fy = (lab.l + 16.0) / 116.0;
    const double fx = fy + lab.a * 0.002;
    const double fz = fy - lab.b * 0.005;
    return {notNegative(kWhiteX * labFInverse(fx)), notNegative(kWhiteY * labFInverse(fy)),
            notNegative(kWhiteZ * labFInverse(fz))};
}

// Colours outside sRGB can give negative linear values here; compand sends those down its linear
// branch, so pow never gets a negative base.
Rgb8 xyzToRgb(const Xyz &xyz) {
    const double x = xyz.x / 100.0, y = xyz.y / 100.0, z = xyz.z / 100.0;
    const double r = compand(x * 3.2406 + y * -1.5372 + z * -0.4986);
    const double g = compand(x * -0.9689 + y * 1.8758 + z * 0.0415);
    const double b = compand(x * 0.0557 + y * -0.2040 + z * 1.0570);
    return {unitToByte(r), unitToByte(g), unitToByte(b)};
}

Cmyk rgbToCmyk(int32_t red, int32_t green, int32_t blue) {
    double c = 1.0 - byteToUnit(red);
    double m = 1.0 - byteToUnit(green);
    double y = 1.0 - byteToUnit(blue);
    double k = min3(c, m, y);
    if (k > 1.0) k = 1.0;
    // Pure black has k = 1 and would divide by zero. Otherwise the shared black is taken out and
    // the rest rescaled: 0.2, 0.5, 0.6 give k = 0.2 and inks 0, 0.375, 0.5.
    if (k != 1.0) {
        c = (c - k) / (1.0 - k);
        m = (m - k) / (1.0 - k);
        y = (y - k) / (1.0 - k);
    } else {
        c = m = y = 0.0;
    }
    return {c, m, y, k};
}

// Puts the black back into each ink before inverting: k = 0.2 with m = 0.375 gives 0.2 + 0.8 *
// 0.375 = 0.5, the value before extraction.
Rgb8 cmykToRgb(const Cmyk &cmyk) {
    const double k = cmyk.k;
    return {unitToByte(1.0 - (k + (1.0 - k) * cmyk.c)), unitToByte(1.0 - (k + (1.0 - k) * cmyk.m)),
            unitToByte(1.0 - (k + (1.0 - k) * cmyk.y))};
}

}  // namespace colour
