// Resolution records: the unit table, snapping, and each format's unit codes read back from files.
#include "exchange/image_files.h"
#include "file_fixture.h"

namespace {
using codec::FileKind;

// Checks how a stored resolution, a value with a unit code, becomes the dpi that callers see. The
// rules are tested first as plain functions: conversion by file kind, then snapping to a few known
// densities, with 72 as the answer for everything else. The file tests then write real files,
// through the codecs with chosen records or through the public writers, and read them back with
// PLX_GetDPIFromFile. Since 72 also stands for no record and for a missing file, it does not tell
// these cases apart.
TEST(ResolutionRules, SnappingTable) {
    // A value one away from 96, 150, 200, 300, 450 or 600 still snaps to it; two away gives 72.
    // Plausible densities such as 100 and 1200 are not in the set and give 72 too.
    const struct {
        int64_t dpi;
        int32_t snapped;
    } cases[] = {{94, 72},   {95, 96},   {96, 96},   {97, 96},   {98, 72},   {148, 72},  {149, 150}, {151, 150},
                 {152, 72},  {199, 200}, {201, 200}, {298, 72},  {299, 300}, {300, 300}, {301, 300}, {302, 72},
                 {449, 450}, {451, 450}, {599, 600}, {601, 600}, {602, 72},  {72, 72},   {0, 72},    {-96, 72},
                 {100, 72},  {1200, 72}};
    for (const auto &c : cases) EXPECT_EQ(files::snapDpi(c.dpi), c.snapped) << c.dpi;
}

// The same unit code means different things in different kinds, so the kind must go with the
// record. Code 2 is per metre for BMP, per centimetre for JPEG and per inch for TIFF. The
// converted value is then snapped: BMP 118 per centimetre is 118 x 2.54 = 299.72, which gives 300,
// while PNG 3937 per metre is about 100, which gives 72.
TEST(ResolutionRules, UnitTablePerKind) {
    const struct {
        FileKind kind;
        uint32_t value;
        int32_t unit;
        int32_t dpi;
    } cases[] = {
        // BMP: 1 per centimetre, 2 per metre, 3 and others none.
        {FileKind::BMP, 118, 1, 300}, {FileKind::BMP, 11811, 2, 300}, {FileKind::BMP, 3780, 2, 96},
        {FileKind::BMP, 300, 3, 72},  {FileKind::BMP, 300, 0, 72},
        // JPEG: 1 per inch, 2 per centimetre.
        {FileKind::JPEG, 150, 1, 150}, {FileKind::JPEG, 59, 2, 150}, {FileKind::JPEG, 300, 3, 72},
        {FileKind::JPEG, 300, 0, 72},
        // PNG: 1 per metre only.
        {FileKind::PNG, 3780, 1, 96}, {FileKind::PNG, 11811, 1, 300}, {FileKind::PNG, 3937, 1, 72},
        {FileKind::PNG, 300, 2, 72},  {FileKind::PNG, 3780, 0, 72},
        // TIFF and PSD: 2 per inch, 3 per centimetre, 1 none.
        {FileKind::TIFF, 300, 1, 72}, {FileKind::TIFF, 600, 2, 600}, {FileKind::TIFF, 177, 3, 450},
        {FileKind::PSD, 300, 1, 72},  {FileKind::PSD, 200, 2, 200},  {FileKind::PSD, 118, 3, 300},
        // Other kinds report 72 whatever they hold.
        {FileKind::GIF, 300, 1, 72}, {FileKind::TGA, 300, 2, 72}, {FileKind::EMF, 96, 1, 72},
        // The value is unsigned: a huge value snaps to 72 instead of wrapping.
        {FileKind::JPEG, 0xFFFFFFFFu, 1, 72},
    };
    for (const auto &c : cases)
        EXPECT_EQ(files::dpiFromRecord(c.kind, c.value, c.unit), c.dpi)
            << int(c.kind) << " value " << c.value << " unit " << c.unit;
}

// Dropping the fraction does no harm on reading back: 3779 x 0.0254 is 95.99, which is within one
// of 96 and snaps to it.
TEST(ResolutionRules, PixelsPerMetreTruncates) {
    EXPECT_EQ(files::pixelsPerMetre(96), 3779u);   // 3779.527...
    EXPECT_EQ(files::pixelsPerMetre(300), 11811u);  // 11811.02...
    EXPECT_EQ(files::pixelsPerMetre(0), 0u);
}

class ResolutionFileTest : public FileTest {};

// Files with each format's own unit codes, written by the codecs, read back by PLX_GetDPIFromFile.
TEST_F(ResolutionFileTest, EachFormatsUnitCodesReadBack) {
    const int32_t w = 4, h = 3;
    const Bytes rgb = patternRGB(w, h), rgba = patternRGBA(w, h);
    // The resolution holds the horizontal and vertical density and then the unit code as the
    // format itself numbers it.
    struct Case {
        const char *name;
        codec::Resolution resolution;
        int32_t dpi;
    };
    // 3937 per metre is a valid record of about 100 dpi, yet it reads as 72 because 100 is not a
    // snapped density. Unit 0 leaves the unit unknown, so its 300 is not taken as dpi.
    const Case png[] = {{"m3780.png", {3780, 3780, 1}, 96}, {"m11811.png", {11811, 11811, 1}, 300},
                        {"m3937.png", {3937, 3937, 1}, 72}, {"unknown.png", {300, 300, 0}, 72}};
    for (const Case &c : png) {
        const std::string f = writeWith(c.name, [&](FILE *file) {
            return codec::writePNG(file, rgba.data(), w, h, codec::PngOptions{4, &c.resolution});
        });
        EXPECT_EQ(PLX_GetDPIFromFile(f.c_str()), c.dpi) << c.name;
    }
    // With unit 0 the two JPEG densities only state the pixel's aspect ratio, so 1 and 1 give no
    // dpi.
    const Case jpeg[] = {{"inch.jpg", {300, 300, 1}, 300}, {"cm.jpg", {118, 118, 2}, 300}, {"aspect.jpg", {1, 1, 0}, 72}};
    for (const Case &c : jpeg) {
        codec::JpegOptions options;
        options.resolution = &c.resolution;
        const std::string f = writeWith(c.name, [&](FILE *file) { return codec::writeJPEG(file, rgb.data(), w, h, options); });
        EXPECT_EQ(PLX_GetDPIFromFile(f.c_str()), c.dpi) << c.name;
    }
    // 59.06 per centimetre is 150.01 dpi. TIFF unit 1 means no absolute unit, so the 300 beside it
    // is ignored.
    const Case tiff[] = {{"inch.tif", {150, 150, 2}, 150}, {"cm.tif", {59.06, 59.06, 3}, 150}, {"none.tif", {300, 300, 1}, 72}};
    for (const Case &c : tiff) {
        const std::string f = writeWith(c.name, [&](FILE *file) { return codec::writeTIFF(file, rgba.data(), w, h, &c.resolution); });
        EXPECT_EQ(PLX_GetDPIFromFile(f.c_str()), c.dpi) << c.name;
    }
    // PSD files number the units one lower than the codes dpiFromRecord takes for PSD: inch is 1
    // here and 2 there, centimetre 2 here and 3 there. Keep the two numberings apart when changing
    // either side.
    const Case psd[] = {{"inch.psd", {450, 450, 1}, 450}, {"cm.psd", {118.11, 118.11, 2}, 300}};
    for (const Case &c : psd) {
        const std::string f = writeWith(c.name, [&](FILE *file) { return codec::writePSD(file, rgb.data(), w, h, &c.resolution); });
        EXPECT_EQ(PLX_GetDPIFromFile(f.c_str()), c.dpi) << c.name;
    }
    // BMP takes pixels per metre directly: 5906 x 0.0254 is 150.01.
    const std::string bmp = writeWith("m.bmp", [&](FILE *file) { return codec::writeBMP(file, rgb.data(), w, h, 5906, 5906); });
    EXPECT_EQ(PLX_GetDPIFromFile(bmp.c_str()), 150);
    // No resolution at all.
    const std::string bare = writeWith("bare.png", [&](FILE *file) {
        return codec::writePNG(file, rgba.data(), w, h, codec::PngOptions{4, nullptr});
    });
    EXPECT_EQ(PLX_GetDPIFromFile(bare.c_str()), 72);
    // Zero densities in a BMP header count as no resolution.
    const std::string bareBmp = writeWith("bare.bmp", [&](FILE *file) { return codec::writeBMP(file, rgb.data(), w, h, 0, 0); });
    EXPECT_EQ(PLX_GetDPIFromFile(bareBmp.c_str()), 72);
    EXPECT_EQ(PLX_GetDPIFromFile(path("missing.png").c_str()), 72);
}

// The public writers store the records stated for each extension.
TEST_F(ResolutionFileTest, WritersStoreTheirRecords) {
    const int32_t w = 5, h = 4;
    const Bytes rgb = patternRGB(w, h), rgba = patternRGBA(w, h);
    // The dpi passed in and the dpi read back differ for .psd, .tga, .pcx and .gif: 300 is
    // requested and 72 comes back. For PSD that comes from the public writer, since the codec test
    // above reads 450 and 300 from PSD files.
    const struct {
        const char *extension;
        bool alpha;
        int32_t dpi, expected;
    } cases[] = {{".png", false, 300, 300}, {".bmp", false, 96, 96}, {".jpg", false, 150, 150}, {".psd", false, 300, 72},
                 {".png", true, 600, 600},  {".tif", true, 200, 200},  {".tga", true, 300, 72},  {".pcx", false, 300, 72},
                 {".gif", false, 300, 72}};
    int n = 0;
    for (const auto &c : cases) {
        // The counter gives each case its own file, needed because .png occurs twice, once without
        // and once with alpha.
        const std::string f = path("record" + std::to_string(n++) + c.extension);
        if (c.alpha)
            ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), w, h, f.c_str(), c.extension, c.dpi), 0);
        else
            ASSERT_NE(PLX_WriteToFileRGB24(rgb.data(), w, h, f.c_str(), c.extension, c.dpi), 0);
        EXPECT_EQ(PLX_GetDPIFromFile(f.c_str()), c.expected) << c.extension;
    }
}

// Width and height differ, so swapping them would be noticed. These queries answer 0 for a file of
// another format, a missing file and a null path.
TEST_F(ResolutionFileTest, PngSizeQueries) {
    const Bytes rgba = patternRGBA(7, 3);
    const std::string f = path("size.png");
    ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), 7, 3, f.c_str(), ".png", 72), 0);
    EXPECT_EQ(PLX_GetWidthFromPNG(f.c_str()), 7);
    EXPECT_EQ(PLX_GetHeightFromPNG(f.c_str()), 3);
    // A valid picture with the same size but in TGA form, so the 0 comes from the format and not
    // from a damaged file.
    const std::string tga = path("size.tga");
    ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), 7, 3, tga.c_str(), ".tga", 72), 0);
    EXPECT_EQ(PLX_GetWidthFromPNG(tga.c_str()), 0);
    EXPECT_EQ(PLX_GetHeightFromPNG(path("missing.png").c_str()), 0);
    EXPECT_EQ(PLX_GetWidthFromPNG(nullptr), 0);
}

}  // namespace
