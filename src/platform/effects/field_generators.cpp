// Generators that paint a seeded field over the whole picture: plasma, Perlin noise, noise, sine
// and fractal plasma, patterns. Every pixel depends only on the seed and its own coordinates, so
// rows run in parallel and the picture is the same on any number of threads. Mono fields paint
// the colour of values 13..15 with the field as coverage; coloured fields (switch 11) paint three
// fields into red, green and blue (scaled by the colour) fully.
#include <cmath>

#include "platform/effects/effect_table.h"

namespace platform::effects {

namespace {
double shorterSide(const Picture &p) { return std::min(p.width, p.height); }

// field(x, y, channel) gives 0..1; channel 0 is the mono field, 1..3 red, green, blue.
template <class Field>
bool paintField(const Picture &p, const Values &v, Field &&field) {
    const Paint base = paintFromValues(v);
    const bool colours = v[11] >= 0.5;
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < p.width; ++x) {
            if (colours) {
                Paint paint = base;
                paint.r *= clamp01(field(x, y, 1));
                paint.g *= clamp01(field(x, y, 2));
                paint.b *= clamp01(field(x, y, 3));
                paintPixel(p.at(x, y), paint, 1);
            } else {
                paintPixel(p.at(x, y), base, clamp01(field(x, y, 0)));
            }
        }
    });
    return true;
}
}  // namespace

// 5 = feature size in pixels (0: a third of the shorter side), 10 = roughness in percent (0: 55),
// 11 = colours, 12 = turbulent (sharp creases).
bool plasmaGenerator(const Picture &p, const Values &v) {
    const double scale = v[5] < 1 ? std::max(1.0, shorterSide(p) / 3) : v[5];
    const double roughness = v[10] <= 0 ? 0.55 : v[10] / 100.0;
    const uint32_t seed = seedOf(v[3]);
    const bool turbulent = v[12] >= 0.5;
    return paintField(p, v, [&](int32_t x, int32_t y, int32_t channel) {
        const double n =
            fractalNoise(seed + uint32_t(channel) * 7919u, x / scale, y / scale, 8, roughness, turbulent, false);
        return 0.5 + 0.6 * n;
    });
}

// 5 = feature size in pixels (0: a quarter of the shorter side), 6 = octaves (0: 5),
// 10 = persistence in percent (0: 50), 11 = colours, 12 = turbulent.
bool perlinGenerator(const Picture &p, const Values &v) {
    const double scale = v[5] < 1 ? std::max(1.0, shorterSide(p) / 4) : v[5];
    const int32_t octaves = v[6] < 1 ? 5 : int32_t(v[6]);
    const double persistence = v[10] <= 0 ? 0.5 : v[10] / 100.0;
    const uint32_t seed = seedOf(v[3]);
    const bool turbulent = v[12] >= 0.5;
    return paintField(p, v, [&](int32_t x, int32_t y, int32_t channel) {
        const double n =
            fractalNoise(seed + uint32_t(channel) * 7919u, x / scale, y / scale, octaves, persistence, turbulent);
        return turbulent ? 0.5 + 0.5 * n : 0.5 + 0.7 * n;
    });
}

// 5 = density in percent of the grains painted, 6 = grain size (tenths of a pixel; up to 1 px:
// single pixels), 11 = colours, 12 = soft (brightness of two draws averaged).
bool noiseGenerator(const Picture &p, const Values &v) {
    const double density = v[5] / 100.0;
    if (density <= 0) return true;
    const double grain = std::max(1.0, v[6] / 10.0);
    const uint32_t seed = seedOf(v[3]);
    const bool soft = v[12] >= 0.5, colours = v[11] >= 0.5;
    const Paint base = paintFromValues(v);
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        const int32_t gy = int32_t(y / grain);
        for (int32_t x = 0; x < p.width; ++x) {
            const int32_t gx = int32_t(x / grain);
            if (hashUnit(seed, gx, gy, 1) >= density) continue;
            auto level = [&](uint32_t salt) {
                const double a = hashUnit(seed, gx, gy, salt);
                return soft ? (a + hashUnit(seed, gx, gy, salt + 10)) / 2 : a;
            };
            Paint paint = base;
            const double k = level(2);
            paint.r *= colours ? level(3) : k;
            paint.g *= colours ? level(4) : k;
            paint.b *= colours ? level(5) : k;
            paintPixel(p.at(x, y), paint, 1);
        }
    });
    return true;
}

// 5 = wavelength in pixels (0: a quarter of the shorter side), 6 = number of waves (0: 4),
// 10 = warp in percent (noise bending the waves), 11 = colours, 12 = rings about seeded centres.
bool sinePlasmaGenerator(const Picture &p, const Values &v) {
    const double wavelength = v[5] < 1 ? std::max(2.0, shorterSide(p) / 4) : v[5];
    const int32_t waves = v[6] < 1 ? 4 : int32_t(v[6]);
    const double warp = v[10] / 100.0 * 2 * M_PI;
    const uint32_t seed = seedOf(v[3]);
    const bool rings = v[12] >= 0.5;
    Random random(seed);
    struct Wave {
        double dx, dy, k, phase, cx, cy;
    };
    std::vector<Wave> list(waves);
    for (Wave &w : list) {
        const double a = random.range(0, 2 * M_PI);
        w = {std::cos(a),
             std::sin(a),
             2 * M_PI / wavelength * random.range(0.6, 1.6),
             random.range(0, 2 * M_PI),
             random.range(0, p.width),
             random.range(0, p.height)};
    }
    auto sum = [&](int32_t x, int32_t y) {
        const double bend = warp * gradientNoise(seed, x / wavelength, y / wavelength);
        double s = 0;
        for (const Wave &w : list) {
            const double t = rings ? std::hypot(x - w.cx, y - w.cy) : x * w.dx + y * w.dy;
            s += std::sin(t * w.k + w.phase + bend);
        }
        return s / waves;
    };
    return paintField(p, v, [&](int32_t x, int32_t y, int32_t channel) {
        const double s = sum(x, y);
        if (channel == 0) return 0.5 + 0.5 * s;
        return 0.5 + 0.5 * std::sin(M_PI * s * 2 + (channel - 1) * 2 * M_PI / 3);
    });
}

// 5 = cell size in pixels (0: 24), 6 = line width or dot size (tenths of a pixel; 0: a quarter
// cell), 8 = angle in degrees, 9 = extra spacing between cells in pixels, 11 = every other cell in
// half the brightness, 12 = inverted (the ground painted, the motif left). The seed picks the
// motif: checks, stripes, dots, diamonds, grid or chevrons.
bool patternGenerator(const Picture &p, const Values &v) {
    const double cell = v[5] < 1 ? 24 : v[5];
    const double period = cell + v[9];
    const double width = v[6] <= 0 ? cell / 4 : v[6] / 10.0;
    const int32_t motif = int32_t(seedOf(v[3]) % 6u);
    const double c = std::cos(v[8] * M_PI / 180), s = std::sin(v[8] * M_PI / 180);
    const bool alternate = v[11] >= 0.5, invert = v[12] >= 0.5;
    const Paint base = paintFromValues(v);
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        for (int32_t x = 0; x < p.width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double u = c * px + s * py, w = -s * px + c * py;
            const double iu = std::floor(u / period), iw = std::floor(w / period);
            const double fu = u - iu * period - period / 2, fw = w - iw * period - period / 2;  // from the cell centre
            double distance;  // signed distance to the motif's edge in pixels, negative inside
            switch (motif) {
                case 0: {  // checks: odd cells inside
                    const double edge = std::min(period / 2 - std::fabs(fu), period / 2 - std::fabs(fw));
                    distance = (int64_t(iu + iw) & 1) ? -edge : edge;
                    break;
                }
                case 1: distance = std::fabs(fu) - width / 2; break;
                case 2: distance = std::hypot(fu, fw) - width; break;
                case 3: distance = (std::fabs(fu) + std::fabs(fw)) / M_SQRT2 - width; break;
                case 4: distance = std::min(std::fabs(fu), std::fabs(fw)) - width / 2; break;
                default: {
                    const double folded = w + std::fabs(fu);
                    distance = std::fabs(folded - std::floor(folded / period) * period - period / 2) - width / 2;
                    break;
                }
            }
            double coverage = clamp01(0.5 - distance);
            if (invert) coverage = 1 - coverage;
            Paint paint = base;
            if (alternate && (int64_t(iu + iw) & 1)) {
                paint.r *= 0.5;
                paint.g *= 0.5;
                paint.b *= 0.5;
            }
            paintPixel(p.at(x, y), paint, coverage);
        }
    });
    return true;
}

// 5 = feature size in pixels (0: a third of the shorter side), 10 = roughness in percent (0: 60),
// 11 = colours, 12 = ridged (bright crests) instead of billowy clouds.
bool fractalPlasmaGenerator(const Picture &p, const Values &v) {
    const double scale = v[5] < 1 ? std::max(1.0, shorterSide(p) / 3) : v[5];
    const double roughness = v[10] <= 0 ? 0.6 : v[10] / 100.0;
    const uint32_t seed = seedOf(v[3]);
    const bool ridged = v[12] >= 0.5;
    return paintField(p, v, [&](int32_t x, int32_t y, int32_t channel) {
        double u = x / scale, w = y / scale, sum = 0, amplitude = 1, total = 0;
        for (int32_t o = 0; o < 9; ++o) {
            const double n = gradientNoise(seed + uint32_t(channel) * 7919u + uint32_t(o) * 31u, u, w);
            const double layer = ridged ? (1 - std::fabs(n)) * (1 - std::fabs(n)) : std::fabs(n);
            sum += layer * amplitude;
            total += amplitude;
            amplitude *= roughness;
            // Each octave is turned a little so the lattice does not show.
            const double ru = u * 1.6 - w * 1.2, rw = u * 1.2 + w * 1.6;
            u = ru + 3.7;
            w = rw + 1.3;
        }
        const double f = sum / total;
        return ridged ? f : 1.2 * f + 0.1;
    });
}

}  // namespace platform::effects
