// The file exports beyond the round trips: metafiles, the new-RGBA buffer, extension handling,
// page writers, thumbnails and web pictures, the resized fetch.
#include "exchange/image_files.h"
#include "composite/merge.h"
#include "file_fixture.h"
#include "platform/codecs/codec_bytes.h"
#include "platform/resample.h"

namespace {
using codec::putLE16;
using codec::putLE32;

// Fixture for tests that write a picture through an export or a codec writer, read it back with
// PLX_ReadFromFile and compare the engine's new-RGBA buffer with the source pixels. That buffer is
// shared state: a successful read replaces it, so its pixels have to be copied out with newRGBA()
// before the next read if both pictures are needed. Metafiles also depend on the canvas size and
// the paint colour, so makeCanvas and setPaintColour come before the read. Lossless round trips
// must match byte for byte, while JPEG gets a difference limit.
class ImageFilesTest : public FileTest {
protected:
    void setPaintColour(uint8_t r, uint8_t g, uint8_t b) { PLX_SetColor(r, g, b); }
    // A three-layer page with partial alpha and a second blend mode.
    void makePage(int32_t w, int32_t h) {
        makeCanvas(w, h, 2);
        // Channels are 16-bit with 65280 = 255 x 256 as full coverage, so this bottom layer is
        // opaque everywhere and the layers above blend onto it.
        fill(1, Pixel64{65280, 32768, 0, 65280});
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // The right part of layer 2 is partly transparent: for w = 37 the split is at 37 /
                // 2 = 18, so columns 0 to 17 are opaque. The products must fit 16 bits, which
                // holds for x up to 65 and y up to 72.
                pixel(2, x, y) =
                    Pixel64{uint16_t(x * 1000), 20000, uint16_t(y * 900), uint16_t(x < w / 2 ? 65280 : 30000)};
                // Rows 0, 3, 6 and so on have zero alpha, so the lower layers show through there
                // and the Multiply layer counts in the other rows.
                pixel(3, x, y) = Pixel64{40000, uint16_t(x * 800), 50000, uint16_t(y % 3 ? 65280 : 0)};
            }
        PLX_SetLayerOptions(3, 1, 0, 70, "Multiply");
    }
};

// The writer's enhanced metafile drawn at the canvas size; a bitmap that covers only part of the
// frame leaves the rest in the paint colour.
TEST_F(ImageFilesTest, EmfComesBackAtCanvasSizeOnThePaintColour) {
    // The canvas has the same 2:1 shape as the 100 x 50 frame, so one frame unit becomes 0.4 pixel
    // and the 50-unit bitmap covers 50 x 0.4 = 20 columns and all 20 rows.
    makeCanvas(40, 20);
    setPaintColour(10, 200, 30);
    const Bytes red(2 * 2 * 3, 0);
    Bytes bitmap = red;
    for (size_t i = 0; i < bitmap.size(); i += 3) bitmap[i] = 255;
    // A 2 x 2 red bitmap stretched over the left half of a 100 x 50 frame.
    const std::string file = writeWith(
        "placed.emf", [&](FILE *f) { return codec::writeEMFPlaced(f, bitmap.data(), 2, 2, 100, 50, 0, 0, 50, 50); });
    ASSERT_EQ(PLX_ReadFromFile(file.c_str()), 1);
    ASSERT_EQ(PLX_GetNewRGBAWidth(), 40);
    ASSERT_EQ(PLX_GetNewRGBAHeight(), 20);
    EXPECT_EQ(PLX_IsNewRGBA32Transparent(), 0);
    const Bytes rgba = newRGBA();
    auto at = [&](int x, int y) {
        // Rows are packed without padding, so the byte offset is (y x width + x) x 4; the 40 must
        // follow the canvas width.
        const uint8_t *p = &rgba[(size_t(y) * 40 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(5, 10), (std::vector<int>{255, 0, 0, 255}));
    // Columns 19 and 20 lie on either side of the bitmap's right edge, so a placement that is off
    // by one pixel fails here or on the next check.
    EXPECT_EQ(at(19, 19), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(20, 0), (std::vector<int>{10, 200, 30, 255}));
    EXPECT_EQ(at(39, 19), (std::vector<int>{10, 200, 30, 255}));
    // The fixed-size readers see the canvas size too.
    Bytes three(40 * 20 * 3);
    EXPECT_EQ(PLX_ReadFromFileRGB24(three.data(), 40, 20, file.c_str()), 1);
    EXPECT_EQ(three[0], 255);
    // One column too many is enough for a refusal: the size asked for must equal the canvas size
    // the metafile is drawn at.
    EXPECT_EQ(PLX_ReadFromFileRGB24(three.data(), 41, 20, file.c_str()), 0);
}

// A hand-made WMF with a filled rectangle and an ellipse, drawn through ImageMagick at the canvas
// size over the paint colour.
Bytes makeWmf() {
    Bytes body;
    auto record = [&](uint16_t function, std::initializer_list<uint16_t> params) {
        // Offsets are kept instead of pointers because the resize may move the buffer.
        const size_t at = body.size();
        body.resize(at + 6 + 2 * params.size());
        // A record's length counts 16-bit words and includes its own header: two words of length,
        // one of function number, then the parameters. The ellipse with 4 parameters gives 3 + 4 =
        // 7 words, or 14 bytes.
        putLE32(&body[at], uint32_t(3 + params.size()));
        putLE16(&body[at + 4], function);
        size_t i = at + 6;
        for (uint16_t p : params) putLE16(&body[i], p), i += 2;
    };
    record(0x020B, {0, 0});                  // SetWindowOrg (y, x)
    record(0x020C, {100, 200});              // SetWindowExt (y, x)
    // Created objects take the lowest free handle in order, so the pen is 0, the red brush 1 and
    // the blue brush 2. The SelectObject records name these numbers, so adding or moving a create
    // record shifts them.
    record(0x02FA, {5, 0, 0, 0, 0});         // CreatePenIndirect: no pen
    record(0x012D, {0});                     // SelectObject
    // The colour is split into a low and a high word with red in the lowest byte, which is why red
    // sits in the second parameter and blue, further down, in the third.
    record(0x02FC, {0, 0x00FF, 0x0000, 0});  // CreateBrushIndirect: solid red (0x000000FF)
    record(0x012D, {1});
    record(0x041B, {100, 60, 0, 0});         // Rectangle (bottom, right, top, left)
    record(0x02FC, {0, 0x0000, 0x00FF, 0});  // solid blue (0x00FF0000)
    record(0x012D, {2});
    // Parameters are stored last first: bottom 90, right 190, top 10, left 110. That makes a
    // circle of radius 40 around (150, 50).
    record(0x0418, {90, 190, 10, 110});  // Ellipse
    record(0x0000, {});                  // EOF
    // A 22-byte placeable header followed by the 18-byte standard one; left and top of the
    // bounding box stay zero.
    Bytes header(22 + 18, 0);
    putLE32(&header[0], 0x9AC6CDD7);
    putLE16(&header[10], 200), putLE16(&header[12], 100);  // bounding box right, bottom
    putLE16(&header[14], 96);                              // units per inch
    // The checksum is the XOR of the first ten words, bytes 0 to 19, so it has to be computed
    // after the box and the units are filled in.
    uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i) checksum ^= codec::le16(&header[2 * i]);
    putLE16(&header[20], checksum);
    // This pointer is valid only until the insert below, which may reallocate the header.
    uint8_t *standard = &header[22];
    putLE16(standard, 1), putLE16(standard + 2, 9), putLE16(standard + 4, 0x0300);
    // The size is in words and leaves out the placeable header: the records take 122 bytes, so (18
    // + 122) / 2 = 70.
    putLE32(standard + 6, uint32_t((18 + body.size()) / 2));
    // Three objects are created: one pen and two brushes.
    putLE16(standard + 10, 3);
    // Length in words of the longest record, the pen with 3 + 5 = 8. A longer record added above
    // would need a larger value here.
    putLE32(standard + 12, 8);
    header.insert(header.end(), body.begin(), body.end());
    return header;
}

TEST_F(ImageFilesTest, WmfIsDrawnAtCanvasSizeWithEllipses) {
    // The canvas equals the 200 x 100 window extent, so the record coordinates can be read
    // directly as pixels in the checks below.
    makeCanvas(200, 100);
    setPaintColour(0, 255, 0);
    const std::string file = path("shapes.wmf");
    writeFileBytes(file, makeWmf());
    ASSERT_EQ(PLX_ReadFromFile(file.c_str()), 1) << PLX_GetLastError();
    ASSERT_EQ(PLX_GetNewRGBAWidth(), 200);
    ASSERT_EQ(PLX_GetNewRGBAHeight(), 100);
    const Bytes rgba = newRGBA();
    auto at = [&](int x, int y) {
        const uint8_t *p = &rgba[(size_t(y) * 200 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(30, 50), (std::vector<int>{255, 0, 0, 255}));   // rectangle
    EXPECT_EQ(at(150, 50), (std::vector<int>{0, 0, 255, 255}));  // ellipse centre
    EXPECT_EQ(at(85, 50), (std::vector<int>{0, 255, 0, 255}));   // empty: paint colour
    // From the centre this point is 38 off in both directions: 2 x (38 / 40)^2 = 1.805 is above 1,
    // so a filled box instead of a curve would turn it blue.
    EXPECT_EQ(at(112, 12), (std::vector<int>{0, 255, 0, 255}));  // inside the ellipse's box, outside the ellipse
}

TEST_F(ImageFilesTest, FixedSizeReadersLeaveTheDestinationOnAMismatch) {
    const Bytes rgba = patternRGBA(10, 8);
    const std::string file = path("ten.png");
    ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), 10, 8, file.c_str(), ".png", 72), 0);
    // Each side is tried one too small and one too large, then zero and a negative width.
    const struct { int32_t w, h; } sizes[] = {{9, 8}, {11, 8}, {10, 7}, {10, 9}, {0, 0}, {-10, 8}};
    for (const auto &s : sizes) {
        // 11 x 9 x 4 = 396 bytes hold even the largest size in the table, 10 x 9 x 4 = 360, so a
        // read accepted by mistake shows up as changed bytes and not as an overrun.
        Bytes destination(11 * 9 * 4, 0x5A);
        const Bytes before = destination;
        EXPECT_EQ(PLX_ReadFromFileRGBA32(destination.data(), s.w, s.h, file.c_str()), 0) << s.w << "x" << s.h;
        EXPECT_EQ(PLX_ReadFromFileRGB24(destination.data(), s.w, s.h, file.c_str()), 0);
        EXPECT_EQ(destination, before);
    }
    EXPECT_EQ(PLX_ReadFromFileRGBA32(nullptr, 10, 8, file.c_str()), 0);
}

TEST_F(ImageFilesTest, UnknownExtensionsLeaveAnEmptyFile) {
    const Bytes rgb = patternRGB(4, 4), rgba = patternRGBA(4, 4);
    // The two writers accept different sets: .bmp and .jpg are refused only with alpha. The match
    // is on the exact string, so .jpeg does not count as .jpg, and a null extension is treated
    // like an unknown one.
    const struct {
        const char *extension;
        bool alpha;
    } cases[] = {{".tif", false},  {".tga", false}, {".xyz", false}, {"", false},    {nullptr, false},
                 {".jpeg", false}, {".bmp", true},  {".jpg", true},  {".gif", true}, {".xyz", true}};
    int n = 0;
    for (const auto &c : cases) {
        // The file name carries no extension, so the format can come only from the argument. A
        // fresh number per case keeps an earlier file from satisfying the check.
        const std::string file = path("unknown" + std::to_string(n++));
        const int32_t result = c.alpha ? PLX_WriteToFileRGBA32(rgba.data(), 4, 4, file.c_str(), c.extension, 72)
                                       : PLX_WriteToFileRGB24(rgb.data(), 4, 4, file.c_str(), c.extension, 72);
        EXPECT_EQ(result, 0) << (c.extension ? c.extension : "(null)");
        long size = -1;
        EXPECT_TRUE(fileExists(file, &size));
        EXPECT_EQ(size, 0);
    }
    // A missing buffer writes nothing at all.
    EXPECT_EQ(PLX_WriteToFileRGB24(nullptr, 4, 4, path("none.png").c_str(), ".png", 72), 0);
    // The buffer is checked before the file is opened, unlike the extension, whose failure leaves
    // an empty file behind.
    EXPECT_FALSE(fileExists(path("none.png")));
    EXPECT_EQ(PLX_WriteToFileRGBA32(rgba.data(), 4, 4, path("no/such/dir.png").c_str(), ".png", 72), 0);
}

TEST_F(ImageFilesTest, WmfExtensionWritesAnEnhancedMetafile) {
    const Bytes rgb = patternRGB(6, 5);
    const std::string file = path("picture.wmf");
    ASSERT_NE(PLX_WriteToFileRGB24(rgb.data(), 6, 5, file.c_str(), ".wmf", 72), 0);
    const Bytes data = readFileBytes(file);
    // Stops the test before the read at offset 48 if the file is too short for the header.
    ASSERT_GE(data.size(), 108u);
    // The .wmf extension selects the enhanced format, so the content is recognised by its bytes
    // and not by the name.
    EXPECT_EQ(codec::guessFileKind(data.data(), data.size()), codec::FileKind::EMF);
    EXPECT_EQ(codec::le32(&data[48]), data.size());  // the header's byte count
}

TEST_F(ImageFilesTest, NewRGBABufferFetches) {
    const int32_t w = 3, h = 2;
    const Bytes rgba = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255};
    const std::string file = path("tiny.png");
    ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), w, h, file.c_str(), ".png", 72), 0);
    ASSERT_EQ(PLX_ReadFromFile(file.c_str()), 1);
    EXPECT_EQ(PLX_IsNewRGBA32Transparent(), 0);
    Bytes rgb(w * h * 3);
    PLX_GetNewRGBA24(rgb.data());
    EXPECT_EQ(rgb, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    Bytes bgr(2 * 12, 0xEE);  // rows 12 bytes apart; the 3 bytes of padding stay
    PLX_GetNewBGR24(bgr.data(), 12);
    EXPECT_EQ(bgr, (Bytes{3,  2,  1,  6,  5,  4,  9,  8,  7,  0xEE, 0xEE, 0xEE,
                          12, 11, 10, 15, 14, 13, 18, 17, 16, 0xEE, 0xEE, 0xEE}));
    PLX_DeleteNewRGBA();
    EXPECT_EQ(PLX_GetNewRGBAWidth(), 3);  // the size outlives the buffer
    EXPECT_EQ(PLX_GetNewRGBAHeight(), 2);
    EXPECT_EQ(PLX_IsNewRGBA32Transparent(), 0);
    // 24 bytes is the full 3 x 2 x 4 picture, enough for each of the three fetches below; with the
    // buffer gone they must leave the destination alone.
    Bytes untouched(24, 0x77);
    PLX_GetNewRGBA32(untouched.data());
    PLX_GetNewRGBA24(untouched.data());
    PLX_GetResizedNewRGBA24(untouched.data(), 2, 2);
    EXPECT_EQ(untouched, Bytes(24, 0x77));
}

TEST_F(ImageFilesTest, FailedReadKeepsTheOldPicture) {
    const Bytes rgba = patternRGBA(5, 4);
    const std::string file = path("keep.png");
    ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), 5, 4, file.c_str(), ".png", 72), 0);
    ASSERT_EQ(PLX_ReadFromFile(file.c_str()), 1);
    // Three bytes are too few for any PNG signature, so the read fails after a good picture is
    // already in the buffer.
    writeFileBytes(path("bad.png"), Bytes{1, 2, 3});
    EXPECT_EQ(PLX_ReadFromFile(path("bad.png").c_str()), 0);
    EXPECT_EQ(newRGBA(), rgba);
}

TEST_F(ImageFilesTest, SetInNewRGBALoadsIntoTheCurrentLayer) {
    // The picture lands in layer 2, the layer that is current after makeCanvas, and starts at its
    // top left corner. The canvas is larger, 6 x 4 against 4 x 3, so some pixels must stay empty.
    makeCanvas(6, 4, 1);
    const Bytes rgba = patternRGBA(4, 3);
    const std::string file = path("load.png");
    ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), 4, 3, file.c_str(), ".png", 72), 0);
    ASSERT_EQ(PLX_ReadFromFile(file.c_str()), 1);
    PLX_SetInNewRGBA();
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {  // mask weighting at full coverage: colour and alpha copied
            const uint8_t *s = &rgba[(size_t(y) * 4 + x) * 4];
            EXPECT_EQ(pixel(2, x, y), (Pixel64{widen8(s[0]), widen8(s[1]), widen8(s[2]), widen8(s[3])}))
                << x << "," << y;
        }
    EXPECT_EQ(pixel(2, 5, 3), (Pixel64{0, 0, 0, 0}));  // outside the picture: untouched
}

TEST_F(ImageFilesTest, ResizedFetchModes) {
    // A side below 5 pixels, in the source or in the target, gives bicubic, and Lanczos is used
    // from 5 up: 4 and 3 fall under the limit, while 5 x 5 to 5 x 5 does not.
    EXPECT_EQ(files::resizedFetchMode(100, 100, 4, 4), platform::kResampleBicubic);
    EXPECT_EQ(files::resizedFetchMode(100, 100, 64, 64), platform::kResampleLanczos3);
    EXPECT_EQ(files::resizedFetchMode(4, 100, 64, 64), platform::kResampleBicubic);
    EXPECT_EQ(files::resizedFetchMode(100, 100, 64, 3), platform::kResampleBicubic);
    EXPECT_EQ(files::resizedFetchMode(5, 5, 5, 5), platform::kResampleLanczos3);

    const Bytes rgba = patternRGBA(100, 100);
    const std::string file = path("hundred.png");
    ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), 100, 100, file.c_str(), ".png", 72), 0);
    ASSERT_EQ(PLX_ReadFromFile(file.c_str()), 1);
    for (const int32_t side : {4, 64}) {
        Bytes expected(size_t(side) * side * 4);
        // The reference is resized with all four channels and loses its alpha only afterwards, so
        // the fetch must match that order exactly.
        ASSERT_TRUE(platform::resizeImage(rgba.data(), 100, 100, 400, expected.data(), side, side, size_t(side) * 4, 4,
                                          side < 5 ? platform::kResampleBicubic : platform::kResampleLanczos3));
        Bytes got(size_t(side) * side * 3);
        PLX_GetResizedNewRGBA24(got.data(), side, side);
        EXPECT_EQ(got, rgbOf(expected)) << side;
    }
}

TEST_F(ImageFilesTest, PageWritersMatchTheFlattenedCanvas) {
    // An odd width gives RGB rows of 37 x 3 = 111 bytes, which BMP pads to 112, so a mistake in
    // the row stride would skew the picture.
    const int32_t w = 37, h = 23;
    makePage(w, h);
    const Bytes rgb = flattened(3), rgba = flattened(4);
    const struct {
        const char *extension;
        bool alpha;
        int maxError;
    } cases[] = {{".png", false, 0}, {".bmp", false, 0}, {".jpg", false, 16},
                 {".png", true, 0},  {".tga", true, 0},  {".tif", true, 0}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.extension) + (c.alpha ? " RGB32" : " RGB24"));
        const std::string file = path("page" + std::to_string(n++) + c.extension);
        if (c.alpha)
            PLX_SavePageToFileRGB32(file.c_str(), c.extension, 300);
        else
            PLX_SavePageToFileRGB24(file.c_str(), c.extension, 300);
        // The page writers' results are not looked at; success is judged by reading the file back.
        ASSERT_EQ(PLX_ReadFromFile(file.c_str()), 1);
        ASSERT_EQ(PLX_GetNewRGBAWidth(), w);
        ASSERT_EQ(PLX_GetNewRGBAHeight(), h);
        // Reads give four channels, so the alpha is dropped before comparing with a page saved as
        // RGB24.
        const Bytes back = c.alpha ? newRGBA() : rgbOf(newRGBA());
        EXPECT_LE(maxDifference(back, c.alpha ? rgba : rgb), c.maxError);
        // TGA has no field for the resolution, so there is nothing to read back.
        if (std::strcmp(c.extension, ".tga") != 0) {
            EXPECT_EQ(PLX_GetDPIFromFile(file.c_str()), 300);
        }
    }
    // Other extensions: the file is opened (and so left empty), nothing is written.
    for (const char *extension : {".gif", ".tga", ".xyz"}) {
        const std::string file = path(std::string("other24") + extension);
        PLX_SavePageToFileRGB24(file.c_str(), extension, 72);
        long size = -1;
        EXPECT_TRUE(fileExists(file, &size));
        EXPECT_EQ(size, 0) << extension;
    }
    // The reverse of .tga: the RGB24 page writer takes .bmp, the RGB32 one does not.
    const std::string bmp32 = path("other32.bmp");
    PLX_SavePageToFileRGB32(bmp32.c_str(), ".bmp", 72);
    long size = -1;
    EXPECT_TRUE(fileExists(bmp32, &size));
    EXPECT_EQ(size, 0);
}

// The JPEG page writer keeps full chroma: a one-pixel red/blue checker survives far better than
// with 2 x 2 chroma subsampling.
TEST_F(ImageFilesTest, JpegPageWriterKeepsFullChroma) {
    makeCanvas(32, 32, 1);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            pixel(2, x, y) = (x + y) % 2 ? Pixel64{65280, 0, 0, 65280} : Pixel64{0, 0, 65280, 65280};
    const Bytes rgb = flattened(3);
    const std::string page = path("chroma.jpg");
    PLX_SavePageToFileRGB24(page.c_str(), ".jpg", 72);
    ASSERT_EQ(PLX_ReadFromFile(page.c_str()), 1);
    const double full = meanDifference(rgbOf(newRGBA()), rgb);
    const std::string sub = writeWith("sub.jpg", [&](FILE *f) {
        // Only the quality is set. The comparison relies on the default chroma setting being the
        // subsampled one.
        codec::JpegOptions options;
        options.quality = 97;
        return codec::writeJPEG(f, rgb.data(), 32, 32, options);
    });
    ASSERT_EQ(PLX_ReadFromFile(sub.c_str()), 1);
    const double subsampled = meanDifference(rgbOf(newRGBA()), rgb);
    // The full-chroma error must be under a quarter of the other: an error of 2 passes only if the
    // subsampled one is above 8.
    EXPECT_LT(full * 4, subsampled) << full << " vs " << subsampled;
}

TEST_F(ImageFilesTest, ThumbnailSizesAndWhiteTransparency) {
    EXPECT_EQ(files::thumbnailSize(400, 200, 100).width, 100);
    EXPECT_EQ(files::thumbnailSize(400, 200, 100).height, 50);
    EXPECT_EQ(files::thumbnailSize(200, 400, 100).width, 50);
    EXPECT_EQ(files::thumbnailSize(200, 400, 100).height, 100);
    EXPECT_EQ(files::thumbnailSize(300, 300, 64).width, 64);
    EXPECT_EQ(files::thumbnailSize(3, 7, 100).width, 42);  // trunc(100 / 7 x 3) = 42
    // The longer side takes the requested size and the shorter is truncated, but not below one
    // pixel: 100 / 10000 x 1 = 0.01 would otherwise give 0.
    EXPECT_EQ(files::thumbnailSize(10000, 1, 100).height, 1);

    // The last case shows that a small picture is enlarged, 20 x 10 to 100 x 50; web pictures
    // inside their box keep their size.
    const struct {
        int32_t w, h, size, tw, th;
    } cases[] = {{400, 200, 100, 100, 50}, {200, 400, 100, 50, 100}, {20, 10, 100, 100, 50}};
    for (const auto &c : cases) {
        Bytes rgba(size_t(c.w) * c.h * 4, 0);  // fully transparent black
        const std::string source = path("source.png"), thumb = path("thumb.bmp");
        ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), c.w, c.h, source.c_str(), ".png", 72), 0);
        // The result is 0 here and also for the missing source below, so the output file is what
        // tells the two apart.
        EXPECT_EQ(PLX_MakeThumbnail(source.c_str(), thumb.c_str(), c.size), 0);
        ASSERT_EQ(PLX_ReadFromFile(thumb.c_str()), 1);
        EXPECT_EQ(PLX_GetNewRGBAWidth(), c.tw);
        EXPECT_EQ(PLX_GetNewRGBAHeight(), c.th);
        const Bytes back = newRGBA();
        EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](uint8_t v) { return v == 255; })) << "white";
        EXPECT_EQ(PLX_GetDPIFromFile(thumb.c_str()), 72);
    }
    EXPECT_EQ(PLX_MakeThumbnail(path("missing.png").c_str(), path("t.bmp").c_str(), 100), 0);
    EXPECT_FALSE(fileExists(path("t.bmp")));
}

TEST_F(ImageFilesTest, WebPictureSizes) {
    const struct {
        int32_t w, h, mw, mh, tw, th;
    } cases[] = {
        {800, 600, 400, 400, 400, 300},                                  // wider than the box: width limits
        {600, 800, 400, 400, 300, 400},                                  // taller: height limits
        {300, 200, 400, 400, 300, 200},                                  // already inside: unchanged
        {1000, 100, 500, 500, 500, 50}, {100, 1000, 800, 200, 20, 200},  // mw / mh = 4 > 0.1: height limits
        {640, 480, 640, 480, 640, 480},
    };
    // The picture's shape is compared with the box's to find the limiting side, and the other side
    // follows: 100 x 1000 in 800 x 200 is limited by height, giving 100 x 200 / 1000 = 20 columns.
    for (const auto &c : cases) {
        const files::Size s = files::webPictureSize(c.w, c.h, c.mw, c.mh);
        EXPECT_EQ(s.width, c.tw) << c.w << "x" << c.h << " in " << c.mw << "x" << c.mh;
        EXPECT_EQ(s.height, c.th);
    }
    const Bytes rgb = patternRGB(80, 60);
    const std::string source = path("web.bmp"), web = path("web.jpg");
    ASSERT_NE(PLX_WriteToFileRGB24(rgb.data(), 80, 60, source.c_str(), ".bmp", 72), 0);
    EXPECT_EQ(PLX_MakeWebPic(source.c_str(), web.c_str(), 40, 40), 0);
    ASSERT_EQ(PLX_ReadFromFile(web.c_str()), 1);
    // 80 / 60 is above 40 / 40, so the width limits and the height becomes 60 x 40 / 80 = 30.
    EXPECT_EQ(PLX_GetNewRGBAWidth(), 40);
    EXPECT_EQ(PLX_GetNewRGBAHeight(), 30);
    EXPECT_EQ(PLX_GetDPIFromFile(web.c_str()), 72);
}

}  // namespace
