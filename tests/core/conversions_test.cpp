// Buffer-to-buffer conversions, the alpha pre- and post-filters and the mask-and-texture adjusts.
#include "transfer_fixture.h"

namespace {
// The high bytes carry the coordinates, so an 8-bit result tells which source pixel it came from;
// the low bytes are there to be dropped. Rows are packed: at width 4 a row takes 4 x 8 = 32 bytes.
std::vector<uint16_t> wideRect(int32_t width, int32_t height) {
    // Pixel (x, y) = (x << 8 | 0x11, y << 8 | 0x22, 0x3300, 0xFF44).
    std::vector<uint16_t> pixels(size_t(width) * height * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint16_t *p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = uint16_t(x << 8 | 0x11);
            p[1] = uint16_t(y << 8 | 0x22);
            p[2] = 0x3300;
            p[3] = 0xFF44;
        }
    return pixels;
}
}  // namespace

TEST_F(TransferTest, RGBA64RectToRGBA32LosesTheColumnAndRowAtTheCanvasEdge) {
    makeCanvas(4, 3);
    const std::vector<uint16_t> source = wideRect(4, 3);
    // x = 0, width = canvas width: 3 columns; y + height reaches the bottom: 1 row fewer.
    std::vector<uint8_t> out(4 * 3 * 4, 0xEE);
    // 0 + 4 reaches canvas width 4 and 1 + 2 reaches height 3, so each side loses one: 3 x 1
    // pixels, written without gaps from the start of out.
    PLX_RGBA64RectToRGBA32(source.data(), 0, 1, 4, 2, 4, 0, out.data());
    // Packed rows of 3 pixels, one row: pixels (0..2, 1).
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 0x33);
    EXPECT_EQ(out[3], 0xFF);
    EXPECT_EQ(out[8], 2);
    EXPECT_EQ(out[12], 0xEE);  // nothing past 3 x 1 pixels

    // Negative x and y become 0 and keep the width and height.
    std::vector<uint8_t> corner(2 * 2 * 4, 0xEE);
    // Here 0 + 2 stays short of both edges, so all four pixels are written. Had the offset of -5
    // been clipped off the width, nothing would be left.
    PLX_RGBA64RectToRGBA32(source.data(), -5, -5, 2, 2, 4, 0, corner.data());
    EXPECT_EQ(corner[4 * 3], 1);      // pixel (1, 1)
    EXPECT_EQ(corner[4 * 3 + 1], 1);

    // Entirely past the edge: nothing.
    std::vector<uint8_t> none(16, 0xEE);
    // x = 3 is still a canvas column, but 3 + 1 reaches the edge and that one column is dropped. A
    // negative width counts as empty too.
    PLX_RGBA64RectToRGBA32(source.data(), 3, 0, 1, 1, 4, 0, none.data());
    PLX_RGBA64RectToRGBA32(source.data(), 9, 0, 1, 1, 4, 0, none.data());
    PLX_RGBA64RectToRGBA32(source.data(), 0, 0, -2147483647, 1, 4, 0, none.data());
    EXPECT_EQ(none, std::vector<uint8_t>(16, 0xEE));
}

TEST_F(TransferTest, RGBA64RectToRGBA24IsNotClampedToTheCanvas) {
    makeCanvas(4, 3);
    const std::vector<uint16_t> source = wideRect(4, 3);
    std::vector<uint8_t> out(4 * 3 * 3, 0xEE);
    PLX_RGBA64RectToRGBA24(source.data(), 0, 0, 4, 3, 4, 0, out.data());
    EXPECT_EQ(out[3 * 3], 3);           // (3, 0) red
    EXPECT_EQ(out[3 * 11 + 1], 2);      // (3, 2) green
    EXPECT_EQ(out[3 * 11 + 2], 0x33);

    // A rectangle starting left of the source reads and writes only its columns inside it.
    std::vector<uint8_t> left(3 * 1 * 3, 0xEE);
    // Output columns keep their place: column 0 lies at source x = -1 and stays 0xEE, column 1
    // gets source x = 0. The RGBA32 form moves the start to 0 instead.
    PLX_RGBA64RectToRGBA24(source.data(), -1, 0, 3, 1, 4, 0, left.data());
    EXPECT_EQ(left[0], 0xEE);
    EXPECT_EQ(left[3], 0);
    EXPECT_EQ(left[6], 1);
    std::vector<uint8_t> right(3 * 3, 0xEE);
    PLX_RGBA64RectToRGBA24(source.data(), 2, 0, 3, 1, 4, 0, right.data());
    EXPECT_EQ(right[0], 2);
    EXPECT_EQ(right[3], 3);
    EXPECT_EQ(right[6], 0xEE);
}

TEST_F(TransferTest, RectConversionsIgnoreXAndY) {
    makeCanvas(4, 3);
    const std::vector<uint16_t> source = wideRect(4, 3);
    std::vector<uint8_t> rgb(2 * 7, 0xEE);  // rows of 7 bytes: 6 used
    // Both pointers address the rectangle's first pixel (1, 1); x and y change nothing.
    PLX_GetRGB24FromRGBA64Rect(rgb.data(), 7, source.data() + (4 + 1) * 4, 4 * 8, 100, -100, 2, 2);
    EXPECT_EQ(rgb[0], 1);
    EXPECT_EQ(rgb[1], 1);
    // Byte 6 is the padding at the end of row 0 and must stay untouched.
    EXPECT_EQ(rgb[6], 0xEE);
    EXPECT_EQ(rgb[7 + 3], 2);
    EXPECT_EQ(rgb[7 + 4], 2);

    std::vector<uint8_t> rgba(2 * 8);
    // The offset counts uint16_t values, so (4 + 1) * 4 skips one row and one pixel; the strides
    // count bytes.
    PLX_GetRGBA32FromRGBA64Rect(rgba.data(), 8, source.data() + (4 + 1) * 4, 4 * 8, -7, 7, 2, 2);
    EXPECT_EQ(rgba[3], 0xFF);
    EXPECT_EQ(rgba[8 + 4], 2);
    EXPECT_EQ(rgba[8 + 5], 2);
}

TEST_F(TransferTest, CanvasSizedConversionsWalkTheCanvas) {
    makeCanvas(4, 3);
    const std::vector<uint16_t> source = wideRect(4, 3);
    std::vector<uint8_t> rgb(4 * 3 * 3);
    // This form takes no size and covers the 4 x 3 canvas. The next one is told 3 x 2 and reads
    // the top left of the same source, whose rows stay 32 bytes.
    PLX_GetRGB24FromRGBA64(rgb.data(), 12, source.data(), 32);
    EXPECT_EQ(rgb[3 * 11], 3);
    EXPECT_EQ(rgb[3 * 11 + 1], 2);

    std::vector<uint8_t> rgba(3 * 2 * 4);
    PLX_GetRGBA32FromRGBA64(rgba.data(), 12, 3, 2, source.data(), 32);
    EXPECT_EQ(rgba[4 * 5], 2);   // (2, 1)
    EXPECT_EQ(rgba[4 * 5 + 1], 1);
    EXPECT_EQ(rgba[4 * 5 + 3], 0xFF);
}

TEST(PackedConversions, MoveTheRightBytes) {
    const uint8_t rgba[8] = {10, 20, 31, 200, 1, 2, 3, 4};
    uint8_t rgb[6] = {};
    PLX_RGBAlphaToRGB(rgb, 2, 1, rgba);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{200, 200, 200, 4, 4, 4}));
    PLX_RGBAToRGB(rgb, 2, 1, rgba);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{10, 20, 31, 1, 2, 3}));

    const uint8_t source[6] = {10, 20, 31, 255, 255, 254};
    uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Alpha becomes the average of the three bytes, rounded down: 61 / 3 = 20 and 764 / 3 = 254.
    // The 9s show that this form leaves the colour bytes of out alone.
    PLX_RGBToRGBAlpha(out, 2, 1, source);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{9, 9, 9, 20, 9, 9, 9, 254}));
    PLX_RGBToRGBA(out, 2, 1, source);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{10, 20, 31, 20, 255, 255, 254, 254}));
}

TEST(AlphaFilters, EightBitPremultiplyAndBack) {
    struct Case {
        Pixel32 before, pre, post;
    };
    // Premultiplying is c * a / 255 to the nearest: 99 at alpha 128 gives 49.7, so 50. The way
    // back is c * 255 / a, rounded down and capped: 99 gives 197.2, so 197, and 200 at alpha 100
    // gives 510, so 255. Alpha 0 and 255 leave the pixel as it is. Alpha 254 leaves the
    // post-filter as 255.
    const Case cases[] = {
        {{99, 49, 24, 128}, {50, 25, 12, 128}, {197, 97, 47, 128}},
        {{100, 50, 25, 128}, {50, 25, 13, 128}, {199, 99, 49, 128}},
        {{100, 50, 25, 254}, {100, 50, 25, 254}, {100, 50, 25, 255}},
        {{200, 0, 255, 100}, {78, 0, 100, 100}, {255, 0, 255, 100}},
        {{7, 8, 9, 0}, {7, 8, 9, 0}, {7, 8, 9, 0}},
        {{7, 8, 9, 255}, {7, 8, 9, 255}, {7, 8, 9, 255}},
        {{255, 255, 255, 1}, {1, 1, 1, 1}, {255, 255, 255, 1}},
    };
    for (const Case &c : cases) {
        // Both filters start from the same pixel; post is not run on the result of pre. Chained,
        // the rounding would not cancel: 24 at alpha 128 goes to 12 and then to 23.
        Pixel32 pre = c.before, post = c.before;
        PLX_AdjustRGBA32PreFilter(&pre.r, 1, 1);
        PLX_AdjustRGBA32PostFilter(&post.r, 1, 1);
        EXPECT_EQ(pre, c.pre) << c.before;
        EXPECT_EQ(post, c.post) << c.before;
    }
}

TEST(AlphaFilters, SixteenBitPremultiplyAndBack) {
    struct Case {
        Pixel64 before, pre, post;
    };
    // The 8-bit rules carried over to 65535: 1000 at alpha 32768 gives 1999.97 on the way back, so
    // 1999. The product 40000 x 65535 = 2621400000 does not fit int32_t, so it needs an unsigned
    // or wider type.
    const Case cases[] = {
        {{1000, 40000, 65535, 32768}, {500, 20000, 32768, 32768}, {1999, 65535, 65535, 32768}},
        {{40000, 500, 0, 16384}, {10000, 125, 0, 16384}, {65535, 1999, 0, 16384}},
        {{7, 8, 9, 0}, {7, 8, 9, 0}, {7, 8, 9, 0}},
        {{7, 8, 9, 65535}, {7, 8, 9, 65535}, {7, 8, 9, 65535}},
    };
    for (const Case &c : cases) {
        Pixel64 pre = c.before, post = c.before;
        PLX_AdjustRGBA64PreFilter(&pre.r, 1, 1);
        PLX_AdjustRGBA64PostFilter(&post.r, 1, 1);
        EXPECT_EQ(pre, c.pre) << c.before;
        EXPECT_EQ(post, c.post) << c.before;
    }
}

TEST_F(TransferTest, AlphaCompUnpremultipliesOnlyWithTheFlag) {
    makeCanvas(3, 1);
    Pixel32 pixels[3] = {{100, 50, 25, 128}, {10, 0, 0, 0}, {200, 0, 0, 100}};
    PLX_AdjustRGBA32ForAlphaComp(0, &pixels[0].r);
    EXPECT_EQ(pixels[0], (Pixel32{100, 50, 25, 128}));
    // The call gets no size and walks the 3 x 1 canvas, so a pointer to the first pixel changes
    // the others too.
    PLX_AdjustRGBA32ForAlphaComp(1, &pixels[0].r);
    EXPECT_EQ(pixels[0], (Pixel32{199, 99, 49, 128}));
    EXPECT_EQ(pixels[1], (Pixel32{10, 0, 0, 0}));
    EXPECT_EQ(pixels[2], (Pixel32{255, 0, 0, 100}));
}

TEST_F(TransferTest, MaskAndTextureWeightTheAlphaByRuleC) {
    makeCanvas(4, 1);
    // Nothing active: unchanged.
    maskPlane().enabled = false;
    std::vector<uint8_t> image = rgba32Image(4, 1, {1, 2, 3, 255});
    PLX_AdjustRGBA32ByMaskAndTexture(image.data(), 4, 1);
    EXPECT_EQ(image, rgba32Image(4, 1, {1, 2, 3, 255}));

    maskPlane().enabled = true;
    maskAt(0, 0) = 65535;
    maskAt(1, 0) = 32768;  // cov 32767
    maskAt(2, 0) = 0;
    maskAt(3, 0) = 65535;
    makeTexture(128);
    // Elsewhere the texture is 128, which already counts as full coverage. 127 gives 254 * 256 - 1
    // = 65023, and 255 x 65023 / 65535 rounds down to 253.
    textureAt(3, 0) = 127;  // cov 65023
    PLX_AdjustRGBA32ByMaskAndTexture(image.data(), 4, 1);
    EXPECT_EQ(image[3], 255);
    EXPECT_EQ(image[7], 127);
    EXPECT_EQ(image[11], 0);
    EXPECT_EQ(image[15], 253);
    EXPECT_EQ(image[12], 1);  // colour untouched
}

TEST_F(TransferTest, RectAdjustPlacesTheBufferAndLeavesWhatIsOutsideTheCanvas) {
    makeCanvas(3, 2);
    // Mask level 0 takes a pixel's alpha to 0, so an alpha still at 200 marks a pixel that was not
    // touched.
    setMaskLevels(0);
    maskAt(2, 1) = 32768;
    // A 3 x 2 buffer at (1, 0): its columns 0..1 lie over canvas columns 1..2; column 2 is outside.
    std::vector<uint8_t> image = rgba32Image(3, 2, {1, 2, 3, 200});
    PLX_AdjustRGBA32RectByMaskAndTexture(image.data(), 1, 0, 3, 2);
    EXPECT_EQ(image[3], 0);           // (0, 0) over mask 0
    EXPECT_EQ(image[8 + 3], 200);     // (2, 0) outside the canvas
    // The quotient is 99.998, so 99 shows that the weighting rounds down.
    EXPECT_EQ(image[12 + 4 + 3], 99); // (1, 1) over mask 32768: 200 x 32767 / 65535
    EXPECT_EQ(image[12 + 8 + 3], 200);

    // Entirely outside, or placed left and above.
    std::vector<uint8_t> outside = rgba32Image(2, 2, {1, 2, 3, 200});
    PLX_AdjustRGBA32RectByMaskAndTexture(outside.data(), 3, 0, 2, 2);
    PLX_AdjustRGBA32RectByMaskAndTexture(outside.data(), -2, -2, 2, 2);
    EXPECT_EQ(outside, rgba32Image(2, 2, {1, 2, 3, 200}));
    std::vector<uint8_t> overlap = rgba32Image(2, 2, {1, 2, 3, 200});
    // Just buffer pixel (1, 1) meets the canvas; its row starts at byte 8, so its alpha is byte 8
    // + 4 + 3 = 15.
    PLX_AdjustRGBA32RectByMaskAndTexture(overlap.data(), -1, -1, 2, 2);
    EXPECT_EQ(overlap[3], 200);
    EXPECT_EQ(overlap[12 + 3], 0);  // (1, 1) over canvas (0, 0)

    // The plain form on a buffer wider than the canvas leaves the columns past it.
    std::vector<uint8_t> wide = rgba32Image(5, 1, {1, 2, 3, 200});
    // This form lays the buffer at canvas (0, 0), so buffer columns 0 to 2 are weighted and column
    // 3 is the first one past the edge.
    PLX_AdjustRGBA32ByMaskAndTexture(wide.data(), 5, 1);
    EXPECT_EQ(wide[3], 0);
    EXPECT_EQ(wide[4 * 3 + 3], 200);
}
