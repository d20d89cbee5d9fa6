/*
 * Adds noise to pictures, fills grey planes with smooth noise, and repairs specks and interlaced
 * rows. Random values come from hashing the position with the seed instead of advancing a
 * generator, so rows can run in any order and give the same bytes. addNoise shapes two hashes into
 * one draw, while the two generators sum octaves of the fields in noise_field.h. Both median
 * clean-ups go through medianReplace and differ only in radius, threshold and mix. Arguments are
 * checked before any pixel is written.
 */
#include "platform/filters/noise.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

#include "platform/filters/filter_support.h"
#include "platform/filters/noise_field.h"

namespace platform::filters {
namespace {

using detail::clampByte;
using detail::hash3;
using detail::unit;

bool finiteIn(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// One draw of unit spread from the pixel's hash stream.
float draw(NoiseKind kind, uint32_t h1, uint32_t h2) {
    // The floor of 1e-7 keeps log(u1) finite when the hash maps to 0. It also bounds the Gaussian
    // draw to about 5.7 either way, as sqrt(-2 ln 1e-7) is 5.68.
    const float u1 = std::max(unit(h1), 1e-7f), u2 = unit(h2);
    const float sign = (h2 & 1) ? 1.0f : -1.0f;
    switch (kind) {
        // Box-Muller: two uniform values give one normal value; the sine partner is not used.
        case NoiseKind::kGaussian: return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
        case NoiseKind::kNegativeExponential: return sign * -std::log(u1);
        case NoiseKind::kRayleigh: return sign * std::sqrt(-2.0f * std::log(u1));
        case NoiseKind::kUniform:
        // Stretches 0..1 to -1..1, so 0.75 becomes 0.5.
        default: return 2.0f * u1 - 1.0f;
    }
}

}  // namespace

bool addNoise(const Picture &picture, NoiseKind kind, double strength, bool mono, uint32_t seed) {
    const int32_t k = int32_t(kind);
    // The enum can carry any int32_t, so its number is checked too; draw would treat an unknown
    // kind as uniform. The top strength of 51000 means a spread of 255 levels, the whole byte
    // range.
    if (!validPicture(picture, kGrey | kRgb | kRgba) || k < 0 || k > 3 || !finiteIn(strength, 0, 51000)) return false;
    if (strength == 0.0) return true;
    const float spread = float(strength / 200.0);
    // Of four channels only the first three get noise, but the pixel pointer still advances by n.
    const int32_t n = picture.channels, colour = n == 4 ? 3 : n;
    detail::rows(picture.width, picture.height, [&](int32_t y) noexcept {
        uint8_t *p = picture.row(y);
        for (int32_t x = 0; x < picture.width; ++x, p += n) {
            const uint32_t base = hash3(uint32_t(x), uint32_t(y), seed);
            for (int32_t c = 0; c < colour; ++c) {
                // In mono the channels share one hash and hence one offset v; otherwise the
                // channel index is hashed in to give each its own.
                const uint32_t h = mono ? base : hash3(base, uint32_t(c), seed + 7u);
                // The second hash is derived from the first, so a draw depends on nothing but
                // position, channel and seed.
                const float v = draw(kind, h, hash3(h, 0x9e3779b9u, seed));
                // At strength 2000 the spread is 10 levels, so a draw of 0.5 raises the channel by
                // 5 before clamping.
                p[c] = clampByte(float(p[c]) + spread * v);
            }
        }
    });
    return true;
}

bool addColoredNoise(const Picture &picture, uint32_t colorRef, double amount, uint32_t seed) {
    if (!validPicture(picture, kRgb | kRgba) || !finiteIn(amount, 0, 100)) return false;
    if (amount == 0.0) return true;
    const float tone[3] = {float(colorRef & 0xFF), float((colorRef >> 8) & 0xFF), float((colorRef >> 16) & 0xFF)};
    const float a = float(amount / 100.0);
    const int32_t n = picture.channels;
    detail::rows(picture.width, picture.height, [&](int32_t y) noexcept {
        uint8_t *p = picture.row(y);
        for (int32_t x = 0; x < picture.width; ++x, p += n) {
            const uint32_t h = hash3(uint32_t(x), uint32_t(y), seed);
            // Drawn once a pixel so that the three channels move together. The low hash bit picks
            // the direction, and moves away are half as strong: with amount 40 and a unit value of
            // 0.5 the share is 0.2 or -0.1, taking level 100 to 120 or 90 for a tone of 200.
            const float share = a * unit(h) * ((h & 1) ? 1.0f : -0.5f);
            for (int32_t c = 0; c < 3; ++c) p[c] = clampByte(float(p[c]) + (tone[c] - float(p[c])) * share);
        }
    });
    return true;
}

bool generateHugoNoise(const Picture &grey, double octaves, double zoom, double persistence, uint32_t seed) {
    if (!validPicture(grey, kGrey) || !finiteIn(octaves, 1, 12) || !finiteIn(zoom, 0, 16) ||
        !finiteIn(persistence, 0, 1))
        return false;
    // Fractions are dropped: 3.9 octaves give 3 layers.
    const int32_t count = int32_t(octaves);
    const double cell = std::exp2(zoom);
    detail::rows(grey.width, grey.height, [&](int32_t y) noexcept {
        uint8_t *p = grey.row(y);
        for (int32_t x = 0; x < grey.width; ++x) {
            // Zoom 3 makes cells of 8 pixels, so f starts at 1/8. The first layer has weight 1,
            // which keeps total above zero even with persistence 0.
            double sum = 0.0, weight = 1.0, total = 0.0, f = 1.0 / cell;
            for (int32_t o = 0; o < count; ++o) {
                // The seed offset gives each layer its own lattice values, so layers do not repeat
                // one another at different scales.
                sum += weight * detail::valueNoise(x * f, y * f, seed + uint32_t(o) * 7919u);
                total += weight;
                weight *= persistence;
                f *= 2.0;
            }
            // Dividing by the summed weights brings the result back to about -1..1, which then
            // maps to 0..255 with 0 at mid grey.
            p[x] = clampByte(127.5 + 127.5 * sum / total);
        }
    });
    return true;
}

bool generatePerlinNoise(const Picture &grey, double persistence, uint32_t seed) {
    if (!validPicture(grey, kGrey) || !finiteIn(persistence, 0, 1)) return false;
    // The larger side spans four lattice cells: at 800 pixels f is 0.005 and a first-octave cell
    // is 200 pixels wide.
    const double f = 4.0 / std::max(grey.width, grey.height);
    detail::rows(grey.width, grey.height, [&](int32_t y) noexcept {
        uint8_t *p = grey.row(y);
        // The 1.6 gain raises contrast and the clamp cuts the excess: noise of 0.625 or more is
        // already white, -0.625 or less black.
        for (int32_t x = 0; x < grey.width; ++x)
            p[x] = clampByte(
                127.5 + 127.5 * std::clamp(detail::fractalNoise(x * f, y * f, seed, 6, persistence) * 1.6, -1.0, 1.0));
    });
    return true;
}

namespace {

// Where |v - median| exceeds the threshold the median replaces v, mixed by `mix`.
bool medianReplace(const ConstPicture &source, const Picture &target, int32_t radius, int32_t thresholdLevel,
                   float mix) {
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        cv::Mat median;
        // The aperture 2 radius + 1 is odd, as medianBlur requires. The median gets its own Mat
        // because the loop below still needs the unfiltered input.
        cv::medianBlur(in, median, 2 * radius + 1);
        out.create(in.size(), in.type());
        const int32_t n = in.channels();
        detail::rows(in.cols, in.rows, [&](int32_t y) noexcept {
            const uint8_t *s = in.ptr<uint8_t>(y), *m = median.ptr<uint8_t>(y);
            uint8_t *o = out.ptr<uint8_t>(y);
            // Runs over channel bytes, not pixels: each channel, alpha included, is tested on its
            // own.
            for (int32_t i = 0; i < in.cols * n; ++i) {
                const int32_t d = int32_t(m[i]) - int32_t(s[i]);
                // A difference equal to the threshold keeps the source. With threshold 24 and mix
                // 0.5, level 100 against a median of 140 becomes 120, while against 124 it stays
                // 100.
                o[i] = std::abs(d) > thresholdLevel ? clampByte(float(s[i]) + float(d) * mix) : s[i];
            }
        });
    });
}

}  // namespace

bool despeckle(const ConstPicture &source, const Picture &target, int32_t tolerance) {
    if (!validPicture(source, kGrey | kRgb | kRgba) || !samePictureShape(source, target) || tolerance < 0 ||
        tolerance > 255)
        return false;
    return medianReplace(source, target, 1, tolerance, 1.0f);
}

bool dustAndScratches(const ConstPicture &source, const Picture &target, int32_t radius, int32_t thresholdLevel,
                      double amount) {
    if (!validPicture(source, kGrey | kRgb | kRgba) || !samePictureShape(source, target) || radius < 1 || radius > 50 ||
        thresholdLevel < 0 || thresholdLevel > 255 || !finiteIn(amount, 0, 1))
        return false;
    // Nothing would be mixed in, so the median is skipped, but the target must still receive the
    // picture.
    if (amount == 0.0) return detail::copyPicture(source, target), true;
    return medianReplace(source, target, radius, thresholdLevel, float(amount));
}

bool deinterlace(const Picture &picture, bool evenRows) {
    if (!validPicture(picture, kGrey | kRgb | kRgba)) return false;
    // A single row has no neighbour to rebuild it from and stays as it is.
    if (picture.height < 2) return true;
    const size_t bytes = size_t(picture.width) * size_t(picture.channels);
    // Rows of the other field are only read, so the rebuilt rows can run in parallel.
    const int32_t first = evenRows ? 0 : 1, fields = (picture.height - first + 1) / 2;
    forEachRow(fields, aboveParallelPixelThreshold(picture.width, picture.height), [&](int32_t k) noexcept {
        // k counts rebuilt rows. With height 5 the even field has 3 of them (0, 2, 4) and the odd
        // field 2 (1, 3).
        const int32_t y = first + 2 * k;
        const int32_t above = y - 1, below = y + 1;
        uint8_t *row = picture.row(y);
        // A row at the picture's edge copies its only neighbour; the height check above guarantees
        // there is one.
        if (above < 0)
            std::memcpy(row, picture.row(below), bytes);
        else if (below >= picture.height)
            std::memcpy(row, picture.row(above), bytes);
        else {
            const uint8_t *a = picture.row(above), *b = picture.row(below);
            // The mean is taken in int, so it cannot overflow a byte, and halves round up: 10 and
            // 13 give 12.
            for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t((a[i] + b[i] + 1) >> 1);
        }
    });
    return true;
}

}  // namespace platform::filters
