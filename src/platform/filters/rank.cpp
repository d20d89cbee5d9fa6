/*
 * Replaces each channel value by a statistic of the square window around it: a mean, the minimum,
 * the maximum, their midpoint or the median. The public filters share one course: usable checks
 * pictures and radius, radius 0 becomes a plain copy, and any other radius hands detail::cvRun a
 * step that fills out from in. The geometric and harmonic means differ only in the pair of
 * functions they give meanIn.
 */
#include "platform/filters/rank.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "platform/filters/filter_support.h"

namespace platform::filters {
namespace {

bool usable(const ConstPicture &source, const Picture &target, int32_t radius) {
    return validPicture(source, kGrey | kRgb | kRgba) && samePictureShape(source, target) && radius >= 0 &&
           radius <= kMaxRankRadius;
}

// The side is odd, so the window has a centre pixel: radius 2 gives 5 x 5.
cv::Size window(int32_t radius) { return cv::Size(2 * radius + 1, 2 * radius + 1); }

// A mean in a transformed domain: forward table into float, box mean, then back.
template <class Forward, class Back>
bool meanIn(const ConstPicture &source, const Picture &target, int32_t radius, Forward &&forward, Back &&back) {
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        cv::Mat table(1, 256, CV_32F);
        // Input is bytes, so forward needs computing only 256 times, however large the picture. It
        // must be finite for 0..255, or one pixel would spoil the mean of each window it falls in.
        for (int32_t v = 0; v < 256; ++v) table.at<float>(v) = float(forward(double(v)));
        cv::Mat f, mean;
        // A one-channel table serves the channels alike and yields float, so the mean below keeps
        // its fractions.
        cv::LUT(in, table, f);
        cv::blur(f, mean, window(radius), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        out.create(in.size(), in.type());
        const int32_t n = in.channels();
        detail::rows(in.cols, in.rows, [&](int32_t y) noexcept {
            const float *m = mean.ptr<float>(y);
            uint8_t *o = out.ptr<uint8_t>(y);
            // back undoes forward for each channel value, and clampByte brings the result into
            // byte range.
            for (int32_t i = 0; i < in.cols * n; ++i) o[i] = detail::clampByte(back(double(m[i])));
        });
    });
}

}  // namespace

bool arithmeticMeanFilter(const ConstPicture &source, const Picture &target, int32_t radius) {
    if (!usable(source, target, radius)) return false;
    if (radius == 0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        cv::blur(in, out, window(radius), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    });
}

bool geometricMeanFilter(const ConstPicture &source, const Picture &target, int32_t radius) {
    if (!usable(source, target, radius)) return false;
    if (radius == 0) return detail::copyPicture(source, target), true;
    // The mean of logarithms is the log of the geometric mean. Working on 1 + v keeps black from
    // giving minus infinity: levels 0 and 3 in equal shares average to ln 2, which comes back as
    // 1.
    return meanIn(
        source, target, radius, [](double v) { return std::log1p(v); }, [](double m) { return std::expm1(m); });
}

bool harmonicMeanFilter(const ConstPicture &source, const Picture &target, int32_t radius) {
    if (!usable(source, target, radius)) return false;
    if (radius == 0) return detail::copyPicture(source, target), true;
    // The 1 added to v avoids dividing by zero for black, and keeps the mean at 1/256 or more, so
    // back can divide by it. Levels 0 and 3 in equal shares average to 0.625, which comes back as
    // 0.6.
    return meanIn(
        source, target, radius, [](double v) { return 1.0 / (1.0 + v); }, [](double m) { return 1.0 / m - 1.0; });
}

bool minimumFilter(const ConstPicture &source, const Picture &target, int32_t radius) {
    if (!usable(source, target, radius)) return false;
    if (radius == 0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        // Eroding with a full rectangle takes the window's minimum. Repeated edge pixels bring in
        // no new values, so near the border the result is the minimum of the real pixels the
        // window covers.
        cv::erode(in, out, cv::getStructuringElement(cv::MORPH_RECT, window(radius)), cv::Point(-1, -1), 1,
                  cv::BORDER_REPLICATE);
    });
}

bool maximumFilter(const ConstPicture &source, const Picture &target, int32_t radius) {
    if (!usable(source, target, radius)) return false;
    if (radius == 0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        // Dilation is the counterpart and takes the window's maximum, with the same border rule.
        cv::dilate(in, out, cv::getStructuringElement(cv::MORPH_RECT, window(radius)), cv::Point(-1, -1), 1,
                   cv::BORDER_REPLICATE);
    });
}

bool midpointFilter(const ConstPicture &source, const Picture &target, int32_t radius) {
    if (!usable(source, target, radius)) return false;
    if (radius == 0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        // One element serves both passes, so low and high describe the same window.
        const cv::Mat k = cv::getStructuringElement(cv::MORPH_RECT, window(radius));
        cv::Mat low, high;
        cv::erode(in, low, k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        cv::dilate(in, high, k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        // (low + high + 1) / 2 truncated, in 16 bits (the 0.25 keeps halves away from even rounding).
        cv::Mat sum;
        // Two bytes add up to as much as 510, which an 8-bit sum would cut to 255.
        cv::add(low, high, sum, cv::noArray(), CV_16U);
        // A sum of 21 gives 10.75 and rounds to 11, where a bare 10.5 would go to the even 10; a
        // sum of 22 gives 11.25 and stays 11.
        sum.convertTo(out, in.type(), 0.5, 0.25);
    });
}

// OpenCV's median runs on one thread. The median of a band of rows equals the whole picture's
// there when the band carries `radius` real rows above and below it (at the picture's own top and
// bottom the median repeats edge rows either way), so bands run in parallel with the same bytes.
bool medianFilter(const ConstPicture &source, const Picture &target, int32_t radius) {
    if (!usable(source, target, radius)) return false;
    if (radius == 0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        // Allocated before the bands start, since they write straight into slices of this one Mat.
        out.create(in.size(), in.type());
        // With bands of at least 8 radius rows, the 2 radius margin rows add at most a quarter to
        // the work. Radius 10 gives 80-row bands.
        const int32_t rows = in.rows, band = std::max(64, 8 * radius);
        // Rounded up, so a shorter last band takes the remainder: 200 rows in bands of 80 make 3.
        const int32_t bands = (rows + band - 1) / band;
        cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range &range) {
            for (int32_t b = range.start; b < range.end; ++b) {
                const int32_t top = b * band, bottom = std::min(rows, top + band);
                // Widens the band by its margins, clipped to the picture: with radius 10, band 1
                // covers rows 80 to 160 (end excluded) and reads 70 to 170.
                const int32_t from = std::max(0, top - radius), to = std::min(rows, bottom + radius);
                // A band of its own, so that the median sees no rows beyond it.
                const cv::Mat piece = in.rowRange(from, to).clone();
                cv::Mat result;
                // Near the cut edges of piece the median sees repeated rows instead of real ones,
                // but that reaches only the margin rows, which are dropped next.
                cv::medianBlur(piece, result, 2 * radius + 1);
                // top - from is the number of margin rows above: 0 for the first band, 10 for band
                // 1 in the example. Bands write separate rows of out and need no lock.
                result.rowRange(top - from, bottom - from).copyTo(out.rowRange(top, bottom));
            }
        });
    });
}

}  // namespace platform::filters
