// The strip encoder for large PNG pictures: files that libpng reads back to the same pixels, the
// same bytes on any thread count, strips small enough to split a small picture many times, and the
// refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "canvas_fixture.h"
#include "platform/codecs/codec.h"
#include "platform/codecs/png_strips.h"

using namespace codec;

namespace {

// Smooth fields, flat runs, noise and sharp edges, so that every filter type wins somewhere.
std::vector<uint8_t> mixedPicture(int32_t width, int32_t height, int32_t channels, uint32_t seed) {
    std::vector<uint8_t> p(size_t(width) * size_t(height) * size_t(channels));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t *q = &p[(size_t(y) * width + x) * channels];
            // One generator step per pixel, relying on unsigned wrap-around. The channels take
            // overlapping bits of the same value, from bit 16 + c up.
            seed = seed * 214013u + 2531011u;
            // Blocks of 13 x 7 pixels cycle through the four patterns: (0, 0) is in zone 0, (13,
            // 0) and (0, 7) are in zone 1, and (13, 7) is in zone 2.
            const int32_t zone = (x / 13 + y / 7) % 4;
            for (int32_t c = 0; c < channels; ++c)
                q[c] = zone == 0   ? uint8_t(x * (c + 1) + y)
                       : zone == 1 ? uint8_t(90 + c)
                       : zone == 2 ? uint8_t(seed >> (16 + c))
                                   : uint8_t((x ^ y) * 3 + c * 40);
        }
    return p;
}

// An in-memory file to encode into. There is no destructor, so each object needs one close(),
// after which its data pointer is no longer valid.
struct Memory {
    char *data = nullptr;
    size_t size = 0;
    FILE *file = nullptr;
    // The stream keeps the addresses of data and size, so the object must stay where it is while
    // the stream is open.
    Memory() { file = open_memstream(&data, &size); }
    std::vector<uint8_t> close() {
        // Closing flushes the stream and settles data and size, so it must come before the copy.
        std::fclose(file);
        std::vector<uint8_t> bytes(data, data + size);
        std::free(data);
        return bytes;
    }
};

std::vector<uint8_t> encode(const std::vector<uint8_t> &picture, int32_t width, int32_t height, int32_t channels,
                            size_t stripBytes, const Resolution *resolution = nullptr) {
    Memory memory;
    pngstrips::Encoder *e = pngstrips::begin(memory.file, width, height, channels, resolution, stripBytes);
    EXPECT_NE(e, nullptr);
    bool ok = e != nullptr;
    for (int32_t y = 0; y < height && ok; ++y)
        ok = pngstrips::addRow(e, picture.data() + size_t(y) * size_t(width) * size_t(channels));
    // end stands first in the condition so that it also runs after a failed row. A null encoder is
    // fine here: end returns false for it.
    EXPECT_TRUE(pngstrips::end(e) && ok);
    return memory.close();
}

int32_t countChunks(const std::vector<uint8_t> &file, const char *type) {
    int32_t count = 0;
    // Starts after the 8-byte signature. A chunk is a big-endian length, a type, the data and a
    // CRC, so it takes length + 12 bytes: IHDR with 13 data bytes at 8 puts the next chunk at 33.
    // The loop condition keeps the length and type reads inside the file.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length =
            (uint32_t(file[at]) << 24) | (uint32_t(file[at + 1]) << 16) | (uint32_t(file[at + 2]) << 8) | file[at + 3];
        if (std::memcmp(&file[at + 4], type, 4) == 0) ++count;
        at += size_t(length) + 12;
    }
    return count;
}

// Decodes with libpng and compares with the picture (RGB widened with alpha 255).
void expectSamePixels(const std::vector<uint8_t> &file, const std::vector<uint8_t> &picture, int32_t width,
                      int32_t height, int32_t channels) {
    Picture decoded;
    // A failed ASSERT leaves this helper at the first difference but does not stop the test that
    // called it.
    ASSERT_TRUE(decodePNG(file.data(), file.size(), decoded));
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < 4; ++c) {
                const uint8_t expected = c < channels ? picture[(size_t(y) * width + x) * channels + c] : 255;
                ASSERT_EQ(decoded.row(y)[4 * x + c], expected) << x << "," << y << " channel " << c;
            }
}

TEST(PngStrips, ReadsBackTheSamePixelsAtAnyStripSize) {
    struct Case {
        int32_t width, height, channels;
        size_t stripBytes;
    };
    // A strip size of 1, or 1000 for rows of 1333 bytes (filter byte included), is less than one
    // row and must still work. 40000 holds 40 rows of 1000 bytes, so a picture of 41 rows ends in
    // a strip of a single row.
    const Case cases[] = {{1, 1, 4, 1},        {1, 60, 3, 1},       {333, 41, 4, 1000},
                          {333, 41, 3, 40000}, {97, 260, 4, 70000}, {64, 64, 3, pngstrips::kStripBytes}};
    uint32_t seed = 1;
    for (const Case &c : cases) {
        const std::vector<uint8_t> picture = mixedPicture(c.width, c.height, c.channels, seed++);
        const std::vector<uint8_t> file = encode(picture, c.width, c.height, c.channels, c.stripBytes);
        // Names the case in failures raised inside expectSamePixels, whose own messages give just
        // the pixel.
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.channels << " strips of "
                                        << c.stripBytes);
        expectSamePixels(file, picture, c.width, c.height, c.channels);
        EXPECT_EQ(countChunks(file, "IHDR"), 1);
        EXPECT_EQ(countChunks(file, "IEND"), 1);
        EXPECT_GE(countChunks(file, "IDAT"), 1);
    }
}

TEST(PngStrips, SameBytesOnAnyThreadCount) {
    // Batches of one strip a worker (at most 16): 1, 3, 4 and 20 workers cut the picture into
    // different batches.
    const std::vector<uint8_t> picture = mixedPicture(211, 120, 4, 9);
    // Rows are 211 * 4 + 1 = 845 bytes. 2000 bytes hold 2 rows, which makes 60 strips; 40000 hold
    // 47, which makes 3, fewer than the 4 and 20 workers.
    for (const size_t stripBytes : {size_t(2000), size_t(40000)}) {
        auto run = [&] { return encode(picture, 211, 120, 4, stripBytes); };
        const std::vector<uint8_t> one = withThreads(1, run);
        EXPECT_EQ(one, withThreads(3, run)) << stripBytes;
        EXPECT_EQ(one, withThreads(4, run)) << stripBytes;
        EXPECT_EQ(one, withThreads(20, run)) << stripBytes;  // more workers than strips held at a time
        // Equal bytes could still be equally wrong, so one of the files is decoded as well.
        expectSamePixels(one, picture, 211, 120, 4);
    }
}

TEST(PngStrips, ResolutionChunk) {
    const std::vector<uint8_t> picture = mixedPicture(20, 10, 3, 3);
    const Resolution resolution{3780, 3780, 1};
    const std::vector<uint8_t> file = encode(picture, 20, 10, 3, 100, &resolution);
    HeaderInfo header;
    ASSERT_TRUE(readHeaderPNG(file.data(), file.size(), header));
    EXPECT_EQ(header.width, 20);
    EXPECT_EQ(header.resolution, 3780u);
    EXPECT_EQ(header.unit, 1);
    // Without a resolution the chunk is left out altogether.
    EXPECT_EQ(countChunks(encode(picture, 20, 10, 3, 100), "pHYs"), 0);
}

TEST(PngStrips, RowsMissingOrTooManyFail) {
    const std::vector<uint8_t> picture = mixedPicture(8, 8, 4, 5);
    {
        Memory memory;
        // A row is 32 bytes plus a filter byte, so 64 bytes do not hold two rows and the strips
        // are one row high.
        pngstrips::Encoder *e = pngstrips::begin(memory.file, 8, 8, 4, nullptr, 64);
        ASSERT_NE(e, nullptr);
        for (int32_t y = 0; y < 5; ++y) EXPECT_TRUE(pngstrips::addRow(e, picture.data() + 32 * y));
        // Five of the eight announced rows have arrived, so end must report failure although each
        // addRow succeeded.
        EXPECT_FALSE(pngstrips::end(e));
        memory.close();
    }
    {
        Memory memory;
        pngstrips::Encoder *e = pngstrips::begin(memory.file, 8, 8, 4, nullptr, 64);
        ASSERT_NE(e, nullptr);
        for (int32_t y = 0; y < 8; ++y) EXPECT_TRUE(pngstrips::addRow(e, picture.data() + 32 * y));
        EXPECT_FALSE(pngstrips::addRow(e, picture.data()));
        // The refused ninth row sticks: end fails even though the eight expected rows were
        // accepted before it.
        EXPECT_FALSE(pngstrips::end(e));
        memory.close();
    }
    Memory memory;
    // In turn: no file, zero width, negative height and a channel count of 2. The stream remains
    // the caller's to close after a refusal.
    EXPECT_EQ(pngstrips::begin(nullptr, 8, 8, 4, nullptr), nullptr);
    EXPECT_EQ(pngstrips::begin(memory.file, 0, 8, 4, nullptr), nullptr);
    EXPECT_EQ(pngstrips::begin(memory.file, 8, -1, 4, nullptr), nullptr);
    EXPECT_EQ(pngstrips::begin(memory.file, 8, 8, 2, nullptr), nullptr);
    EXPECT_FALSE(pngstrips::addRow(nullptr, picture.data()));
    EXPECT_FALSE(pngstrips::end(nullptr));
    memory.close();
}

// The line writer takes the strips from kFromPixels on, and small pictures stay with libpng.
TEST(PngStrips, LargePicturesThroughTheLineWriter) {
    constexpr int32_t kWidth = 2048, kHeight = 2048;
    // 2048 * 2048 is 4194304 pixels. Should the threshold rise above that, the build stops here
    // instead of the test quietly taking the libpng path.
    static_assert(int64_t(kWidth) * kHeight >= pngstrips::kFromPixels);
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 3);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t *q = &picture[(size_t(y) * kWidth + x) * 3];
            // The shifts make slow ramps that span the byte range: 2047 >> 3 is 255, and (2047 +
            // 2047) >> 4 is 255.
            q[0] = uint8_t(x >> 3), q[1] = uint8_t(y >> 3), q[2] = uint8_t((x + y) >> 4);
        }
    Memory memory;
    const Resolution resolution{11811, 11811, 1};
    ASSERT_TRUE(writePNG(memory.file, picture.data(), kWidth, kHeight, PngOptions{3, &resolution}));
    const std::vector<uint8_t> file = memory.close();
    // A stored row is 2048 * 3 pixel bytes plus one filter byte, 6145 in all, and a strip holds
    // whole rows. The check below rounds up for a shorter last strip: at 100 rows a strip, (2048 +
    // 99) / 100 = 21 chunks.
    const int32_t stripRows = int32_t(pngstrips::kStripBytes / (kWidth * 3 + 1));
    EXPECT_EQ(countChunks(file, "IDAT"), (kHeight + stripRows - 1) / stripRows);  // one chunk a strip
    expectSamePixels(file, picture, kWidth, kHeight, 3);

    Memory small;
    const std::vector<uint8_t> little = mixedPicture(300, 200, 3, 2);
    ASSERT_TRUE(writePNG(small.file, little.data(), 300, 200, PngOptions{3, nullptr}));
    const std::vector<uint8_t> libpngFile = small.close();
    expectSamePixels(libpngFile, little, 300, 200, 3);
    // Both encoders give the same pixels, so the file bytes are what tells which of them ran.
    EXPECT_NE(libpngFile, encode(little, 300, 200, 3, pngstrips::kStripBytes));  // libpng's own bytes
}

}  // namespace
