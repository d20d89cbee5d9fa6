#include "platform/fill.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "support/heap.h"
#include "support/parallel_rows.h"

namespace platform {
namespace {

bool validPicture(const void *pixels, int32_t bytesPerPixel, int32_t width, int32_t height, size_t rowBytes) {
    return pixels && width > 0 && height > 0 && rowBytes >= size_t(width) * size_t(bytesPerPixel);
}

// Distance of a pixel of Bpp bytes from the reference.
template <int Bpp>
inline uint32_t distanceOf(const uint8_t *p, const Rgba8 &c) {
    if constexpr (Bpp == 1) {
        const int32_t d = int32_t(p[0]) - c.r;
        return uint32_t(3 * d * d);
    } else {
        return colourDistance(p, c);
    }
}

// Span fill: each stack entry is a run of row y - dy (already taken) whose neighbours on row y are
// still to be explored. A run found on row y is taken whole and explored onward in direction dy;
// only the parts of it reaching past its parent run are explored back toward the parent's row, so
// a pixel is tested about twice. `visited(y, x)` tells a pixel already taken; `take(y, left,
// right)` takes a run.
template <int Bpp, class Visited, class Take>
void scanRegion(const uint8_t *pixels, int32_t width, int32_t height, size_t rowBytes, int32_t x0, int32_t y0,
                uint32_t threshold, Visited visited, Take take) {
    Rgba8 seed;
    const uint8_t *start = pixels + size_t(y0) * rowBytes + size_t(x0) * Bpp;
    seed.r = start[0];
    if constexpr (Bpp > 1) seed.g = start[1], seed.b = start[2];
    auto open = [&](int32_t y, const uint8_t *row, int32_t x) {
        return !visited(y, x) && distanceOf<Bpp>(row + size_t(x) * Bpp, seed) <= threshold;
    };
    struct Run {
        int32_t y, left, right, dy;
    };
    std::vector<Run> stack;
    stack.reserve(1024);
    auto push = [&](int32_t y, int32_t left, int32_t right, int32_t dy) {
        if (y >= 0 && y < height && left <= right) stack.push_back({y, left, right, dy});
    };
    // The start pixel's own run, explored both ways.
    {
        const uint8_t *row = pixels + size_t(y0) * rowBytes;
        int32_t left = x0, right = x0;
        while (left > 0 && open(y0, row, left - 1)) --left;
        while (right + 1 < width && open(y0, row, right + 1)) ++right;
        take(y0, left, right);
        push(y0 + 1, left, right, 1);
        push(y0 - 1, left, right, -1);
    }
    while (!stack.empty()) {
        const Run r = stack.back();
        stack.pop_back();
        const uint8_t *row = pixels + size_t(r.y) * rowBytes;
        int32_t x = r.left;
        if (open(r.y, row, x)) {
            // A run touching the parent's left end may reach past it to the left.
            int32_t left = x;
            while (left > 0 && open(r.y, row, left - 1)) --left;
            while (x + 1 < width && open(r.y, row, x + 1)) ++x;
            take(r.y, left, x);
            push(r.y + r.dy, left, x, r.dy);
            push(r.y - r.dy, left, r.left - 1, -r.dy);
            push(r.y - r.dy, r.right + 1, x, -r.dy);
            ++x;
        }
        // The other runs starting within the parent's span.
        while (x <= r.right) {
            while (x <= r.right && !open(r.y, row, x)) ++x;
            if (x > r.right) break;
            const int32_t left = x;
            while (x + 1 < width && open(r.y, row, x + 1)) ++x;
            take(r.y, left, x);
            push(r.y + r.dy, left, x, r.dy);
            push(r.y - r.dy, r.right + 1, x, -r.dy);
            ++x;
        }
    }
}

template <int Bpp>
void markRegion(const uint8_t *pixels, int32_t width, int32_t height, size_t rowBytes, int32_t x0, int32_t y0,
                uint32_t threshold, uint8_t *mask) {
    scanRegion<Bpp>(
        pixels, width, height, rowBytes, x0, y0, threshold,
        [&](int32_t y, int32_t x) { return mask[size_t(y) * size_t(width) + size_t(x)] != 0; },
        [&](int32_t y, int32_t left, int32_t right) {
            std::memset(mask + size_t(y) * size_t(width) + size_t(left), 1, size_t(right - left + 1));
        });
}

bool markRegionAny(const uint8_t *pixels, int32_t bytesPerPixel, int32_t width, int32_t height, size_t rowBytes,
                   int32_t x, int32_t y, uint32_t threshold, uint8_t *mask) {
    std::memset(mask, 0, size_t(width) * size_t(height));
    switch (bytesPerPixel) {
        case 1: markRegion<1>(pixels, width, height, rowBytes, x, y, threshold, mask); return true;
        case 3: markRegion<3>(pixels, width, height, rowBytes, x, y, threshold, mask); return true;
        case 4: markRegion<4>(pixels, width, height, rowBytes, x, y, threshold, mask); return true;
        default: return false;
    }
}

inline void paint(uint8_t *p, const Rgba8 &c, FillChannels channels) {
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
    if (channels == FillChannels::All) p[3] = c.a;
}

}  // namespace

bool colourMatchMask(const uint8_t *pixels, int32_t bytesPerPixel, int32_t width, int32_t height, size_t rowBytes,
                     int32_t x, int32_t y, uint32_t threshold, uint8_t *mask) {
    if (!mask || !validPicture(pixels, bytesPerPixel, width, height, rowBytes)) return false;
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return false;
    return markRegionAny(pixels, bytesPerPixel, width, height, rowBytes, x, y, threshold, mask);
}

bool floodFill(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, int32_t x, int32_t y, uint32_t threshold,
               Rgba8 fill, FillChannels channels) {
    if (!validPicture(rgba, 4, width, height, rowBytes)) return false;
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const uint8_t *start = rgba + size_t(y) * rowBytes + size_t(x) * 4;
    const Rgba8 seed{start[0], start[1], start[2], 0};
    if (colourDistance(&fill.r, seed) > threshold) {
        // A painted pixel can never match again: painting marks the region as it is found.
        scanRegion<4>(
            rgba, width, height, rowBytes, x, y, threshold, [](int32_t, int32_t) { return false; },
            [&](int32_t row, int32_t left, int32_t right) {
                uint8_t *p = rgba + size_t(row) * rowBytes + size_t(left) * 4;
                for (int32_t i = left; i <= right; ++i, p += 4) paint(p, fill, channels);
            });
        return true;
    }
    HeapArray<uint8_t> mask = x_NewCharUndoReduce(size_t(width) * size_t(height));
    if (!mask) return false;
    markRegionAny(rgba, 4, width, height, rowBytes, x, y, threshold, mask.get());
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t row) noexcept {
        uint8_t *p = rgba + size_t(row) * rowBytes;
        const uint8_t *m = mask.get() + size_t(row) * size_t(width);
        for (int32_t i = 0; i < width; ++i, p += 4)
            if (m[i]) paint(p, fill, channels);
    });
    return true;
}

bool replaceColour(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, Rgba8 target, uint32_t threshold,
                   Rgba8 replacement, FillChannels channels) {
    if (!validPicture(rgba, 4, width, height, rowBytes)) return false;
    // Branch-free on whole pixels so the loop runs in vector lanes: a matching pixel takes the
    // replacement's bytes under `change`, the rest keep theirs.
    const uint32_t change = channels == FillChannels::All ? 0xFFFFFFFFu : 0x00FFFFFFu;
    const uint32_t with = (uint32_t(replacement.r) | uint32_t(replacement.g) << 8 | uint32_t(replacement.b) << 16 |
                           uint32_t(replacement.a) << 24) &
                          change;
    const int32_t tr = target.r, tg = target.g, tb = target.b;
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t row) noexcept {
        uint8_t *p = rgba + size_t(row) * rowBytes;
#pragma omp simd
        for (int32_t i = 0; i < width; ++i) {
            uint32_t v;
            std::memcpy(&v, p + size_t(i) * 4, 4);
            const int32_t dr = int32_t(v & 255) - tr, dg = int32_t((v >> 8) & 255) - tg,
                          db = int32_t((v >> 16) & 255) - tb;
            const uint32_t match = 0u - uint32_t(uint32_t(dr * dr + dg * dg + db * db) <= threshold);
            v = (v & ~(match & change)) | (with & match);
            std::memcpy(p + size_t(i) * 4, &v, 4);
        }
    });
    return true;
}

bool replaceAlphaRange(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, int32_t alpha, int32_t tolerance,
                       Rgba8 replacement) {
    if (!validPicture(rgba, 4, width, height, rowBytes)) return false;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *p = rgba + size_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x, p += 4)
            if (std::abs(int32_t(p[3]) - alpha) <= tolerance) paint(p, replacement, FillChannels::All);
    }
    return true;
}

uint32_t findFreeColour(const uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes) {
    if (!validPicture(rgba, 4, width, height, rowBytes)) return 0;
    // First pass: the reds that occur with green 0 and blue 0.
    uint64_t reds[4] = {};
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *p = rgba + size_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x, p += 4)
            if ((p[1] | p[2]) == 0) reds[p[0] >> 6] |= uint64_t(1) << (p[0] & 63);
    }
    for (uint32_t r = 0; r < 256; ++r)
        if (!(reds[r >> 6] & (uint64_t(1) << (r & 63)))) return r;
    // Second pass: every colour present, one bit each, indexed blue << 16 | green << 8 | red.
    std::vector<uint64_t> present(size_t(1) << 18, 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *p = rgba + size_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x, p += 4) {
            const uint32_t key = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            present[key >> 6] |= uint64_t(1) << (key & 63);
        }
    }
    // In key order the search runs blue outermost, then green, then red: the first missing key wins.
    for (size_t word = 0; word < present.size(); ++word) {
        if (present[word] == ~uint64_t(0)) continue;
        for (uint32_t bit = 0; bit < 64; ++bit)
            if (!(present[word] & (uint64_t(1) << bit))) return uint32_t(word * 64 + bit);
    }
    return 256;
}

}  // namespace platform
