#include <functional>
#include <string>
#include <vector>

#include "mask_fixture.h"

namespace {
constexpr uint16_t kUntouched = 7;

struct Probe {
    std::vector<uint8_t> pixel;  // RGBA32 bytes
    bool selected;
};

class MaskSelection : public MaskTest {
protected:
    // One canvas row of the probes; the mask starts at kUntouched, so only the pixels the rule
    // selects change, and they take `expected`.
    void check(const std::vector<Probe> &probes, uint16_t expected,
               const std::function<void(const uint8_t *)> &select, int32_t channels = 4) {
        makeCanvas(int32_t(probes.size()), 1);
        std::vector<uint8_t> buffer;
        for (const Probe &p : probes) buffer.insert(buffer.end(), p.pixel.begin(), p.pixel.begin() + channels);
        fillMask(kUntouched);
        select(buffer.data());
        for (size_t i = 0; i < probes.size(); ++i) {
            std::string name;
            for (uint8_t b : probes[i].pixel) name += std::to_string(b) + " ";
            EXPECT_EQ(level(int32_t(i), 0), probes[i].selected ? expected : kUntouched) << "pixel " << name;
        }
        resetEngineForTest();
    }
};

TEST(MaskSelectionLevel, AmountsWrapModulo256) {
    EXPECT_EQ(maskSelectionLevel(0), 65280);
    EXPECT_EQ(maskSelectionLevel(255), 0);
    EXPECT_EQ(maskSelectionLevel(256), 65280);
    EXPECT_EQ(maskSelectionLevel(128), 127 * 256);
    EXPECT_EQ(maskSelectionLevel(-1), 0);  // 256 mod 256
}

TEST_F(MaskSelection, ExactColourOnRgba32) {
    const std::vector<Probe> probes{{{10, 20, 30, 0}, true},   // alpha ignored
                                    {{10, 20, 30, 255}, true},
                                    {{11, 20, 30, 255}, false},
                                    {{10, 21, 30, 255}, false},
                                    {{10, 20, 29, 255}, false}};
    for (int32_t amount : {0, 255, 256, 100})
        check(probes, maskSelectionLevel(amount),
              [&](const uint8_t *b) { PLX_CreateMaskFromRGBAImageColor(b, 10, 20, 30, amount); });
    // Amount 0 writes 65280, not 65535.
    check(probes, 65280, [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageColor(b, 10, 20, 30, 0); });
    // A value outside 0..255 matches no byte.
    check({{{0, 20, 30, 0}, false}}, 0, [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageColor(b, 256, 20, 30, 0); });
}

TEST_F(MaskSelection, ExactColourOnRgb24) {
    check({{{10, 20, 30}, true}, {{10, 20, 31}, false}, {{30, 20, 10}, false}, {{10, 20, 30}, true}}, 0,
          [](const uint8_t *b) { PLX_CreateMaskFromRGB24ImageColor(b, 10, 20, 30, 255); }, 3);
}

TEST_F(MaskSelection, FloodMaskByteOne) {
    check({{{1}, true}, {{0}, false}, {{2}, false}, {{255}, false}, {{1}, true}}, 65280,
          [](const uint8_t *b) { PLX_CreateMaskFromFloodMask(b, 0); }, 1);
}

TEST_F(MaskSelection, DifferenceOfTwoBuffers) {
    makeCanvas(5, 1);
    const std::vector<uint8_t> one{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4};
    const std::vector<uint8_t> two{1, 2, 3, 4, 9, 2, 3, 4, 1, 9, 3, 4, 1, 2, 9, 4, 1, 2, 3, 9};
    fillMask(kUntouched);
    PLX_CreateMaskFromDiff_RGBA32(one.data(), two.data(), 0x12345);  // its low 16 bits, unconverted
    EXPECT_EQ(levels(), (std::vector<uint16_t>{kUntouched, 0x2345, 0x2345, 0x2345, 0x2345}));
    PLX_CreateMaskFromDiff_RGBA32(one.data(), nullptr, 0);
    PLX_CreateMaskFromDiff_RGBA32(nullptr, two.data(), 0);
    EXPECT_EQ(level(1, 0), 0x2345);
}

TEST_F(MaskSelection, ColourRangeBoundaries) {
    // 10 percent: T = trunc(25.6) = 25, every channel within it.
    check({{{100, 100, 100, 0}, true},
           {{125, 75, 100, 0}, true},
           {{126, 100, 100, 0}, false},
           {{100, 74, 100, 0}, false},
           {{100, 100, 126, 0}, false}},
          65280, [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageColorRange(b, 100, 100, 100, 10, 0); });
    // 0 percent is the exact colour.
    check({{{5, 6, 7, 0}, true}, {{5, 6, 8, 0}, false}}, 0,
          [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageColorRange(b, 5, 6, 7, 0, 255); });
    // 100 percent: T = 256 takes everything.
    check({{{0, 0, 0, 0}, true}, {{255, 255, 255, 255}, true}}, 0,
          [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageColorRange(b, 0, 255, 128, 100, 255); });
}

TEST_F(MaskSelection, AlphaRangeBoundaries) {
    // 3 percent: T = trunc(7.68) = 7.
    check({{{0, 0, 0, 100}, true}, {{0, 0, 0, 107}, true}, {{0, 0, 0, 93}, true}, {{0, 0, 0, 108}, false},
           {{0, 0, 0, 92}, false}},
          127 * 256, [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageAlphaRange(b, 100, 3, 128); });
}

TEST_F(MaskSelection, LuminanceRangeBoundaries) {
    // Reference (30, 60, 90): 60. 2 percent: T = trunc(5.12) = 5. Pixel luminance (r + g + b) div 3.
    check({{{60, 60, 60, 0}, true},
           {{65, 65, 65, 0}, true},
           {{0, 0, 197, 0}, true},    // 65
           {{0, 0, 198, 0}, false},   // 66
           {{55, 55, 55, 0}, true},
           {{54, 55, 55, 0}, false},  // 164 div 3 = 54
           {{90, 60, 30, 0}, true}},
          65280, [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageLuminanceRange(b, 30, 60, 90, 2, 0); });
}

TEST_F(MaskSelection, HueRangeAcrossZero) {
    // Reference red: hue 0. 3 percent: T = trunc(5.4) = 5 degrees.
    check({{{255, 0, 0, 0}, true},
           {{255, 21, 0, 0}, true},    // 4.94 degrees
           {{255, 22, 0, 0}, false},   // 5.18
           {{255, 0, 21, 0}, true},    // 355.06: within 5 of 360
           {{255, 0, 22, 0}, false},   // 354.82
           {{128, 128, 128, 0}, true},  // a grey's hue is -1: within 5 of red
           {{0, 255, 0, 0}, false}},
          0, [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageHueRange(b, 255, 0, 0, 3, 255); });
    // 0 percent: a grey is no longer within reach of red, but a darker red still is.
    check({{{128, 128, 128, 0}, false}, {{100, 0, 0, 0}, true}}, 0,
          [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageHueRange(b, 255, 0, 0, 0, 255); });
    // 1 percent: T = trunc(1.8) = 1 reaches -1 from 0.
    check({{{128, 128, 128, 0}, true}}, 0,
          [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageHueRange(b, 255, 0, 0, 1, 255); });
    // A grey reference selects the greys (and, being -1, nothing else at 0 percent).
    check({{{0, 0, 0, 0}, true}, {{255, 255, 255, 0}, true}, {{255, 0, 0, 0}, false}}, 65280,
          [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageHueRange(b, 9, 9, 9, 0, 0); });
    // Reference blue (240) with 50 percent (90 degrees): 150..330.
    check({{{0, 255, 0, 0}, false}, {{0, 255, 255, 0}, true}, {{255, 0, 255, 0}, true}, {{255, 0, 0, 0}, false}}, 0,
          [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageHueRange(b, 0, 0, 255, 50, 255); });
}

TEST_F(MaskSelection, HslRangeBoundaries) {
    // Reference red: H 0, S 1, L 0.5. Hue range 5/180 = 5 degrees.
    const double hue5 = 5.0 / 180.0;
    check({{{255, 0, 0, 0}, true},
           {{255, 21, 0, 0}, true},    // hue 4.94
           {{255, 22, 0, 0}, false},   // hue 5.18
           {{255, 0, 21, 0}, true},    // hue 355.06, across 360
           {{191, 0, 0, 0}, false},    // L 0.3745: 0.1255 away
           {{191, 64, 64, 0}, false},  // S 0.498
           {{128, 128, 128, 0}, false}},
          65280, [&](const uint8_t *b) { PLX_CreateMaskFromRGBAImageHSLRange(b, 255, 0, 0, hue5, 0.1, 0.1, 0); });
    // Wider lightness and saturation ranges take the darker and the greyer red in.
    check({{{191, 0, 0, 0}, true}, {{191, 64, 64, 0}, true}, {{0, 0, 255, 0}, false}}, 0,
          [&](const uint8_t *b) { PLX_CreateMaskFromRGBAImageHSLRange(b, 255, 0, 0, hue5, 0.51, 0.13, 255); });
    // Ranges are compared as they are, with less-or-equal: L of 51/255 is exactly 0.2.
    check({{{51, 51, 51, 0}, true}, {{52, 52, 52, 0}, false}}, 0,
          [](const uint8_t *b) { PLX_CreateMaskFromRGBAImageHSLRange(b, 0, 0, 0, 0.0, 0.0, 0.2, 255); });
}

TEST_F(MaskSelection, RulesAddToWhatTheMaskHeld) {
    makeCanvas(3, 1);
    std::vector<uint8_t> image{1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0};
    PLX_ClearMask(65280, 65280, 65280);  // protect everything first
    PLX_CreateMaskFromRGBAImageColor(image.data(), 1, 1, 1, 0);
    PLX_CreateMaskFromRGBAImageColor(image.data(), 3, 3, 3, 0);
    EXPECT_EQ(levels(), (std::vector<uint16_t>{65280, 0, 65280}));
}

TEST_F(MaskSelection, ReplaceFromAlphaRange) {
    makeCanvas(4, 1);
    // 3 percent: T = 7 around alpha 100.
    std::vector<uint8_t> image{9, 9, 9, 100, 9, 9, 9, 107, 9, 9, 9, 108, 9, 9, 9, 92};
    PLX_ReplaceFromRGBAImageAlphaRange(image.data(), 100, 3, 1, 2, 3, 0x1FF);  // bytes: low byte of each
    EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 3, 255, 1, 2, 3, 255, 9, 9, 9, 108, 9, 9, 9, 92}));
    for (uint16_t v : levels()) EXPECT_EQ(v, 65535);  // the mask is not touched
}

TEST_F(MaskSelection, SetPixelRgb24InsideTheCanvasOnly) {
    makeCanvas(3, 2);
    const int32_t step = 11;
    std::vector<uint8_t> image(step * 2, 0);
    PLX_SetPixelRGB24(image.data(), step, 2, 1, 0x1234, 0xFF00, 0x00FF);
    EXPECT_EQ(image[step + 6], 0x12);
    EXPECT_EQ(image[step + 7], 0xFF);
    EXPECT_EQ(image[step + 8], 0x00);
    std::vector<uint8_t> before = image;
    for (auto [x, y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) PLX_SetPixelRGB24(image.data(), step, x, y, 0xFFFF, 0xFFFF, 0xFFFF);
    EXPECT_EQ(image, before);
}

}  // namespace
