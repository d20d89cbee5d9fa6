// The lane kernels give the per-pixel kernels' bytes: every mode number, on every instruction set
// this processor runs, over a dense grid of source and destination alphas (the values where the
// rule's branches turn) with colours that vary from pixel to pixel, at several opacities, locked
// and unlocked, with and without a layer mask and an alpha scale. The display kernels are held
// to the same over running results that are partly exact and partly floating point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "composite/blend_lanes.h"
#include "composite/blend_settings.h"
#include "composite/merge.h"
#include "pollux.h"

namespace {

// Alphas and colours where the rule changes branch, and a few in between.
constexpr uint16_t kGrid[] = {0,     1,     2,     255,   256,   1000,  8190,  8191,  8192,  9214,
                              9215,  12286, 12287, 20000, 32511, 32512, 32513, 32766, 32767, 32768,
                              36862, 36863, 40000, 50000, 65279, 65280, 65281, 65534, 65535};
constexpr size_t kGridSize = std::size(kGrid);

struct Random {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // A colour: a grid value or any value, half the time each.
    uint16_t colour() {
        const uint32_t v = next();
        return (v & 1) ? kGrid[(v >> 1) % kGridSize] : uint16_t(v >> 4);
    }
};

// Every pair of grid alphas (source, destination), each with a few colours, then random pixels.
void makePixels(uint32_t seed, std::vector<Pixel64> &source, std::vector<Pixel64> &destination,
                std::vector<Pixel64> &mask) {
    Random random{seed};
    source.clear(), destination.clear(), mask.clear();
    for (uint16_t sa : kGrid)
        for (uint16_t da : kGrid)
            for (int32_t k = 0; k < 3; ++k) {
                source.push_back({random.colour(), random.colour(), random.colour(), sa});
                destination.push_back({random.colour(), random.colour(), random.colour(), da});
            }
    for (int32_t k = 0; k < 613; ++k) {  // an odd count, so every kernel also runs its tail
        source.push_back({random.colour(), random.colour(), random.colour(), random.colour()});
        destination.push_back({random.colour(), random.colour(), random.colour(), random.colour()});
    }
    for (size_t i = 0; i < source.size(); ++i)
        mask.push_back({random.colour(), random.colour(), random.colour(), uint16_t(i % 5 == 0 ? 0 : random.colour())});
}

std::vector<BlendIsa> laneIsas() {
    std::vector<BlendIsa> isas;
    for (BlendIsa isa : {BlendIsa::Sse41, BlendIsa::Avx2})
        if (int32_t(isa) <= int32_t(detectedBlendIsa())) isas.push_back(isa);
    return isas;
}

const char *isaName(BlendIsa isa) { return isa == BlendIsa::Avx2 ? "AVX2" : "SSE4.1"; }

// The settings the alpha modes read, in three variants: the defaults, others that make the
// reshaping overshoot white and change the alpha it gives, and the Lum4 sets before they are
// calculated.
void useSettings(int32_t variant) {
    blendSettings() = BlendSettings{};
    if (variant != 2) PLX_CalculateAlphaSmoothLum4Values();  // 2: the Lum4 sets still zero
    PLX_SetAlphaLayerOpacity(variant == 0 ? 100 : 61);
    PLX_SetAlphaLumHighlightStrength(variant == 0 ? 1.0f : 1.7f);
    PLX_SetAlphaLumHighlightTransparent(variant == 0 ? 1.0f : 0.8f);
}

class BlendLanes : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        makeCanvas(8, 8, 1);
    }
    void TearDown() override {
        blendSettings() = BlendSettings{};
        PLX_SetAlphaLayerOpacity(100);
        forceBlendIsa(detectedBlendIsa());
        CanvasTest::TearDown();
    }
};

std::string where(BlendIsa isa, int32_t mode, int32_t opacity, bool lock, int32_t variant, size_t i) {
    return std::string(isaName(isa)) + " mode " + std::to_string(mode) + " opacity " + std::to_string(opacity) +
           (lock ? " locked" : "") + " variant " + std::to_string(variant) + " pixel " + std::to_string(i);
}

TEST_F(BlendLanes, MergeKernelsGiveTheReferenceBytesForEveryMode) {
    const std::vector<BlendIsa> isas = laneIsas();
    if (isas.empty()) GTEST_SKIP() << "no vector instruction set on this processor";
    std::vector<Pixel64> source, destination, mask;
    int64_t laneKernelsSeen = 0;
    for (int32_t variant = 0; variant < 4; ++variant) {
        useSettings(variant == 2 ? 1 : (variant == 3 ? 2 : 0));
        for (int32_t mode = 0; mode < kBlendModeCount; ++mode) {
            for (int32_t opacity : {256, 255, 128, 1}) {
                for (bool lock : {false, true}) {
                    makePixels(uint32_t(mode * 977 + opacity * 31 + lock + variant * 7), source, destination, mask);
                    BlendRowParams params = blendRowParams(BlendMode(mode), opacity, lock);
                    if (variant == 2) params.alphaScale = 100;
                    params.sourceModeTransparentRule = variant == 1 || variant == 2;
                    const Pixel64 *maskPixels = variant == 1 ? mask.data() : nullptr;
                    const int32_t count = int32_t(source.size());
                    std::vector<Pixel64> expected = destination;
                    scalarBlendRowKernel(BlendMode(mode))(source.data(), maskPixels, expected.data(), count, params);
                    for (BlendIsa isa : isas) {
                        const BlendRowKernel kernel = laneRowKernel(isa, BlendMode(mode));
                        if (!kernel) continue;
                        ++laneKernelsSeen;
                        std::vector<Pixel64> got = destination;
                        kernel(source.data(), maskPixels, got.data(), count, params);
                        for (size_t i = 0; i < got.size(); ++i) {
                            const Pixel64 &g = got[i], &e = expected[i];
                            if (g.r != e.r || g.g != e.g || g.b != e.b || g.a != e.a) {
                                ADD_FAILURE()
                                    << where(isa, mode, opacity, lock, variant, i) << ": source (" << source[i].r
                                    << ", " << source[i].g << ", " << source[i].b << ", " << source[i].a
                                    << ") destination (" << destination[i].r << ", " << destination[i].g << ", "
                                    << destination[i].b << ", " << destination[i].a << ") gives (" << g.r << ", " << g.g
                                    << ", " << g.b << ", " << g.a << "), expected (" << e.r << ", " << e.g << ", "
                                    << e.b << ", " << e.a << ")";
                                return;
                            }
                        }
                    }
                }
            }
        }
    }
    // The separable colour modes and most alpha modes have lane kernels on each instruction set.
    EXPECT_GT(laneKernelsSeen, 0);
}

// A running strip as the display holds it, from 16-bit destination pixels: exact values, then,
// where a first layer mixes in, floating-point ones.
struct Strip {
    std::vector<float> r, g, b, a;
    std::vector<int32_t> isFloat;
    explicit Strip(const std::vector<Pixel64> &pixels) {
        for (const Pixel64 &p : pixels) {
            r.push_back(p.r), g.push_back(p.g), b.push_back(p.b), a.push_back(p.a);
            isFloat.push_back(0);
        }
    }
    DisplayRun run() { return {r.data(), g.data(), b.data(), a.data(), isFloat.data()}; }
    bool sameAt(const Strip &o, size_t i) const {
        return std::memcmp(&r[i], &o.r[i], 4) == 0 && std::memcmp(&g[i], &o.g[i], 4) == 0 &&
               std::memcmp(&b[i], &o.b[i], 4) == 0 && std::memcmp(&a[i], &o.a[i], 4) == 0 && isFloat[i] == o.isFloat[i];
    }
};

TEST_F(BlendLanes, DisplayKernelsGiveTheReferenceResultsForEveryMode) {
    const std::vector<BlendIsa> isas = laneIsas();
    if (isas.empty()) GTEST_SKIP() << "no vector instruction set on this processor";
    std::vector<Pixel64> layer, destination, first;
    useSettings(1);
    for (int32_t mode = 0; mode < kBlendModeCount; ++mode) {
        for (int32_t opacity : {256, 200, 1}) {
            for (bool floatStart : {false, true}) {
                makePixels(uint32_t(mode * 131 + opacity), layer, destination, first);
                Strip start(destination);
                if (floatStart) {
                    // Half-transparent Multiply pixels turn much of the strip into floating point.
                    for (Pixel64 &p : first) p.a = p.a / 2;
                    scalarDisplayRowKernel(BlendMode::Multiply)(first.data(), start.run(), int32_t(first.size()),
                                                                blendRowParams(BlendMode::Multiply, 256, false));
                }
                const BlendRowParams params = blendRowParams(BlendMode(mode), opacity, false);
                const int32_t count = int32_t(layer.size());
                Strip expected = start;
                scalarDisplayRowKernel(BlendMode(mode))(layer.data(), expected.run(), count, params);
                for (BlendIsa isa : isas) {
                    const DisplayRowKernel kernel = laneDisplayRowKernel(isa, BlendMode(mode));
                    if (!kernel) continue;
                    Strip got = start;
                    kernel(layer.data(), got.run(), count, params);
                    for (size_t i = 0; i < layer.size(); ++i)
                        if (!got.sameAt(expected, i)) {
                            ADD_FAILURE() << where(isa, mode, opacity, false, floatStart, i) << ": got (" << got.r[i]
                                          << ", " << got.g[i] << ", " << got.b[i] << ", " << got.a[i]
                                          << (got.isFloat[i] ? " float" : " exact") << "), expected (" << expected.r[i]
                                          << ", " << expected.g[i] << ", " << expected.b[i] << ", " << expected.a[i]
                                          << (expected.isFloat[i] ? " float" : " exact") << ")";
                            return;
                        }
                }
            }
        }
    }
}

// The lanes divide by 65535 and 65280 without a division instruction where fused multiply-add is
// there (the other lanes divide, which is exact as it is). Scaling by a power of two
// changes neither quotient's rounding, so checking every significand of one binade checks every
// normal float.
TEST(BlendLaneQuotients, AreTheSinglePrecisionQuotientsForEverySignificand) {
    const std::vector<BlendIsa> isas = laneIsas();
    if (isas.empty()) GTEST_SKIP() << "no vector instruction set on this processor";
    constexpr int32_t kBatch = 1 << 16;
    std::vector<float> x(kBatch), by65535(kBatch), by65280(kBatch);
    for (BlendIsa isa : isas) {
        int64_t wrong65535 = 0, wrong65280 = 0;
        for (uint32_t first = 0; first < (1u << 23); first += kBatch) {
            for (int32_t i = 0; i < kBatch; ++i) {
                const uint32_t bits = 0x3F800000u | (first + uint32_t(i));  // 1 + m x 2^-23
                std::memcpy(&x[size_t(i)], &bits, 4);
            }
            laneConstantQuotients(isa, x.data(), by65535.data(), by65280.data(), kBatch);
            for (int32_t i = 0; i < kBatch; ++i) {
                wrong65535 += by65535[size_t(i)] != x[size_t(i)] / 65535.0f;
                wrong65280 += by65280[size_t(i)] != x[size_t(i)] / 65280.0f;
            }
        }
        EXPECT_EQ(wrong65535, 0) << isaName(isa);
        EXPECT_EQ(wrong65280, 0) << isaName(isa);
    }
}

// Whole merges and displays through the chosen kernels, on each instruction set and with one or
// four threads, give the bytes of the per-pixel kernels.
TEST_F(BlendLanes, MergesAndTheDisplayMatchThePerPixelKernelsOnEveryInstructionSet) {
    const int32_t width = 203, height = 37;
    makeCanvas(width, height, 6);
    PLX_CalculateAlphaSmoothLum4Values();
    Random random{17};
    for (int32_t n = 1; n <= 6; ++n)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                pixel(n, x, y) = {random.colour(), random.colour(), random.colour(),
                                  uint16_t(n == 5 && x < 120 ? 65535 : ((x * 7 + y) % 9 == 0 ? 0 : random.colour()))};
    const char *modes[] = {"Normal", "Multiply", "Overlay", "Alpha Smooth Lum4 Gold", "Normal", "Layer Mask"};
    const int32_t opacities[] = {100, 80, 100, 70, 100, 100};
    auto setUpLayers = [&] {
        for (int32_t n = 2; n <= 6; ++n) PLX_SetLayerOptions(n, 1, 0, opacities[n - 2], modes[n - 2]);
    };
    setUpLayers();
    PLX_CreatePaintLayer(60, 100, "Screen");
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; x += 2) layerTable().paintLayer.row(y)[x] = {9000, 50000, 1000, 40000};
    PLX_SetLayer(3);
    PLX_SetViewSize(width, height);
    PLX_SetScale(1, 1.0f);

    auto everything = [&] {
        std::vector<uint8_t> shown(size_t(width) * height * 3 * 2);
        PLX_Render(shown.data(), width * 3, 0, 0, width, height);
        // Without the background the checkerboard shows through.
        PLX_SetLayerOptions(1, 0, 0, 100, "Normal");
        PLX_Render(shown.data() + size_t(width) * height * 3, width * 3, 0, 0, width, height);
        PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
        std::vector<uint16_t> flat(size_t(width) * height * 4);
        PLX_Merge(flat.data());
        std::vector<uint16_t> into(size_t(width) * height * 4, 30000);
        PLX_MergeLayerInto(4, into.data());
        std::vector<uint8_t> bytes(shown);
        const auto *f = reinterpret_cast<const uint8_t *>(flat.data());
        bytes.insert(bytes.end(), f, f + flat.size() * 2);
        const auto *t = reinterpret_cast<const uint8_t *>(into.data());
        bytes.insert(bytes.end(), t, t + into.size() * 2);
        return bytes;
    };
    forceBlendIsa(BlendIsa::Scalar);
    const std::vector<uint8_t> reference = withThreads(1, everything);
    for (BlendIsa isa : {BlendIsa::Scalar, BlendIsa::Sse41, BlendIsa::Avx2}) {
        if (forceBlendIsa(isa) != isa) continue;
        EXPECT_EQ(withThreads(1, everything), reference) << int32_t(isa) << ", one thread";
        EXPECT_EQ(withThreads(4, everything), reference) << int32_t(isa) << ", four threads";
    }
}

// A merge whose source and destination overlap a few pixels apart reads pixels the same merge
// has written; it must give what one pixel at a time gives on every instruction set.
TEST_F(BlendLanes, OverlappingRectanglesMergeAsOnePixelAtATime) {
    Random random{5};
    std::vector<uint16_t> start(3 * 70 * 4);
    for (uint16_t &v : start) v = random.colour();
    auto merged = [&](int32_t shift) {
        std::vector<uint16_t> pixels = start;
        const ConstPixelPlane source{pixels.data(), 70, 3, 70 * 4};
        const PixelPlane destination{pixels.data(), 70, 3, 70 * 4};
        MergeOptions options;
        options.mode = BlendMode::Multiply;
        mergeCore(source, 0, 0, 60, 3, nullptr, destination, shift, 0, options);
        return pixels;
    };
    for (int32_t shift : {1, 3, 7}) {
        forceBlendIsa(BlendIsa::Scalar);
        const std::vector<uint16_t> expected = merged(shift);
        for (BlendIsa isa : laneIsas()) {
            forceBlendIsa(isa);
            EXPECT_EQ(merged(shift), expected) << isaName(isa) << " shift " << shift;
        }
    }
}

}  // namespace
