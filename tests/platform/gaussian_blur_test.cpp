// The 8-bit Gaussian blur against the plain clamped two-pass loop it computes: the same bytes for
// every channel count, at the edges, with padded rows and with kernels wider than the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gaussian_blur.h"

namespace {

// The source is read with its own stride, so its rows may be padded, but the result has tight rows
// of w * n bytes, the layout the test asks the real blur to write.
std::vector<uint8_t> plainBlur(const std::vector<uint8_t> &src, size_t rowBytes, int32_t w, int32_t h, int32_t n,
                               double radius) {
    // Three radii on each side, rounded up and kept within 1 to 4096: radius 1.5 gives ceil(4.5) =
    // 5 and so 11 weights, radius 0.3 gives the minimum of 1.
    const int32_t reach = std::max(1, int32_t(std::min(std::ceil(3.0 * radius), 4096.0)));
    std::vector<float> kernel(size_t(2 * reach + 1));
    double sum = 0.0;
    for (int32_t k = -reach; k <= reach; ++k) {
        const double v = std::exp(-(double(k) * k) / (2.0 * radius * radius));
        kernel[size_t(k + reach)] = float(v);
        sum += v;
    }
    // The weights are divided by the sum of the unrounded doubles, so they total about 1 and a
    // flat area keeps its level.
    for (float &v : kernel) v = float(v / sum);
    std::vector<float> across(size_t(w) * n * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < n; ++c) {
                float s = 0.0f;
                // Float sums depend on the order of addition. Changing this order may alter a low
                // bit and, after rounding, a byte of the exact comparison.
                for (int32_t k = -reach; k <= reach; ++k)
                    s += kernel[size_t(k + reach)] *
                         src[size_t(y) * rowBytes + size_t(std::clamp(x + k, 0, w - 1)) * n + c];
                across[(size_t(y) * w + x) * n + c] = s;
            }
    std::vector<uint8_t> out(size_t(w) * n * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t i = 0; i < w * n; ++i) {
            float s = 0.0f;
            for (int32_t k = -reach; k <= reach; ++k)
                s += kernel[size_t(k + reach)] * across[size_t(std::clamp(y + k, 0, h - 1)) * w * n + i];
            // Adding a half before the truncating cast rounds to nearest: 41.6 becomes 42.1 and is
            // stored as 42.
            const float v = s + 0.5f;
            out[size_t(y) * w * n + i] = v <= 0.0f ? 0 : v >= 255.0f ? 255 : uint8_t(v);
        }
    return out;
}

TEST(GaussianBlur8, EqualsThePlainClampedLoop) {
    struct Case {
        int32_t w, h, n;
        double radius;
    };
    // The 9 x 7 case with radius 30 reaches 90 pixels, so most of its samples are clamped ones.
    for (const Case &c : {Case{37, 23, 1, 1.5}, Case{40, 31, 3, 4.0}, Case{33, 45, 4, 2.2}, Case{9, 7, 4, 30.0},
                          Case{1, 12, 2, 3.0}, Case{64, 64, 1, 0.3}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.n << " r" << c.radius);
        const size_t rowBytes = size_t(c.w) * c.n + 5;  // padded rows
        std::vector<uint8_t> src(rowBytes * c.h);
        uint32_t seed = 3;
        // The padding is filled with noise too, so a blur that read beyond w * n bytes of a row
        // would give different bytes.
        for (uint8_t &v : src) seed = seed * 214013u + 2531011u, v = uint8_t(seed >> 16);
        std::vector<uint8_t> out(size_t(c.w) * c.n * c.h);
        ASSERT_TRUE(
            platform::gaussianBlur8(src.data(), rowBytes, out.data(), size_t(c.w) * c.n, c.w, c.h, c.n, c.radius));
        EXPECT_EQ(out, plainBlur(src, rowBytes, c.w, c.h, c.n, c.radius));
    }
}

}  // namespace
