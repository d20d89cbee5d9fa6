// Internal helpers of the platform filters: OpenCV views of our pictures, the thread count shared
// with OpenCV, scratch copies and per-pixel loops.
#pragma once
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/filters/picture.h"
#include "support/parallel_rows.h"

namespace platform::filters::detail {

inline cv::Mat matOf(const Picture &p) { return cv::Mat(p.height, p.width, CV_8UC(p.channels), p.pixels, p.rowBytes); }
// OpenCV only reads through this header; the const_cast never leads to a write.
inline cv::Mat matOf(const ConstPicture &p) {
    return cv::Mat(p.height, p.width, CV_8UC(p.channels), const_cast<uint8_t *>(p.pixels), p.rowBytes);
}

// Gives OpenCV the engine's current row-thread count, so both fan out alike; OpenCV's filters
// compute each output row independently, so results do not depend on the count either way.
void syncOpenCvThreads();
// Tells OpenCV an exact thread count (1 for the operations whose result depends on the count).
void setOpenCvThreads(int32_t threads);

// Copies a picture's pixels row by row (same shape, no overlap).
void copyPicture(const ConstPicture &from, const Picture &to);

// True when the two views share any byte.
bool overlaps(const ConstPicture &a, const ConstPicture &b);

inline uint8_t clampByte(float v) { return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f)); }
inline uint8_t clampByte(double v) { return uint8_t(std::clamp(v + 0.5, 0.0, 255.0)); }
inline uint8_t clampByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// Rec. 601 luminance of an RGB triple in 0..255.
inline float luma(const uint8_t *p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

// Runs body(y) over rows, in parallel above the engine's pixel threshold.
template <class Body>
void rows(int32_t width, int32_t height, Body &&body) {
    forEachRow(height, aboveParallelPixelThreshold(width, height), static_cast<Body &&>(body));
}

// Applies a per-pixel colour function f(uint8_t *rgb) to the colour channels of an RGB or RGBA
// picture in place; alpha stays.
template <class F>
void eachColourPixel(const Picture &p, F &&f) {
    rows(p.width, p.height, [&](int32_t y) noexcept {
        uint8_t *r = p.row(y);
        for (int32_t x = 0; x < p.width; ++x) f(r + size_t(x) * size_t(p.channels));
    });
}

// A 256-entry table applied to the colour channels (alpha stays).
void applyTable(const Picture &p, const uint8_t table[256]);

// Hash of integer coordinates and a seed: the noise of every seeded routine is a pure function of
// the pixel position, so any number of threads gives the same picture.
inline uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}
// Uniform in [0, 1) from a hash.
inline float unit(uint32_t h) { return float(h >> 8) * (1.0f / 16777216.0f); }

// The in-place pattern: when target overlaps source, a scratch copy of the source is made first.
struct SourceCopy {
    std::vector<uint8_t> bytes;
    ConstPicture view;
    SourceCopy(const ConstPicture &source, const ConstPicture &target) : view(source) {
        if (!overlaps(source, target)) return;
        const size_t packedRow = size_t(source.width) * size_t(source.channels);
        bytes.resize(packedRow * size_t(source.height));
        for (int32_t y = 0; y < source.height; ++y)
            std::memcpy(bytes.data() + packedRow * size_t(y), source.row(y), packedRow);
        view = ConstPicture(bytes.data(), source.width, source.height, packedRow, source.channels);
    }
};

}  // namespace platform::filters::detail

namespace platform::filters::detail {

// Runs an OpenCV operation f(in, out) from source to target. Out-of-place the target's own memory
// is the output; when the two share bytes the result goes through a scratch picture. OpenCV
// failures (no memory, an unsupported case) give false.
template <class F>
bool cvRun(const ConstPicture &source, const Picture &target, F &&f) {
    syncOpenCvThreads();
    try {
        cv::Mat in = matOf(source), out = matOf(target);
        if (overlaps(source, target)) {
            cv::Mat scratch;
            f(in, scratch);
            if (scratch.size() != out.size() || scratch.type() != out.type()) return false;
            scratch.copyTo(out);
            return true;
        }
        cv::Mat result = out;
        f(in, result);
        if (result.data != out.data) {
            if (result.size() != out.size() || result.type() != out.type()) return false;
            result.copyTo(out);
        }
        return true;
    } catch (const cv::Exception &) {
        // OpenCV reports its failures (sizes it rejects, memory it cannot get) by throwing: for
        // the engine that is a filter that refuses.
        return false;
    }
}

// Bilinear sample with edges repeating, added with `weight` into acc[N], N the picture's channels.
template <int32_t N>
inline void addSampleOf(const ConstPicture &p, float x, float y, float weight, float *acc) {
    x = std::clamp(x, 0.0f, float(p.width - 1));
    y = std::clamp(y, 0.0f, float(p.height - 1));
    const int32_t x0 = std::min(int32_t(x), p.width - 1), y0 = std::min(int32_t(y), p.height - 1);
    const int32_t x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
    const float tx = x - float(x0), ty = y - float(y0);
    const uint8_t *a = p.row(y0) + size_t(x0) * N, *b = p.row(y0) + size_t(x1) * N;
    const uint8_t *c = p.row(y1) + size_t(x0) * N, *d = p.row(y1) + size_t(x1) * N;
    const float wa = weight * (1 - tx) * (1 - ty), wb = weight * tx * (1 - ty), wc = weight * (1 - tx) * ty,
                wd = weight * tx * ty;
    for (int32_t k = 0; k < N; ++k) acc[k] += wa * a[k] + wb * b[k] + wc * c[k] + wd * d[k];
}

// The same for a channel count known only at run time (1..4).
inline void addSample(const ConstPicture &p, float x, float y, float weight, float *acc) {
    switch (p.channels) {
        case 1: return addSampleOf<1>(p, x, y, weight, acc);
        case 2: return addSampleOf<2>(p, x, y, weight, acc);
        case 3: return addSampleOf<3>(p, x, y, weight, acc);
        default: return addSampleOf<4>(p, x, y, weight, acc);
    }
}

}  // namespace platform::filters::detail
