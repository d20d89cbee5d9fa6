#include "platform/filters/edges.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

#include "platform/filters/filter_support.h"

namespace platform::filters {
namespace {

using detail::clampByte;
constexpr double kPi = 3.14159265358979323846;
bool finiteIn(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

cv::Mat greyOf(const cv::Mat &in) {
    if (in.channels() == 1) return in;
    cv::Mat g;
    cv::cvtColor(in, g, in.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
    return g;
}

// Lambert shading of a height field's slopes (gx, gy in height units a pixel): 0..1 with flat
// ground at the light's elevation sine.
struct Light {
    float lx, ly, lz;
    Light(double azimuth, double elevation) {
        const double a = azimuth * kPi / 180.0, e = elevation * kPi / 180.0;
        lx = float(std::cos(a) * std::cos(e));
        ly = float(-std::sin(a) * std::cos(e));  // rows grow downwards: "from the top" is -y
        lz = float(std::sin(e));
    }
    float shade(float gx, float gy) const {
        const float nx = -gx, ny = -gy, nz = 1.0f, len = std::sqrt(nx * nx + ny * ny + nz * nz);
        return std::max(0.0f, (nx * lx + ny * ly + nz * lz) / len);
    }
};

}  // namespace

bool cannyEdges(const ConstPicture &grey, const Picture &edges, double lowThreshold, double highThreshold,
                double sigma) {
    if (!validPicture(grey, kGrey) || !samePictureShape(grey, edges) || !finiteIn(lowThreshold, 0, 1000) ||
        !finiteIn(highThreshold, 0, 1000) || !finiteIn(sigma, 0, 20))
        return false;
    if (lowThreshold > highThreshold) std::swap(lowThreshold, highThreshold);
    return detail::cvRun(grey, edges, [&](const cv::Mat &in, cv::Mat &out) {
        cv::Mat smooth;
        if (sigma > 0.0)
            cv::GaussianBlur(in, smooth, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        else
            smooth = in;
        cv::Canny(smooth, out, lowThreshold, highThreshold, 3, true);
    });
}

bool emboss(const ConstPicture &source, const Picture &target, double azimuth, double elevation, double depth) {
    if (!validPicture(source, kGrey | kRgb | kRgba) || !validPicture(target, kGrey | kRgb | kRgba) ||
        source.width != target.width || source.height != target.height || !finiteIn(azimuth, -3600, 3600) ||
        !finiteIn(elevation, 0, 90) || !finiteIn(depth, 0, 100))
        return false;
    detail::syncOpenCvThreads();
    try {
        const cv::Mat grey = greyOf(detail::matOf(source)).clone();  // a copy: the target may be the source
        cv::Mat gx, gy;
        // Slopes from the 3 x 3 Sobel (eight times the step a pixel): at full depth a step of the
        // whole range in one pixel rises eight pixels, the grain of a photograph a fraction of one.
        const double k = depth / 100.0 * 8.0 / 255.0 / 8.0;
        cv::Sobel(grey, gx, CV_32F, 1, 0, 3, k, 0.0, cv::BORDER_REPLICATE);
        cv::Sobel(grey, gy, CV_32F, 0, 1, 3, k, 0.0, cv::BORDER_REPLICATE);
        const Light light(azimuth, elevation);
        const float flat = light.shade(0, 0);
        const bool keepAlpha = source.channels == 4 && target.channels == 4 && source.pixels != target.pixels;
        const int32_t n = target.channels, colour = n == 4 ? 3 : n;
        detail::rows(target.width, target.height, [&](int32_t y) noexcept {
            const float *a = gx.ptr<float>(y), *b = gy.ptr<float>(y);
            uint8_t *o = target.row(y);
            const uint8_t *s = source.row(y);
            for (int32_t x = 0; x < target.width; ++x) {
                // Flat ground is middle grey; lit slopes go lighter, turned-away ones darker.
                const float v = 128.0f + (light.shade(a[x], b[x]) - flat) * 255.0f;
                uint8_t *p = o + size_t(x) * size_t(n);
                for (int32_t c = 0; c < colour; ++c) p[c] = clampByte(v);
                if (keepAlpha) p[3] = s[size_t(x) * 4 + 3];
            }
        });
        return true;
    } catch (const cv::Exception &) {
        // OpenCV reports its failures (sizes it rejects, memory it cannot get) by throwing: for
        // the engine that is a filter that refuses.
        return false;
    }
}

bool shadeBevelEdge(const Picture &picture, int32_t width, double azimuth, double highlight, double shadow,
                    double softness, double depth, bool sunken) {
    if (!validPicture(picture, kRgb | kRgba) || width < 1 || width > 1000 || !finiteIn(azimuth, -3600, 3600) ||
        !finiteIn(highlight, 0, 100) || !finiteIn(shadow, 0, 100) || !finiteIn(softness, 0, 100) ||
        !finiteIn(depth, 0, 100))
        return false;
    const int32_t w = picture.width, h = picture.height, n = picture.channels;
    const Light light(sunken ? azimuth + 180.0 : azimuth, 45.0);
    const float flat = light.shade(0, 0), bright = float(highlight / 100.0), dark = float(shadow / 100.0);
    const float slope = float(depth / 100.0) * 3.0f, round = float(softness / 100.0);
    detail::rows(w, h, [&](int32_t y) noexcept {
        uint8_t *p = picture.row(y);
        for (int32_t x = 0; x < w; ++x, p += n) {
            // Distance to each side; the nearest side within the frame sets the slope direction.
            const int32_t dl = x, dr = w - 1 - x, dt = y, db = h - 1 - y;
            const int32_t d = std::min({dl, dr, dt, db});
            if (d >= width) continue;
            // The frame rises from the picture's edge inwards: the slope points away from the side.
            float gx = 0, gy = 0;
            if (d == dl)
                gx = 1;
            else if (d == dr)
                gx = -1;
            else if (d == dt)
                gy = 1;
            else
                gy = -1;
            // The profile: straight chamfer, rounded towards the inner edge by softness.
            const float t = (float(d) + 0.5f) / float(width);
            const float s = slope * (1.0f - round * t);
            const float lit = light.shade(gx * s, gy * s) - flat;
            for (int32_t c = 0; c < 3; ++c) {
                const float v = float(p[c]);
                p[c] = clampByte(lit >= 0 ? v + (255.0f - v) * std::min(1.0f, lit * 2.0f) * bright
                                          : v * (1.0f - std::min(1.0f, -lit * 2.0f) * dark));
            }
        }
    });
    return true;
}

bool embossByTexture(const Picture &picture, const ConstPicture &texture, double azimuth, double elevation,
                     double depth) {
    if (!validPicture(picture, kRgb | kRgba) || !validPicture(texture, kGrey) || texture.width != picture.width ||
        texture.height != picture.height || !finiteIn(azimuth, -3600, 3600) || !finiteIn(elevation, 0, 90) ||
        !finiteIn(depth, 0, 100))
        return false;
    if (depth == 0.0) return true;
    detail::syncOpenCvThreads();
    try {
        cv::Mat gx, gy;
        const cv::Mat t = detail::matOf(texture);
        cv::Sobel(t, gx, CV_32F, 1, 0, 3, 1.0 / 8.0, 0.0, cv::BORDER_REPLICATE);
        cv::Sobel(t, gy, CV_32F, 0, 1, 3, 1.0 / 8.0, 0.0, cv::BORDER_REPLICATE);
        const Light light(azimuth, elevation);
        const float flat = light.shade(0, 0), k = float(depth / 100.0);
        const int32_t n = picture.channels;
        detail::rows(picture.width, picture.height, [&](int32_t y) noexcept {
            const float *a = gx.ptr<float>(y), *b = gy.ptr<float>(y);
            uint8_t *p = picture.row(y);
            for (int32_t x = 0; x < picture.width; ++x, p += n) {
                const float lit = (light.shade(a[x] / 16.0f, b[x] / 16.0f) - flat) * 2.0f * k;
                for (int32_t c = 0; c < 3; ++c) {
                    const float v = float(p[c]);
                    p[c] = clampByte(lit >= 0 ? v + (255.0f - v) * std::min(1.0f, lit)
                                              : v * (1.0f + std::max(-1.0f, lit)));
                }
            }
        });
        return true;
    } catch (const cv::Exception &) {
        // OpenCV reports its failures (sizes it rejects, memory it cannot get) by throwing: for
        // the engine that is a filter that refuses.
        return false;
    }
}

}  // namespace platform::filters
