/*
 * Checks the calls that rewrite alpha, or colour chosen by alpha, in two kinds of storage: 16-bit
 * layer slots and 8-bit RGBA host buffers. Each test makes a canvas, whose second slot starts
 * transparent and current, then plants pixels and reads them back. Expected values are exact, so
 * truncation, saturation and narrowing of arguments are pinned along with the thresholds.
 */
#include <cmath>
#include <vector>

#include "canvas_fixture.h"

namespace {
using LayerAlpha = CanvasTest;

std::vector<uint8_t> canvasRgba(int32_t width, int32_t height, Pixel32 value) {
    std::vector<uint8_t> buffer(size_t(width) * height * 4);
    for (size_t i = 0; i < buffer.size(); i += 4) std::memcpy(&buffer[i], &value, 4);
    return buffer;
}
Pixel32 at(const std::vector<uint8_t> &buffer, size_t index) {
    Pixel32 p;
    std::memcpy(&p, &buffer[index * 4], 4);
    return p;
}
bool same(Pixel32 a, Pixel32 b) { return std::memcmp(&a, &b, 4) == 0; }

TEST_F(LayerAlpha, InvertSetAndNormalizeTheSlotsAlpha) {
    makeCanvas(3, 2);
    fill(2, {1, 2, 3, 1000});
    PLX_InvertAlpha(2);
    EXPECT_EQ(pixel(2, 2, 1), (Pixel64{1, 2, 3, 64535}));
    // The argument is narrowed to 16 bits, so 0x12345 is stored as 0x2345.
    PLX_SetLayerAlpha(2, 0x12345);
    EXPECT_EQ(pixel(2, 0, 0).a, 0x2345);
    fill(2, {1, 2, 3, 1001});
    // 50 % is held as opacity 128. Normalizing multiplies that factor into the pixels and resets
    // the opacity to 256, so the layer is not dimmed twice.
    PLX_SetLayerOptions(2, 1, 0, 50, "Multiply");
    PLX_NormalizeLayerAlpha(2);
    EXPECT_EQ(pixel(2, 1, 1).a, 500);  // (128 x 1001) >> 8
    EXPECT_EQ(slot(2).opacity, 256);
    // With this mode normalizing changes neither the pixels nor the opacity.
    PLX_SetLayerOptions(2, 1, 0, 50, "Alpha Normal");
    PLX_NormalizeLayerAlpha(2);
    EXPECT_EQ(pixel(2, 1, 1).a, 500);
    EXPECT_EQ(slot(2).opacity, 128);
    // Above 100 % the baked alpha saturates instead of wrapping.
    fill(2, {0, 0, 0, 65535});
    // Factor 512 gives (512 x 65535) >> 8 = 131070, which does not fit 16 bits.
    PLX_SetLayerOptions(2, 1, 0, 200, "Normal");
    PLX_NormalizeLayerAlpha(2);
    EXPECT_EQ(pixel(2, 0, 0).a, 65535);
}

TEST_F(LayerAlpha, SetColorAlphaRecoloursOnlyNearlyTransparentPixels) {
    makeCanvas(3, 1);
    pixel(2, 0, 0) = {5, 5, 5, 255};
    pixel(2, 1, 0) = {5, 5, 5, 256};
    // Alpha 255 is still recoloured and 256 is kept. The byte arguments widen by 257, so 128
    // becomes 32896.
    PLX_SetColorAlpha(255, 128, 1);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{65535, 32896, 257, 0}));
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{5, 5, 5, 256}));
    EXPECT_EQ(pixel(2, 2, 0), (Pixel64{65535, 32896, 257, 0}));
    layerTable().currentSlot = nullptr;
    PLX_SetColorAlpha(1, 1, 1);  // no current layer: nothing
}

TEST_F(LayerAlpha, HostBufferPasses) {
    makeCanvas(4, 2);
    auto buffer = canvasRgba(4, 2, {10, 20, 30, 0});
    std::memcpy(&buffer[4], "\x01\x02\x03\x04", 4);
    PLX_SetColorAlphaRGBABuf(buffer.data(), 4, 2, 7, 8, 9);
    EXPECT_TRUE(same(at(buffer, 0), {7, 8, 9, 0}));
    EXPECT_TRUE(same(at(buffer, 1), {1, 2, 3, 4}));
    // 300 & 255 = 44. Unlike the pass before, this one recolours whatever the alpha is.
    PLX_SetColorRGBABuf(buffer.data(), 4, 2, 300, 8, 9);  // channels keep the low byte
    EXPECT_TRUE(same(at(buffer, 1), {44, 8, 9, 4}));
    PLX_SetAlphaFromRGBAImageColor(buffer.data(), 44, 8, 9);
    EXPECT_TRUE(same(at(buffer, 1), {44, 8, 9, 0}));
    // The passes above left pixel 2 with the common colour, so it gets distinct bytes again; its
    // alpha 4 then inverts to 255 - 4 = 251.
    std::memcpy(&buffer[8], "\x01\x02\x03\x04", 4);
    PLX_InvertAlpha_RGBA32(buffer.data());
    EXPECT_TRUE(same(at(buffer, 0), {44, 8, 9, 255}));
    EXPECT_TRUE(same(at(buffer, 2), {1, 2, 3, 251}));
    // Null buffers and nonsense sizes are ignored.
    PLX_SetColorAlphaRGBABuf(nullptr, 4, 2, 1, 1, 1);
    PLX_SetColorRGBABuf(buffer.data(), -4, 2, 1, 1, 1);
    PLX_SetColorRGBABuf(buffer.data(), 4, 0, 1, 1, 1);
    PLX_SetAlphaFromRGBAImageColor(nullptr, 1, 1, 1);
    PLX_InvertAlpha_RGBA32(nullptr);
    EXPECT_TRUE(same(at(buffer, 2), {1, 2, 3, 251}));
}

// The planted alphas straddle 8192: from there up alpha is rebuilt as 0.843 L + 10239, below it
// the old alpha stays. Colours move in both cases.
TEST_F(LayerAlpha, BlobFromImagePullsBrightnessToTheMiddle) {
    makeCanvas(4, 1);
    pixel(2, 0, 0) = {0, 0, 0, 65535};
    pixel(2, 1, 0) = {65535, 65535, 65535, 8192};
    pixel(2, 2, 0) = {10000, 20000, 30000, 8191};
    pixel(2, 3, 0) = {40000, 50000, 60000, 100};
    PLX_CreateBlobFromImage(2, 1);
    // Black: L = 0, v = 32767 / 65534 = 0.5, each channel 0 + 65535 x 0.5 = 32767.5 -> 32767.
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{32767, 32767, 32767, 10239}));
    // White: L = 65535, v = 32768 / 65534, 65535 - 65535 v = 32766.49 -> 32766.
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{32766, 32766, 32766, uint16_t(std::trunc(65535 * 0.843 + 10239))}));
    {
        // L is 20000, so v is about 0.195 and channel 10000 rises to 20819.
        const double v = (32767 - 20000) / 65534.0;
        const auto pull = [v](double c) { return uint16_t(std::trunc(c + (65535 - c) * v)); };
        EXPECT_EQ(pixel(2, 2, 0), (Pixel64{pull(10000), pull(20000), pull(30000), 8191}));
    }
    {
        // Above the middle the channels shrink towards 0 instead: v is about 0.263 and 40000 falls
        // to 29481.
        const double v = (50000 - 32767) / 65534.0;
        const auto push = [v](double c) { return uint16_t(std::trunc(c - c * v)); };
        EXPECT_EQ(pixel(2, 3, 0), (Pixel64{push(40000), push(50000), push(60000), 100}));
    }
    // With 0 the colours become flat 32767. Pixel 0 already holds that grey from the first call,
    // so its new alpha is 37861.
    PLX_CreateBlobFromImage(2, 0);
    EXPECT_EQ(pixel(2, 3, 0), (Pixel64{32767, 32767, 32767, 100}));
    EXPECT_EQ(pixel(2, 0, 0).a, uint16_t(std::trunc(32767 * 0.843 + 10239)));
}
}  // namespace
