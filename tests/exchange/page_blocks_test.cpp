// The page writers composite blocks of canvas rows: pages many blocks high, written top row first
// and bottom row first, and a page large enough for the PNG strip encoder, all read back equal to
// the canvas flattened in one piece.
#include "composite/merge.h"
#include "file_fixture.h"

namespace {

class PageBlocks : public FileTest {
protected:
    // Three layers: an opaque background, a soft layer in Normal and a striped one in Multiply.
    void makePage(int32_t w, int32_t h) {
        makeCanvas(w, h, 2);
        fill(1, Pixel64{65280, 32768, 0, 65280});
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                pixel(2, x, y) = Pixel64{uint16_t(x * 37), uint16_t(y * 91), uint16_t((x ^ y) * 13),
                                         uint16_t(x < w / 2 ? 65280 : 30000 + (y & 255) * 100)};
                pixel(3, x, y) = Pixel64{40000, uint16_t(x * 800), 50000, uint16_t(y % 3 ? 65280 : 0)};
            }
        PLX_SetLayerOptions(3, 1, 0, 70, "Multiply");
    }
    Bytes savedAndRead(const std::string &file, const char *extension, bool alpha) {
        if (alpha)
            PLX_SavePageToFileRGB32(file.c_str(), extension, 150);
        else
            PLX_SavePageToFileRGB24(file.c_str(), extension, 150);
        EXPECT_EQ(PLX_ReadFromFile(file.c_str()), 1);
        EXPECT_EQ(PLX_GetNewRGBAWidth(), canvas().width);
        EXPECT_EQ(PLX_GetNewRGBAHeight(), canvas().height);
        return alpha ? newRGBA() : rgbOf(newRGBA());
    }
};

// 10000 pixels wide: blocks of 104 rows, so 220 rows are three blocks, the last one short.
TEST_F(PageBlocks, PagesOfSeveralBlocksInEitherRowOrder) {
    makePage(10000, 220);
    const Bytes rgb = flattened(3), rgba = flattened(4);
    EXPECT_EQ(savedAndRead(path("page.png"), ".png", false), rgb);
    EXPECT_EQ(savedAndRead(path("page.bmp"), ".bmp", false), rgb);  // bottom row first
    EXPECT_EQ(savedAndRead(path("page32.png"), ".png", true), rgba);
    EXPECT_EQ(savedAndRead(path("page.tga"), ".tga", true), rgba);
}

// 2048 x 2048 is the smallest square the strip encoder takes.
TEST_F(PageBlocks, LargePageThroughTheStripEncoder) {
    makePage(2048, 2048);
    EXPECT_EQ(savedAndRead(path("large.png"), ".png", true), flattened(4));
    EXPECT_EQ(PLX_GetDPIFromFile(path("large.png").c_str()), 150);
}

}  // namespace
