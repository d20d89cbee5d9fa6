/*
 * Redraws 8-bit pictures in painterly and print-like styles, working out each output pixel from
 * the tones around it, from scattered dots, cells or strokes, or from its distance to an alpha
 * edge. Each public routine checks its controls before writing, then hands rows to parallel
 * workers. Routines that read neighbouring pixels do so through a SourceCopy view or a finished
 * blur or distance map, so a row does not depend on what other rows have written. Random choices
 * are hashes of grid positions and a seed rather than a running generator, which lets neighbouring
 * pixels and separate workers agree on the same dot, tile or stroke.
 */
#include "platform/filters/artistic.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

#include "platform/filters/filter_support.h"
#include "platform/filters/noise_field.h"

namespace platform::filters {
namespace {

using detail::clampByte;
using detail::hash3;
using detail::unit;

constexpr float kPi = 3.14159265f;
// Both ends are allowed. NaN and infinities fail, so the arithmetic after the checks starts from
// finite controls.
bool finiteIn(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }
bool colourPair(const ConstPicture &s, const Picture &t) {
    return validPicture(s, kRgb | kRgba) && samePictureShape(s, t);
}

// Coordinates outside the picture read the nearest edge pixel. The stipple and halftone need this
// because their dot centres can lie beyond the border.
inline const uint8_t *pixelAt(const ConstPicture &p, int32_t x, int32_t y) {
    x = std::clamp(x, 0, p.width - 1);
    y = std::clamp(y, 0, p.height - 1);
    return p.row(y) + size_t(x) * size_t(p.channels);
}

inline float darkness(const uint8_t *p) { return 1.0f - detail::luma(p) / 255.0f; }

// Paper and ink: out = paper (white) where cov = 0, ink where cov = 1; alpha from the source.
inline void inkOnPaper(uint8_t *out, const uint8_t *src, const float ink[3], float cov, int32_t n) {
    // A straight blend from 255 towards the ink: black ink at cov 0.25 gives 255 - 63.75, about
    // 191.
    for (int32_t c = 0; c < 3; ++c) out[c] = clampByte(255.0f + (ink[c] - 255.0f) * cov);
    if (n == 4) out[3] = src[3];
}

}  // namespace

// Keeps a histogram of brightness bands for the square window round the pixel and slides it along
// the row, so a step costs two window columns instead of the whole square. Each row builds its
// first window anew, which leaves rows independent.
bool oilPaint(const ConstPicture &source, const Picture &target, int32_t size, int32_t levels) {
    if (!colourPair(source, target) || size < 1 || size > 50 || levels < 0 || levels > 256) return false;
    // With 0 levels the scratch block would be empty although band 0 is still indexed; a single
    // band would give a plain box mean.
    levels = std::max(levels, 2);
    detail::SourceCopy copy(source, target);
    const ConstPicture &src = copy.view;
    const int32_t w = src.width, h = src.height, n = src.channels;
    // Each pixel's brightness band, and per-thread band counts and colour sums.
    std::vector<uint16_t> band(size_t(w) * size_t(h));
    // The band index stays below levels because brightness stops at 255: with 8 levels, 200 gives
    // 1600 / 256 = 6 and 255 gives 2040 / 256 = 7.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            band[size_t(y) * size_t(w) + size_t(x)] =
                uint16_t(int32_t(detail::luma(pixelAt(src, x, y)) + 0.5f) * levels / 256);
    // Four integers a band: one pixel count and three colour sums. The largest window, 101 x 101
    // pixels of 255, sums to 2,601,255, well within 32 bits.
    const size_t perThread = size_t(levels) * 4;
    // Allocated once, with a block for each worker, so the noexcept row body neither allocates nor
    // shares its counts.
    std::vector<int32_t> scratch(size_t(rowWorkerCount()) * perThread);
    detail::rows(w, h, [&](int32_t y) noexcept {
        int32_t *count = scratch.data() + size_t(rowWorkerIndex()) * perThread;
        int32_t *sum = count + levels;  // three sums a band, after the counts
        std::fill(count, count + perThread, 0);
        // Adds (sign 1) or removes (sign -1) one window column. Clamping repeats edge pixels, so
        // the window holds (2 size + 1)^2 entries even at the border. Adding and removing must
        // clamp alike, or the counts would drift away from the window's contents.
        auto column = [&](int32_t x, int32_t sign) {
            x = std::clamp(x, 0, w - 1);
            for (int32_t dy = -size; dy <= size; ++dy) {
                const int32_t yy = std::clamp(y + dy, 0, h - 1);
                const int32_t b = band[size_t(yy) * size_t(w) + size_t(x)];
                const uint8_t *p = src.row(yy) + size_t(x) * size_t(n);
                count[b] += sign;
                for (int32_t c = 0; c < 3; ++c) sum[b * 3 + c] += sign * p[c];
            }
        };
        for (int32_t x = -size; x <= size; ++x) column(x, 1);
        uint8_t *out = target.row(y);
        for (int32_t x = 0; x < w; ++x) {
            int32_t best = 0;
            // The strict comparison gives a tie to the darker band.
            for (int32_t b = 1; b < levels; ++b)
                if (count[b] > count[best]) best = b;
            uint8_t *o = out + size_t(x) * size_t(n);
            // The winning count is at least 1 because the window is not empty, so the division is
            // defined. Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 12
            // / 4 = 3.
            for (int32_t c = 0; c < 3; ++c) o[c] = uint8_t((sum[best * 3 + c] + count[best] / 2) / count[best]);
            if (n == 4) o[3] = src.row(y)[size_t(x) * 4 + 3];
            // Moves the window on for the next x. With size 2 at x = 0 it covers columns -2 to 2;
            // dropping -2 and adding 3 leaves -1 to 3, which is the window for x = 1.
            column(x - size, -1);
            column(x + size + 1, 1);
        }
    });
    return true;
}

// Each grid cell offers one dot at a hashed position, and each pixel looks for the dot that covers
// it best. Nothing is stored between pixels: they find the same dots by hashing the same cell
// numbers.
bool stipple(const ConstPicture &source, const Picture &target, double density, int32_t dotSize, int32_t ink,
             uint32_t seed) {
    if (!colourPair(source, target) || !finiteIn(density, 0, 100) || dotSize < 0 || dotSize > 10) return false;
    detail::SourceCopy copy(source, target);
    const ConstPicture &src = copy.view;
    const int32_t n = src.channels, grid = 3 + dotSize;
    // Dots about a cell wide, so the darkest ground at full density is nearly covered.
    const float radius = 0.5f * float(grid) + 0.3f, chance = float(density / 100.0) * 1.2f;
    detail::rows(src.width, src.height, [&](int32_t y) noexcept {
        uint8_t *out = target.row(y);
        const int32_t gy = y / grid;
        for (int32_t x = 0; x < src.width; ++x) {
            const int32_t gx = x / grid;
            float cover = 0.0f, inkColour[3] = {0, 0, 0};
            // Checking the adjoining cells is enough: a dot reaches radius + 0.5 pixels, 2.3 for a
            // grid of 3 and 7.3 for a grid of 13, which is less than one cell.
            for (int32_t j = gy - 1; j <= gy + 1; ++j)
                for (int32_t i = gx - 1; i <= gx + 1; ++i) {
                    // Cell numbers can be -1 at the left and top edges. The cast wraps them to
                    // large unsigned values, which hash like any other cell.
                    const uint32_t hsh = hash3(uint32_t(i), uint32_t(j), seed);
                    const float cx = (float(i) + unit(hsh)) * grid, cy = (float(j) + unit(hash3(hsh, 1, seed))) * grid;
                    // The tone is read at the dot's centre, not at the pixel being drawn, so all
                    // pixels of a dot agree on whether it exists and on its ink.
                    const uint8_t *at = pixelAt(src, int32_t(cx), int32_t(cy));
                    // The third draw from the cell's hash decides whether the dot appears. At
                    // density 100 the chance factor is 1.2, so ground with darkness above about
                    // 0.83 gets its dot for certain.
                    if (unit(hash3(hsh, 2, seed)) >= darkness(at) * chance) continue;
                    const float d = std::hypot(float(x) - cx, float(y) - cy);
                    const float c = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
                    // Overlapping dots do not add up: the one covering the pixel most sets both
                    // coverage and colour, so a pixel does not mix two inks.
                    if (c > cover) {
                        cover = c;
                        for (int32_t k = 0; k < 3; ++k) inkColour[k] = ink ? float(at[k]) : 0.0f;
                    }
                }
            inkOnPaper(out + size_t(x) * size_t(n), src.row(y) + size_t(x) * size_t(n), inkColour, cover, n);
        }
    });
    return true;
}

// For each screen, turns the pixel into the screen's rotated axes, finds the centre of its cell
// and compares the distance to that centre with a radius taken from the tone there. Without colour
// only the first screen, at 45 degrees, is used.
bool halftone(const Picture &picture, int32_t cell, bool colour) {
    if (!validPicture(picture, kRgb | kRgba) || cell < 2 || cell > 200) return false;
    detail::SourceCopy copy(picture, picture);
    const ConstPicture &src = copy.view;
    const int32_t n = src.channels;
    const float angles[3] = {colour ? 15.0f : 45.0f, 75.0f, 0.0f};
    float cosA[3], sinA[3];
    for (int32_t k = 0; k < 3; ++k) {
        cosA[k] = std::cos(angles[k] * kPi / 180.0f);
        sinA[k] = std::sin(angles[k] * kPi / 180.0f);
    }
    const float size = float(cell);
    detail::rows(src.width, src.height, [&](int32_t y) noexcept {
        uint8_t *out = picture.row(y);
        for (int32_t x = 0; x < src.width; ++x) {
            uint8_t *o = out + size_t(x) * size_t(n);
            float level[3];
            for (int32_t k = 0; k < (colour ? 3 : 1); ++k) {
                // Into screen space, to the nearest cell centre, and back to read its tone.
                const float u = float(x) * cosA[k] + float(y) * sinA[k], v = -float(x) * sinA[k] + float(y) * cosA[k];
                // Snaps to the middle of the cell: with cells of 10, u = 23 falls in cell 2, whose
                // centre is 25. Floor rather than truncation keeps cells equally wide where u or v
                // is negative.
                const float cu = (std::floor(u / size) + 0.5f) * size, cv = (std::floor(v / size) + 0.5f) * size;
                // The inverse rotation takes the centre back to picture coordinates. It can land
                // outside the picture, where pixelAt supplies the edge pixel.
                const float px = cu * cosA[k] - cv * sinA[k], py = cu * sinA[k] + cv * cosA[k];
                const uint8_t *at = pixelAt(src, int32_t(std::lround(px)), int32_t(std::lround(py)));
                const float dark = colour ? 1.0f - at[k] / 255.0f : darkness(at);
                // The square root makes the dot's area, not its radius, proportional to darkness.
                // The factor 0.7072 is just over half the diagonal of a unit square, so a dot at
                // full darkness reaches the cell's corners and leaves no white gaps.
                const float r = size * 0.7072f * std::sqrt(dark);
                const float d = std::hypot(u - cu, v - cv);
                // Dots smaller than a pixel fade with their size instead of leaving a half-grey speck.
                level[k] = 255.0f * (1.0f - std::clamp(r - d + 0.5f, 0.0f, 1.0f) * std::min(1.0f, 2.0f * r));
            }
            if (!colour) level[1] = level[2] = level[0];
            // Alpha is not written; as the routine works in place, it keeps its value.
            for (int32_t k = 0; k < 3; ++k) o[k] = clampByte(level[k]);
        }
    });
    return true;
}

// Needs no copy of the picture: a cell reads only its own pixels, finishes its sums before
// writing, and shares no pixel with another cell.
bool mosaic(const Picture &picture, int32_t cell) {
    if (!validPicture(picture, kGrey | kRgb | kRgba) || cell < 1 || cell > 10000) return false;
    if (cell == 1) return true;
    // Rounds up so that a partial last row of cells is included: height 10 with cells of 4 gives 3
    // rows, the last 2 pixels tall.
    const int32_t n = picture.channels, cellRows = (picture.height + cell - 1) / cell;
    // The parallel loop runs over rows of cells, while the choice to go parallel rests on the size
    // of the picture in pixels.
    forEachRow(cellRows, aboveParallelPixelThreshold(picture.width, picture.height), [&](int32_t cy) noexcept {
        const int32_t y0 = cy * cell, y1 = std::min(picture.height, y0 + cell);
        for (int32_t x0 = 0; x0 < picture.width; x0 += cell) {
            const int32_t x1 = std::min(picture.width, x0 + cell);
            // A full 10000 x 10000 cell can sum to 25.5 billion, more than 32 bits hold.
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x)
                    for (int32_t c = 0; c < n; ++c) sum[c] += picture.row(y)[size_t(x) * size_t(n) + size_t(c)];
            const uint64_t count = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            uint8_t mean[4];
            for (int32_t c = 0; c < n; ++c) mean[c] = uint8_t((sum[c] + count / 2) / count);
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x) std::memcpy(picture.row(y) + size_t(x) * size_t(n), mean, size_t(n));
        }
    });
    return true;
}

// Divides the picture into tiles by nearest jittered point. The difference between the two
// smallest distances places the crack, and the nearest point's hash identifies the tile, so its
// pixels share one shade.
bool crackle(const ConstPicture &source, const Picture &target, double size, int32_t style, bool shaded,
             uint32_t seed) {
    if (!colourPair(source, target) || !finiteIn(size, 4, 400) || style < 0 || style > 2) return false;
    detail::SourceCopy copy(source, target);
    const ConstPicture &src = copy.view;
    const int32_t n = src.channels;
    const float cellSize = float(size);
    detail::rows(src.width, src.height, [&](int32_t y) noexcept {
        uint8_t *out = target.row(y);
        for (int32_t x = 0; x < src.width; ++x) {
            // The two nearest jittered cell points: the crack runs where they are equally near.
            const float fx = float(x) / cellSize, fy = float(y) / cellSize;
            const int32_t ix = int32_t(std::floor(fx)), iy = int32_t(std::floor(fy));
            float d1 = 1e9f, d2 = 1e9f;
            uint32_t nearest = 0;
            for (int32_t j = iy - 1; j <= iy + 1; ++j)
                for (int32_t i = ix - 1; i <= ix + 1; ++i) {
                    const uint32_t hsh = hash3(uint32_t(i), uint32_t(j), seed);
                    // The offset runs from 0.15 to 0.85 of a cell, which keeps points of adjoining
                    // cells at least 0.3 apart and avoids sliver tiles.
                    const float px = float(i) + 0.15f + 0.7f * unit(hsh),
                                py = float(j) + 0.15f + 0.7f * unit(hash3(hsh, 5, seed));
                    const float d = std::hypot(fx - px, fy - py);
                    if (d < d1) {
                        // The old nearest distance must move to second place before it is
                        // overwritten.
                        d2 = d1;
                        d1 = d;
                        nearest = hsh;
                    } else if (d < d2) {
                        d2 = d;
                    }
                }
            // Stepping towards the border shrinks d2 and grows d1, hence the half. With size 40,
            // distances 0.40 and 0.45 give 1 pixel and no crack; 0.40 and 0.425 give 0.5 pixel and
            // half strength.
            const float edge = (d2 - d1) * cellSize * 0.5f;  // pixels to the crack
            const float crack = std::clamp(1.0f - edge, 0.0f, 1.0f);
            const uint8_t *s = src.row(y) + size_t(x) * size_t(n);
            uint8_t *o = out + size_t(x) * size_t(n);
            // Shading varies a tile's brightness between 0.92 and 1.08. Style 2 multiplies in a
            // bevel that is strongest within 1 pixel of the crack and gone at 5; its factor per
            // tile runs from about 0.925 to 1.175, so more tiles get a lighter rim than a darker
            // one.
            float tilt = shaded ? 1.0f + 0.16f * (unit(nearest) - 0.5f) : 1.0f;
            if (style == 2)
                tilt *= 1.0f + 0.25f * std::clamp(1.0f - (edge - 1.0f) / 4.0f, 0.0f, 1.0f) *
                                   (unit(hash3(nearest, 9, seed)) - 0.3f);
            for (int32_t c = 0; c < 3; ++c) {
                const float v = float(s[c]) * tilt;
                // Light cracks go 70 percent of the way to white and dark ones keep 30 percent of
                // the tone: a value of 100 becomes 208.5 or 30 at the middle of a crack.
                const float cracked = style == 1 ? v + (255.0f - v) * 0.7f : v * 0.3f;
                o[c] = clampByte(v + (cracked - v) * crack);
            }
            if (n == 4) o[3] = s[3];
        }
    });
    return true;
}

bool fingerprint(const ConstPicture &grey, const Picture &target, double spacing, double width, bool invert) {
    if (!validPicture(grey, kGrey) || !samePictureShape(grey, target) || !finiteIn(spacing, 1, 128) ||
        !finiteIn(width, 0, 100))
        return false;
    // Ridges follow the smooth contours of the picture, not its grain.
    std::vector<uint8_t> smooth(size_t(grey.width) * size_t(grey.height));
    const Picture smoothPicture = packedPicture(smooth.data(), grey.width, grey.height, 1);
    // The blur goes into a buffer of its own, so a failure here returns before target is touched,
    // and target may be the same picture as grey.
    if (!detail::cvRun(grey, smoothPicture, [](const cv::Mat &in, cv::Mat &out) {
            cv::GaussianBlur(in, out, cv::Size(0, 0), 1.5, 1.5, cv::BORDER_REPLICATE);
        }))
        return false;
    const ConstPicture src = smoothPicture;
    const float s = float(spacing), fill = float(width / 100.0);
    const float cx = (src.width - 1) * 0.5f, cy = (src.height - 1) * 0.5f;
    detail::rows(src.width, src.height, [&](int32_t y) noexcept {
        const uint8_t *in = src.row(y);
        uint8_t *out = target.row(y);
        for (int32_t x = 0; x < src.width; ++x) {
            // Whorls about the middle, pushed about by the picture's tones (up to half a level a
            // pixel) and a little wobble, so the ridges wander round its shapes like skin lines.
            const float wobble = float(detail::gradientNoise(x / 23.0, y / 23.0, 77u)) * s * 0.6f;
            // Stretching y by 1.3 makes the rings ellipses that are wider than tall.
            const float r = std::hypot(float(x) - cx, (float(y) - cy) * 1.3f);
            // t counts ridges, and its fraction f is the position across one, with the middle at
            // 0.5. Tone shifts the phase: at spacing 8, a grey step of 16 moves it 8 pixels, one
            // whole ridge.
            const float t = (r + 0.5f * float(in[x]) + wobble) / s, f = t - std::floor(t);
            // Ridges `width` percent of the spacing wide, with a one-pixel soft edge.
            const float ridge = std::clamp((fill * 0.5f - std::fabs(f - 0.5f)) * s + 0.5f, 0.0f, 1.0f);
            out[x] = clampByte(invert ? ridge * 255.0f : 255.0f - ridge * 255.0f);
        }
    });
    return true;
}

bool gauzy(const ConstPicture &source, const Picture &target, double radius, double amount, double brightness,
           int32_t mode) {
    if (!colourPair(source, target) || !finiteIn(radius, 0, 100) || !finiteIn(amount, 0, 100) ||
        !finiteIn(brightness, -100, 100) || mode < 0 || mode > 2)
        return false;
    // Radius 0 has to leave here, because GaussianBlur rejects a zero sigma when it must derive
    // the kernel size itself.
    if (amount == 0.0 || radius == 0.0) return detail::copyPicture(source, target), true;
    return detail::cvRun(source, target, [&](const cv::Mat &in, cv::Mat &out) {
        cv::Mat soft;
        cv::GaussianBlur(in, soft, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);
        // Starting from a copy of the input keeps alpha: the blur covers all channels, but the
        // loop below writes only the first three.
        in.copyTo(out);
        const float k = float(amount / 100.0), lift = float(brightness) * 2.55f;
        const int32_t n = in.channels();
        detail::rows(in.cols, in.rows, [&](int32_t y) noexcept {
            const uint8_t *b = soft.ptr<uint8_t>(y);
            uint8_t *o = out.ptr<uint8_t>(y);
            for (int32_t x = 0; x < in.cols; ++x)
                for (int32_t c = 0; c < 3; ++c) {
                    const size_t i = size_t(x) * size_t(n) + size_t(c);
                    // Brightness lifts only the blurred layer, and 2.55 turns 100 into 255. The
                    // clamp keeps the screen formula within its range. For a = 100 and g = 100,
                    // screen gives about 161, and an amount of 50 percent then yields about 130.
                    const float a = o[i], g = std::clamp(float(b[i]) + lift, 0.0f, 255.0f);
                    const float mixed = mode == 0   ? 255.0f - (255.0f - a) * (255.0f - g) / 255.0f
                                        : mode == 1 ? std::max(a, g)
                                                    : g;
                    o[i] = clampByte(a + (mixed - a) * k);
                }
        });
    });
}

namespace {

// Coverage of one family of hand-drawn hatching lines at (x, y): lines `spacing` apart at `angle`,
// broken into strokes that appear where the tone is dark enough for their random threshold.
float hatch(float x, float y, float angle, float spacing, float tone, uint32_t seed) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float along = -x * s + y * c;
    float across = x * c + y * s;
    // The line number is fixed before the wobble is added, so a line bends without changing its
    // identity. Wobble 0.9 plus half-width 1.1 makes 2, half the spacing of 4 that scribble
    // passes, so strokes are not clipped where the next line takes over.
    const float line = std::floor(across / spacing + 0.5f);
    across += 0.9f * std::sin(along / 7.0f + line * 1.7f);  // a hand's wobble
    const float d = std::fabs(across - line * spacing);
    // Going through int32_t matters: line can be negative, and converting a negative float
    // straight to unsigned is undefined.
    const uint32_t lh = hash3(uint32_t(int32_t(line)), 11u, seed);
    const float strokeLength = 14.0f + 20.0f * unit(lh);
    // Strokes are 14 to 34 pixels long, and the hashed offset staggers their breaks from line to
    // line.
    const float stroke = std::floor(along / strokeLength + unit(hash3(lh, 3u, seed)));
    const float chance = unit(hash3(lh, uint32_t(int32_t(stroke)), seed));
    // The threshold belongs to the stroke but tone to the pixel, so a stroke can stop midway on
    // reaching lighter ground. A tone of zero or less draws nothing, which the cross-hatching
    // relies on.
    if (chance >= tone) return 0.0f;
    return std::clamp(1.1f - d, 0.0f, 1.0f);
}

}  // namespace

bool scribble(const ConstPicture &source, const Picture &target, double density, int32_t mode, bool colour,
              uint32_t seed) {
    if (!colourPair(source, target) || !finiteIn(density, 0, 100) || mode < 0 || mode > 2) return false;
    detail::SourceCopy copy(source, target);
    const ConstPicture &src = copy.view;
    const int32_t n = src.channels;
    const float k = float(density / 100.0);
    detail::rows(src.width, src.height, [&](int32_t y) noexcept {
        uint8_t *out = target.row(y);
        for (int32_t x = 0; x < src.width; ++x) {
            const uint8_t *s = src.row(y) + size_t(x) * size_t(n);
            // Paper stays clean up to a light tone; from there the strokes thicken with darkness.
            const float tone = std::clamp((darkness(s) - 0.2f) / 0.6f, 0.0f, 1.0f) * k, fx = float(x), fy = float(y);
            // At density 100, darkness 0.2 gives tone 0, 0.5 gives 0.5, and 0.8 or more gives 1.
            float cover;
            if (mode == 0) {
                cover = hatch(fx, fy, 0.785f, 4.0f, tone, seed);
            } else if (mode == 1) {
                // The second direction joins only where tone exceeds 0.45. Its own seed keeps its
                // breaks unrelated to the first, and taking the larger coverage stops crossings
                // from going darker than one stroke.
                cover = std::max(hatch(fx, fy, 0.785f, 4.0f, tone, seed),
                                 hatch(fx, fy, -0.785f, 4.0f, tone - 0.45f, seed + 1));
            } else {
                // Curls: contour lines of a smooth noise field, drawn where it is dark enough.
                auto fieldAt = [&](float px, float py) {
                    return float(detail::gradientNoise(px / 23.0, py / 23.0, seed)) * 4.0f;
                };
                const float field = fieldAt(fx, fy);
                // Differences to the next pixel right and below estimate how fast the field
                // changes per pixel.
                const float slope = std::hypot(fieldAt(fx + 1, fy) - field, fieldAt(fx, fy + 1) - field);
                const float f = field - std::floor(field);
                // Dividing by the slope turns a distance in field units into pixels, which keeps
                // the line width even: f = 0.1 at slope 0.2 is 0.5 pixel, half coverage. The lower
                // bound prevents division by zero where the field is level.
                const float d = std::min(f, 1.0f - f) / std::max(slope, 1e-3f);  // pixels to the contour
                // One draw serves each field band within a 24 x 24 pixel block, so curls appear or
                // vanish in pieces rather than pixel by pixel.
                const float chance =
                    unit(hash3(uint32_t(int32_t(std::floor(field))), uint32_t(x / 24 + (y / 24) * 4099), seed));
                cover = chance < tone ? std::clamp(1.0f - d, 0.0f, 1.0f) : 0.0f;
            }
            // Coloured ink is the picture's colour, a little deeper so light colours still show.
            const float ink[3] = {colour ? float(s[0]) * 0.7f : 0.0f, colour ? float(s[1]) * 0.7f : 0.0f,
                                  colour ? float(s[2]) * 0.7f : 0.0f};
            inkOnPaper(out + size_t(x) * size_t(n), s, ink, cover, n);
        }
    });
    return true;
}

namespace {

// Distance in pixels from each pixel to the nearest pixel on the other side of the alpha's half
// level: inside (alpha >= 128) to the outside, or outside to the inside. The picture's border
// counts as outside for the inner distance.
cv::Mat alphaDistance(const Picture &picture, bool inside) {
    cv::Mat alpha, region, dist;
    cv::extractChannel(detail::matOf(picture), alpha, 3);
    cv::threshold(alpha, region, 127, 255, inside ? cv::THRESH_BINARY : cv::THRESH_BINARY_INV);
    // The added zero border also gives a fully opaque picture an outside to measure to.
    if (inside) cv::copyMakeBorder(region, region, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::distanceTransform(region, dist, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    // Cuts the border off again so that rows and columns line up with the picture.
    if (inside) dist = dist(cv::Rect(1, 1, picture.width, picture.height)).clone();
    return dist;
}

float falloff(float d, float size, bool soft) {
    // The soft curve is about 0.47 at half the size and still 0.05 at the full size, so it fades
    // on past it; the linear one is 0.5 and then 0.
    if (soft) return std::exp(-3.0f * (d / size) * (d / size));
    return std::clamp(1.0f - d / size, 0.0f, 1.0f);
}

// The minimum size of 1 also keeps falloff from dividing by zero.
bool glowArguments(const Picture &p, double size, double opacity, int32_t r, int32_t g, int32_t b) {
    return validPicture(p, kRgba) && finiteIn(size, 1, 500) && finiteIn(opacity, 0, 100) && r >= 0 && r <= 255 &&
           g >= 0 && g <= 255 && b >= 0 && b <= 255;
}

}  // namespace

bool innerGlow(const Picture &picture, double size, double opacity, int32_t red, int32_t green, int32_t blue,
               bool soft) {
    if (!glowArguments(picture, size, opacity, red, green, blue)) return false;
    if (opacity == 0.0) return true;
    // The distance map calls OpenCV directly instead of through cvRun, so this routine sets up the
    // threads and catches the exceptions itself.
    detail::syncOpenCvThreads();
    try {
        // The map is complete before any pixel changes, so a failure in it leaves the picture as
        // it was and the rows can then be edited in place.
        const cv::Mat dist = alphaDistance(picture, true);
        const float glow[3] = {float(red), float(green), float(blue)}, k = float(opacity / 100.0), s = float(size);
        detail::rows(picture.width, picture.height, [&](int32_t y) noexcept {
            uint8_t *p = picture.row(y);
            const float *d = dist.ptr<float>(y);
            for (int32_t x = 0; x < picture.width; ++x, p += 4) {
                if (!p[3]) continue;
                // Distances run between pixel centres, and the edge lies about half a pixel before
                // the first inside pixel. With size 10 and the linear fall-off that pixel gets
                // 0.95 of the opacity. Pixels with alpha 1 to 127 have distance 0 and take the
                // full glow.
                const float g = falloff(std::max(0.0f, d[x] - 0.5f), s, soft) * k;
                for (int32_t c = 0; c < 3; ++c) p[c] = clampByte(float(p[c]) + (glow[c] - float(p[c])) * g);
            }
        });
        return true;
    } catch (const cv::Exception &) {
        // OpenCV reports its failures (sizes it rejects, memory it cannot get) by throwing: for
        // the engine that is a filter that refuses.
        return false;
    }
}

bool outerGlow(const Picture &picture, double size, double opacity, int32_t red, int32_t green, int32_t blue,
               bool soft) {
    if (!glowArguments(picture, size, opacity, red, green, blue)) return false;
    if (opacity == 0.0) return true;
    detail::syncOpenCvThreads();
    try {
        // Pixels with alpha of 128 or more get distance 0 and so the full glow beneath them, which
        // shows only as far as they are translucent.
        const cv::Mat dist = alphaDistance(picture, false);
        const float glow[3] = {float(red), float(green), float(blue)}, k = float(opacity / 100.0), s = float(size);
        detail::rows(picture.width, picture.height, [&](int32_t y) noexcept {
            uint8_t *p = picture.row(y);
            const float *d = dist.ptr<float>(y);
            for (int32_t x = 0; x < picture.width; ++x, p += 4) {
                // The glow lies under the picture: the picture composited over it.
                const float ga = falloff(std::max(0.0f, d[x] - 0.5f), s, soft) * k, a = p[3] / 255.0f;
                const float outA = a + ga * (1.0f - a);
                // Nothing to show here, and the division below needs a non-zero alpha.
                if (outA <= 0.0f) continue;
                // Colours are not premultiplied, so each is weighted by its share of the alpha and
                // divided by the total. With a = 0.5 and ga = 0.5, outA is 0.75 and the mix is two
                // thirds picture, one third glow; an opaque pixel keeps its colour.
                for (int32_t c = 0; c < 3; ++c) p[c] = clampByte((float(p[c]) * a + glow[c] * ga * (1.0f - a)) / outA);
                p[3] = clampByte(outA * 255.0f);
            }
        });
        return true;
    } catch (const cv::Exception &) {
        // OpenCV reports its failures (sizes it rejects, memory it cannot get) by throwing: for
        // the engine that is a filter that refuses.
        return false;
    }
}

}  // namespace platform::filters
