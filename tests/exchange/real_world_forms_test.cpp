// Forms that real-world files use and the engine's own writers never make, each as a small fixture
// read through PLX_ReadFromFile: grey-plus-alpha TGA (types 3 and 11 at 16 bits a pixel, raw and
// run-length, both origins), 16-colour PCX (four 1-bit planes, or 4-bit pixels, with the header
// palette) and TIFF of 32-bit unsigned grey samples (read like a 16-bit grey of their high halves).
#include <tiffio.h>

#include "file_fixture.h"
#include "platform/codecs/codec_bytes.h"

namespace {
using codec::putLE16;

class RealWorldFormsTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        makeCanvas(16, 16);
    }
    // The picture PLX_ReadFromFile delivers from these bytes (empty when it refuses them).
    Bytes read(const std::string &name, const Bytes &file) {
        const std::string p = path(name);
        writeFileBytes(p, file);
        if (PLX_ReadFromFile(p.c_str()) != 1) return {};
        width = PLX_GetNewRGBAWidth(), height = PLX_GetNewRGBAHeight();
        return newRGBA();
    }
    int32_t width = 0, height = 0;
};

// ---- TGA: grey plus alpha ------------------------------------------------------------------

// 3 x 2 pixels: grey 10 x (1 + index), alpha 40 x (1 + index), index = row x 3 + column (top row first).
Bytes greyAlphaExpected() {
    Bytes rgba;
    for (int i = 0; i < 6; ++i)
        rgba.insert(rgba.end(),
                    {uint8_t(10 * (i + 1)), uint8_t(10 * (i + 1)), uint8_t(10 * (i + 1)), uint8_t(40 * (i + 1))});
    return rgba;
}

Bytes greyAlphaTga(bool rle, bool topFirst) {
    Bytes t(18, 0);
    t[2] = rle ? 11 : 3;
    putLE16(&t[12], 3), putLE16(&t[14], 2);
    t[16] = 16;
    t[17] = uint8_t(8 | (topFirst ? 0x20 : 0));  // eight alpha bits
    for (int fileRow = 0; fileRow < 2; ++fileRow) {
        const int row = topFirst ? fileRow : 1 - fileRow;
        auto pixel = [&](int column) {
            const int i = row * 3 + column;
            return Bytes{uint8_t(10 * (i + 1)), uint8_t(40 * (i + 1))};
        };
        if (!rle) {
            for (int c = 0; c < 3; ++c)
                for (uint8_t v : pixel(c)) t.push_back(v);
            continue;
        }
        // One raw packet of three pixels a row (runs of equal pixels do not occur in the fixture),
        // except that the last row also tries a run packet of one.
        if (fileRow == 0) {
            t.push_back(2);
            for (int c = 0; c < 3; ++c)
                for (uint8_t v : pixel(c)) t.push_back(v);
        } else {
            t.push_back(1);
            for (int c = 0; c < 2; ++c)
                for (uint8_t v : pixel(c)) t.push_back(v);
            t.push_back(0x80);
            for (uint8_t v : pixel(2)) t.push_back(v);
        }
    }
    return t;
}

TEST_F(RealWorldFormsTest, GreyAlphaTgaInAllFourForms) {
    for (bool rle : {false, true})
        for (bool topFirst : {false, true}) {
            SCOPED_TRACE(std::string(rle ? "type 11" : "type 3") + (topFirst ? ", top-left" : ", bottom-left"));
            EXPECT_EQ(read("grey.tga", greyAlphaTga(rle, topFirst)), greyAlphaExpected());
            EXPECT_EQ(width, 3);
            EXPECT_EQ(height, 2);
        }
}

TEST_F(RealWorldFormsTest, GreyAlphaTgaWithoutAlphaBitsAndZeroAlphaIsOpaque) {
    Bytes t = greyAlphaTga(false, true);
    t[17] = 0x20;  // no alpha bits declared
    for (size_t i = 18 + 1; i < t.size(); i += 2) t[i] = 0;
    Bytes expected = greyAlphaExpected();
    for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
    EXPECT_EQ(read("grey.tga", t), expected);
}

// ---- PCX: 16 colours -------------------------------------------------------------------------

// A 10 x 2 picture whose index at (x, y) is (x + 7y) mod 16, with a header palette of 16 colours.
constexpr int kPcxW = 10, kPcxH = 2;
int pcxIndex(int x, int y) { return (x + 7 * y) % 16; }
uint8_t paletteByte(int index, int channel) { return uint8_t(index * 16 + channel * 5 + 1); }

Bytes pcxHeader(uint8_t bits, uint8_t planes, uint16_t lineBytes) {
    Bytes p(128, 0);
    p[0] = 0x0A, p[1] = 5, p[2] = 1, p[3] = bits;
    putLE16(&p[8], kPcxW - 1), putLE16(&p[10], kPcxH - 1);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) p[16 + 3 * i + c] = paletteByte(i, c);
    p[65] = planes;
    putLE16(&p[66], lineBytes);
    return p;
}

// One encoded byte: values of 0xC0 and above need a run of one.
void pcxByte(Bytes &p, uint8_t v) {
    if ((v & 0xC0) == 0xC0) p.push_back(0xC1);
    p.push_back(v);
}

Bytes pcxExpected() {
    Bytes rgba;
    for (int y = 0; y < kPcxH; ++y)
        for (int x = 0; x < kPcxW; ++x)
            rgba.insert(rgba.end(), {paletteByte(pcxIndex(x, y), 0), paletteByte(pcxIndex(x, y), 1),
                                     paletteByte(pcxIndex(x, y), 2), 255});
    return rgba;
}

TEST_F(RealWorldFormsTest, FourPlanePcxUsesTheHeaderPalette) {
    Bytes p = pcxHeader(1, 4, 2);
    for (int y = 0; y < kPcxH; ++y)
        for (int plane = 0; plane < 4; ++plane) {
            uint8_t bytes[2] = {0, 0};
            for (int x = 0; x < kPcxW; ++x)
                if ((pcxIndex(x, y) >> plane) & 1) bytes[x / 8] |= uint8_t(0x80 >> (x % 8));
            pcxByte(p, bytes[0]), pcxByte(p, bytes[1]);
        }
    EXPECT_EQ(read("planes.pcx", p), pcxExpected());
}

TEST_F(RealWorldFormsTest, FourBitPcxUsesTheHeaderPalette) {
    Bytes p = pcxHeader(4, 1, 6);
    for (int y = 0; y < kPcxH; ++y)
        for (int b = 0; b < 6; ++b) {
            const int left = 2 * b, right = 2 * b + 1;
            const uint8_t hi = left < kPcxW ? uint8_t(pcxIndex(left, y)) : 0,
                          lo = right < kPcxW ? uint8_t(pcxIndex(right, y)) : 0;
            pcxByte(p, uint8_t(hi << 4 | lo));
        }
    EXPECT_EQ(read("nibbles.pcx", p), pcxExpected());
}

// ---- TIFF: 32-bit unsigned grey --------------------------------------------------------------

// A 5 x 3 grey TIFF of `bits` bits a sample (one strip of two rows, then one row).
template <class Sample>
void writeGreyTiff(const std::string &file, uint16_t photometric, const std::vector<Sample> &samples) {
    TIFF *tif = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 5u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 3u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, int(sizeof(Sample) * 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    for (uint32_t y = 0; y < 3; ++y) {
        std::vector<Sample> row(samples.begin() + 5 * y, samples.begin() + 5 * y + 5);
        ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, 0), 0);
    }
    TIFFClose(tif);
}

TEST_F(RealWorldFormsTest, Grey32TiffReadsLikeItsSixteenBitHalves) {
    std::vector<uint32_t> wide(15);
    std::vector<uint16_t> narrow(15);
    for (size_t i = 0; i < wide.size(); ++i) {
        wide[i] = uint32_t(i * 286331153u + 0x00FFFFu * (i % 3));  // 0 .. 0xEEEEEEEE and low bits
        narrow[i] = uint16_t(wide[i] >> 16);
    }
    for (uint16_t photometric : {uint16_t(PHOTOMETRIC_MINISBLACK), uint16_t(PHOTOMETRIC_MINISWHITE)}) {
        SCOPED_TRACE(photometric == PHOTOMETRIC_MINISBLACK ? "black is zero" : "white is zero");
        writeGreyTiff(path("wide.tif"), photometric, wide);
        writeGreyTiff(path("narrow.tif"), photometric, narrow);
        const Bytes fromWide = read("wide.tif", readFileBytes(path("wide.tif")));
        ASSERT_EQ(fromWide.size(), 15u * 4);
        EXPECT_EQ(fromWide, read("narrow.tif", readFileBytes(path("narrow.tif"))));
        for (size_t i = 0; i < 15; ++i) {
            const uint8_t high = uint8_t(wide[i] >> 24);
            const uint8_t grey = photometric == PHOTOMETRIC_MINISBLACK ? high : uint8_t(255 - high);
            EXPECT_EQ(fromWide[4 * i], grey) << "pixel " << i;
            EXPECT_EQ(fromWide[4 * i + 1], grey);
            EXPECT_EQ(fromWide[4 * i + 3], 255);
        }
    }
}
}  // namespace
