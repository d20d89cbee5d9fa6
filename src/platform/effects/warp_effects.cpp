// Geometric script effects: each is an inverse map from a pixel to the point it shows, resampled
// bilinearly through remap (rows in parallel). Positive angles turn counter-clockwise on screen.
#include <cmath>

#include "platform/effects/effect_table.h"

namespace platform::effects {

namespace {
double centreX(const Picture &p) { return (p.width - 1) / 2.0; }
double centreY(const Picture &p) { return (p.height - 1) / 2.0; }
double radians(double degrees) { return degrees * M_PI / 180.0; }
double positiveFmod(double v, double m) {
    const double r = std::fmod(v, m);
    return r < 0 ? r + m : r;
}

// The average of k x k bilinear samples about (sx, sy) at the offsets offX[i], offY[j] (a footprint
// of source pixels): shrinking maps sample their whole footprint instead of skipping pixels.
void sampleFootprint(const uint8_t *source, const Picture &p, double sx, double sy, const double *offX,
                     const double *offY, int32_t k, Edge edge, double out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    for (int32_t j = 0; j < k; ++j)
        for (int32_t i = 0; i < k; ++i) {
            double s[4];
            sampleBilinear(source, p.width, p.height, sx + offX[i], sy + offY[j], edge, s);
            for (int32_t c = 0; c < 4; ++c) out[c] += s[c];
        }
    for (int32_t c = 0; c < 4; ++c) out[c] /= double(k) * k;
}

// Remap through `map` with footprint sampling of `spanX` x `spanY` source pixels per output pixel.
template <class Map>
void remapShrinking(const Picture &p, Edge edge, double spanX, double spanY, Map &&map) {
    const int32_t k = int32_t(std::clamp(std::ceil(std::max(spanX, spanY)), 1.0, 4.0));
    double offX[4], offY[4];  // the same for every pixel, so worked out once
    for (int32_t i = 0; i < k; ++i) {
        offX[i] = ((i + 0.5) / k - 0.5) * spanX;
        offY[i] = ((i + 0.5) / k - 0.5) * spanY;
    }
    const std::vector<uint8_t> source(p.bgra, p.bgra + p.bytes());
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        uint8_t *out = p.at(0, y);
        for (int32_t x = 0; x < p.width; ++x) {
            double sx = x, sy = y, sample[4];
            map(x, y, sx, sy);
            sampleFootprint(source.data(), p, sx, sy, offX, offY, k, edge, sample);
            for (int32_t c = 0; c < 4; ++c) out[x * 4 + c] = toByte(sample[c]);
        }
    });
}
}  // namespace

// Value 3 = angle in degrees, value 4 = strength percent (100 replaces the picture by its turned
// copy); what falls outside is transparent black.
bool rotateEffect(const Picture &picture, const Values &v) {
    const int32_t width = picture.width, height = picture.height;
    uint8_t *bgra = picture.bgra;
    const std::vector<uint8_t> source(bgra, bgra + picture.bytes());
    const double r = radians(v[3]);
    const double c = std::cos(r), s = std::sin(r);
    const double cx = centreX(picture), cy = centreY(picture);
    const double mix = std::clamp(v[4], 0.0, 100.0) / 100.0;
    forEachRow(height, picture.inParallel(), [&](int32_t y) noexcept {
        uint8_t *out = bgra + size_t(y) * width * 4;
        for (int32_t x = 0; x < width; ++x) {
            // The source point that lands on (x, y) after turning by the angle.
            const double dx = x - cx, dy = y - cy;
            const double sx = c * dx - s * dy + cx, sy = s * dx + c * dy + cy;
            double sample[4];
            sampleBilinear(source.data(), width, height, sx, sy, Edge::Transparent, sample);
            for (int32_t k = 0; k < 4; ++k) {
                const double original = source[(size_t(y) * width + x) * 4 + k];
                out[x * 4 + k] = toByte(original + (sample[k] - original) * mix);
            }
        }
    });
    return true;
}

// 3 = turn at the centre in degrees, 4 = radius in percent of half the diagonal, 5 = falloff
// (0 fades linearly to the rim, 100 keeps the turn near the centre), 7 = 1 wraps at the edges.
bool twirlEffect(const Picture &p, const Values &v) {
    const double radius = v[4] / 100.0 * std::hypot(p.width, p.height) / 2;
    if (v[3] == 0 || radius < 0.5) return true;
    const double angle = radians(v[3]), power = 1 + v[5] / 25.0;
    const double cx = centreX(p), cy = centreY(p);
    // The turn by distance from the centre, tabulated and interpolated.
    constexpr int32_t kSteps = 2048;
    std::vector<double> turns(kSteps + 2);
    for (int32_t i = 0; i <= kSteps + 1; ++i) turns[i] = angle * std::pow(std::max(0.0, 1 - double(i) / kSteps), power);
    remap(p, v[7] >= 0.5 ? Edge::Wrap : Edge::Clamp, [&](int32_t x, int32_t y, double &sx, double &sy) {
        const double dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
        if (d2 >= radius * radius) return;
        const double at = std::sqrt(d2) / radius * kSteps;
        const int32_t i = int32_t(at);
        const double turn = turns[i] + (turns[i + 1] - turns[i]) * (at - i);
        const double c = std::cos(turn), s = std::sin(turn);
        sx = c * dx - s * dy + cx;
        sy = s * dx + c * dy + cy;
    });
    return true;
}

// 3 = amplitude in pixels, 4 = wavelength in pixels (below 2: 32), 5 = phase in percent of a
// period, 6 = angle of the wave grid in degrees, 7 = second wavelength longer by that percent / 50,
// 8 = share of the second harmonic in percent, 9 = 1 wraps at the edges.
bool sineDistortionEffect(const Picture &p, const Values &v) {
    const double amplitude = v[3];
    if (amplitude == 0) return true;
    const double wavelength = v[4] < 2 ? 32.0 : v[4];
    const double across = wavelength * (1 + v[7] / 50.0);
    const double phase = v[5] / 100.0 * 2 * M_PI, harmonic = v[8] / 100.0;
    const double c = std::cos(radians(v[6])), s = std::sin(radians(v[6]));
    auto wave = [&](double t) { return (std::sin(t) + harmonic * std::sin(2 * t + 1)) / (1 + harmonic); };
    remap(p, v[9] >= 0.5 ? Edge::Wrap : Edge::Clamp, [&](int32_t x, int32_t y, double &sx, double &sy) {
        const double u = c * x + s * y, w = -s * x + c * y;
        const double du = amplitude * wave(w / across * 2 * M_PI + phase);
        const double dw = amplitude * wave(u / wavelength * 2 * M_PI + phase);
        sx = x + c * du - s * dw;
        sy = y + s * du + c * dw;
    });
    return true;
}

// 3 = wavelength in tenths of a pixel, 4 = amplitude in percent of half a wavelength, 5 = phase in
// percent of a period, 6 = 1 for straight waves across the picture instead of rings about the centre.
bool wavesEffect(const Picture &p, const Values &v) {
    const double wavelength = v[3] / 10.0;
    const double amplitude = v[4] / 100.0 * wavelength / 2;
    if (wavelength < 1 || amplitude == 0) return true;
    const double phase = v[5] / 100.0 * 2 * M_PI, k = 2 * M_PI / wavelength;
    const double cx = centreX(p), cy = centreY(p);
    const bool straight = v[6] >= 0.5;
    remap(p, Edge::Clamp, [&](int32_t x, int32_t y, double &sx, double &sy) {
        if (straight) {
            sy = y + amplitude * std::sin(k * x + phase);
            return;
        }
        const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
        if (d == 0) return;
        const double moved = (d + amplitude * std::sin(k * d + phase)) / d;
        sx = cx + dx * moved;
        sy = cy + dy * moved;
    });
    return true;
}

// 3 = columns, 4 = rows: the picture shrunk into every cell of the grid.
bool dividerEffect(const Picture &p, const Values &v) {
    const int32_t columns = std::max(1, int32_t(std::lround(v[3]))), rows = std::max(1, int32_t(std::lround(v[4])));
    if (columns == 1 && rows == 1) return true;
    remapShrinking(p, Edge::Clamp, columns, rows, [&](int32_t x, int32_t y, double &sx, double &sy) {
        sx = positiveFmod((x + 0.5) * columns, p.width) - 0.5;
        sy = positiveFmod((y + 0.5) * rows, p.height) - 0.5;
    });
    return true;
}

// 3 = repeats on each side, 4 = shift in percent of a tile: the picture shrunk into tiles, every
// other tile mirrored, so the tiles meet without seams.
bool carpetEffect(const Picture &p, const Values &v) {
    const int32_t repeats = std::max(1, int32_t(std::lround(v[3])));
    const double shift = v[4] / 100.0;
    if (repeats == 1 && shift == 0) return true;
    const double tileW = double(p.width) / repeats, tileH = double(p.height) / repeats;
    remapShrinking(p, Edge::Clamp, repeats, repeats, [&](int32_t x, int32_t y, double &sx, double &sy) {
        const double px = positiveFmod(x + 0.5 + shift * tileW, p.width),
                     py = positiveFmod(y + 0.5 + shift * tileH, p.height);
        const int64_t i = int64_t(px / tileW), j = int64_t(py / tileH);
        double u = px / tileW - double(i), w = py / tileH - double(j);
        if (i & 1) u = 1 - u;
        if (j & 1) w = 1 - w;
        sx = u * p.width - 0.5;
        sy = w * p.height - 0.5;
    });
    return true;
}

// 3 = block size in pixels: blocks of their average colour, lit from the top left like cubes.
bool voxelEffect(const Picture &p, const Values &v) {
    const int32_t size = int32_t(std::lround(v[3]));
    if (size <= 1) return true;
    const int32_t bevel = std::max(1, size / 6);
    const int32_t blockRows = (p.height + size - 1) / size;
    // Each pass of the loop owns one band of block rows.
    forEachRow(blockRows, p.inParallel(), [&](int32_t band) noexcept {
        const int32_t y0 = band * size, y1 = std::min(p.height, y0 + size);
        for (int32_t x0 = 0; x0 < p.width; x0 += size) {
            const int32_t x1 = std::min(p.width, x0 + size);
            double sum[4] = {0, 0, 0, 0};
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x)
                    for (int32_t c = 0; c < 4; ++c) sum[c] += p.at(x, y)[c];
            const double n = double(x1 - x0) * (y1 - y0);
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x) {
                    const int32_t bx = x - x0, by = y - y0;
                    double light = 1;
                    if (bx < bevel || by < bevel)
                        light = 1.3;
                    else if (bx >= size - bevel || by >= size - bevel)
                        light = 0.7;
                    uint8_t *px = p.at(x, y);
                    for (int32_t c = 0; c < 3; ++c) px[c] = toByte(sum[c] / n * light);
                    px[3] = toByte(sum[3] / n);
                }
        }
    });
    return true;
}

// 3 = seed, 4 = displacement in pixels, 5 = size of the glass ripples in pixels (0: 12): the
// picture seen through rippled glass. The same seed gives the same glass.
bool glassEffect(const Picture &p, const Values &v) {
    const double amount = v[4];
    if (amount == 0) return true;
    const double cell = v[5] < 1 ? 12.0 : v[5];
    const uint32_t seed = seedOf(v[3]);
    remap(p, Edge::Clamp, [&](int32_t x, int32_t y, double &sx, double &sy) {
        const double u = x / cell, w = y / cell;
        sx = x + amount * (0.75 * gradientNoise(seed, u, w) + 0.25 * gradientNoise(seed + 2, u * 3, w * 3));
        sy = y + amount * (0.75 * gradientNoise(seed + 1, u, w) + 0.25 * gradientNoise(seed + 3, u * 3, w * 3));
    });
    return true;
}

// 3 = mirror segments (below 2: none), 4 = turn of the mirrors in degrees, 5 = zoom percent
// (0: 100), 6 = 1 puts the centre at the top-left corner, 7 = offset in pixels: the picture is
// first shifted by it along both axes, wrapping round.
bool kaleidoscopeEffect(const Picture &p, const Values &v) {
    const int32_t segments = int32_t(std::lround(v[3]));
    const double offset = v[7];
    if (segments < 2 && offset == 0) return true;
    const double turn = radians(v[4]), zoom = v[5] <= 0 ? 1.0 : v[5] / 100.0;
    const double sector = 2 * M_PI / std::max(segments, 1);
    const bool corner = v[6] >= 0.5;
    const double cx = corner ? 0 : centreX(p), cy = corner ? 0 : centreY(p);
    remap(p, Edge::Wrap, [&](int32_t x, int32_t y, double &sx, double &sy) {
        double px = x, py = y;
        if (segments >= 2) {
            const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy) / zoom;
            double t = positiveFmod(std::atan2(dy, dx) - turn, sector);
            if (t > sector / 2) t = sector - t;
            px = cx + d * std::cos(t + turn);
            py = cy + d * std::sin(t + turn);
        }
        sx = px - offset;
        sy = py - offset;
    });
    return true;
}

// 3 = amount (magnification 1 + amount / 25), 4, 5 = centre in percent of width and height,
// 6 = 1 zooms out instead, repeating the picture round the shrunk copy.
bool zoomEffect(const Picture &p, const Values &v) {
    if (v[3] == 0) return true;
    double factor = 1 + v[3] / 25.0;
    const bool out = v[6] >= 0.5;
    if (out) factor = 1 / factor;
    const double cx = v[4] / 100.0 * (p.width - 1), cy = v[5] / 100.0 * (p.height - 1);
    const double span = out ? 1 / factor : 1;
    remapShrinking(p, out ? Edge::Wrap : Edge::Clamp, span, span, [&](int32_t x, int32_t y, double &sx, double &sy) {
        sx = cx + (x - cx) / factor;
        sy = cy + (y - cy) / factor;
    });
    return true;
}

// 3 = border in percent of each side: near the edges the picture fades into its copy shifted by
// half a picture, first across, then up and down, so opposite edges meet and the result tiles
// without seams (the shifted copy's own seam lies in the middle, where the fade keeps the picture).
bool seamlessEffect(const Picture &p, const Values &v) {
    const double borderX = v[3] / 100.0 * p.width, borderY = v[3] / 100.0 * p.height;
    if (borderX < 0.5 && borderY < 0.5) return true;
    auto weight = [](double distance, double border) {
        if (border < 0.5) return 0.0;
        const double t = clamp01(1 - distance / border);
        return t * t * (3 - 2 * t);
    };
    std::vector<uint8_t> source(p.bgra, p.bgra + p.bytes());
    const int32_t halfX = p.width / 2, halfY = p.height / 2;
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        uint8_t *out = p.at(0, y);
        const uint8_t *row = source.data() + size_t(y) * p.width * 4;
        for (int32_t x = 0; x < p.width; ++x) {
            const double m = weight(std::min(x + 0.5, p.width - x - 0.5), borderX);
            const uint8_t *a = row + x * 4, *b = row + ((x + halfX) % p.width) * 4;
            for (int32_t c = 0; c < 4; ++c) out[x * 4 + c] = toByte(a[c] + (b[c] - a[c]) * m);
        }
    });
    source.assign(p.bgra, p.bgra + p.bytes());
    forEachRow(p.height, p.inParallel(), [&](int32_t y) noexcept {
        const double m = weight(std::min(y + 0.5, p.height - y - 0.5), borderY);
        uint8_t *out = p.at(0, y);
        const uint8_t *a = source.data() + size_t(y) * p.width * 4;
        const uint8_t *b = source.data() + size_t((y + halfY) % p.height) * p.width * 4;
        for (int32_t i = 0; i < p.width * 4; ++i) out[i] = toByte(a[i] + (b[i] - a[i]) * m);
    });
    return true;
}

// 3 = tilt (50 none; 0 and 100 shear by 45 degrees either way), 4 = axis in percent of a half turn
// (0 shears rows sideways, 50 shears columns up and down); the picture wraps round.
bool tiltEffect(const Picture &p, const Values &v) {
    const double shear = (v[3] - 50) / 50.0;
    if (shear == 0) return true;
    const double axis = radians(v[4] * 1.8);
    const double dx = std::cos(axis), dy = std::sin(axis);
    const double cx = centreX(p), cy = centreY(p);
    remap(p, Edge::Wrap, [&](int32_t x, int32_t y, double &sx, double &sy) {
        // Distance across the axis, and the shift along it that undoes the shear.
        const double across = -dy * (x - cx) + dx * (y - cy);
        sx = x - shear * across * dx;
        sy = y - shear * across * dy;
    });
    return true;
}

}  // namespace platform::effects
