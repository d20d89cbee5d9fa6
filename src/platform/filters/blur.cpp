/*
 * Blurs 8-bit pictures by two routes. Box, Gaussian and bilateral smoothing run OpenCV calls
 * inside detail::cvRun, while line, zoom and radial blurs average bilinear samples in loops of
 * their own, with the channel count fixed as a template argument. Those loops read through a
 * SourceCopy, since an in-place run would otherwise sample pixels that are already blurred. Line
 * and zoom blur share streak and differ only in their tap count and path; radial blur goes through
 * two table-driven turning passes. motionBlur only converts units, supplies the picture's centre
 * and passes on to one of these three.
 */
#include "platform/filters/blur.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/filters/filter_support.h"

namespace platform::filters {
namespace {

using detail::addSampleOf;
using detail::clampByte;

constexpr double kPi = 3.14159265358979323846;
// Bounds the samples a pixel can cost and sizes the tables below. kMaxSplit has to remain the
// rounded-up square root of this, or the radial table rows would run into each other.
constexpr int32_t kMaxTaps = 96;

bool shapesOk(const ConstPicture &source, const Picture &target) {
    return validPicture(source, kGrey | kRgb | kRgba) && samePictureShape(source, target);
}

// t = k / (taps - 1) (0.5 for a single tap) for every tap count, worked out once.
const std::vector<float> &tapPositions() {
    // Row `taps` starts at taps * kMaxTaps, so row 0 stays unused. Five taps give 0, 0.25, 0.5,
    // 0.75 and 1. The static initialiser runs once even when several threads arrive together.
    static const std::vector<float> positions = [] {
        std::vector<float> p(size_t(kMaxTaps + 1) * kMaxTaps);
        for (int32_t taps = 1; taps <= kMaxTaps; ++taps)
            for (int32_t k = 0; k < taps; ++k)
                p[size_t(taps) * kMaxTaps + size_t(k)] = taps == 1 ? 0.5f : float(k) / float(taps - 1);
        return p;
    }();
    return positions;
}

// Averages `taps` bilinear samples per pixel at the points path(x, y, taps, k, t, px, py) for
// t = k / (taps - 1) in 0..1, then mixes with the source by `mix` (1 = fully streaked).
template <int32_t N, class Path, class Taps>
void streakOf(const ConstPicture &src, const Picture &target, float mix, Taps &tapsOf, Path &path) {
    const float *positions = tapPositions().data();  // made before the rows start
    detail::rows(src.width, src.height, [&](int32_t y) noexcept {
        uint8_t *out = target.row(y);
        const uint8_t *in = src.row(y);
        for (int32_t x = 0; x < src.width; ++x) {
            // The count picks a table row, so it must lie in 1..kMaxTaps. Longer streaks keep 96
            // samples and space them wider: 1000 pixels ask for 1001 taps and get samples about
            // 10.5 pixels apart.
            const int32_t taps = std::clamp(tapsOf(x, y), 1, kMaxTaps);
            float acc[4] = {0, 0, 0, 0};
            const float w = 1.0f / float(taps);
            const float *along = positions + size_t(taps) * kMaxTaps;
            for (int32_t k = 0; k < taps; ++k) {
                const float t = along[k];
                float px, py;
                path(float(x), float(y), taps, k, t, px, py);
                // The weights add up to 1, so acc ends as the mean. Points outside the picture
                // take the nearest border pixel.
                addSampleOf<N>(src, px, py, w, acc);
            }
            for (int32_t c = 0; c < N; ++c) {
                const size_t i = size_t(x) * size_t(N) + size_t(c);
                // With a source of 100, a mean of 200 and a mix of 0.25 this gives 125.
                out[i] = clampByte(float(in[i]) + (acc[c] - float(in[i])) * mix);
            }
        }
    });
}

template <class Path, class Taps>
void streak(const ConstPicture &source, const Picture &target, float mix, Taps &&tapsOf, Path &&path) {
    // Must outlive the rows: when source and target overlap, the view points into this object's
    // own bytes.
    detail::SourceCopy copy(source, target);
    const ConstPicture &src = copy.view;
    switch (src.channels) {
        case 1: streakOf<1>(src, target, mix, tapsOf, path); break;
        case 3: streakOf<3>(src, target, mix, tapsOf, path); break;
        default: streakOf<4>(src, target, mix, tapsOf, path); break;
    }
}

// The radial blur in two passes. A pixel's N taps (by its radius) become a fine x coarse grid
// (fine = ceil(sqrt N), coarse = ceil(N / fine)) of turns: the first pass averages `fine` turns a
// step apart, the second averages the first pass at `coarse` turns `fine` steps apart. Turns add,
// so the two together average fine x coarse evenly spaced turns over the arc, about 2 sqrt N
// samples a pixel instead of N; a turn keeps the radius, so both passes choose the same grid.
constexpr int32_t kMaxSplit = 10;  // ceil(sqrt(kMaxTaps))

// For each tap count, how many turns one pass makes and their cosines and sines, kMaxSplit to a
// row. coarse never exceeds fine, so neither grid side outgrows a row.
struct RadialPass {
    int32_t count[kMaxTaps + 1] = {};
    std::vector<float> cosines, sines;
    // sines takes its size from cosines, so cosines must stay declared first.
    RadialPass() : cosines(size_t(kMaxTaps + 1) * kMaxSplit), sines(cosines.size()) {}
    static size_t index(int32_t taps, int32_t k) { return size_t(taps) * kMaxSplit + size_t(k); }
};

void splitRadialTurns(float arc, RadialPass &fine, RadialPass &coarse) {
    for (int32_t taps = 1; taps <= kMaxTaps; ++taps) {
        // Seven taps give f = 3 and c = 3, hence nine turns; 96 taps give 10 by 10. Rounding up
        // means the grid holds at least the taps asked for.
        const int32_t f = int32_t(std::ceil(std::sqrt(double(taps)))), c = (taps + f - 1) / f;
        // Both ends of the arc are sampled, so f * c turns have one fewer gap between them. One
        // turn alone has no gap and keeps step 0.
        const double step = f * c > 1 ? double(arc) / double(f * c - 1) : 0.0;
        fine.count[taps] = f;
        coarse.count[taps] = c;
        for (int32_t k = 0; k < f; ++k) {
            // Turns are centred on zero so the blur does not rotate the picture. For a 3 by 3 grid
            // the fine turns are -1, 0 and 1 steps and the coarse ones -3, 0 and 3; their sums run
            // from -4 to 4, which is eight steps or the whole arc.
            const double a = step * (k - (f - 1) * 0.5);
            fine.cosines[RadialPass::index(taps, k)] = float(std::cos(a));
            fine.sines[RadialPass::index(taps, k)] = float(std::sin(a));
        }
        for (int32_t k = 0; k < c; ++k) {
            const double a = step * f * (k - (c - 1) * 0.5);
            coarse.cosines[RadialPass::index(taps, k)] = float(std::cos(a));
            coarse.sines[RadialPass::index(taps, k)] = float(std::sin(a));
        }
    }
}

// One pass: the turned samples of `from` averaged, mixed with `base` by `mix` into `to`.
template <int32_t N>
void radialPassOf(const ConstPicture &from, const ConstPicture &base, const Picture &to, float mix, float cx, float cy,
                  float arc, const RadialPass &pass) {
    detail::rows(from.width, from.height, [&](int32_t y) noexcept {
        uint8_t *out = to.row(y);
        const uint8_t *in = base.row(y);
        const float dy = float(y) - cy;
        for (int32_t x = 0; x < from.width; ++x) {
            const float dx = float(x) - cx;
            // Radius times arc is the length of the pixel's path, so samples lie about a pixel
            // apart until the cap. Radius 20 and arc 0.5 give 12 taps, split 4 by 3.
            const int32_t taps = std::clamp(int32_t(std::hypot(dx, dy) * arc) + 2, 1, kMaxTaps);
            const int32_t n = pass.count[taps];
            const float w = 1.0f / float(n);
            float acc[4] = {0, 0, 0, 0};
            for (int32_t k = 0; k < n; ++k) {
                const size_t i = RadialPass::index(taps, k);
                const float c = pass.cosines[i], s = pass.sines[i];
                // Turns the pixel's offset from the centre by the table angle and samples there.
                addSampleOf<N>(from, cx + dx * c - dy * s, cy + dx * s + dy * c, w, acc);
            }
            for (int32_t c = 0; c < N; ++c) {
                const size_t i = size_t(x) * size_t(N) + size_t(c);
                // base is the source in both passes, so the second mixes with the unblurred pixel
                // and not with the first pass's result.
                out[i] = clampByte(float(in[i]) + (acc[c] - float(in[i])) * mix);
            }
        }
    });
}

template <int32_t N>
void radialTwoPasses(const ConstPicture &src, const Picture &target, float mix, float cx, float cy, float arc) {
    RadialPass fine, coarse;
    splitRadialTurns(arc, fine, coarse);
    const size_t packedRow = size_t(src.width) * N;
    std::vector<uint8_t> firstBytes(packedRow * size_t(src.height));
    const Picture first = packedPicture(firstBytes.data(), src.width, src.height, N);
    // Runs at full mix because the second pass has to average purely turned samples; `mix` is
    // applied once, at the end. It needs its own buffer, as the second pass reads pixels all over
    // it.
    radialPassOf<N>(src, src, first, 1.0f, cx, cy, arc, fine);
    radialPassOf<N>(first, src, target, mix, cx, cy, arc, coarse);
}

}  // namespace

bool boxBlur(const ConstPicture &source, const Picture &target, int32_t radius) {
    if (!shapesOk(source, target) || radius < 0 || radius > kMaxBlurRadius) return false;
    if (radius == 0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        cv::blur(in, out, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    });
}

bool blurMore(const ConstPicture &source, const Picture &target, int32_t radius, double amount) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!shapesOk(source, target) || radius < 0 || radius > kMaxBlurRadius || !(amount >= 0.0 && amount <= 1.0))
        return false;
    if (radius == 0 || amount == 0.0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        const cv::Size k(2 * radius + 1, 2 * radius + 1);
        cv::Mat a, b;
        // The passes alternate between a and b, so none reads the picture it writes, and the
        // result ends in a. Together they reach three radii: 15 pixels for radius 5.
        cv::blur(in, a, k, cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::blur(a, b, k, cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::blur(b, a, k, cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::addWeighted(a, amount, in, 1.0 - amount, 0.0, out);
    });
}

bool gaussianBlur(const ConstPicture &source, const Picture &target, double sigma) {
    if (!shapesOk(source, target) || !(sigma >= 0.0 && sigma <= kMaxBlurRadius / 2)) return false;
    if (sigma == 0.0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        // An empty kernel size makes OpenCV derive it from sigma.
        cv::GaussianBlur(in, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    });
}

bool lineMotionBlur(const ConstPicture &source, const Picture &target, double angleRadians, double length) {
    if (!shapesOk(source, target) || !std::isfinite(angleRadians) || !(length >= 0.0 && length <= 1000.0)) return false;
    if (length < 0.5) return detail::copyPicture(source, target), true;
    // Rows grow downwards, so the sine is negated and a positive angle turns anticlockwise on
    // screen.
    const float dx = float(std::cos(angleRadians) * length), dy = float(-std::sin(angleRadians) * length);
    // One more tap than whole pixels: length 4 gives 5 taps one pixel apart.
    const int32_t taps = int32_t(std::ceil(length)) + 1;
    streak(
        source, target, 1.0f, [&](int32_t, int32_t) { return taps; },
        [&](float x, float y, int32_t, int32_t, float t, float &px, float &py) {
            // Subtracting a half centres the streak on the pixel: length 4 at angle 0 covers x - 2
            // to x + 2.
            px = x + dx * (t - 0.5f);
            py = y + dy * (t - 0.5f);
        });
    return true;
}

bool radialBlur(const ConstPicture &source, const Picture &target, double angleRadians, double amount, double centreX,
                double centreY) {
    // The limit on the centre keeps radius times arc, about 9e7 at worst for the centre's share,
    // well within int32_t when it becomes a tap count.
    if (!shapesOk(source, target) || !(angleRadians >= 0.0 && angleRadians <= 2 * kPi) ||
        !(amount >= 0.0 && amount <= 1.0) || !std::isfinite(centreX) || !std::isfinite(centreY) ||
        std::fabs(centreX) > 1e7 || std::fabs(centreY) > 1e7)
        return false;
    if (angleRadians == 0.0 || amount == 0.0) return detail::copyPicture(source, target), true;
    const float cx = float(centreX), cy = float(centreY), arc = float(angleRadians);
    detail::SourceCopy copy(source, target);
    const ConstPicture &src = copy.view;
    switch (src.channels) {
        case 1: radialTwoPasses<1>(src, target, float(amount), cx, cy, arc); break;
        case 3: radialTwoPasses<3>(src, target, float(amount), cx, cy, arc); break;
        default: radialTwoPasses<4>(src, target, float(amount), cx, cy, arc); break;
    }
    return true;
}

bool zoomBlur(const ConstPicture &source, const Picture &target, double amount, double centreX, double centreY) {
    if (!shapesOk(source, target) || !(amount >= 0.0 && amount <= 1.0) || !std::isfinite(centreX) ||
        !std::isfinite(centreY) || std::fabs(centreX) > 1e7 || std::fabs(centreY) > 1e7)
        return false;
    if (amount == 0.0) return detail::copyPicture(source, target), true;
    const float cx = float(centreX), cy = float(centreY), a = float(amount);
    // Unlike the line blur, the streak starts at the pixel and runs one way, towards the centre.
    // At distance 100 with amount 0.3, 31 taps cover distances 100 down to 70. A pixel on the
    // centre gets one tap, which samples itself.
    streak(
        source, target, 1.0f,
        [&](int32_t x, int32_t y) { return int32_t(std::hypot(float(x) - cx, float(y) - cy) * a) + 1; },
        [&](float x, float y, int32_t, int32_t, float t, float &px, float &py) {
            const float k = 1.0f - a * t;
            px = cx + (x - cx) * k;
            py = cy + (y - cy) * k;
        });
    return true;
}

bool motionBlur(const ConstPicture &source, const Picture &target, int32_t mode, double angleDegrees, double amount) {
    if (!std::isfinite(angleDegrees) || !(amount >= 0.0 && amount <= 1000.0)) return false;
    // Pixel centres lie on whole coordinates, so a width of 5 has its middle at 2 and a width of 4
    // at 1.5.
    const double cx = (source.width - 1) * 0.5, cy = (source.height - 1) * 0.5;
    switch (mode) {
        case 0: return lineMotionBlur(source, target, angleDegrees * kPi / 180.0, amount);
        // The shared limit of 1000 suits pixels, so degrees are cut to a full turn here and
        // percent to 100 below.
        case 1: return radialBlur(source, target, std::min(amount, 360.0) * kPi / 180.0, 1.0, cx, cy);
        case 2: return zoomBlur(source, target, std::min(amount, 100.0) / 100.0, cx, cy);
        default: return false;
    }
}

namespace {

// The widest bilateral window run at full scale; wider ones run on a picture reduced until the
// radius is this, so the cost stays that of this window (the window grows with the square of the
// radius).
constexpr int32_t kFullScaleBilateralRadius = 8;

void bilateralOf(const cv::Mat &in, cv::Mat &out, int32_t radius, double range) {
    if (radius <= kFullScaleBilateralRadius) {
        // The radius serves as the spatial sigma as well as setting the window.
        cv::bilateralFilter(in, out, 2 * radius + 1, range, radius, cv::BORDER_REPLICATE);
        return;
    }
    // Radius 32 gives scale 4, so a 400 x 300 picture is filtered at 100 x 75. The lower bound of
    // 1 keeps very thin pictures from shrinking to nothing.
    const double scale = double(radius) / kFullScaleBilateralRadius;
    const cv::Size reducedSize(std::max(1, int(std::lround(in.cols / scale))),
                               std::max(1, int(std::lround(in.rows / scale))));
    cv::Mat reduced, smoothed;
    cv::resize(in, reduced, reducedSize, 0, 0, cv::INTER_AREA);
    cv::bilateralFilter(reduced, smoothed, 2 * kFullScaleBilateralRadius + 1, range, kFullScaleBilateralRadius,
                        cv::BORDER_REPLICATE);
    // Resizing to the input's exact size, not by the scale, undoes the rounding above; cvRun
    // refuses a result of another shape.
    cv::resize(smoothed, out, in.size(), 0, 0, cv::INTER_LINEAR);
}

}  // namespace

bool bilateralFilter(const ConstPicture &source, const Picture &target, int32_t radius, double range) {
    if (!shapesOk(source, target) || radius < 0 || radius > 64 || !(range >= 0.0 && range <= 255.0)) return false;
    if (radius == 0 || range == 0.0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        // OpenCV's bilateral filter takes only one or three channels, so RGBA is split and its
        // alpha goes round the filter.
        if (in.channels() != 4) {
            bilateralOf(in, out, radius, range);
            return;
        }
        cv::Mat colour, alpha, smooth;
        cv::cvtColor(in, colour, cv::COLOR_RGBA2RGB);
        cv::extractChannel(in, alpha, 3);
        bilateralOf(colour, smooth, radius, range);
        const cv::Mat parts[2] = {smooth, alpha};
        const int pairs[8] = {0, 0, 1, 1, 2, 2, 3, 3};
        // mixChannels needs its output allocated. When out already has this shape, create leaves
        // its memory in place and the target is written directly.
        out.create(in.size(), in.type());
        // Channels are numbered across both inputs: 0 to 2 are the smoothed colour and 3 is alpha,
        // each going to the same place in out.
        cv::mixChannels(parts, 2, &out, 1, pairs, 4);
    });
}

}  // namespace platform::filters
