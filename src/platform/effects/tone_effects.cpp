// Script effects that work on neighbourhoods and colours in place: edges, relief and bump
// shading, rank filters, colouring and film scratches. Alpha is kept except by the rank filters,
// which treat it as a fourth channel.
#include <cmath>

#include "platform/effects/effect_table.h"

namespace platform::effects {

namespace {
// A plane of floats the size of the picture, filled from each pixel.
template <class F>
std::vector<float> planeOf(const Picture &p, F &&value) {
    std::vector<float> plane(size_t(p.width) * size_t(p.height));
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < p.width; ++x) plane[size_t(y) * p.width + x] = float(value(p.at(x, y)));
    });
    return plane;
}

// Sobel derivatives of a plane at (x, y), edges repeated, divided by 8 (slope per pixel).
void slope(const std::vector<float> &plane, int32_t width, int32_t height, int32_t x, int32_t y, double &gx,
           double &gy) {
    auto at = [&](int32_t i, int32_t j) {
        i = std::clamp(i, 0, width - 1);
        j = std::clamp(j, 0, height - 1);
        return double(plane[size_t(j) * width + i]);
    };
    gx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1) - at(x - 1, y - 1) - 2 * at(x - 1, y) -
          at(x - 1, y + 1)) /
         8;
    gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1) - at(x - 1, y - 1) - 2 * at(x, y - 1) -
          at(x + 1, y - 1)) /
         8;
}

// Lambert shading of a height field's surface normal under a light from azimuth and elevation
// (degrees; azimuth 0 from the right, 90 from the top).
struct Light {
    double x, y, z;
    Light(double azimuthDegrees, double elevationDegrees) {
        const double az = azimuthDegrees * M_PI / 180, el = elevationDegrees * M_PI / 180;
        x = std::cos(el) * std::cos(az);
        y = -std::cos(el) * std::sin(az);
        z = std::sin(el);
    }
    double shade(double gx, double gy, double depth) const {
        const double nx = -gx * depth, ny = -gy * depth, length = std::sqrt(nx * nx + ny * ny + 1);
        return std::max(0.0, (nx * x + ny * y + z) / length);
    }
    double flat() const { return std::max(0.0, z); }
};

// A square rank filter of n x n (all four channels), as two passes of one line each.
template <class Pick>
bool rankFilter(const Picture &p, int32_t n, Pick &&pick) {
    if (n <= 1) return true;
    const int32_t lo = -(n - 1) / 2, hi = n / 2;
    std::vector<uint8_t> across(p.bytes());
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < p.width; ++x)
            for (int32_t c = 0; c < 4; ++c) {
                uint8_t best = p.at(x, y)[c];
                for (int32_t i = std::max(0, x + lo); i <= std::min(p.width - 1, x + hi); ++i)
                    best = pick(best, p.at(i, y)[c]);
                across[(size_t(y) * p.width + x) * 4 + c] = best;
            }
    });
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < p.width; ++x)
            for (int32_t c = 0; c < 4; ++c) {
                uint8_t best = across[(size_t(y) * p.width + x) * 4 + c];
                for (int32_t j = std::max(0, y + lo); j <= std::min(p.height - 1, y + hi); ++j)
                    best = pick(best, across[(size_t(j) * p.width + x) * 4 + c]);
                p.at(x, y)[c] = best;
            }
    });
    return true;
}
}  // namespace

// 3 = amount in percent (0 leaves the picture, 100 shows only the edges), 4 = threshold in percent
// below which edges are dropped, 5 = gain (edge strength times 1 + gain / 25). Colour edges by
// the Sobel operator on each channel.
bool edgeEffect(const Picture &p, const Values &v) {
    const double amount = v[3] / 100.0;
    if (amount == 0) return true;
    const double threshold = v[4] / 100.0 * 255, gain = 1 + v[5] / 25.0;
    std::vector<float> planes[3];
    for (int32_t c = 0; c < 3; ++c) planes[c] = planeOf(p, [c](const uint8_t *px) { return px[c]; });
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < p.width; ++x) {
            uint8_t *px = p.at(x, y);
            for (int32_t c = 0; c < 3; ++c) {
                double gx, gy;
                slope(planes[c], p.width, p.height, x, y, gx, gy);
                double edge = std::min(255.0, std::hypot(gx, gy) * 2 * gain);
                if (edge < threshold) edge = 0;
                px[c] = toByte(px[c] + (edge - px[c]) * amount);
            }
        }
    });
    return true;
}

// 3 = depth, 4 = light azimuth in degrees, 5 = light elevation in degrees (0..180), 7 = colour in
// percent: 0 gives a grey relief (flat parts mid grey), 100 shades the picture's own colours.
bool embossEffect(const Picture &p, const Values &v) {
    const double depth = v[3] / 16.0, keep = v[7] / 100.0;
    const Light light(v[4], v[5]);
    const std::vector<float> height = planeOf(p, [](const uint8_t *px) { return luminance(px) / 255.0; });
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < p.width; ++x) {
            double gx, gy;
            slope(height, p.width, p.height, x, y, gx, gy);
            const double relief = light.shade(gx, gy, depth) - light.flat();
            const double grey = 255 * clamp01(0.5 + relief);
            uint8_t *px = p.at(x, y);
            for (int32_t c = 0; c < 3; ++c) {
                const double coloured = std::clamp(px[c] + relief * 255, 0.0, 255.0);
                px[c] = toByte(grey + (coloured - grey) * keep);
            }
        }
    });
    return true;
}

// 3 = window size n (n x n pixels; 1 changes nothing).
bool maximumEffect(const Picture &p, const Values &v) {
    return rankFilter(p, int32_t(std::lround(v[3])), [](uint8_t a, uint8_t b) { return std::max(a, b); });
}
bool minimumEffect(const Picture &p, const Values &v) {
    return rankFilter(p, int32_t(std::lround(v[3])), [](uint8_t a, uint8_t b) { return std::min(a, b); });
}

// 3 = depth in percent (0 changes nothing), 4 = light direction in percent of a turn, 5 = light
// elevation in percent of a right angle: the picture's brightness read as a surface and shaded.
bool bumpEffect(const Picture &p, const Values &v) {
    if (v[3] == 0) return true;
    const double depth = v[3] / 10.0;
    const Light light(v[4] * 3.6, v[5] * 0.9);
    const std::vector<float> raw = planeOf(p, [](const uint8_t *px) { return luminance(px) / 255.0; });
    // A 3 x 3 mean first, so single-pixel noise does not become deep pits.
    std::vector<float> height(raw.size());
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < p.width; ++x) {
            double sum = 0;
            for (int32_t j = -1; j <= 1; ++j)
                for (int32_t i = -1; i <= 1; ++i)
                    sum +=
                        raw[size_t(std::clamp(y + j, 0, p.height - 1)) * p.width + std::clamp(x + i, 0, p.width - 1)];
            height[size_t(y) * p.width + x] = float(sum / 9);
        }
    });
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < p.width; ++x) {
            double gx, gy;
            slope(height, p.width, p.height, x, y, gx, gy);
            const double factor = std::clamp(1 + 1.5 * (light.shade(gx, gy, depth) - light.flat()), 0.0, 2.0);
            uint8_t *px = p.at(x, y);
            for (int32_t c = 0; c < 3; ++c) px[c] = toByte(px[c] * factor);
        }
    });
    return true;
}

// 3 = hue (0..255 for a full turn), 4 = saturation (0..255), 5 = strength (0..255; 0 changes
// nothing): each pixel takes the hue and saturation and keeps its own brightness (Rec. 601): the
// hue's colour difference is added to the pixel's grey, shortened where it would leave 0..255.
bool colorizeEffect(const Picture &p, const Values &v) {
    const double strength = v[5] / 255.0;
    if (strength == 0) return true;
    double r, g, b;
    hslToRgb(v[3] / 255.0 * 360, 1.0, 0.5, r, g, b);
    const double hueLuma = 0.114 * b + 0.587 * g + 0.299 * r;
    const double difference[3] = {b - hueLuma, g - hueLuma, r - hueLuma};  // blue, green, red; no brightness
    const double saturation = v[4] / 255.0;
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < p.width; ++x) {
            uint8_t *px = p.at(x, y);
            const double grey = luminance(px) / 255.0;
            double k = saturation;
            for (int32_t c = 0; c < 3; ++c) {
                if (difference[c] > 0) k = std::min(k, (1 - grey) / difference[c]);
                if (difference[c] < 0) k = std::min(k, grey / -difference[c]);
            }
            for (int32_t c = 0; c < 3; ++c) {
                const double target = (grey + k * difference[c]) * 255;
                px[c] = toByte(px[c] + (target - px[c]) * strength);
            }
        }
    });
    return true;
}

// 3 = seed, 4 = number of scratches, 5 = length in percent of the picture (0: 60), 6 = intensity
// in percent (0 changes nothing), 7 = 1 for dark scratches instead of light, 8 = 1 for film-like
// scratches running down the picture. Alpha is kept.
bool scratchEffect(const Picture &p, const Values &v) {
    const int32_t count = int32_t(v[4]);
    const double intensity = v[6] / 100.0;
    if (count <= 0 || intensity == 0) return true;
    const double lengthShare = v[5] <= 0 ? 0.6 : v[5] / 100.0;
    const bool vertical = v[8] >= 0.5;
    Random random(seedOf(v[3]));
    std::vector<uint8_t> alpha(size_t(p.width) * p.height);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = p.bgra[i * 4 + 3];
    CoverageMask mask(p);
    Paint paint;
    paint.r = paint.g = paint.b = v[7] >= 0.5 ? 0 : 255;
    const double extent = vertical ? p.height : std::hypot(p.width, p.height) / 2;
    for (int32_t s = 0; s < count; ++s) {
        double x = random.range(0, p.width), y = random.range(0, p.height);
        double angle = vertical ? M_PI / 2 + random.range(-0.05, 0.05) : random.range(0, M_PI);
        const double length = extent * lengthShare * random.range(0.5, 1.0);
        const double width = random.range(0.4, 1.6), strength = intensity * random.range(0.4, 1.0);
        // A scratch bends slightly along its length.
        for (int32_t k = 0; k < 4; ++k) {
            const double nx = x + std::cos(angle) * length / 4, ny = y + std::sin(angle) * length / 4;
            mask.segment(x, y, nx, ny, width, strength);
            x = nx;
            y = ny;
            angle += random.range(-0.08, 0.08);
        }
        mask.flush(paint);
    }
    for (size_t i = 0; i < alpha.size(); ++i) p.bgra[i * 4 + 3] = alpha[i];
    return true;
}

}  // namespace platform::effects
