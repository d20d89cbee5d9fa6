/*
 * Pixel tools for drawing effects: sampling, blending, antialiased shapes, noise and colour
 * conversion. Shapes work in two phases: each writes its coverage into a shared mask and widens a
 * dirty rectangle, then flush() paints the mask once through paintPixel() and clears it. Shapes
 * that overlap between two flushes therefore merge instead of being blended twice. Pixels are four
 * bytes in blue, green, red, alpha order, with colour not multiplied by alpha.
 */
#include "platform/effects/effect_kit.h"

namespace platform::effects {

namespace {
int32_t wrapIndex(int32_t i, int32_t n) {
    // The remainder takes the sign of i, so with n = 5 an index of -1 gives -1 and becomes 4. n
    // must be positive.
    const int32_t m = i % n;
    return m < 0 ? m + n : m;
}

// One channel of the separable blend functions, both arguments 0..1.
double blendChannel(int32_t mode, double under, double over) {
    switch (mode) {
        case kDrawAdd: return std::min(1.0, under + over);
        case kDrawSubtract: return std::max(0.0, under - over);
        case kDrawMultiply: return under * over;
        case kDrawScreen: return under + over - under * over;
        case kDrawDarken: return std::min(under, over);
        case kDrawLighten: return std::max(under, over);
        case kDrawDifference: return std::fabs(under - over);
        // Overlay picks its half by the lower colour, hard light uses the same formulas but picks
        // by the paint. With under 0.25 and over 0.8, overlay gives 0.4 and hard light 0.7.
        case kDrawOverlay: return under < 0.5 ? 2 * under * over : 1 - 2 * (1 - under) * (1 - over);
        case kDrawAverage: return (under + over) * 0.5;
        case kDrawExclusion: return under + over - 2 * under * over;
        case kDrawBurn:
            // White stays white even under black paint because this test comes first; the next one
            // keeps the division away from zero. Under 0.6 with over 0.5 gives 1 - 0.4 / 0.5 =
            // 0.2. Dodge mirrors this with black.
            if (under >= 1) return 1;
            return over <= 0 ? 0 : 1 - std::min(1.0, (1 - under) / over);
        case kDrawDodge:
            if (under <= 0) return 0;
            return over >= 1 ? 1 : std::min(1.0, under / (1 - over));
        case kDrawHardLight: return over < 0.5 ? 2 * under * over : 1 - 2 * (1 - under) * (1 - over);
        case kDrawSoftLight: {
            if (over <= 0.5) return under - (1 - 2 * over) * under * (1 - under);
            // The polynomial and the root both give 0.5 at under = 0.25, so the curve has no step
            // there.
            const double d = under <= 0.25 ? ((16 * under - 12) * under + 4) * under : std::sqrt(under);
            return under + (2 * over - 1) * (d - under);
        }
        case kDrawInvert: return 1 - under;
        // Normal paint ends here. Behind and erase do not, as paintPixel() handles them before
        // blending.
        default: return over;
    }
}
}  // namespace

// Whole coordinates fall exactly on a pixel: sx = 2.25 takes three quarters of column 2 and one
// quarter of column 3. The result keeps the byte scale and channel order of the source. With a
// transparent edge, neighbours outside add nothing, so the sum fades out at the border.
// Coordinates that are not finite give zeros.
void sampleBilinearAtEdge(const uint8_t *source, int32_t width, int32_t height, double sx, double sy, Edge edge,
                          double out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!std::isfinite(sx) || !std::isfinite(sy)) return;
    // Far outside: nothing to sample (also keeps the integer conversions in range).
    const double limit = 4.0 * (double(width) + double(height)) + 8;
    if (std::fabs(sx) > limit || std::fabs(sy) > limit) {
        if (edge == Edge::Transparent) return;
        if (edge == Edge::Clamp) {
            // One pixel beyond the border is enough, since the clamp per pixel below folds it back
            // onto the border pixel.
            sx = std::clamp(sx, -1.0, double(width));
            sy = std::clamp(sy, -1.0, double(height));
        } else {
            // Removing whole periods leaves the same position in the tiling. The remainder may be
            // negative, which wrapIndex() corrects.
            sx = std::fmod(sx, double(width));
            sy = std::fmod(sy, double(height));
        }
    }
    const double fx0 = std::floor(sx), fy0 = std::floor(sy);
    const int32_t x0 = int32_t(fx0), y0 = int32_t(fy0);
    const double fx = sx - fx0, fy = sy - fy0;
    for (int32_t j = 0; j < 2; ++j) {
        const double wy = j ? fy : 1 - fy;
        if (wy == 0) continue;
        for (int32_t i = 0; i < 2; ++i) {
            const double w = wy * (i ? fx : 1 - fx);
            if (w == 0) continue;
            int32_t px = x0 + i, py = y0 + j;
            if (edge == Edge::Wrap) {
                px = wrapIndex(px, width);
                py = wrapIndex(py, height);
            } else if (edge == Edge::Clamp) {
                px = std::clamp(px, 0, width - 1);
                py = std::clamp(py, 0, height - 1);
            } else if (px < 0 || py < 0 || px >= width || py >= height) {
                continue;
            }
            const uint8_t *p = source + (size_t(py) * size_t(width) + size_t(px)) * 4;
            for (int32_t k = 0; k < 4; ++k) out[k] += w * p[k];
        }
    }
}

const char *drawModeName(int32_t mode) {
    static const char *const names[kDrawModeCount] = {
        "add",       "subtract", "multiply", "screen", "darken",    "lighten",   "difference", "overlay", "average",
        "exclusion", "burn",     "dodge",    "normal", "hardlight", "softlight", "invert",     "behind",  "erase"};
    return mode >= 0 && mode < kDrawModeCount ? names[mode] : nullptr;
}

void paintPixel(uint8_t *pixel, const Paint &paint, double coverage) {
    // Written as a negation so that NaN is rejected as well.
    if (!(coverage > 0)) return;
    coverage = std::min(coverage, 1.0);
    const double under[3] = {pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0};
    // Paint colours use the 0..255 scale and are reordered here to match the bytes of the pixel.
    const double over[3] = {paint.b / 255.0, paint.g / 255.0, paint.r / 255.0};
    const double alphaUnder = pixel[3] / 255.0;
    if (paint.mode == kDrawErase) {
        // Erasing lowers only alpha and leaves the colour bytes: alpha 200 at coverage 0.5 becomes
        // 100.
        pixel[3] = toByte(alphaUnder * (1 - coverage) * 255);
        return;
    }
    if (paint.mode == kDrawBehind) {
        // The paint fills only the share the pixel leaves open. Alpha 0.5 at full coverage becomes
        // 1 with both colours weighing half, while an opaque pixel stays as it was. Dividing by
        // alpha returns to unmultiplied colour.
        const double alpha = alphaUnder + coverage * (1 - alphaUnder);
        if (alpha <= 0) return;
        for (int32_t k = 0; k < 3; ++k)
            pixel[k] = toByte((alphaUnder * under[k] + coverage * (1 - alphaUnder) * over[k]) / alpha * 255);
        pixel[3] = toByte(alpha * 255);
        return;
    }
    // Alpha cannot be zero here because coverage is above zero, so the division below needs no
    // test. Coverage 0.5 over alpha 0.5 gives 0.75.
    const double alpha = coverage + alphaUnder * (1 - coverage);
    for (int32_t k = 0; k < 3; ++k) {
        // Over a transparent pixel the paint shows as it is; over an opaque one through the mode.
        const double mixed = (1 - alphaUnder) * over[k] + alphaUnder * blendChannel(paint.mode, under[k], over[k]);
        pixel[k] = toByte((coverage * mixed + alphaUnder * (1 - coverage) * under[k]) / alpha * 255);
    }
    pixel[3] = toByte(alpha * 255);
}

namespace {
constexpr int64_t kParallelShapeArea = 256 * 256;
}  // namespace

// The dirty rectangle starts inside out, so the first shape sets it through plain min and max, and
// flush() recognises an untouched mask by its right edge lying left of its left edge.
CoverageMask::CoverageMask(const Picture &picture)
    : picture_(picture),
      coverage_(size_t(picture.width) * size_t(picture.height), 0),
      dirtyX0_(picture.width),
      dirtyY0_(picture.height),
      dirtyX1_(-1),
      dirtyY1_(-1) {}

// Turns a shape's bounds into an inclusive pixel range and widens the dirty rectangle by it. Each
// shape must pass through here first: cover() does not check its indices, and flush() paints only
// inside the rectangle. On false the shape is skipped and the outputs must not be used. The
// negated tests also reject NaN, and limiting happens before the integer conversion, so huge
// coordinates do not overflow.
bool CoverageMask::clip(double x0, double y0, double x1, double y1, int32_t &ix0, int32_t &iy0, int32_t &ix1,
                        int32_t &iy1) {
    if (!(x1 >= 0) || !(y1 >= 0) || !(x0 < picture_.width) || !(y0 < picture_.height)) return false;
    ix0 = int32_t(std::max(0.0, std::floor(x0)));
    iy0 = int32_t(std::max(0.0, std::floor(y0)));
    ix1 = int32_t(std::min(double(picture_.width - 1), std::ceil(x1)));
    iy1 = int32_t(std::min(double(picture_.height - 1), std::ceil(y1)));
    if (ix0 > ix1 || iy0 > iy1) return false;
    dirtyX0_ = std::min(dirtyX0_, ix0);
    dirtyY0_ = std::min(dirtyY0_, iy0);
    dirtyX1_ = std::max(dirtyX1_, ix1);
    dirtyY1_ = std::max(dirtyY1_, iy1);
    return true;
}

void CoverageMask::cover(int32_t x, int32_t y, double coverage) {
    // Pixels without coverage count too.
    ++visited_;
    if (!(coverage > 0)) return;
    uint8_t &c = coverage_[size_t(y) * size_t(picture_.width) + size_t(x)];
    const uint8_t v = toByte(std::min(coverage, 1.0) * 255);
    // The larger value wins, not the sum: where two strokes meet with 128 and 200, the joint holds
    // 200 and shows no darker spot.
    if (v > c) c = v;
}

// Coverage falls from 1 to 0 over one pixel around the edge. At width 4, a pixel centre 1.5 from
// the line is fully covered, at 2 half covered and at 2.5 not at all. Width 0.4 is drawn one pixel
// wide at 40 percent strength.
void CoverageMask::segment(double ax, double ay, double bx, double by, double width, double strength) {
    // One test serves all five values, since a NaN or infinity in any of them makes the sum
    // non-finite.
    if (!std::isfinite(ax + ay + bx + by + width)) return;
    // Strokes thinner than a pixel are drawn a pixel wide, fainter.
    const double half = std::max(width, 1.0) * 0.5;
    strength *= std::min(width, 1.0);
    const double reach = half + 1;
    int32_t x0, y0, x1, y1;
    if (!clip(std::min(ax, bx) - reach, std::min(ay, by) - reach, std::max(ax, bx) + reach, std::max(ay, by) + reach,
              x0, y0, x1, y1))
        return;
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    for (int32_t y = y0; y <= y1; ++y) {
        // A pixel within reach of the stroke has its nearest stroke point within reach vertically:
        // only the columns beside that part of the stroke are visited.
        const double yc = y + 0.5;
        const double lo = std::max(yc - reach, std::min(ay, by)), hi = std::min(yc + reach, std::max(ay, by));
        if (lo > hi) continue;
        double left = std::min(ax, bx), right = std::max(ax, bx);
        if (dy != 0) {
            // For a stroke from (0,0) to (100,100) of width 1, reach is 1.5. Row 50 has its centre
            // at 50.5, so lo and hi are 49 and 52, and columns 47 to 54 are visited instead of the
            // whole width.
            const double xa = ax + (lo - ay) / dy * dx, xb = ax + (hi - ay) / dy * dx;
            left = std::min(xa, xb);
            right = std::max(xa, xb);
        }
        // The limits go one column past the range on the far side, so a run wholly outside it
        // gives an empty loop, and the integer conversions stay in range.
        left = std::clamp(left - reach, double(x0), double(x1) + 1);
        right = std::clamp(right + reach, double(x0) - 1, double(x1));
        const int32_t from = std::max(x0, int32_t(std::floor(left))), to = std::min(x1, int32_t(std::ceil(right)));
        for (int32_t x = from; x <= to; ++x) {
            const double px = x + 0.5 - ax, py = yc - ay;
            // Clamping t to the ends of the stroke gives round caps. A stroke of no length uses
            // its start point and becomes a round dot.
            const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx, ey = py - t * dy;
            cover(x, y, clamp01(half + 0.5 - std::sqrt(ex * ex + ey * ey)) * strength);
        }
    }
}

void CoverageMask::disc(double cx, double cy, double radius, double strength) {
    if (!std::isfinite(cx + cy + radius) || radius <= 0) return;
    // Discs thinner than a pixel keep a radius of 0.5 and fade instead: radius 0.2 gives 40
    // percent strength.
    strength *= std::min(radius * 2, 1.0);
    radius = std::max(radius, 0.5);
    int32_t x0, y0, x1, y1;
    if (!clip(cx - radius - 1, cy - radius - 1, cx + radius + 1, cy + radius + 1, x0, y0, x1, y1)) return;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            cover(x, y, clamp01(radius + 0.5 - std::hypot(x + 0.5 - cx, y + 0.5 - cy)) * strength);
}

// The radius runs to the middle of the stroke, which extends half its width to either side.
void CoverageMask::ring(double cx, double cy, double radius, double width, double strength) {
    if (!std::isfinite(cx + cy + radius + width) || radius <= 0) return;
    const double half = std::max(width, 1.0) * 0.5;
    strength *= std::min(width, 1.0);
    int32_t x0, y0, x1, y1;
    const double outer = radius + half + 1, inner = radius - half - 1;
    if (!clip(cx - outer, cy - outer, cx + outer, cy + outer, x0, y0, x1, y1)) return;
    auto span = [&](int32_t y, double from, double to) {
        for (int32_t x = std::max(x0, int32_t(std::floor(from))); x <= std::min(x1, int32_t(std::ceil(to))); ++x)
            cover(x, y, clamp01(half + 0.5 - std::fabs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius)) * strength);
    };
    for (int32_t y = y0; y <= y1; ++y) {
        // Only the two arcs of the row are visited, not the hole between them.
        const double dy = std::fabs(y + 0.5 - cy) - 1;
        const double across = dy > 0 ? dy : 0;
        if (across > outer) continue;
        const double xo = std::sqrt(outer * outer - across * across);
        const double dyInner = std::fabs(y + 0.5 - cy) + 1;
        if (inner > 0 && dyInner < inner) {
            const double xi = std::sqrt(inner * inner - dyInner * dyInner);
            span(y, cx - xo - 1, cx - xi + 1);
            span(y, cx + xi - 1, cx + xo + 1);
        } else {
            span(y, cx - xo - 1, cx + xo + 1);
        }
    }
}

// hw and hh are half the side lengths. An outline above zero strokes the edge, otherwise the box
// is filled. The reach uses the half diagonal, so it holds for every angle.
void CoverageMask::box(double cx, double cy, double hw, double hh, double radians, double outline, double strength) {
    if (!std::isfinite(cx + cy + hw + hh + radians + outline) || hw <= 0 || hh <= 0) return;
    const double c = std::cos(radians), s = std::sin(radians);
    const double reach = std::hypot(hw, hh) + outline + 1;
    int32_t x0, y0, x1, y1;
    if (!clip(cx - reach, cy - reach, cx + reach, cy + reach, x0, y0, x1, y1)) return;
    const double half = std::max(outline, 1.0) * 0.5;
    const double faint = outline > 0 ? std::min(outline, 1.0) : 1.0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            // The pixel is turned into the box's own axes and folded into one quadrant. With hw 10
            // and hh 5, the point (13, 9) gives u = 3, v = 4 and distance 5; the point (8, 1)
            // gives -2 and -4, so distance -2.
            const double u = std::fabs(c * px + s * py) - hw, v = std::fabs(-s * px + c * py) - hh;
            // Signed distance to the rectangle's edge (negative inside).
            const double outside = std::hypot(std::max(u, 0.0), std::max(v, 0.0));
            const double distance = outside > 0 ? outside : std::max(u, v);
            const double k = outline > 0 ? clamp01(half + 0.5 - std::fabs(distance)) : clamp01(0.5 - distance);
            cover(x, y, k * faint * strength);
        }
}

void CoverageMask::flush(const Paint &paint) {
    if (dirtyX1_ < dirtyX0_) return void(visited_ = 0);
    const int32_t x0 = dirtyX0_, x1 = dirtyX1_;
    // Most shapes cover few pixels, where waking threads costs more than painting them; a thin
    // stroke across the picture has a large box but little inside it, so the pixels the shapes
    // visited decide.
    const bool large =
        visited_ > kParallelShapeArea && int64_t(x1 - x0 + 1) * (dirtyY1_ - dirtyY0_ + 1) > kParallelShapeArea;
    visited_ = 0;
    forEachRow(dirtyY0_, dirtyY1_ + 1, large, [&](int32_t y) noexcept {
        uint8_t *row = coverage_.data() + size_t(y) * size_t(picture_.width);
        for (int32_t x = x0; x <= x1; ++x) {
            if (!row[x]) continue;
            paintPixel(picture_.at(x, y), paint, row[x] / 255.0);
            // Clearing while painting leaves the mask empty for the next shapes without a pass
            // over the whole picture. Each row touches only its own pixels, so rows can run in
            // parallel.
            row[x] = 0;
        }
    });
    dirtyX0_ = picture_.width;
    dirtyY0_ = picture_.height;
    dirtyX1_ = dirtyY1_ = -1;
}

Paint paintFromValues(const Values &v) {
    Paint paint;
    paint.mode = int32_t(v[4]);
    // An unknown mode becomes normal paint.
    if (paint.mode < 0 || paint.mode >= kDrawModeCount) paint.mode = kDrawNormal;
    paint.r = v[13];
    paint.g = v[14];
    paint.b = v[15];
    return paint;
}

Paint shadeOf(const Paint &paint, Random &random) {
    Paint shaded = paint;
    // One factor for all three channels darkens the colour without shifting its hue.
    const double k = random.range(0.35, 1.0);
    shaded.r *= k;
    shaded.g *= k;
    shaded.b *= k;
    return shaded;
}

namespace {
// The slope is zero at 0 and 1, so neighbouring noise cells join without visible creases.
double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
double lerp(double a, double b, double t) { return a + (b - a) * t; }
// Limited first because converting an out-of-range double to an integer is undefined. Floor keeps
// negative positions right: -0.3 lies in cell -1 at fraction 0.7.
int32_t cellOf(double v) { return int32_t(std::floor(std::clamp(v, -1e9, 1e9))); }
}  // namespace

double valueNoise(uint32_t seed, double x, double y) {
    const int32_t ix = cellOf(x), iy = cellOf(y);
    const double fx = fade(x - ix), fy = fade(y - iy);
    // Corner values are blended by weights from 0 to 1, so the result never leaves their range.
    auto corner = [&](int32_t i, int32_t j) { return hashUnit(seed, ix + i, iy + j) * 2 - 1; };
    return lerp(lerp(corner(0, 0), corner(1, 0), fx), lerp(corner(0, 1), corner(1, 1), fx), fy);
}

namespace {
// 256 unit gradients round the circle, looked up by hash instead of computing a sine and cosine
// at every lattice corner.
struct GradientTable {
    double x[256], y[256];
    GradientTable() {
        for (int32_t i = 0; i < 256; ++i) {
            x[i] = std::cos(i * 2 * M_PI / 256);
            y[i] = std::sin(i * 2 * M_PI / 256);
        }
    }
};
const GradientTable &gradients() {
    static const GradientTable table;
    return table;
}
}  // namespace

double gradientNoise(uint32_t seed, double x, double y) {
    const GradientTable &g = gradients();
    const int32_t ix = cellOf(x), iy = cellOf(y);
    const double rx = x - ix, ry = y - iy;
    auto corner = [&](int32_t i, int32_t j) {
        // The top eight bits of the hash pick one of the 256 gradients. The dot product with the
        // offset from the corner makes the noise zero at every lattice point.
        const uint32_t k = hashPoint(seed, ix + i, iy + j, 7) >> 24;
        return g.x[k] * (rx - i) + g.y[k] * (ry - j);
    };
    const double fx = fade(rx), fy = fade(ry);
    // Gradient noise of unit gradients stays within about +-0.71; scale it to about +-1.
    return 1.41 * lerp(lerp(corner(0, 0), corner(1, 0), fx), lerp(corner(0, 1), corner(1, 1), fx), fy);
}

double fractalNoise(uint32_t seed, double x, double y, int32_t octaves, double persistence, bool turbulent,
                    bool gradient) {
    double sum = 0, amplitude = 1, total = 0;
    for (int32_t o = 0; o < octaves; ++o) {
        const uint32_t s = seed + uint32_t(o) * 1013u;
        double n = gradient ? gradientNoise(s, x, y) : valueNoise(s, x, y);
        // Folding at zero makes sharp creases; the rescale maps 0 to -1 and both extremes to 1.
        if (turbulent) n = std::fabs(n) * 2 - 1;
        sum += n * amplitude;
        total += amplitude;
        amplitude *= persistence;
        // The shift keeps the lattice points of the octaves from coinciding at the origin.
        x = x * 2 + 17.3;
        y = y * 2 + 5.1;
    }
    return total > 0 ? sum / total : 0;
}

// Hue is in degrees and may be negative or beyond a full turn: -30 becomes 330. Saturation,
// lightness and the results use 0..1. Hue 210 with saturation 1 and lightness 0.5 gives c = 1, h =
// 3.5 and x = 0.5, so the colour is (0, 0.5, 1).
void hslToRgb(double hue, double saturation, double lightness, double &r, double &g, double &b) {
    hue = std::fmod(hue, 360.0);
    if (hue < 0) hue += 360;
    const double c = (1 - std::fabs(2 * lightness - 1)) * saturation;
    const double h = hue / 60, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r1 = 0, g1 = 0, b1 = 0;
    if (h < 1)
        r1 = c, g1 = x;
    else if (h < 2)
        r1 = x, g1 = c;
    else if (h < 3)
        g1 = c, b1 = x;
    else if (h < 4)
        g1 = x, b1 = c;
    else if (h < 5)
        r1 = x, b1 = c;
    else
        r1 = c, b1 = x;
    // Adding m to each channel puts the midpoint of the largest and smallest channel at the
    // lightness.
    const double m = lightness - c / 2;
    r = clamp01(r1 + m);
    g = clamp01(g1 + m);
    b = clamp01(b1 + m);
}

}  // namespace platform::effects
