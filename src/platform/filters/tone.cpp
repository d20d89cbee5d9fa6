/*
 * Changes the tone and colour of pictures, by lookup tables, by per-pixel arithmetic or, for
 * watercolorTint and toneMapping, with OpenCV smoothing. Each public function checks its arguments
 * before it writes and returns false if they fail. The histogram functions work in two stages:
 * they count levels over the unchanged picture, turn the counts into a table through equalising,
 * or clipLevels and stretching, and only then rewrite pixels. hslHistogramStretch goes through
 * toHsl and fromHsl instead of a table. Functions with a single picture argument work in place,
 * and no state survives a call.
 */
#include "platform/filters/tone.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <array>
#include <cmath>

#include "platform/filters/filter_support.h"

namespace platform::filters {
namespace {

using detail::clampByte;

bool colour(const ConstPicture &p) { return validPicture(p, kRgb | kRgba); }
bool finiteIn(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// Integer brightness 0..255 (Rec. 601).
inline int32_t level(const uint8_t *p) { return (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000; }

// Hue is a fraction of a full turn, not degrees; saturation and lightness run from 0 to 1.
struct Hsl {
    float h, s, l;
};

Hsl toHsl(const uint8_t *p) {
    const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), l = (mx + mn) * 0.5f, d = mx - mn;
    // Greys have no hue. Returning here also keeps d, and with it the divisors below, above 0.
    if (d <= 0.0f) return {0.0f, 0.0f, l};
    const float s = l > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
    // The strongest channel picks the sector, in sixths of a turn from red. Pure blue gives 0 + 4,
    // so h = 4 / 6. Reds with more blue than green would come out negative and get 6 added.
    float h = mx == r ? (g - b) / d + (g < b ? 6.0f : 0.0f) : mx == g ? (b - r) / d + 2.0f : (r - g) / d + 4.0f;
    return {h / 6.0f, s, l};
}

float hueChannel(float p, float q, float t) {
    // Wraps by one turn only, which is enough because fromHsl shifts the hue by at most a third.
    // The steps below trace a rise from p to q, a plateau, a fall and a floor, each a sixth or a
    // third of the turn.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0f / 6) return p + (q - p) * 6 * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}

void fromHsl(const Hsl &c, uint8_t *p) {
    if (c.s <= 0.0f) {
        p[0] = p[1] = p[2] = clampByte(c.l * 255.0f);
        return;
    }
    // q is the highest channel and pp the lowest, with the lightness halfway between: l = 0.5 and
    // s = 1 give 1 and 0.
    const float q = c.l < 0.5f ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s, pp = 2 * c.l - q;
    p[0] = clampByte(hueChannel(pp, q, c.h + 1.0f / 3) * 255.0f);
    p[1] = clampByte(hueChannel(pp, q, c.h) * 255.0f);
    p[2] = clampByte(hueChannel(pp, q, c.h - 1.0f / 3) * 255.0f);
}

// Histogram of a per-pixel level function over the picture (serial: the counts are integers, so
// the order does not matter, but one pass keeps it simple and exact).
template <class F>
std::array<uint64_t, 256> histogram(const Picture &p, F &&levelOf) {
    std::array<uint64_t, 256> h{};
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t *r = p.row(y);
        // levelOf's result indexes the array unchecked, so it must lie in 0..255.
        for (int32_t x = 0; x < p.width; ++x) ++h[levelOf(r + size_t(x) * size_t(p.channels))];
    }
    return h;
}

// The equalising table of a histogram into low..high.
std::array<uint8_t, 256> equalising(const std::array<uint64_t, 256> &h, int32_t low, int32_t high) {
    uint64_t total = 0, first = 0;
    for (uint64_t c : h) total += c;
    for (uint64_t c : h)
        if (c) {
            // The count of the lowest occupied level is taken off below, so that this level lands
            // exactly on low and the highest occupied one on high.
            first = c;
            break;
        }
    std::array<uint8_t, 256> t{};
    uint64_t running = 0;
    for (int32_t v = 0; v < 256; ++v) {
        running += h[size_t(v)];
        // With counts 2, 3 and 3 at levels 10, 20 and 30 and a range of 0..200, level 20 gives (5
        // - 2) / 6 = 0.5, so 100. The min stops the unsigned subtraction from wrapping below the
        // first occupied level. A picture of one single level has total == first and maps to low.
        const double f = total > first ? double(running - std::min(running, first)) / double(total - first) : 0.0;
        t[size_t(v)] = clampByte(low + f * (high - low));
    }
    return t;
}

// The levels below which lowPercent and above which highPercent of the pixels lie.
void clipLevels(const std::array<uint64_t, 256> &h, double lowPercent, double highPercent, int32_t &lo, int32_t &hi) {
    uint64_t total = 0;
    for (uint64_t c : h) total += c;
    // The comparisons below are strict, so 0 percent finds the outermost occupied level. With 1000
    // pixels and 1 percent, 10 pixels at level 0 are passed over and lo is the next occupied
    // level.
    const double lowCount = total * lowPercent / 100.0, highCount = total * highPercent / 100.0;
    uint64_t run = 0;
    lo = 0;
    for (int32_t v = 0; v < 256; ++v) {
        run += h[size_t(v)];
        if (double(run) > lowCount) {
            lo = v;
            break;
        }
    }
    // The upper end is searched independently of the lower one, so large percentages can leave lo
    // at or above hi; the callers have to cope with that. At 100 percent no count exceeds the
    // limit and the defaults 0 and 255 stay.
    run = 0;
    hi = 255;
    for (int32_t v = 255; v >= 0; --v) {
        run += h[size_t(v)];
        if (double(run) > highCount) {
            hi = v;
            break;
        }
    }
}

std::array<uint8_t, 256> stretching(int32_t lo, int32_t hi) {
    std::array<uint8_t, 256> t{};
    // Maps lo to 0 and hi to 255: for 50 and 200, level 100 becomes 50 x 255 / 150 = 85. Without a
    // usable range the table is the identity, which also avoids dividing by 0.
    for (int32_t v = 0; v < 256; ++v) t[size_t(v)] = hi > lo ? clampByte((v - lo) * 255.0 / (hi - lo)) : uint8_t(v);
    return t;
}

}  // namespace

bool adjustBrightnessContrast(const Picture &picture, double brightness, double contrast) {
    if (!colour(picture) || !finiteIn(brightness, -1, 1) || !finiteIn(contrast, -1, 1)) return false;
    // The slope is the tangent of an angle from 0 to just under 90 degrees: contrast -1 gives 0
    // (flat grey), 0 gives 1 (unchanged). The cap at 0.99 holds it near 127, since the tangent
    // runs away at 90 degrees.
    const double k = std::tan((std::min(contrast, 0.99) + 1.0) * 0.7853981633974483);
    uint8_t table[256];
    // Contrast pivots on mid-grey 127.5, and brightness is added afterwards, unscaled by it: 0.2
    // adds 51 levels.
    for (int32_t v = 0; v < 256; ++v) table[v] = clampByte((v - 127.5) * k + 127.5 + brightness * 255.0);
    detail::applyTable(picture, table);
    return true;
}

bool adjustGamma(const Picture &picture, double gamma) {
    if (!colour(picture) || !finiteIn(gamma, 0.01, 10)) return false;
    uint8_t table[256];
    // Gamma above 1 brightens the middle while 0 and 255 stay fixed: at gamma 2, level 64 becomes
    // about 128.
    for (int32_t v = 0; v < 256; ++v) table[v] = clampByte(255.0 * std::pow(v / 255.0, 1.0 / gamma));
    detail::applyTable(picture, table);
    return true;
}

bool brightnessHistogramEqualize(const Picture &picture, int32_t low, int32_t high) {
    if (!colour(picture) || low < 0 || high > 255 || low >= high) return false;
    const auto t = equalising(histogram(picture, level), low, high);
    detail::eachColourPixel(picture, [&](uint8_t *p) {
        // All three channels move by the same amount, which keeps their differences until one hits
        // a limit: (120, 95, 72) has level 100, and a table entry of 130 makes it (150, 125, 102).
        const int32_t y = level(p), shift = int32_t(t[size_t(y)]) - y;
        for (int32_t c = 0; c < 3; ++c) p[c] = clampByte(int32_t(p[c]) + shift);
    });
    return true;
}

bool brightnessHistogramStretch(const Picture &picture, double lowPercent, double highPercent) {
    if (!colour(picture) || !finiteIn(lowPercent, 0, 100) || !finiteIn(highPercent, 0, 100)) return false;
    int32_t lo, hi;
    clipLevels(histogram(picture, level), lowPercent, highPercent, lo, hi);
    const auto t = stretching(lo, hi);
    // The limits come from brightness but the table acts on channel values, so a channel above hi
    // saturates even when its pixel's brightness is within range.
    detail::applyTable(picture, t.data());
    return true;
}

bool channelHistogramEqualize(const Picture &picture, int32_t low, int32_t high) {
    if (!colour(picture) || low < 0 || high > 255 || low >= high) return false;
    std::array<std::array<uint8_t, 256>, 3> t;
    // All three tables are built before a pixel is written, because the histograms read the same
    // picture. Each channel is spread by its own counts, so the colour balance shifts.
    for (int32_t c = 0; c < 3; ++c)
        t[size_t(c)] = equalising(histogram(picture, [c](const uint8_t *p) { return p[c]; }), low, high);
    detail::eachColourPixel(picture, [&](uint8_t *p) {
        for (int32_t c = 0; c < 3; ++c) p[c] = t[size_t(c)][p[c]];
    });
    return true;
}

bool channelHistogramStretch(const Picture &picture, double lowPercent, double highPercent) {
    if (!colour(picture) || !finiteIn(lowPercent, 0, 100) || !finiteIn(highPercent, 0, 100)) return false;
    std::array<std::array<uint8_t, 256>, 3> t;
    for (int32_t c = 0; c < 3; ++c) {
        int32_t lo, hi;
        clipLevels(histogram(picture, [c](const uint8_t *p) { return p[c]; }), lowPercent, highPercent, lo, hi);
        // A channel with one single level gets lo == hi and therefore the identity table, while
        // the others are still stretched.
        t[size_t(c)] = stretching(lo, hi);
    }
    detail::eachColourPixel(picture, [&](uint8_t *p) {
        for (int32_t c = 0; c < 3; ++c) p[c] = t[size_t(c)][p[c]];
    });
    return true;
}

bool hslHistogramStretch(const Picture &picture, double lowPercent, double highPercent) {
    if (!colour(picture) || !finiteIn(lowPercent, 0, 100) || !finiteIn(highPercent, 0, 100)) return false;
    auto lightness = [](const uint8_t *p) {
        return (int32_t(std::max({p[0], p[1], p[2]})) + std::min({p[0], p[1], p[2]}) + 1) / 2;
    };
    int32_t lo, hi;
    clipLevels(histogram(picture, lightness), lowPercent, highPercent, lo, hi);
    // Without a range the division below would fail or flip the picture, and 0..255 would stretch
    // nothing; both count as success and skip the trip through HSL.
    if (hi <= lo || (lo == 0 && hi == 255)) return true;
    detail::eachColourPixel(picture, [&](uint8_t *p) {
        Hsl c = toHsl(p);
        // Only lightness moves, hue and saturation are kept: with lo = 51 and hi = 204, lightness
        // 102 becomes 51 / 153 = 1/3.
        c.l = std::clamp((c.l * 255.0f - float(lo)) / float(hi - lo), 0.0f, 1.0f);
        fromHsl(c, p);
    });
    return true;
}

bool adjustColorBalance(const Picture &picture, double red, double green, double blue, double brightness, bool shadows,
                        bool midtones, bool highlights) {
    if (!colour(picture) || !finiteIn(red, 0, 100) || !finiteIn(green, 0, 100) || !finiteIn(blue, 0, 100) ||
        !finiteIn(brightness, -50, 50))
        return false;
    // Choosing no tonal range means the whole picture at full weight.
    const bool all = !shadows && !midtones && !highlights;
    // 50 is neutral; 0 and 100 shift a channel by -80 and +80 levels.
    const float shift[3] = {float(red - 50) / 50.0f * 80.0f, float(green - 50) / 50.0f * 80.0f,
                            float(blue - 50) / 50.0f * 80.0f};
    const float lift = float(brightness) * 2.55f;
    detail::eachColourPixel(picture, [&](uint8_t *p) {
        float w = 1.0f;
        if (!all) {
            // The three weights add up to 1, so choosing all ranges equals choosing none. At l =
            // 0.5 they are 0.25, 0.5 and 0.25. The brightness lift is added without a weight.
            const float l = float(level(p)) / 255.0f, ws = (1 - l) * (1 - l), wh = l * l, wm = 1 - ws - wh;
            w = (shadows ? ws : 0.0f) + (midtones ? wm : 0.0f) + (highlights ? wh : 0.0f);
        }
        for (int32_t c = 0; c < 3; ++c) p[c] = clampByte(float(p[c]) + shift[c] * w + lift);
    });
    return true;
}

bool duotone(const Picture &picture, int32_t red, int32_t green, int32_t blue) {
    if (!colour(picture) || red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255) return false;
    const float tone[3] = {float(red), float(green), float(blue)};
    detail::eachColourPixel(picture, [&](uint8_t *p) {
        const float y = float(level(p));
        // Two ramps meet at level 128: black to the tone below it, the tone to white above it. A
        // tone channel of 200 gives 100 at level 64 and 255 at level 255.
        for (int32_t c = 0; c < 3; ++c)
            p[c] = clampByte(y < 128.0f ? tone[c] * y / 128.0f : tone[c] + (255.0f - tone[c]) * (y - 128.0f) / 127.0f);
    });
    return true;
}

bool vibrance(const Picture &picture, double amount) {
    if (!colour(picture) || !finiteIn(amount, -10, 10)) return false;
    if (amount == 0.0) return true;
    const float a = float(amount) / 10.0f;
    detail::eachColourPixel(picture, [&](uint8_t *p) {
        const float grey = detail::luma(p);
        const float sat = float(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]})) / 255.0f;
        // Pale pixels change most. At amount 10, a spread of 0.2 gives k = 1 + 0.8 x 1.5 = 2.2,
        // while a spread of 1 gives 1. At amount -10, k equals the spread, so it never turns
        // negative and colours do not flip.
        const float k = 1.0f + a * (1.0f - sat) * (a > 0 ? 1.5f : 1.0f);
        for (int32_t c = 0; c < 3; ++c) p[c] = clampByte(grey + (float(p[c]) - grey) * k);
    });
    return true;
}

bool modifySaturation(const Picture &picture, double factor) {
    if (!colour(picture) || !finiteIn(factor, -10, 10)) return false;
    if (factor == 1.0) return true;
    const float k = float(factor);
    detail::eachColourPixel(picture, [&](uint8_t *p) {
        const float grey = detail::luma(p);
        // Factor 0 leaves pure grey; a negative one carries each channel to the other side of
        // grey, towards the opposite colour.
        for (int32_t c = 0; c < 3; ++c) p[c] = clampByte(grey + (float(p[c]) - grey) * k);
    });
    return true;
}

bool invert(const Picture &picture) {
    if (!validPicture(picture, kGrey | kRgb | kRgba)) return false;
    uint8_t table[256];
    for (int32_t v = 0; v < 256; ++v) table[v] = uint8_t(255 - v);
    detail::applyTable(picture, table);
    return true;
}

bool posterize(const Picture &picture, int32_t levels) {
    if (!validPicture(picture, kGrey | kRgb | kRgba) || levels < 2 || levels > 255) return false;
    uint8_t table[256];
    for (int32_t v = 0; v < 256; ++v) {
        // Rounds to the nearest of levels - 1 steps, then spreads the steps over 0..255. With 4
        // levels, 100 gives step (300 + 127) / 255 = 1 and the output 256 / 3 = 85. levels >= 2
        // keeps the divisor above 0.
        const int32_t step = (v * (levels - 1) + 127) / 255;
        table[v] = uint8_t((step * 255 + (levels - 1) / 2) / (levels - 1));
    }
    detail::applyTable(picture, table);
    return true;
}

bool solarize(const Picture &picture, int32_t thresholdLevel) {
    if (!validPicture(picture, kGrey | kRgb | kRgba) || thresholdLevel < 0 || thresholdLevel > 255) return false;
    uint8_t table[256];
    // The threshold level itself is kept, so 255 changes nothing.
    for (int32_t v = 0; v < 256; ++v) table[v] = uint8_t(v > thresholdLevel ? 255 - v : v);
    detail::applyTable(picture, table);
    return true;
}

bool threshold(const Picture &picture, int32_t low, int32_t high) {
    if (!colour(picture) || low < 0 || high > 255 || low > high) return false;
    detail::eachColourPixel(picture, [&](uint8_t *p) {
        const int32_t y = level(p);
        // Both ends belong to the white band, so low == high picks out a single level.
        p[0] = p[1] = p[2] = (y >= low && y <= high) ? 255 : 0;
    });
    return true;
}

bool adjustTint(const Picture &picture, double hueDegrees, double strength) {
    if (!colour(picture) || !finiteIn(hueDegrees, -3600, 3600) || !finiteIn(strength, 0, 1)) return false;
    uint8_t tone[3];
    // Subtracting the floor wraps the angle into one turn, also for negative ones: -90 degrees
    // gives -0.25 + 1 = 0.75.
    fromHsl(Hsl{float((hueDegrees / 360.0) - std::floor(hueDegrees / 360.0)), 1.0f, 0.5f}, tone);
    // A fully saturated tone has one channel at 255 and one at 0, so its brightness lies strictly
    // between black and white and neither division below meets 0.
    const float toneLuma = detail::luma(tone), k = float(strength);
    detail::eachColourPixel(picture, [&](uint8_t *p) {
        const float y = detail::luma(p);
        // The hue's colour brought to the pixel's brightness by mixing it with black or white,
        // which keeps the brightness exactly.
        const float towardsWhite = y > toneLuma ? (y - toneLuma) / (255.0f - toneLuma) : 0.0f;
        for (int32_t c = 0; c < 3; ++c) {
            const float tinted = y <= toneLuma ? float(tone[c]) * y / toneLuma
                                               : float(tone[c]) + (255.0f - float(tone[c])) * towardsWhite;
            p[c] = clampByte(float(p[c]) + (tinted - float(p[c])) * k);
        }
    });
    return true;
}

bool toGrey(const ConstPicture &colourPicture, const Picture &grey) {
    if (!colour(colourPicture) || !validPicture(grey, kGrey) || grey.width != colourPicture.width ||
        grey.height != colourPicture.height)
        return false;
    detail::rows(grey.width, grey.height, [&](int32_t y) noexcept {
        const uint8_t *in = colourPicture.row(y);
        uint8_t *out = grey.row(y);
        for (int32_t x = 0; x < grey.width; ++x)
            out[x] = uint8_t(level(in + size_t(x) * size_t(colourPicture.channels)));
    });
    return true;
}

bool spreadGrey(const ConstPicture &grey, const Picture &colourPicture) {
    if (!validPicture(grey, kGrey) || !colour(colourPicture) || grey.width != colourPicture.width ||
        grey.height != colourPicture.height)
        return false;
    detail::rows(grey.width, grey.height, [&](int32_t y) noexcept {
        const uint8_t *in = grey.row(y);
        uint8_t *out = colourPicture.row(y);
        for (int32_t x = 0; x < grey.width; ++x) {
            uint8_t *p = out + size_t(x) * size_t(colourPicture.channels);
            // An alpha channel in the target is not written and keeps its value.
            p[0] = p[1] = p[2] = in[x];
        }
    });
    return true;
}

bool watercolorTint(const ConstPicture &source, const Picture &target, double amount) {
    if (!colour(source) || !samePictureShape(source, target) || !finiteIn(amount, 0, 1)) return false;
    if (amount == 0.0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        cv::Mat rgb, washed;
        if (in.channels() == 4)
            cv::cvtColor(in, rgb, cv::COLOR_RGBA2RGB);
        else
            rgb = in;
        // Washes: a recursive edge-keeping smoothing flattens the colours inside each area.
        cv::edgePreservingFilter(rgb, washed, cv::RECURS_FILTER, 40.0f, 0.35f);
        // out starts as the source, so alpha is already in place and the blend below reads the
        // original colour from o.
        in.copyTo(out);
        const float k = float(amount);
        detail::rows(in.cols, in.rows, [&](int32_t y) noexcept {
            const uint8_t *w = washed.ptr<uint8_t>(y);
            uint8_t *o = out.ptr<uint8_t>(y);
            for (int32_t x = 0; x < in.cols; ++x, w += 3, o += in.channels()) {
                // Pigment on paper: a lighter, slightly more saturated wash.
                const float grey = detail::luma(w);
                for (int32_t c = 0; c < 3; ++c) {
                    // With grey 100, a washed channel of 140 becomes 100 + 40 x 1.25 = 150, and
                    // the paper step lifts it by 18 % of the way to white, to 168.9. amount then
                    // blends from the original towards that.
                    const float wash = grey + (float(w[c]) - grey) * 1.25f;
                    const float paper = wash + (255.0f - wash) * 0.18f;
                    o[c] = clampByte(float(o[c]) + (paper - float(o[c])) * k);
                }
            }
        });
    });
}

bool toneMapping(const ConstPicture &source, const Picture &target, double amount, double radius, double compression) {
    if (!colour(source) || !samePictureShape(source, target) || !finiteIn(amount, 0, 100) ||
        !finiteIn(radius, 1, 500) || !finiteIn(compression, 0.1, 1))
        return false;
    if (amount == 0.0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        const int32_t w = in.cols, h = in.rows, n = in.channels();
        cv::Mat logLum(h, w, CV_32F);
        detail::rows(w, h, [&](int32_t y) noexcept {
            const uint8_t *p = in.ptr<uint8_t>(y);
            float *l = logLum.ptr<float>(y);
            // Brightness goes to a logarithmic scale, where ratios turn into differences; log1p
            // keeps black at 0.
            for (int32_t x = 0; x < w; ++x) l[x] = std::log1p(detail::luma(p + size_t(x) * size_t(n)));
        });
        // The base layer: an edge-keeping blur at a scale where the radius is about 8 pixels.
        const double scale = std::max(1.0, radius / 8.0);
        cv::Mat small, smallBase, base;
        // Radius 80 shrinks the sides by 10, radius 8 or less not at all. Thin pictures keep at
        // least one pixel, since resize rejects an empty size.
        const cv::Size smallSize(std::max(1, int(std::lround(w / scale))), std::max(1, int(std::lround(h / scale))));
        cv::resize(logLum, small, smallSize, 0, 0, cv::INTER_AREA);
        // The window of 17 reaches 8 pixels each way at the reduced size. The 0.5 is in log units,
        // a brightness ratio of about 1.65, so stronger edges stay largely out of the blur.
        cv::bilateralFilter(small, smallBase, 17, 0.5, radius / scale, cv::BORDER_REPLICATE);
        cv::resize(smallBase, base, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
        double maxBase = 0.0;
        cv::minMaxLoc(base, nullptr, &maxBase);
        // lift holds the brightest base level fixed while darker ones rise: with compression 0.5
        // and maxBase 5, a base of 5 stays 5 and a base of 2 becomes 1 + 2.5 = 3.5.
        const float c = float(compression), lift = float((1.0 - compression) * maxBase), mix = float(amount / 100.0);
        out.create(in.size(), in.type());
        detail::rows(w, h, [&](int32_t y) noexcept {
            const uint8_t *p = in.ptr<uint8_t>(y);
            const float *l = logLum.ptr<float>(y), *b = base.ptr<float>(y);
            uint8_t *o = out.ptr<uint8_t>(y);
            for (int32_t x = 0; x < w; ++x) {
                // Only the base is compressed; the detail l - b returns at full strength.
                const float mapped = b[x] * c + lift + (l[x] - b[x]);
                // expm1 undoes log1p. The floor of 0.5 avoids dividing by 0 on black pixels. One
                // ratio scales all three channels, which preserves the hue until a channel
                // saturates.
                const float ratio = std::expm1(mapped) / std::max(std::expm1(l[x]), 0.5f);
                const uint8_t *s = p + size_t(x) * size_t(n);
                uint8_t *d = o + size_t(x) * size_t(n);
                for (int32_t k = 0; k < 3; ++k)
                    d[k] = clampByte(float(s[k]) + (float(s[k]) * ratio - float(s[k])) * mix);
                if (n == 4) d[3] = s[3];
            }
        });
    });
}

}  // namespace platform::filters
