// Tool setters, grit tiles, the scale table and the brush tip.
#include <cmath>
#include <cstring>

#include "brush_fixture.h"

namespace {
// Drives the tool through its public calls, then compares the global tool state, the twenty grit
// tiles and the tip buffer with exact values. Single setters come first, then PLX_SetTool, which
// stores a whole tool and builds its tiles and tip, then the tip shapes. Order matters in most
// tests: makeCanvas fixes the largest brush size and with it the row width of tiles and tip, the
// brush size follows, and the tool comes last because its builds use both. The last two tests
// compare nothing and pass if the calls return.
ToolState &tool() { return toolState(); }
}  // namespace

TEST_F(BrushTest, SettersStoreTheirValues) {
    PLX_SetAlpha(50);
    EXPECT_EQ(tool().opacity.alphaPercent, 50);
    // The percentage is also kept on a scale of 128: 50 * 128 / 100 = 64.
    EXPECT_EQ(tool().opacity.alpha128, 64);
    PLX_SetDensity(256);
    EXPECT_EQ(tool().opacity.density, 255);
    PLX_SetDensity(1);
    // Density is stored one lower than it is given, so 1 to 256 becomes 0 to 255.
    EXPECT_EQ(tool().opacity.density, 0);

    PLX_SetBlendStrength(100);
    EXPECT_EQ(tool().blending.blendKeep, 156);
    PLX_SetBlendStrength(0);
    EXPECT_EQ(tool().blending.blendStrength, 0);
    // The strength of 0 is stored, but blendKeep is not worked out again: it stays at 256 - 100 =
    // 156 from the call before.
    EXPECT_EQ(tool().blending.blendKeep, 156);
    PLX_SetBlendPrimaryColorStrength(56);
    EXPECT_EQ(tool().blending.primaryKeep, 200);
    PLX_SetBlendPrimaryColorStrength(-3);
    EXPECT_EQ(tool().blending.primaryColorStrength, -3);
    // A negative strength behaves like zero: stored as it is, with the 256 - 56 = 200 of the
    // earlier call left in place.
    EXPECT_EQ(tool().blending.primaryKeep, 200);
    PLX_SetBlendRemix(0x101);
    // Just the low byte of the argument is kept, so 0x101 becomes 1.
    EXPECT_EQ(tool().blending.blendRemix, 1);

    PLX_SetColor(255, 1, 300);
    // Here a byte is multiplied by 256, so full red is 65280 and not 65535. The image brush fill
    // uses 257 instead; the two scales must not be mixed up.
    EXPECT_EQ(currentColour().r, 65280);
    EXPECT_EQ(currentColour().g, 256);
    // Values above 255 wrap and are not clamped: 300 * 256 = 76800 leaves 11264 in 16 bits.
    EXPECT_EQ(currentColour().b, (300 * 256) & 0xFFFF);
    EXPECT_EQ(currentColour().a, 65535);
    PLX_SetColor16(1, 2, 65535);
    EXPECT_EQ(currentColour().r, 1);
    EXPECT_EQ(currentColour().b, 65535);
    PLX_SetColorBanks(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255);
    // The twelve arguments are four colours of red, green and blue in turn, so bank 2 holds 7, 8,
    // 9 and its blue is 9 * 256.
    EXPECT_EQ(tool().mix.colorBanks[0].r, 256);
    EXPECT_EQ(tool().mix.colorBanks[2].b, 9 * 256);
    EXPECT_EQ(tool().mix.colorBanks[3].b, 65280);
    EXPECT_EQ(tool().mix.colorBanks[3].a, 65535);
}

TEST_F(BrushTest, MixModeShiftAndKeep) {
    struct Case {
        int32_t amount, keep, shift;
    } cases[] = {{256, 0, 16}, {127, 129, 0}, {0, 256, -16}, {200, 56, 9}, {128, 128, 0}};
    // mixKeep is 256 - amount and mixShift is (amount - 128) / 8 rounded toward zero: 200 gives 72
    // / 8 = 9. The amount 127 is there for the rounding, since -1 / 8 must be 0 where a right
    // shift would give -1.
    for (const Case &c : cases) {
        PLX_SetMixMode(295, c.amount);
        EXPECT_EQ(tool().mix.mixMode, 295);
        EXPECT_EQ(tool().mix.mixAmount, c.amount);
        EXPECT_EQ(tool().mix.mixKeep, c.keep) << c.amount;
        EXPECT_EQ(tool().mix.mixShift, c.shift) << c.amount;
    }
}

TEST_F(BrushTest, RotationUsesTheShortPi) {
    PLX_SetRotateBrushMode(1, 90);
    EXPECT_EQ(tool().rotation.rotateMode, 1);
    EXPECT_EQ(tool().rotation.rotateDegrees, 90);
    // Compared for exact equality, so the product has to be formed in double and cut to float once
    // at the end; doing it in float could change the last bit.
    EXPECT_EQ(tool().rotation.rotateAngle, static_cast<float>(90 * (1.0 / 180.0) * 3.14159));
    EXPECT_EQ(tool().rotation.rotateSin, static_cast<float>(std::sin(double(tool().rotation.rotateAngle))));
    // 3.14159 falls short of pi, so the cosine of "90 degrees" is not 0.
    EXPECT_GT(tool().rotation.rotateCos, 0.0f);
    // The short pi is about 2.65e-6 too small, half of that at 90 degrees, so the cosine is near
    // 1.3e-6.
    EXPECT_LT(tool().rotation.rotateCos, 1e-5f);
}

TEST_F(BrushTest, OneShotsCountdownAndStartDirectory) {
    tool().grit.drawingLengthLeft = 3;
    PLX_DecDrawingLength();
    EXPECT_EQ(tool().grit.drawingLengthLeft, 2);
    PLX_TempDisableBlend();
    PLX_SetEraseModeOn();
    EXPECT_EQ(tool().flags.tempBlendOff, 1);
    EXPECT_EQ(tool().flags.eraseOn, 1);

    PLX_SetStartDir("/home/painter");
    EXPECT_STREQ(tool().files.startDirectory, "/home/painter");
    // One character too many: 1024 plus the terminator does not fit, and the earlier directory has
    // to stay whole instead of being replaced by a cut-off name. 1023 is the longest that is
    // taken.
    const std::string tooLong(1024, 'x');
    PLX_SetStartDir(tooLong.c_str());
    EXPECT_STREQ(tool().files.startDirectory, "/home/painter");
    const std::string longest(1023, 'y');
    PLX_SetStartDir(longest.c_str());
    EXPECT_EQ(std::strlen(tool().files.startDirectory), 1023u);
    PLX_SetStartDir(nullptr);
}

TEST_F(BrushTest, SizeAndScaleTables) {
    PLX_SetSize(10);
    EXPECT_EQ(tool().tip.scaledSize, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tool().tip.scaleTable[i], i);

    PLX_SetScaleSize(4);
    EXPECT_EQ(tool().tip.scaledSize, 4);
    // Each entry samples the middle of its step, (i + 0.5) * 10 / 4 cut to a whole number: 1.25,
    // 3.75, 6.25 and 8.75 give 1, 3, 6 and 8.
    const int32_t expected[] = {1, 3, 6, 8};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tool().tip.scaleTable[i], expected[i]);

    PLX_SetScaleSize(0);
    EXPECT_EQ(tool().tip.scaledSize, 1);
    // A scale size of 0 is raised to 1, and the single entry is the middle of the brush: 0.5 * 10
    // = 5.
    EXPECT_EQ(tool().tip.scaleTable[0], 5);
    PLX_SetScaleSize(50);
    // A scale size above the brush size is brought down to it.
    EXPECT_EQ(tool().tip.scaledSize, 10);

    PLX_SetSize(1000);
    PLX_SetScaleSize(5000);
    // The scaled size stops at 999 even though the brush is 1000.
    EXPECT_EQ(tool().tip.scaledSize, 999);
    for (int i = 0; i < 999; ++i) ASSERT_LT(tool().tip.scaleTable[i], 1000);
    EXPECT_EQ(tool().tip.scaleTable[0], 0);
    // 998.5 * 1000 / 999 is about 999.5, cut to 999, which is still inside the brush of 1000.
    EXPECT_EQ(tool().tip.scaleTable[998], 999);
}

TEST_F(BrushTest, SetToolStoresResetsAndClears) {
    makeCanvas(16, 16, 1, 32);
    PLX_SetSize(8);
    PLX_SetMixMode(40, 99);
    // These flags and the mask's making flag are set by hand so that the zeros checked below can
    // be credited to PLX_SetTool.
    tool().flags.tempBlendOff = tool().flags.eraseOn = 1;
    maskPlane().making = 1;
    PLX_SetTool(0.5f, 0, 1, 2, 0x1FF, 7, 11, 30, 40, 0x102, 99, 0x301, 99, "", "", 33);
    EXPECT_EQ(tool().tip.tipStrength, 0.5f);
    EXPECT_EQ(tool().grit.gritCellChance, 1);
    EXPECT_EQ(tool().grit.gritPixelChance, 2);
    // Byte-sized settings keep their low byte: 0x1FF becomes 0xFF here, and further down 0x102
    // becomes 2 and 0x301 becomes 1.
    EXPECT_EQ(tool().tip.edgeSoftness, 0xFF);
    EXPECT_EQ(tool().variation.colorVary, 7);
    EXPECT_EQ(tool().grit.drawingLength, 11);
    EXPECT_EQ(tool().blending.blendStrength, 30);
    EXPECT_EQ(tool().blending.blendKeep, 226);
    EXPECT_EQ(tool().blending.primaryColorStrength, 40);
    EXPECT_EQ(tool().blending.primaryKeep, 216);
    EXPECT_EQ(tool().blending.blendRemix, 2);
    EXPECT_EQ(tool().tip.invertTip, 1);
    EXPECT_EQ(tool().tip.tipAngle, 33);
    // The mode of 40 chosen above does not survive a new tool; it goes back to 32.
    EXPECT_EQ(tool().mix.mixMode, 32);
    EXPECT_EQ(tool().mix.mixAmount, 99);
    EXPECT_EQ(tool().flags.tempBlendOff, 0);
    EXPECT_EQ(tool().flags.eraseOn, 0);
    EXPECT_EQ(maskPlane().making, 0);
}

// ---- Grit tiles --------------------------------------------------------------------------------

TEST_F(BrushTest, NoCellChanceGivesBlankTiles) {
    makeCanvas(16, 16, 1, 32);
    PLX_SetSize(8);
    PLX_SetTool(1.0f, 3, 0, 255, 0, 0, 6, 0, 0, 0, 0, 0, 0, "", "", 0);
    // 255 is the value of a tile byte that no grit cell has touched.
    for (int t = 0; t < 20; ++t)
        for (size_t i = 0; i < tileBytes(); ++i) ASSERT_EQ(tile(t)[i], 255) << t << " " << i;
    // The index is left on 19, the last of the twenty tiles, and the countdown starts from the
    // drawing length of 6.
    EXPECT_EQ(tool().grit.gritTile, 19);
    EXPECT_EQ(tool().grit.gritOffset, 0);
    EXPECT_EQ(tool().grit.drawingLengthLeft, 6);
}

TEST_F(BrushTest, FullChancesFillTheWholeArea) {
    makeCanvas(16, 16, 1, 40);
    PLX_SetSize(10);  // L = 35 fits the 40-byte rows
    PLX_SetTool(1.0f, 1, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
    // The grit area is the brush size plus 25 on each side, here 10 + 25 = 35, laid out in rows of
    // 40 bytes.
    const int32_t L = 35, mbs = 40;
    for (int t = 0; t < 20; ++t) {
        bool someLevelAboveZero = false;
        for (int32_t row = 0; row < mbs + 25; ++row)
            for (int32_t column = 0; column < mbs; ++column) {
                const size_t at = size_t(row) * mbs + column;
                // The loop may ask for more rows than a tile has, so positions past its end are
                // skipped.
                if (at >= tileBytes()) continue;
                const uint8_t v = tile(t)[at];
                if (row < L && column < L) {
                    // Grit levels stop at 253, so a painted byte cannot be mistaken for the
                    // untouched 255.
                    ASSERT_LE(v, 253) << t << " " << row << " " << column;
                    // Without this, tiles filled with nothing but zeros would pass the upper bound
                    // as well.
                    someLevelAboveZero |= v > 0;
                } else {
                    ASSERT_EQ(v, 255) << t << " " << row << " " << column;
                }
            }
        EXPECT_TRUE(someLevelAboveZero);
    }
}

TEST_F(BrushTest, CellsAreSquaresOfOneLevel) {
    makeCanvas(16, 16, 1, 40);
    PLX_SetSize(10);
    // With a pixel chance of 255 a chosen cell is filled completely, while a cell chance of 128
    // lets some be left out. The side of 5 divides the 35-byte area into 7 x 7 whole cells.
    PLX_SetTool(1.0f, 5, 128, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
    // Cells of 5 x 5 at multiples of 5 with one level each, or untouched.
    for (int t = 0; t < 20; ++t)
        for (int32_t q = 0; q < 35; q += 5)
            for (int32_t c = 0; c < 35; c += 5) {
                const uint8_t first = tile(t)[size_t(q) * 40 + c];
                for (int i = 0; i < 5; ++i)
                    for (int j = 0; j < 5; ++j) ASSERT_EQ(tile(t)[size_t(q + i) * 40 + c + j], first);
            }
}

TEST_F(BrushTest, GritDependsOnlyOnSeedAndArguments) {
    makeCanvas(16, 16, 1, 32);
    PLX_SetSize(12);
    auto build = [] {
        PLX_SetTool(1.0f, 2, 100, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
        std::vector<uint8_t> all;
        for (int t = 0; t < 20; ++t) all.insert(all.end(), tile(t), tile(t) + tileBytes());
        return all;
    };
    PLX_SetRandomSeed(7);
    const std::vector<uint8_t> first = build();
    // Moves the shared generator on between two builds. The tiles must still agree, so they have
    // to come from the seed and not from where the generator happens to stand.
    nextRandom();
    const std::vector<uint8_t> again = build();
    EXPECT_EQ(first, again);
    PLX_SetRandomSeed(8);
    EXPECT_NE(build(), first);
}

TEST_F(BrushTest, NoGritLeavesTilesAndCountdown) {
    makeCanvas(16, 16, 1, 32);
    PLX_SetSize(8);
    PLX_SetTool(1.0f, 2, 100, 200, 0, 0, 5, 0, 0, 0, 0, 0, 0, "", "", 0);
    std::vector<uint8_t> before(tile(3), tile(3) + tileBytes());
    // A value the tool would not set itself, so a countdown restarted from the drawing length of 9
    // would show.
    tool().grit.drawingLengthLeft = -4;
    // The cell size of 0 turns the grit off, whatever the two full chances say.
    PLX_SetTool(1.0f, 0, 255, 255, 0, 0, 9, 0, 0, 0, 0, 0, 0, "x", "", 0);
    EXPECT_EQ(std::vector<uint8_t>(tile(3), tile(3) + tileBytes()), before);
    EXPECT_EQ(tool().grit.drawingLengthLeft, -4);
}

TEST_F(BrushTest, GritPictureTilesAreCropsOfIt) {
    makeCanvas(16, 16, 1, 32);
    PLX_SetSize(5);  // window of 30
    const int32_t W = 40, H = 40;
    std::vector<uint8_t> rgba(size_t(W) * H * 4);
    // The three colour channels get the same value, so a tile byte can be compared with it
    // directly. The slopes of 5 and 3 make shifted crops differ.
    auto grey = [](int32_t x, int32_t y) { return uint8_t((x * 5 + y * 3) % 256); };
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            uint8_t *p = &rgba[(size_t(y) * W + x) * 4];
            p[0] = p[1] = p[2] = grey(x, y);
            p[3] = 255;
        }
    const std::string path = writePng("grit", rgba, W, H);
    PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, path.c_str(), "", 0);
    EXPECT_EQ(tool().grit.drawingLengthLeft, 4);
    EXPECT_EQ(tool().grit.gritTile, 19);
    for (int t = 0; t < 20; ++t) {
        const uint8_t *bytes = tile(t);
        bool found = false;
        // Tries every window start from 0 to 9 on both axes. A window of 30 would also fit at 10
        // in the 40-pixel picture, but a crop starting there would count as not found.
        for (int32_t sy = 0; sy < 10 && !found; ++sy)
            for (int32_t sx = 0; sx < 10 && !found; ++sx) {
                bool match = true;
                for (int32_t r = 0; r < 30 && match; ++r)
                    for (int32_t c = 0; c < 30 && match; ++c) match = bytes[size_t(r) * 32 + c] == grey(sx + c, sy + r);
                found = match;
            }
        EXPECT_TRUE(found) << "tile " << t;
        // Column 30 is the first one right of the window. It has to be blank, as do all rows below
        // the window, checked next.
        for (int32_t r = 0; r < 30; ++r) EXPECT_EQ(bytes[size_t(r) * 32 + 30], 255);
        for (size_t i = size_t(30) * 32; i < tileBytes(); ++i) ASSERT_EQ(bytes[i], 255);
    }
}

TEST_F(BrushTest, UnreadableGritPictureLeavesTiles) {
    makeCanvas(16, 16, 1, 32);
    PLX_SetSize(8);
    PLX_SetTool(1.0f, 2, 100, 200, 0, 0, 5, 0, 0, 0, 0, 0, 0, "", "", 0);
    std::vector<uint8_t> before(tile(0), tile(0) + tileBytes());
    tool().grit.drawingLengthLeft = 1;
    PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, "/nonexistent/grit.png", "", 0);
    EXPECT_EQ(std::vector<uint8_t>(tile(0), tile(0) + tileBytes()), before);
    // The countdown of 1 stays too: a grit picture that cannot be read must not restart it at 5.
    EXPECT_EQ(tool().grit.drawingLengthLeft, 1);
    // An unreadable file is an expected case, so it must not surface as the tool call's exception
    // text.
    EXPECT_STRNE(PLX_GetLastError(), "SetTool Excpt");
}

TEST_F(BrushTest, VariationArraysFollowTheBrushBuffer) {
    makeCanvas(16, 16, 1, 32);
    PLX_SetPixColorVary(10);
    // Three bytes for each pixel of the largest brush, 3 * 32 = 96; no brush size has been set in
    // this test.
    EXPECT_EQ(randomState().colorVaryBytes.length, 96);
    EXPECT_EQ(randomState().colorVaryBytes.modulus, 1000);
    PLX_SetPixLumVary(20);
    EXPECT_EQ(randomState().lumVaryBytes.length, 96);
    EXPECT_EQ(randomState().lumVaryBytes.modulus, 256);
    PLX_SetPixLumVary(0);
    EXPECT_EQ(tool().variation.pixLumVary, 0);
}

// ---- Tips ---------------------------------------------------------------------------------------

TEST_F(BrushTest, RoundTipOfOnePixel) {
    makeCanvas(8, 8, 1, 16);
    plainTool(1, 0.5f);
    // Half strength of the full value: 0.5 * 65535 = 32767.5, cut to 32767.
    EXPECT_EQ(tip(0, 0), 32767);
    EXPECT_EQ(tip(0, 1), 0);
    EXPECT_EQ(tip(1, 0), 0);
}

TEST_F(BrushTest, HardRoundTipIsADisc) {
    makeCanvas(8, 8, 1, 16);
    plainTool(5);
    // Distances run from the middle of the brush to pixel centres, with a radius of 2.5: (0, 1)
    // lies at 2.24 and is in, the corner at 2.83 is out.
    const char *rows[5] = {".###.", "#####", "#####", "#####", ".###."};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(tip(r, c), rows[r][c] == '#' ? 65535 : 0) << r << " " << c;
    for (int c = 0; c < 16; ++c) EXPECT_EQ(tip(5, c), 0);
}

TEST_F(BrushTest, SoftRimFallsToTheEdge) {
    makeCanvas(8, 8, 1, 16);
    plainTool(4, 1.0f, 255);
    // R = 2, rim width 2: v = (2 - d) / 2 x 65535.
    EXPECT_EQ(tip(1, 1), 42364);  // d = 0.7071
    EXPECT_EQ(tip(0, 1), 13725);  // d = 1.5811
    EXPECT_EQ(tip(1, 0), 13725);
    EXPECT_EQ(tip(0, 0), 0);  // d = 2.12 beyond the rim
}

TEST_F(BrushTest, InvertedHardTipIsEmpty) {
    makeCanvas(8, 8, 1, 16);
    PLX_SetSize(6);
    PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, "", "", 0);
    // Inverting turns the full inside to 0, but what lies outside the disc stays 0 and is not
    // turned to full, so the whole buffer is empty.
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) ASSERT_EQ(tip(r, c), 0);
    // With a soft rim the inverted tip is 0 at the centre and rises toward the rim.
    PLX_SetTool(1.0f, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 1, 0, "", "", 0);
    // With a radius of 3, (2, 2) lies 0.71 from the centre and (2, 0) lies 2.55 from it. The
    // corner, at 3.54, is outside the disc and stays 0.
    EXPECT_LT(tip(2, 2), tip(2, 0));
    EXPECT_EQ(tip(0, 0), 0);
}

TEST_F(BrushTest, OriginalRoundTipCentresOnAnIntegerPixel) {
    makeCanvas(8, 8, 1, 16);
    plainTool(4);
    // This variant measures from pixel (2, 2) itself and not from the middle of the brush, so the
    // disc is lopsided: it touches row 0 and column 0 in one pixel each.
    PLX_SetBrushShape_ORIGINAL("", 0);
    EXPECT_EQ(tip(2, 2), 65535);
    EXPECT_EQ(tip(0, 2), 65535);  // d = 2 reaches R = 2
    EXPECT_EQ(tip(2, 0), 65535);
    EXPECT_EQ(tip(0, 1), 0);  // d = 2.24
    EXPECT_EQ(tip(0, 0), 0);
    EXPECT_EQ(tip(3, 3), 65535);
}

TEST_F(BrushTest, TipsRebuildIdentically) {
    makeCanvas(8, 8, 1, 16);
    plainTool(13, 0.8f, 100);
    std::vector<uint16_t> first(brushBuffers().brushShapeBuffer.get(), brushBuffers().brushShapeBuffer.get() + 256);
    // The second build writes over the first, so anything it failed to clear or added on top would
    // show in the comparison of all 16 x 16 values.
    plainTool(13, 0.8f, 100);
    EXPECT_EQ(std::vector<uint16_t>(brushBuffers().brushShapeBuffer.get(), brushBuffers().brushShapeBuffer.get() + 256),
              first);
}

TEST_F(BrushTest, PictureTipIsCachedByNameAndAngle) {
    makeCanvas(8, 8, 1, 16);
    plainTool(4);
    const std::vector<uint8_t> white(4 * 4 * 4, 255);
    std::vector<uint8_t> black(4 * 4 * 4, 0);
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    const std::string path = writePng("tip", white, 4, 4);
    PLX_SetBrushShape(path.c_str(), 0);
    // A picture tip takes its 8-bit value times 256, so white gives 65280, a little under the
    // 65535 of a round tip.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(tip(r, c), 65280);
    EXPECT_EQ(tool().files.tipSourceWidth, 4);

    // The file changes but name and angle do not: the cached picture is used.
    writePng("tip", black, 4, 4);
    PLX_SetBrushShape(path.c_str(), 0);
    EXPECT_EQ(tip(1, 1), 65280);
    // A new angle loads the file again.
    PLX_SetBrushShape(path.c_str(), 90);
    EXPECT_EQ(tip(1, 1), 0);
    EXPECT_EQ(tool().files.tipSourceAngle, 90);

    // Unloading forgets the pixels, not the name: the next build reads the file again.
    writePng("tip", white, 4, 4);
    PLX_UnloadBrushShape();
    EXPECT_EQ(tool().files.tipSourceWidth, 0);
    // Both the width and the pixels are cleared. The next build then finds no cached picture and
    // loads the file, though name and angle still match.
    EXPECT_FALSE(brushBuffers().brushShapeSource);
    PLX_SetBrushShape(path.c_str(), 0);
    EXPECT_EQ(tip(1, 1), 65280);
}

TEST_F(BrushTest, PictureTipScalesWithStrengthAndSize) {
    makeCanvas(8, 8, 1, 16);
    PLX_SetSize(8);
    std::vector<uint8_t> grey(16 * 16 * 4);
    for (size_t i = 0; i < grey.size(); i += 4) grey[i] = grey[i + 1] = grey[i + 2] = 128, grey[i + 3] = 255;
    const std::string path = writePng("grey", grey, 16, 16);
    PLX_SetTool(0.5f, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, "", path.c_str(), 0);
    // Grey 128 becomes 128 * 256 = 32768, and the tip strength of 0.5 halves it to 16384.
    // Shrinking the flat 16-pixel picture to 8 must not change that.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(tip(r, c), 128 * 256 / 2);
    EXPECT_EQ(tip(8, 0), 0);
    // This tool has no grit, but its picture tip still starts the countdown from the drawing
    // length.
    EXPECT_EQ(tool().grit.drawingLengthLeft, 3);
}

TEST_F(BrushTest, SofteningLeavesTheCachedPicture) {
    makeCanvas(8, 8, 1, 16);
    PLX_SetSize(8);
    std::vector<uint8_t> dot(8 * 8 * 4, 0);
    for (size_t i = 3; i < dot.size(); i += 4) dot[i] = 255;
    uint8_t *centre = &dot[(size_t(4) * 8 + 4) * 4];
    centre[0] = centre[1] = centre[2] = 255;
    const std::string path = writePng("dot", dot, 8, 8);
    PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", path.c_str(), 0);
    std::vector<uint16_t> sharp(brushBuffers().brushShapeBuffer.get(), brushBuffers().brushShapeBuffer.get() + 256);
    EXPECT_EQ(sharp[4 * 16 + 4], 65280);
    EXPECT_EQ(sharp[4 * 16 + 5], 0);

    PLX_SetShapeBlur(60);
    PLX_SetBrushShape(path.c_str(), 0);
    EXPECT_GT(tip(4, 5), 0);  // the bright pixel spread into its neighbours
    // The blur must work on a copy. If it changed the cached picture, the next build with the same
    // name and angle would blur an already blurred tip.
    EXPECT_EQ(0, std::memcmp(brushBuffers().brushShapeSource.get(), dot.data(), dot.size()));
}

TEST_F(BrushTest, MissingTipFileGivesTheRoundTip) {
    makeCanvas(8, 8, 1, 16);
    PLX_SetSize(5);
    PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "/nonexistent/tip.png", 0);
    EXPECT_EQ(tip(0, 0), 0);
    EXPECT_EQ(tip(2, 2), 65535);
    // A width of 0 means that no picture was cached for the missing file, so the round tip is a
    // fallback and not a stored result.
    EXPECT_EQ(tool().files.tipSourceWidth, 0);
}

TEST_F(BrushTest, ToolWithoutCanvasDoesNotCrash) {
    // No canvas has been made in this test, so each call below has to cope without the buffers
    // that makeCanvas sets up.
    PLX_SetSize(20);
    PLX_SetTool(1.0f, 2, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
    PLX_SetBrushShape("/nonexistent", 0);
    PLX_SetBrushShape_ORIGINAL("", 0);
    PLX_DrawDabGrit(5, 5, 65535, 0, 0);
    PLX_DrawDabGritMask(5, 5);
    SUCCEED();
}

TEST_F(BrushTest, BrushLargerThanItsBuffersIsClipped) {
    makeCanvas(32, 32, 1, 16);
    PLX_SetSize(40);  // above maxBrushSize: outside the data model, must stay inside the buffers
    PLX_SetTool(1.0f, 1, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
    // At (16, 16) a brush of 40 reaches about 20 pixels each way, past the edges of the 32-pixel
    // canvas as well, so clipping is needed against both canvas and tip buffer.
    PLX_DrawDabGrit(16, 16, 65535, 0, 0);
    SUCCEED();
}
