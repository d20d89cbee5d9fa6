/*
 * Draws small canvases with PLX_Render into a byte buffer and compares output pixels with colours
 * worked out by hand or taken from PLX_MergePixel. A test builds its canvas first, then sets layer
 * options, scale, stroke or mask, partly through PLX calls and partly by writing to the layer
 * table and mask plane, and calls render last. That helper sets only the view size, so a scale
 * chosen earlier stays in force. Canvas channels have 16 bits and output channels 8, so an
 * expected byte is the high byte of the composited value.
 */
#include <array>
#include <vector>

#include "canvas_fixture.h"
#include "core/random.h"

namespace {
// The fields follow the byte order of the output, whereas canvas pixels list red first: a pixel
// {0x0100, 0x0200, 0x0300} is expected as Bgr{3, 2, 1}.
struct Bgr {
    uint8_t b, g, r;
    bool operator==(const Bgr &) const = default;
};
// The casts matter because a uint8_t sent to a stream prints as a character, which would make a
// failed comparison unreadable.
std::ostream &operator<<(std::ostream &out, const Bgr &p) {
    return out << "bgr(" << int(p.b) << ", " << int(p.g) << ", " << int(p.r) << ")";
}

class Render : public CanvasTest {
protected:
    struct Output {
        int32_t rowBytes;
        std::vector<uint8_t> bytes;
        Bgr at(int32_t i, int32_t j) const {
            // There is no range check here, so a probe just outside the drawn area must still lie
            // inside the buffer.
            const uint8_t *p = &bytes[size_t(j) * rowBytes + size_t(i) * 3];
            return {p[0], p[1], p[2]};
        }
    };
    // Renders into a buffer of `columns` x `rows` output pixels pre-filled with 0xAB, so that
    // bytes the render does not write are recognisable.
    Output render(int32_t x, int32_t y, int32_t w, int32_t h, int32_t columns = 64, int32_t rows = 64) {
        // The five spare bytes make the stride differ from the pixel width: 64 columns need 192
        // bytes, but a row takes 197. Stepping by columns x 3 would shear the picture from the
        // second row on.
        Output out{columns * 3 + 5, {}};
        out.bytes.assign(size_t(out.rowBytes) * rows, 0xAB);
        // Must agree with the buffer, because the view size is what bounds the drawing when the
        // scaled rectangle is larger.
        PLX_SetViewSize(columns, rows);
        PLX_Render(out.bytes.data(), out.rowBytes, x, y, w, h);
        return out;
    }
    void SetUp() override {
        CanvasTest::SetUp();
        PLX_SetScale(1, 1.0f);
    }
};

// A probe equal to the fill value counts as not written, so a test must not draw this very grey
// where it probes.
constexpr Bgr kUntouched{0xAB, 0xAB, 0xAB};

TEST_F(Render, TheBackgroundAloneIsShownOpaque) {
    makeCanvas(8, 8);
    fill(1, {0x1200, 0x3400, 0x5600, 0});  // transparent, yet shown opaque: no checkerboard
    PLX_SetLayerOptions(2, 0, 0, 100, "Normal");
    const auto out = render(0, 0, 8, 8);
    EXPECT_EQ(out.at(3, 4), (Bgr{0x56, 0x34, 0x12}));
    EXPECT_EQ(out.at(8, 0), kUntouched);
    EXPECT_EQ(out.at(0, 8), kUntouched);
}

TEST_F(Render, NoVisibleLayerShowsTheCheckerboard) {
    makeCanvas(70, 40);
    PLX_SetLayerOptions(1, 0, 0, 100, "Normal");
    PLX_SetLayerOptions(2, 0, 0, 100, "Normal");
    const auto out = render(0, 0, 70, 40, 80, 40);
    EXPECT_EQ(out.at(0, 0), (Bgr{0xFF, 0xFF, 0xFF}));    // even cell, light grey
    EXPECT_EQ(out.at(32, 0), (Bgr{0x9F, 0x9F, 0x9F}));   // odd cell, 40959 -> 0x9F
    EXPECT_EQ(out.at(33, 32), (Bgr{0xFF, 0xFF, 0xFF}));  // odd + odd = even
    // The first argument colours the odd cells and the second the even ones. 32768 shows as 0x7F
    // rather than 0x80, which fits a scaling by 65535 before the shift: 32768 x 65535 >> 16 =
    // 32767.
    PLX_SetTransCheckerColor(0, 32768);
    const auto custom = render(0, 0, 70, 40, 80, 40);
    EXPECT_EQ(custom.at(32, 0), (Bgr{0, 0, 0}));
    EXPECT_EQ(custom.at(0, 0), (Bgr{0x7F, 0x7F, 0x7F}));
}

TEST_F(Render, NothingIsWrittenWithoutACurrentLayer) {
    makeCanvas(8, 8);
    PLX_DeleteLayer(2);  // the current layer loses its pixels
    const auto out = render(0, 0, 8, 8);
    EXPECT_EQ(out.at(0, 0), kUntouched);
    // Carries no expectation: the call with a null buffer only has to return.
    PLX_Render(nullptr, 30, 0, 0, 8, 8);
}

TEST_F(Render, ARectanglePartlyOutsideIsCutToTheCanvas) {
    makeCanvas(10, 6);
    pixel(1, 0, 0) = {0x0100, 0x0200, 0x0300, 65535};
    const auto out = render(-5, -2, 8, 20);  // from column 0 and row 0, 8 columns, cut at 6 rows
    EXPECT_EQ(out.at(0, 0), (Bgr{3, 2, 1}));
    // The width is not shortened by the five columns lost on the left. Column 7 is drawn although
    // -5 + 8 would end the rectangle at column 3.
    EXPECT_EQ(out.at(7, 5), (Bgr{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(out.at(8, 0), kUntouched);
    EXPECT_EQ(out.at(0, 6), kUntouched);
    EXPECT_EQ(render(20, 0, 5, 5).at(0, 0), kUntouched);  // wholly outside
}

TEST_F(Render, TheViewSizeBoundsTheOutput) {
    makeCanvas(10, 10);
    const auto out = render(0, 0, 10, 10, 4, 3);
    EXPECT_EQ(out.at(3, 2), (Bgr{0xFF, 0xFF, 0xFF}));
    // Column 4 occupies bytes 12 to 14 of a 17-byte row, so this probe reads the row's spare bytes
    // and shows that they were left alone.
    EXPECT_EQ(out.at(4, 0), kUntouched);
}

TEST_F(Render, MagnifiedAndReducedGeometries) {
    makeCanvas(10, 10);
    // Each pixel stores its own column in red and its row in green, so an output pixel tells which
    // canvas pixel it was taken from.
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) pixel(1, x, y) = {uint16_t(x << 8), uint16_t(y << 8), 0, 65535};
    PLX_SetScale(2, 1.0f);
    const auto big = render(0, 0, 10, 10);
    for (int32_t j = 0; j < 20; ++j)
        for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(big.at(i, j), (Bgr{0, uint8_t(j / 2), uint8_t(i / 2)})) << i << "," << j;
    EXPECT_EQ(big.at(20, 0), kUntouched);
    EXPECT_EQ(big.at(0, 20), kUntouched);

    PLX_SetScale(1, 2.0f);
    const auto small = render(0, 0, 10, 10);
    for (int32_t j = 0; j < 5; ++j)
        for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(small.at(i, j), (Bgr{0, uint8_t(2 * j), uint8_t(2 * i)}));
    EXPECT_EQ(small.at(5, 0), kUntouched);

    PLX_SetScale(1, 1.5f);  // positions 0, 1, 3, 4, 6 by the running fraction
    const auto third = render(0, 0, 10, 10);
    const uint8_t expected[] = {0, 1, 3, 4, 6, 7};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(third.at(i, 0).r, expected[i]) << i;
    // Column 6 would sample canvas column 9, which exists, yet the column count above leaves it
    // out.
    EXPECT_EQ(third.at(6, 0), kUntouched);  // trunc(10 / 1.5 - 1) = 5: six columns
}

TEST_F(Render, TheStrokeShowsOnTheCurrentLayerOrTheVisibleOneBelow) {
    makeCanvas(4, 4, 2);  // current 3
    PLX_CreatePaintLayer(100, 100, "Normal");
    // Written straight into the paint layer, as an unfinished stroke: rendering has to combine it
    // with a layer for display only.
    layerTable().paintLayer.row(1)[1] = {0, 65535, 0, 65535};
    EXPECT_EQ(render(0, 0, 4, 4).at(1, 1), (Bgr{0, 0xFF, 0}));
    EXPECT_EQ(pixel(3, 1, 1), (Pixel64{0, 0, 0, 0}));  // the layer itself is untouched
    PLX_SetLayerOptions(3, 0, 0, 100, "Normal");        // hidden: shown on layer 2
    // Opaque red under the stroke proves that green is drawn on top of layer 2 and not hidden
    // behind it.
    pixel(2, 1, 1) = {65535, 0, 0, 65535};
    EXPECT_EQ(render(0, 0, 4, 4).at(1, 1), (Bgr{0, 0xFF, 0}));
    // With the tool's alpha lock the stroke keeps the layer's transparency: nothing shows on an
    // empty layer pixel.
    PLX_SetLayerOptions(3, 1, 0, 100, "Normal");
    // With layer 2 hidden, its red pixel cannot show, and the white background is what remains if
    // the stroke is held back.
    PLX_SetLayerOptions(2, 0, 0, 100, "Normal");
    PLX_SetAlphaLocked(1);
    EXPECT_EQ(render(0, 0, 4, 4).at(1, 1), (Bgr{0xFF, 0xFF, 0xFF}));
}

TEST_F(Render, LayerMasksScaleTheAlphaOfTheLayerBelow) {
    makeCanvas(4, 1, 2);  // slot 2 red, slot 3 the mask
    // Without the background, whatever the mask removes reveals the checkerboard.
    PLX_SetLayerOptions(1, 0, 0, 100, "Normal");
    fill(2, {65535, 0, 0, 65535});
    PLX_SetLayerOptions(3, 1, 0, 100, "Layer Mask");
    pixel(3, 0, 0) = {65535, 65535, 65535, 65535};  // white: alpha (65535 x 65535) >> 16 = 65534
    pixel(3, 1, 0) = {0, 0, 0, 65535};              // black: alpha 0
    pixel(3, 2, 0) = {0, 0, 0, 0};                  // transparent: unmasked
    const auto out = render(0, 0, 4, 1);
    // Alpha 65534 shows a trace of the light checker cell: ((A x c) >> 8 + (g x 1) >> 8) >> 8.
    const uint32_t a = 65534;
    // The product 65534 x 65535 = 4294770690 still fits in 32 unsigned bits. Red comes to 65533 >>
    // 8 = 255 and the other channels to 0, so the trace vanishes in the truncation.
    const uint8_t red = uint8_t(((((a * 65535) >> 8) + ((65535u * (65535 - a)) >> 8)) >> 8) >> 8);
    const uint8_t other = uint8_t(((65535u * (65535 - a)) >> 8 >> 8) >> 8);
    EXPECT_EQ(out.at(0, 0), (Bgr{other, other, red}));
    EXPECT_EQ(out.at(1, 0), (Bgr{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(out.at(2, 0), (Bgr{0, 0, 0xFF}));
}

TEST_F(Render, TracingMixesHalfAndHalf) {
    makeCanvas(4, 4);
    ASSERT_EQ(PLX_CreateLayer(0, 4, 4), 1);
    // Slot 0 holds the tracing image. White mixed equally with the black layer gives 32767, whose
    // high byte is 0x7F.
    fill(0, {65535, 65535, 65535, 65535});
    fill(2, {0, 0, 0, 65535});
    PLX_SetTracingMode(1);
    EXPECT_EQ(render(0, 0, 4, 4).at(2, 2), (Bgr{0x7F, 0x7F, 0x7F}));
    PLX_SetTracingMode(0);
    EXPECT_EQ(render(0, 0, 4, 4).at(2, 2), (Bgr{0, 0, 0}));
}

TEST_F(Render, TheSelectionOverlayTintsProtectedPixels) {
    makeCanvas(40, 4);
    PLX_DisplayMask(1);
    PLX_SetMaskOptions(255, 0, 0, 0, 0, 255, 1);  // A red (odd cells), B blue (even), full strength
    maskPlane().levels[0] = 0;        // fully protected, even cell: the overlay colour B
    maskPlane().levels[33] = 0;       // odd cell: colour A
    maskPlane().levels[2] = 32768;    // half
    const auto out = render(0, 0, 40, 4);
    // Yields 254, not 255: 65535 x 255 = 16711425 is just short of 255 x 65536.
    const uint8_t blue = uint8_t((65535u * (65280 / 256)) / 65536);  // (0 + 65535 x C div 256) div 65536
    EXPECT_EQ(out.at(0, 0), (Bgr{blue, 0, 0}));
    EXPECT_EQ(out.at(33, 0), (Bgr{0, 0, blue}));
    const uint32_t w = 32768;
    // At half strength the white background keeps 127 in the untinted channels, while the overlay
    // brings blue back up to 255.
    const uint8_t lit = uint8_t((w * 65535 / 256 + (65535 - w) * 0 / 256) / 65536);
    const uint8_t tinted = uint8_t((w * 65535 / 256 + (65535 - w) * 65280 / 256) / 65536);
    EXPECT_EQ(out.at(2, 0), (Bgr{tinted, lit, lit}));
    EXPECT_EQ(out.at(1, 0), (Bgr{0xFF, 0xFF, 0xFF}));  // selected pixels are not tinted
    // Switching the mask off removes the tint even though its display is still on.
    PLX_EnableMask(0);
    EXPECT_EQ(render(0, 0, 40, 4).at(0, 0), (Bgr{0xFF, 0xFF, 0xFF}));
}

// One layer over the opaque background shows exactly what PLX_MergePixel gives, in every mode.
TEST_F(Render, OneLayerShowsWhatMergePixelGives) {
    makeCanvas(3, 1);
    PLX_CalculateAlphaSmoothLum4Values();
    const Pixel64 under = {52000, 30000, 9000, 65535};
    const Pixel64 samples[] = {{10000, 40000, 60000, 30000}, {65535, 100, 20000, 65535}, {30000, 30000, 30000, 50000}};
    fill(1, under);
    for (int i = 0; i < 3; ++i) pixel(2, i, 0) = samples[i];
    for (int32_t mode = 0; mode <= 75; ++mode) {
        if (mode == 29) continue;  // texture layers are never composited
        PLX_SetLayerOptions(2, 1, 0, 70, blendModeName(mode) ? blendModeName(mode) : "");
        // Sets the number directly, so the mode under test does not depend on the name, which may
        // be missing for some numbers.
        layerTable().slots[2].blendMode = BlendMode(mode);
        const auto out = render(0, 0, 3, 1);
        for (int i = 0; i < 3; ++i) {
            // PLX_MergePixel overwrites these four with its result, so they must be reloaded for
            // each sample.
            int32_t r = under.r, g = under.g, b = under.b, a = under.a;
            PLX_MergePixel(&r, &g, &b, &a, samples[i].r, samples[i].g, samples[i].b, samples[i].a, mode,
                           slot(2).opacity, 0);
            ASSERT_EQ(a, 65535) << mode;
            EXPECT_EQ(out.at(i, 0), (Bgr{uint8_t(b >> 8), uint8_t(g >> 8), uint8_t(r >> 8)})) << "mode " << mode;
        }
    }
}

TEST_F(Render, OneThreadAndManyGiveTheSameBytes) {
    makeCanvas(300, 120, 4);
    seedRandom(5);
    for (int32_t n = 2; n <= 5; ++n)
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 300; ++x)
                pixel(n, x, y) = {uint16_t(nextRandom() * 2), uint16_t(nextRandom() * 2), uint16_t(nextRandom() * 2),
                                  uint16_t(nextRandom() % 3 == 0 ? 0 : nextRandom() * 2)};
    PLX_SetLayerOptions(3, 1, 0, 60, "Multiply");
    PLX_SetLayerOptions(4, 1, 0, 100, "Overlay");
    PLX_SetLayerOptions(5, 1, 0, 80, "Alpha Shader");
    PLX_CreatePaintLayer(50, 100, "Screen");
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 300; x += 3) layerTable().paintLayer.row(y)[x] = {9000, 50000, 1000, 40000};
    // Puts the stroke on a layer in the middle of the stack, so that blending below and above it
    // is also compared.
    PLX_SetLayer(4);
    for (auto [zoom, scale] : {std::pair{1, 1.0f}, {3, 1.0f}, {1, 1.7f}}) {
        PLX_SetScale(zoom, scale);
        // Returns the whole buffer, including spare bytes and undrawn pixels, so a stray write
        // that differs between thread counts also fails. Zoom 3 fills the 900 x 360 view exactly.
        auto run = [&] { return render(0, 0, 300, 120, 900, 360).bytes; };
        EXPECT_EQ(withThreads(1, run), withThreads(4, run)) << zoom << " " << scale;
    }
}
}  // namespace
