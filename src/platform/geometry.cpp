/*
 * Rearranges interleaved 8-bit pictures by copying whole pixels; only widening by seam carving
 * computes new colours. The crop, turn, flip and offset routines each map positions directly in
 * one pass. Seam carving instead works on a private copy held by a Carver and repeats three steps
 * for each column: compute the energy, find the seam, remove it. Each step relies on the state the
 * one before it left behind.
 */
#include "platform/geometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace platform {
namespace {

// Zero width or height passes, so a caller that needs at least one pixel has to check that itself.
// The sign of the width is tested before it is converted to size_t, where a negative value would
// become enormous.
bool validPicture(const void *image, int32_t width, int32_t height, size_t rowBytes, int32_t bytesPerPixel) {
    return image && width >= 0 && height >= 0 && bytesPerPixel >= 1 && bytesPerPixel <= 8 &&
           rowBytes >= size_t(width) * size_t(bytesPerPixel);
}

}  // namespace

bool cropImage(const uint8_t *source, int32_t width, int32_t height, size_t sourceRowBytes, int32_t left, int32_t top,
               int32_t right, int32_t bottom, int32_t bytesPerPixel, uint8_t *target, size_t targetRowBytes) {
    if (!validPicture(source, width, height, sourceRowBytes, bytesPerPixel) || !target) return false;
    // Together these tests put 0 <= left < right <= width, and the same for the rows, so the
    // subtractions below are positive.
    if (left < 0 || top < 0 || right > width || bottom > height || left >= right || top >= bottom) return false;
    const size_t pixel = size_t(bytesPerPixel);
    const size_t rowLength = size_t(right - left) * pixel;
    if (targetRowBytes < rowLength) return false;
    for (int32_t y = top; y < bottom; ++y)
        std::memcpy(target + size_t(y - top) * targetRowBytes,
                    source + size_t(y) * sourceRowBytes + size_t(left) * pixel, rowLength);
    return true;
}

bool quickRotateImage(const uint8_t *source, int32_t width, int32_t height, size_t sourceRowBytes, int32_t code,
                      int32_t bytesPerPixel, uint8_t *target, size_t targetRowBytes) {
    if (!validPicture(source, width, height, sourceRowBytes, bytesPerPixel) || !target) return false;
    if (code != 0 && code != 1 && code != 2) return false;
    const size_t pixel = size_t(bytesPerPixel);
    // A quarter turn swaps the sides, so a target row then holds `height` pixels.
    const int32_t targetWidth = code == 1 ? width : height;
    if (targetRowBytes < size_t(targetWidth) * pixel) return false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *from = source + size_t(y) * sourceRowBytes;
        for (int32_t x = 0; x < width; ++x) {
            int32_t tx, ty;
            if (code == 0) {  // clockwise: the left column becomes the top row
                // In a 3 x 2 picture the bottom-left pixel (0, 1) goes to (0, 0).
                tx = height - 1 - y, ty = x;
            } else if (code == 2) {  // counter-clockwise: the top row becomes the left column
                // In a 3 x 2 picture the top-right pixel (2, 0) goes to (0, 0).
                tx = y, ty = width - 1 - x;
            } else {
                tx = width - 1 - x, ty = height - 1 - y;
            }
            std::memcpy(target + size_t(ty) * targetRowBytes + size_t(tx) * pixel, from + size_t(x) * pixel, pixel);
        }
    }
    return true;
}

bool flipImageHorizontal(uint8_t *image, int32_t width, int32_t height, size_t rowBytes, int32_t bytesPerPixel) {
    if (!validPicture(image, width, height, rowBytes, bytesPerPixel)) return false;
    const size_t pixel = size_t(bytesPerPixel);
    // Holds one pixel; its 8 bytes match the largest bytesPerPixel that validPicture accepts.
    uint8_t swap[8];
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *row = image + size_t(y) * rowBytes;
        // The two ends walk towards each other and stop when they meet, so the middle column of an
        // odd width stays put and an empty row does nothing.
        for (int32_t a = 0, b = width - 1; a < b; ++a, --b) {
            std::memcpy(swap, row + size_t(a) * pixel, pixel);
            std::memcpy(row + size_t(a) * pixel, row + size_t(b) * pixel, pixel);
            std::memcpy(row + size_t(b) * pixel, swap, pixel);
        }
    }
    return true;
}

bool flipImageVertical(uint8_t *image, int32_t width, int32_t height, size_t rowBytes) {
    if (!image || width < 0 || height < 0) return false;
    // Rows are exchanged at their full rowBytes, so any padding after the last pixel moves along
    // with them.
    std::vector<uint8_t> swap(rowBytes);
    for (int32_t a = 0, b = height - 1; a < b; ++a, --b) {
        uint8_t *top = image + size_t(a) * rowBytes, *bottom = image + size_t(b) * rowBytes;
        std::memcpy(swap.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, swap.data(), rowBytes);
    }
    return true;
}

bool offsetImageRGBA32(const uint8_t *source, uint8_t *target, int32_t width, int32_t height, int32_t dx, int32_t dy,
                       int32_t edge, uint32_t fill) {
    // Working in place is refused because a pixel could be overwritten before a later target pixel
    // reads it.
    if (!source || !target || width < 0 || height < 0 || source == target) return false;
    if (width == 0 || height == 0) return true;
    // Unpacking by shifts gives the order red, green, blue, alpha whatever the byte order of the
    // machine.
    const uint8_t fillBytes[4] = {uint8_t(fill), uint8_t(fill >> 8), uint8_t(fill >> 16), uint8_t(fill >> 24)};
    // The remainder of a negative number is negative or zero in C++, hence the second step: for v
    // = -1 and n = 5, -1 + 5 gives 4.
    auto wrap = [](int64_t v, int64_t n) { return ((v % n) + n) % n; };
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *to = target + size_t(y) * size_t(width) * 4;
        // Subtracting in 64 bits keeps extreme offsets from overflowing.
        const int64_t sy = int64_t(y) - dy;
        for (int32_t x = 0; x < width; ++x, to += 4) {
            int64_t sx = int64_t(x) - dx, syy = sy;
            const bool inside = sx >= 0 && sx < width && syy >= 0 && syy < height;
            if (!inside) {
                if (edge == kOffsetWrap) {
                    sx = wrap(sx, width), syy = wrap(syy, height);
                } else if (edge == kOffsetRepeatEdge) {
                    sx = std::clamp<int64_t>(sx, 0, width - 1), syy = std::clamp<int64_t>(syy, 0, height - 1);
                } else {
                    std::memcpy(to, fillBytes, 4);
                    continue;
                }
            }
            std::memcpy(to, source + (size_t(syy) * size_t(width) + size_t(sx)) * 4, 4);
        }
    }
    return true;
}

namespace {

// Working state of seam carving. Each removed seam lowers `width` by one and closes the gap by
// shifting the rest of each row left, while `stride` stays at the starting width. Every plane is
// therefore indexed by y * stride + x, and cells from `width` up to `stride` hold stale data.
struct Carver {
    int32_t width, height;        // current width
    std::vector<uint8_t> pixels;  // height rows of `stride` pixels, the first `width` in use
    std::vector<int32_t> column;  // original column of every pixel
    int32_t stride;
    const uint16_t *weightMap;
    int32_t weightColumns, weightRows, weightStrength;
    // Both are recomputed for each seam. A cell of `cost` is the smallest total energy of any path
    // from the top row down to it.
    std::vector<int32_t> energy, cost;
    // For each row, the seam's position in the picture as it is now, not its original column.
    std::vector<int32_t> seam;

    const uint8_t *at(int32_t x, int32_t y) const { return &pixels[(size_t(y) * stride + size_t(x)) * 4]; }

    static int32_t difference(const uint8_t *a, const uint8_t *b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) + std::abs(a[3] - b[3]);
    }

    void computeEnergy() {
        for (int32_t y = 0; y < height; ++y) {
            // At a border the missing neighbour is replaced by the pixel itself, so the gradient
            // there spans one pixel instead of two.
            const int32_t up = std::max(0, y - 1), down = std::min(height - 1, y + 1);
            for (int32_t x = 0; x < width; ++x) {
                const int32_t left = std::max(0, x - 1), right = std::min(width - 1, x + 1);
                int32_t e = difference(at(left, y), at(right, y)) + difference(at(x, up), at(x, down));
                if (weightMap) {
                    // The map describes the original picture, so it is looked up by original
                    // column; the current x drifts from it as seams are removed.
                    const int32_t c = column[size_t(y) * stride + size_t(x)];
                    if (c < weightColumns && y < weightRows) {
                        const int64_t level = weightMap[size_t(y) * size_t(weightColumns) + size_t(c)];
                        // With a strength of 100, level 0 adds 800, level 32768 adds 399 and level
                        // 65535 adds 0. The product is formed in 64 bits because it can exceed 32.
                        e += int32_t(int64_t(weightStrength) * 8 * (65535 - level) / 65535);
                    }
                }
                energy[size_t(y) * stride + size_t(x)] = e;
            }
        }
    }

    // Finds the cheapest top-to-bottom seam (one column a row, neighbours at most one apart).
    void findSeam() {
        // Nothing lies above the first row, so its cost is its energy alone.
        for (int32_t x = 0; x < width; ++x) cost[size_t(x)] = energy[size_t(x)];
        for (int32_t y = 1; y < height; ++y) {
            const int32_t *above = &cost[size_t(y - 1) * stride];
            int32_t *here = &cost[size_t(y) * stride];
            const int32_t *e = &energy[size_t(y) * stride];
            for (int32_t x = 0; x < width; ++x) {
                int32_t best = above[x];
                if (x > 0) best = std::min(best, above[x - 1]);
                if (x + 1 < width) best = std::min(best, above[x + 1]);
                here[x] = e[x] + best;
            }
        }
        seam.assign(size_t(height), 0);
        const int32_t *last = &cost[size_t(height - 1) * stride];
        // On a tie min_element returns the first match, so the leftmost seam wins.
        int32_t x = int32_t(std::min_element(last, last + width) - last);
        seam[size_t(height - 1)] = x;
        // No path is stored on the way down; the walk back up picks the cheapest of the same three
        // neighbours again. The strict comparisons settle ties: with costs 5, 7, 5 around x, the
        // left one is taken.
        for (int32_t y = height - 2; y >= 0; --y) {
            const int32_t *row = &cost[size_t(y) * stride];
            int32_t best = x;  // straight up first, then left, then right
            if (x > 0 && row[x - 1] < row[best]) best = x - 1;
            if (x + 1 < width && row[x + 1] < row[best]) best = x + 1;
            x = best;
            seam[size_t(y)] = x;
        }
    }

    void removeSeam() {
        for (int32_t y = 0; y < height; ++y) {
            const int32_t x = seam[size_t(y)];
            uint8_t *row = &pixels[size_t(y) * stride * 4];
            // The two ranges overlap, so this has to be memmove. A seam in the last column moves
            // zero bytes.
            std::memmove(row + size_t(x) * 4, row + size_t(x + 1) * 4, size_t(width - x - 1) * 4);
            int32_t *columns = &column[size_t(y) * stride];
            std::memmove(columns + x, columns + x + 1, size_t(width - x - 1) * sizeof(int32_t));
        }
        // Lowered only after the last row, since each row's shift length depends on the old width.
        --width;
    }
};

}  // namespace

bool seamCarveRGBA32(const uint8_t *source, int32_t width, int32_t height, size_t sourceRowBytes,
                     const uint16_t *weightMap, int32_t weightColumns, int32_t weightRows, uint8_t *target,
                     size_t targetRowBytes, int32_t deltaWidth, int32_t weightStrength) {
    if (!validPicture(source, width, height, sourceRowBytes, 4) || !target || width < 1 || height < 1) return false;
    // Summed in 64 bits so that an extreme deltaWidth cannot overflow. The limit of twice the
    // width follows from the method: each original pixel can be doubled once at most.
    const int64_t newWidth = int64_t(width) + deltaWidth;
    if (newWidth < 1 || newWidth > 2 * int64_t(width)) return false;
    if (targetRowBytes < size_t(newWidth) * 4) return false;
    try {
        // Negative map sizes become 0, which leaves every pixel outside the map and so
        // unprotected.
        Carver carver{
            width,          height, {}, {}, width, weightMap, std::max(0, weightColumns), std::max(0, weightRows),
            weightStrength, {},     {}, {}};
        carver.pixels.resize(size_t(width) * size_t(height) * 4);
        carver.column.resize(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y) {
            std::memcpy(&carver.pixels[size_t(y) * width * 4], source + size_t(y) * sourceRowBytes, size_t(width) * 4);
            for (int32_t x = 0; x < width; ++x) carver.column[size_t(y) * width + x] = x;
        }
        carver.energy.resize(size_t(width) * size_t(height));
        carver.cost.resize(size_t(width) * size_t(height));
        const int32_t seams = int32_t(deltaWidth < 0 ? -deltaWidth : deltaWidth);
        // Duplicated seams are found the same way, by removing them from a copy: each original
        // pixel a removed seam passed through is doubled in the result.
        std::vector<uint8_t> doubled(deltaWidth > 0 ? size_t(width) * size_t(height) : 0, 0);
        for (int32_t s = 0; s < seams; ++s) {
            carver.computeEnergy();
            carver.findSeam();
            // The marking has to happen between finding and removing the seam, because removal
            // shifts `column`. Once original column 2 has gone from a row, position 2 there holds
            // column 3, and a second seam through it marks column 3.
            if (deltaWidth > 0)
                for (int32_t y = 0; y < height; ++y)
                    doubled[size_t(y) * width + size_t(carver.column[size_t(y) * width + carver.seam[size_t(y)]])] = 1;
            carver.removeSeam();
        }
        for (int32_t y = 0; y < height; ++y) {
            uint8_t *to = target + size_t(y) * targetRowBytes;
            if (deltaWidth <= 0) {
                // The surviving pixels are the first newWidth of each carver row.
                std::memcpy(to, &carver.pixels[size_t(y) * width * 4], size_t(newWidth) * 4);
                continue;
            }
            // Widening reads the original source again while the target is being written, so the
            // two must not overlap.
            const uint8_t *from = source + size_t(y) * sourceRowBytes;
            for (int32_t x = 0; x < width; ++x) {
                std::memcpy(to, from + size_t(x) * 4, 4);
                to += 4;
                // Each round marks a different original pixel in every row, so a row gains exactly
                // deltaWidth pixels.
                if (doubled[size_t(y) * width + x]) {
                    const uint8_t *next = from + size_t(std::min(x + 1, width - 1)) * 4;
                    // The added pixel is the rounded average of this one and its right neighbour:
                    // 10 and 13 give 12. The last column is averaged with itself and so repeats
                    // unchanged.
                    for (int c = 0; c < 4; ++c) to[c] = uint8_t((from[size_t(x) * 4 + c] + next[c] + 1) / 2);
                    to += 4;
                }
            }
        }
        return true;
    } catch (const std::bad_alloc &) {
        // The carver's planes are vectors of the picture's size: without them the routine
        // refuses, as it does for any input it cannot work on.
        return false;
    }
}

}  // namespace platform
