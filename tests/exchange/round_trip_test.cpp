// Every writer's file read back: lossless formats exactly, JPEG within a stated error, GIF exactly
// up to 256 colours; the ImageMagick reader, the camera-raw reader and reading by content.
#include <tiffio.h>

#include "file_fixture.h"

namespace {

struct RGB24Case {
    const char *extension;
    int maxError;  // largest channel difference allowed after the round trip
};

class RoundTripTest : public FileTest {};

// Lossless formats give back every byte; JPEG at quality 97 stays within 6 levels of the smooth
// pattern (mean below 1; libjpeg-turbo 2.1 gives 4 and 0.64). GIF is tested with a 200-colour picture, which it keeps exactly.
TEST_F(RoundTripTest, RGB24WritersReadBackByContent) {
    const int32_t w = 61, h = 37;  // odd sizes: row padding of BMP and PCX matters
    const RGB24Case cases[] = {{".bmp", 0}, {".png", 0}, {".pcx", 0}, {".psd", 0}, {".jpg", 6}, {".gif", 0},
                               {".emf", 0}, {".wmf", 0}, {".BMP", 0}};
    makeCanvas(w, h);  // metafiles come back at the canvas size
    for (const RGB24Case &c : cases) {
        SCOPED_TRACE(c.extension);
        const Bytes picture = std::strcmp(c.extension, ".gif") == 0 ? blocksRGB(w, h, 200) : patternRGB(w, h);
        const std::string file = path(std::string("picture") + c.extension);
        ASSERT_NE(PLX_WriteToFileRGB24(picture.data(), w, h, file.c_str(), c.extension, 96), 0);
        ASSERT_EQ(PLX_ReadFromFile(file.c_str()), 1);
        ASSERT_EQ(PLX_GetNewRGBAWidth(), w);
        ASSERT_EQ(PLX_GetNewRGBAHeight(), h);
        Bytes back(size_t(w) * h * 3);
        PLX_GetNewRGBA24(back.data());
        EXPECT_LE(maxDifference(back, picture), c.maxError);
        if (c.maxError) {
            EXPECT_LT(meanDifference(back, picture), 1.0);
        }
        EXPECT_EQ(PLX_IsNewRGBA32Transparent(), 0);
    }
}

TEST_F(RoundTripTest, RGBA32WritersKeepEveryAlphaLevel) {
    const int32_t w = 256, h = 9;
    const Bytes picture = patternRGBA(w, h);
    for (const char *extension : {".png", ".tga", ".tif", ".TIF"}) {
        SCOPED_TRACE(extension);
        const std::string file = path(std::string("alpha") + extension);
        ASSERT_NE(PLX_WriteToFileRGBA32(picture.data(), w, h, file.c_str(), extension, 300), 0);
        ASSERT_EQ(PLX_ReadFromFile(file.c_str()), 1);
        EXPECT_EQ(newRGBA(), picture);
        EXPECT_EQ(PLX_IsNewRGBA32Transparent(), 1);
    }
}

TEST_F(RoundTripTest, GifQuantisesPicturesWithManyColours) {
    const int32_t w = 128, h = 64;
    const Bytes picture = patternRGB(w, h);  // several thousand colours
    const std::string file = path("many.gif");
    ASSERT_NE(PLX_WriteToFileRGB24(picture.data(), w, h, file.c_str(), ".gif", 72), 0);
    ASSERT_EQ(PLX_ReadFromFile(file.c_str()), 1);
    Bytes back(size_t(w) * h * 3);
    PLX_GetNewRGBA24(back.data());
    EXPECT_LT(meanDifference(back, picture), 4.0);
    EXPECT_LE(maxDifference(back, picture), 24);
    codec::IndexedPicture indexed;
    ASSERT_TRUE(codec::quantizeTo8Bit(picture.data(), w, h, indexed));
    EXPECT_LE(indexed.palette.size(), 256u);
}

TEST_F(RoundTripTest, FixedSizeReadersConvertBetweenLayouts) {
    const int32_t w = 20, h = 10;
    const Bytes rgba = patternRGBA(w, h);
    const std::string file = path("fixed.png");
    ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), w, h, file.c_str(), ".png", 72), 0);
    Bytes four(rgba.size()), three(size_t(w) * h * 3);
    EXPECT_EQ(PLX_ReadFromFileRGBA32(four.data(), w, h, file.c_str()), 1);
    EXPECT_EQ(four, rgba);
    EXPECT_EQ(PLX_ReadFromFileRGB24(three.data(), w, h, file.c_str()), 1);
    EXPECT_EQ(three, rgbOf(rgba));
}

TEST_F(RoundTripTest, FilesAreRecognisedByContentNotName) {
    const int32_t w = 8, h = 6;
    const Bytes rgba = patternRGBA(w, h);
    const std::string file = path("really-a-png.jpg");
    ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), w, h, file.c_str(), ".png", 72), 0);
    ASSERT_EQ(PLX_ReadFromFile(file.c_str()), 1);
    EXPECT_EQ(newRGBA(), rgba);
    ASSERT_EQ(PLX_ReadFromFileRAW(file.c_str()), 1);
    EXPECT_EQ(newRGBA(), rgba);
    const std::string tga = path("targa.png");
    ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), w, h, tga.c_str(), ".tga", 72), 0);
    ASSERT_EQ(PLX_ReadFromFile(tga.c_str()), 1);
    EXPECT_EQ(newRGBA(), rgba);
}

// ImageMagick reads what the engine writes; ImportFromFile is the same reader.
TEST_F(RoundTripTest, ImageMagickReaderReadsTheEnginesFiles) {
    const int32_t w = 33, h = 17;
    const Bytes rgba = patternRGBA(w, h);
    const Bytes rgb = patternRGB(w, h);
    for (const char *extension : {".png", ".tga", ".tif"}) {
        SCOPED_TRACE(extension);
        const std::string file = path(std::string("im") + extension);
        ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), w, h, file.c_str(), extension, 72), 0);
        ASSERT_EQ(PLX_ReadFromFileRAW(file.c_str()), 1) << PLX_GetLastError();
        EXPECT_EQ(newRGBA(), rgba);
    }
    for (const char *extension : {".bmp", ".png", ".pcx", ".psd"}) {
        SCOPED_TRACE(extension);
        const std::string file = path(std::string("im24") + extension);
        ASSERT_NE(PLX_WriteToFileRGB24(rgb.data(), w, h, file.c_str(), extension, 72), 0);
        ASSERT_EQ(PLX_ImportFromFile(file.c_str()), 1) << PLX_GetLastError();
        EXPECT_EQ(rgbOf(newRGBA()), rgb);
        EXPECT_EQ(PLX_IsNewRGBA32Transparent(), 0);
    }
}

// A colour-mapped TGA: ImageMagick's own RGBA export of such files carries undefined alpha; the
// reader makes them opaque. The engine's own TGA reader reads them too.
TEST_F(RoundTripTest, ColourMappedTgaComesBackOpaque) {
    const int32_t w = 4, h = 2;
    Bytes file = {0, 1, 1, 0, 0, 3, 0, 24, 0, 0, 0, 0, uint8_t(w), 0, uint8_t(h), 0, 8, 0x20};
    const uint8_t map[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};  // BGR: red, green, blue
    for (auto &entry : map) file.insert(file.end(), entry, entry + 3);
    const uint8_t indices[8] = {0, 1, 2, 0, 2, 1, 0, 2};
    file.insert(file.end(), indices, indices + 8);
    const std::string p = path("mapped.tga");
    writeFileBytes(p, file);
    const Bytes expected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255,
                            0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255};
    ASSERT_EQ(PLX_ReadFromFileRAW(p.c_str()), 1) << PLX_GetLastError();
    EXPECT_EQ(newRGBA(), expected);
    ASSERT_EQ(PLX_ReadFromFile(p.c_str()), 1);
    EXPECT_EQ(newRGBA(), expected);
}

// A 64 x 48 DNG with an RGGB mosaic: the left half lit in green only, the right half in red only.
std::string writeSyntheticDng(const std::string &file) {
    TIFF *tif = TIFFOpen(file.c_str(), "w");
    if (!tif) return "";
    const uint32_t w = 64, h = 48;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_MAKE, "Test");
    TIFFSetField(tif, TIFFTAG_MODEL, "Synthetic");
    const uint16_t repeat[2] = {2, 2};
    const uint8_t pattern[4] = {0, 1, 1, 2};
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    const uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Test Synthetic");
    const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
    const float neutral[3] = {1, 1, 1};
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    const uint32_t white = 65535;
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
    std::vector<uint16_t> row(w);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const int colour = pattern[(y % 2) * 2 + (x % 2)];  // 0 red, 1 green, 2 blue
            const bool lit = x < w / 2 ? colour == 1 : colour == 0;
            row[x] = lit ? 60000 : 0;
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    return file;
}

TEST_F(RoundTripTest, CameraRawReaderDecodesADng) {
    const std::string file = writeSyntheticDng(path("synthetic.dng"));
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(PLX_ReadFromFileRAW_OLD(file.c_str()), 1) << PLX_GetLastError();
    ASSERT_EQ(PLX_GetNewRGBAWidth(), 64);
    ASSERT_EQ(PLX_GetNewRGBAHeight(), 48);
    const Bytes rgba = newRGBA();
    EXPECT_EQ(PLX_IsNewRGBA32Transparent(), 0);
    auto at = [&](int x, int y, int c) { return int(rgba[(size_t(y) * 64 + x) * 4 + c]); };
    // Away from the seam, the left is green and the right red.
    EXPECT_GT(at(10, 24, 1), at(10, 24, 0) + 50);
    EXPECT_GT(at(10, 24, 1), at(10, 24, 2) + 50);
    EXPECT_GT(at(54, 24, 0), at(54, 24, 1) + 50);
    // Not a raw file: no picture, the text is set.
    const Bytes png = patternRGB(4, 4);
    const std::string notRaw = path("plain.png");
    ASSERT_NE(PLX_WriteToFileRGB24(png.data(), 4, 4, notRaw.c_str(), ".png", 72), 0);
    PLX_SetLastError("");
    EXPECT_EQ(PLX_ReadFromFileRAW_OLD(notRaw.c_str()), 0);
    EXPECT_STREQ(PLX_GetLastError(), "ReadFromFileRAW Excpt");
}

}  // namespace

namespace {
// ImageMagick's resource policy refuses sides above 16K pixels; the engine's own readers do not.
TEST_F(RoundTripTest, ImageMagickPolicyLimitFailsCleanly) {
    const int32_t w = 17000, h = 2;
    const Bytes rgba = patternRGBA(w, h);
    const std::string file = path("wide.png");
    ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), w, h, file.c_str(), ".png", 72), 0);
    ASSERT_EQ(PLX_ReadFromFile(file.c_str()), 1);
    EXPECT_EQ(newRGBA(), rgba);
    PLX_SetLastError("");
    EXPECT_EQ(PLX_ReadFromFileRAW(file.c_str()), 0);
    EXPECT_STREQ(PLX_GetLastError(), "ReadFromFileRAW Excpt");
    EXPECT_EQ(newRGBA(), rgba) << "a failed read keeps the earlier picture";
}
}  // namespace
