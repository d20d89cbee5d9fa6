// The compressed layer stream and the deflate/inflate calls behind it.
#include <cstring>

#include "platform/buffer_compression.h"
#include "transfer_fixture.h"

// paintPattern writes 16-bit pixels, compress turns a slot into a stream, and image32 reads a slot
// back at 8 bits per channel. Round trips are judged by comparing two image32 results, since the
// 16-bit pixels differ in their low bytes.
class CompressedLayerTest : public TransferTest {
protected:
    // A pattern with every alpha above 0, so its 8-bit image survives a load unchanged; the low
    // bytes are noise that the stream does not keep.
    static void paintPattern(int32_t n) {
        // The channels mix x and y differently, so swapped channels or shifted rows show. Alpha
        // runs from 1 to 255: at (5, 5) red is 190 << 8 | 0x7F and alpha 11 << 8 | 0x3.
        const LayerSlot &layer = slot(n);
        for (int32_t y = 0; y < layer.height; ++y)
            for (int32_t x = 0; x < layer.width; ++x)
                pixel(n, x, y) = {uint16_t(((x * 37 + y) & 0xFF) << 8 | 0x7F), uint16_t(((y * 11) & 0xFF) << 8),
                                  uint16_t(((x ^ y) & 0xFF) << 8), uint16_t((1 + (x + y) % 255) << 8 | 0x3)};
    }
    static std::vector<uint8_t> image32(int32_t n) {
        std::vector<uint8_t> image(size_t(canvas().pixels()) * 4);
        PLX_GetRGBA32Layer(image.data(), canvas().width * 4, n);
        return image;
    }
    static std::vector<uint8_t> compress(int32_t n, int32_t setting = 6) {
        // Deflate adds framing to data it cannot shrink, so a stream can outgrow its image; the
        // 1024 spare bytes keep small canvases from failing for lack of room.
        std::vector<uint8_t> stream(size_t(canvas().pixels()) * 4 + 1024);
        const int32_t length = PLX_GetRGBA32LayerCompressed(stream.data(), 0, int32_t(stream.size()), n, setting);
        // A negative length would turn into a huge size_t, so it counts as 0. A failed call thus
        // gives an empty stream, which the caller can test for.
        stream.resize(size_t(std::max(length, 0)));
        return stream;
    }
};

TEST_F(CompressedLayerTest, GetThenLoadRestoresTheEightBitImage) {
    makeCanvas(67, 23, 2);
    paintPattern(2);
    for (const int32_t setting : {0, 1, 6, 9, -1, 42}) {
        const std::vector<uint8_t> stream = compress(2, setting);
        ASSERT_GT(stream.size(), 0u) << setting;
        // Wipes the previous setting's result; otherwise a load that did nothing would still
        // match.
        fill(3, {1, 2, 3, 4});
        PLX_LoadRGBA32LayerCompressed(stream.data(), 0, int32_t(stream.size()), 3);
        EXPECT_EQ(image32(3), image32(2)) << "setting " << setting;
        EXPECT_EQ(pixel(3, 5, 5).r & 0xFF, 0);  // low bytes are not stored
    }
}

TEST_F(CompressedLayerTest, TheStreamIsTheDeflatedRGBA32Image) {
    makeCanvas(5, 4);
    paintPattern(2);
    const std::vector<uint8_t> stream = compress(2);
    std::vector<uint8_t> inflated(5 * 4 * 4);
    size_t restored = 0;
    ASSERT_TRUE(platform::inflateBuffer(stream.data(), stream.size(), inflated.data(), inflated.size(), restored));
    EXPECT_EQ(restored, inflated.size());
    EXPECT_EQ(inflated, image32(2));
}

TEST_F(CompressedLayerTest, TransparentPixelsComeBackTransparentBlack) {
    makeCanvas(2, 1, 2);
    pixel(2, 0, 0) = {0x1200, 0x3400, 0x5600, 0};
    // 0x0100 is the smallest alpha that is not 0 at 8 bits, so this pixel keeps its colour while
    // its neighbour loses it.
    pixel(2, 1, 0) = {0x1200, 0x3400, 0x5600, 0x0100};
    const std::vector<uint8_t> stream = compress(2);
    PLX_LoadRGBA32LayerCompressed(stream.data(), 0, int32_t(stream.size()), 3);
    EXPECT_EQ(pixel(3, 0, 0), (Pixel64{0, 0, 0, 0}));
    EXPECT_EQ(pixel(3, 1, 0), (Pixel64{0x1200, 0x3400, 0x5600, 0x0100}));
}

TEST_F(CompressedLayerTest, LoadIsUnmaskedAndKeepsALockedAlpha) {
    makeCanvas(2, 1, 2);
    pixel(2, 0, 0) = {0x1200, 0x3400, 0x5600, 0x7800};
    const std::vector<uint8_t> stream = compress(2);
    // Level 0 would stop a masked load from writing, so the pixel arriving shows that this load
    // ignores the mask.
    setMaskLevels(0);
    PLX_LoadRGBA32LayerCompressed(stream.data(), 0, int32_t(stream.size()), 3);
    EXPECT_EQ(pixel(3, 0, 0), (Pixel64{0x1200, 0x3400, 0x5600, 0x7800}));
    // Colour 0 and an alpha unlike the stream's 0x7800 show afterwards that the colour was written
    // and the alpha kept.
    fill(3, {0, 0, 0, 0x100});
    slot(3).transparencyLocked = 1;
    PLX_LoadRGBA32LayerCompressed(stream.data(), 0, int32_t(stream.size()), 3);
    EXPECT_EQ(pixel(3, 0, 0), (Pixel64{0x1200, 0x3400, 0x5600, 0x100}));
}

TEST_F(CompressedLayerTest, GetReturnsZeroWhenItCannot) {
    makeCanvas(16, 16);
    paintPattern(2);
    std::vector<uint8_t> small(8);
    EXPECT_EQ(PLX_GetRGBA32LayerCompressed(small.data(), 0, int32_t(small.size()), 2, 6), 0);
    std::vector<uint8_t> stream(4096);
    EXPECT_EQ(PLX_GetRGBA32LayerCompressed(stream.data(), 0, int32_t(stream.size()), 5, 6), 0);  // empty slot
    EXPECT_EQ(PLX_GetRGBA32LayerCompressed(nullptr, 0, 4096, 2, 6), 0);
    // A length of -1 has to be refused before any conversion to size_t, where it would read as a
    // huge amount of room.
    EXPECT_EQ(PLX_GetRGBA32LayerCompressed(stream.data(), 0, -1, 2, 6), 0);
    EXPECT_EQ(PLX_GetRGBA32LayerCompressed(stream.data(), 0, 4096, 272, 6), 0);
}

TEST_F(CompressedLayerTest, GetWithoutMemoryStoresItsFailure) {
    makeCanvas(16, 16);
    PLX_SetLastError("");
    // Refuses just the 1024-byte request, the size of the canvas's 8-bit image, and lets other
    // sizes through.
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == 16 * 16 * 4; });
    std::vector<uint8_t> stream(4096);
    EXPECT_EQ(PLX_GetRGBA32LayerCompressed(stream.data(), 0, int32_t(stream.size()), 2, 6), 0);
    setAllocationFailureHookForTesting(nullptr);
    // The text names GetRGBA32Layer although the compressed call was made; the compressed load
    // stores its own full name.
    EXPECT_STREQ(PLX_GetLastError(), "GetRGBA32Layer Excpt");
}

TEST_F(CompressedLayerTest, LoadWithoutMemoryStoresItsFailureAndWritesNothing) {
    makeCanvas(16, 16, 2);
    paintPattern(2);
    // Compressed before the hook is set, because compressing asks for a 1024-byte image as well
    // and would fail with it.
    const std::vector<uint8_t> stream = compress(2);
    PLX_SetLastError("");
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == 16 * 16 * 4; });
    PLX_LoadRGBA32LayerCompressed(stream.data(), 0, int32_t(stream.size()), 3);
    setAllocationFailureHookForTesting(nullptr);
    EXPECT_STREQ(PLX_GetLastError(), "LoadRGBA32LayerCompressed Excpt");
    EXPECT_EQ(pixel(3, 3, 3), (Pixel64{0, 0, 0, 0}));
}

TEST_F(CompressedLayerTest, DamagedOrMismatchedStreamsLeaveTheLayer) {
    makeCanvas(16, 16, 2);
    paintPattern(2);
    std::vector<uint8_t> stream = compress(2);
    const Pixel64 before = {1, 2, 3, 4};
    fill(3, before);
    PLX_SetLastError("");
    // Cut short, corrupted, empty, null, of a smaller layer.
    PLX_LoadRGBA32LayerCompressed(stream.data(), 0, int32_t(stream.size() / 2), 3);
    std::vector<uint8_t> corrupt = stream;
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    PLX_LoadRGBA32LayerCompressed(corrupt.data(), 0, int32_t(corrupt.size()), 3);
    PLX_LoadRGBA32LayerCompressed(stream.data(), 0, 0, 3);
    PLX_LoadRGBA32LayerCompressed(nullptr, 0, int32_t(stream.size()), 3);
    const std::vector<uint8_t> garbage(100, 0x5A);
    PLX_LoadRGBA32LayerCompressed(garbage.data(), 0, int32_t(garbage.size()), 3);
    ASSERT_EQ(PLX_CreateLayer(4, 8, 8), 1);
    paintPattern(4);
    // compress(4) would not serve here: it pads the image to the canvas, which inflates to the
    // 1024 bytes that slot 3 expects. Deflating the bare 8 x 8 image gives 256 bytes instead.
    std::vector<uint8_t> smaller(8 * 8 * 4 + 1024);
    std::vector<uint8_t> image(8 * 8 * 4);
    // The 8 x 8 slot's own image, deflated: a stream of another size than slot 3's.
    PLX_GetRGBA32Layer(image.data(), 32, 4);
    const size_t length = platform::deflateBuffer(image.data(), image.size(), smaller.data(), smaller.size(), 6);
    ASSERT_GT(length, 0u);
    PLX_LoadRGBA32LayerCompressed(smaller.data(), 0, int32_t(length), 3);
    // One pass after the six bad loads is enough: the slot is not refilled between them, so a
    // stray write would still show.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(pixel(3, x, y), before) << x << ", " << y;
    // Unlike running out of memory, a bad stream stores no error text.
    EXPECT_STREQ(PLX_GetLastError(), "");
    // The stream still loads into a slot of its own size.
    PLX_LoadRGBA32LayerCompressed(stream.data(), 0, int32_t(stream.size()), 3);
    EXPECT_EQ(image32(3), image32(2));
}

TEST_F(CompressedLayerTest, ALayerSmallerThanTheCanvasIsPaddedWithTransparentBlack) {
    makeCanvas(4, 4);
    ASSERT_EQ(PLX_CreateLayer(3, 2, 2), 1);
    fill(3, {0xFF00, 0xFF00, 0xFF00, 0xFF00});
    const std::vector<uint8_t> stream = compress(3);
    std::vector<uint8_t> inflated(4 * 4 * 4, 0xEE);
    size_t restored = 0;
    ASSERT_TRUE(platform::inflateBuffer(stream.data(), stream.size(), inflated.data(), inflated.size(), restored));
    EXPECT_EQ(restored, inflated.size());
    EXPECT_EQ(inflated[0], 0xFF);
    // Byte 8 is the first pixel right of the 2 x 2 layer; byte 51 is the alpha in the first column
    // of the last row.
    EXPECT_EQ(inflated[2 * 4], 0);        // (2, 0)
    EXPECT_EQ(inflated[4 * 4 * 3 + 3], 0);  // (0, 3) alpha
}

TEST(BufferCompression, DeflateAndInflateRoundTripAndFailCleanly) {
    std::vector<uint8_t> input(10000);
    // The low byte of i * i >> 3 repeats after 1024 entries, so the input varies at close range
    // yet can be compressed. At i = 10 it is 100 >> 3 = 12.
    for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t(i * i >> 3);
    std::vector<uint8_t> packed(input.size() + 64);
    const size_t length = platform::deflateBuffer(input.data(), input.size(), packed.data(), packed.size(), 9);
    ASSERT_GT(length, 0u);
    std::vector<uint8_t> output(input.size());
    size_t restored = 0;
    ASSERT_TRUE(platform::inflateBuffer(packed.data(), length, output.data(), output.size(), restored));
    EXPECT_EQ(restored, input.size());
    EXPECT_EQ(output, input);

    // Output too small, stream cut short, nothing to read, no room to write.
    std::vector<uint8_t> tooSmall(input.size() - 1);
    // One byte short is already a failure, and failing sets restored back to 0, although it held
    // 10000 from the success above.
    EXPECT_FALSE(platform::inflateBuffer(packed.data(), length, tooSmall.data(), tooSmall.size(), restored));
    EXPECT_EQ(restored, 0u);
    // Without its last 3 bytes the stream has no proper end, which counts as a failure however
    // much output was produced.
    EXPECT_FALSE(platform::inflateBuffer(packed.data(), length - 3, output.data(), output.size(), restored));
    EXPECT_FALSE(platform::inflateBuffer(nullptr, length, output.data(), output.size(), restored));
    EXPECT_FALSE(platform::inflateBuffer(packed.data(), 0, output.data(), output.size(), restored));
    uint8_t tiny[4];
    EXPECT_EQ(platform::deflateBuffer(input.data(), input.size(), tiny, sizeof tiny, 6), 0u);
    EXPECT_EQ(platform::deflateBuffer(nullptr, 10, packed.data(), packed.size(), 6), 0u);
    EXPECT_EQ(platform::deflateBuffer(input.data(), input.size(), nullptr, packed.size(), 6), 0u);
}
