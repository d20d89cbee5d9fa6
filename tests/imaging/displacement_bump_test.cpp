// Bump-map displacement: from an RGBA image (strength = amount x 5) and from an effect script
// tiled over the canvas.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "core/pixel_transfer.h"
#include "imaging/displacement_bump.h"
#include "imaging/script_tiles.h"
#include "pollux.h"
#include "scratch_dir.h"

namespace {

// Runs bump displacement on a 32 x 24 layer, from a ready RGBA map and from an effect script, and
// compares the layer before and after. The usual path is to refresh the source buffer from the
// layer, premultiply it, call the entry point and read the layer back. Both work buffers have to
// exist, and the source buffer must be refreshed whenever the layer is reset. Refused input has to
// leave the layer as it was. The last test checks the tiling helpers alone, without a canvas.
constexpr int32_t W = 32, H = 24;

class DisplacementBump : public CanvasTest {
protected:
    ScratchDir scratch{"pollux-displacement"};
    // Declared after scratch because members are initialised in declaration order and this one
    // reads its path.
    const std::string dir = scratch.path();

    void SetUp() override {
        CanvasTest::SetUp();
        makeCanvas(W, H);
        // Every column its own colour, alpha varying down the rows (some pixels half transparent).
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                pixel(2, x, y) = Pixel64{uint16_t((x * 7 + 3) << 8), uint16_t((200 - x * 3) << 8),
                                         uint16_t((y * 9) << 8), uint16_t((y < H / 2 ? 255 : 90 + y) << 8)};
        PLX_IPLAllocSrcBuffer32();
        PLX_IPLAllocDstBuffer32();
        // A fatal failure in SetUp keeps the test body from running, so no test writes files under
        // an empty path.
        ASSERT_FALSE(dir.empty());
    }

    // The layer in eight bits with tightly packed rows, for comparing colours that went through
    // the 8-bit work buffers.
    static std::vector<uint8_t> layer8() {
        std::vector<uint8_t> out(size_t(W) * H * 4);
        getRGBA32FromLayer(slot(2), out.data(), W * 4);
        return out;
    }
    // The raw 16-bit content, row stride included, so that a change too small for eight bits still
    // shows. It also serves to restore the layer.
    static std::vector<uint16_t> layer16() {
        const LayerSlot &s = slot(2);
        return std::vector<uint16_t>(s.pixels.get(), s.pixels.get() + size_t(s.height) * size_t(s.stride));
    }
    // What the catalogue does before it displaces: the layer premultiplied in the source buffer.
    static void premultipliedSource() {
        // The refresh has to come first: it fills the buffer from the layer again and would undo a
        // premultiply done before it.
        PLX_IPLUpdateSrcBuffer32();
        premultiplyRGBA32(workBuffers().source32.get(), W, H);
    }
    // A bump image whose grey rises by `step` a column.
    static std::vector<uint8_t> rampBump(int32_t step) {
        std::vector<uint8_t> bump(size_t(W) * H * 4);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                // With 32 columns a step up to 8 stays in a byte, 31 x 8 = 248. A step of 9 would
                // reach 279, wrap to 23 and break the even slope.
                uint8_t *p = &bump[(size_t(y) * W + x) * 4];
                p[0] = p[1] = p[2] = uint8_t(x * step), p[3] = 255;
            }
        return bump;
    }
    std::string write(const char *name, const std::string &text) const {
        const std::string path = dir + "/" + name;
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is handed out.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(DisplacementBump, AmountZeroOnlyLosesThePremultiplyPrecision) {
    std::vector<uint8_t> expected = layer8();
    // The expected layer takes the same round trip through premultiplied bytes, since the half
    // transparent rows cannot come back exactly.
    premultiplyRGBA32(expected.data(), W, H);
    unpremultiplyRGBA32(expected.data(), W, H);
    const std::vector<uint8_t> bump = rampBump(7);
    premultipliedSource();
    // The fill is pure red. The layer's red never exceeds 31 x 7 + 3 = 220, so any pixel wrongly
    // taken as uncovered would show.
    PLX_IPLDisplacementBumpRGBA(bump.data(), 0.0, 0x0000FF);
    EXPECT_EQ(layer8(), expected);
    EXPECT_STREQ(PLX_GetLastError(), "");
}

TEST_F(DisplacementBump, ARampMovesPixelsByItsSlopeTimesFiveTimesTheAmount) {
    const std::vector<uint8_t> before = layer8();
    // Grey rises 4 a column: the slope across two columns is 8 / 255; with strength 12.75 x 5
    // every pixel comes from two columns to its right.
    const std::vector<uint8_t> bump = rampBump(4);
    PLX_IPLUpdateSrcBuffer32();  // opaque rows need no premultiply
    // The shift is 12.75 x 5 x 8 / 255 = 2 columns exactly, so no blending between columns blurs
    // the comparison.
    PLX_IPLDisplacementBumpRGBA(bump.data(), 12.75, 0);
    const std::vector<uint8_t> after = layer8();
    // Only the opaque upper half is compared, because the source was not premultiplied. Column 0
    // is left out since its slope has no left neighbour, and the last columns since their source
    // nears or passes the edge.
    for (int32_t y = 0; y < H / 2; ++y)
        for (int32_t x = 1; x < W - 3; ++x)
            for (int32_t c = 0; c < 4; ++c)
                ASSERT_EQ(after[(size_t(y) * W + x) * 4 + c], before[(size_t(y) * W + x + 2) * 4 + c])
                    << x << "," << y << " channel " << c;
}

TEST_F(DisplacementBump, UncoveredPixelsTakeTheOpaqueFillColour) {
    // A slope that reaches past the right edge everywhere: every pixel is fill.
    const std::vector<uint8_t> bump = rampBump(8);
    premultipliedSource();
    // The shift is 500 x 5 x 16 / 255, about 157 columns on a canvas of 32. The fill colour is
    // packed with red in the low byte, then green, then blue.
    PLX_IPLDisplacementBumpRGBA(bump.data(), 500.0, 10 | 20 << 8 | 30 << 16);
    const std::vector<uint8_t> after = layer8();
    for (int32_t x = 1; x < W - 1; ++x) {
        const uint8_t *p = &after[(size_t(3) * W + x) * 4];
        EXPECT_EQ((std::vector<uint8_t>(p, p + 4)), (std::vector<uint8_t>{10, 20, 30, 255})) << x;
    }
}

TEST_F(DisplacementBump, RefusalsChangeNothing) {
    const std::vector<uint16_t> before = layer16();
    const std::vector<uint8_t> bump = rampBump(4);
    premultipliedSource();
    PLX_IPLDisplacementBumpRGBA(nullptr, 10.0, 0);
    for (double amount :
         {1e30, -1e30, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        PLX_IPLDisplacementBumpRGBA(bump.data(), amount, 0);
    // One comparison covers all the calls above, as nothing restores the layer between them.
    EXPECT_EQ(layer16(), before);
    PLX_IPLFreeDstBuffer32();
    // Map and amount are valid here, so the freed destination buffer is the only reason left to
    // refuse.
    PLX_IPLDisplacementBumpRGBA(bump.data(), 10.0, 0);
    EXPECT_EQ(layer16(), before);
    EXPECT_STREQ(PLX_GetLastError(), "");
}

TEST_F(DisplacementBump, AnEffectScriptDrivesTheMap) {
    const std::vector<uint16_t> before = layer16();
    const std::string checks = POLLUX_SOURCE_DIR "/data/effects/patterns/checks.effect";
    premultipliedSource();
    EXPECT_EQ(PLX_IPLDisplacementBumpISLFile(checks.c_str(), 40.0, 0, 0), 1);
    const std::vector<uint16_t> once = layer16();
    EXPECT_NE(once, before);
    // Without the random start the same script displaces the same way.
    std::copy(before.begin(), before.end(), slot(2).pixels.get());
    // The source buffer must be rebuilt from the restored layer, or this run would displace
    // different pixels from the first one.
    premultipliedSource();
    EXPECT_EQ(PLX_IPLDisplacementBumpISLFile(checks.c_str(), 40.0, 0, 0), 1);
    EXPECT_EQ(layer16(), once);
    // With it the call still displaces.
    std::copy(before.begin(), before.end(), slot(2).pixels.get());
    premultipliedSource();
    EXPECT_EQ(PLX_IPLDisplacementBumpISLFile(checks.c_str(), 40.0, 1, 0), 1);
    // Compared with the untouched layer and not with the first result, because a random offset may
    // also come out as zero.
    EXPECT_NE(layer16(), before);
}

TEST_F(DisplacementBump, AFileThatIsNoScriptChangesNothing) {
    const std::vector<uint16_t> before = layer16();
    const std::string text = write("notes.effect", "just some words\n");
    const std::string wrongSize = write("big.effect", "pollux effect script 1\nsize 5000 5000\n");
    for (const std::string &path : {text, wrongSize, dir, dir + "/missing.effect", std::string()}) {
        premultipliedSource();
        // The empty entry is passed as a null pointer. The others are a file without the script
        // header, a script with a 5000 x 5000 size, a directory and a missing file, and each must
        // return 0.
        EXPECT_EQ(PLX_IPLDisplacementBumpISLFile(path.empty() ? nullptr : path.c_str(), 40.0, 1, 0), 0) << path;
        EXPECT_EQ(layer16(), before) << path;
    }
    EXPECT_STREQ(PLX_GetLastError(), "");
}

TEST(ScriptTiles, TilesRepeatFromTheOffset) {
    // A 3 x 2 tile of distinct pixels over a 7 x 5 canvas from (-1, -1).
    std::vector<uint8_t> tile(3 * 2 * 4);
    // The bytes run from 0 to 23, all distinct, and none equals the 0xEE the canvas starts with,
    // so a pixel left unpainted or taken from the wrong place fails.
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = uint8_t(i);
    std::vector<uint8_t> canvas(7 * 5 * 4, 0xEE);
    // With offsets 1, 1 the canvas corner shows tile pixel (1, 1). The canvas is no multiple of
    // the tile, so tiles are cut at the edges.
    imaging::tileOver(canvas.data(), 7, 5, tile.data(), 3, 2, 1, 1);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            for (int32_t c = 0; c < 4; ++c)
                ASSERT_EQ(canvas[(size_t(y) * 7 + x) * 4 + c], tile[(size_t((y + 1) % 2) * 3 + (x + 1) % 3) * 4 + c]);
    // Starting at -1 makes the range check fail if an offset is never written.
    int32_t ox = -1, oy = -1;
    for (int i = 0; i < 20; ++i) {
        imaging::randomTileOffset(5, 3, ox, oy);
        EXPECT_TRUE(ox >= 0 && ox < 5 && oy >= 0 && oy < 3);
    }
}

}  // namespace
