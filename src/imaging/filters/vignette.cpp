// "Vignette": a blurred rectangle or ellipse mask laid onto alpha, and optionally onto colour.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/paint_colour.h"
#include "imaging/own_filters.h"
#include "platform/gaussian_blur.h"
#include "support/fixed_point.h"
#include "support/heap.h"
#include "support/parallel_rows.h"

namespace ownfilters {
namespace {

struct UnitColour {
    double r, g, b;
};

// The tool's current paint colour (its high bytes) as unit values.
UnitColour currentPaintColour() {
    const ToolColor &c = currentColour();
    return {narrow16(c.r) / 255.0, narrow16(c.g) / 255.0, narrow16(c.b) / 255.0};
}

// All four edges are inclusive and clipped to the plane, so a bottom edge passed as h ends on the
// last row.
void fillRectangle(uint8_t *plane, int32_t w, int32_t h, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   uint8_t level) {
    left = std::max(0, left), top = std::max(0, top);
    right = std::min(w - 1, right), bottom = std::min(h - 1, bottom);
    for (int32_t y = top; y <= bottom; ++y)
        if (left <= right) std::memset(plane + size_t(y) * w + left, level, size_t(right - left + 1));
}

// Each row is filled as one span whose half width comes from the ellipse equation. With rx = 10
// and a row half of ry away from the centre, half is 8.66 and the span runs from cx - 8 to cx + 8.
// Both radii must be nonzero, which the caller ensures with a minimum of 2.
void fillEllipse(uint8_t *plane, int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint8_t level) {
    for (int32_t y = 0; y < h; ++y) {
        const double dy = double(y - cy) / ry;
        // Rows beyond the ellipse are skipped, which also keeps the square root's argument from
        // going negative.
        if (dy * dy > 1.0) continue;
        const double half = rx * std::sqrt(1.0 - dy * dy);
        const int32_t from = std::max(0, int32_t(std::ceil(cx - half))),
                      to = std::min(w - 1, int32_t(std::floor(cx + half)));
        if (from <= to) std::memset(plane + size_t(y) * w + from, level, size_t(to - from + 1));
    }
}

}  // namespace

void vignette(FilterParams &p) {
    const int32_t w = p.width, h = p.height;
    const size_t pixels = size_t(w) * size_t(h);
    HeapArray<uint8_t> shape(static_cast<uint8_t *>(heapAllocate(pixels)));
    HeapArray<uint8_t> blurred(static_cast<uint8_t *>(heapAllocate(pixels)));
    if (!shape || !blurred) return;

    // The mask holds the share of the pixel that is kept. With flag3 at 0 the shape is 255 and
    // slider6 darkens the surroundings: 0.5 gives a background of 127. With flag3 at 1 the shape
    // carries the strength on a background of 0, and the mask is inverted when it is read.
    int32_t background = 0, level = 255;
    if (p.flag3 == 0)
        background = int32_t(255.0 - p.slider6 * 255.0), level = 255;
    else if (p.flag3 == 1)
        background = 0, level = int32_t(p.slider6 * 255.0);
    std::memset(shape.get(), saturate8(background), pixels);

    // slider5 sets the half size of the shape as a share of each side, and mx and my are the
    // margins left over. A width of 400 with slider5 at 0.25 gives a margin of 100 and a shape 200
    // wide; 0.5 reaches the borders.
    int32_t mx = (w - 2 * int32_t(w * p.slider5)) / 2, my = (h - 2 * int32_t(h * p.slider5)) / 2;
    if (p.flag5) mx = my = w < h ? my : mx;
    // The blur grows with the longer side: 1000 pixels and slider4 at 0.5 give 50. An exact zero
    // is replaced so that the blur gets a nonzero width.
    double softness = p.slider4 * std::max(w, h) * 0.1;
    if (softness == 0.0) softness = 0.1;

    if (p.flag4) {
        if (w - mx - 1 >= mx && h - my >= my)
            fillRectangle(shape.get(), w, h, mx, my, w - mx - 1, h - my, uint8_t(saturate8(level)));
    } else {
        fillEllipse(shape.get(), w, h, w / 2, h / 2, std::max(2, (w - 2 * mx) / 2), std::max(2, (h - 2 * my) / 2),
                    uint8_t(saturate8(level)));
    }
    if (!platform::gaussianBlur8(shape.get(), size_t(w), blurred.get(), size_t(w), w, h, 1, softness)) return;

    if (p.slider1 == 0.0) p.slider1 = 0.001;
    const UnitColour target = p.flag6 ? currentPaintColour() : UnitColour{p.slider1, p.slider2, p.slider3};
    // This decides where alpha goes as the mask falls: towards 0 with flag2 at 1, towards opaque
    // otherwise. For v = 0.25 and alpha 0.8 the result is 0.2 or 0.95.
    const double base = p.flag2 == 1 ? 0.0 : 1.0;
    // each pixel reads and writes only itself, so rows run in parallel
    const uint8_t *mask = blurred.get();
    forEachRow(h, aboveParallelPixelThreshold(w, h), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < w; ++x) {
            float v = mask[size_t(y) * w + x] / 255.0f;
            Value c = getValue(p, x, y);
            if (p.flag3 == 1) v = 1.0f - v;
            double fade;
            if (p.flag1 == 1) {
                const double rest = 1.0 - v;
                // A fully transparent pixel has no visible colour to blend with, so it takes the
                // target colour outright.
                if (c.a == 0.0) {
                    c.r = target.r, c.g = target.g, c.b = target.b;
                } else {
                    c.r = v * c.r + rest * target.r;
                    c.g = v * c.g + rest * target.g;
                    c.b = v * c.b + rest * target.b;
                }
                fade = rest * base;
            } else {
                fade = (1.0 - v) * base;
            }
            setValue(p, x, y, c.r, c.g, c.b, v * c.a + fade);
        }
    });
}

}  // namespace ownfilters
