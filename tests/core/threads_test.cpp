// Rows split among threads give the same bytes as one thread.
#include "transfer_fixture.h"

namespace {

// Neither 3 nor 4 divides 61, so the rows cannot be shared out evenly: 61 is 3 * 20 + 1 and 4 * 15
// + 1.
constexpr int32_t kWidth = 97, kHeight = 61;  // 5917 pixels, well above the parallel threshold

// A linear congruential generator whose state the caller holds, so equal seeds give equal bytes.
// It returns bits 16 to 23 because the low bits of such a generator repeat after short periods;
// the unsigned arithmetic wraps by definition.
uint8_t noise(uint32_t &state) {
    state = state * 214013u + 2531011u;
    return uint8_t(state >> 16);
}

}  // namespace

class ThreadsTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        // The canvas must exist before the mask and texture are filled, since maskAt and textureAt
        // index by its width.
        makeCanvas(kWidth, kHeight);
        uint32_t seed = 7;
        source.resize(size_t(kWidth) * kHeight * 4);
        for (uint8_t &b : source) b = noise(seed);
        rgb.resize(size_t(kWidth) * kHeight * 3);
        for (uint8_t &b : rgb) b = noise(seed);
        // Every kind of coverage: protected, partial and editable mask levels, every texture byte.
        makeTexture(0);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                maskAt(x, y) = uint16_t(noise(seed) << 8 | noise(seed));
                // Random 16-bit levels would seldom reach 65535, so every fifth diagonal is set to
                // it outright.
                if ((x + y) % 5 == 0) maskAt(x, y) = 65535;
                textureAt(x, y) = noise(seed) | 0x80 * ((x + y) % 3 == 0);
            }
    }

    // The layer after the same operation on a layer of the same starting pixels.
    template <class Operation>
    std::vector<uint16_t> layerAfter(int threads, Operation operation) {
        // The seed restarts inside the call, so the operation meets the same pixels whatever the
        // thread count or the previous load left behind.
        return withThreads(threads, [&] {
            uint32_t seed = 99;
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x) {
                    Pixel64 &p = pixel(2, x, y);
                    // Braces evaluate left to right, which fixes the order of the noise calls.
                    // Every fourth column gets alpha 0 and draws no noise for it.
                    p = {uint16_t(noise(seed) << 8), uint16_t(noise(seed) << 8), uint16_t(noise(seed) << 8),
                         uint16_t((x % 4 == 0 ? 0 : noise(seed)) << 8)};
                }
            operation();
            const LayerSlot &layer = slot(2);
            // Copies stride * height pixels, so whatever lies between the width and the stride is
            // compared as well.
            return std::vector<uint16_t>(layer.pixels.get(), layer.pixels.get() + size_t(layer.stride) * layer.height);
        });
    }

    std::vector<uint8_t> source, rgb;
};

TEST_F(ThreadsTest, LoadsGiveIdenticalLayers) {
    const struct {
        const char *name;
        std::function<void()> run;
    } loads[] = {
        {"unmasked", [&] { PLX_LoadRGBA32Layer(source.data(), kWidth * 4, 2, 0, 0, kWidth, kHeight, 0); }},
        {"masked", [&] { PLX_LoadRGBA32Layer(source.data(), kWidth * 4, 2, 0, 0, kWidth, kHeight, 1); }},
        {"masked, offset", [&] { PLX_LoadRGBA32Layer(source.data(), kWidth * 4, 2, -3, 5, kWidth, kHeight, 1); }},
        {"locked", [&] {
             slot(2).transparencyLocked = 1;
             PLX_LoadRGBA32Layer(source.data(), kWidth * 4, 2, 0, 0, kWidth, kHeight, 1);
             // Unlocked again because layerAfter rewrites only the pixels, and the lock would
             // otherwise carry over into the loads that follow.
             slot(2).transparencyLocked = 0;
         }},
        {"RGB24", [&] { PLX_LoadRGB24(rgb.data(), kWidth * 3, 1); }},
        {"RGB24 to alpha", [&] { PLX_LoadRGB24ToAlpha(rgb.data(), kWidth * 3, 1); }},
        {"BGR", [&] { PLX_Load(rgb.data(), kWidth * 3, kWidth, kHeight); }},
        {"clear masked", [] { PLX_ClearMasked(10, 20, 30, 40); }},
    };
    for (const auto &load : loads) {
        const std::vector<uint16_t> one = layerAfter(1, load.run);
        EXPECT_EQ(layerAfter(4, load.run), one) << load.name;
        EXPECT_EQ(layerAfter(3, load.run), one) << load.name;
    }
}

TEST_F(ThreadsTest, GetsGiveIdenticalBytes) {
    // The empty operation is used just to fill layer 2 with the noise pattern that the reads below
    // share.
    layerAfter(1, [] {});
    auto get = [&](int threads) {
        return withThreads(threads, [&] {
            // One buffer holds three images end to end at 4, 3 and 3 bytes a pixel: 59170 bytes
            // for 5917 pixels.
            std::vector<uint8_t> out(size_t(kWidth) * kHeight * (4 + 3 + 3));
            uint8_t *rgba = out.data(), *rgb24 = rgba + size_t(kWidth) * kHeight * 4, *grey = rgb24 + size_t(kWidth) * kHeight * 3;
            PLX_GetRGBA32Layer(rgba, kWidth * 4, 2);
            PLX_GetRGB24Layer(rgb24, kWidth * 3, 2);
            PLX_GetRGB24FromAlpha(grey, kWidth * 3);
            return out;
        });
    };
    const std::vector<uint8_t> one = get(1);
    EXPECT_EQ(get(4), one);
    EXPECT_EQ(get(3), one);
}

TEST_F(ThreadsTest, AlphaFiltersGiveIdenticalBytes) {
    auto filtered = [&](int threads) {
        return withThreads(threads, [&] {
            std::vector<uint8_t> narrow = source;
            std::vector<uint16_t> wide(source.size());
            // Multiplying by 257 repeats the byte in both halves, so 0xAB becomes 0xABAB; the XOR
            // with the index then makes the halves differ.
            for (size_t i = 0; i < source.size(); ++i) wide[i] = uint16_t(source[i] * 257 ^ i);
            PLX_AdjustRGBA32PreFilter(narrow.data(), kWidth, kHeight);
            PLX_AdjustRGBA32PostFilter(narrow.data(), kWidth, kHeight);
            PLX_AdjustRGBA32ForAlphaComp(1, narrow.data());
            PLX_AdjustRGBA64PreFilter(wide.data(), kWidth, kHeight);
            PLX_AdjustRGBA64PostFilter(wide.data(), kWidth, kHeight);
            // The wide result is appended as bytes, so one comparison covers both depths.
            narrow.insert(narrow.end(), reinterpret_cast<uint8_t *>(wide.data()),
                          reinterpret_cast<uint8_t *>(wide.data() + wide.size()));
            return narrow;
        });
    };
    const std::vector<uint8_t> one = filtered(1);
    EXPECT_EQ(filtered(4), one);
}
