// Blend buffers: count and selection, copy, mix, colour, clear, fill and filter.
#include "brush_fixture.h"

namespace {
// An 8 x 8 canvas (white background, transparent layer 2 current), brush 4 in buffers of 8,
// blending on, current colour (100, 150, 200).
class BlendBufferTest : public BrushTest {
protected:
    // The base SetUp resets the tool state, so the canvas and tool calls must follow it. With
    // brush size 4, a call at (4, 4) covers canvas pixels 2 to 5 each way, which are cells 0 to 3
    // of the buffer.
    void SetUp() override {
        BrushTest::SetUp();
        makeCanvas(8, 8, 1, 8);
        plainTool(4);
        PLX_SetBlendStrength(128);
        PLX_SetColor(100, 150, 200);
    }
    // Writes all 8 x 8 pixels of the selected buffer directly, so the four channels can differ;
    // PLX_FillBlendBuffer gives them one common value.
    static void fillBuffer(Pixel64 value) {
        for (int i = 0; i < 64; ++i) blendPixels()[i] = value;
    }
};
}  // namespace

TEST_F(BlendBufferTest, CountIsLimitedAndKeptWhenUnchanged) {
    PLX_SetBlendBufferCount(25);
    EXPECT_EQ(blendBuffers().count, 20);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(blendBuffers().buffers[i].pixels) << i;
    PLX_SelectBlendBuffer(5);
    blendAt(0, 0) = {1, 2, 3, 4};
    // Setting the count it already has keeps the pixels of buffer 5 but moves the selection back
    // to 0, so the check reads buffer 5 by its index and not through blendAt.
    PLX_SetBlendBufferCount(20);
    EXPECT_EQ(blendBuffers().selected, 0);
    EXPECT_EQ(reinterpret_cast<Pixel64 *>(blendBuffers().buffers[5].pixels.get())[0], (Pixel64{1, 2, 3, 4}));

    PLX_SetBlendBufferCount(4);
    EXPECT_FALSE(blendBuffers().buffers[4].pixels);
    EXPECT_EQ(reinterpret_cast<Pixel64 *>(blendBuffers().buffers[3].pixels.get())[0], (Pixel64{0, 0, 0, 0}));
    // The selection is clamped to 0..count - 1: with 4 buffers, -3 selects 0 and 99 selects 3.
    PLX_SelectBlendBuffer(-3);
    EXPECT_EQ(blendBuffers().selected, 0);
    PLX_SelectBlendBuffer(99);
    EXPECT_EQ(blendBuffers().selected, 3);
}

TEST_F(BlendBufferTest, NoBuffersMeansNothingHappens) {
    PLX_SetBlendBufferCount(0);
    PLX_SelectBlendBuffer(2);
    EXPECT_EQ(blendBuffers().selected, 0);
    PLX_CopyBlendBufferLayer(1, 4, 4, 0);
    PLX_MixBlendBufferSurface(4, 4, 256);
    PLX_DoColorBlendBuffer(4, 4, 1, 2, 3, 0, 256);
    PLX_ClearBlendBuffer();
    PLX_FillBlendBuffer(0, 0, 0, 255);
    PLX_FilterBlendBuffer(290, 0);
    PLX_DoCopyBlendBufferMask(4, 4, 0);
    // Blending is still on from SetUp, so this dab would need a buffer; without one it leaves the
    // layer untouched.
    PLX_DrawDabGrit(4, 4, 65535, 0, 0);
    EXPECT_EQ(pixel(2, 4, 4), (Pixel64{0, 0, 0, 0}));
}

TEST_F(BlendBufferTest, CopyFromOpaqueWhite) {
    // The last argument is the share of the current colour, out of 256. At 0 white stays at the
    // colour limit 255 x 256 = 65280; at 256 the colour replaces it, and red becomes 100 x 256 + 1
    // = 25601.
    PLX_CopyBlendBufferLayer(1, 4, 4, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(blendAt(r, c), (Pixel64{65280, 65280, 65280, 65535})) << r << c;
    EXPECT_EQ(blendAt(4, 4), (Pixel64{0, 0, 0, 0}));
    PLX_CopyBlendBufferLayer(1, 4, 4, 256);
    EXPECT_EQ(blendAt(2, 2), (Pixel64{25601, 38401, 51201, 65535}));
}

TEST_F(BlendBufferTest, CopyOverTransparentTakesTheColour) {
    PLX_CopyBlendBufferSurface(4, 4, 100, 0);
    // Over a transparent canvas the colour is stored without the extra 1 (100 x 256 = 25600), and
    // alpha comes from the third argument: 100 x 256. A last argument with a nonzero low byte
    // turns that round to (256 - 100) x 256, and 256 x 256 is held at 65535.
    EXPECT_EQ(blendAt(1, 1), (Pixel64{25600, 38400, 51200, 25600}));
    PLX_CopyBlendBufferSurface(4, 4, 100, 0x100);  // only the low byte counts
    EXPECT_EQ(blendAt(1, 1).a, 25600);
    PLX_CopyBlendBufferSurface(4, 4, 100, 1);
    EXPECT_EQ(blendAt(1, 1).a, 156 * 256);
    PLX_CopyBlendBufferSurface(4, 4, 0, 1);
    EXPECT_EQ(blendAt(1, 1).a, 65535);
}

TEST_F(BlendBufferTest, CopyFootprintIsClippedToTheCanvas) {
    PLX_FillBlendBuffer(0, 0, 0, 0x11);
    PLX_CopyBlendBufferLayer(1, 1, 1, 0);  // square from (-1, -1)
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            // The square starts at canvas pixel -1, so row 0 and column 0 of the buffer have no
            // canvas pixel and keep the fill, 0x1111. Canvas pixels 0 to 2 land in cells 1 to 3.
            const bool loaded = r >= 1 && r < 4 && c >= 1 && c < 4;
            EXPECT_EQ(blendAt(r, c).r, loaded ? 65280 : 0x1111) << r << " " << c;
        }
}

TEST_F(BlendBufferTest, CopyWeighsAlphaByTheMask) {
    // Canvas pixel (2, 2) is buffer cell (0, 0). Level 32768 leaves half of the opaque alpha.
    // Level 0 leaves none, and such a cell takes the current colour, as it does over a transparent
    // canvas.
    maskPlane().levels[2 * 8 + 2] = 32768;  // m = 32767
    maskPlane().levels[2 * 8 + 3] = 0;
    PLX_CopyBlendBufferLayer(1, 4, 4, 0);
    EXPECT_EQ(blendAt(0, 0), (Pixel64{65280, 65280, 65280, 32767}));
    EXPECT_EQ(blendAt(0, 1), (Pixel64{25600, 38400, 51200, 0}));
    maskPlane().enabled = false;
    PLX_CopyBlendBufferLayer(1, 4, 4, 0);
    EXPECT_EQ(blendAt(0, 1).a, 65535);
}

TEST_F(BlendBufferTest, NothingWithoutBlendStrength) {
    // The fill gives every cell a known value, 0x2222, before blending goes off, so a write by any
    // call below would show.
    PLX_FillBlendBuffer(0, 0, 0, 0x22);
    PLX_SetBlendStrength(0);
    PLX_CopyBlendBufferLayer(1, 4, 4, 0);
    PLX_DoCopyBlendBuffer(4, 4, slot(1).pixels.get(), 0, 0);
    PLX_MixBlendBufferLayer(1, 4, 4, 256);
    PLX_DoColorBlendBuffer(4, 4, 1, 2, 3, 0, 256);
    PLX_DoCopyBlendBufferMask(4, 4, 0);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(blendPixels()[i], (Pixel64{0x2222, 0x2222, 0x2222, 0x2222}));
}

TEST_F(BlendBufferTest, SourcesOfTheCopy) {
    fill(2, {1000, 2000, 3000, 65535});
    PLX_DoCopyBlendBuffer(4, 4, slot(2).pixels.get(), 0, 0);
    EXPECT_EQ(blendAt(0, 0), (Pixel64{1001, 2001, 3001, 65535}));
    // The back buffer still holds layer 2 as it was when it was selected: transparent.
    PLX_CopyBlendBufferHistory(4, 4, 0);
    EXPECT_EQ(blendAt(0, 0).a, 0);
    // Takes layer 2 again (1000 + 1), so the buffer holds its colour before the next copy is
    // checked.
    PLX_CopyBlendBufferSurface(4, 4, 0, 0);
    EXPECT_EQ(blendAt(0, 0).r, 1001);
    PLX_CopyBlendBufferUnderLayer(4, 4, 0);
    EXPECT_EQ(blendAt(0, 0).a, 0);
    // No tracing layer: nothing.
    PLX_CopyBlendBufferTrace(4, 4, 0);
    EXPECT_EQ(blendAt(0, 0).a, 0);
    PLX_CopyBlendBufferLayer(7, 4, 4, 0);  // an empty slot
    EXPECT_EQ(blendAt(0, 0).a, 0);
}

TEST_F(BlendBufferTest, MixFullAmountTakesTheCanvas) {
    fill(2, {10000, 20000, 30000, 65535});
    fillBuffer({50000, 50000, 50000, 40000});
    PLX_MixBlendBufferSurface(4, 4, 256);
    // Colours get the usual 1 added, while alpha ends one short of opaque. That is what the sum in
    // MixThroughAMode gives for k = 65535: (40000 x 1 >> 8) + (65535 x 65535 >> 8) = 156 +
    // 16776704, and >> 8 makes 65534.
    EXPECT_EQ(blendAt(0, 0), (Pixel64{10001, 20001, 30001, 65534}));
    EXPECT_EQ(blendAt(3, 3), (Pixel64{10001, 20001, 30001, 65534}));
    EXPECT_EQ(blendAt(4, 4), (Pixel64{50000, 50000, 50000, 40000}));
}

TEST_F(BlendBufferTest, MixOverTransparentHalvesAlpha) {
    fillBuffer({50000, 40000, 30000, 40000});
    // A transparent canvas pixel has no colour to give, so only alpha moves: 40000 x 128 / 256 =
    // 20000.
    PLX_MixBlendBufferSurface(4, 4, 128);
    EXPECT_EQ(blendAt(1, 1), (Pixel64{50000, 40000, 30000, 20000}));
    // Amount 0: unchanged apart from the colour limit.
    fill(2, {10000, 20000, 30000, 65535});
    fillBuffer({65535, 40000, 30000, 40000});
    PLX_MixBlendBufferSurface(4, 4, 0);
    EXPECT_EQ(blendAt(1, 1), (Pixel64{65280, 40000, 30000, 40000}));
    // An empty buffer pixel takes the canvas, colours limited.
    fill(2, {65535, 20000, 30000, 50000});
    fillBuffer({1, 2, 3, 0});
    PLX_MixBlendBufferSurface(4, 4, 10);
    EXPECT_EQ(blendAt(1, 1), (Pixel64{65280, 20000, 30000, 50000}));
}

TEST_F(BlendBufferTest, MixUsesThePaintLayerWhenThereIsOne) {
    fill(2, {10000, 20000, 30000, 65535});
    PLX_CreatePaintLayer(100, 100, "Normal");
    fillBuffer({50000, 50000, 50000, 40000});
    PLX_MixBlendBufferSurface(4, 4, 128);
    EXPECT_EQ(blendAt(1, 1).a, 20000);  // the empty paint layer, not layer 2
    // Naming layer 2 reads it even though a paint layer exists.
    PLX_MixBlendBufferLayer(2, 4, 4, 256);
    EXPECT_EQ(blendAt(1, 1).r, 10001);
}

TEST_F(BlendBufferTest, MixThroughAMode) {
    fill(2, {30000, 50000, 10000, 65535});
    fillBuffer({40000, 20000, 60000, 50000});
    PLX_SetMixMode(33, 256);
    PLX_MixBlendBufferSurface(4, 4, 128);
    // Multiply result (s x b) >> 16 mixed half way with the canvas.
    const int64_t k = 32768;
    // Weighs the mode's result b against the canvas s with k = 128 x 256, shifting in two steps as
    // the expected rounding needs. For red, b = 30000 x 40000 >> 16 = 18310, and half way to 30000
    // plus 1 is 24156.
    auto expected = [&](int64_t b, int64_t s) { return ((((b * (65536 - k)) >> 8) + ((s * k) >> 8)) >> 8) + 1; };
    EXPECT_EQ(blendAt(0, 0).r, expected((30000 * 40000) >> 16, 30000));
    EXPECT_EQ(blendAt(0, 0).b, expected((10000 * 60000) >> 16, 10000));
    EXPECT_EQ(blendAt(0, 0).a, (((50000 * (65536 - k)) >> 8) + ((65535 * k) >> 8)) >> 8);

    // The first mix changed the buffer, so it is filled again. Under mode 340 alpha enters the sum
    // as 40000, not as the 50000 filled here.
    fillBuffer({40000, 20000, 60000, 50000});
    PLX_SetMixMode(340, 256);
    PLX_MixBlendBufferSurface(4, 4, 128);
    EXPECT_EQ(blendAt(0, 0).r, expected(32767, 30000));
    EXPECT_EQ(blendAt(0, 0).a, (((40000 * (65536 - k)) >> 8) + ((65535 * k) >> 8)) >> 8);
}

TEST_F(BlendBufferTest, ColourTintsTowardTheColour) {
    fillBuffer({40000, 40000, 40000, 1000});
    blendAt(0, 1) = {7, 7, 7, 0};
    PLX_DoColorBlendBuffer(4, 4, 100, 0, 255, 99, 128);
    // Red is (40000 x 32768 >> 8) + 100 x 32768 = 8396800, then >> 8 and + 1 gives 32801. Alpha is
    // kept. The cell with zero alpha takes the colour outright, 100 x 256 = 25600, and stays at
    // zero alpha.
    EXPECT_EQ(blendAt(0, 0), (Pixel64{32801, (((40000 * 32768) >> 8) >> 8) + 1, ((((40000 * 32768) >> 8) + 255 * 32768) >> 8) + 1, 1000}));
    EXPECT_EQ(blendAt(0, 1), (Pixel64{25600, 0, 65280, 0}));
    EXPECT_EQ(blendAt(4, 4), (Pixel64{40000, 40000, 40000, 1000}));
}

TEST_F(BlendBufferTest, ClearAndFill) {
    // Only the low byte of the last argument counts, repeated in both bytes of all four channels:
    // 255 gives 65535 and 0x112 gives 0x1212. The first three arguments leave no mark.
    PLX_FillBlendBuffer(1, 2, 3, 255);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(blendPixels()[i], (Pixel64{65535, 65535, 65535, 65535}));
    PLX_FillBlendBuffer(0, 0, 0xFF, 0x112);
    EXPECT_EQ(blendPixels()[63], (Pixel64{0x1212, 0x1212, 0x1212, 0x1212}));
    PLX_ClearBlendBuffer();
    for (int i = 0; i < 64; ++i) ASSERT_EQ(blendPixels()[i], (Pixel64{0, 0, 0, 0}));
}

TEST_F(BlendBufferTest, Filters) {
    // Kind 289 averages the colours (110000 / 3 = 36666), 290 inverts them and 519 puts the
    // average into alpha. At level 50, 291 zeroes the 10000 and 292 raises the 40000 and 60000 to
    // 65280; at level 100, 291 zeroes all three and 292 changes none. Kind 7 is unknown and
    // changes nothing.
    struct Case {
        int32_t kind, level;
        Pixel64 expected;
    } cases[] = {
        {289, 0, {36666, 36666, 36666, 5000}},   {290, 0, {55535, 25535, 5535, 5000}},
        {291, 50, {0, 40000, 60000, 5000}},      {292, 50, {10000, 65280, 65280, 5000}},
        {519, 0, {10000, 40000, 60000, 36666}},  {291, 100, {0, 0, 0, 5000}}, {292, 100, {10000, 40000, 60000, 5000}},
        {7, 50, {10000, 40000, 60000, 5000}},
    };
    for (const Case &c : cases) {
        fillBuffer({10000, 40000, 60000, 5000});
        PLX_FilterBlendBuffer(c.kind, c.level);
        EXPECT_EQ(blendAt(3, 3), c.expected) << c.kind;
        EXPECT_EQ(blendAt(4, 0), (Pixel64{10000, 40000, 60000, 5000})) << c.kind;  // outside the brush square
    }
}

TEST_F(BlendBufferTest, CopyFromTheMask) {
    PLX_SetColor(0, 0, 0);  // black selects: V = 65535
    maskPlane().levels[4 * 8 + 4] = 0;
    PLX_DoCopyBlendBufferMask(4, 4, 128);
    uint16_t *values = blendBuffers().buffers[0].pixels.get();
    // Rows are as far apart as rows of 8 pixels, 32 values, but the mask copy stores one 16-bit
    // value per column. So values[2 * row + 2] is row 2, column 2 of the square, which is canvas
    // pixel (4, 4), and blendAt would read the wrong cells.
    const int32_t row = 8 * 4;
    EXPECT_EQ(values[2 * row + 2], 32768);  // level 0: (65535 x 128 >> 8) + 1
    EXPECT_EQ(values[1 * row + 1], 65280);  // level 65535, limited
    EXPECT_EQ(values[2 * row + 4], 0);      // beyond the square
    PLX_SetColor(255, 255, 255);            // white protects: V = 65280 - 65280 = 0
    PLX_DoCopyBlendBufferMask(4, 4, 256);
    // The full amount takes V alone, 0, plus the usual 1.
    EXPECT_EQ(values[1 * row + 1], 1);
}

TEST_F(BlendBufferTest, ParallelMixMatchesOneThread) {
    // The 8 x 8 canvas is too small to fan out. A brush of 60 spans more than
    // kParallelRowThreshold rows, and 60 / 8 = 7 allows all four threads. The reset drops what
    // SetUp chose, so tool and blending are set again.
    resetEngineForTest();
    makeCanvas(80, 80, 1, 64);
    plainTool(60);
    PLX_SetBlendStrength(100);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) pixel(2, x, y) = {uint16_t(x * 800), uint16_t(y * 800), uint16_t((x * y) % 65535), uint16_t(x * 700 + 100)};
    auto run = [&](int threads) {
        return withThreads(threads, [&] {
            PLX_SetMixMode(42, 200);
            // Both runs must start from the same buffer, since a mix reads what the one before it
            // left; the second mix here works on the result of the first.
            PLX_FillBlendBuffer(0, 0, 0, 0x80);
            PLX_MixBlendBufferSurface(40, 40, 150);
            PLX_MixBlendBufferSurface(33, 47, 90);
            return std::vector<Pixel64>(blendPixels(), blendPixels() + 64 * 64);
        });
    };
    const std::vector<Pixel64> one = run(1);
    EXPECT_EQ(run(4), one);
}
