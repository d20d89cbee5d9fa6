// Coverage rules A and B/C and the partial-coverage blend, alone and through the masked loads.
#include <optional>

#include "core/coverage.h"
#include "core/pixel_transfer.h"
#include "transfer_fixture.h"

namespace {

// An empty optional means the plane is missing, which gives full coverage, while level 0 is a
// plane that blocks. The two must stay distinct.
struct CoverageCase {
    std::optional<uint8_t> texture;  // none: no texture
    std::optional<uint16_t> mask;    // none: mask disabled
    // Rule A puts 0xFF below a mask's high byte, or gives 0 if that byte is 0: 32768 and 0x80FF
    // both give 33023. Rule B gives the level less 1, with 0 and 65535 kept: 0x80FF gives 33022. A
    // texture level counts double in the high byte and is full from 128: 127 gives 254 * 256 + 255
    // = 65279 under A. Two planes are multiplied and divided by 65535, rounding down: 767 x 511 /
    // 65535 = 5.
    uint32_t ruleA, ruleB;
};

// Expected values worked out by hand from the two rules.
const CoverageCase kCoverageCases[] = {
    {std::nullopt, std::nullopt, 65535, 65535},
    {0, std::nullopt, 0, 0},
    {1, std::nullopt, 767, 511},
    {64, std::nullopt, 33023, 32767},
    {127, std::nullopt, 65279, 65023},
    {128, std::nullopt, 65535, 65535},
    {255, std::nullopt, 65535, 65535},
    {std::nullopt, 0, 0, 0},
    {std::nullopt, 1, 0, 0},
    {std::nullopt, 255, 0, 254},
    {std::nullopt, 256, 511, 255},
    {std::nullopt, 32767, 32767, 32766},
    {std::nullopt, 32768, 33023, 32767},
    {std::nullopt, 0x80FF, 33023, 33022},
    {std::nullopt, 65279, 65279, 65278},
    {std::nullopt, 65280, 65535, 65279},
    {std::nullopt, 65534, 65535, 65533},
    {std::nullopt, 65535, 65535, 65535},
    {127, 32768, 32894, 32511},
    {1, 256, 5, 1},
    {255, 0, 0, 0},
    {0, 65535, 0, 0},
};

// The row points at the caller's levels, which must outlive it; null means that the plane is
// missing. It is 1 column wide.
CoverageRow rowOf(const uint8_t *texture, const uint16_t *mask) { return {texture, mask, 1}; }

}  // namespace

TEST(CoverageRules, MatchTheArithmeticForEveryCase) {
    for (const CoverageCase &c : kCoverageCases) {
        const uint8_t t = c.texture.value_or(0);
        const uint16_t m = c.mask.value_or(0);
        const CoverageRow row = rowOf(c.texture ? &t : nullptr, c.mask ? &m : nullptr);
        // -1 stands for a missing plane; the int cast keeps a uint8_t level from being printed as
        // a character.
        SCOPED_TRACE(testing::Message() << "texture " << (c.texture ? int(t) : -1) << " mask "
                                        << (c.mask ? int(m) : -1));
        EXPECT_EQ(steppedCoverage(row, 0), c.ruleA);
        EXPECT_EQ(proportionalCoverage(row, 0), c.ruleB);
        EXPECT_EQ(proportionalCoverage(row, 0), c.ruleB);
    }
}

TEST(CoverageRules, ColumnsOutsideThePlanesKeepFullCoverage) {
    const uint16_t m = 0;
    const CoverageRow row = rowOf(nullptr, &m);
    EXPECT_EQ(steppedCoverage(row, 0), 0u);
    // The row has 1 column, so columns 1 and -1 lie outside it and count as fully covered,
    // although the mask level is 0. The bounds test must hold for negative columns too.
    EXPECT_EQ(steppedCoverage(row, 1), 65535u);
    EXPECT_EQ(proportionalCoverage(row, -1), 65535u);
}

TEST(CoverageRules, PartialBlendIsTheWeightedSumOfSourceAndDestination) {
    struct Case {
        uint32_t s, d, cov;
        uint16_t expected;
    };
    // The result is ((s << 8) * cov + d * (65535 - cov)) >> 16. The weights add up to 65535 but
    // the shift divides by 65536, so equal values lose 1: 255 over 65280 at coverage 32768 gives
    // 65279. Full coverage would lose 1 as well, so it has to be a plain copy.
    const Case cases[] = {
        {200, 0x4000, 33023, 33927},
        {100, 0x8000, 33023, 29155},
        {50, 0xC000, 33023, 30833},
        {180, 0x9000, 33023, 41507},
        {255, 0, 1, 0},
        {255, 65535, 65534, 65279},
        {0, 65535, 32768, 32766},
        {255, 65280, 32768, 65279},
    };
    for (const Case &c : cases)
        EXPECT_EQ(blendPartialCoverage(c.s, c.d, c.cov), c.expected) << c.s << " " << c.d << " " << c.cov;
}

// ---- Through the loads ---------------------------------------------------------------------------

class MaskedLoadTest : public TransferTest {
protected:
    // The four channels differ, so a mixed-up one shows. Copied whole, the source becomes 51200,
    // 25600, 12800 and 46080.
    static constexpr Pixel64 kDestination = {0x4000, 0x8000, 0xC000, 0x9000};
    static constexpr Pixel32 kSource = {200, 100, 50, 180};

    // Loads one source pixel over one destination pixel through the planes, on a 1 x 1 canvas.
    Pixel64 loadOne(Pixel32 source, Pixel64 destination, bool locked, std::optional<uint8_t> texture,
                    std::optional<uint16_t> mask) {
        makeCanvas(1, 1);
        slot(2).transparencyLocked = locked ? 1 : 0;
        pixel(2, 0, 0) = destination;
        if (texture) makeTexture(*texture);
        maskPlane().enabled = mask.has_value();
        if (mask) setMaskLevels(*mask);
        PLX_LoadRGBA32Layer(&source.r, 4, 2, 0, 0, 1, 1, 1);
        return pixel(2, 0, 0);
    }
};

TEST_F(MaskedLoadTest, CoverageDecidesBetweenCopySkipAndBlend) {
    struct Case {
        const char *what;
        Pixel32 source;
        Pixel64 destination;
        bool locked;
        std::optional<uint8_t> texture;
        std::optional<uint16_t> mask;
        Pixel64 expected;
    };
    const Pixel32 s = kSource, clearSource = {200, 100, 50, 0};
    const Pixel64 d = kDestination, clearDestination = {0x4000, 0x8000, 0xC000, 0};
    // 0x80FF gives the stepped coverage 33023. Over a destination of alpha 0 the source colour
    // goes in whole and just the alpha is scaled: 46080 * 33023 >> 16 = 23219. A transparent
    // source leaves the colour and scales the old alpha: 36864 * 32512 >> 16 = 18288. The lock
    // keeps the old alpha and does not alter the colour result.
    const Case cases[] = {
        {"full coverage copies", s, d, false, std::nullopt, 65535, {51200, 25600, 12800, 46080}},
        {"full coverage, locked", s, d, true, std::nullopt, 65535, {51200, 25600, 12800, 0x9000}},
        {"full coverage keeps a transparent source's colour",
         clearSource,
         d,
         false,
         std::nullopt,
         65535,
         {51200, 25600, 12800, 0}},
        {"zero coverage skips", s, d, false, std::nullopt, 0, d},
        {"zero coverage from the texture", s, d, false, 0, 65535, d},
        {"partial coverage blends", s, d, false, std::nullopt, 0x80FF, {33927, 29155, 30833, 41507}},
        {"partial coverage, locked", s, d, true, std::nullopt, 0x80FF, {33927, 29155, 30833, 0x9000}},
        {"texture 127 blends", s, d, false, 127, 65535, {51063, 25627, 12941, 46043}},
        {"texture 128 copies", s, d, false, 128, std::nullopt, {51200, 25600, 12800, 46080}},
        {"transparent destination takes the colour unblended",
         s,
         clearDestination,
         false,
         std::nullopt,
         0x80FF,
         {51200, 25600, 12800, 23219}},
        {"transparent destination, locked", s, clearDestination, true, std::nullopt, 0x80FF, {51200, 25600, 12800, 0}},
        {"transparent source thins the alpha",
         clearSource,
         d,
         false,
         std::nullopt,
         0x80FF,
         {0x4000, 0x8000, 0xC000, 18288}},
        {"transparent source, locked", clearSource, d, true, std::nullopt, 0x80FF, d},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(loadOne(c.source, c.destination, c.locked, c.texture, c.mask), c.expected) << c.what;
        // loadOne has no step of its own that removes a texture; the reset keeps one case's planes
        // from weighing on the next.
        resetEngineForTest();
    }
}

TEST_F(MaskedLoadTest, UnmaskedLoadClearsUnderATransparentSourceUnlessLocked) {
    makeCanvas(2, 1);
    pixel(2, 0, 0) = kDestination;
    pixel(2, 1, 0) = kDestination;
    const Pixel32 source[2] = {{200, 100, 50, 0}, {255, 1, 2, 3}};
    // Without the mask, a source pixel of alpha 0 clears the colour as well, where the masked load
    // at full coverage keeps it.
    PLX_LoadRGBA32Layer(&source[0].r, 8, 2, 0, 0, 2, 1, 0);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{0, 0, 0, 0}));
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{65280, 256, 512, 768}));

    pixel(2, 0, 0) = kDestination;
    slot(2).transparencyLocked = 1;
    // With the alpha locked, colour is copied even from the source pixel of alpha 0. Pixel (1, 0)
    // was not refilled: its alpha 768 is what the first load left.
    PLX_LoadRGBA32Layer(&source[0].r, 8, 2, 0, 0, 2, 1, 0);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{51200, 25600, 12800, 0x9000}));
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{65280, 256, 512, 768}));
}

TEST_F(MaskedLoadTest, UseMaskWithoutMaskOrTextureIsAPlainLoad) {
    makeCanvas(1, 1);
    maskPlane().enabled = false;
    pixel(2, 0, 0) = kDestination;
    const Pixel32 source = {200, 100, 50, 0};
    // The cleared pixel tells the two paths apart: the masked one at full coverage would have
    // given {51200, 25600, 12800, 0}.
    PLX_LoadRGBA32Layer(&source.r, 4, 2, 0, 0, 1, 1, 1);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{0, 0, 0, 0}));
}

TEST_F(MaskedLoadTest, OnlyTheLowByteOfUseMaskCounts) {
    makeCanvas(1, 1);
    setMaskLevels(0);
    const Pixel32 source = kSource;
    // 0x100 has a low byte of 0, so it means no mask; through mask level 0 the pixel would not
    // have been written.
    PLX_LoadRGBA32Layer(&source.r, 4, 2, 0, 0, 1, 1, 0x100);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{51200, 25600, 12800, 46080}));
}

TEST_F(MaskedLoadTest, LoadRGBA32IntoAlwaysUsesTheMask) {
    makeCanvas(1, 1);
    setMaskLevels(0);
    const Pixel32 source = kSource;
    PLX_LoadRGBA32Into(&source.r, 4, 2, 0, 0, 1, 1);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{0, 0, 0, 0}));
    setMaskLevels(65535);
    PLX_LoadRGBA32Into(&source.r, 4, 2, 0, 0, 1, 1);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{51200, 25600, 12800, 46080}));
}

TEST_F(MaskedLoadTest, MaskAndTextureAreReadAtTheCanvasPosition) {
    makeCanvas(3, 2);
    setMaskLevels(65535);
    maskAt(2, 1) = 0;
    const Pixel32 source = kSource;
    // A 1 x 1 load at (2, 1) reads mask level (2, 1).
    PLX_LoadRGBA32Layer(&source.r, 4, 2, 2, 1, 1, 1, 1);
    // Read at the buffer position (0, 0), the mask would be 65535 and the pixel copied.
    EXPECT_EQ(pixel(2, 2, 1), (Pixel64{0, 0, 0, 0}));
    PLX_LoadRGBA32Layer(&source.r, 4, 2, 1, 1, 1, 1, 1);
    EXPECT_EQ(pixel(2, 1, 1), (Pixel64{51200, 25600, 12800, 46080}));
}

TEST_F(TransferTest, LoadRGB24ThroughMaskWritesColourOnly) {
    makeCanvas(3, 1);
    fill(2, {0x4000, 0x8000, 0xC000, 0x9000});
    maskAt(0, 0) = 65535;
    maskAt(1, 0) = 0;
    maskAt(2, 0) = 0x80FF;
    const uint8_t source[9] = {200, 100, 50, 200, 100, 50, 200, 100, 50};
    // The coverage is the stepped one, 33023 for 0x80FF, so the colours match those of the RGBA32
    // load, while the alpha stays even without a lock.
    PLX_LoadRGB24(source, 9, 1);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{51200, 25600, 12800, 0x9000}));
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{0x4000, 0x8000, 0xC000, 0x9000}));
    EXPECT_EQ(pixel(2, 2, 0), (Pixel64{33927, 29155, 30833, 0x9000}));
}

TEST_F(TransferTest, LoadRGB24ToAlphaTakesTheAverageOrThroughTheMaskTheFirstByte) {
    makeCanvas(3, 1);
    fill(2, {1, 2, 3, 0x9000});
    const uint8_t source[9] = {200, 10, 30, 200, 10, 30, 200, 10, 30};
    PLX_LoadRGB24ToAlpha(source, 9, 0);
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(pixel(2, x, 0), (Pixel64{1, 2, 3, 80 << 8}));

    // Refilled because the first load replaced the alpha, and the blocked and the partly covered
    // pixel need the old 0x9000.
    fill(2, {1, 2, 3, 0x9000});
    maskAt(0, 0) = 65535;
    maskAt(1, 0) = 0;
    maskAt(2, 0) = 32768;  // proportional: 32767
    PLX_LoadRGB24ToAlpha(source, 9, 1);
    EXPECT_EQ(pixel(2, 0, 0).a, 200 << 8);
    EXPECT_EQ(pixel(2, 1, 0).a, 0x9000);
    // Proportional coverage with the first byte, 200: (51200 * 32767 + 36864 * 32768) >> 16 =
    // 44031. Stepped coverage would give 44087.
    EXPECT_EQ(pixel(2, 2, 0).a, 44031);
    EXPECT_EQ(pixel(2, 2, 0).r, 1);
}

TEST_F(TransferTest, ClearMaskedBlendsColourAndMakesPartialPixelsOpaque) {
    makeCanvas(3, 1);
    fill(2, {0x4000, 0x8000, 0xC000, 0x9000});
    maskAt(0, 0) = 65535;
    maskAt(1, 0) = 0;
    maskAt(2, 0) = 32768;
    PLX_ClearMasked(10, 20, 30, 40);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{10 << 8, 20 << 8, 30 << 8, 40 << 8}));
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{0x4000, 0x8000, 0xC000, 0x9000}));
    // The coverage is proportional: red is (2560 * 32767 + 16384 * 32768) >> 16 = 9471. The alpha
    // is not blended: a partly covered pixel becomes 65535, while the fully covered one takes 40
    // << 8.
    EXPECT_EQ(pixel(2, 2, 0), (Pixel64{9471, 18943, 28415, 65535}));

    maskPlane().enabled = false;
    PLX_ClearMasked(10, 20, 30, 40);
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{10 << 8, 20 << 8, 30 << 8, 40 << 8}));
}

TEST_F(TransferTest, ClearMaskedAlphaFollowsTheMaskedLoad) {
    makeCanvas(2, 1);
    const Pixel64 d = {0x4000, 0x8000, 0xC000, 0x9000};
    fill(2, d);
    maskAt(0, 0) = 0x80FF;
    maskAt(1, 0) = 0;
    // Unlike ClearMasked, this uses the stepped coverage and blends the alpha; the results are
    // those of a masked load of {200, 100, 50, 180}.
    PLX_ClearMaskedAlpha(200, 100, 50, 180);
    EXPECT_EQ(pixel(2, 0, 0), (Pixel64{33927, 29155, 30833, 41507}));
    EXPECT_EQ(pixel(2, 1, 0), d);

    // Mask off and unlocked: a plain clear. Mask off but locked: colour only.
    maskPlane().enabled = false;
    // Alpha 0 does not wipe the colour here, unlike an unmasked load from a source of alpha 0.
    PLX_ClearMaskedAlpha(1, 2, 3, 0);
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{256, 512, 768, 0}));
    fill(2, d);
    slot(2).transparencyLocked = 1;
    PLX_ClearMaskedAlpha(1, 2, 3, 0);
    EXPECT_EQ(pixel(2, 1, 0), (Pixel64{256, 512, 768, 0x9000}));
}

TEST_F(TransferTest, ClearMaskedAlphaDoesNothingWithoutMemory) {
    makeCanvas(2, 1);
    const Pixel64 d = {0x4000, 0x8000, 0xC000, 0x9000};
    fill(2, d);
    slot(2).transparencyLocked = 1;
    // The hook refuses every size, so the call gets no working memory and must leave the layer as
    // it was, not half cleared.
    setAllocationFailureHookForTesting([](size_t) { return true; });
    PLX_ClearMaskedAlpha(1, 2, 3, 4);
    setAllocationFailureHookForTesting(nullptr);
    EXPECT_EQ(pixel(2, 0, 0), d);
}
