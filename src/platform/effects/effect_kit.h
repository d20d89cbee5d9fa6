// What the numbered script effects share: their value block, a view of a BGRA picture, seeded
// random numbers, bilinear remapping, the generators' draw modes and an antialiased coverage mask.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/parallel_rows.h"

namespace platform::effects {

constexpr int32_t kValueCount = 16;
using Values = std::array<double, kValueCount>;

// A width x height picture, 4 bytes a pixel in blue, green, red, alpha order, rows packed.
struct Picture {
    uint8_t *bgra = nullptr;
    int32_t width = 0, height = 0;
    uint8_t *at(int32_t x, int32_t y) const { return bgra + (size_t(y) * size_t(width) + size_t(x)) * 4; }
    size_t bytes() const { return size_t(width) * size_t(height) * 4; }
    bool inParallel() const { return aboveParallelPixelThreshold(width, height); }
};

inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Nearest byte, halves away from zero (as lround, for the non-negative values it sees).
inline uint8_t toByte(double v) { return uint8_t((v < 0 ? 0 : (v > 255 ? 255 : v)) + 0.5); }
// Rec. 601 luminance of a BGRA pixel, 0..255.
inline double luminance(const uint8_t *p) { return 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2]; }

// A seeded stream (splitmix64): the same seed gives the same numbers on every machine.
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int32_t below(int32_t n) { return n <= 1 ? 0 : int32_t(next() % uint64_t(n)); }
};

// A stateless hash of a seed and lattice coordinates, for per-pixel randomness that does not
// depend on the order rows are visited in.
inline uint32_t hashPoint(uint32_t seed, int32_t x, int32_t y, uint32_t salt = 0) {
    uint64_t h = uint64_t(seed) * 0x9E3779B97F4A7C15ull ^ (uint64_t(uint32_t(x)) << 32 | uint32_t(y)) ^
                 uint64_t(salt) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return uint32_t(h ^ (h >> 33));
}
inline double hashUnit(uint32_t seed, int32_t x, int32_t y, uint32_t salt = 0) {
    return hashPoint(seed, x, y, salt) * (1.0 / 4294967296.0);
}

// The seed of an effect's value 3, as a 32-bit number.
inline uint32_t seedOf(double value) { return uint32_t(int64_t(value)); }

// Where a remap samples outside the picture.
enum class Edge { Transparent, Clamp, Wrap };

// Bilinear sample of all four channels at picture coordinates (sx, sy) (pixel centres at integers).
// Points whose four neighbours are not all inside go through the edge rule.
void sampleBilinearAtEdge(const uint8_t *source, int32_t width, int32_t height, double sx, double sy, Edge edge,
                          double out[4]);
inline void sampleBilinear(const uint8_t *source, int32_t width, int32_t height, double sx, double sy, Edge edge,
                           double out[4]) {
    if (sx >= 0 && sy >= 0 && sx < width - 1 && sy < height - 1) {
        const int32_t x0 = int32_t(sx), y0 = int32_t(sy);
        const double fx = sx - x0, fy = sy - y0;
        const uint8_t *p = source + (size_t(y0) * size_t(width) + size_t(x0)) * 4, *q = p + size_t(width) * 4;
        const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
        for (int32_t k = 0; k < 4; ++k) out[k] = w00 * p[k] + w10 * p[4 + k] + w01 * q[k] + w11 * q[4 + k];
        return;
    }
    sampleBilinearAtEdge(source, width, height, sx, sy, edge, out);
}

// Runs the inverse map `map(x, y, sx, sy)` for every pixel and resamples the picture through it.
// The source copy is made before the row loop; rows run in parallel.
template <class Map>
void remap(const Picture &picture, Edge edge, Map &&map) {
    const std::vector<uint8_t> source(picture.bgra, picture.bgra + picture.bytes());
    forEachRow(picture.height, picture.inParallel(), [&](int32_t y) noexcept {
        uint8_t *out = picture.at(0, y);
        for (int32_t x = 0; x < picture.width; ++x) {
            double sx = x, sy = y;
            map(x, y, sx, sy);
            double sample[4];
            sampleBilinear(source.data(), picture.width, picture.height, sx, sy, edge, sample);
            for (int32_t k = 0; k < 4; ++k) out[x * 4 + k] = toByte(sample[k]);
        }
    });
}

// Draw modes of the generators (value 4). 12 is plain painting; 16 paints behind what is there;
// 17 erases by the shape.
enum DrawMode : int32_t {
    kDrawAdd = 0,
    kDrawSubtract,
    kDrawMultiply,
    kDrawScreen,
    kDrawDarken,
    kDrawLighten,
    kDrawDifference,
    kDrawOverlay,
    kDrawAverage,
    kDrawExclusion,
    kDrawBurn,
    kDrawDodge,
    kDrawNormal,
    kDrawHardLight,
    kDrawSoftLight,
    kDrawInvert,
    kDrawBehind,
    kDrawErase,
    kDrawModeCount
};
const char *drawModeName(int32_t mode);

// A colour (0..255 a channel) painted with a draw mode.
struct Paint {
    double r = 255, g = 255, b = 255;
    int32_t mode = kDrawNormal;
};

// Paints `paint` over one BGRA pixel with coverage 0..1 (straight alpha; what lies under a
// transparent pixel does not colour the result).
void paintPixel(uint8_t *pixel, const Paint &paint, double coverage);

// Antialiased coverage of shapes over a picture, one byte a pixel. Shapes drawn into it combine
// by their largest coverage, so the joints of a path are not painted twice; flush paints the
// covered box once and clears it.
class CoverageMask {
public:
    explicit CoverageMask(const Picture &picture);
    // A stroke of `width` pixels from (ax, ay) to (bx, by) with round ends.
    void segment(double ax, double ay, double bx, double by, double width, double strength = 1);
    void disc(double cx, double cy, double radius, double strength = 1);
    void ring(double cx, double cy, double radius, double width, double strength = 1);
    // A rectangle of half sides (hw, hh) turned by `radians` about its centre; outline width 0 fills.
    void box(double cx, double cy, double hw, double hh, double radians, double outline, double strength = 1);
    void flush(const Paint &paint);

private:
    void cover(int32_t x, int32_t y, double coverage);
    bool clip(double x0, double y0, double x1, double y1, int32_t &ix0, int32_t &iy0, int32_t &ix1, int32_t &iy1);
    Picture picture_;
    std::vector<uint8_t> coverage_;
    int32_t dirtyX0_, dirtyY0_, dirtyX1_, dirtyY1_;
    int64_t visited_ = 0;  // pixels the shapes since the last flush visited
};

// The generators' colour (values 13, 14, 15) and draw mode (value 4).
Paint paintFromValues(const Values &v);
// A shade of the paint for one shape when random shades are on: its brightness scaled by 0.35..1.
Paint shadeOf(const Paint &paint, Random &random);

// Smooth noise on a lattice of the seed: value noise and gradient (Perlin-style) noise, each in
// about -1..1, and fractal sums of them.
double valueNoise(uint32_t seed, double x, double y);
double gradientNoise(uint32_t seed, double x, double y);
// Sum of `octaves` layers of gradient noise, each of twice the frequency and `persistence` times
// the amplitude of the one before, scaled back to about -1..1. Turbulent sums add magnitudes.
double fractalNoise(uint32_t seed, double x, double y, int32_t octaves, double persistence, bool turbulent,
                    bool gradient = true);

// HSL (hue 0..360, saturation and lightness 0..1) to RGB 0..1.
void hslToRgb(double hue, double saturation, double lightness, double &r, double &g, double &b);

}  // namespace platform::effects
