#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/overlay.h"

namespace {

// An image of w x h pixels of `bytes` bytes with `padding` spare bytes after each row; every byte
// holds a distinct value derived from `seed`.
struct Image {
    int32_t width, height, bytes;
    size_t rowBytes;
    std::vector<uint8_t> data;
    Image(int32_t w, int32_t h, int32_t b, size_t padding, uint8_t seed)
        : width(w), height(h), bytes(b), rowBytes(size_t(w) * b + padding), data(rowBytes * h) {
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(seed + i * 7);
    }
    const uint8_t *at(int32_t x, int32_t y) const { return data.data() + size_t(y) * rowBytes + size_t(x) * bytes; }
};

// A base pixel is the overlay's pixel (x - ox, y - oy) where that exists, else unchanged; spare
// bytes at the row ends are never touched.
void expectPlaced(const Image &before, const Image &after, const Image &overlay, int32_t ox, int32_t oy) {
    for (int32_t y = 0; y < before.height; ++y) {
        for (int32_t x = 0; x < before.width; ++x) {
            const int32_t sx = x - ox, sy = y - oy;
            const bool covered = sx >= 0 && sy >= 0 && sx < overlay.width && sy < overlay.height;
            const uint8_t *expected = covered ? overlay.at(sx, sy) : before.at(x, y);
            for (int32_t b = 0; b < before.bytes; ++b)
                ASSERT_EQ(after.at(x, y)[b], expected[b]) << "pixel " << x << "," << y << " at " << ox << "," << oy;
        }
        for (size_t spare = size_t(before.width) * before.bytes; spare < before.rowBytes; ++spare)
            ASSERT_EQ(after.data[y * before.rowBytes + spare], before.data[y * before.rowBytes + spare]);
    }
}

TEST(Overlay, PlacesTheOverlayClippedToTheBaseForEveryPixelSize) {
    const int32_t positions[][2] = {{0, 0}, {1, 2}, {3, 3}, {4, 0}, {-1, -1}, {-2, 1}, {5, 4}, {-3, -2}, {2, -1}};
    for (const int32_t bytes : {1, 2, 3, 4, 8}) {
        for (const size_t padding : {size_t(0), size_t(5)}) {
            for (const auto &at : positions) {
                const Image before(5, 4, bytes, padding, 1);
                Image base = before;
                const Image overlay(3, 2, bytes, padding == 0 ? 0 : 3, 200);
                ASSERT_TRUE(platform::overlayImage(base.data.data(), base.width, base.height, base.rowBytes,
                                                   overlay.data.data(), overlay.width, overlay.height,
                                                   overlay.rowBytes, at[0], at[1], bytes));
                expectPlaced(before, base, overlay, at[0], at[1]);
            }
        }
    }
}

TEST(Overlay, AWindowOfALargerImageIsReadThroughANegativePlace) {
    // Taking the 2 x 2 block at (3, 1) of a 6 x 4 image: the small image is the base.
    const Image big(6, 4, 8, 0, 9);
    Image small(2, 2, 8, 0, 0);
    ASSERT_TRUE(platform::overlayImage(small.data.data(), 2, 2, small.rowBytes, big.data.data(), 6, 4, big.rowBytes,
                                       -3, -1, 8));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            for (int32_t b = 0; b < 8; ++b) EXPECT_EQ(small.at(x, y)[b], big.at(x + 3, y + 1)[b]);
}

TEST(Overlay, BadArgumentsLeaveTheBaseAlone) {
    const Image before(4, 3, 4, 0, 3);
    Image base = before;
    const Image overlay(2, 2, 4, 0, 90);
    void *b = base.data.data();
    const void *o = overlay.data.data();
    EXPECT_FALSE(platform::overlayImage(nullptr, 4, 3, 16, o, 2, 2, 8, 0, 0, 4));
    EXPECT_FALSE(platform::overlayImage(b, 4, 3, 16, nullptr, 2, 2, 8, 0, 0, 4));
    for (const int32_t bytes : {0, 5, 6, 7, 16, -1}) EXPECT_FALSE(platform::overlayImage(b, 4, 3, 16, o, 2, 2, 8, 0, 0, bytes));
    EXPECT_FALSE(platform::overlayImage(b, -4, 3, 16, o, 2, 2, 8, 0, 0, 4));
    EXPECT_FALSE(platform::overlayImage(b, 4, 3, 16, o, 2, -2, 8, 0, 0, 4));
    EXPECT_FALSE(platform::overlayImage(b, 4, 3, 15, o, 2, 2, 8, 0, 0, 4));  // rows shorter than their pixels
    EXPECT_FALSE(platform::overlayImage(b, 4, 3, 16, o, 2, 2, 7, 0, 0, 4));
    // Entirely outside, or of no size: nothing to do, and that is no failure.
    EXPECT_TRUE(platform::overlayImage(b, 4, 3, 16, o, 2, 2, 8, 4, 0, 4));
    EXPECT_TRUE(platform::overlayImage(b, 4, 3, 16, o, 2, 2, 8, -2, 0, 4));
    EXPECT_TRUE(platform::overlayImage(b, 4, 3, 16, o, 2, 2, 8, 0, 3, 4));
    EXPECT_TRUE(platform::overlayImage(b, 4, 3, 16, o, 2, 2, 8, INT32_MIN, INT32_MAX, 4));
    EXPECT_TRUE(platform::overlayImage(b, 4, 3, 16, o, 0, 0, 0, 1, 1, 4));
    EXPECT_EQ(base.data, before.data);
}

}  // namespace
