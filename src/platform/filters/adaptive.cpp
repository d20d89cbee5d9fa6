#include "platform/filters/adaptive.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/filters/filter_support.h"

namespace platform::filters {
namespace {

// Levels of the stack: the picture and Gaussians at 1/4, 2/4, 3/4 and all of sigma.
constexpr int32_t kLevels = 5;
// The widest Gaussian run at full scale; wider ones run on a picture reduced until sigma is this
// (the reduction's own averaging is part of the blur), so a level costs about the same at any sigma.
constexpr double kFullScaleSigma = 3.0;

void wideGaussian(const cv::Mat &in, cv::Mat &out, double sigma) {
    if (sigma <= kFullScaleSigma) {
        cv::GaussianBlur(in, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        return;
    }
    const double scale = sigma / kFullScaleSigma;
    const cv::Size reducedSize(std::max(1, int(std::lround(in.cols / scale))),
                               std::max(1, int(std::lround(in.rows / scale))));
    cv::Mat reduced, smoothed;
    cv::resize(in, reduced, reducedSize, 0, 0, cv::INTER_AREA);
    // the area reduction already averaged over one reduced pixel (variance 1/12 of it squared)
    const double rest = std::sqrt(kFullScaleSigma * kFullScaleSigma - 1.0 / 12.0);
    cv::GaussianBlur(reduced, smoothed, cv::Size(0, 0), rest, rest, cv::BORDER_REPLICATE);
    cv::resize(smoothed, out, in.size(), 0, 0, cv::INTER_LINEAR);
}

// Edge strength 0..255 per pixel: 255 at the strongest edge of the picture, 0 where it is flat.
void edgeMap(const cv::Mat &in, cv::Mat &edges, double sigma) {
    cv::Mat grey, dx, dy, magnitude, smooth;
    if (in.channels() == 1)
        grey = in;
    else
        cv::cvtColor(in, grey, in.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
    cv::Sobel(grey, dx, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(grey, dy, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::magnitude(dx, dy, magnitude);
    wideGaussian(magnitude, smooth, std::max(1.0, sigma * 0.25));
    double lo = 0, hi = 0;
    cv::minMaxLoc(smooth, &lo, &hi);
    if (!(hi > 1e-3)) {
        edges = cv::Mat::zeros(in.size(), CV_8U);
        return;
    }
    smooth.convertTo(edges, CV_8U, 255.0 / hi);
}

struct Stack {
    std::array<cv::Mat, kLevels> level;
    cv::Mat edges;
};

void buildStack(const cv::Mat &in, double sigma, Stack &s) {
    s.level[0] = in;
    for (int32_t k = 1; k < kLevels; ++k) wideGaussian(in, s.level[k], sigma * double(k) / double(kLevels - 1));
    edgeMap(in, s.edges, sigma);
}

// The point on the stack for amount 0..255 (0 the picture, 255 the full Gaussian) as a level and
// a 0..255 weight of the next one.
inline void stackPoint(int32_t amount, int32_t &k, int32_t &f) {
    const int32_t q = amount * (kLevels - 1);
    k = q / 255;
    f = q % 255;
    if (k >= kLevels - 1) k = kLevels - 2, f = 255;
}

template <class Pixel>
bool runAdaptive(const ConstPicture &source, const Picture &target, double radius, Pixel &&pixel) {
    if (!validPicture(source, kGrey | kRgb | kRgba) || !samePictureShape(source, target)) return false;
    if (!(std::isfinite(radius) && radius >= 0.0 && radius <= 100.0)) return false;
    if (radius == 0.0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        Stack s;
        buildStack(in, radius * 0.5, s);
        out.create(in.size(), in.type());
        const int32_t n = in.channels(), width = in.cols;
        detail::rows(in.cols, in.rows, [&](int32_t y) noexcept {
            const uint8_t *levels[kLevels];
            for (int32_t k = 0; k < kLevels; ++k) levels[k] = s.level[size_t(k)].ptr<uint8_t>(y);
            const uint8_t *edge = s.edges.ptr<uint8_t>(y);
            uint8_t *o = out.ptr<uint8_t>(y);
            for (int32_t x = 0; x < width; ++x) pixel(levels, edge[x], n, size_t(x) * size_t(n), o);
        });
    });
}

}  // namespace

bool edgeAdaptiveBlur(const ConstPicture &source, const Picture &target, double radius) {
    return runAdaptive(source, target, radius,
                       [](const uint8_t *const *levels, int32_t edge, int32_t n, size_t i, uint8_t *o) noexcept {
                           int32_t k, f;
                           stackPoint(255 - edge, k, f);
                           const uint8_t *a = levels[k] + i, *b = levels[k + 1] + i;
                           for (int32_t c = 0; c < n; ++c)
                               o[i + size_t(c)] = uint8_t((a[c] * (255 - f) + b[c] * f + 127) / 255);
                       });
}

bool edgeAdaptiveSharpen(const ConstPicture &source, const Picture &target, double radius) {
    return runAdaptive(source, target, radius,
                       [](const uint8_t *const *levels, int32_t edge, int32_t n, size_t i, uint8_t *o) noexcept {
                           int32_t k, f;
                           stackPoint(edge, k, f);
                           const uint8_t *p = levels[0] + i, *a = levels[k] + i, *b = levels[k + 1] + i;
                           const int32_t colours = n == 4 ? 3 : n;
                           for (int32_t c = 0; c < colours; ++c) {
                               const int32_t blurred = (a[c] * (255 - f) + b[c] * f + 127) / 255;
                               o[i + size_t(c)] = detail::clampByte(2 * int32_t(p[c]) - blurred);
                           }
                           if (n == 4) o[i + 3] = p[3];
                       });
}

}  // namespace platform::filters
