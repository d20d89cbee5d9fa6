/*
 * Paints solid rectangles and ellipses into a caller's 3- or 4-byte pixels. Both entry points
 * check the buffer with validPicture, clip the shape to the picture and hand the remaining rows to
 * forEachRow, where each row writes only its own bytes. The antialiased ellipse sorts pixels into
 * wholly inside, wholly outside and rim, and takes samples only on the rim.
 */
#include "platform/shapes.h"

#include <algorithm>
#include <cmath>

#include "support/parallel_rows.h"

namespace platform {
namespace {

bool validPicture(const uint8_t *pixels, int32_t bytesPerPixel, int32_t width, int32_t height, size_t rowBytes) {
    return pixels && (bytesPerPixel == 3 || bytesPerPixel == 4) && width > 0 && height > 0 &&
           rowBytes >= size_t(width) * size_t(bytesPerPixel);
}

inline void put(uint8_t *p, int32_t bpp, const ShapeColour &c) {
    for (int32_t k = 0; k < bpp; ++k) p[k] = c.channel[k];
}

// Mixes the colour into a pixel by coverage 0..255.
inline void mix(uint8_t *p, int32_t bpp, const ShapeColour &c, uint32_t coverage) {
    // Adding 127 rounds the division to nearest: 255 over 0 at coverage 128 gives (32640 + 127) /
    // 255 = 128. Coverage 0 leaves the old byte unchanged.
    for (int32_t k = 0; k < bpp; ++k) p[k] = uint8_t((c.channel[k] * coverage + p[k] * (255 - coverage) + 127) / 255);
}

constexpr int32_t kSamplesPerSide = 8;

}  // namespace

bool fillRect(uint8_t *pixels, int32_t bytesPerPixel, int32_t width, int32_t height, size_t rowBytes, int32_t left,
              int32_t top, int32_t right, int32_t bottom, ShapeColour colour) {
    if (!validPicture(pixels, bytesPerPixel, width, height, rowBytes) || left > right || top > bottom) return false;
    const int32_t x0 = std::max(left, 0), x1 = std::min(right, width - 1);
    const int32_t y0 = std::max(top, 0), y1 = std::min(bottom, height - 1);
    // A rectangle wholly off the picture clips to an inverted range, which counts as success with
    // nothing to paint.
    if (x0 > x1 || y0 > y1) return true;
    forEachRow(y0, y1 + 1, aboveParallelPixelThreshold(x1 - x0 + 1, y1 - y0 + 1), [&](int32_t y) noexcept {
        uint8_t *p = pixels + size_t(y) * rowBytes + size_t(x0) * size_t(bytesPerPixel);
        for (int32_t x = x0; x <= x1; ++x, p += bytesPerPixel) put(p, bytesPerPixel, colour);
    });
    return true;
}

// With radii of 1, the centre pixel is filled directly, while its neighbour at dx = 1 lies on the
// rim and is sampled.
bool fillEllipse(uint8_t *pixels, int32_t bytesPerPixel, int32_t width, int32_t height, size_t rowBytes, int32_t cx,
                 int32_t cy, int32_t rx, int32_t ry, ShapeColour colour, bool antialias) {
    if (!validPicture(pixels, bytesPerPixel, width, height, rowBytes) || rx < 1 || ry < 1) return false;
    const double a = rx, b = ry;
    // Half the width of the ellipse at vertical distance d from the centre; -1 beyond it.
    auto halfWidth = [&](double d) { return d > b ? -1.0 : a * std::sqrt(std::max(0.0, 1.0 - (d / b) * (d / b))); };
    auto inside = [&](double dx, double dy) { return (dx / a) * (dx / a) + (dy / b) * (dy / b) <= 1.0; };
    // The sums use 64 bits because centre plus radius can exceed 32. The extra row on each side
    // leaves room for the rim; rows the ellipse misses return early.
    const int64_t firstRow = std::max<int64_t>(0, int64_t(cy) - ry - 1);
    const int64_t lastRow = std::min<int64_t>(height - 1, int64_t(cy) + ry + 1);
    if (firstRow > lastRow) return true;
    const int64_t spanX = int64_t(2) * rx + 3;
    forEachRow(int32_t(firstRow), int32_t(lastRow + 1), aboveParallelPixelThreshold(spanX, lastRow - firstRow + 1),
               [&](int32_t y) noexcept {
                   uint8_t *row = pixels + size_t(y) * rowBytes;
                   const double dy = double(y) - cy;
                   if (!antialias) {
                       const double h = halfWidth(std::fabs(dy));
                       if (h < 0) return;
                       // Rounding inwards keeps only pixel centres inside: cx = 10 and h = 2.5
                       // give columns 8 to 12.
                       const int64_t x0 = std::max<int64_t>(0, int64_t(std::ceil(cx - h)));
                       const int64_t x1 = std::min<int64_t>(width - 1, int64_t(std::floor(cx + h)));
                       for (int64_t x = x0; x <= x1; ++x) put(row + x * bytesPerPixel, bytesPerPixel, colour);
                       return;
                   }
                   // The widest half width within this row's square, taken at its edge nearest the
                   // centre, or at the centre line itself when the row straddles it.
                   const double outer = halfWidth(std::max(0.0, std::fabs(dy) - 0.5));
                   if (outer < 0) return;
                   // The narrowest half width, at the edge farthest from the centre. It is -1 when
                   // that edge lies beyond the ellipse, and then no pixel of the row passes the
                   // test for wholly inside.
                   const double inner = halfWidth(std::fabs(dy) + 0.5);
                   const int64_t reach = int64_t(std::ceil(outer + 0.5));
                   const int64_t x0 = std::max<int64_t>(0, int64_t(cx) - reach);
                   const int64_t x1 = std::min<int64_t>(width - 1, int64_t(cx) + reach);
                   for (int64_t x = x0; x <= x1; ++x) {
                       const double dx = std::fabs(double(x) - cx);
                       uint8_t *p = row + x * bytesPerPixel;
                       // The pixel's far side fits even at the narrowest height, so its whole
                       // square is covered.
                       if (dx + 0.5 <= inner) {
                           put(p, bytesPerPixel, colour);
                           continue;
                       }
                       if (dx - 0.5 >= outer) continue;
                       int32_t count = 0;
                       for (int32_t j = 0; j < kSamplesPerSide; ++j) {
                           // Samples sit at the middles of an 8 by 8 grid, at offsets from -0.4375
                           // to 0.4375 around the pixel centre.
                           const double sy = dy + (j + 0.5) / kSamplesPerSide - 0.5;
                           for (int32_t i = 0; i < kSamplesPerSide; ++i)
                               count += inside(double(x) - cx + (i + 0.5) / kSamplesPerSide - 0.5, sy);
                       }
                       if (count == 0) continue;
                       // Scales 0..64 hits to 0..255 with rounding: 32 hits give (8160 + 32) / 64
                       // = 128, and 64 hits give 255.
                       const uint32_t coverage = uint32_t(count * 255 + 32) / (kSamplesPerSide * kSamplesPerSide);
                       if (coverage >= 255)
                           put(p, bytesPerPixel, colour);
                       else
                           mix(p, bytesPerPixel, colour, coverage);
                   }
               });
    return true;
}

}  // namespace platform
