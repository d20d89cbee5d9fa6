// Per-pixel tone and channel filters: thresholds, alpha-band recolouring, Lab offsets, contrast
// curves, grey, invert, channel isolation, RGBA curves, clamps, faders and the two luminance masks.
#include <algorithm>

#include "core/layer_slot.h"
#include "imaging/own_filters.h"
#include "pollux.h"
#include "support/fixed_point.h"
#include "support/parallel_rows.h"

namespace ownfilters {

// The unweighted mean of red, green and blue is compared with the slider scaled to 0..255. Slider
// 0.5 gives 127, so a mean of 127 turns white and 126 black. At 0 the whole picture turns white,
// at 1 just pure white stays white. Alpha is kept.
void basicThreshold(FilterParams &p) {
    const int32_t threshold = int32_t(p.slider1 * 255.0);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const Rgba c = getRGBA(p, x, y);
            const int32_t v = (c.r + c.g + c.b) / 3 >= threshold ? 255 : 0;
            setRGBA(p, x, y, v, v, v, c.a);
        }
}

// Alpha sorts each pixel into three bands. With slider4 at 0.25 and slider5 at 0.75 the limits are
// 63 and 191: alpha 63 and below becomes 0 with its colour kept, 64 to 190 takes the slider
// colour, and 191 and up keeps its own colour. When high is not above low, the middle band is
// empty.
void alphaEdgeColor(FilterParams &p) {
    const int32_t low = int32_t(p.slider4 * 255.0), high = int32_t(p.slider5 * 255.0);
    const int32_t r = saturate8(int64_t(p.slider1 * 255.0)), g = saturate8(int64_t(p.slider2 * 255.0)),
                  b = saturate8(int64_t(p.slider3 * 255.0));
    const bool opaque = p.flag1 == 1;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const Rgba c = getRGBA(p, x, y);
            if (c.a <= low)
                setRGBA(p, x, y, c.r, c.g, c.b, 0);
            else if (c.a < high)
                setRGBA(p, x, y, r, g, b, opaque ? 255 : c.a);
            else
                setRGBA(p, x, y, c.r, c.g, c.b, opaque ? 255 : c.a);
        }
}

void adjustLab(FilterParams &p) {
    // A slider at 0.5 means no change, and the ends shift by 100 either way: 0.75 adds 50 to its
    // Lab component.
    const double dl = (p.slider1 - 0.5) * 200.0, da = (p.slider2 - 0.5) * 200.0, db = (p.slider3 - 0.5) * 200.0;
    // each pixel reads and writes only itself, so rows run in parallel
    forEachRow(p.height, aboveParallelPixelThreshold(p.width, p.height), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < p.width; ++x) {
            const LabValue lab = getLab(p, x, y);
            const int32_t alpha = getAlpha(p, x, y);
            setLab(p, x, y, lab.l + dl, lab.a + da, lab.b + db);
            writePixel(p, x, y)[3] = uint8_t(alpha);  // alpha as read
        }
    });
}

void hyperContrast(FilterParams &p) {
    int32_t a = int32_t((1.0 - p.slider1) * 255.0);
    // The curves below divide by this value, so slider1 at 1 must not leave it at 0.
    if (a == 0) a = 1;
    if (a >= 250) a = 250;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const Rgba c = getRGBA(p, x, y);
            const int32_t hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
            // The factor is 1/510, which makes t the HSL lightness of the pixel in 0..1. It is
            // shared by the three channels and sets the mix of the two curves.
            const double t = (hi + lo) * 0.00196078431372549;
            auto curve = [&](int32_t v) {
                // Dark pixels lean on the inverted square of the distance to white, light ones on
                // the plain square. For grey 128 with a = 250, t is about 0.502, dark is 64 and
                // light is 65, so the result is 0.498 * 191 + 0.502 * 65, cut to 127. Small values
                // of a make the squares large, hence the saturation of the sum.
                const int32_t dark = (255 - v) * (255 - v) / a, light = v * v / a;
                return saturate8(int64_t((1.0 - t) * (255 - dark) + t * light));
            };
            setRGBA(p, x, y, curve(c.r), curve(c.g), curve(c.b), c.a);
        }
}

void grayscale(FilterParams &p) {
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const Rgba c = getRGBA(p, x, y);
            const int32_t v = (c.r + c.g + c.b) / 3;
            setRGBA(p, x, y, v, v, v, c.a);
        }
}

void invert(FilterParams &p) {
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const Rgba c = getRGBA(p, x, y);
            setRGBA(p, x, y, 255 - c.r, 255 - c.g, 255 - c.b, c.a);
        }
}

void channel(FilterParams &p) {
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            Rgba c = getRGBA(p, x, y);
            // The channel's strength moves into alpha and the colour becomes the pure primary:
            // with just flag1 set, red 180 gives (255, 0, 0, 180). The pixel's former alpha is
            // lost, and a channel at 0 yields the default Rgba.
            if (p.flag1 == 1) c = c.r > 0 ? Rgba{255, 0, 0, c.r} : Rgba{};
            if (p.flag2 == 1) c = c.g > 0 ? Rgba{0, 255, 0, c.g} : Rgba{};
            if (p.flag3 == 1) c = c.b > 0 ? Rgba{0, 0, 255, c.b} : Rgba{};
            setRGBA(p, x, y, c.r, c.g, c.b, c.a);
        }
}

void adjustRGBA(FilterParams &p) {
    const double sliders[4] = {p.slider1, p.slider2, p.slider3, p.slider4};
    // Below 0.5 the slider scales the value towards 0, above it the value moves towards 1, and 0.5
    // leaves it alone. For c = 0.4, s = 0.25 gives 0.2 and s = 0.75 gives 0.7.
    auto curve = [](double c, double s) { return s < 0.5 ? c - (0.5 - s) * c * 2.0 : c + (s - 0.5) * (1.0 - c) * 2.0; };
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const Value v = getValue(p, x, y);
            setValue(p, x, y, curve(v.r, sliders[0]), curve(v.g, sliders[1]), curve(v.b, sliders[2]),
                     curve(v.a, sliders[3]));
        }
}

void clampChannels(FilterParams &p) {
    const double lo = p.slider1 * 255.0, loTo = p.slider2 * 255.0, hi = p.slider3 * 255.0, hiTo = p.slider4 * 255.0;
    const bool on[4] = {p.flag1 != 0, p.flag2 != 0, p.flag3 != 0, p.flag4 != 0};
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const Rgba c = getRGBA(p, x, y);
            int64_t v[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < 4; ++k) {
                if (!on[k]) continue;
                // The limits are strict, so a value equal to one stays as it is. The upper test
                // sees the result of the lower one: a value replaced by loTo can be replaced again
                // by hiTo if loTo lies above hi.
                if (v[k] < lo) v[k] = int64_t(loTo);
                if (v[k] > hi) v[k] = int64_t(hiTo);
            }
            setRGBA(p, x, y, v[0], v[1], v[2], v[3]);
        }
}

void maskHighLow(FilterParams &p) {
    // b and d are the lengths of the two ramps, held at 1 or more because they are divisors.
    const int32_t a = int32_t(p.slider1 * 255.0), b = std::max(1, 255 - a);
    const int32_t c = int32_t(p.slider2 * 255.0), d = std::max(1, c);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const int32_t h = getLum(p, x, y);
            // Above a the mask falls to 0 at white, and below c it rises from 0 at black. With
            // slider1 at 0.75, a is 191 and b is 64, so luminance 223 gives 32 * 255 / 64 = 127.5,
            // a mask of 0.5. Highlights win where the ranges overlap, and luminance in neither
            // range leaves the mask untouched.
            if (h > a)
                setMask(x, y, std::min(255.0, (255 - h) * (255.0 / b)) / 255.0);
            else if (h < c)
                setMask(x, y, std::min(255.0, h * (255.0 / d)) / 255.0);
        }
}

void fader(FilterParams &p) {
    int32_t x0 = 0, y0 = 0, x1 = p.width - 1, y1 = p.height - 1;
    if (p.flag1 == 1) {
        findDataExtents(layerTable().currentLayer, &x0, &y0, &x1, &y1);
        // A layer with nothing in it has no region.
        if (x0 > x1 || y0 > y1) return;
        x0 = std::max(0, x0), y0 = std::max(0, y0);
        x1 = std::min(p.width - 1, x1), y1 = std::min(p.height - 1, y1);
    }
    // One row or column: the factor stays at its start value.
    const double vStep = y1 > y0 ? (2.0 * p.slider2 - 2.0 * p.slider1) / (y1 - y0) : 0.0;
    const double hStep = x1 > x0 ? (2.0 * p.slider4 - 2.0 * p.slider3) / (x1 - x0) : 0.0;
    double v = 2.0 * p.slider1;
    for (int32_t y = y0; y <= y1; ++y, v += vStep) {
        double h = 2.0 * p.slider3;
        for (int32_t x = x0; x <= x1; ++x, h += hStep) {
            // The two ramps multiply, so with sliders in 0..1 the factor runs from 0 to 4.
            const double k = h * v;
            if (p.flag2 || p.flag3) {
                HslValue hsl = getHSL(p, x, y);
                if (p.flag2) hsl.s *= k;
                if (p.flag3) hsl.l *= k;
                setHSL(p, x, y, hsl.h, hsl.s, hsl.l);
            }
            if (p.flag4) {
                // Read again here because setHSL may just have rewritten the pixel. A factor of 4
                // on alpha 100 gives 400, which is saturated to 255.
                const Rgba c = getRGBA(p, x, y);
                writePixel(p, x, y)[3] = uint8_t(saturate8(int64_t(k * c.a)));
            }
        }
    }
}

}  // namespace ownfilters
