/*
 * Applies single ImageMagick operations to RGBA pictures. Public filters check their own controls
 * and pass withWand a lambda holding one wand call; withWand checks the pictures, packs the rows,
 * runs the lambda and unpacks the result. Work happens in a packed buffer that reaches the target
 * only after the export has succeeded, which is why source and target may share pixels and a
 * failed step leaves the target alone.
 */
#include "platform/filters/magick_filters.h"

#include <wand/MagickWand.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/filters/filter_support.h"
#include "platform/magick_bridge.h"

namespace platform::filters {
namespace {

// Both ends are included; NaN and infinities fail.
bool finiteIn(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// Packs the source, runs op on a wand holding it and unpacks the result into the target.
template <class Op>
bool withWand(const ConstPicture &source, const Picture &target, Op op) {
    if (!validPicture(source, kRgba) || !samePictureShape(source, target)) return false;
    const int32_t w = source.width, h = source.height;
    // The import and export calls are given no row pitch, so row padding has to go: a picture 10
    // pixels wide packs into 40-byte rows whatever its rowBytes.
    const size_t row = size_t(w) * 4;
    std::vector<uint8_t> packed(row * size_t(h));
    for (int32_t y = 0; y < h; ++y) std::memcpy(packed.data() + row * size_t(y), source.row(y), row);
    // Set again on each run, so ImageMagick follows the current worker count.
    magick::setThreadLimit(rowWorkerCount());
    magick::Wand *wand = magick::newWand();
    if (!wand) return false;
    // The chain stops at the first failure. The size test must come before the export, because
    // packed has room for exactly w x h pixels; the export then overwrites the source copy in it.
    bool ok = magick::constituteRGBA32(wand, packed.data(), w, h) && op(wand) &&
              MagickGetImageWidth(wand) == size_t(w) && MagickGetImageHeight(wand) == size_t(h) &&
              magick::exportRGBA32(wand, packed.data(), w, h);
    // Freed before ok is looked at, so success and failure both release the wand.
    magick::destroyWand(wand);
    if (!ok) return false;
    for (int32_t y = 0; y < h; ++y) std::memcpy(target.row(y), packed.data() + row * size_t(y), row);
    return true;
}

}  // namespace

bool magickCharcoal(const ConstPicture &source, const Picture &target, double radius, double sigma) {
    if (!finiteIn(radius, 0, 100) || !finiteIn(sigma, 0, 100)) return false;
    return withWand(source, target,
                    [&](magick::Wand *w) { return MagickCharcoalImage(w, radius, sigma) == MagickTrue; });
}

bool magickAdaptiveBlur(const ConstPicture &source, const Picture &target, double radius) {
    if (!finiteIn(radius, 0, 100)) return false;
    return withWand(source, target,
                    [&](magick::Wand *w) { return MagickAdaptiveBlurImage(w, radius, radius * 0.5) == MagickTrue; });
}

bool magickAdaptiveSharpen(const ConstPicture &source, const Picture &target, double radius) {
    if (!finiteIn(radius, 0, 100)) return false;
    return withWand(source, target,
                    [&](magick::Wand *w) { return MagickAdaptiveSharpenImage(w, radius, radius * 0.5) == MagickTrue; });
}

bool magickNormalize(const ConstPicture &source, const Picture &target) {
    return withWand(source, target, [](magick::Wand *w) { return MagickNormalizeImage(w) == MagickTrue; });
}

bool magickSigmoidalContrast(const ConstPicture &source, const Picture &target, bool sharpen, double contrast,
                             double midpoint) {
    if (!finiteIn(contrast, 0, 100) || !finiteIn(midpoint, 0, 100)) return false;
    if (contrast == 0.0) {  // no slope at all: ImageMagick's formula would divide by zero
        // This path bypasses withWand and so needs its own shape check before copying.
        if (!samePictureShape(source, target)) return false;
        detail::copyPicture(source, target);
        return true;
    }
    return withWand(source, target, [&](magick::Wand *w) {
        // The midpoint goes from percent to quantum units: 50 becomes 32767.5 where QuantumRange
        // is 65535.
        return MagickSigmoidalContrastImage(w, sharpen ? MagickTrue : MagickFalse, contrast,
                                            midpoint / 100.0 * QuantumRange) == MagickTrue;
    });
}

bool magickBlueShift(const ConstPicture &source, const Picture &target, double factor) {
    if (!finiteIn(factor, 0, 10)) return false;
    return withWand(source, target, [&](magick::Wand *w) { return MagickBlueShiftImage(w, factor) == MagickTrue; });
}

bool magickQuantize(const ConstPicture &source, const Picture &target, int32_t colours, bool dither) {
    // Tested while still signed, since a negative count would turn huge in the size_t cast below.
    if (colours < 2 || colours > 65536) return false;
    return withWand(source, target, [&](magick::Wand *w) {
        // Tree depth 0 leaves the depth to ImageMagick; the last argument turns off measuring the
        // quantization error.
        return MagickQuantizeImage(w, size_t(colours), sRGBColorspace, 0, dither ? MagickTrue : MagickFalse,
                                   MagickFalse) == MagickTrue;
    });
}

bool magickEnhance(const ConstPicture &source, const Picture &target) {
    return withWand(source, target, [](magick::Wand *w) { return MagickEnhanceImage(w) == MagickTrue; });
}

bool magickShade(const ConstPicture &source, const Picture &target, bool grey, double azimuth, double elevation) {
    // Ten full turns either way are accepted, so callers need not wrap angles to 0..360.
    if (!finiteIn(azimuth, -3600, 3600) || !finiteIn(elevation, -3600, 3600)) return false;
    return withWand(source, target, [&](magick::Wand *w) {
        return MagickShadeImage(w, grey ? MagickTrue : MagickFalse, azimuth, elevation) == MagickTrue;
    });
}

}  // namespace platform::filters
