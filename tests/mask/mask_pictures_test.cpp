#include <vector>

#include "mask_fixture.h"

namespace {
using MaskPictures = MaskTest;

TEST_F(MaskPictures, SaveMaskWritesGreysWithARowStep) {
    makeCanvas(3, 2);
    level(0, 0) = 65535;  // selected: black
    level(1, 0) = 0;      // protected: white
    level(2, 0) = 0x80FF; // 255 - 128
    level(0, 1) = 0x00FF; // 255 - 0
    const int32_t step = 3 * 3 + 2;
    std::vector<uint8_t> out(step * 2, 0xAB);
    PLX_SaveMask(out.data(), step);
    const uint8_t expected0[] = {0, 0, 0, 255, 255, 255, 127, 127, 127};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected0[i]) << i;
    EXPECT_EQ(out[9], 0xAB);  // the padding is not written
    EXPECT_EQ(out[10], 0xAB);
    EXPECT_EQ(out[step], 255);
    EXPECT_EQ(out[step + 3], 0);  // level 65535 again
}

TEST_F(MaskPictures, LoadMaskReadsGreysIntoTheGivenRectangleOnly) {
    makeCanvas(4, 3);
    fillMask(7);
    // 2 x 2 picture, rows 8 bytes apart: black, white / (10, 20, 30), (1, 1, 2).
    const uint8_t picture[] = {0, 0, 0, 255, 255, 255, 0xEE, 0xEE, 10, 20, 30, 1, 1, 2, 0xEE, 0xEE};
    PLX_LoadMask(picture, 8, 2, 2);
    EXPECT_EQ(level(0, 0), 65535);
    EXPECT_EQ(level(1, 0), 0);
    EXPECT_EQ(level(0, 1), (255 - 20) * 256);
    EXPECT_EQ(level(1, 1), (255 - 1) * 256);  // (1 + 1 + 2) div 3 = 1
    EXPECT_EQ(level(2, 0), 7);
    EXPECT_EQ(level(0, 2), 7);
}

TEST_F(MaskPictures, LoadMaskOfBlackAndWhitePictures) {
    makeCanvas(3, 2);
    std::vector<uint8_t> black = picture(3, {0, 0, 0}), white = picture(3, {255, 255, 255});
    fillMask(1);
    PLX_LoadMask(black.data(), 9, 3, 2);
    for (uint16_t v : levels()) EXPECT_EQ(v, 65535);
    PLX_LoadMask(white.data(), 9, 3, 2);
    for (uint16_t v : levels()) EXPECT_EQ(v, 0);
}

TEST_F(MaskPictures, LoadMaskLargerThanTheCanvasIsClipped) {
    makeCanvas(2, 2);
    // A 5 x 4 white picture: only the canvas part is read and written.
    std::vector<uint8_t> big(5 * 4 * 3, 255);
    PLX_LoadMask(big.data(), 15, 5, 4);
    for (uint16_t v : levels()) EXPECT_EQ(v, 0);
    fillMask(9);
    PLX_LoadMask(big.data(), 15, -1, 2);
    PLX_LoadMask(big.data(), 15, 2, -1);
    for (uint16_t v : levels()) EXPECT_EQ(v, 9);
}

TEST_F(MaskPictures, ImageFromMask) {
    makeCanvas(3, 1);
    level(0, 0) = 65535;
    level(1, 0) = 0;
    level(2, 0) = 1000;
    PLX_CreateImageFromMask();
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{0, 0, 0, 65535}));
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{65280, 65280, 65280, 65535}));  // limited to 65280
    EXPECT_EQ(pixel(2, 2, 0), (Pixel64{64535, 64535, 64535, 65535}));
    EXPECT_EQ(pixel(1, 1, 0), (Pixel64{65535, 65535, 65535, 65535}));  // other layers untouched
}

TEST_F(MaskPictures, MaskFromImageAndLuma) {
    makeCanvas(6, 1);
    const Pixel64 pixels[6] = {{0, 0, 0, 0},       {255, 255, 255, 9}, {256, 256, 256, 9},
                               {30000, 0, 0, 9},   {65535, 65535, 65535, 9}, {800, 0, 800, 0}};
    for (int32_t x = 0; x < 6; ++x) pixel(2, x, 0) = pixels[x];
    PLX_CreateMaskFromImage();
    EXPECT_EQ(levels(), (std::vector<uint16_t>{65535, 65535, 65024, 55280, 0, 64747}));  // 1600 div 3 = 533
    PLX_CreateMaskFromImageLuma();
    // (3R + 4G + B) div 8: 0, 255, 256, 11250, 65535, 400.
    EXPECT_EQ(levels(), (std::vector<uint16_t>{65535, 65535, 65024, 54030, 0, 64880}));
}

TEST_F(MaskPictures, MaskFromAlphaAndAlphaFromMask) {
    makeCanvas(3, 1);
    pixel(2, 0, 0) = {1, 2, 3, 0};
    pixel(2, 1, 0) = {1, 2, 3, 40000};
    pixel(2, 2, 0) = {1, 2, 3, 65535};
    PLX_CreateMaskFromAlpha();
    EXPECT_EQ(levels(), (std::vector<uint16_t>{0, 40000, 65535}));

    const uint16_t mask[3] = {30000, 30000, 30000};
    struct Case {
        int32_t kind;
        uint16_t a0, a1, a2;
    };
    const Case cases[] = {
        {0, 30000, 30000, 30000},
        {1, 30000, 65535, 65535},  // added, limited to 65535
        {2, 0, 10000, 35535},      // subtracted, limited to 0
        {3, 0, 40000, 65535},      // any other kind changes nothing
        {-1, 0, 40000, 65535},
    };
    for (const Case &c : cases) {
        pixel(2, 0, 0).a = 0;
        pixel(2, 1, 0).a = 40000;
        pixel(2, 2, 0).a = 65535;
        PLX_SetMaskData16(mask);
        PLX_CreateAlphaFromMask(c.kind);
        EXPECT_EQ(pixel(2, 0, 0).a, c.a0) << c.kind;
        EXPECT_EQ(pixel(2, 1, 0).a, c.a1) << c.kind;
        EXPECT_EQ(pixel(2, 2, 0).a, c.a2) << c.kind;
        EXPECT_EQ(pixel(2, 1, 0).r, 1);
    }
}

TEST_F(MaskPictures, LayerOperationsCoverOnlyWhereLayerAndCanvasOverlap) {
    makeCanvas(4, 3);
    ASSERT_EQ(PLX_CreateLayer(3, 2, 5), 1);  // narrower and taller than the canvas
    PLX_SetLayer(3);
    fill(3, {65280, 65280, 65280, 123});
    fillMask(7);
    PLX_CreateMaskFromImage();
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(level(x, y), x < 2 ? 0 : 7) << x << " " << y;
    PLX_CreateImageFromMask();
    EXPECT_EQ(pixel(3, 1, 2), (Pixel64{65280, 65280, 65280, 65535}));
    EXPECT_EQ(pixel(3, 1, 3), (Pixel64{65280, 65280, 65280, 123}));  // below the canvas: untouched
    PLX_CreateAlphaFromMask(0);
    EXPECT_EQ(pixel(3, 0, 4).a, 123);
}

TEST_F(MaskPictures, ApplyMaskToAlphaRect) {
    makeCanvas(4, 3);
    level(1, 1) = 65535;
    level(2, 1) = 65280;   // high byte 255: kept
    level(1, 2) = 255;     // below 256: cleared
    level(2, 2) = 0x8000;  // h = 128: alpha x 129 div 256
    // The buffer holds the rectangle (1, 1)..(2, 2) only, rows 3 pixels apart.
    const int32_t step = 3 * 4;
    std::vector<uint8_t> rect(step * 2, 200);
    PLX_ApplyMaskToAlphaRect_RGBA32(rect.data(), step, 1, 1, 2, 2);
    EXPECT_EQ(rect[3], 200);
    EXPECT_EQ(rect[7], 200);
    EXPECT_EQ(rect[11], 200);  // outside the rectangle's width: untouched
    EXPECT_EQ(rect[step + 3], 0);
    EXPECT_EQ(rect[step + 7], 100);  // 200 x 129 div 256
    EXPECT_EQ(rect[step + 4], 200);  // colour bytes untouched
}

TEST_F(MaskPictures, ApplyMaskToAlphaRectIsClippedToTheCanvas) {
    makeCanvas(3, 2);
    fillMask(0);
    // Rectangle (-1, -1)..(3, 2): 5 x 4 pixels, of which the canvas covers columns 1..3, rows 1..2.
    std::vector<uint8_t> rect(5 * 4 * 4, 50);
    PLX_ApplyMaskToAlphaRect_RGBA32(rect.data(), 5 * 4, -1, -1, 3, 2);
    for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 5; ++i) {
            const bool onCanvas = i >= 1 && i <= 3 && j >= 1 && j <= 2;
            EXPECT_EQ(rect[(j * 5 + i) * 4 + 3], onCanvas ? 0 : 50) << i << " " << j;
        }
    // Empty or inverted rectangles and rectangles off the canvas do nothing.
    std::vector<uint8_t> one(4, 50);
    PLX_ApplyMaskToAlphaRect_RGBA32(one.data(), 4, 2, 0, 1, 0);
    PLX_ApplyMaskToAlphaRect_RGBA32(one.data(), 4, 10, 10, 10, 10);
    PLX_ApplyMaskToAlphaRect_RGBA32(one.data(), 4, -5, -5, -5, -5);
    EXPECT_EQ(one[3], 50);
}

TEST_F(MaskPictures, ApplyMaskToAlphaWholeCanvas) {
    makeCanvas(2, 2);
    level(0, 0) = 0;
    level(1, 0) = 0x4000;  // h = 64: x 65 div 256
    level(0, 1) = 65535;
    level(1, 1) = 0x0100;  // h = 1: x 2 div 256
    std::vector<uint8_t> image = picture(4, {9, 9, 9, 255});
    PLX_ApplyMaskToAlpha_RGBA32(image.data());
    EXPECT_EQ(image[3], 0);
    EXPECT_EQ(image[7], 64);  // 255 x 65 div 256 = 64
    EXPECT_EQ(image[11], 255);
    EXPECT_EQ(image[15], 1);
    EXPECT_EQ(image[0], 9);
}

TEST_F(MaskPictures, CombineMask) {
    makeCanvas(1, 1);
    struct Case {
        const char *mode;
        int32_t stencil, value;
        uint8_t grey;
        uint16_t before, after;
    };
    const Case cases[] = {
        {"Add", 0, 0, 255, 65535, 255},      // white lowers by 65280
        {"Add", 0, 0, 100, 20000, 0},        // v = 25600 > m: 0
        {"Add", 0, 0, 1, 1000, 744},         // grey 1 is v = 256, more than 255
        {"Add", 0, 0, 0, 1000, 1000},        // black never changes the mask
        {"Subtract", 0, 0, 100, 50000, 65535},
        {"Subtract", 0, 0, 100, 1000, 26600},
        {"Replace", 0, 0, 255, 12345, 0},
        {"Replace", 0, 0, 100, 12345, 39680},
        {"Replace", 0, 0, 0, 12345, 12345},
        {"add", 0, 0, 255, 65535, 255},      // names are exact: anything else is "Add"
        {nullptr, 0, 0, 255, 65535, 255},
        {"Add", 1, 200, 0, 60000, 8800},     // stencil: black takes the value, 51200
        {"Add", 1, 200, 10, 60000, 60000},   // stencil: anything else is 0
        {"Add", 1, 0, 0, 60000, 60000},      // stencil with value 0 changes nothing
        {"Add", 257, 200, 0, 60000, 8800},   // low byte 1 is the stencil
        {"Add", 2, 200, 0, 60000, 60000},    // not the stencil: black is v = 0
        {"Replace", 1, 300, 0, 9, 54016},    // (65280 - 76800) modulo 65536
        {"Subtract", 1, 300, 0, 9, 65535},
        {"Add", 1, 300, 0, 65535, 0},
        {"Add", 1, -5, 0, 65535, 65535},     // a negative value is nothing to combine
    };
    for (const Case &c : cases) {
        level(0, 0) = c.before;
        const uint8_t source[3] = {c.grey, c.grey, c.grey};
        PLX_CombineMask(source, 3, c.stencil, c.value, c.mode);
        EXPECT_EQ(level(0, 0), c.after) << (c.mode ? c.mode : "null") << " stencil " << c.stencil << " value "
                                        << c.value << " grey " << int(c.grey);
    }
}

TEST_F(MaskPictures, CombineMaskAveragesTheSourceAndWalksRowSteps) {
    makeCanvas(2, 2);
    fillMask(65535);
    // Rows 8 bytes apart; pixel (1, 1) is (0, 3, 6): grey 3, v = 768.
    const uint8_t source[] = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 3, 6, 0xFF, 0xFF};
    PLX_CombineMask(source, 8, 0, 0, "Add");
    EXPECT_EQ(levels(), (std::vector<uint16_t>{65535, 65535, 65535, 65535 - 768}));
}

}  // namespace
