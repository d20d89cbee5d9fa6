// Files whose numbers overflow the engine's coordinates: metafile bitmap records placed far outside
// the 32-bit device space the picture maps to, and header sizes that do not fit an int32. Each
// reader refuses them or draws nothing of them; none writes outside its picture.
#include <algorithm>

#include "file_fixture.h"
#include "platform/codecs/codec_bytes.h"

namespace {
using codec::putLE16;
using codec::putLE32;

// A 252-byte EMF: header with bounds (b0..b3), one StretchDIBits record of a 1 x 1 24-bit bitmap
// placed at (xDest, yDest, cxDest, cyDest) from (xSrc, ySrc, cxSrc, 1), and the end record.
Bytes stretchEmf(int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest, int32_t xSrc, int32_t ySrc,
                 int32_t cxSrc, const int32_t bounds[4]) {
    Bytes f(108, 0);
    putLE32(&f[0], 1), putLE32(&f[4], 108);
    for (int i = 0; i < 4; ++i) putLE32(&f[8 + 4 * i], uint32_t(bounds[i]));
    putLE32(&f[32], 100), putLE32(&f[36], 100);
    putLE32(&f[40], 0x464D4520), putLE32(&f[44], 0x10000), putLE32(&f[48], 252), putLE32(&f[52], 3);
    putLE16(&f[56], 1);
    putLE32(&f[72], 64), putLE32(&f[76], 48), putLE32(&f[80], 17), putLE32(&f[84], 13);
    Bytes r(124, 0);
    putLE32(&r[0], 81), putLE32(&r[4], 124);
    const int32_t fields[6] = {xDest, yDest, xSrc, ySrc, cxSrc, 1};
    for (int i = 0; i < 6; ++i) putLE32(&r[24 + 4 * i], uint32_t(fields[i]));
    putLE32(&r[48], 80), putLE32(&r[52], 40), putLE32(&r[56], 120), putLE32(&r[60], 4);
    putLE32(&r[68], 0x00CC0020);
    putLE32(&r[72], uint32_t(cxDest)), putLE32(&r[76], uint32_t(cyDest));
    putLE32(&r[80], 40), putLE32(&r[84], 1), putLE32(&r[88], 1), putLE16(&r[92], 1), putLE16(&r[94], 24);
    putLE32(&r[100], 4);
    r[120] = 0x10, r[121] = 0x20, r[122] = 0xF0;
    f.insert(f.end(), r.begin(), r.end());
    Bytes end(20, 0);
    putLE32(&end[0], 14), putLE32(&end[4], 20), putLE32(&end[12], 16), putLE32(&end[16], 20);
    f.insert(f.end(), end.begin(), end.end());
    return f;
}

class HostileHeadersTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        makeCanvas(64, 48);
        PLX_SetColor(40, 90, 200);
    }
    std::string save(const std::string &name, const Bytes &bytes) {
        const std::string p = path(name);
        writeFileBytes(p, bytes);
        return p;
    }
};

const int32_t kPointBounds[4] = {0, 0, 0, 0};  // one device unit: 64 x 48 pixels a unit
const int32_t kFarBounds[4] = {-0x7FFFFFF0, 0, -0x7FFFFFF0 + 63, 47};

struct FarRecord {
    const char *what;
    Bytes file;
};

std::vector<FarRecord> farRecords() {
    return {
        // Left edge 2^31 pixels to the right: cast to int32 it became INT_MIN, and with a source
        // offset that maps those columns onto the bitmap the row loop wrote 6 GB before the picture.
        {"left edge past int32", stretchEmf(1 << 25, 0, 1, 1, 67108863, 0, 1, kPointBounds)},
        {"right edge below int32", stretchEmf(-(1 << 25), 0, -1, 1, 0, 0, 1, kPointBounds)},
        // The origin subtraction overflowed int32.
        {"origin overflow", stretchEmf(0x7FFFFFF0, 0, 16, 1, 0, 0, 1, kFarBounds)},
        {"mirrored source far away", stretchEmf(1 << 25, 1 << 25, 1, 1, -67108863, 0, -1, kPointBounds)},
    };
}

TEST_F(HostileHeadersTest, FarMetafileRecordsDrawNothing) {
    for (const FarRecord &r : farRecords()) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(r.file.size(), 252u);
        const std::string p = save("far.emf", r.file);
        ASSERT_EQ(PLX_ReadFromFile(p.c_str()), 1);
        ASSERT_EQ(PLX_GetNewRGBAWidth(), 64);
        ASSERT_EQ(PLX_GetNewRGBAHeight(), 48);
        const Bytes picture = newRGBA();
        for (size_t i = 0; i < picture.size(); i += 4)
            ASSERT_TRUE(picture[i] == 40 && picture[i + 1] == 90 && picture[i + 2] == 200 && picture[i + 3] == 255)
                << "pixel " << i / 4;
        Bytes fixed(64 * 48 * 3, 0);
        EXPECT_EQ(PLX_ReadFromFileRGB24(fixed.data(), 64, 48, p.c_str()), 1);
        EXPECT_EQ(fixed[0], 40);
        // The tip and grit routes read the same way.
        PLX_SetSize(16);
        PLX_UnloadBrushShape();
        PLX_SetBrushShape(p.c_str(), 0);
        PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, p.c_str(), "", 0);
    }
}

TEST_F(HostileHeadersTest, MetafileRecordAtTheEdgeStillDraws) {
    // The same arithmetic, in range: a record one unit wide covering the whole 64 x 48 picture.
    const std::string p = save("near.emf", stretchEmf(0, 0, 1, 1, 0, 0, 1, kPointBounds));
    ASSERT_EQ(PLX_ReadFromFile(p.c_str()), 1);
    const Bytes picture = newRGBA();
    EXPECT_EQ((Bytes{picture[0], picture[1], picture[2]}), (Bytes{0xF0, 0x20, 0x10}));
    EXPECT_EQ((Bytes{picture.end()[-4], picture.end()[-3], picture.end()[-2]}), (Bytes{0xF0, 0x20, 0x10}));
}

Bytes bmpHeaderOnly(uint32_t width, uint32_t height) {
    Bytes b(54 + 16, 0);
    b[0] = 'B', b[1] = 'M';
    putLE32(&b[2], uint32_t(b.size())), putLE32(&b[10], 54), putLE32(&b[14], 40);
    putLE32(&b[18], width), putLE32(&b[22], height);
    putLE16(&b[26], 1), putLE16(&b[28], 24);
    putLE32(&b[38], 3780);
    return b;
}

TEST_F(HostileHeadersTest, HeaderSizesOutsideInt32AreRefused) {
    // Height 0x80000000 has no magnitude as an int32; negating it was undefined.
    codec::HeaderInfo info;
    const Bytes intMin = bmpHeaderOnly(1, 0x80000000u);
    EXPECT_FALSE(codec::readHeaderBMP(intMin.data(), intMin.size(), info));
    const std::string p = save("tall.bmp", intMin);
    EXPECT_EQ(PLX_GetDPIFromFile(p.c_str()), 72);
    EXPECT_EQ(PLX_GetWidthFromPNG(p.c_str()), 0);
    EXPECT_EQ(PLX_ReadFromFile(p.c_str()), 0);
    // A top-down bitmap still reports its height as a positive number.
    const Bytes topDown = bmpHeaderOnly(3, uint32_t(-7));
    ASSERT_TRUE(codec::readHeaderBMP(topDown.data(), topDown.size(), info));
    EXPECT_EQ(info.height, 7);
    EXPECT_EQ(PLX_GetDPIFromFile(save("down.bmp", topDown).c_str()), 96);

    // A PNG header claiming 2^31 or more columns is not a PNG header: the size queries give 0, not
    // a negative number.
    Bytes png = readFileBytes(writeWith("small.png", [](FILE *f) {
        const Bytes rgb = patternRGB(4, 3);
        codec::PngOptions o;
        o.channels = 3;
        return codec::writePNG(f, rgb.data(), 4, 3, o);
    }));
    ASSERT_GT(png.size(), 33u);
    const std::string good = save("good.png", png);
    EXPECT_EQ(PLX_GetWidthFromPNG(good.c_str()), 4);
    EXPECT_EQ(PLX_GetHeightFromPNG(good.c_str()), 3);
    for (uint32_t side : {0x80000000u, 0xB6000000u, 0xFFFFFFFFu}) {
        Bytes wide = png;
        codec::putBE32(&wide[16], side);
        Bytes tall = png;
        codec::putBE32(&tall[20], side);
        EXPECT_EQ(PLX_GetWidthFromPNG(save("wide.png", wide).c_str()), 0) << side;
        EXPECT_EQ(PLX_GetHeightFromPNG(save("tall.png", tall).c_str()), 0) << side;
        EXPECT_EQ(PLX_GetDPIFromFile(save("tall.png", tall).c_str()), 72);
    }
}
}  // namespace
