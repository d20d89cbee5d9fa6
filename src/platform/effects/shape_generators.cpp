// Generators that draw seeded shapes onto the picture, antialiased, in the colour of values 13..15
// (or random shades of it) with the draw mode of value 4. Each shape is drawn into a coverage
// mask and painted once, so strokes do not darken where their pieces meet. Value 3 is the seed:
// the same seed draws the same shapes.
#include <cmath>

#include "platform/effects/effect_table.h"

namespace platform::effects {

namespace {
constexpr int32_t kMaxPathSteps = 20000;

double shorterSide(const Picture &p) { return std::min(p.width, p.height); }
double radians(double degrees) { return degrees * M_PI / 180.0; }
// A width value in tenths of a pixel; 0 gives `fallback` pixels.
double widthOf(double tenths, double fallback) { return tenths <= 0 ? fallback : tenths / 10.0; }

struct Shapes {
    const Picture &picture;
    Values v;
    Paint base;
    Random random;
    CoverageMask mask;
    bool shades;
    Shapes(const Picture &p, const Values &values)
        : picture(p),
          v(values),
          base(paintFromValues(values)),
          random(seedOf(values[3])),
          mask(p),
          shades(values[11] >= 0.5) {}
    Paint next() { return shades ? shadeOf(base, random) : base; }
    bool second() const { return v[12] >= 0.5; }
    int32_t count() const { return int32_t(v[5]); }
};

// A Catmull-Rom curve through the points, as short segments into the mask.
void drawCurve(CoverageMask &mask, const std::vector<double> &xs, const std::vector<double> &ys, bool closed,
               double width) {
    const int32_t n = int32_t(xs.size());
    if (n < 2) return;
    auto point = [&](int32_t i, double &x, double &y) {
        i = closed ? ((i % n) + n) % n : std::clamp(i, 0, n - 1);
        x = xs[i];
        y = ys[i];
    };
    const int32_t spans = closed ? n : n - 1;
    for (int32_t i = 0; i < spans; ++i) {
        double x0, y0, x1, y1, x2, y2, x3, y3;
        point(i - 1, x0, y0);
        point(i, x1, y1);
        point(i + 1, x2, y2);
        point(i + 2, x3, y3);
        const int32_t steps = std::clamp(int32_t(std::hypot(x2 - x1, y2 - y1) / 3), 4, 64);
        double px = x1, py = y1;
        for (int32_t s = 1; s <= steps; ++s) {
            const double t = double(s) / steps, t2 = t * t, t3 = t2 * t;
            auto cr = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
            };
            const double qx = cr(x0, x1, x2, x3), qy = cr(y0, y1, y2, y3);
            mask.segment(px, py, qx, qy, width);
            px = qx;
            py = qy;
        }
    }
}
}  // namespace

// 5 = count, 6 = width (tenths of a pixel; 0: 1 px), 7 = length in pixels (0: across the picture),
// 8 = angle in degrees, 9 = spacing of parallel lines in pixels (0: 12), 10 = random spread of the
// angle in degrees, 11 = random shades, 12 = evenly spaced parallel lines about the centre.
bool linesGenerator(const Picture &p, const Values &v) {
    Shapes s(p, v);
    const double width = widthOf(v[6], 1), reach = std::hypot(p.width, p.height);
    const double length = v[7] <= 0 ? reach * 1.5 : v[7];
    const double spacing = v[9] <= 0 ? 12 : v[9];
    for (int32_t i = 0; i < s.count(); ++i) {
        const double angle = radians(v[8] + s.random.range(-0.5, 0.5) * v[10]);
        const double c = std::cos(angle), sn = std::sin(angle);
        double cx, cy;
        if (s.second()) {
            const double offset = (i - (s.count() - 1) / 2.0) * spacing;
            cx = p.width / 2.0 - sn * offset;
            cy = p.height / 2.0 + c * offset;
        } else {
            cx = s.random.range(0, p.width);
            cy = s.random.range(0, p.height);
        }
        const Paint paint = s.next();
        s.mask.segment(cx - c * length / 2, cy - sn * length / 2, cx + c * length / 2, cy + sn * length / 2, width);
        s.mask.flush(paint);
    }
    return true;
}

// 5 = count, 6 = outline width (tenths of a pixel; 0 fills), 7 = largest radius in pixels (0: an
// eighth of the shorter side), 9 = spacing of concentric rings (0: even over the picture),
// 10 = smallest radius in percent of the largest, 11 = random shades, 12 = concentric rings.
bool circlesGenerator(const Picture &p, const Values &v) {
    Shapes s(p, v);
    const double largest = v[7] <= 0 ? shorterSide(p) / 8 : v[7], smallest = largest * v[10] / 100.0;
    const double outline = v[6] / 10.0;
    const double spacing = v[9] > 0 ? v[9] : std::hypot(p.width, p.height) / 2 / std::max(1, s.count());
    for (int32_t i = 0; i < s.count(); ++i) {
        double cx = p.width / 2.0, cy = p.height / 2.0, radius = (i + 1) * spacing;
        if (!s.second()) {
            cx = s.random.range(0, p.width);
            cy = s.random.range(0, p.height);
            radius = s.random.range(smallest, largest);
        }
        const Paint paint = s.next();
        if (outline > 0 || s.second())
            s.mask.ring(cx, cy, radius, outline > 0 ? outline : 1);
        else
            s.mask.disc(cx, cy, radius);
        s.mask.flush(paint);
    }
    return true;
}

// 5 = count, 6 = outline width (tenths of a pixel; 0 fills), 7 = largest side in pixels (0: a
// quarter of the shorter side), 8 = angle in degrees, 10 = smallest side in percent of the
// largest, 11 = random shades, 12 = each rectangle turned at random.
bool rectanglesGenerator(const Picture &p, const Values &v) {
    Shapes s(p, v);
    const double largest = v[7] <= 0 ? shorterSide(p) / 4 : v[7], smallest = largest * v[10] / 100.0;
    for (int32_t i = 0; i < s.count(); ++i) {
        const double cx = s.random.range(0, p.width), cy = s.random.range(0, p.height);
        const double side = s.random.range(smallest, largest), aspect = s.random.range(0.5, 1.5);
        const double turn = s.second() ? s.random.range(0, M_PI) : radians(v[8]);
        const Paint paint = s.next();
        s.mask.box(cx, cy, side * aspect / 2, side / aspect / 2, turn, v[6] / 10.0);
        s.mask.flush(paint);
    }
    return true;
}

// 5 = count, 6 = width (tenths of a pixel; 0: 2 px), 7 = reach between control points in pixels
// (0: a quarter of the shorter side), 10 = control points (0: 5), 11 = random shades, 12 = closed loops.
bool splinesGenerator(const Picture &p, const Values &v) {
    Shapes s(p, v);
    const double width = widthOf(v[6], 2), reach = v[7] <= 0 ? shorterSide(p) / 4 : v[7];
    const int32_t points = v[10] < 1 ? 5 : std::max(2, int32_t(v[10]));
    std::vector<double> xs(points), ys(points);
    for (int32_t i = 0; i < s.count(); ++i) {
        xs[0] = s.random.range(0, p.width);
        ys[0] = s.random.range(0, p.height);
        for (int32_t k = 1; k < points; ++k) {
            const double a = s.random.range(0, 2 * M_PI), d = s.random.range(0.3, 1.0) * reach;
            xs[k] = xs[k - 1] + std::cos(a) * d;
            ys[k] = ys[k - 1] + std::sin(a) * d;
        }
        const Paint paint = s.next();
        drawCurve(s.mask, xs, ys, s.second(), width);
        s.mask.flush(paint);
    }
    return true;
}

// 5 = count, 6 = ring width when 12 is on (tenths of a pixel; 0: 2 px), 7 = largest radius in
// pixels (0: a sixth of the shorter side), 10 = edge softness in percent, 11 = shade by depth,
// 12 = outlines only. Blobs melt into each other where they meet.
bool blobsGenerator(const Picture &p, const Values &v) {
    const int32_t count = int32_t(v[5]);
    if (count <= 0) return true;
    Random random(seedOf(v[3]));
    const double largest = v[7] <= 0 ? shorterSide(p) / 6 : v[7];
    std::vector<double> xs(count), ys(count), r2(count);
    double mean = 0;
    for (int32_t i = 0; i < count; ++i) {
        xs[i] = random.range(0, p.width);
        ys[i] = random.range(0, p.height);
        const double r = random.range(0.4, 1.0) * largest;
        r2[i] = r * r;
        mean += r / count;
    }
    const Paint base = paintFromValues(v);
    const bool shades = v[11] >= 0.5, rings = v[12] >= 0.5;
    const double soft = v[10] / 100.0 * mean / 4, ring = widthOf(v[6], 2) / 2;
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < p.width; ++x) {
            double field = 0, gx = 0, gy = 0;
            for (int32_t i = 0; i < count; ++i) {
                const double dx = x + 0.5 - xs[i], dy = y + 0.5 - ys[i];
                const double d2 = std::max(dx * dx + dy * dy, 1e-6), f = r2[i] / d2;
                field += f;
                gx -= 2 * f * dx / d2;
                gy -= 2 * f * dy / d2;
            }
            // The distance inside the surface field = 1 in pixels, to first order.
            // Well inside (near a centre the first-order distance means nothing) counts as deep.
            const double inside = field > 2 ? 1e9 : (field - 1) / std::max(std::hypot(gx, gy), 1e-9);
            const double coverage =
                rings ? clamp01(ring + 0.5 - std::fabs(inside)) : clamp01(0.5 + inside / (1 + soft));
            if (coverage <= 0) continue;
            Paint paint = base;
            if (shades) {
                const double k = 0.4 + 0.6 * clamp01(1 - 1 / field);
                paint.r *= k;
                paint.g *= k;
                paint.b *= k;
            }
            paintPixel(p.at(x, y), paint, coverage);
        }
    });
    return true;
}

// 5 = count, 6 = width (tenths of a pixel; 0: 3 px), 7 = length in pixels (0: half the shorter
// side), 10 = curl in percent, 11 = random shades, 12 = tapered ends.
bool wormsGenerator(const Picture &p, const Values &v) {
    Shapes s(p, v);
    const double width = widthOf(v[6], 3), length = v[7] <= 0 ? shorterSide(p) / 2 : v[7];
    const double curl = v[10] / 100.0, step = std::max(1.0, width / 2);
    const int32_t steps = std::clamp(int32_t(length / step), 1, kMaxPathSteps);
    for (int32_t i = 0; i < s.count(); ++i) {
        double x = s.random.range(0, p.width), y = s.random.range(0, p.height);
        double heading = s.random.range(0, 2 * M_PI), turn = 0;
        const Paint paint = s.next();
        for (int32_t k = 0; k < steps; ++k) {
            turn = turn * 0.92 + s.random.range(-0.12, 0.12) * curl;
            heading += turn;
            const double nx = x + std::cos(heading) * step, ny = y + std::sin(heading) * step;
            const double taper = s.second() ? 0.25 + 0.75 * std::sin(M_PI * (k + 0.5) / steps) : 1.0;
            s.mask.segment(x, y, nx, ny, width * taper);
            x = nx;
            y = ny;
        }
        s.mask.flush(paint);
    }
    return true;
}

// 5 = count, 6 = diameter (tenths of a pixel; 0: 1 px), 9 = grid spacing in pixels when 12 is on
// (0: 10), 10 = size variation in percent, 11 = random shades, 12 = points on a jittered grid
// (the count is then the grid's).
bool pointsGenerator(const Picture &p, const Values &v) {
    Shapes s(p, v);
    const double radius = widthOf(v[6], 1) / 2, variation = v[10] / 100.0;
    auto dot = [&](double x, double y) {
        const Paint paint = s.next();
        s.mask.disc(x, y, radius * (1 - variation * s.random.uniform()));
        s.mask.flush(paint);
    };
    if (s.second()) {
        const double spacing = v[9] < 1 ? 10 : v[9];
        const int64_t columns = int64_t(p.width / spacing) + 1, rows = int64_t(p.height / spacing) + 1;
        if (columns * rows > 200000) return true;  // more points than any count allows: nothing drawn
        for (int64_t j = 0; j < rows; ++j)
            for (int64_t i = 0; i < columns; ++i)
                dot((i + 0.5 + s.random.range(-0.25, 0.25)) * spacing,
                    (j + 0.5 + s.random.range(-0.25, 0.25)) * spacing);
        return true;
    }
    for (int32_t i = 0; i < s.count(); ++i) dot(s.random.range(0, p.width), s.random.range(0, p.height));
    return true;
}

// 5 = count, 6 = trunk width (tenths of a pixel; 0: 4 px), 7 = height in pixels (0: half the
// picture's height), 8 = branch spread in degrees (0: 25), 10 = branching depth (0: 7),
// 11 = random shades, 12 = leaves at the twigs.
bool treesGenerator(const Picture &p, const Values &v) {
    Shapes s(p, v);
    const double trunk = widthOf(v[6], 4), height = v[7] <= 0 ? p.height / 2.0 : v[7];
    const double spread = radians(v[8] <= 0 ? 25 : v[8]);
    const int32_t depth = v[10] < 1 ? 7 : int32_t(v[10]);
    struct Branch {
        double x, y, angle, length, width;
        int32_t level;
    };
    std::vector<Branch> stack;
    std::vector<std::pair<double, double>> twigs;
    for (int32_t t = 0; t < s.count(); ++t) {
        const Paint paint = s.next();
        stack.assign(1, {s.random.range(0, p.width), p.height - s.random.range(0, p.height * 0.1),
                         -M_PI / 2 + s.random.range(-0.1, 0.1), height * 0.3, trunk, 0});
        twigs.clear();
        while (!stack.empty()) {
            const Branch b = stack.back();
            stack.pop_back();
            const double ex = b.x + std::cos(b.angle) * b.length, ey = b.y + std::sin(b.angle) * b.length;
            s.mask.segment(b.x, b.y, ex, ey, b.width);
            if (b.level + 1 >= depth) {
                twigs.push_back({ex, ey});
                continue;
            }
            for (int32_t side = -1; side <= 1; side += 2)
                stack.push_back({ex, ey, b.angle + side * spread * s.random.range(0.6, 1.3),
                                 b.length * s.random.range(0.65, 0.82), std::max(0.6, b.width * 0.7), b.level + 1});
        }
        s.mask.flush(paint);
        if (s.second()) {
            Paint leaves = paint;
            leaves.r = std::min(255.0, leaves.r * 0.6 + 60);
            leaves.g = std::min(255.0, leaves.g * 0.6 + 90);
            leaves.b = std::min(255.0, leaves.b * 0.6 + 30);
            for (const auto &[x, y] : twigs) s.mask.disc(x, y, std::max(1.5, trunk * 0.6));
            s.mask.flush(leaves);
        }
    }
    return true;
}

// 5 = count, 6 = width (tenths of a pixel; 0: 1 px), 7 = length in pixels (0: a quarter of the
// shorter side), 8 = direction in degrees, 10 = random spread of the direction in degrees,
// 11 = random shades, 12 = curly fibers. Each fiber has its own strength.
bool fibersGenerator(const Picture &p, const Values &v) {
    Shapes s(p, v);
    const double width = widthOf(v[6], 1), length = v[7] <= 0 ? shorterSide(p) / 4 : v[7];
    const double bend = s.second() ? 0.35 : 0.06;
    for (int32_t i = 0; i < s.count(); ++i) {
        double x = s.random.range(-length / 4, p.width + length / 4),
               y = s.random.range(-length / 4, p.height + length / 4);
        double heading = radians(v[8] + s.random.range(-0.5, 0.5) * v[10]);
        const double strength = s.random.range(0.3, 1.0), piece = length * s.random.range(0.5, 1.0) / 8;
        const Paint paint = s.next();
        for (int32_t k = 0; k < 8; ++k) {
            const double nx = x + std::cos(heading) * piece, ny = y + std::sin(heading) * piece;
            s.mask.segment(x, y, nx, ny, width, strength);
            x = nx;
            y = ny;
            heading += s.random.range(-bend, bend);
        }
        s.mask.flush(paint);
    }
    return true;
}

}  // namespace platform::effects
