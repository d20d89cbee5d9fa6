// PDF documents checked with poppler's tools (test-only): page count and sizes (pdfinfo), image
// encodings and resolution (pdfimages -list), border pixels (pdftoppm); and the rule that added
// pictures are deleted only after a successful make.
#include <sstream>

#include "export_fixture.h"
#include "platform/png16.h"

namespace {
// Runs the picture-to-PDF calls end to end. A test writes small pictures, queues them with
// PLX_I2PDF_AddImage, makes a document from the queue, then looks at the result with poppler or in
// the raw bytes. The queue is held by the library between calls, not by the fixture, so it is
// reset on both sides of a test. A make uses up the queue even when it fails, so pictures have to
// be added again before the next one.
class PdfTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        // Pictures left queued by anything that ran before would become extra pages and be deleted
        // by the next successful make.
        PLX_I2PDF_Reset();
    }
    void TearDown() override {
        // TearDown also runs after an ASSERT has left the test early, so pictures queued by then
        // are dropped here.
        PLX_I2PDF_Reset();
        ExportTest::TearDown();
    }
    std::string pngWithAlpha(const std::string &name, int32_t w, int32_t h) {
        const std::string p = path(name);
        const Bytes rgba = patternRGBA(w, h);
        EXPECT_NE(PLX_WriteToFileRGBA32(rgba.data(), w, h, p.c_str(), ".png", 96), 0);
        return p;
    }
    std::string rgbFile(const std::string &name, const char *extension, int32_t w, int32_t h) {
        const std::string p = path(name);
        const Bytes rgb = patternRGB(w, h);
        EXPECT_NE(PLX_WriteToFileRGB24(rgb.data(), w, h, p.c_str(), extension, 96), 0);
        return p;
    }
    std::string png16(const std::string &name, int32_t w, int32_t h) {
        // Four 16-bit samples a pixel. Widening w first keeps the whole product in size_t.
        std::vector<uint16_t> px(size_t(w) * h * 4);
        // The cast wraps modulo 65536: sample 67 is 65459, sample 68 is 900. The samples therefore
        // use both their high and low bytes.
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint16_t(i * 977);
        // Samples 3, 7, 11 and so on are alpha. They are made fully opaque, and the page test
        // counts on this picture adding no soft mask of its own.
        for (size_t i = 3; i < px.size(); i += 4) px[i] = 65535;
        Bytes png;
        // The stride argument, w x 4, is a row's length in 16-bit samples; in bytes it would be
        // twice that.
        EXPECT_TRUE(platform::encodePng16(px.data(), w, h, size_t(w) * 4, 6, png));
        const std::string p = path(name);
        writeFileBytes(p, png);
        return p;
    }
};

// Splits the table of pdfimages -list into words, so that a test can pick a column by its
// position. Blank lines give no row, and a listing with only its headers gives an empty result.
std::vector<std::vector<std::string>> imageRows(const std::string &listing) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(listing);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (++n > 2) {  // two header lines
            std::istringstream words(line);
            std::vector<std::string> row;
            std::string w;
            while (words >> w) row.push_back(w);
            if (!row.empty()) rows.push_back(row);
        }
    return rows;
}

// The four sources cover an alpha PNG, a JPEG, a 16-bit PNG and a BMP. The checks on files alone
// come before the first one that needs a poppler tool.
TEST_F(PdfTest, OnePagePerPictureAtNinetySixDpiInsideTheBorder) {
    const std::string png = pngWithAlpha("alpha.png", 200, 150);
    const std::string jpg = rgbFile("photo.jpg", ".jpg", 120, 80);
    const std::string deep = png16("deep.png", 64, 48);
    const std::string bmp = rgbFile("plain.bmp", ".bmp", 50, 40);
    // The order of adding is the order of the pages, which the page sizes and image rows below
    // rely on.
    for (const std::string &p : {png, jpg, deep, bmp}) ASSERT_EQ(PLX_I2PDF_AddImage(p.c_str()), 1) << p;
    const std::string pdf = path("doc.pdf");
    ASSERT_EQ(PLX_I2PDF_MakePDF(pdf.c_str()), 1);
    // The pictures are gone once converted; the document stays.
    for (const std::string &p : {png, jpg, deep, bmp}) EXPECT_FALSE(fileExists(p)) << p;
    ASSERT_TRUE(fileExists(pdf));

    REQUIRE_TOOL("pdfinfo");
    const CommandResult info = runCommand("pdfinfo -f 1 -l 4 '" + pdf + "'");
    ASSERT_EQ(info.status, 0) << info.output;
    // pdfinfo pads its labels into columns, so the run of spaces is part of the text to match.
    EXPECT_NE(info.output.find("Pages:           4"), std::string::npos) << info.output;
    // (pixels + 2 x 20) x 72 / 96 points.
    EXPECT_NE(info.output.find("Page    1 size:  180 x 142.5 pts"), std::string::npos) << info.output;
    // The 120 x 80 photograph: (120 + 40) x 0.75 = 120 and (80 + 40) x 0.75 = 90.
    EXPECT_NE(info.output.find("Page    2 size:  120 x 90 pts"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Page    3 size:  78 x 66 pts"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Page    4 size:  67.5 x 60 pts"), std::string::npos) << info.output;

    const CommandResult list = runCommand("pdfimages -list '" + pdf + "'");
    ASSERT_EQ(list.status, 0) << list.output;
    // Five rows are expected from four pictures, because the alpha of the first is listed as an
    // image of its own right after it.
    const auto rows = imageRows(list.output);
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    ASSERT_EQ(rows.size(), 5u) << list.output;
    EXPECT_EQ(rows[0][2], "image");
    EXPECT_EQ(rows[0][3], "200");
    EXPECT_EQ(rows[0][8], "image");  // PNG pixels, Flate
    EXPECT_EQ(rows[1][2], "smask");  // its alpha
    EXPECT_EQ(rows[1][5], "gray");
    EXPECT_EQ(rows[2][8], "jpeg");  // the JPEG passed through
    EXPECT_EQ(rows[2][3], "120");
    EXPECT_EQ(rows[3][3], "64");  // the 16-bit PNG reduced to 8 bits
    EXPECT_EQ(rows[4][3], "50");
    // The soft mask is checked too: it must have the same depth and resolution as the picture it
    // belongs to.
    for (const auto &row : rows) {
        EXPECT_EQ(row[7], "8") << "bits per component";
        EXPECT_EQ(row[12], "96") << "x-ppi";
        EXPECT_EQ(row[13], "96") << "y-ppi";
    }

    REQUIRE_TOOL("pdftoppm");
    const std::string prefix = path("page");
    // At 96 dpi one rendered pixel matches one picture pixel, so the 120 x 90 point page comes out
    // as 160 x 120.
    ASSERT_EQ(runCommand("pdftoppm -r 96 -f 2 -l 2 -png '" + pdf + "' '" + prefix + "'").status, 0);
    const Bytes rendered = readFileBytes(prefix + "-2.png");
    codec::Picture page;
    ASSERT_TRUE(codec::decodePNG(rendered.data(), rendered.size(), page));
    EXPECT_EQ(page.width, 160);
    EXPECT_EQ(page.height, 120);
    // Pixel (5, 5) lies well within the 20-pixel border; a decoded row has 4 bytes a pixel.
    const uint8_t *corner = page.row(5) + 5 * 4;
    EXPECT_EQ(corner[0], 196);
    EXPECT_EQ(corner[1], 196);
    EXPECT_EQ(corner[2], 196);
    // Inside the border the photograph's own colours.
    const Bytes photo = patternRGB(120, 80);
    // Picture pixel (60, 40) is moved by the border to (80, 60) on the page.
    const uint8_t *inside = page.row(20 + 40) + (20 + 60) * 4;
    const uint8_t *expected = &photo[(40 * 120 + 60) * 3];
    // JPEG is lossy, so the colours are compared with a tolerance and not exactly.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(inside[c], expected[c], 12) << c;
}

// The good picture is queued ahead of the bad one, so deleting each source as soon as it is
// converted would be caught here.
TEST_F(PdfTest, FailedMakeDeletesNothing) {
    const std::string good = rgbFile("good.bmp", ".bmp", 30, 20);
    const std::string bad = path("bad.png");
    writeFileBytes(bad, Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    const std::string pdf = path("doc.pdf");
    writeFileBytes(pdf, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(PLX_I2PDF_AddImage(good.c_str()), 1);
    // Adding succeeds although the content is no picture; the bad content only shows when the
    // document is made.
    ASSERT_EQ(PLX_I2PDF_AddImage(bad.c_str()), 1);
    EXPECT_EQ(PLX_I2PDF_MakePDF(pdf.c_str()), 0);
    EXPECT_TRUE(fileExists(good));
    EXPECT_TRUE(fileExists(bad));
    EXPECT_EQ(readFileBytes(pdf), (Bytes{'o', 'l', 'd'}));  // an earlier document stays as it was
    // The make emptied the list: the next one has nothing to convert.
    EXPECT_EQ(PLX_I2PDF_MakePDF(pdf.c_str()), 0);
    EXPECT_TRUE(fileExists(good));
    // An unwritable destination fails as well and deletes nothing.
    ASSERT_EQ(PLX_I2PDF_AddImage(good.c_str()), 1);
    // The parent directory does not exist, so the output cannot be created although the picture
    // itself is good.
    EXPECT_EQ(PLX_I2PDF_MakePDF(path("no/such/dir/doc.pdf").c_str()), 0);
    EXPECT_TRUE(fileExists(good));
    // No stray temporary files beside the target.
    EXPECT_EQ(runCommand("ls '" + path("") + "' | grep -c partial").output, "0\n");
}

// Each picture is made on its own. The failed make empties the queue, so the JPEG in the second
// round is not failing because of the PNG before it.
TEST_F(PdfTest, CutShortPicturesFailTheMake) {
    const std::string png = pngWithAlpha("cut.png", 200, 150);
    const std::string jpg = rgbFile("cut.jpg", ".jpg", 200, 150);
    for (const std::string &p : {png, jpg}) {
        Bytes bytes = readFileBytes(p);
        // Half the bytes keep the start of the file, so it still looks like its format but its
        // pixel data ends early.
        bytes.resize(bytes.size() / 2);
        writeFileBytes(p, bytes);
        ASSERT_EQ(PLX_I2PDF_AddImage(p.c_str()), 1);
        EXPECT_EQ(PLX_I2PDF_MakePDF(path("cut.pdf").c_str()), 0) << p;
        EXPECT_TRUE(fileExists(p)) << p;
        EXPECT_FALSE(fileExists(path("cut.pdf")));
    }
}

// A missing file and a null path are refused at once with 0. After the reset the make has an empty
// queue, so it returns 0, writes no document and leaves the picture alone.
TEST_F(PdfTest, ResetEmptiesTheListAndMissingFilesAreNotAdded) {
    const std::string good = rgbFile("good.bmp", ".bmp", 30, 20);
    EXPECT_EQ(PLX_I2PDF_AddImage(path("missing.png").c_str()), 0);
    EXPECT_EQ(PLX_I2PDF_AddImage(nullptr), 0);
    EXPECT_EQ(PLX_I2PDF_AddImage(good.c_str()), 1);
    EXPECT_EQ(PLX_I2PDF_Reset(), 1);
    EXPECT_EQ(PLX_I2PDF_MakePDF(path("doc.pdf").c_str()), 0);
    EXPECT_TRUE(fileExists(good));
    EXPECT_FALSE(fileExists(path("doc.pdf")));
}

TEST_F(PdfTest, DocumentAddedAsAPictureIsNotDeleted) {
    const std::string picture = rgbFile("same.bmp", ".bmp", 30, 20);
    ASSERT_EQ(PLX_I2PDF_AddImage(picture.c_str()), 1);
    // Source and target are the same path. Deleting the sources after the make has to leave this
    // one out, or the new document would be lost.
    ASSERT_EQ(PLX_I2PDF_MakePDF(picture.c_str()), 1);  // the document replaces the picture
    long size = 0;
    ASSERT_TRUE(fileExists(picture, &size));
    const Bytes head = readFileBytes(picture);
    // Stops the test on a short file, since the next line reads five bytes.
    ASSERT_GT(head.size(), 5u);
    EXPECT_EQ(std::string(head.begin(), head.begin() + 5), "%PDF-");
}

TEST_F(PdfTest, SlideShowIsFullScreenWithTransitions) {
    const std::string a = rgbFile("a.bmp", ".bmp", 40, 30), b = rgbFile("b.bmp", ".bmp", 40, 30);
    PLX_I2PDF_AddImage(a.c_str());
    PLX_I2PDF_AddImage(b.c_str());
    const std::string pdf = path("show.pdf");
    ASSERT_EQ(PLX_I2PDF_MakePDFSlideshow(pdf.c_str()), 1);
    // The checks search the raw file for dictionary text, so they need these dictionaries to be
    // written uncompressed.
    const Bytes bytes = readFileBytes(pdf);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("/FullScreen"), std::string::npos);
    size_t transitions = 0;
    // Restarting one past the last match counts each occurrence once and lets the loop end.
    for (size_t at = text.find("/Type /Trans"); at != std::string::npos; at = text.find("/Type /Trans", at + 1))
        ++transitions;
    // One transition for each of the two pages.
    EXPECT_EQ(transitions, 2u);
    // In a PDF page, /Dur is the number of seconds it is shown before the viewer moves on.
    EXPECT_NE(text.find("/Dur 4"), std::string::npos);
    // A slide show deletes its sources after success, just as a plain document does.
    EXPECT_FALSE(fileExists(a));
    REQUIRE_TOOL("pdfinfo");
    EXPECT_NE(runCommand("pdfinfo '" + pdf + "'").output.find("Pages:           2"), std::string::npos);
}
}  // namespace
