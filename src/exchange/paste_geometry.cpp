/*
 * Works out sizes and positions on plain integers and touches no pixels. placePicture clips a
 * rectangle to the canvas using 64-bit sums, while fitLongerSide and rotatedSize scale or turn one
 * in doubles and clamp what they compute to 65535 a side before converting back. No function keeps
 * state, so they can be called in any order.
 */
#include "exchange/paste_geometry.h"

#include <algorithm>
#include <cmath>

namespace paste {

Placement placePicture(int32_t x, int32_t y, int32_t w, int32_t h, int32_t canvasWidth, int32_t canvasHeight) {
    Placement p;
    if (w <= 0 || h <= 0 || canvasWidth <= 0 || canvasHeight <= 0) return p;
    const int64_t left = std::max(x, 0), top = std::max(y, 0);
    // Past the right edge the left cut is already in `left`; otherwise min(x, 0) takes it off: x =
    // -10, w = 50 on 100 gives 40. A picture wholly outside comes out zero or negative and stays
    // invisible.
    const int64_t width = int64_t(x) + w > canvasWidth ? canvasWidth - left : int64_t(w) + std::min(x, 0);
    const int64_t height = int64_t(y) + h > canvasHeight ? canvasHeight - top : int64_t(h) + std::min(y, 0);
    if (width <= 0 || height <= 0) return p;
    p.visible = true;
    p.canvasX = int32_t(left);
    p.canvasY = int32_t(top);
    p.width = int32_t(width);
    p.height = int32_t(height);
    p.offsetX = std::min(x, 0);
    p.offsetY = std::min(y, 0);
    p.clipped = x < 0 || y < 0 || int64_t(x) + w > canvasWidth || int64_t(y) + h > canvasHeight;
    return p;
}

Size fitLongerSide(int32_t width, int32_t height, int32_t target) {
    if (width <= 0 || height <= 0) return {width, height};
    const double m = width > height ? double(target) / width : double(target) / height;
    if (m == 1.0) return {width, height};
    // Sides are kept within what a picture may have; a huge target cannot overflow them.
    const auto side = [m](int32_t s) {
        const double v = std::trunc(s * m);
        return int32_t(std::clamp(v, 1.0, 65535.0));
    };
    return {side(width), side(height)};
}

Size rotatedSize(int32_t width, int32_t height, double radians) {
    const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
    // A hair below the exact value so that a quarter turn of 100 x 50 stays 50 x 100.
    const double w = std::ceil(width * c + height * s - 1e-6), h = std::ceil(width * s + height * c - 1e-6);
    return {int32_t(std::clamp(w, 0.0, 65535.0)), int32_t(std::clamp(h, 0.0, 65535.0))};
}

}  // namespace paste
