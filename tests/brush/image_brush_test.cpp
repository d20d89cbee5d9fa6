// Image brushes: loading within the largest brush size, the strip of frames, sizing, the strength
// arithmetic of the copies into the blend buffer, the rotation, fill, colour and saving.
#include <unistd.h>
#include <array>
#include <cmath>
#include <cstdio>

#include "brush/image_brush.h"
#include "brush_fixture.h"

namespace {

// Checks the image brush calls by comparing the engine's pixels with values worked out in the
// tests. Pictures come in as 8-bit RGBA and are held in 16-bit channels: a loaded byte v reads
// back as v << 8, while a colour given to fill or colour reads back as v * 257. The usual path is
// to load, size to the brush, rotate if wanted, then copy into the blend buffer with a strength.
// Each step leaves its result in one shared state object, which the fixture resets before and
// after every test.
class ImageBrushTest : public BrushTest {
protected:
    void SetUp() override {
        BrushTest::SetUp();
        imageBrushState() = ImageBrushState{};
    }
    void TearDown() override {
        imageBrushState() = ImageBrushState{};
        BrushTest::TearDown();
    }
    static ImageBrushState &brush() { return imageBrushState(); }
    // Reads the held picture as rows of brushImageWidth pixels. Nothing checks for a missing
    // picture or a position outside it, so a test should assert the width before it relies on
    // this.
    static const Pixel64 &brushPixel(int32_t x, int32_t y) {
        return reinterpret_cast<const Pixel64 *>(brush().brushImage.get())[size_t(y) * brush().brushImageWidth + x];
    }
    static const Pixel64 &sizedPixel(int32_t x, int32_t y) {
        return reinterpret_cast<const Pixel64 *>(brush().sizedImage.get())[size_t(y) * brush().sizedSize + x];
    }
    // The rotation buffers hold four 8-bit channels a pixel, unlike the 8-byte pixels of the
    // loaded and sized pictures, so the result points at the red byte and is indexed 0 to 3.
    static const uint8_t *rotated(int32_t x, int32_t y) {
        return brush().rotatedImage.get() + (size_t(y) * brush().rotateWidth + x) * 4;
    }
    static const uint8_t *source(int32_t x, int32_t y) {
        return brush().rotateSource.get() + (size_t(y) * brush().rotateWidth + x) * 4;
    }
    // A w x h RGBA picture whose pixel (x, y) is f(x, y).
    template <class F>
    static std::vector<uint8_t> picture(int32_t w, int32_t h, F f) {
        std::vector<uint8_t> out(size_t(w) * h * 4);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const std::array<uint8_t, 4> p = f(x, y);
                std::copy(p.begin(), p.end(), out.begin() + (size_t(y) * w + x) * 4);
            }
        return out;
    }
    // Fills the square of the largest brush, not just that of the current one, so that a copy
    // which runs past the brush changes a known value.
    static void fillBlend(Pixel64 value) {
        const int32_t m = canvas().maxBrushSize;
        for (int32_t y = 0; y < m; ++y)
            for (int32_t x = 0; x < m; ++x) blendAt(y, x) = value;
    }
};

TEST_F(ImageBrushTest, FillAndColour) {
    makeCanvas(16, 16);
    plainTool(8);
    PLX_FillImageBrush(255, 0, 0);
    ASSERT_EQ(brush().brushImageWidth, 8);
    EXPECT_EQ(brushPixel(7, 7).r, 65535);
    EXPECT_EQ(brushPixel(0, 3).g, 0);
    EXPECT_EQ(brushPixel(3, 0).a, 65535);
    // Colour keeps each pixel's alpha.
    const auto half = picture(4, 4, [](int32_t x, int32_t) {
        return std::array<uint8_t, 4>{1, 2, 3, uint8_t(x * 60)};
    });
    PLX_LoadImageBrushFromRGBA32(half.data(), 4, 4);
    PLX_ColorImageBrush(0, 128, 255);
    // Multiplying by 257 puts the byte in both halves of the channel: 128 gives 32896 and 255
    // gives exactly 65535.
    EXPECT_EQ(brushPixel(2, 1).g, 128 * 257);
    EXPECT_EQ(brushPixel(2, 1).b, 65535);
    // The alpha comes from the loaded picture, 2 * 60 = 120 at x = 2, and so is shifted, not
    // multiplied by 257.
    EXPECT_EQ(brushPixel(2, 1).a, 120 << 8);
    // Without a picture: an opaque brush-size square of the colour.
    imageBrushState() = ImageBrushState{};
    PLX_ColorImageBrush(10, 20, 30);
    ASSERT_EQ(brush().brushImageWidth, 8);
    EXPECT_EQ(brushPixel(5, 6).r, 10 * 257);
    EXPECT_EQ(brushPixel(5, 6).a, 65535);
}

TEST_F(ImageBrushTest, PicturesLargerThanTheLargestBrushAreIgnored) {
    makeCanvas(16, 16, 1, 32);
    plainTool(8);
    // Exactly as wide as the largest brush of 32, so the limit itself has to be accepted.
    const auto fits = picture(32, 20, [](int32_t x, int32_t y) {
        return std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), 7, 255};
    });
    const auto wide = picture(33, 20, [](int32_t, int32_t) { return std::array<uint8_t, 4>{9, 9, 9, 9}; });
    PLX_LoadImageBrushFromRGBA32(fits.data(), 32, 20);
    ASSERT_EQ(brush().brushImageWidth, 32);
    EXPECT_EQ(brushPixel(31, 19).r, 31 << 8);
    EXPECT_EQ(brushPixel(31, 19).g, 19 << 8);
    PLX_LoadImageBrushFromRGBA32(wide.data(), 33, 20);
    // The height is now one over the limit. The buffer holds 32 * 20 = 640 pixels while 20 x 33
    // would need 660, so the size has to be refused before the pixels are read.
    PLX_LoadImageBrushFromRGBA32(fits.data(), 20, 33);
    PLX_LoadImageBrushFromRGBA32(nullptr, 4, 4);
    PLX_LoadImageBrushFromRGBA32(fits.data(), 0, 4);
    // Two negative sides multiply to a positive count of 16 pixels, so a check of the product
    // alone would let this call through.
    PLX_LoadImageBrushFromRGBA32(fits.data(), -4, -4);
    PLX_LoadImageBrush(writePng("wide", wide, 33, 20).c_str());
    PLX_LoadImageBrush("/nonexistent/brush.png");
    PLX_LoadImageBrush(nullptr);
    // None of the refused loads may disturb the picture already held.
    EXPECT_EQ(brush().brushImageWidth, 32);
    EXPECT_EQ(brushPixel(31, 19).r, 31 << 8);
    // A file that fits replaces it.
    PLX_LoadImageBrush(writePng("fits", fits, 32, 20).c_str());
    EXPECT_EQ(brush().brushImageHeight, 20);
    EXPECT_EQ(brushPixel(3, 4).b, 7 << 8);
}

TEST_F(ImageBrushTest, StripFrames) {
    makeCanvas(16, 16, 1, 128);
    plainTool(8);
    // The integer division gives each 100-pixel frame one red value: 0, 40, 80 and 120. The strip
    // of 400 x 100 therefore counts as four square frames.
    const auto strip = picture(400, 100, [](int32_t x, int32_t) {
        return std::array<uint8_t, 4>{uint8_t(x / 100 * 40), 0, 0, 255};
    });
    PLX_LoadImageBrushArray(writePng("strip", strip, 400, 100).c_str());
    ASSERT_EQ(brush().stripFrames, 4);
    ASSERT_EQ(brush().brushImageWidth, 100);
    struct Case {
        float t;
        int32_t frame;
    };
    // The expected frame is t times 4, cut to a whole number and held at the last frame: 0.74
    // gives 2.96 and so frame 2, 0.999 gives frame 3, and 1.0 would give 4 but stays at 3.
    for (const Case &c :
         {Case{0.0f, 0}, Case{0.5f, 2}, Case{0.74f, 2}, Case{0.999f, 3}, Case{1.0f, 3}, Case{7.0f, 3}}) {
        PLX_CopyFromImageBrushArray(c.t);
        EXPECT_EQ(brushPixel(50, 50).r, (c.frame * 40) << 8) << c.t;
        EXPECT_EQ(brushPixel(99, 99).r, (c.frame * 40) << 8) << c.t;
    }
    PLX_CopyFromImageBrushArray(-0.5f);  // outside: nothing
    // NaN compares false with everything, so a test for t < 0 alone would not stop it.
    PLX_CopyFromImageBrushArray(std::nanf(""));
    // Red 120 is frame 3, left there by the last call of the loop.
    EXPECT_EQ(brushPixel(0, 0).r, 120 << 8);
    // A strip taller than the largest brush is ignored.
    const auto tall = picture(200, 129, [](int32_t, int32_t) { return std::array<uint8_t, 4>{1, 1, 1, 1}; });
    // The height of 129 is what rules this strip out. Width is no obstacle, since the 400-pixel
    // strip above was taken with the same limit of 128.
    PLX_LoadImageBrushArray(writePng("tall", tall, 200, 129).c_str());
    EXPECT_EQ(brush().stripHeight, 100);
}

TEST_F(ImageBrushTest, SizingCopiesAtTheBrushWidthAndResamplesOtherwise) {
    makeCanvas(16, 16);
    plainTool(8);
    const auto exact = picture(8, 8, [](int32_t x, int32_t y) {
        return std::array<uint8_t, 4>{uint8_t(x * 30), uint8_t(y * 30), 0, 255};
    });
    PLX_LoadImageBrushFromRGBA32(exact.data(), 8, 8);
    // A channel made by v << 8 has a zero low byte, so the 0x34 would be lost by any route through
    // 8 bits.
    brush().brushImage[5] = 0x1234;  // 16-bit detail survives the plain copy
    PLX_SizeImageBrush();
    ASSERT_EQ(brush().sizedSize, 8);
    EXPECT_EQ(std::memcmp(brush().sizedImage.get(), brush().brushImage.get(), 8 * 8 * 8), 0);
    const auto flat = picture(20, 20, [](int32_t, int32_t) { return std::array<uint8_t, 4>{90, 45, 180, 255}; });
    PLX_LoadImageBrushFromRGBA32(flat.data(), 20, 20);
    // 8 shrinks the 20-pixel picture and 27 enlarges it. A flat picture has to stay flat both
    // ways, borders included; filter weights that do not add up to one would shift the values.
    for (int32_t size : {8, 27}) {
        PLX_SetSize(size);
        PLX_SizeImageBrush();
        ASSERT_EQ(brush().sizedSize, size);
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x) {
                ASSERT_EQ(sizedPixel(x, y).r, 90 << 8) << size;
                ASSERT_EQ(sizedPixel(x, y).a, 255 << 8) << size;
            }
    }
}

TEST_F(ImageBrushTest, CopyFromImageBrushStrengthArithmetic) {
    makeCanvas(16, 16);
    plainTool(4);
    const auto image = picture(4, 4, [](int32_t, int32_t) { return std::array<uint8_t, 4>{200, 100, 0, 255}; });
    PLX_LoadImageBrushFromRGBA32(image.data(), 4, 4);
    struct Case {
        int32_t strength;
        uint32_t b;
    };
    const Pixel64 held{1000, 60000, 30000, 0};
    // The weight b is the strength scaled from 100 to 255 and cut: 50 gives 127.5 and so 127. It
    // weighs the held blend colour, so strength 0 lays down the pure picture.
    for (const Case &c : {Case{0, 0}, Case{50, 127}, Case{100, 255}}) {
        fillBlend(held);
        PLX_CopyFromImageBrush(c.strength);
        const uint32_t I[4] = {200 << 8, 100 << 8, 0, 255 << 8}, X[4] = {held.r, held.g, held.b, held.a};
        const Pixel64 &p = blendAt(3, 3);
        const uint16_t got[4] = {p.r, p.g, p.b, p.a};
        for (int k = 0; k < 4; ++k) {
            // Worked for red at strength 50: (127 * 1000 + 51200 * 128) >> 8 = 26096. Zero is a
            // case of its own because the formula would turn 51200 into 51000, while the copy must
            // be exact.
            const uint32_t expected = c.b == 0 ? I[k] : (c.b * X[k] + I[k] * (255 - c.b)) >> 8;
            EXPECT_EQ(got[k], expected) << "strength " << c.strength << " channel " << k;
        }
        // The brush is 4 wide, so (4, 4) is the first pixel diagonally beyond its square.
        EXPECT_EQ(blendAt(4, 4).g, 60000) << "outside the brush square";
    }
}

TEST_F(ImageBrushTest, CopyFromImageBrushRotateStrengthArithmetic) {
    makeCanvas(16, 16);
    plainTool(4);
    const auto image = picture(4, 4, [](int32_t, int32_t) { return std::array<uint8_t, 4>{200, 100, 0, 255}; });
    PLX_LoadImageBrushFromRGBA32(image.data(), 4, 4);
    PLX_SizeImageBrush();
    PLX_CopyFromImageBrushRotate(0);  // not rotated yet: nothing
    fillBlend({7, 7, 7, 7});
    PLX_CopyFromImageBrushRotate(0);
    // Sizing alone is not enough: until a rotation has been made, the copy leaves the 7s in place.
    EXPECT_EQ(blendAt(1, 1).r, 7);
    PLX_RotateImageBrush(0);
    const Pixel64 held{1000, 60000, 30000, 0};
    for (uint32_t strength : {0u, 50u, 100u}) {
        const uint32_t b = strength == 0 ? 0 : strength == 50 ? 127 : 255;
        fillBlend(held);
        PLX_CopyFromImageBrushRotate(int32_t(strength));
        const Pixel64 &p = blendAt(1, 2);
        const uint16_t got[4] = {p.r, p.g, p.b, p.a};
        const uint32_t X[4] = {held.r, held.g, held.b, held.a};
        // The same pixel as blendAt(1, 2), which takes the row first. Expectations are built from
        // the rotated buffer itself, so this test judges the blending and not the rotation.
        const uint8_t *r = rotated(2, 1);
        for (int k = 0; k < 4; ++k) {
            // An 8-bit channel times a weight is already on the 16-bit scale, so just the held
            // term is shifted. At strength 50 with r = 200 and X = 1000 this is 200 * 128 + 496 =
            // 26096.
            const uint32_t expected = b == 0 ? uint32_t(r[k]) << 8 : r[k] * (255 - b) + ((b * X[k]) >> 8);
            EXPECT_EQ(got[k], expected) << "strength " << strength << " channel " << k;
        }
    }
}

TEST_F(ImageBrushTest, RotationByNinetyIsAQuarterTurn) {
    makeCanvas(16, 16);
    plainTool(16);
    // Red grows with x and green with y, so a mirror image or a turn the other way cannot match.
    // The transparent left columns bring a hard alpha edge into the turn.
    const auto image = picture(16, 16, [](int32_t x, int32_t y) {
        return std::array<uint8_t, 4>{uint8_t(x * 16), uint8_t(y * 16), uint8_t((x * y) & 255),
                                      uint8_t(x < 4 ? 0 : 255 - y)};
    });
    PLX_LoadImageBrushFromRGBA32(image.data(), 16, 16);
    PLX_SizeImageBrush();
    PLX_RotateImageBrush(90);
    ASSERT_TRUE(brush().rotatePrepared);
    ASSERT_EQ(brush().rotateWidth, 16);
    // The effect turns by 360 - 90 = 270 degrees counter-clockwise: a clockwise quarter turn, so
    // the pixel at (x, y) comes from (y, 15 - x).
    int32_t worst = 0;
    // For example (15, 0), the top right, comes from source (0, 0), the top left. Comparing with
    // the rotation's source buffer instead of the loaded picture keeps changes made in the
    // preparation out of the measured error.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            for (int k = 0; k < 4; ++k)
                worst = std::max(worst, std::abs(int32_t(rotated(x, y)[k]) - int32_t(source(y, 15 - x)[k])));
    EXPECT_LE(worst, 1);
    // Zero degrees leaves the picture as it was.
    PLX_RotateImageBrush(360);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) ASSERT_LE(std::abs(int32_t(rotated(x, y)[3]) - int32_t(source(x, y)[3])), 1);
}

TEST_F(ImageBrushTest, CopyToImageBrushTakesTheBlendSquare) {
    makeCanvas(16, 16);
    plainTool(6);
    PLX_CopyToImageBrush();  // the blend buffer holds zeros
    ASSERT_EQ(brush().brushImageWidth, 6);
    fillBlend({1, 2, 3, 4});
    // A different value in the last pixel of the 6 x 6 square shows that the copy reaches its far
    // corner.
    blendAt(5, 5) = {9, 9, 9, 9};
    PLX_CopyToImageBrush();
    EXPECT_EQ(brushPixel(5, 5).r, 9);
    EXPECT_EQ(brushPixel(0, 0).a, 4);
}

TEST_F(ImageBrushTest, SaveAndReadBack) {
    makeCanvas(16, 16);
    plainTool(8);
    const std::string path = "/tmp/pollux_brush_" + std::to_string(getpid()) + "_saved.png";
    files_.push_back(path);
    PLX_SaveImageBrush(path.c_str());  // no picture: nothing written
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    const auto image = picture(7, 5, [](int32_t x, int32_t y) {
        return std::array<uint8_t, 4>{uint8_t(x * 9), uint8_t(y * 40), 77, uint8_t(x * 30)};
    });
    PLX_LoadImageBrushFromRGBA32(image.data(), 7, 5);
    PLX_SaveImageBrush(path.c_str());
    const codec::FileBytes file = codec::readWholeFile(path.c_str());
    codec::HeaderInfo info;
    ASSERT_TRUE(codec::readHeaderPNG(file.data, file.size, info));
    EXPECT_EQ(info.resolution, 2834u);
    EXPECT_EQ(info.unit, 1);
    codec::Picture back;
    ASSERT_TRUE(codec::decodePNG(file.data, file.size, back));
    ASSERT_EQ(back.width, 7);
    // Saving has to undo the load's shift exactly. Column 0 has alpha 0 but still carries green
    // and blue, so colour under transparent pixels must survive too.
    EXPECT_EQ(std::memcmp(back.pixels.get(), image.data(), image.size()), 0);
    imageBrushState() = ImageBrushState{};
    PLX_LoadImageBrush(path.c_str());
    EXPECT_EQ(brushPixel(6, 4).a, 180 << 8);
    // A path that cannot be written is reported through the last-error text, and the call still
    // returns.
    PLX_SaveImageBrush("/nonexistent/dir/brush.png");
    EXPECT_STREQ(PLX_GetLastError(), "SaveImageBrush Excpt");
}

TEST_F(ImageBrushTest, NothingToWorkOnDoesNothing) {
    // Fill and colour can make a picture from nothing, as FillAndColour shows, yet before a canvas
    // and a tool are set up they must make none either.
    PLX_SizeImageBrush();
    PLX_RotateImageBrush(45);
    PLX_CopyFromImageBrush(50);
    PLX_CopyFromImageBrushRotate(50);
    PLX_CopyToImageBrush();
    PLX_FillImageBrush(1, 2, 3);
    PLX_ColorImageBrush(1, 2, 3);
    PLX_CopyFromImageBrushArray(0.5f);
    EXPECT_FALSE(brush().brushImage);
    EXPECT_FALSE(brush().sizedImage);
    makeCanvas(16, 16);
    plainTool(4);
    PLX_FillImageBrush(1, 2, 3);
    PLX_SetBlendBufferCount(0);
    PLX_CopyFromImageBrush(0);  // no blend buffer: sized, nothing copied
    // No call to PLX_SizeImageBrush came before this, so the sized picture was made by the copy
    // itself.
    EXPECT_EQ(brush().sizedSize, 4);
}

}  // namespace
