/*
 * Fills a caller's RGBA picture by giving each pixel a position in percent and looking up its
 * colour between two stops. The two public functions check their geometry and hand fill a function
 * from pixel to percent. fill then checks the buffer and stops before writing anything, and runs
 * shade on each pixel, row by row. Rows share only read-only input, so their order does not
 * matter.
 */
#include "platform/gradient.h"

#include <cmath>

#include "support/parallel_rows.h"

namespace platform {
namespace {

// 4 x 4 ordered dither thresholds, (index + 0.5) / 16.
constexpr double kDither[4][4] = {{0.5 / 16, 8.5 / 16, 2.5 / 16, 10.5 / 16},
                                  {12.5 / 16, 4.5 / 16, 14.5 / 16, 6.5 / 16},
                                  {3.5 / 16, 11.5 / 16, 1.5 / 16, 9.5 / 16},
                                  {15.5 / 16, 7.5 / 16, 13.5 / 16, 5.5 / 16}};

// Equal neighbouring positions pass and make a hard colour edge; NaN and infinities are refused
// because the search in shade relies on ordered comparisons.
bool validStops(const GradientStop *stops, int32_t count) {
    if (!stops || count < 1) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!std::isfinite(stops[i].position)) return false;
        if (i > 0 && stops[i].position < stops[i - 1].position) return false;
    }
    return true;
}

// Thresholds lie strictly between 0 and 1, so a whole value stays itself, while 100.25 becomes 101
// in the 4 of 16 cells whose threshold is at least 0.75. Clamping comes before the cast because
// converting an out-of-range double is undefined.
inline uint8_t quantise(double v, double threshold) {
    const double q = std::floor(v + threshold);
    return uint8_t(q < 0 ? 0 : q > 255 ? 255 : q);
}

// Writes the colour at percent p into an RGBA pixel.
inline void shade(uint8_t *out, double p, const GradientStop *stops, int32_t count, double threshold) {
    const GradientStop *a = &stops[0], *b = &stops[0];
    double f = 0;
    // Also catches a single stop, and guarantees that the search below ends with a stop i + 1 to
    // read.
    if (p >= stops[count - 1].position) {
        a = b = &stops[count - 1];
    } else if (p > stops[0].position) {
        int32_t i = 0;
        while (i + 1 < count && stops[i + 1].position <= p) ++i;
        // Of several stops at the same position the last one passed wins: with stops at 0, 50, 50,
        // 100 and p = 50, i ends at 2.
        a = &stops[i];
        b = &stops[i + 1];
        const double span = b->position - a->position;
        f = span > 0 ? (p - a->position) / span : 0;
    }
    auto lerp = [f](uint8_t from, uint8_t to) { return from + (double(to) - from) * f; };
    out[0] = quantise(lerp(a->red, b->red), threshold);
    out[1] = quantise(lerp(a->green, b->green), threshold);
    out[2] = quantise(lerp(a->blue, b->blue), threshold);
    out[3] = quantise(lerp(a->alpha, b->alpha), threshold);
}

template <class Position>
bool fill(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, const GradientStop *stops, int32_t count,
          Position position) {
    if (!rgba || width <= 0 || height <= 0 || rowBytes < size_t(width) * 4 || !validStops(stops, count)) return false;
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        uint8_t *p = rgba + size_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x, p += 4) shade(p, position(x, y), stops, count, kDither[y & 3][x & 3]);
    });
    return true;
}

}  // namespace

bool gradientFillLinear(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, double x1, double y1, double x2,
                        double y2, const GradientStop *stops, int32_t count) {
    const double dx = x2 - x1, dy = y2 - y1, length2 = dx * dx + dy * dy;
    // Written as a negated comparison so that NaN from bad coordinates is refused too. From (0, 0)
    // to (200, 0), pixel x = 50 gives 100 * 50 * 200 / 40000 = 25 percent.
    if (!(length2 > 0) || !std::isfinite(length2)) return false;
    return fill(rgba, width, height, rowBytes, stops, count,
                [=](int32_t x, int32_t y) { return (100.0 * ((x - x1) * dx + (y - y1) * dy)) / length2; });
}

bool gradientFillRadial(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, double cx, double cy,
                        double radius, const GradientStop *stops, int32_t count) {
    if (!(radius > 0) || !std::isfinite(radius)) return false;
    return fill(rgba, width, height, rowBytes, stops, count,
                [=](int32_t x, int32_t y) { return 100.0 * std::hypot(x - cx, y - cy) / radius; });
}

}  // namespace platform
