/*
 * Sharpens pictures by adding back what a blur removes, and also holds a contrast mask, two
 * brightness statistics and a local gain for dark detail. The four sharpening filters share one
 * path: check the arguments, copy for a zero amount, otherwise blur inside detail::cvRun and
 * finish in addBack. contrastMask and localHistogramEnhancement write into the caller's picture
 * and catch OpenCV's exceptions themselves. Nothing is kept between calls: to use
 * localHistogramEnhancement, a caller runs imageMean, passes its result to imageStandardDeviation
 * and hands both numbers on.
 */
#include "platform/filters/sharpen.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <cmath>

#include "platform/filters/filter_support.h"

namespace platform::filters {
namespace {

using detail::clampByte;

bool usable(const ConstPicture &source, const Picture &target) {
    return validPicture(source, kGrey | kRgb | kRgba) && samePictureShape(source, target);
}
// Both limits are included; NaN and the infinities fail, so the casts and kernel sizes computed
// later start from real numbers.
bool finiteIn(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// out = in + k (in - blurred) where |in - blurred| > threshold, per colour channel; alpha copied.
void addBack(const cv::Mat &in, const cv::Mat &blurred, cv::Mat &out, float k, int32_t thresholdLevel,
             const cv::Mat *weight = nullptr) {
    // create keeps a buffer that already has this size and type and allocates otherwise. It has to
    // come before the loop, whose body is noexcept and would end the program on an exception.
    out.create(in.size(), in.type());
    const int32_t n = in.channels(), colour = n == 4 ? 3 : n;
    detail::rows(in.cols, in.rows, [&](int32_t y) noexcept {
        const uint8_t *s = in.ptr<uint8_t>(y), *b = blurred.ptr<uint8_t>(y);
        const float *w = weight ? weight->ptr<float>(y) : nullptr;
        uint8_t *o = out.ptr<uint8_t>(y);
        for (int32_t x = 0; x < in.cols; ++x) {
            const float kk = w ? k * w[x] : k;
            for (int32_t c = 0; c < n; ++c) {
                const size_t i = size_t(x) * size_t(n) + size_t(c);
                const int32_t d = int32_t(s[i]) - int32_t(b[i]);
                // The test is strict: at threshold 10 a difference of 10 leaves the value alone,
                // while 11 with kk = 2 adds 22. A threshold of -1 lets even a difference of 0
                // through, which is how callers switch the test off.
                o[i] = c < colour && std::abs(d) > thresholdLevel ? clampByte(float(s[i]) + kk * float(d)) : s[i];
            }
        }
    });
}

}  // namespace

bool sharpen(const ConstPicture &source, const Picture &target, int32_t amount) {
    if (!usable(source, target) || amount < 0 || amount > 100) return false;
    if (amount == 0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        cv::Mat mean;
        cv::blur(in, mean, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        // Amount 25 adds the difference once and 100 four times: with v = 100, a mean of 90 and
        // amount 50 the result is 100 + 2 x 10 = 120.
        addBack(in, mean, out, float(amount) / 25.0f, -1);
    });
}

bool sharpenMore(const ConstPicture &source, const Picture &target, int32_t radius, double amount) {
    if (!usable(source, target) || radius < 0 || radius > 50 || !finiteIn(amount, 0, 1)) return false;
    if (radius == 0 || amount == 0.0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        cv::Mat blurred;
        // An empty size makes OpenCV derive the kernel from sigma, which needs a positive sigma;
        // radius 0 has already returned above.
        cv::GaussianBlur(in, blurred, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);
        addBack(in, blurred, out, float(2.0 * amount), -1);
    });
}

bool unsharpMask(const ConstPicture &source, const Picture &target, int32_t thresholdLevel, double amount, double sigma,
                 int32_t kernelRadius) {
    if (!usable(source, target) || thresholdLevel < 0 || thresholdLevel > 255 || !finiteIn(amount, 0, 10) ||
        !finiteIn(sigma, 0.1, 50) || kernelRadius < 0 || kernelRadius > 100)
        return false;
    if (amount == 0.0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        // The kernel side 2 reach + 1 is odd, as OpenCV demands. With kernelRadius 0 and sigma 1.5
        // the reach is ceil(4.5) = 5, an 11 x 11 kernel.
        const int32_t reach = kernelRadius > 0 ? kernelRadius : std::max(1, int32_t(std::ceil(3.0 * sigma)));
        cv::Mat blurred;
        cv::GaussianBlur(in, blurred, cv::Size(2 * reach + 1, 2 * reach + 1), sigma, sigma, cv::BORDER_REPLICATE);
        addBack(in, blurred, out, float(amount), thresholdLevel);
    });
}

bool adaptiveUnsharpMask(const ConstPicture &source, const Picture &target, int32_t thresholdLevel, double amount) {
    if (!usable(source, target) || thresholdLevel < 0 || thresholdLevel > 255 || !finiteIn(amount, 0, 10)) return false;
    if (amount == 0.0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        cv::Mat grey, gx, gy, magnitude, weight, blurred;
        if (in.channels() == 1)
            grey = in;
        else
            cv::cvtColor(in, grey, in.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
        // The 3 x 3 Sobel kernel answers 8 to a ramp of one level per pixel, so the factor 1/8
        // gives a gradient in levels per pixel. Float output keeps negative slopes, which bytes
        // would cut to 0.
        cv::Sobel(grey, gx, CV_32F, 1, 0, 3, 1.0 / 8.0, 0.0, cv::BORDER_REPLICATE);
        cv::Sobel(grey, gy, CV_32F, 0, 1, 3, 1.0 / 8.0, 0.0, cv::BORDER_REPLICATE);
        cv::magnitude(gx, gy, magnitude);
        // Weight 0 at the threshold rising to 1 at 64 levels above it; smoothed so halos stay soft.
        magnitude.convertTo(weight, CV_32F, 1.0 / 64.0, -thresholdLevel / 64.0);
        // The two thresholds clamp the weight to 0..1: the first caps it at 1, the second clears
        // negatives. At thresholdLevel 10 a gradient of 42 gives (42 - 10) / 64 = 0.5.
        cv::threshold(weight, weight, 1.0, 1.0, cv::THRESH_TRUNC);
        cv::threshold(weight, weight, 0.0, 0.0, cv::THRESH_TOZERO);
        cv::GaussianBlur(weight, weight, cv::Size(5, 5), 1.0, 1.0, cv::BORDER_REPLICATE);
        cv::GaussianBlur(in, blurred, cv::Size(0, 0), 1.5, 1.5, cv::BORDER_REPLICATE);
        // thresholdLevel is already part of the weight, so addBack's own test is switched off with
        // -1.
        addBack(in, blurred, out, float(amount), -1, &weight);
    });
}

bool enhanceDetails(const ConstPicture &source, const Picture &target, double smoothing, double edges) {
    if (!validPicture(source, kRgb | kRgba) || !samePictureShape(source, target) || !finiteIn(smoothing, 1, 1000) ||
        !finiteIn(edges, 1, 1000))
        return false;
    // Edges 10 becomes a range sigma of 0.05 and 200 becomes 1; the lower bound of 0.01 makes
    // edges 1 and 2 act alike.
    const double spatialSigma = std::min(smoothing, 200.0), rangeSigma = std::clamp(edges / 200.0, 0.01, 1.0);
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        cv::Mat rgb, detailed;
        if (in.channels() == 4)
            cv::cvtColor(in, rgb, cv::COLOR_RGBA2RGB);
        else
            rgb = in;
        cv::detailEnhance(rgb, detailed, float(spatialSigma), float(rangeSigma));
        if (in.channels() == 3) {
            out = detailed;
            return;
        }
        // Copying the source first brings its alpha along; mixChannels then replaces channels 0 to
        // 2 only, reading pairs as from, to.
        in.copyTo(out);
        const int pairs[6] = {0, 0, 1, 1, 2, 2};
        cv::mixChannels(&detailed, 1, &out, 1, pairs, 3);
    });
}

bool contrastMask(const Picture &picture, double radius, bool strong) {
    if (!validPicture(picture, kRgb | kRgba) || !finiteIn(radius, 0.5, 100)) return false;
    detail::syncOpenCvThreads();
    try {
        const cv::Mat in = detail::matOf(picture);
        cv::Mat grey, mask;
        cv::cvtColor(in, grey, in.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
        // The mask is finished in its own matrix before a pixel changes, so the in-place loop
        // below never feeds its results back into it. Dark surroundings give a bright mask, which
        // lightens.
        cv::GaussianBlur(255 - grey, mask, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);
        const int32_t n = picture.channels, passes = strong ? 2 : 1;
        detail::rows(picture.width, picture.height, [&](int32_t y) noexcept {
            uint8_t *p = picture.row(y);
            const uint8_t *m = mask.ptr<uint8_t>(y);
            for (int32_t x = 0; x < picture.width; ++x, p += n) {
                const float b = m[x] / 255.0f;
                for (int32_t c = 0; c < 3; ++c) {
                    float a = p[c] / 255.0f;
                    // A mask of 0.5 changes nothing, and black and white stay put. With b = 1, a =
                    // 0.25 rises to sqrt(0.25) = 0.5; with b = 0, a = 0.5 falls to 0.25. The
                    // polynomial below 0.25 meets the square root there, so no step shows. A
                    // second pass starts from the first one's result.
                    for (int32_t k = 0; k < passes; ++k)  // soft light of the mask over the colour
                        a = b < 0.5f ? a - (1 - 2 * b) * a * (1 - a)
                                     : a + (2 * b - 1) * ((a < 0.25f ? ((16 * a - 12) * a + 4) * a : std::sqrt(a)) - a);
                    p[c] = clampByte(a * 255.0f);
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

bool imageMean(const ConstPicture &picture, double &mean) {
    if (!validPicture(picture, kGrey | kRgb | kRgba)) return false;
    double sum = 0.0;
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t *r = picture.row(y);
        // Summing by row keeps the partial sums small, which limits rounding on large pictures.
        double rowSum = 0.0;
        for (int32_t x = 0; x < picture.width; ++x)
            rowSum += picture.channels >= 3 ? detail::luma(r + size_t(x) * size_t(picture.channels))
                                            : r[size_t(x) * size_t(picture.channels)];
        sum += rowSum;
    }
    // The cast makes the pixel count a double product, so it cannot overflow an int. mean is
    // written only on success.
    mean = sum / (double(picture.width) * picture.height);
    return true;
}

// Expects the mean that imageMean gave for the same picture; with another value the result is the
// root mean square distance from that value.
bool imageStandardDeviation(const ConstPicture &picture, double mean, double &deviation) {
    if (!validPicture(picture, kGrey | kRgb | kRgba) || !std::isfinite(mean)) return false;
    double sum = 0.0;
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t *r = picture.row(y);
        for (int32_t x = 0; x < picture.width; ++x) {
            const double v = picture.channels >= 3 ? detail::luma(r + size_t(x) * size_t(picture.channels))
                                                   : r[size_t(x) * size_t(picture.channels)];
            sum += (v - mean) * (v - mean);
        }
    }
    // Divides by the full pixel count, not by one less: levels 10 and 20 with mean 15 give 5.
    deviation = std::sqrt(sum / (double(picture.width) * picture.height));
    return true;
}

bool localHistogramEnhancement(const Picture &picture, double globalMean, double globalDeviation, double gain,
                               double meanLimit, double lowDeviation, double highDeviation, int32_t radius) {
    if (!validPicture(picture, kGrey | kRgb | kRgba) || !finiteIn(globalMean, 0, 255) ||
        !finiteIn(globalDeviation, 0, 255) || !finiteIn(gain, 1, 10) || !finiteIn(meanLimit, 0, 10) ||
        !finiteIn(lowDeviation, 0, 100) || !finiteIn(highDeviation, 0, 100) || radius < 1 || radius > kMaxPictureSide)
        return false;
    detail::syncOpenCvThreads();
    try {
        // matOf is used on the caller's picture directly, while the statistics below go into
        // separate float matrices, so brightened pixels do not influence the decision for their
        // neighbours.
        const cv::Mat in = detail::matOf(picture);
        cv::Mat lum, mean, meanSq, sq;
        if (in.channels() == 1)
            in.convertTo(lum, CV_32F);
        else {
            cv::Mat grey;
            cv::cvtColor(in, grey, in.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
            grey.convertTo(lum, CV_32F);
        }
        const cv::Size k(2 * radius + 1, 2 * radius + 1);
        cv::blur(lum, mean, k, cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::multiply(lum, lum, sq);
        cv::blur(sq, meanSq, k, cv::Point(-1, -1), cv::BORDER_REPLICATE);
        // The limits are relative to the global figures: a global mean of 100 with meanLimit 0.5
        // admits neighbourhoods up to a mean of 50.
        const float meanMax = float(meanLimit * globalMean), lo = float(lowDeviation * globalDeviation),
                    hi = float(highDeviation * globalDeviation), g = float(gain);
        const int32_t n = picture.channels, colour = n == 4 ? 3 : n;
        detail::rows(picture.width, picture.height, [&](int32_t y) noexcept {
            uint8_t *p = picture.row(y);
            const float *m = mean.ptr<float>(y), *m2 = meanSq.ptr<float>(y);
            for (int32_t x = 0; x < picture.width; ++x, p += n) {
                // Variance as mean of squares minus squared mean. In flat areas float rounding can
                // push it slightly below 0, where sqrt would give NaN, hence the max.
                const float dev = std::sqrt(std::max(0.0f, m2[x] - m[x] * m[x]));
                // All limits are inclusive, so a perfectly flat area qualifies only when lo is 0.
                // If lo is above hi, no pixel changes.
                if (m[x] <= meanMax && dev >= lo && dev <= hi)
                    for (int32_t c = 0; c < colour; ++c) p[c] = clampByte(float(p[c]) * g);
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
