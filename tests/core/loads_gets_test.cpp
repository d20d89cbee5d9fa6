// Loads into layers and gets from them: the 8 <-> 16 bit rules, row steps and clipping.
#include <numeric>

#include "core/pixel_transfer.h"
#include "transfer_fixture.h"

// The whole 8-bit range passes through both converters as a 16 x 16 image in which pixel v holds v
// in its four channels. Widening is also checked on its own against v << 8, because the round trip
// alone would still succeed with another widening that keeps v in the high byte, such as v * 257.
TEST(PixelConversion, EveryByteSurvivesEightToSixteenToEightBits) {
    std::vector<uint8_t> bytes(256 * 4);
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 4; ++c) bytes[4 * v + c] = uint8_t(v);
    std::vector<uint16_t> wide(bytes.size());
    std::vector<uint8_t> back(bytes.size());
    expandPixel32To64(bytes.data(), wide.data(), 16, 16);
    reducePixel64To32(wide.data(), back.data(), 16, 16);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(wide[4 * v], v << 8);
    // Full byte value widens to 255 << 8 = 65280 and not to 65535: the low byte stays 0. Channels
    // loaded from bytes therefore top out at 65280 in the tests below.
    EXPECT_EQ(wide[4 * 255], 65280);
    EXPECT_EQ(back, bytes);
}

TEST(PixelConversion, NarrowingTakesTheHighByte) {
    // Narrowing drops the low byte without rounding: 0x80FF gives 128 although it lies nearer to
    // 129, 0x00FF gives 0, and 0x0100 is the smallest value that gives 1.
    const uint16_t wide[4] = {65535, 0x80FF, 0x00FF, 0x0100};
    uint8_t narrow[4] = {};
    reducePixel64To32(wide, narrow, 1, 1);
    EXPECT_EQ(narrow[0], 255);
    EXPECT_EQ(narrow[1], 128);
    EXPECT_EQ(narrow[2], 0);
    EXPECT_EQ(narrow[3], 1);
}

TEST(PixelConversion, SetAlphaBytesTouchesAlphaOnly) {
    uint8_t image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The image is 2 pixels wide and 1 high, so 99 must land on bytes 3 and 7, the fourth byte of
    // each pixel.
    setAlphaBytes(image, 2, 1, 99);
    const uint8_t expected[8] = {1, 2, 3, 99, 5, 6, 7, 99};
    EXPECT_TRUE(std::equal(image, image + 8, expected));
}

TEST_F(TransferTest, RGBA32LoadAndGetRoundTripEveryByte) {
    makeCanvas(16, 16);
    // Pixel v carries v in its colour channels and v | 1 in alpha (alpha 0 would clear the colour).
    std::vector<uint8_t> image(16 * 16 * 4);
    // Pixel v lies at (v % 16, v / 16), which puts v = 0 at (0, 0) and v = 255 at (15, 15).
    for (int v = 0; v < 256; ++v) {
        image[4 * v] = uint8_t(v);
        // Green falls while red and blue rise, so a shift by one channel would change the result.
        image[4 * v + 1] = uint8_t(255 - v);
        image[4 * v + 2] = uint8_t(v);
        image[4 * v + 3] = uint8_t(v | 1);
    }
    // The row step is in bytes: 16 pixels x 4 = 64. The final 0 asks for an unmasked load, so the
    // source bytes arrive unweighted.
    PLX_LoadRGBA32(image.data(), 64, 0);
    EXPECT_EQ(pixel(2, 15, 15), (Pixel64{65280, 0, 65280, 65280}));
    // For v = 0 green is 255, stored as 65280, and alpha is 0 | 1 = 1, stored as 256.
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{0, 65280, 0, 256}));
    std::vector<uint8_t> back(image.size());
    // This call names no slot and reads the current layer. After makeCanvas with one layer that is
    // slot 2, so the call that names slot 2 must return the same bytes.
    PLX_GetRGBA32(back.data(), 64);
    EXPECT_EQ(back, image);
    std::vector<uint8_t> fromSlot(image.size());
    PLX_GetRGBA32Layer(fromSlot.data(), 64, 2);
    EXPECT_EQ(fromSlot, image);
}

// Pixel (x, y) belongs at byte y * step + x * bytes per pixel. Only (0, 0) and (1, 1) are painted,
// so the second one is found only when the row step and the column offset are both right.
TEST_F(TransferTest, GetsHonourTheHostRowStep) {
    makeCanvas(2, 2);
    pixel(2, 0, 0) = {0x1111, 0x2222, 0x3333, 0x4444};
    pixel(2, 1, 1) = {0xAA00, 0xBB00, 0xCC00, 0xDD00};
    std::vector<uint8_t> rgba(2 * 12, 0xEE);  // rows of 12 bytes: 8 used, 4 padding
    PLX_GetRGBA32Layer(rgba.data(), 12, 2);
    EXPECT_EQ(rgba[0], 0x11);
    EXPECT_EQ(rgba[3], 0x44);
    EXPECT_EQ(rgba[8], 0xEE);  // padding untouched
    // The second row starts at byte 12, the host's step, and not at 8, where the used bytes of the
    // first row end. Pixel x = 1 adds 4 more.
    EXPECT_EQ(rgba[12 + 4], 0xAA);
    EXPECT_EQ(rgba[12 + 7], 0xDD);

    // With three bytes per pixel a row uses 6 of its 8 bytes, so bytes 6 and 7 are padding and
    // pixel (1, 1) starts at 8 + 3.
    std::vector<uint8_t> rgb(2 * 8, 0xEE);
    PLX_GetRGB24(rgb.data(), 8);
    // Red comes first in this format, while PLX_Load expects blue first.
    EXPECT_EQ(rgb[0], 0x11);
    EXPECT_EQ(rgb[2], 0x33);
    EXPECT_EQ(rgb[6], 0xEE);
    EXPECT_EQ(rgb[8 + 3], 0xAA);
    EXPECT_EQ(rgb[8 + 5], 0xCC);
    std::vector<uint8_t> rgbSlot(rgb.size(), 0xEE);
    PLX_GetRGB24Layer(rgbSlot.data(), 8, 2);
    // Comparing the whole buffers includes the 0xEE padding, so the slot version must leave it
    // alone too.
    EXPECT_EQ(rgbSlot, rgb);

    std::vector<uint8_t> grey(2 * 6);
    // Alpha's high byte is repeated in the three colour bytes: 0x4444 gives 0x44 three times. A
    // step of 6 leaves no padding.
    PLX_GetRGB24FromAlpha(grey.data(), 6);
    EXPECT_EQ(grey[0], 0x44);
    EXPECT_EQ(grey[2], 0x44);
    EXPECT_EQ(grey[6 + 3], 0xDD);
    EXPECT_EQ(grey[6 + 5], 0xDD);
}

TEST_F(TransferTest, LoadReadsBGRAndMakesThePixelsOpaque) {
    makeCanvas(3, 2);
    // Rows of 10 bytes (9 used); the source is 2 x 1, so only part of the layer is written.
    const uint8_t bgr[10] = {10, 20, 30, 40, 50, 255};
    // Colour bytes are widened by << 8, but alpha is stored directly as 65535 and not as 255 << 8.
    // A loaded pixel can thus hold a full red of 65280 beside an alpha of 65535, as pixel (1, 0)
    // does.
    PLX_Load(bgr, 10, 2, 1);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{30 << 8, 20 << 8, 10 << 8, 65535}));
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{65280, 50 << 8, 40 << 8, 65535}));
    // Only pixels covered by the source become opaque. Those to the right of it and below it keep
    // the zero alpha they started with.
    EXPECT_EQ(pixel(2, 2, 0), (Pixel64{0, 0, 0, 0}));
    EXPECT_EQ(pixel(2, 0, 1), (Pixel64{0, 0, 0, 0}));
}

TEST_F(TransferTest, LoadIsClippedToTheCanvas) {
    makeCanvas(2, 2);
    // A 5 x 3 source: only its top-left 2 x 2 is read.
    std::vector<uint8_t> bgr(15 * 3, 7);
    // The step of 15 bytes still describes the full 5-pixel source row although only 2 pixels of
    // it are used. Pixel (1, 1) is the last one the layer has, so a loop over the source's own
    // size would write past the layer.
    PLX_Load(bgr.data(), 15, 5, 3);
    EXPECT_EQ(pixel(2, 1, 1), (Pixel64{7 << 8, 7 << 8, 7 << 8, 65535}));
}

TEST_F(TransferTest, LoadRGB24LeavesAlphaAlone) {
    makeCanvas(2, 1);
    // The low byte of 0x1234 is not zero on purpose: an alpha that passed through 8 bits would
    // come back as 0x1200.
    fill(2, {1, 2, 3, 0x1234});
    const uint8_t rgb[6] = {255, 0, 128, 1, 2, 3};
    PLX_LoadRGB24(rgb, 6, 0);
    // Red is the first byte here, so {255, 0, 128} becomes 65280, 0 and 128 << 8 = 0x8000.
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{65280, 0, 0x8000, 0x1234}));
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{256, 512, 768, 0x1234}));
}

TEST_F(TransferTest, LoadRGBA32LayerClipsItsRectangleToTheSlot) {
    makeCanvas(4, 3);
    // A 20 x 2 source whose pixel (i, j) is (i, j, 0, 255).
    const int32_t width = 20, height = 2;
    std::vector<uint8_t> image(size_t(width) * height * 4);
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i) {
            uint8_t *p = &image[(size_t(j) * width + i) * 4];
            // Each source pixel stores its own column in red and its row in green, so an expected
            // value tells which source pixel landed there. Both fit in a byte, and blue keeps the
            // vector's 0.
            p[0] = uint8_t(i);
            p[1] = uint8_t(j);
            p[3] = 255;
        }
    // x = -10: the first 10 source columns are skipped; the rest is cut at the slot's right edge.
    PLX_LoadRGBA32Layer(image.data(), width * 4, 2, -10, 2, width, height, 0);
    // Layer column x takes source column x + 10, so x = 0 shows 10 and x = 3 shows 13; columns 14
    // to 19 fall off the right edge. Only source row 0 fits at y = 2, since row 1 would need layer
    // row 3 of a slot 3 high.
    EXPECT_EQ(pixel(2, 0, 2), (Pixel64{10 << 8, 0, 0, 65280}));
    EXPECT_EQ(pixel(2, 3, 2), (Pixel64{13 << 8, 0, 0, 65280}));
    EXPECT_EQ(pixel(2, 0, 1), (Pixel64{0, 0, 0, 0}));  // rows above y stay

    fill(2, {0, 0, 0, 0});
    // y = -1: the first source row is skipped.
    PLX_LoadRGBA32Layer(image.data(), width * 4, 2, 1, -1, width, height, 0);
    // With y = -1, source row 1 lands in layer row 0, hence green 1 << 8. With x = 1, source
    // column 0 lands in layer column 1 and column 2 in layer column 3.
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{0, 1 << 8, 0, 65280}));
    EXPECT_EQ(pixel(2, 3, 0), (Pixel64{2 << 8, 1 << 8, 0, 65280}));
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{0, 0, 0, 0}));
    // Layer row 1 would need source row 2, but the source has only rows 0 and 1.
    EXPECT_EQ(pixel(2, 1, 1), (Pixel64{0, 0, 0, 0}));
}

TEST_F(TransferTest, LoadRGBA32LayerOutsideTheSlotWritesNothing) {
    makeCanvas(4, 3);
    const Pixel64 before = {1, 2, 3, 4};
    fill(2, before);
    std::vector<uint8_t> image = rgba32Image(4, 3, {9, 9, 9, 9});
    // Entries are x, y, width, height. The first four touch the slot from outside on the right,
    // below, left and above; {-4, 0, 4, 3} ends exactly at column 0. Then come a zero and a
    // negative width. The last two use the largest 32-bit value, where a plain x + width would
    // overflow if x is that value and width is 4.
    const int32_t rectangles[][4] = {{4, 0, 4, 3}, {0, 3, 4, 3}, {-4, 0, 4, 3}, {0, -3, 4, 3}, {0, 0, 0, 3}, {0, 0, -5, 3},
                                     {2147483647, 0, 4, 3}, {0, 0, 2147483647, 0}};
    for (const auto &r : rectangles) PLX_LoadRGBA32Layer(image.data(), 16, 2, r[0], r[1], r[2], r[3], 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(pixel(2, x, y), before);
    // A huge width is cut at the edge without overflow.
    PLX_LoadRGBA32Layer(image.data(), 16, 2, 1, 0, 2147483647, 1, 0);
    // From x = 1 only three columns remain in the slot, so three of the four pixels in the 16-byte
    // source row are read, however large the stated width is.
    EXPECT_EQ(pixel(2, 3, 0), (Pixel64{9 << 8, 9 << 8, 9 << 8, 9 << 8}));
}

TEST_F(TransferTest, LoadRGBA32UsesTheCurrentLayersOwnSize) {
    // Two layers are made, in slots 2 and 3, and the last one is current. The load names no slot,
    // so it must reach slot 3 and leave slot 2 empty.
    makeCanvas(3, 2, 2);
    std::vector<uint8_t> image = rgba32Image(3, 2, {1, 2, 3, 4});
    PLX_LoadRGBA32(image.data(), 12, 0);
    EXPECT_EQ(pixel(3, 2, 1), (Pixel64{256, 512, 768, 1024}));
    EXPECT_EQ(pixel(2, 2, 1), (Pixel64{0, 0, 0, 0}));
}

TEST_F(TransferTest, SixteenBitCopiesAreUnconverted) {
    makeCanvas(3, 2);
    // The vector is indexed in 16-bit values while the calls take steps in bytes: 28 bytes are 14
    // values, 12 for three pixels and 2 for padding.
    std::vector<uint16_t> source(2 * 14, 0);  // rows of 28 bytes: 24 used
    for (int32_t i = 0; i < 12; ++i) {
        // Both factors give non-zero low bytes, which a detour through 8 bits would lose. The
        // second row's factor differs so that mixed-up rows show.
        source[i] = uint16_t(0x0101 * (i + 1));
        source[14 + i] = uint16_t(0x1001 * (i + 1));
    }
    PLX_SetRGBA64Layer(source.data(), 28, 2);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{0x0101, 0x0202, 0x0303, 0x0404}));
    // Pixel (2, 1) starts at value 8 of its row, so its red is 0x1001 * 9 = 0x9009.
    EXPECT_EQ(pixel(2, 2, 1), (Pixel64{0x9009, 0xA00A, 0xB00B, 0xC00C}));

    std::vector<uint16_t> back(source.size(), 0xFFFF);
    PLX_GetRGBA64Layer(back.data(), 28, 2);
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(back[i], source[i]);
        EXPECT_EQ(back[14 + i], source[14 + i]);
    }
    EXPECT_EQ(back[12], 0xFFFF);  // padding untouched

    std::vector<uint16_t> rect(2 * 4, 0);
    // The rectangle is x 1, y 0, width 1, height 2. The host step of 8 bytes is 4 values, which
    // puts the second row at rect[4]. Pixel (1, 0) starts at value 4, so its red is 0x0101 * 5 =
    // 0x0505.
    PLX_GetRGBA64LayerRect(rect.data(), 8, 2, 1, 0, 1, 2);
    EXPECT_EQ(rect[0], 0x0505);
    EXPECT_EQ(rect[4], 0x5005);
}

TEST_F(TransferTest, GetRGBA64LayerRectOutsideTheSlotCopiesOnlyTheInside) {
    makeCanvas(3, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) pixel(2, x, y) = {uint16_t(x), uint16_t(y), 7, 7};
    // A 3 x 3 rectangle at (2, -1): only layer pixels (2, 0) and (2, 1) exist.
    std::vector<Pixel64> rect(9, Pixel64{9, 9, 9, 9});
    // Copied pixels keep their place within the rectangle and are not packed to its start. Its
    // first row is y = -1 and its second and third columns are x = 3 and 4, all outside, so only
    // rect[3] and rect[6] are written.
    PLX_GetRGBA64LayerRect(&rect[0].r, 3 * 8, 2, 2, -1, 3, 3);
    EXPECT_EQ(rect[0], (Pixel64{9, 9, 9, 9}));
    EXPECT_EQ(rect[3], (Pixel64{2, 0, 7, 7}));
    EXPECT_EQ(rect[6], (Pixel64{2, 1, 7, 7}));
    EXPECT_EQ(rect[4], (Pixel64{9, 9, 9, 9}));
    EXPECT_EQ(rect[8], (Pixel64{9, 9, 9, 9}));
    // Entirely outside, and negative sizes: nothing.
    std::vector<Pixel64> none(4, Pixel64{9, 9, 9, 9});
    PLX_GetRGBA64LayerRect(&none[0].r, 16, 2, 5, 5, 2, 2);
    PLX_GetRGBA64LayerRect(&none[0].r, 16, 2, 0, 0, -2, 2);
    // The smallest 32-bit integer is spelled this way because 2147483648 does not fit an int
    // literal. It cannot be negated in 32 bits, so working out the columns to skip as -x would
    // overflow.
    PLX_GetRGBA64LayerRect(&none[0].r, 16, 2, -2147483647 - 1, 0, 2, 2);
    for (const Pixel64 &p : none) EXPECT_EQ(p, (Pixel64{9, 9, 9, 9}));
}

TEST_F(TransferTest, LayerDataCopiesAreByteForByteAndStayInsideTheSlots) {
    makeCanvas(3, 2, 2);
    std::vector<uint16_t> data(3 * 2 * 4);
    // The 24 values run from 1 to 24, four per pixel, so pixel (2, 1), the sixth, holds 21 to 24.
    std::iota(data.begin(), data.end(), uint16_t(1));
    PLX_SetLayerData(data.data(), 2);
    EXPECT_EQ(pixel(2, 2, 1), (Pixel64{21, 22, 23, 24}));
    // Source slot first, then target.
    PLX_CopyLayerData(2, 3);
    EXPECT_EQ(pixel(3, 0, 0), (Pixel64{1, 2, 3, 4}));
    std::vector<uint16_t> back(data.size());
    PLX_GetLayerData(back.data(), 3);
    EXPECT_EQ(back, data);

    // A slot smaller than the canvas takes only its own bytes.
    ASSERT_EQ(PLX_CreateLayer(4, 1, 1), 1);
    // Slot 4 has one pixel, four values, though the host buffer offers 24. The size comes from the
    // slot, not from the canvas.
    PLX_SetLayerData(data.data(), 4);
    EXPECT_EQ(pixel(4, 0, 0), (Pixel64{1, 2, 3, 4}));
    // Between slots of different size the smaller one limits the copy in both directions. The way
    // back rewrites slot 2's first pixel with the same 1 to 4, so slot 2 stays as it was.
    PLX_CopyLayerData(2, 4);
    PLX_CopyLayerData(4, 2);
    // This buffer has room for one pixel only, so a read sized by the canvas would overrun it.
    std::vector<uint16_t> small(4, 0);
    PLX_GetLayerData(small.data(), 4);
    EXPECT_EQ(small[3], 4);
    // An empty slot on either side: nothing.
    PLX_CopyLayerData(2, 5);
    PLX_CopyLayerData(5, 2);
    EXPECT_EQ(pixel(2, 2, 1), (Pixel64{21, 22, 23, 24}));
}

TEST_F(TransferTest, ClearsWidenTheLowByteOrStoreSixteenBits) {
    makeCanvas(2, 2, 2);
    // Only the low byte of each argument counts: 0x1FF becomes 0xFF and is stored as 65280. The
    // call names no slot and clears the current layer, slot 3.
    PLX_Clear(0x1FF, 1, 128, 255);
    EXPECT_EQ(pixel(3, 1, 1), (Pixel64{65280, 256, 0x8000, 65280}));
    PLX_ClearLayer(2, 1, 2, 3, 4);
    EXPECT_EQ(pixel(2, 0, 1), (Pixel64{256, 512, 768, 1024}));

    std::vector<uint16_t> wide(2 * 10, 7);  // rows of 20 bytes: 16 used
    // Here the low sixteen bits are stored unshifted, so 0x10001 becomes 1 and 65535 stays. The
    // call takes no size and fills the canvas's 2 x 2 pixels; values 8 and 9 of each row are
    // padding.
    PLX_ClearRGBA64(wide.data(), 20, 0x1234, 65535, 0, 0x10001);
    EXPECT_EQ(wide[0], 0x1234);
    EXPECT_EQ(wide[1], 65535);
    EXPECT_EQ(wide[3], 1);
    EXPECT_EQ(wide[8], 7);
    EXPECT_EQ(wide[10 + 4], 0x1234);

    std::vector<uint8_t> narrow(2 * 9, 7);  // rows of 9 bytes: 8 used
    // Host bytes take the low byte as it is: 0x104 gives 4. The second row begins at byte 9, so
    // its second pixel's red is at 9 + 4.
    PLX_ClearRGBA32(narrow.data(), 9, 1, 2, 3, 0x104);
    EXPECT_EQ(narrow[3], 4);
    EXPECT_EQ(narrow[8], 7);
    EXPECT_EQ(narrow[9 + 4], 1);

    std::vector<uint8_t> packed(3 * 4, 7);
    // This variant is given its own size, 1 x 2, and no step: rows follow each other directly, so
    // the second pixel is at byte 4. Byte 8 lies past the area and must keep its 7.
    PLX_ClearRGBA32Buf(packed.data(), 1, 2, 5, 6, 7, 8);
    EXPECT_EQ(packed[4], 5);
    EXPECT_EQ(packed[7], 8);
    EXPECT_EQ(packed[8], 7);
}
