/*
 * Checks the 16-bit mask plane through the exported calls, and the overlay arithmetic directly.
 * Level 65535 means fully selected and 0 protected, while PLX_GetMask64 reports the opposite,
 * 65535 - level. A plane test usually makes a canvas, sets levels through the fixture, calls an
 * export and compares the levels afterwards. The overlay tests need no canvas, since they pass in
 * their own MaskPlane or plain numbers.
 */
#include <cstring>
#include <vector>

#include "mask/mask_overlay.h"
#include "mask_fixture.h"

namespace {
using MaskPlaneTest = MaskTest;

TEST_F(MaskPlaneTest, NewCanvasSelectsEverythingAndEnablesTheMask) {
    makeCanvas(5, 3);
    for (uint16_t v : levels()) ASSERT_EQ(v, 65535);
    EXPECT_TRUE(maskPlane().enabled);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(PLX_GetMask64(x, y), 0);
}

// Each setting is first moved away from its usual value, so the test can tell what is kept from
// what is made anew: the cleared levels and the disabled mask come back as selected and enabled,
// while the shown, making and overlay settings stay.
TEST_F(MaskPlaneTest, ResizeGivesAFreshEnabledPlaneAndKeepsTheOtherFlags) {
    makeCanvas(4, 4);
    PLX_ClearMask(65280, 65280, 65280);
    PLX_EnableMask(0);
    PLX_DisplayMask(1);
    PLX_SetMaskMakerOn();
    PLX_SetMaskOptions(255, 128, 1, 2, 3, 4, 1);
    PLX_NewSize(nullptr, 6, 2, 32, 0);
    ASSERT_EQ(levels().size(), 12u);
    for (uint16_t v : levels()) EXPECT_EQ(v, 65535);
    EXPECT_TRUE(maskPlane().enabled);
    EXPECT_EQ(maskPlane().shown, 1);
    EXPECT_EQ(maskPlane().making, 1);
    EXPECT_EQ(maskPlane().overlayColourA[0], 65280);
    EXPECT_EQ(maskPlane().overlayFullStrength, 1);
    // Deleting the image releases the levels, so the pointer tests false.
    PLX_DeleteImage();
    EXPECT_FALSE(maskPlane().levels);
}

TEST_F(MaskPlaneTest, FlagsTakeTheLowByte) {
    makeCanvas(2, 2);
    PLX_DisplayMask(1);
    EXPECT_EQ(maskPlane().shown, 1);
    PLX_DisplayMask(256);  // low byte 0
    EXPECT_EQ(maskPlane().shown, 0);
    // 512 is nonzero as a whole, but its low byte is 0, so it disables the mask.
    PLX_EnableMask(512);
    EXPECT_FALSE(maskPlane().enabled);
    PLX_EnableMask(7);
    EXPECT_TRUE(maskPlane().enabled);
}

// The first three arguments go to colour A, the next three to colour B and the last to the
// strength flag. A full channel is 255 x 256 = 65280, not 65535.
TEST_F(MaskPlaneTest, OptionsStoreColoursTimes256) {
    PLX_SetMaskOptions(255, 128, 1, 0, 10, 20, 0);
    const MaskPlane &mask = maskPlane();
    EXPECT_EQ(mask.overlayColourA[0], 65280);
    EXPECT_EQ(mask.overlayColourA[1], 32768);
    EXPECT_EQ(mask.overlayColourA[2], 256);
    EXPECT_EQ(mask.overlayColourB[0], 0);
    EXPECT_EQ(mask.overlayColourB[1], 2560);
    EXPECT_EQ(mask.overlayColourB[2], 5120);
    EXPECT_EQ(mask.overlayFullStrength, 0);
}

// The level is 65280 minus the average of the three values, with the average held to at most
// 65280. An average below 256 gives 65535 instead, so near-black still selects fully. For (32768,
// 0, 0) the average is 10922 and the level 54358.
TEST_F(MaskPlaneTest, ClearMaskUsesTheSixteenBitPictureRule) {
    makeCanvas(3, 2);
    struct Case {
        int32_t r, g, b;
        uint16_t level;
    };
    const Case cases[] = {
        {0, 0, 0, 65535},
        {65280, 65280, 65280, 0},
        {255, 255, 255, 65535},       // average 255: still fully selected
        {256, 256, 256, 65024},       // 65280 - 256
        {32768, 0, 0, 54358},         // average 10922
        {65535, 65535, 65535, 0},     // above 65280 is limited to 65280
        {-100, -100, -100, 65535},
    };
    for (const Case &c : cases) {
        // 1234 is none of the expected levels, so a call that writes nothing cannot pass.
        fillMask(1234);
        PLX_ClearMask(c.r, c.g, c.b);
        for (uint16_t v : levels()) ASSERT_EQ(v, c.level) << c.r << " " << c.g << " " << c.b;
    }
}

TEST_F(MaskPlaneTest, InvertMask) {
    makeCanvas(3, 1);
    level(0, 0) = 0;
    level(1, 0) = 1000;
    level(2, 0) = 65535;
    PLX_InvertMask();
    EXPECT_EQ(levels(), (std::vector<uint16_t>{65535, 64535, 0}));
}

TEST_F(MaskPlaneTest, DataSixteenCopiesLevelsRowMajor) {
    makeCanvas(3, 2);
    const std::vector<uint16_t> in{1, 2, 3, 4, 5, 65535};
    PLX_SetMaskData16(in.data());
    // At width 3, pixel (0, 1) is index 3, which holds the fourth value.
    EXPECT_EQ(level(0, 1), 4);
    std::vector<uint16_t> out(6, 9);
    PLX_GetMaskData16(out.data());
    EXPECT_EQ(out, in);
}

TEST_F(MaskPlaneTest, GetMask64) {
    makeCanvas(4, 3);
    level(1, 2) = 1000;
    EXPECT_EQ(PLX_GetMask64(1, 2), 64535);
    level(3, 0) = 0;
    EXPECT_EQ(PLX_GetMask64(3, 0), 65535);
    // The first coordinate outside on each of the four sides.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}}) EXPECT_EQ(PLX_GetMask64(x, y), 0);
    PLX_EnableMask(0);
    EXPECT_EQ(PLX_GetMask64(1, 2), 0);
    // Enabled again so that the 0 below can come only from the missing layer pixels.
    PLX_EnableMask(1);
    PLX_DeleteLayer(2);  // the current layer loses its pixels
    EXPECT_EQ(PLX_GetMask64(1, 2), 0);
}

TEST_F(MaskPlaneTest, GetMask64WithNoCurrentLayer) {
    PLX_CreateImage(nullptr, 4, 4, 8, 0);
    // A level of 0 would read as 65535 if there were a current layer, so the 0 shows that the
    // query gave up before using the mask.
    maskPlane().levels[0] = 0;
    EXPECT_EQ(PLX_GetMask64(0, 0), 0);
}

// ---- Line RLE ----------------------------------------------------------------------------------

TEST_F(MaskPlaneTest, LineRleSplitsLongRunsAndKeepsHighBytes) {
    makeCanvas(300, 2);
    // Two bytes for each pixel is the longest a row can get, when no two neighbours share a high
    // byte.
    std::vector<uint8_t> line(600, 0xEE);
    fillMask(0x12FF);
    // A record is a count byte and the high byte of the level. A count stops at 255, so 300 equal
    // pixels take two records, 255 + 45.
    ASSERT_EQ(PLX_GetMaskLineRLE(line.data(), 1), 4);
    EXPECT_EQ(line[0], 255);
    EXPECT_EQ(line[1], 0x12);
    EXPECT_EQ(line[2], 45);
    EXPECT_EQ(line[3], 0x12);
    EXPECT_EQ(line[4], 0xEE);

    // Every level different: one record a pixel, 2 x width bytes.
    for (int32_t x = 0; x < 300; ++x) level(x, 0) = uint16_t((x % 256) << 8 | 0x7F);
    EXPECT_EQ(PLX_GetMaskLineRLE(line.data(), 0), 600);
    EXPECT_EQ(line[2 * 10], 1);
    EXPECT_EQ(line[2 * 10 + 1], 10);
}

// Runs are compared by high byte only, so 0xABCD and 0xAB00 join into one. What comes back has low
// byte 0: a fully selected 0xFFFF returns as 0xFF00.
TEST_F(MaskPlaneTest, LineRleRoundTripClearsLowBytes) {
    makeCanvas(5, 3);
    const uint16_t row[5] = {0x0000, 0x00FF, 0xFFFF, 0xABCD, 0xAB00};
    for (int32_t x = 0; x < 5; ++x) level(x, 1) = row[x];
    std::vector<uint8_t> line(10);
    const int32_t bytes = PLX_GetMaskLineRLE(line.data(), 1);
    EXPECT_EQ(bytes, 6);  // (2, 0x00) (1, 0xFF) (2, 0xAB)
    fillMask(7);
    PLX_PutMaskLineRLE(line.data(), 1);
    const uint16_t expected[5] = {0x0000, 0x0000, 0xFF00, 0xAB00, 0xAB00};
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(level(x, 1), expected[x]) << x;
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(level(x, 0), 7);
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(level(x, 2), 7);
}

TEST_F(MaskPlaneTest, PutLineRleStopsAtTheRowEnd) {
    makeCanvas(4, 2);
    fillMask(7);
    // Three pixels come from the first run, and of the 200 in the second only one still fits the
    // width of 4.
    const uint8_t runs[] = {3, 0x10, 200, 0x20};  // second run passes the end: cut there
    PLX_PutMaskLineRLE(runs, 0);
    EXPECT_EQ(levels(), (std::vector<uint16_t>{0x1000, 0x1000, 0x1000, 0x2000, 7, 7, 7, 7}));
    // A run of length 0 is no record: decoding stops before it and reads no further.
    fillMask(7);
    // The zero count ends the row after two pixels, so the other two keep their 7.
    const uint8_t broken[] = {2, 0x30, 0, 0x40};
    PLX_PutMaskLineRLE(broken, 1);
    EXPECT_EQ(levels(), (std::vector<uint16_t>{7, 7, 7, 7, 0x3000, 0x3000, 7, 7}));
}

TEST_F(MaskPlaneTest, LineRleRefusesNullBuffersAndRowsOutside) {
    makeCanvas(4, 2);
    std::vector<uint8_t> line(8, 0xEE);
    EXPECT_EQ(PLX_GetMaskLineRLE(nullptr, 0), 0);
    EXPECT_EQ(PLX_GetMaskLineRLE(line.data(), -1), 0);
    EXPECT_EQ(PLX_GetMaskLineRLE(line.data(), 2), 0);
    EXPECT_EQ(line[0], 0xEE);
    // A valid run for a whole row of 4 that would set it to 0, so levels still at 65535 prove that
    // the calls were refused.
    const uint8_t runs[] = {4, 0};
    PLX_PutMaskLineRLE(nullptr, 0);
    PLX_PutMaskLineRLE(runs, -1);
    PLX_PutMaskLineRLE(runs, 2);
    for (uint16_t v : levels()) EXPECT_EQ(v, 65535);
    PLX_DeleteImage();
    // Row 0 was valid until the image was deleted; without a plane it is refused like a row
    // outside.
    EXPECT_EQ(PLX_GetMaskLineRLE(line.data(), 0), 0);
    PLX_PutMaskLineRLE(runs, 0);
}

// ---- Overlay -----------------------------------------------------------------------------------

TEST(MaskOverlay, ColourCellsFollowTheCheckerboard) {
    // Cells are 32 pixels square, and colour A is used where x div 32 + y div 32 is odd: (95, 40)
    // gives 2 + 1 = 3, so A.
    MaskPlane mask;
    const struct {
        int32_t x, y;
        bool a;
    } cells[] = {{0, 0, false}, {31, 31, false}, {32, 0, true}, {0, 32, true}, {32, 32, false}, {63, 0, true}, {64, 0, false}, {95, 40, true}};
    for (const auto &c : cells)
        EXPECT_EQ(maskOverlayColour(mask, c.x, c.y), c.a ? mask.overlayColourA : mask.overlayColourB) << c.x << " " << c.y;
}

// A new MaskPlane starts enabled but not shown, so setting `shown` alone turns the overlay on.
TEST(MaskOverlay, ShownOnlyWhileShownAndEnabled) {
    MaskPlane mask;
    EXPECT_FALSE(maskOverlayActive(mask));
    mask.shown = 1;
    EXPECT_TRUE(maskOverlayActive(mask));
    mask.enabled = false;
    EXPECT_FALSE(maskOverlayActive(mask));
}

TEST(MaskOverlay, WeightAndChannel) {
    // Not at full strength a protected pixel (m = 0) shows only half of the colour.
    EXPECT_EQ(maskOverlayWeight(0, 0), 32767u);
    EXPECT_EQ(maskOverlayWeight(65534, 0), 65534u);
    // (1000 + 65534) div 2 = 33267, which keeps the weight between 32767 and 65534. At full
    // strength the weight is the level itself.
    EXPECT_EQ(maskOverlayWeight(1000, 0), 33267u);
    EXPECT_EQ(maskOverlayWeight(1000, 1), 1000u);
    // `w` is the weight of the picture value `p`, and the overlay colour `c` gets 65535 - w. Each
    // product is divided by 256 before the two are added, and the sum is divided by 65536 to give
    // a byte. Rounding down at each step is why the colour 65280 alone gives 254 and not 255.
    struct Case {
        uint32_t w, p, c;
        uint8_t out;
    };
    const Case cases[] = {
        {32767, 65535, 0, 127},   // 32767 x 65535 div 256 = 8388224; div 65536 = 127
        {32767, 0, 65280, 127},   // 32768 x 65280 div 256 = 8355840; div 65536 = 127
        {0, 65535, 65280, 254},   // the overlay colour alone: 65535 x 65280 div 256 div 65536
        {0, 0, 0, 0},
        {65534, 65535, 65280, 255},
        {49151, 40000, 20000, 136},  // 7679843 + 1280000 = 8959843; div 65536 = 136
    };
    for (const Case &c : cases) EXPECT_EQ(maskOverlayChannel(c.w, c.p, c.c), c.out) << c.w << " " << c.p << " " << c.c;
}

}  // namespace
