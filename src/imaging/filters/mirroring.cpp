// Filters that move pixels: reflection, edge mirrors, gallery wraps, tiling, folding and borders.
#include <algorithm>
#include <cstdlib>

#include "core/layer_slot.h"
#include "imaging/own_filters.h"
#include "pollux.h"

namespace ownfilters {
namespace {

void copyPixel(const FilterParams &p, int32_t toX, int32_t toY, int32_t fromX, int32_t fromY) {
    const Rgba c = getRGBA(p, fromX, fromY);
    setRGBA(p, toX, toY, c.r, c.g, c.b, c.a);
}
void copyRow(const FilterParams &p, int32_t to, int32_t from) {
    for (int32_t x = 0; x < p.width; ++x) copyPixel(p, x, to, x, from);
}
void copyColumn(const FilterParams &p, int32_t to, int32_t from) {
    for (int32_t y = 0; y < p.height; ++y) copyPixel(p, to, y, from, y);
}

// The current layer's extents of content (pixels that differ from the top-left one), defaulting
// to the whole image; false when the layer has none.
bool contentExtents(const FilterParams &p, int32_t &x0, int32_t &y0, int32_t &x1, int32_t &y1) {
    x0 = 0, y0 = 0, x1 = p.width - 1, y1 = p.height - 1;
    // The extents come from the current layer, not from p, so they are clamped to the picture
    // below before a caller uses them as coordinates.
    findDifferenceExtents(layerTable().currentLayer, &x0, &y0, &x1, &y1);
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    x1 = std::min(p.width - 1, x1), y1 = std::min(p.height - 1, y1);
    // Extents that cross after the clamp count as no content. A true result therefore guarantees a
    // width and height of at least 1, which autoTile and autoMirror need for their modulo.
    return x0 <= x1 && y0 <= y1;
}

}  // namespace

// Each column gets a start row e; from there down, rows are overwritten with rows read upwards
// from e - 1, at falling opacity.
void reflection(FilterParams &p) {
    const int32_t h = p.height;
    // slider1 counts up from the bottom: with h = 101, 0.25 puts the line at row 75.
    const int32_t line = std::max(0, int32_t((1.0 - p.slider1) * (h - 1)));
    const double startOpacity = p.slider2;
    // Pictures lower than 16 rows fade as if they had 16.
    const int32_t fadeRows = std::max(1, h / 16);
    // This reduces to slider2 x slider3 / fadeRows, the opacity lost per row. With slider2 = 0.8,
    // slider3 = 0.5 and 160 rows, fadeRows is 10 and each row loses 0.04. With slider3 = 0 the
    // opacity stays constant.
    const double fade = (p.slider2 - p.slider2 * (1.0 - p.slider3)) / fadeRows;
    // Source rows climbed per output row: 0.25 gives a reflection of equal height, 0.5 skips every
    // other row and halves it.
    const double sourceStep = p.slider4 * 4.0;

    // With flag1 all columns share one start, the lowest row that has an alpha above 253 in any
    // column.
    int32_t globalEnd = -1;
    if (p.flag1 == 1)
        for (int32_t x = 0; x < p.width; ++x)
            for (int32_t y = h - 1; y >= 0; --y)
                if (getAlpha(p, x, y) > 253) {
                    globalEnd = std::max(globalEnd, y);
                    break;
                }
    // No opaque content at all: nothing to reflect (the rows below would only be cleared).
    if (p.flag1 == 1 && globalEnd < 0) return;
    for (int32_t x = 0; x < p.width; ++x) {
        int32_t e;
        if (p.flag1 == 1) {
            e = globalEnd;
        } else if (p.flag2 || line >= h - 1) {
            e = line - 1;
        } else {
            // Without either flag each column starts at its own lowest pixel below the line that
            // is not fully transparent, so the reflection follows the outline. A column with none
            // starts at line - 1.
            e = line - 1;
            for (int32_t y = h - 1; y > line; --y)
                if (getAlpha(p, x, y) != 0) {
                    e = y;
                    break;
                }
        }
        // A line at row 0 would give -1 here.
        e = std::max(e, 0);
        if (e >= h - 1) continue;
        // With e = 50 and a step of 1, rows 50, 51 and 52 read rows 49, 48 and 47. Reads start
        // above e and move up while writes move down, so no reflected row is read again.
        double f = e - 1, opacity = startOpacity;
        for (int32_t y = e; y <= h - 1; ++y, f -= sourceStep, opacity -= fade) {
            const Rgba c = getRGBA(p, x, int32_t(f));
            setRGBA(p, x, y, c.r, c.g, c.b, int64_t(c.a * opacity));
        }
    }
}

void mirror(FilterParams &p) {
    const int32_t w = p.width, h = p.height, hw = w / 2, hh = h / 2;
    if (p.slider1 > 0) {
        // d is the axis and stays as it is; row i takes row 2d - i. With h = 100 and slider1 =
        // 0.5, d is 75, so row 76 takes 74 and row 99 takes 51.
        const int32_t d = h - int32_t(p.slider1 * hh);
        for (int32_t i = h - 1; i >= d + 1; --i) copyRow(p, i, 2 * d - i);
        flush(p);
    }
    if (p.slider2 > 0) {
        // The same towards the top: with n = 25, row 24 takes 26 and row 0 takes 50.
        const int32_t n = int32_t(p.slider2 * hh);
        for (int32_t i = 0; i <= n - 1; ++i) copyRow(p, i, 2 * n - i);
        flush(p);
    }
    if (p.slider3 > 0) {
        const int32_t e = w - int32_t(p.slider3 * hw);
        for (int32_t b = w - 1; b >= e + 1; --b) copyColumn(p, b, 2 * e - b);
        flush(p);
    }
    if (p.slider4 > 0) {
        const int32_t n = int32_t(p.slider4 * hw);
        for (int32_t i = 0; i <= n - 1; ++i) copyColumn(p, i, 2 * n - i);
    }
}

void galleryWrapMirrorAuto(FilterParams &p) {
    int32_t x0, y0, x1, y1;
    if (!contentExtents(p, x0, y0, x1, y1)) return;
    // The last content row is the axis and is not doubled: with y1 = 89, row 90 takes 88. Rows are
    // filled over the full width before the columns over the full height, so the corners are last
    // written by the column copies.
    for (int32_t y = y1 + 1; y < p.height; ++y) copyRow(p, y, 2 * y1 - y);
    flush(p);
    for (int32_t y = 0; y < y0; ++y) copyRow(p, y, 2 * y0 - y);
    flush(p);
    for (int32_t x = x1 + 1; x < p.width; ++x) copyColumn(p, x, 2 * x1 - x);
    flush(p);
    for (int32_t x = 0; x < x0; ++x) copyColumn(p, x, 2 * x0 - x);
}

void autoTile(FilterParams &p) {
    int32_t x0, y0, x1, y1;
    if (!contentExtents(p, x0, y0, x1, y1)) return;
    const int32_t tw = x1 - x0 + 1, th = y1 - y0 + 1;
    // The tile is laid so that the content stays where it is. With x0 = 10 and tw = 20, column 10
    // reads 10, column 30 reads 10 again and column 9 reads 29. Adding tw before taking off x0 %
    // tw keeps the left side of the modulo from going negative.
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            copyPixel(p, x, y, x0 + (x + tw - x0 % tw) % tw, (y + th - y0 % th) % th + y0);
    flush(p);
}

void autoMirror(FilterParams &p) {
    int32_t x0, y0, x1, y1;
    if (!contentExtents(p, x0, y0, x1, y1)) return;
    const int32_t tw = x1 - x0 + 1, th = y1 - y0 + 1;
    // The remainder takes the sign of x0 - x, and abs folds it. With x0 = 10 and tw = 20, columns
    // 8 and 12 both read 12, so the part left of the content is mirrored, while to the right it
    // repeats: column 31 reads 11. Rows behave alike.
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            copyPixel(p, x, y, x0 + std::abs((x0 - x) % tw), y0 + std::abs((y0 - y) % th));
    flush(p);
}

void borderize(FilterParams &p) {
    const int32_t w = p.width, h = p.height;
    const int32_t rings = int32_t(std::min(w, h) / 2 * p.slider2);
    const double f = p.slider1;
    // Each ring is painted in one colour, sampled on that ring's side before it is painted.
    // slider1 moves the sampling point clockwise, a quarter of its range per side: top, right,
    // bottom, left. With w = 200, 0.125 samples column 100 of the top.
    for (int32_t k = 0; k < rings; ++k) {
        int32_t sx, sy;
        if (f < 0.25)
            sx = int32_t(f * 4 * w), sy = k;
        else if (f < 0.5)
            sx = w - k - 1, sy = int32_t((f - 0.25) * 4 * h);
        else if (f < 0.75)
            sx = int32_t(w - w * (f - 0.5) * 4), sy = h - k - 1;
        else
            sx = k, sy = int32_t(h - h * (f - 0.75) * 4);
        const Rgba c = getRGBA(p, sx, sy);  // black outside the image
        auto paint = [&](int32_t x, int32_t y) {
            // Only the colour changes; the pixel keeps the alpha it has, so the border follows the
            // existing transparency.
            if (inside(p, x, y)) setRGBA(p, x, y, c.r, c.g, c.b, writePixel(p, x, y)[3]);
        };
        for (int32_t x = k; x <= w - k - 1; ++x) paint(x, k), paint(x, h - k - 1);
        for (int32_t y = k; y <= h - k - 1; ++y) paint(k, y), paint(w - k - 1, y);
    }
}

}  // namespace ownfilters
