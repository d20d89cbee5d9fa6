// Crops, quarter turns, flips, the offset transform and seam carving on small pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/geometry.h"

using namespace platform;

namespace {

// A w x h one-byte picture whose pixel (x, y) is 10 y + x.
std::vector<uint8_t> indexPicture(int32_t w, int32_t h) {
    // Values stay distinct only up to 10 columns and must fit a byte, so the expected lists below
    // can be read as row digit, column digit.
    std::vector<uint8_t> picture(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) picture[size_t(y) * w + x] = uint8_t(10 * y + x);
    return picture;
}

TEST(Crop, CutsTheRectangleWithExclusiveEdges) {
    const auto picture = indexPicture(4, 3);
    std::vector<uint8_t> target(4, 0);
    // Left and top are 1, right and bottom 3. The last two are excluded, so columns 1 to 2 of rows
    // 1 to 2 are copied into target rows of 2 bytes.
    ASSERT_TRUE(cropImage(picture.data(), 4, 3, 4, 1, 1, 3, 3, 1, target.data(), 2));
    EXPECT_EQ(target, (std::vector<uint8_t>{11, 12, 21, 22}));
}

TEST(Crop, RefusesRectanglesOutsideOrEmpty) {
    const auto picture = indexPicture(4, 3);
    std::vector<uint8_t> target(16, 0xAA);
    // The refusals run through a negative left edge, a right edge of 5 in a width of 4, no width,
    // no height and a null source.
    EXPECT_FALSE(cropImage(picture.data(), 4, 3, 4, -1, 0, 2, 2, 1, target.data(), 3));
    EXPECT_FALSE(cropImage(picture.data(), 4, 3, 4, 0, 0, 5, 2, 1, target.data(), 5));
    EXPECT_FALSE(cropImage(picture.data(), 4, 3, 4, 2, 0, 2, 2, 1, target.data(), 4));
    EXPECT_FALSE(cropImage(picture.data(), 4, 3, 4, 0, 2, 2, 1, 1, target.data(), 4));
    EXPECT_FALSE(cropImage(nullptr, 4, 3, 4, 0, 0, 1, 1, 1, target.data(), 4));
    // The target still holds its fill, so a refused crop must decide before it writes its first
    // byte.
    EXPECT_EQ(target, std::vector<uint8_t>(16, 0xAA));
}

TEST(QuickRotate, QuarterAndHalfTurns) {
    // 3 x 2:  0  1  2
    //        10 11 12
    const auto picture = indexPicture(3, 2);
    std::vector<uint8_t> right(6), left(6), half(6);
    // The fifth argument picks the turn: 0 clockwise, 1 half, 2 counter-clockwise, and 3 is
    // refused. Quarter turns swap width and height, hence target rows of 2 bytes here and 3 for
    // the half turn.
    ASSERT_TRUE(quickRotateImage(picture.data(), 3, 2, 3, 0, 1, right.data(), 2));
    ASSERT_TRUE(quickRotateImage(picture.data(), 3, 2, 3, 2, 1, left.data(), 2));
    ASSERT_TRUE(quickRotateImage(picture.data(), 3, 2, 3, 1, 1, half.data(), 3));
    EXPECT_EQ(right, (std::vector<uint8_t>{10, 0, 11, 1, 12, 2}));  // clockwise: 2 x 3
    EXPECT_EQ(left, (std::vector<uint8_t>{2, 12, 1, 11, 0, 10}));   // counter-clockwise
    EXPECT_EQ(half, (std::vector<uint8_t>{12, 11, 10, 2, 1, 0}));
    EXPECT_FALSE(quickRotateImage(picture.data(), 3, 2, 3, 3, 1, half.data(), 3));
}

TEST(QuickRotate, FourPixelBytesMoveTogether) {
    const uint8_t picture[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 x 1
    uint8_t target[8] = {};
    // Turning the row clockwise puts its left pixel on top, so the bytes keep their order. The
    // counter-clockwise turn puts the right pixel on top, with the four bytes inside each pixel
    // still in order.
    ASSERT_TRUE(quickRotateImage(picture, 2, 1, 8, 0, 4, target, 4));  // 1 x 2
    const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(std::equal(target, target + 8, expected));
    ASSERT_TRUE(quickRotateImage(picture, 2, 1, 8, 2, 4, target, 4));
    const uint8_t expectedLeft[8] = {5, 6, 7, 8, 1, 2, 3, 4};
    EXPECT_TRUE(std::equal(target, target + 8, expectedLeft));
}

TEST(Flip, HorizontalAndVertical) {
    auto picture = indexPicture(3, 2);
    ASSERT_TRUE(flipImageHorizontal(picture.data(), 3, 2, 3, 1));
    EXPECT_EQ(picture, (std::vector<uint8_t>{2, 1, 0, 12, 11, 10}));
    // This flips the picture already mirrored above, so the two steps together equal a half turn
    // of the original.
    ASSERT_TRUE(flipImageVertical(picture.data(), 3, 2, 3));
    EXPECT_EQ(picture, (std::vector<uint8_t>{12, 11, 10, 2, 1, 0}));
    EXPECT_FALSE(flipImageHorizontal(nullptr, 3, 2, 3, 1));
}

// One row of four RGBA pixels whose red byte is 1..4, shifted one to the right.
TEST(Offset, EveryEdgeMode) {
    const uint8_t source[16] = {1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255, 4, 0, 0, 255};
    // The lowest byte of the colour is red, so the value is stored in memory as 10 20 30 80 in
    // hex.
    const uint32_t fill = 0x80302010;  // red 0x10, green 0x20, blue 0x30, alpha 0x80
    struct Case {
        int32_t edge;
        uint8_t first[4];
    } cases[] = {
        {kOffsetFillColour, {0x10, 0x20, 0x30, 0x80}},
        {7, {0x10, 0x20, 0x30, 0x80}},  // an unlisted mode fills too
        {kOffsetWrap, {4, 0, 0, 255}},
        {kOffsetRepeatEdge, {1, 0, 0, 255}},
    };
    for (const Case &c : cases) {
        uint8_t target[16] = {};
        ASSERT_TRUE(offsetImageRGBA32(source, target, 4, 1, 1, 0, c.edge, fill));
        EXPECT_TRUE(std::equal(target, target + 4, c.first)) << c.edge;
        // Only the uncovered first pixel depends on the edge mode. The other three come from
        // source pixels 0 to 2 in every case.
        EXPECT_EQ(target[4], 1);
        EXPECT_EQ(target[8], 2);
        EXPECT_EQ(target[12], 3);
    }
    uint8_t target[16] = {};
    // Target x takes source x minus the shift: 0 + 6 = 6, which wraps in a width of 4 to pixel 2,
    // whose red is 3.
    ASSERT_TRUE(offsetImageRGBA32(source, target, 4, 1, -6, 0, kOffsetWrap, 0));  // wraps more than once
    EXPECT_EQ(target[0], 3);
    // Source and target must be different buffers. The cast only gets the same pointer past the
    // compiler, and the call has to refuse it.
    EXPECT_FALSE(offsetImageRGBA32(source, const_cast<uint8_t *>(source), 4, 1, 1, 0, 1, 0));
}

// A 6 x 3 picture whose column x has grey 10 x: the edge columns have the least energy.
std::vector<uint8_t> gradientPicture(int32_t w, int32_t h) {
    // Four bytes per pixel in tight rows, so a row takes w * 4 bytes. The grey 10 * x fits a byte
    // up to column 25.
    std::vector<uint8_t> picture(size_t(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t *p = &picture[(size_t(y) * w + x) * 4];
            p[0] = p[1] = p[2] = uint8_t(10 * x);
            p[3] = 255;
        }
    return picture;
}

// Looking at red alone is enough to tell the columns apart, because the pictures are grey and red
// names the source column.
std::vector<int> redColumns(const std::vector<uint8_t> &picture, int32_t w, int32_t row) {
    std::vector<int> reds;
    for (int32_t x = 0; x < w; ++x) reds.push_back(picture[(size_t(row) * w + x) * 4]);
    return reds;
}

TEST(SeamCarve, RemovesTheCheapestSeams) {
    const auto picture = gradientPicture(6, 3);
    std::vector<uint8_t> target(5 * 3 * 4);
    // A change of -1 takes out one seam, leaving rows of 5 * 4 = 20 bytes. Of the two edge columns
    // the left one goes: the expected rows have lost 0 and still hold 50.
    ASSERT_TRUE(seamCarveRGBA32(picture.data(), 6, 3, 24, nullptr, 0, 0, target.data(), 20, -1, 1000));
    for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(redColumns(target, 5, y), (std::vector<int>{10, 20, 30, 40, 50}));
}

TEST(SeamCarve, TheWeightMapSteersSeamsAroundProtectedPixels) {
    const auto picture = gradientPicture(6, 3);
    // Columns 0 and 1 protected (level 0), the rest editable.
    std::vector<uint16_t> map(6 * 3, 65535);
    // With the left columns protected the seam has to go to the other cheap edge, so 50 disappears
    // and 0 stays, the reverse of the test without a map. The map has one 16-bit level per pixel.
    for (int32_t y = 0; y < 3; ++y) map[size_t(y) * 6] = map[size_t(y) * 6 + 1] = 0;
    std::vector<uint8_t> target(5 * 3 * 4);
    ASSERT_TRUE(seamCarveRGBA32(picture.data(), 6, 3, 24, map.data(), 6, 3, target.data(), 20, -1, 1000));
    for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(redColumns(target, 5, y), (std::vector<int>{0, 10, 20, 30, 40}));
}

TEST(SeamCarve, WideningDoublesTheCheapestSeams) {
    const auto picture = gradientPicture(6, 2);
    std::vector<uint8_t> target(8 * 2 * 4);
    // Two seams are added, so rows grow to 8 * 4 = 32 bytes. Column 0 gives 0 and (0 + 10) / 2 =
    // 5, column 1 gives 10 and (10 + 20) / 2 = 15, and the other four columns pass through.
    ASSERT_TRUE(seamCarveRGBA32(picture.data(), 6, 2, 24, nullptr, 0, 0, target.data(), 32, 2, 1000));
    // The first seam is column 0; in the narrowed copy column 1 is then the cheapest edge. Each
    // doubled pixel is followed by the mean of itself and its right neighbour.
    for (int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(redColumns(target, 8, y), (std::vector<int>{0, 5, 10, 15, 20, 30, 40, 50}));
}

TEST(SeamCarve, RefusesImpossibleWidths) {
    const auto picture = gradientPicture(4, 2);
    std::vector<uint8_t> target(64);
    // Taking out all 4 columns would leave no picture, and adding 5 asks for more seams than the 4
    // columns can give.
    EXPECT_FALSE(seamCarveRGBA32(picture.data(), 4, 2, 16, nullptr, 0, 0, target.data(), 16, -4, 1000));
    EXPECT_FALSE(seamCarveRGBA32(picture.data(), 4, 2, 16, nullptr, 0, 0, target.data(), 36, 5, 1000));
    EXPECT_FALSE(seamCarveRGBA32(picture.data(), 4, 2, 16, nullptr, 0, 0, target.data(), 8, 0, 1000));  // rows too short
    // No change of width is a valid request and has to copy the picture byte for byte.
    EXPECT_TRUE(seamCarveRGBA32(picture.data(), 4, 2, 16, nullptr, 0, 0, target.data(), 16, 0, 1000));
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), target.begin()));
}

}  // namespace
