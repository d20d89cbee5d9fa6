// The colour-line and grey-line run-length codecs.
#include <array>

#include "core/pixel_transfer.h"
#include "transfer_fixture.h"

namespace {

// Records of a colour-line stream as (length, r, g, b, a).
std::vector<std::array<int, 5>> colorRecords(const std::vector<uint8_t> &data, size_t bytes) {
    std::vector<std::array<int, 5>> records;
    // Only the bytes the encoder reported are split, because the buffers are larger than the
    // stream. A tail shorter than five bytes is not read.
    for (size_t i = 0; i + 5 <= bytes; i += 5) records.push_back({data[i], data[i + 1], data[i + 2], data[i + 3], data[i + 4]});
    return records;
}

std::vector<Pixel64> runsOf(const std::vector<std::pair<int32_t, Pixel64>> &runs) {
    std::vector<Pixel64> pixels;
    for (const auto &[length, value] : runs) pixels.insert(pixels.end(), size_t(length), value);
    return pixels;
}

// Low bytes are not stored: they come back as 0.
Pixel64 highBytesOnly(Pixel64 p) { return {uint16_t(p.r & 0xFF00), uint16_t(p.g & 0xFF00), uint16_t(p.b & 0xFF00), uint16_t(p.a & 0xFF00)}; }

}  // namespace

TEST(ColorLineRLE, RunLengthsSplitAt255) {
    // a and b have equal high bytes and different low ones. The encoder must compare what it
    // stores, so neighbouring a and b pixels join into one run.
    const Pixel64 a = {0x10FF, 0x2001, 0x3000, 0xFFFF}, b = {0x1000, 0x2000, 0x3000, 0xFF00};
    struct Case {
        std::vector<std::pair<int32_t, Pixel64>> runs;
        std::vector<std::array<int, 5>> records;
    };
    // The length is one byte, so a run holds at most 255 pixels: 256 splits into 255 + 1 and 300
    // into 255 + 45. At 510 there must be exactly two records, with no empty third one.
    const Case cases[] = {
        {{{1, a}}, {{1, 0x10, 0x20, 0x30, 0xFF}}},
        {{{255, a}}, {{255, 0x10, 0x20, 0x30, 0xFF}}},
        {{{256, a}}, {{255, 0x10, 0x20, 0x30, 0xFF}, {1, 0x10, 0x20, 0x30, 0xFF}}},
        {{{300, a}}, {{255, 0x10, 0x20, 0x30, 0xFF}, {45, 0x10, 0x20, 0x30, 0xFF}}},
        {{{510, a}}, {{255, 0x10, 0x20, 0x30, 0xFF}, {255, 0x10, 0x20, 0x30, 0xFF}}},
        {{{511, a}}, {{255, 0x10, 0x20, 0x30, 0xFF}, {255, 0x10, 0x20, 0x30, 0xFF}, {1, 0x10, 0x20, 0x30, 0xFF}}},
        // a and b differ only in low bytes: one run.
        {{{2, a}, {3, b}}, {{5, 0x10, 0x20, 0x30, 0xFF}}},
        {{{1, a}, {1, {0, 0, 0, 0}}, {1, a}},
         {{1, 0x10, 0x20, 0x30, 0xFF}, {1, 0, 0, 0, 0}, {1, 0x10, 0x20, 0x30, 0xFF}}},
        {{{255, a}, {1, {0, 0, 0, 0}}}, {{255, 0x10, 0x20, 0x30, 0xFF}, {1, 0, 0, 0, 0}}},
    };
    for (const Case &c : cases) {
        const std::vector<Pixel64> pixels = runsOf(c.runs);
        // Five bytes per pixel is the worst case. The extra record of 0xEE shows whether the
        // encoder writes beyond the size it returns.
        std::vector<uint8_t> out(pixels.size() * 5 + 5, 0xEE);
        const size_t bytes = encodeColorLineRLE(pixels.data(), int32_t(pixels.size()), out.data());
        EXPECT_EQ(bytes, c.records.size() * 5);
        EXPECT_EQ(colorRecords(out, bytes), c.records) << pixels.size() << " pixels";
        EXPECT_EQ(out[bytes], 0xEE);

        // The row starts with ones, which no decoded channel can equal because low bytes come back
        // as 0. A pixel the decoder skipped would therefore show.
        std::vector<Pixel64> decoded(pixels.size(), Pixel64{1, 1, 1, 1});
        EXPECT_EQ(decodeColorLineRLE(out.data(), bytes, decoded.data(), int32_t(decoded.size())), bytes);
        for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(decoded[i], highBytesOnly(pixels[i])) << i;
    }
}

TEST(ColorLineRLE, EveryPixelDifferentGivesFiveBytesEach) {
    std::vector<Pixel64> pixels(100);
    // i stays below 100, so i << 8 gives each pixel its own high byte and no two pixels share a
    // run.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = {uint16_t(i << 8), 0, 0, 65280};
    std::vector<uint8_t> out(500);
    EXPECT_EQ(encodeColorLineRLE(pixels.data(), 100, out.data()), 500u);
    EXPECT_EQ(encodeColorLineRLE(pixels.data(), 0, out.data()), 0u);
}

TEST(ColorLineRLE, DecodingCutsARunAtTheRowEndAndStopsAtDamage) {
    const uint8_t data[] = {3, 1, 2, 3, 4, 200, 5, 6, 7, 8, 9, 9, 9, 9, 9};
    std::vector<Pixel64> row(5, Pixel64{1, 1, 1, 1});
    // The first record fills 3 pixels and the second asks for 200, of which 2 fit. The cut record
    // counts as fully consumed, so the result is 10 bytes, and the third record is not reached.
    EXPECT_EQ(decodeColorLineRLE(data, sizeof data, row.data(), 5), 10u);
    EXPECT_EQ(row[2], (Pixel64{256, 512, 768, 1024}));
    EXPECT_EQ(row[3], (Pixel64{5 << 8, 6 << 8, 7 << 8, 8 << 8}));
    EXPECT_EQ(row[4], (Pixel64{5 << 8, 6 << 8, 7 << 8, 8 << 8}));

    // A zero-length record ends the line; the pixels after it are left alone.
    const uint8_t damaged[] = {1, 1, 2, 3, 4, 0, 9, 9, 9, 9, 1, 5, 5, 5, 5};
    std::vector<Pixel64> other(3, Pixel64{1, 1, 1, 1});
    // The zero-length record itself is not counted: 5 bytes consumed, not 10.
    EXPECT_EQ(decodeColorLineRLE(damaged, sizeof damaged, other.data(), 3), 5u);
    EXPECT_EQ(other[0], (Pixel64{256, 512, 768, 1024}));
    EXPECT_EQ(other[1], (Pixel64{1, 1, 1, 1}));

    // Data that ends early (also in the middle of a record) leaves the rest of the row.
    std::vector<Pixel64> shortRow(4, Pixel64{1, 1, 1, 1});
    // Eight bytes hold one whole record and three bytes of the next. The partial one is neither
    // applied nor counted.
    EXPECT_EQ(decodeColorLineRLE(data, 8, shortRow.data(), 4), 5u);
    EXPECT_EQ(shortRow[3], (Pixel64{1, 1, 1, 1}));
}

TEST(GreyLineRLE, EncodesHighBytesInTwoByteRecords) {
    // 300 equal values followed by a different one give runs of 255, 45 and 1, so 3 records x 2
    // bytes = 6.
    std::vector<uint16_t> values(300, 0x80FF);
    values.push_back(0x0100);
    std::vector<uint8_t> out(values.size() * 2);
    const size_t bytes = encodeGreyLineRLE(values.data(), int32_t(values.size()), out.data());
    ASSERT_EQ(bytes, 6u);
    const uint8_t expected[] = {255, 0x80, 45, 0x80, 1, 0x01};
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 6, expected));

    std::vector<uint16_t> decoded(values.size(), 7);
    EXPECT_EQ(decodeGreyLineRLE(out.data(), bytes, decoded.data(), int32_t(decoded.size())), 6u);
    EXPECT_EQ(decoded[0], 0x8000);
    EXPECT_EQ(decoded[299], 0x8000);
    EXPECT_EQ(decoded[300], 0x0100);

    const uint16_t one = 0xFFFF;
    EXPECT_EQ(encodeGreyLineRLE(&one, 1, out.data()), 2u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0xFF);
}

TEST(GreyLineRLE, DecodingCutsAtTheRowEnd) {
    const uint8_t data[] = {255, 0x12};
    uint16_t row[3] = {0, 0, 0};
    // The decoder is told the row has 2 values although the array has 3; the last one shows
    // whether the run of 255 stops in time.
    EXPECT_EQ(decodeGreyLineRLE(data, 2, row, 2), 2u);
    EXPECT_EQ(row[1], 0x1200);
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(decodeGreyLineRLE(nullptr, 2, row, 2), 0u);
}

TEST_F(TransferTest, LayerLinesRoundTripThroughTheExports) {
    makeCanvas(600, 3, 2);
    // The first 300 pixels are equal and make two records, 255 + 45. After that red is the low
    // byte of x, which differs between neighbours even where it wraps from 255 to 0, so each of
    // those 300 pixels needs its own record.
    for (int32_t x = 0; x < 600; ++x) pixel(2, x, 1) = x < 300 ? Pixel64{0x12FF, 0x3400, 0x5600, 0xFF00} : Pixel64{uint16_t(x << 8), 0, 0, 0};
    std::vector<uint8_t> line(600 * 5);
    const int32_t bytes = PLX_GetRGBA32LayerLineRLE(line.data(), 2, 1);
    EXPECT_EQ(bytes, 5 * (2 + 300));
    EXPECT_EQ(line[0], 255);
    EXPECT_EQ(line[5], 45);
    // Byte 6 is the red of the second record; it holds 0x12, the high byte of 0x12FF.
    EXPECT_EQ(line[6], 0x12);

    // The arguments are the slot, then the row: the line read from row 1 of slot 2 is written to
    // row 2 of slot 3, and row 1 there must stay empty.
    PLX_PutRGBA32LayerLineRLE(line.data(), 3, 2);
    for (int32_t x = 0; x < 600; ++x) ASSERT_EQ(pixel(3, x, 2), highBytesOnly(pixel(2, x, 1))) << x;
    EXPECT_EQ(pixel(3, 0, 1), (Pixel64{0, 0, 0, 0}));
}

TEST_F(TransferTest, OnePixelRowsGiveOneRecord) {
    makeCanvas(1, 2);
    pixel(2, 0, 1) = {0xAB00, 0xCD00, 0xEF00, 0x0100};
    uint8_t line[5] = {};
    EXPECT_EQ(PLX_GetRGBA32LayerLineRLE(line, 2, 1), 5);
    const uint8_t expected[5] = {1, 0xAB, 0xCD, 0xEF, 0x01};
    EXPECT_TRUE(std::equal(line, line + 5, expected));
    PLX_PutRGBA32LayerLineRLE(line, 2, 0);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{0xAB00, 0xCD00, 0xEF00, 0x0100}));
}

TEST_F(TransferTest, LayerLinesOutsideTheSlotOrWithoutABufferDoNothing) {
    makeCanvas(4, 2);
    std::vector<uint8_t> line(4 * 5, 0xEE);
    EXPECT_EQ(PLX_GetRGBA32LayerLineRLE(line.data(), 2, -1), 0);
    // Row 2 is the first one past a slot 2 high. The calls after it name slots without a layer,
    // and then pass no buffer.
    EXPECT_EQ(PLX_GetRGBA32LayerLineRLE(line.data(), 2, 2), 0);
    EXPECT_EQ(PLX_GetRGBA32LayerLineRLE(line.data(), 9, 0), 0);
    EXPECT_EQ(PLX_GetRGBA32LayerLineRLE(line.data(), 300, 0), 0);
    EXPECT_EQ(PLX_GetRGBA32LayerLineRLE(nullptr, 2, 0), 0);
    EXPECT_EQ(line[0], 0xEE);
    // This record would fill a whole 4-pixel row, so when nothing is written the cause is the row,
    // slot or buffer argument and not the data.
    const uint8_t record[5] = {4, 1, 2, 3, 4};
    PLX_PutRGBA32LayerLineRLE(record, 2, 2);
    PLX_PutRGBA32LayerLineRLE(record, 2, -1);
    PLX_PutRGBA32LayerLineRLE(nullptr, 2, 0);
    PLX_PutRGBA32LayerLineRLE(record, -5, 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(pixel(2, x, y), (Pixel64{0, 0, 0, 0}));
}
