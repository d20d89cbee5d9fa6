// Single-pixel queries of layers, the back buffer, the history and the flattened canvas.
#include "core/pixel_transfer.h"
#include "transfer_fixture.h"

namespace {
// White with alpha 0, the answer for a position outside the canvas. It differs from 0, which the
// queries give when there are no pixels to read.
constexpr int32_t kOutside = 0x00FFFFFF;
// Packed values with the top bit set do not fit a positive int32_t, so they are written unsigned
// and compared as the same bit pattern.
int32_t bits(uint32_t v) { return int32_t(v); }
}  // namespace

// A 3 x 2 canvas with layers in slots 2 and 3. Slot 3 is current, so queries that name no slot
// read it. Its pixel (0, 0) has non-zero low bytes to tell 16-bit answers from packed 8-bit ones.
class QueryTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        makeCanvas(3, 2, 2);
        pixel(3, 0, 0) = {0x11AA, 0x22BB, 0x33CC, 0x44DD};
        pixel(3, 2, 1) = {0xA100, 0xB200, 0xC300, 0xFF00};
        pixel(2, 1, 0) = {0x0100, 0x0200, 0x0300, 0x0400};
    }
};

TEST_F(QueryTest, ChannelsOfTheCurrentLayerAreSixteenBit) {
    EXPECT_EQ(PLX_GetRed64(0, 0), 0x11AA);
    EXPECT_EQ(PLX_GetGreen64(0, 0), 0x22BB);
    EXPECT_EQ(PLX_GetBlue64(0, 0), 0x33CC);
    EXPECT_EQ(PLX_GetAlpha64(0, 0), 0x44DD);
    // These are the first positions outside on the left, top, right and bottom.
    for (const auto &[x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}}) {
        EXPECT_EQ(PLX_GetRed64(x, y), 0);
        EXPECT_EQ(PLX_GetAlpha64(x, y), 0);
    }
    // Deleting the current layer leaves the channel queries with nothing to read, and they answer
    // 0.
    PLX_DeleteLayer(3);
    EXPECT_EQ(PLX_GetRed64(0, 0), 0);
}

TEST_F(QueryTest, RGBAAtPacksHighBytesAndClampsIntoTheCanvas) {
    // Red goes into the top byte and alpha into the lowest, each from the channel's high byte:
    // 0x11AA gives 0x11.
    EXPECT_EQ(PLX_GetRGBAAtSurface(0, 0), 0x112233 << 8 | 0x44);
    EXPECT_EQ(PLX_GetRGBAAtSurface(2, 1), bits(0xA1B2C3FF));
    // Positions outside move to the nearest canvas pixel: (-5, -5) reads (0, 0) and (50, 50) reads
    // (2, 1).
    EXPECT_EQ(PLX_GetRGBAAtSurface(-5, -5), 0x11223344);
    EXPECT_EQ(PLX_GetRGBAAtSurface(50, 50), bits(0xA1B2C3FF));
    EXPECT_EQ(PLX_GetRGBAAtLayer(1, 0, 2), 0x01020304);
    // Slot 1 holds the opaque white background, while slot 7 is empty and gives 0.
    EXPECT_EQ(PLX_GetRGBAAtLayer(1, 0, 1), bits(0xFFFFFFFF));
    EXPECT_EQ(PLX_GetRGBAAtLayer(1, 0, 7), 0);
    EXPECT_EQ(PLX_GetRGBAAt(9, -9, slot(3).pixels.get()), 0);  // (2, 0)
    EXPECT_EQ(PLX_GetRGBAAt(0, 0, nullptr), 0);
    // This query reads slot 0, which makeCanvas leaves empty. Once slot 0 is created, its pixels
    // are returned.
    EXPECT_EQ(PLX_GetRGBAAtTrace(0, 0), 0);
    ASSERT_EQ(PLX_CreateLayer(0, 3, 2), 1);
    pixel(0, 2, 1) = {0x0500, 0x0600, 0x0700, 0x0800};
    EXPECT_EQ(PLX_GetRGBAAtTrace(2, 1), 0x05060708);
}

// Unlike the RGBA queries these do not clamp: a position outside gives kOutside and not the
// nearest pixel.
TEST_F(QueryTest, ColorAtPacksAlphaFirstAndIsWhiteOutside) {
    EXPECT_EQ(PLX_GetColorAtSurface(0, 0), 0x44112233);
    EXPECT_EQ(PLX_GetColorAtSurface(2, 1), bits(0xFFA1B2C3));
    for (const auto &[x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}})
        EXPECT_EQ(PLX_GetColorAtSurface(x, y), kOutside);
    EXPECT_EQ(PLX_GetColorAtLayer(1, 0, 2), 0x04010203);
    EXPECT_EQ(PLX_GetColorAtLayer(1, 0, 7), 0);
    EXPECT_EQ(PLX_GetColorAt(2, 1, slot(3).pixels.get()), bits(0xFFA1B2C3));
    EXPECT_EQ(PLX_GetColorAt(5, 1, slot(3).pixels.get()), kOutside);
    EXPECT_EQ(PLX_GetColorAt(0, 0, nullptr), 0);
    EXPECT_EQ(PLX_GetColorAtTrace(0, 0), 0);
    // Without a paint layer the answer is 0, even for a valid position. Once it exists, positions
    // outside give kOutside.
    EXPECT_EQ(PLX_GetColorAtPaintLayer(0, 0), 0);
    PLX_CreatePaintLayer(100, 100, "Normal");
    layerTable().paintLayer.row(1)[1] = {0x0100, 0x0200, 0x0300, 0x0400};
    EXPECT_EQ(PLX_GetColorAtPaintLayer(1, 1), 0x04010203);
    EXPECT_EQ(PLX_GetColorAtPaintLayer(3, 1), kOutside);
}

TEST_F(QueryTest, UnderLayerReadsTheUndoBackBuffer) {
    HeapArray<uint16_t> &back = undoStore().undoBackPixels;
    ASSERT_TRUE(back);
    // The back buffer is a flat array of 16-bit values, four per pixel, in rows of the canvas
    // width. Index 3 + 1 is therefore pixel (1, 1).
    Pixel64 *pixels = reinterpret_cast<Pixel64 *>(back.get());
    pixels[3 + 1] = {0x0900, 0x0A00, 0x0B00, 0x0C00};  // (1, 1)
    EXPECT_EQ(PLX_GetColorAtUnderLayer(1, 1), 0x0C090A0B);
    EXPECT_EQ(PLX_GetRGBAAtUnderLayer(1, 1), 0x090A0B0C);
    EXPECT_EQ(PLX_GetRGBAAtUnderLayer(9, 9), PLX_GetRGBAAtUnderLayer(2, 1));
    back.reset();
    EXPECT_EQ(PLX_GetColorAtUnderLayer(1, 1), 0);
    EXPECT_EQ(PLX_GetRGBAAtUnderLayer(1, 1), 0);
}

TEST_F(QueryTest, HistoryReadsTheNewestRecordInsideItsRectangle) {
    EXPECT_EQ(PLX_GetColorAtHistory(1, 1), 0);  // no history
    UndoStore &undo = undoStore();
    UndoEntry &entry = undo.entries[0];
    // A 2 x 1 record of canvas pixels (1, 1) and (2, 1).
    entry.left = 1;
    entry.top = 1;
    // Right and bottom are inclusive: columns 1 to 2 and row 1 make two pixels, which is why 2 * 4
    // values are allocated.
    entry.right = 2;
    entry.bottom = 1;
    entry.layer = 3;
    entry.pixels = allocateArray<uint16_t>(2 * 4);
    Pixel64 *record = reinterpret_cast<Pixel64 *>(entry.pixels.get());
    record[0] = {0x0100, 0x0200, 0x0300, 0x0400};
    record[1] = {0xA000, 0xB000, 0xC000, 0xD000};
    // One undo level and no redo make entries[0] the newest record.
    undo.undoLevels = 1;
    undo.redoCount = 0;
    ASSERT_EQ(PLX_CanUndo(), 1);
    EXPECT_EQ(PLX_GetColorAtHistory(1, 1), 0x04010203);
    EXPECT_EQ(PLX_GetColorAtHistory(2, 1), bits(0xD0A0B0C0));
    // There are two kinds of miss: a canvas pixel outside the record gives 0, a position outside
    // the canvas gives kOutside.
    EXPECT_EQ(PLX_GetColorAtHistory(0, 1), 0);  // canvas pixel the record does not hold
    EXPECT_EQ(PLX_GetColorAtHistory(1, 0), 0);
    EXPECT_EQ(PLX_GetColorAtHistory(3, 1), kOutside);
    EXPECT_EQ(PLX_GetColorAtHistory(-1, 1), kOutside);
    EXPECT_NE(newestHistoryPixel(2, 1), nullptr);
    EXPECT_EQ(newestHistoryPixel(3, 1), nullptr);

    // A record holding only a mask copy gives nothing.
    entry.pixels.reset();
    entry.mask = allocateArray<uint16_t>(2);
    EXPECT_EQ(PLX_GetColorAtHistory(1, 1), 0);
    // The history is set back to empty before the record is released, so the store no longer
    // counts an entry whose arrays are gone.
    undo.undoLevels = 0;
    entry.release();
}

TEST_F(QueryTest, MergedIsWhiteOutsideTheCanvasAndZeroWithoutMemory) {
    EXPECT_EQ(PLX_GetColorAtMerged(-1, 0), kOutside);
    EXPECT_EQ(PLX_GetColorAtMerged(3, 0), kOutside);
    PLX_SetLastError("");
    // Only requests of exactly 8 bytes fail, the size of one pixel with four 16-bit channels. The
    // query then answers 0 and leaves the last error text empty.
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == 8; });
    EXPECT_EQ(PLX_GetColorAtMerged(1, 1), 0);
    setAllocationFailureHookForTesting(nullptr);
    EXPECT_STREQ(PLX_GetLastError(), "");
}
