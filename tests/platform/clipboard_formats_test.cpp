// The clipboard's picture formats: the fast PNG (read back by libpng and by the banded reader), the
// 32-bit bitmap, and the alpha convention rules on their own.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/clipboard_formats.h"
#include "platform/codecs/codec.h"

namespace {
// Each seventh byte is noise and the rest climb by one per 97 bytes, wrapping at 256. As 7 and 4
// share no factor, the noise falls on each of the four channels in turn. The same seed gives the
// same picture.
std::vector<uint8_t> picture(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> p(size_t(w) * h * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i % 7 == 0 ? random() : i / 97);
    return p;
}
// Needs a decoded picture: it reads width * height * 4 bytes from pixels, with rows packed without
// padding.
std::vector<uint8_t> bytesOf(const codec::Picture &p) {
    return {p.pixels.get(), p.pixels.get() + size_t(p.width) * p.height * 4};
}
}  // namespace

TEST(ClipboardFormats, FastPngReadsBackEverywhere) {
    // One band, a few bands, a last band of one row, one column.
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {17, 5}, {700, 1000}, {4096, 193}, {1, 3000}};
    for (const auto &[w, h] : sizes) {
        // The seed follows from the size, so a failure repeats exactly: 17 x 5 uses 17 * 31 + 5 =
        // 532.
        const std::vector<uint8_t> p = picture(w, h, uint32_t(w * 31 + h));
        const std::vector<uint8_t> png = platform::encodeFastPNG(p.data(), w, h);
        ASSERT_FALSE(png.empty()) << w << "x" << h;
        codec::Picture general, banded;
        ASSERT_TRUE(codec::decodePNG(png.data(), png.size(), general)) << w << "x" << h;
        EXPECT_EQ(bytesOf(general), p) << w << "x" << h;
        ASSERT_TRUE(platform::decodeFastPNG(png.data(), png.size(), banded)) << w << "x" << h;
        EXPECT_EQ(bytesOf(banded), p) << w << "x" << h;
    }
}

TEST(ClipboardFormats, BandedReaderRefusesWhatItCannotVouchFor) {
    const std::vector<uint8_t> p = picture(300, 900, 5);
    const std::vector<uint8_t> png = platform::encodeFastPNG(p.data(), 300, 900);
    codec::Picture out;
    // A PNG from another writer has no band table.
    char *buffer = nullptr;
    size_t size = 0;
    // The stream sets buffer and size when it is closed, so fclose must come before they are read.
    // The buffer then belongs to the caller, who frees it.
    FILE *f = open_memstream(&buffer, &size);
    ASSERT_TRUE(codec::writePNG(f, p.data(), 300, 900, codec::PngOptions{}));
    std::fclose(f);
    EXPECT_FALSE(platform::decodeFastPNG(reinterpret_cast<uint8_t *>(buffer), size, out));
    std::free(buffer);
    // Any damaged byte fails a CRC or the stream checksum; cut files fail too.
    for (size_t at : {size_t(20), size_t(60), png.size() / 2, png.size() - 10}) {
        // Each pass flips one bit in a fresh copy. Offset 20 is the first height byte in the
        // header, after 8 signature, 4 length, 4 type and 4 width bytes. Ten bytes from the end
        // lies in the length field of the closing IEND chunk, which takes up the last 12.
        std::vector<uint8_t> damaged = png;
        damaged[at] ^= 0x40;
        EXPECT_FALSE(platform::decodeFastPNG(damaged.data(), damaged.size(), out)) << at;
        // A refused file must leave the picture without pixels, not half decoded.
        EXPECT_EQ(out.pixels, nullptr);
    }
    EXPECT_FALSE(platform::decodeFastPNG(png.data(), png.size() / 2, out));
    // Seven bytes are fewer than the 8-byte PNG signature.
    EXPECT_FALSE(platform::decodeFastPNG(png.data(), 7, out));
    EXPECT_FALSE(platform::decodeFastPNG(nullptr, 100, out));
}

TEST(ClipboardFormats, BitmapLayout) {
    const uint8_t rgba[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::vector<uint8_t> bmp = platform::encodeDIB32(rgba, 2, 2);
    // 14 bytes of file header and 40 of info header come before the pixels. Rows of 8 bytes are
    // already a multiple of 4, so no padding is added.
    ASSERT_EQ(bmp.size(), 54u + 16);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[28], 32) << "32 bits a pixel";
    EXPECT_EQ(bmp[30], 0) << "no compression";
    // Bottom row first, blue-green-red-alpha.
    const uint8_t pixels[16] = {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(0, std::memcmp(bmp.data() + 54, pixels, 16));
    codec::Picture back;
    ASSERT_TRUE(codec::decodeBMP(bmp.data(), bmp.size(), back));
    EXPECT_EQ(0, std::memcmp(back.pixels.get(), rgba, 16));
    EXPECT_TRUE(platform::encodeDIB32(rgba, 0, 2).empty());
    EXPECT_TRUE(platform::encodeDIB32(nullptr, 2, 2).empty());
}

TEST(ClipboardFormats, AlphaConventionRules) {
    struct Case {
        std::vector<uint8_t> alphas, outgoing, incoming;
    };
    // A fully opaque picture goes out with alpha 0 throughout, and an arriving picture whose
    // alphas are all 0 is taken as opaque. A fully transparent picture would therefore come back
    // opaque, so its first alpha goes out as 1. Mixed alphas, and a single 7, pass unchanged both
    // ways.
    const Case cases[] = {
        {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}},
        {{0, 0, 0}, {1, 0, 0}, {255, 255, 255}},
        {{0, 128, 255}, {0, 128, 255}, {0, 128, 255}},
        {{255, 0}, {255, 0}, {255, 0}},
        {{7}, {7}, {7}},
    };
    for (const Case &c : cases) {
        // Both buffers start with 50 in the colour bytes, so a rule that wrote outside the alpha
        // byte would be noticed.
        std::vector<uint8_t> out(c.alphas.size() * 4, 50), in(c.alphas.size() * 4, 50);
        for (size_t i = 0; i < c.alphas.size(); ++i) out[4 * i + 3] = in[4 * i + 3] = c.alphas[i];
        platform::applyOutgoingAlphaConvention(out.data(), c.alphas.size());
        platform::applyIncomingAlphaConvention(in.data(), c.alphas.size());
        for (size_t i = 0; i < c.alphas.size(); ++i) {
            EXPECT_EQ(out[4 * i + 3], c.outgoing[i]);
            EXPECT_EQ(in[4 * i + 3], c.incoming[i]);
            EXPECT_EQ(out[4 * i], 50) << "colours are never touched";
        }
    }
    platform::applyOutgoingAlphaConvention(nullptr, 0);  // an empty picture: nothing to mark
}
