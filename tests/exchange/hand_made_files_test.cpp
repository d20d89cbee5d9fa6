// Small files made byte by byte for the variants the engine's own writers never produce: palette
// and bit-field bitmaps, top-down rows, run-length TGA with the origin at the bottom, PackBits PSD,
// palette PCX, interlaced GIF. Each is a 2 x 2 (or 4 x 4) picture whose pixels follow from its bytes.
#include <gif_lib.h>

#include "file_fixture.h"
#include "platform/codecs/codec_bytes.h"

namespace {
using codec::putBE16;
using codec::putBE32;
using codec::putLE16;
using codec::putLE32;

// red, green / blue, white as RGBA, top row first.
const Bytes kExpected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

Bytes bmpHeader(int32_t width, int32_t height, int bits, uint32_t compression, uint32_t dataOffset, size_t dataBytes) {
    Bytes b(54, 0);
    b[0] = 'B', b[1] = 'M';
    putLE32(&b[2], uint32_t(dataOffset + dataBytes));
    putLE32(&b[10], dataOffset);
    putLE32(&b[14], 40);
    putLE32(&b[18], uint32_t(width));
    putLE32(&b[22], uint32_t(height));
    putLE16(&b[26], 1);
    putLE16(&b[28], uint32_t(bits));
    putLE32(&b[30], compression);
    return b;
}

Bytes decoded(const Bytes &file) {
    codec::Picture picture;
    if (!codec::decodeRaster(file.data(), file.size(), picture)) return {};
    return Bytes(picture.pixels.get(), picture.pixels.get() + picture.rowBytes() * picture.height);
}

TEST(HandMadeFiles, BitmapVariants) {
    {  // 8-bit palette, bottom-up rows padded to 4 bytes
        Bytes b = bmpHeader(2, 2, 8, 0, 54 + 1024, 8);
        Bytes palette(1024, 0);
        const uint8_t bgr[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
        for (int i = 0; i < 4; ++i) std::memcpy(&palette[4 * i], bgr[i], 3);
        b.insert(b.end(), palette.begin(), palette.end());
        for (uint8_t v : {2, 3, 0, 0, 0, 1, 0, 0}) b.push_back(v);  // bottom row: blue, white
        EXPECT_EQ(decoded(b), kExpected) << "8-bit";
    }
    {  // 24-bit top-down (negative height)
        Bytes b = bmpHeader(2, -2, 24, 0, 54, 16);
        for (uint8_t v : {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 255, 0, 0}) b.push_back(v);
        b.pop_back();
        EXPECT_EQ(decoded(b), kExpected) << "24-bit top-down";
    }
    {  // 32-bit plain: fourth bytes all zero means opaque
        Bytes b = bmpHeader(2, 2, 32, 0, 54, 16);
        for (uint8_t v : {255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0}) b.push_back(v);
        EXPECT_EQ(decoded(b), kExpected) << "32-bit";
    }
    {  // 16-bit 5-5-5, bottom-up
        Bytes b = bmpHeader(2, 2, 16, 0, 54, 8);
        for (uint16_t v : {0x001F, 0x7FFF, 0x7C00, 0x03E0}) b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
        EXPECT_EQ(decoded(b), kExpected) << "16-bit";
    }
    {  // 32-bit with bit fields and an alpha mask (V4-style 108-byte header)
        Bytes b(14 + 108, 0);
        b[0] = 'B', b[1] = 'M';
        putLE32(&b[10], 14 + 108);
        putLE32(&b[14], 108);
        putLE32(&b[18], 2), putLE32(&b[22], uint32_t(-2));
        putLE16(&b[26], 1), putLE16(&b[28], 32), putLE32(&b[30], 3);
        putLE32(&b[54], 0x000000FF), putLE32(&b[58], 0x0000FF00), putLE32(&b[62], 0x00FF0000), putLE32(&b[66], 0xFF000000);
        for (uint32_t v : {0xFF0000FFu, 0xFF00FF00u, 0x80FF0000u, 0xFFFFFFFFu}) {
            b.resize(b.size() + 4);
            putLE32(&b[b.size() - 4], v);
        }
        Bytes expected = kExpected;
        expected[11] = 0x80;
        EXPECT_EQ(decoded(b), expected) << "bit fields";
    }
}

TEST(HandMadeFiles, RunLengthTgaWithBottomOrigin) {
    Bytes t(18, 0);
    t[2] = 10;  // run-length true colour
    putLE16(&t[12], 2), putLE16(&t[14], 2);
    t[16] = 24;  // bottom row first (bit 5 clear)
    // Bottom row: blue, white as two raw pixels; top row: a run of two... then fixed up below.
    for (uint8_t v : {0x01, 255, 0, 0, 255, 255, 255}) t.push_back(v);  // raw packet of 2: blue, white
    for (uint8_t v : {0x00, 0, 0, 255}) t.push_back(v);                 // raw packet of 1: red
    for (uint8_t v : {0x80, 0, 255, 0}) t.push_back(v);                 // run packet of 1: green
    EXPECT_EQ(decoded(t), kExpected);
}

TEST(HandMadeFiles, PackBitsPsd) {
    Bytes p(26, 0);
    std::memcpy(p.data(), "8BPS", 4);
    putBE16(&p[4], 1);
    putBE16(&p[12], 3);
    putBE32(&p[14], 2), putBE32(&p[18], 2);
    putBE16(&p[22], 8), putBE16(&p[24], 3);
    for (int i = 0; i < 12; ++i) p.push_back(0);  // empty colour data, resources, layers
    p.push_back(0), p.push_back(1);               // PackBits
    // Rows per channel: R (255,0) (0,255); G (0,255) (0,255); B (0,0) (255,255).
    const Bytes rows[6] = {{1, 255, 0}, {1, 0, 255}, {1, 0, 255}, {1, 0, 255}, {0xFF, 0}, {0xFF, 255}};
    for (const Bytes &r : rows) p.push_back(0), p.push_back(uint8_t(r.size()));
    for (const Bytes &r : rows) p.insert(p.end(), r.begin(), r.end());
    EXPECT_EQ(decoded(p), kExpected);
}

TEST(HandMadeFiles, PalettePcx) {
    Bytes p(128, 0);
    p[0] = 0x0A, p[1] = 5, p[2] = 1, p[3] = 8;
    putLE16(&p[8], 1), putLE16(&p[10], 1);
    p[65] = 1;
    putLE16(&p[66], 2);
    for (uint8_t v : {0, 1, 0xC2, 2}) p.push_back(v);  // row 0: 0, 1; row 1: a run of two 2s...
    p.back() = 2;
    p.push_back(0x0C);
    Bytes palette(768, 0);
    const uint8_t rgb[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 3; ++i) std::memcpy(&palette[3 * i], rgb[i], 3);
    p.insert(p.end(), palette.begin(), palette.end());
    const Bytes expected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    EXPECT_EQ(decoded(p), expected);
}

TEST(HandMadeFiles, InterlacedGifWithTransparency) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buffer, &size);
    int error = 0;
    GifFileType *gif = EGifOpen(f, [](GifFileType *g, const GifByteType *d, int n) {
        return int(std::fwrite(d, 1, size_t(n), static_cast<FILE *>(g->UserData)));
    }, &error);
    ASSERT_NE(gif, nullptr);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    ColorMapObject *map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    ASSERT_EQ(EGifPutScreenDesc(gif, 1, 8, 8, 0, map), GIF_OK);
    GraphicsControlBlock control{};
    control.TransparentColor = 3;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension), GIF_OK);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 8, true, nullptr), GIF_OK);
    // Interlaced order: rows 0 (pass 1), 4 (pass 2), 2, 6 (pass 3), 1, 3, 5, 7 (pass 4); row y has colour y % 4.
    for (int y : {0, 4, 2, 6, 1, 3, 5, 7}) {
        GifPixelType index = GifPixelType(y % 4);
        ASSERT_EQ(EGifPutLine(gif, &index, 1), GIF_OK);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    std::fclose(f);
    const Bytes file(buffer, buffer + size);
    std::free(buffer);
    const Bytes expected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0,
                            255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0};
    EXPECT_EQ(decoded(file), expected);
}

}  // namespace
