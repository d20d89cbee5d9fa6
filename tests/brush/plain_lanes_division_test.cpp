// The plain-paint lanes divide by the output alpha without a division instruction where they can,
// and by a double-precision reciprocal elsewhere. Each claim is checked over every input it covers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "brush/dab_plain_lanes.h"

#if defined(__SSE2__)
namespace {

uint32_t exactQuotient(uint32_t x, uint32_t alpha) {
    const uint64_t q = (uint64_t(x) << 16) / alpha;
    return q > 65535 ? 65535 : uint32_t(q);
}

TEST(PlainLanesDivision, TheReciprocalGivesTheExactQuotientForEveryValueAndAlpha) {
    // Eight values per call: two pixels of four lanes, each pixel with its own alpha.
    std::atomic<int64_t> wrong{0};
#pragma omp parallel for schedule(dynamic, 256)
    for (int32_t alpha = 1; alpha <= 65535; ++alpha) {
        int64_t misses = 0;
        const __m128i alphas = _mm_set1_epi16(int16_t(alpha));
        alignas(16) uint16_t out[8];
        for (uint32_t first = 0; first < 65535; first += 8) {
            alignas(16) uint16_t in[8];
            for (uint32_t lane = 0; lane < 8; ++lane) in[lane] = uint16_t(std::min<uint32_t>(first + lane, 65534));
            const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i *>(in));
            _mm_store_si128(reinterpret_cast<__m128i *>(out), dividedLanes(x, alphas));
            for (uint32_t lane = 0; lane < 8; ++lane) misses += out[lane] != exactQuotient(in[lane], uint32_t(alpha));
        }
        if (misses) wrong += misses;
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(PlainLanesDivision, TheTwoCommonAlphasNeedNoDivision) {
    // oA = 65535: x x 65536 / 65535 is x for every x below 65535.
    // oA = 65534: x + ((x + 1) >> 15), in 16-bit lanes (65536 at x = 65534 wraps as the clamp does).
    for (uint32_t x = 0; x < 65535; ++x) {
        ASSERT_EQ(exactQuotient(x, 65535), x) << x;
        const uint32_t shortcut = uint16_t(x + uint16_t((uint16_t(x + 1)) >> 15));
        ASSERT_EQ(shortcut, exactQuotient(x, 65534)) << x;
    }
}

}  // namespace
#endif
