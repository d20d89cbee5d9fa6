/*
 * Turns a list of geometric effects into one resampling pass over an RGBA picture. The add methods
 * check their controls and append a step, already converted into the numbers the pixel loops need,
 * or return false and leave the chain as it was. Drawing works backwards: for a run of target
 * pixels, sourceRowSpan pushes the coordinates through the inverse of each step, last added first,
 * and sampleRow reads the source there, with fill where nothing lies. process is const and only
 * reads the steps, so its threads share them and keep just their scratch coordinates apart; the
 * steps have to be added before it runs.
 */
#include "platform/filters/transforms.h"

#include <emmintrin.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/filters/filter_support.h"
#include "platform/filters/noise_field.h"

namespace platform::filters {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Compared for exact equality in inverseRow, so a step that drops a pixel has to store this very
// value in x.
constexpr double kOutside = -1.0e30;  // a coordinate no tap can reach: the pixel takes the fill

// Runs ahead of the range tests because a NaN compares false with every bound: a test such as
// radiusX <= 0.0 alone would let it through.
bool finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Taking off the floor keeps negative t periodic too: t = -0.25 gives f = 0.75, where the triangle
// is 3 - 3 = 0. The shapes do not start alike: at t = 0 the sine is 0, the triangle and sawtooth
// are -1 and the square is 1.
double waveOf(double t, WaveShape shape) {  // one period per unit of t, in -1..1
    const double f = t - std::floor(t);
    switch (shape) {
        case WaveShape::kTriangle: return f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f;
        case WaveShape::kSquare: return f < 0.5 ? 1.0 : -1.0;
        case WaveShape::kSawtooth: return 2.0 * f - 1.0;
        case WaveShape::kSine:
        default: return std::sin(2.0 * kPi * t);
    }
}

// Turns (x, y) about (cx, cy) by -angle radians: the source of a picture turned by +angle.
void turn(double &x, double &y, double cx, double cy, double angle) {
    // The distances are taken before x is overwritten, since y needs the old dx. With an angle of
    // 90 degrees about the origin, (1, 0) reads from (0, -1).
    const double dx = x - cx, dy = y - cy, c = std::cos(angle), s = std::sin(angle);
    x = cx + dx * c + dy * s;
    y = cy - dx * s + dy * c;
}

}  // namespace

// An empty chain maps each pixel onto itself.
void TransformChain::clear() { steps_.clear(); }

// The last gate for all steps: it also covers values worked out after the caller's own checks,
// such as squared radii and the matrix of a quad warp. A refused step leaves the chain unchanged.
bool TransformChain::push(const Step &s) {
    for (double v : s.p)
        if (!std::isfinite(v)) return false;
    steps_.push_back(s);
    return true;
}

// The radii are divisors in the inverse, hence strictly positive. Style 0 selects the arcsine
// profile, any other value the sine.
bool TransformChain::addElliptical(double radiusX, double radiusY, int32_t style) {
    if (!finite({radiusX, radiusY}) || radiusX <= 0.0 || radiusY <= 0.0 || radiusX > 1e6 || radiusY > 1e6) return false;
    return push(Step{Kind::kElliptical, {radiusX, radiusY}, style});
}

// Stored as -1..1, so the scale factor at the centre runs from 1.5 down to 0.5.
bool TransformChain::addLens(double strength) {
    if (!finite({strength}) || strength < -100.0 || strength > 100.0) return false;
    return push(Step{Kind::kLens, {strength / 100.0}});
}

// The scale divides the coordinates, so it may not fall below 1; turbulence and amount may be
// negative.
bool TransformChain::addMarble(double turbulence, double scale, double amount, uint32_t seed) {
    if (!finite({turbulence, scale, amount}) || scale < 1.0 || scale > 1e5 || std::fabs(amount) > 1e5 ||
        std::fabs(turbulence) > 100.0)
        return false;
    return push(Step{Kind::kMarble, {turbulence, scale, amount}, 0, seed});
}

bool TransformChain::addPerlinDisplacement(double scale, double amountX, double amountY, uint32_t seed) {
    if (!finite({scale, amountX, amountY}) || scale < 1.0 || scale > 1e5 || std::fabs(amountX) > 1e5 ||
        std::fabs(amountY) > 1e5)
        return false;
    return push(Step{Kind::kPerlin, {scale, amountX, amountY}, 0, seed});
}

// The wrap flag has a second use: process looks at it on the first step of the chain to decide
// whether the sampler wraps as well.
bool TransformChain::addOffset(double dx, double dy, bool wrap) {
    if (!finite({dx, dy}) || std::fabs(dx) > 1e7 || std::fabs(dy) > 1e7) return false;
    return push(Step{Kind::kOffset, {dx, dy}, wrap ? 1 : 0});
}

// A radius of 0 is accepted and changes nothing, because the inverse leaves pixels at or beyond
// the radius alone. The centre only has to be finite and may lie outside the picture.
bool TransformChain::addPinch(double amount, double radius, double centreX, double centreY) {
    if (!finite({amount, radius, centreX, centreY}) || amount < -1.0 || amount > 1.0 || radius < 0.0 || radius > 1e6)
        return false;
    return push(Step{Kind::kPinch, {amount, radius, centreX, centreY}});
}

bool TransformChain::addRandom(double amount, uint32_t seed) {
    if (!finite({amount}) || amount < 0.0 || amount > 1e4) return false;
    return push(Step{Kind::kRandom, {amount}, 0, seed});
}

// The wavelengths are divisors and must be positive. The phase arrives in degrees and is kept in
// periods, as waveOf counts them: 90 becomes 0.25, shared by both axes.
bool TransformChain::addRipple(double amplitudeX, double wavelengthX, double amplitudeY, double wavelengthY,
                               double phase, WaveShape shape) {
    if (!finite({amplitudeX, wavelengthX, amplitudeY, wavelengthY, phase}) || wavelengthX <= 0.0 ||
        wavelengthY <= 0.0 || std::fabs(amplitudeX) > 1e5 || std::fabs(amplitudeY) > 1e5)
        return false;
    // The enum is checked as a number, so a value cast from an unknown integer is refused here.
    const int32_t s = int32_t(shape);
    if (s < 0 || s > 3) return false;
    return push(Step{Kind::kRipple, {amplitudeX, wavelengthX, amplitudeY, wavelengthY, phase / 360.0}, s});
}

bool TransformChain::addSpin(double angle, double radius, double centreX, double centreY) {
    if (!finite({angle, radius, centreX, centreY}) || radius < 0.0 || radius > 1e6 || std::fabs(angle) > 1e5)
        return false;
    const double a = angle * kPi / 180.0;
    // The inner three quarters of the radius turn rigidly, and 0.5625 is 0.75 squared: for a
    // radius of 200 the limit is 22500, or 150 pixels. Keeping squares lets the inverse sort most
    // pixels without a square root.
    Step s{Kind::kSpin,
           {a, radius, centreX, centreY, radius * radius, 0.5625 * radius * radius, std::cos(a), std::sin(a)}};
    // The rim's turn as a table of cosines and sines over its width, close enough that straight
    // interpolation between entries is off by less than 1e-6 (the turn between entries stays
    // below a thousandth of a radian); very large turns compute each pixel instead.
    const double entries = std::ceil(std::fabs(a) * 1.5 / 0.001);
    // The factor 1.5 is the steepest slope of the easing curve, reached halfway. A turn of 90
    // degrees (1.5708 radians) asks for 2357 entries. The limit of 65536 is passed at about 43.7
    // radians, nearly seven full turns, and the step then has no table.
    if (entries <= 65536.0) {
        const int32_t n = std::max(64, int32_t(entries));
        // Two more entries than n: one for the end point u = 1 and one beyond it, because
        // interpolation at u = 1 starts from entry n and still reads entry n + 1.
        auto table = std::make_shared<std::vector<float>>(size_t(n + 2) * 2);
        for (int32_t k = 0; k <= n + 1; ++k) {
            // Holds the extra last entry at u = 1, a repeat of entry n with no turn.
            const double u = std::min(1.0, double(k) / n);
            const double turn = a * (1.0 - u * u * (3.0 - 2.0 * u));
            (*table)[size_t(k) * 2] = float(std::cos(turn));
            (*table)[size_t(k) * 2 + 1] = float(std::sin(turn));
        }
        // Held by a shared pointer, so copying the step into the chain does not copy the table.
        s.table = std::move(table);
    }
    return push(s);
}

bool TransformChain::addSpinWave(double angle, double radius, double centreX, double centreY, double wavelength) {
    if (!finite({angle, radius, centreX, centreY, wavelength}) || radius < 0.0 || radius > 1e6 || wavelength <= 0.0 ||
        std::fabs(angle) > 1e5)
        return false;
    return push(Step{Kind::kSpinWave, {angle * kPi / 180.0, radius, centreX, centreY, wavelength}});
}

// Direction 0 shifts pixels sideways only, 1 up and down only, 2 both ways.
bool TransformChain::addWave(double amplitude, double wavelength, int32_t direction) {
    if (!finite({amplitude, wavelength}) || wavelength <= 0.0 || std::fabs(amplitude) > 1e5 || direction < 0 ||
        direction > 2)
        return false;
    return push(Step{Kind::kWave, {amplitude, wavelength}, direction});
}

bool TransformChain::addWow(double amount) {
    if (!finite({amount}) || amount < 0.0 || amount > 100.0) return false;
    return push(Step{Kind::kWow, {amount}});
}

// The amount is an angle in degrees, kept in radians; ridges counts the waves between the centre
// and a corner and need not be whole.
bool TransformChain::addZigZag(double amount, double ridges) {
    if (!finite({amount, ridges}) || std::fabs(amount) > 1e5 || ridges < 0.0 || ridges > 1e4) return false;
    return push(Step{Kind::kZigZag, {amount * kPi / 180.0, ridges}});
}

// Only the pointer is kept, so the map has to stay alive and in place for as long as the chain is
// used. It holds one byte per pixel and may differ in size from the picture.
bool TransformChain::addBumpMap(const uint8_t *map, int32_t mapWidth, int32_t mapHeight, size_t mapRowBytes,
                                double strength) {
    if (!map || mapWidth < 1 || mapHeight < 1 || mapWidth > kMaxPictureSide || mapHeight > kMaxPictureSide ||
        mapRowBytes < size_t(mapWidth) || !finite({strength}) || std::fabs(strength) > 1e5)
        return false;
    Step s{Kind::kBump, {strength}};
    s.map = map;
    s.mapWidth = mapWidth;
    s.mapHeight = mapHeight;
    s.mapRowBytes = mapRowBytes;
    return push(s);
}

// The corners are x, y pairs matched in order with the rectangle's top left, top right, bottom
// right and bottom left. The matrix is solved from quad to rectangle, which is already the
// direction sampling needs, so it is never inverted. One warp takes two steps in the chain.
bool TransformChain::addQuadWarp(double left, double top, double right, double bottom, const double corners[8]) {
    if (!corners || !finite({left, top, right, bottom}) || right <= left || bottom <= top) return false;
    for (int32_t i = 0; i < 8; ++i)
        if (!std::isfinite(corners[i]) || std::fabs(corners[i]) > 1e7) return false;
    const cv::Point2f quad[4] = {{float(corners[0]), float(corners[1])},
                                 {float(corners[2]), float(corners[3])},
                                 {float(corners[4]), float(corners[5])},
                                 {float(corners[6]), float(corners[7])}};
    const cv::Point2f rect[4] = {{float(left), float(top)},
                                 {float(right), float(top)},
                                 {float(right), float(bottom)},
                                 {float(left), float(bottom)}};
    // A quadrilateral folded onto itself or squashed to a line has no inverse.
    double area = 0.0;
    // The cross products add up to twice the signed area, so a 10 by 10 square gives 200 or -200.
    // The absolute value accepts corners listed either way round.
    for (int32_t i = 0; i < 4; ++i) {
        const cv::Point2f &a = quad[i], &b = quad[(i + 1) % 4];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    if (std::fabs(area) < 1e-6) return false;
    cv::Mat h;
    try {
        h = cv::getPerspectiveTransform(quad, rect, cv::DECOMP_LU);
    } catch (const cv::Exception &) {
        // OpenCV reports a degenerate quad by throwing; for the engine it is a quad it refuses.
        return false;
    }
    if (h.empty()) return false;
    Step s{Kind::kQuad, {}};
    // Stored row by row: p[6] to p[8] form the divisor of the projection.
    for (int32_t i = 0; i < 9; ++i) s.p[i] = h.at<double>(i / 3, i % 3);
    // Leaves before the second record if the matrix is not finite, so a rectangle never stands in
    // the chain without its map.
    if (!push(s)) return false;
    // The rectangle itself travels in a second record: sampling outside it is fill.
    return push(Step{Kind::kQuad, {left, top, right, bottom}, 1});
}

// Moves one point, in place, from where a step put it to where it came from. K picks a single
// branch at compile time, so the row loops carry no test of the kind. Each branch reads p in the
// layout its add method wrote. Whole coordinates are pixel centres, which puts the middle of a
// picture 4 wide at 1.5.
template <int K>
inline void TransformChain::inverseAs(const Step &s, double &x, double &y, int32_t width, int32_t height) {
    const double cx = (width - 1) * 0.5, cy = (height - 1) * 0.5;
    if constexpr (K == int(Kind::kElliptical)) {
        // r is 0 at the centre and 1 on the ellipse. At r = 0.5 the arcsine gives 1/3, reading
        // nearer the centre and so magnifying it, while the sine gives 0.707 and shrinks it. Both
        // keep 1 at 1, so the edge joins the untouched surroundings.
        const double u = (x - cx) / s.p[0], v = (y - cy) / s.p[1], r = std::sqrt(u * u + v * v);
        // The exact centre would divide zero by zero below.
        if (r >= 1.0 || r <= 0.0) return;
        const double rs = s.i == 0 ? std::asin(r) / (kPi * 0.5) : std::sin(r * kPi * 0.5);
        x = cx + u * rs / r * s.p[0];
        y = cy + v * rs / r * s.p[1];
        return;
    }
    if constexpr (K == int(Kind::kLens)) {
        const double big = std::sqrt(cx * cx + cy * cy);
        // A picture of one pixel has no diagonal to divide by.
        if (big <= 0.0) return;
        const double dx = x - cx, dy = y - cy, r2 = (dx * dx + dy * dy) / (big * big);
        if (r2 >= 1.0) return;
        // At the centre a strength of 1 halves the distance, which doubles the size there; a
        // strength of -1 makes it 1.5 times. The effect fades to none at the corners.
        const double f = 1.0 - s.p[0] * 0.5 * (1.0 - r2);
        x = cx + dx * f;
        y = cy + dy * f;
        return;
    }
    if constexpr (K == int(Kind::kMarble)) {
        const double n = detail::fractalNoise(x / s.p[1], y / s.p[1], s.seed, 4, 0.5);
        // Bands run diagonally and repeat every 4 scales of x + y, 40 for a scale of 10; the noise
        // bends them. The same phase feeds a sine and a cosine, so each pixel moves by the full
        // amount and only the direction changes.
        const double phase = 2.0 * kPi * (x + y) / (4.0 * s.p[1]) + s.p[0] * n * kPi * 0.5;
        x += s.p[2] * std::sin(phase);
        y += s.p[2] * std::cos(phase);
        return;
    }
    if constexpr (K == int(Kind::kPerlin)) {
        const double u = x / s.p[0], v = y / s.p[0];
        const double nx = detail::fractalNoise(u, v, s.seed, 3, 0.5);
        // A shifted position and another seed keep the vertical noise from following the
        // horizontal one.
        const double ny = detail::fractalNoise(u + 31.41, v + 17.73, s.seed ^ 0x5bd1e995u, 3, 0.5);
        x += s.p[1] * nx;
        y += s.p[2] * ny;
        return;
    }
    if constexpr (K == int(Kind::kOffset)) {
        // Subtracted because the picture moves by plus the offset: a target pixel looks back.
        x -= s.p[0];
        y -= s.p[1];
        if (s.i) {
            // Folds any distance into the picture in one go: with a width of 100 and an offset of
            // 30, x = 10 becomes -20 and then 80.
            x -= std::floor(x / width) * width;
            y -= std::floor(y / height) * height;
        }
        return;
    }
    if constexpr (K == int(Kind::kPinch)) {
        const double dx = x - s.p[2], dy = y - s.p[3], d = std::sqrt(dx * dx + dy * dy);
        // With a radius of 0 this test holds for every pixel, so the division below is never
        // reached.
        if (d >= s.p[1] || d <= 0.0 || s.p[0] == 0.0) return;
        // The sine is below 1 inside the radius, so a positive amount gives a factor above 1: it
        // reads further out and draws the middle together. For amount 0.5 at a third of the
        // radius, 0.5 to the power -0.5 is 1.41. A negative amount swells. The factor is 1 at the
        // radius, so no edge shows.
        const double f = std::pow(std::sin(kPi * 0.5 * d / s.p[1]), -s.p[0]);
        x = s.p[2] + dx * f;
        y = s.p[3] + dy * f;
        return;
    }
    if constexpr (K == int(Kind::kRandom)) {
        if (s.p[0] <= 0.0) return;
        // The jitter depends only on the rounded pixel and the seed, so it is the same whichever
        // thread or tile computes it. Going through int32_t first matters, as converting a
        // negative floating value straight to unsigned is undefined.
        const uint32_t px = uint32_t(int32_t(std::floor(x + 0.5))), py = uint32_t(int32_t(std::floor(y + 0.5)));
        const uint32_t h = detail::hash3(px, py, s.seed);
        x += s.p[0] * (2.0 * detail::unit(h) - 1.0);
        // Hashes the first result again so that the vertical jitter is not a copy of the
        // horizontal one.
        y += s.p[0] * (2.0 * detail::unit(detail::hash3(h, py, s.seed + 1)) - 1.0);
        return;
    }
    if constexpr (K == int(Kind::kRipple)) {
        const WaveShape shape = WaveShape(s.i);
        // Both offsets are computed before either is added, so the vertical wave sees the original
        // x.
        const double ox = s.p[0] * waveOf(y / s.p[1] + s.p[4], shape);
        const double oy = s.p[2] * waveOf(x / s.p[3] + s.p[4], shape);
        x += ox;
        y += oy;
        return;
    }
    if constexpr (K == int(Kind::kSpin)) {
        // p: angle, radius, centre x, centre y, then the squared radii and the rigid turn's
        // cosine and sine, made once when the spin is added.
        const double dx = x - s.p[2], dy = y - s.p[3], d2 = dx * dx + dy * dy;
        // Pixels at or beyond the radius stay, which also keeps a radius of 0 from being divided
        // by.
        if (d2 >= s.p[4]) return;
        double c = s.p[6], sn = s.p[7];
        if (d2 > s.p[5]) {  // the rim twists down to no turn at the radius
            // Runs from 0 at three quarters of the radius to 1 at the radius. At 0.875 of it u is
            // 0.5, and the easing curve leaves half the turn.
            const double u = std::clamp((std::sqrt(d2) / s.p[1] - 0.75) * 4.0, 0.0, 1.0);
            if (s.table) {
                const std::vector<float> &t = *s.table;
                // The table's length less its two end entries gives back n, the number of
                // intervals.
                const double at = u * double(t.size() / 2 - 2);
                const size_t k = size_t(at);
                const float f = float(at - double(k));
                c = t[k * 2] + (t[k * 2 + 2] - t[k * 2]) * f;
                sn = t[k * 2 + 1] + (t[k * 2 + 3] - t[k * 2 + 1]) * f;
            } else {
                float fs, fc;
                ::sincosf(float(s.p[0] * (1.0 - u * u * (3.0 - 2.0 * u))), &fs, &fc);
                c = fc;
                sn = fs;
            }
        }
        x = s.p[2] + dx * c + dy * sn;
        y = s.p[3] - dx * sn + dy * c;
        return;
    }
    if constexpr (K == int(Kind::kSpinWave)) {
        const double dx = x - s.p[2], dy = y - s.p[3], d = std::sqrt(dx * dx + dy * dy);
        if (d >= s.p[1]) return;
        // The angle swings with the distance and fades to zero at the radius, so the disc joins
        // its surroundings without a step.
        turn(x, y, s.p[2], s.p[3], s.p[0] * std::sin(2.0 * kPi * d / s.p[4]) * (1.0 - d / s.p[1]));
        return;
    }
    if constexpr (K == int(Kind::kWave)) {
        const double ox = s.i != 1 ? s.p[0] * std::sin(2.0 * kPi * y / s.p[1]) : 0.0;
        const double oy = s.i != 0 ? s.p[0] * std::sin(2.0 * kPi * x / s.p[1]) : 0.0;
        x += ox;
        y += oy;
        return;
    }
    if constexpr (K == int(Kind::kWow)) {
        const double big = std::sqrt(cx * cx + cy * cy);
        if (big <= 0.0 || s.p[0] <= 0.0) return;
        const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
        if (d <= 0.0 || d >= big) return;
        // A tenth of the half diagonal, but at least 4 pixels so that small pictures still get
        // rings.
        const double wavelength = std::max(4.0, big / 10.0);
        // The shift is along the radius and scales with the wavelength: a half diagonal of 200
        // gives rings 20 wide, and an amount of 10 moves pixels by up to 6 before the fade towards
        // the corners.
        const double shift = s.p[0] * 0.12 * std::sin(2.0 * kPi * d / wavelength) * (1.0 - d / big) * wavelength / 4.0;
        x = cx + dx * (d + shift) / d;
        y = cy + dy * (d + shift) / d;
        return;
    }
    if constexpr (K == int(Kind::kZigZag)) {
        const double big = std::sqrt(cx * cx + cy * cy);
        if (big <= 0.0) return;
        const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
        if (d >= big) return;
        turn(x, y, cx, cy, s.p[0] * std::sin(2.0 * kPi * s.p[1] * d / big) * (1.0 - d / big));
        return;
    }
    if constexpr (K == int(Kind::kBump)) {
        // The map is laid over the coordinates pixel for pixel, not stretched to the picture;
        // beyond its edges the nearest edge pixel counts.
        const int32_t mx = std::clamp(int32_t(std::floor(x + 0.5)), 0, s.mapWidth - 1);
        const int32_t my = std::clamp(int32_t(std::floor(y + 0.5)), 0, s.mapHeight - 1);
        // Clamps the neighbours as well, so at the map's border the difference is taken from one
        // side only.
        auto at = [&](int32_t px, int32_t py) {
            return double(s.map[size_t(std::clamp(py, 0, s.mapHeight - 1)) * s.mapRowBytes +
                                size_t(std::clamp(px, 0, s.mapWidth - 1))]);
        };
        // A jump from 0 to 255 between the two neighbours moves the pixel by the whole strength,
        // and a flat area of the map moves nothing.
        x += s.p[0] * (at(mx + 1, my) - at(mx - 1, my)) / 255.0;
        y += s.p[0] * (at(mx, my + 1) - at(mx, my - 1)) / 255.0;
        return;
    }
    if constexpr (K == int(Kind::kQuad)) {
        if (s.i == 0) {
            // A divisor at or below zero means the point lies on or past the horizon of the
            // projection, where dividing would mirror it back into view. The negated test catches
            // NaN as well.
            const double w = s.p[6] * x + s.p[7] * y + s.p[8];
            if (!(w > 1e-12)) {
                x = y = kOutside;
                return;
            }
            // Both results are needed before x changes, since the second still uses the old x.
            const double nx = (s.p[0] * x + s.p[1] * y + s.p[2]) / w, ny = (s.p[3] * x + s.p[4] * y + s.p[5]) / w;
            x = nx;
            y = ny;
        } else if (x < s.p[0] - 0.5 || x > s.p[2] + 0.5 || y < s.p[1] - 0.5 || y > s.p[3] + 0.5) {
            // The rectangle reaches half a pixel past its bounds because coordinates are pixel
            // centres: a left edge of 10 accepts 9.5.
            x = y = kOutside;
        }
        return;
    }
}

// Maps a single point by one step. It does not look for kOutside, which inverseRow tests before
// each call.
void TransformChain::inverse(const Step &s, double &x, double &y, int32_t width, int32_t height) {
    switch (s.kind) {
        case Kind::kElliptical: return inverseAs<int(Kind::kElliptical)>(s, x, y, width, height);
        case Kind::kLens: return inverseAs<int(Kind::kLens)>(s, x, y, width, height);
        case Kind::kMarble: return inverseAs<int(Kind::kMarble)>(s, x, y, width, height);
        case Kind::kPerlin: return inverseAs<int(Kind::kPerlin)>(s, x, y, width, height);
        case Kind::kOffset: return inverseAs<int(Kind::kOffset)>(s, x, y, width, height);
        case Kind::kPinch: return inverseAs<int(Kind::kPinch)>(s, x, y, width, height);
        case Kind::kRandom: return inverseAs<int(Kind::kRandom)>(s, x, y, width, height);
        case Kind::kRipple: return inverseAs<int(Kind::kRipple)>(s, x, y, width, height);
        case Kind::kSpin: return inverseAs<int(Kind::kSpin)>(s, x, y, width, height);
        case Kind::kSpinWave: return inverseAs<int(Kind::kSpinWave)>(s, x, y, width, height);
        case Kind::kWave: return inverseAs<int(Kind::kWave)>(s, x, y, width, height);
        case Kind::kWow: return inverseAs<int(Kind::kWow)>(s, x, y, width, height);
        case Kind::kZigZag: return inverseAs<int(Kind::kZigZag)>(s, x, y, width, height);
        case Kind::kBump: return inverseAs<int(Kind::kBump)>(s, x, y, width, height);
        case Kind::kQuad: return inverseAs<int(Kind::kQuad)>(s, x, y, width, height);
    }
}

// Pixels marked kOutside have to be skipped: a later inverse would move the marker off its exact
// value, and some kinds convert coordinates to int32_t, which it does not fit. A new kind needs a
// case here and in inverse as well as a branch in inverseAs; without the case the coordinates pass
// through unchanged.
void TransformChain::inverseRow(const Step &s, double *xs, double *ys, int32_t count, int32_t width, int32_t height) {
    // One dispatch a row; the loop of each kind is compiled on its own. Pixels already outside
    // stay outside.
    switch (s.kind) {
        case Kind::kElliptical:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kElliptical)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kLens:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kLens)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kMarble:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kMarble)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kPerlin:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kPerlin)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kOffset:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kOffset)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kPinch:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kPinch)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kRandom:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kRandom)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kRipple:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kRipple)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kSpin:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kSpin)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kSpinWave:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kSpinWave)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kWave:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kWave)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kWow:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kWow)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kZigZag:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kZigZag)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kBump:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kBump)>(s, xs[i], ys[i], width, height);
            return;
        case Kind::kQuad:
            for (int32_t i = 0; i < count; ++i)
                if (xs[i] != kOutside) inverseAs<int(Kind::kQuad)>(s, xs[i], ys[i], width, height);
            return;
    }
}

// Takes the same path as a whole row with a count of one, so a single point agrees with what
// process samples.
void TransformChain::sourceOf(double x, double y, int32_t width, int32_t height, double &sx, double &sy) const {
    sourceRowSpan(x, y, 1, width, height, &sx, &sy);
}

void TransformChain::sourceRow(int32_t y, int32_t width, int32_t height, double *xs, double *ys) const {
    sourceRowSpan(0.0, double(y), width, width, height, xs, ys);
}

void TransformChain::sourceRowSpan(double x0, double y, int32_t count, int32_t width, int32_t height, double *xs,
                                   double *ys) const {
    // Starts from the target pixels' own positions; xs and ys need room for count values each.
    for (int32_t i = 0; i < count; ++i) xs[i] = x0 + i, ys[i] = y;
    // The last transform added acts last on the picture, so its inverse runs first. The quad
    // warp's two records run as a pair: the projective map, then its rectangle test.
    for (size_t i = steps_.size(); i-- > 0;) {
        const Step &s = steps_[i];
        // Going backwards, the loop meets the rectangle record first, but its test applies to
        // coordinates the matrix has already mapped.
        if (s.kind == Kind::kQuad && s.i == 1 && i > 0) {
            inverseRow(steps_[i - 1], xs, ys, count, width, height);
            inverseRow(s, xs, ys, count, width, height);
            // Steps over the matrix record, which would otherwise be applied twice.
            --i;
            continue;
        }
        inverseRow(s, xs, ys, count, width, height);
    }
}

namespace {

// Bilinear sampling of one target row at the source coordinates xs, ys. Premultiplied: the taps
// are premultiplied already; otherwise colour is weighted by alpha tap by tap and divided out.
template <bool kPremultiplied, bool kWrap>
void sampleRow(const ConstPicture &source, const double *xs, const double *ys, int32_t count, const float fillPm[4],
               uint8_t *out) {
    const int32_t w = source.width, h = source.height;
    for (int32_t x = 0; x < count; ++x, out += 4) {
        const double sx = xs[x], sy = ys[x];
        float acc[4];
        // Positions up to a pixel outside are still sampled, so the border blends into the fill
        // instead of ending in a hard edge. Written as a negation so that NaN takes the fill too.
        if (!(sx > -1.0 && sy > -1.0 && sx < double(w) && sy < double(h))) {
            for (int32_t c = 0; c < 4; ++c) acc[c] = fillPm[c];
        } else {
            // Both coordinates are above -1, so truncating one more and taking one off floors them.
            const int32_t x0 = int32_t(sx + 1.0) - 1, y0 = int32_t(sy + 1.0) - 1;
            // For sx = -0.25, x0 is -1 and tx is 0.75: a quarter of the weight goes to the column
            // outside.
            const float tx = float(sx - x0), ty = float(sy - y0);
            const uint8_t *taps[4];
            const bool inside = x0 >= 0 && y0 >= 0 && x0 + 1 < w && y0 + 1 < h;
            if (kPremultiplied && inside) {
                // The common case in fixed point, a channel a 16-bit lane: weights in 1/128 of a
                // pixel, each tap pair (left and right) read in one load.
                const uint8_t *a = source.row(y0) + size_t(x0) * 4, *c = a + source.rowBytes;
                // The weights run from 0 to 128 and each pair adds up to 128, so a weighted sum is
                // at most 255 * 128 = 32640 and fits a signed 16-bit lane.
                const int16_t wx = int16_t(tx * 128.0f + 0.5f), wy = int16_t(ty * 128.0f + 0.5f);
                const __m128i zero = _mm_setzero_si128();
                // The low four lanes weight the left pixel, the high four the right one.
                const __m128i across = _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(128 - wx)), _mm_set1_epi16(wx));
                __m128i ab = _mm_mullo_epi16(
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a)), zero), across);
                __m128i cd = _mm_mullo_epi16(
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(c)), zero), across);
                // Shifting by 8 bytes brings the right pixel's products under the left pixel's, so
                // the low four lanes hold the blended channels.
                const __m128i top = _mm_add_epi16(ab, _mm_srli_si128(ab, 8)),
                              bottom = _mm_add_epi16(cd, _mm_srli_si128(cd, 8));
                // Interleaving puts the upper and lower value of a channel side by side, and the
                // multiply-add blends them with 128 - wy in the low half and wy in the high half.
                __m128i sum =
                    _mm_madd_epi16(_mm_unpacklo_epi16(top, bottom), _mm_set1_epi32((int32_t(wy) << 16) | (128 - wy)));
                // The two weights together scale by 128 * 128 = 16384, removed by the shift of 14;
                // adding half of that first rounds to nearest.
                sum = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(8192)), 14);
                const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sum, zero), zero));
                std::memcpy(out, &packed, 4);
                continue;
            }
            // Bit 0 of the index means the right column and bit 1 the lower row, the order the
            // taps follow below.
            const float weights[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
            if (inside) {
                taps[0] = source.row(y0) + size_t(x0) * 4;
                taps[1] = taps[0] + 4;
                taps[2] = taps[0] + source.rowBytes;
                taps[3] = taps[2] + 4;
            } else {
                for (int32_t k = 0; k < 4; ++k) {
                    int32_t px = x0 + (k & 1), py = y0 + (k >> 1);
                    // Adding or taking off one side is enough, because the range test above leaves
                    // taps between -1 and w, or -1 and h. With w = 100, column 100 becomes 0.
                    if (kWrap) {
                        px = px < 0 ? px + w : px >= w ? px - w : px;
                        py = py < 0 ? py + h : py >= h ? py - h : py;
                    }
                    taps[k] = (px < 0 || py < 0 || px >= w || py >= h) ? nullptr : source.row(py) + size_t(px) * 4;
                }
            }
            acc[0] = acc[1] = acc[2] = acc[3] = 0.0f;
            for (int32_t k = 0; k < 4; ++k) {
                const float wk = weights[k];
                const uint8_t *p = taps[k];
                if (!p) {
                    // A tap outside contributes the fill by its weight; fillPm is premultiplied,
                    // which suits both ways of summing.
                    for (int32_t c = 0; c < 4; ++c) acc[c] += wk * fillPm[c];
                } else if (kPremultiplied) {
                    for (int32_t c = 0; c < 4; ++c) acc[c] += wk * float(p[c]);
                } else {
                    // Weighting by alpha keeps the hidden colour of transparent pixels from
                    // bleeding into the edges.
                    const float a = wk * float(p[3]) * (1.0f / 255.0f);
                    for (int32_t c = 0; c < 3; ++c) acc[c] += a * float(p[c]);
                    acc[3] += wk * float(p[3]);
                }
            }
        }
        if (kPremultiplied) {
            for (int32_t c = 0; c < 4; ++c) out[c] = detail::clampByte(acc[c]);
        } else if (acc[3] <= 0.0f) {
            // No alpha means no colour to recover, and the division below would be by zero.
            out[0] = out[1] = out[2] = out[3] = 0;
        } else {
            // An opaque tap of colour 200 and a transparent one at half weight each sum to 100
            // with alpha 127.5; multiplying by 255 / 127.5 = 2 restores 200.
            const float back = 255.0f / acc[3];
            for (int32_t c = 0; c < 3; ++c) out[c] = detail::clampByte(acc[c] * back);
            out[3] = detail::clampByte(acc[3]);
        }
    }
}

}  // namespace

// Source and target must be separate pictures: a target pixel may read from anywhere in the
// source, so writing in place would destroy pixels still to be read.
bool TransformChain::process(const ConstPicture &source, const Picture &target, uint32_t fill,
                             bool premultiplied) const {
    if (!validPicture(source, kRgba) || !samePictureShape(source, target) || detail::overlaps(source, target))
        return false;
    const int32_t w = source.width, h = source.height;
    // The fill carries alpha in its top byte and the first channel in its lowest. It is taken as
    // straight colour and premultiplied here whatever the picture's own format.
    const float fa = float(fill >> 24);
    const float fillPm[4] = {float(fill & 0xFF) * fa / 255.0f, float((fill >> 8) & 0xFF) * fa / 255.0f,
                             float((fill >> 16) & 0xFF) * fa / 255.0f, fa};
    // A chain whose first transform is a wrapping offset wraps its taps too, so no seam of fill
    // appears where the tile repeats.
    const bool wrapTaps = !steps_.empty() && steps_.front().kind == Kind::kOffset && steps_.front().i;
    // Chosen once per call, so the pixel loop does not test either option. When the taps wrap, the
    // offset's inverse runs last and has already folded the coordinates into the picture.
    auto sampler = premultiplied ? (wrapTaps ? sampleRow<true, true> : sampleRow<true, false>)
                                 : (wrapTaps ? sampleRow<false, true> : sampleRow<false, false>);
    // Bands of kBandRows rows run in parallel; each band goes across in tiles of kTileColumns, so
    // the source pixels one tile reads (a turned or bent patch of the source) stay in the cache for
    // all of its rows. Each thread maps through scratch coordinates made before the loop.
    constexpr int32_t kBandRows = 16, kTileColumns = 64;
    const size_t perThread = size_t(kTileColumns) * 2;
    // One slice per worker, xs in its first half and ys in the second. Allocated here because the
    // loop body is noexcept, where a failed allocation would end the program.
    std::vector<double> scratch(size_t(rowWorkerCount()) * perThread);
    const int32_t bands = (h + kBandRows - 1) / kBandRows;
    forEachRow(bands, aboveParallelPixelThreshold(w, h), [&](int32_t band) noexcept {
        double *xs = scratch.data() + size_t(rowWorkerIndex()) * perThread, *ys = xs + kTileColumns;
        // The last band may be short: a height of 40 gives three bands, the third covering rows 32
        // to 39.
        const int32_t y0 = band * kBandRows, y1 = std::min(h, y0 + kBandRows);
        for (int32_t x0 = 0; x0 < w; x0 += kTileColumns) {
            const int32_t n = std::min(kTileColumns, w - x0);
            for (int32_t y = y0; y < y1; ++y) {
                // The coordinates are those of the whole picture, not of the tile, so tile borders
                // leave no trace in the result.
                sourceRowSpan(double(x0), double(y), n, w, h, xs, ys);
                sampler(source, xs, ys, n, fillPm, target.row(y) + size_t(x0) * 4);
            }
        }
    });
    return true;
}

}  // namespace platform::filters
