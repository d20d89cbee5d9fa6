// The fixed-point helpers against their formulas spelled out: the edge values of each operand's
// range (and past it, for the signed forms, where host values may go negative) and a sweep.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/fixed_point.h"

namespace {
// Edge values of a channel or weight and one step to either side of the usual wholes.
const std::vector<int64_t> kEdges = {0, 1, 2, 127, 128, 255, 256, 257, 32767, 32768, 65279, 65280, 65534, 65535, 65536};
// The edges and their negatives, and values past a 16-bit range in both directions.
std::vector<int64_t> signedEdges() {
    std::vector<int64_t> v;
    for (int64_t e : kEdges) v.push_back(e), v.push_back(-e);
    for (int64_t e : {int64_t(-1) << 31, int64_t(1) << 20, -(int64_t(1) << 20), (int64_t(1) << 31) - 1}) v.push_back(e);
    return v;
}
// A deterministic sweep over 0..65536 (unsigned) or -131072..131071 (signed).
std::vector<int64_t> sweep(bool negative) {
    std::vector<int64_t> v;
    uint32_t s = 2463534242u;
    for (int i = 0; i < 400; ++i) {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        v.push_back(negative ? int64_t(s % 262144) - 131072 : int64_t(s % 65537));
    }
    return v;
}
std::vector<int64_t> operands(bool negative) {
    std::vector<int64_t> v = negative ? signedEdges() : kEdges;
    const std::vector<int64_t> more = sweep(negative);
    v.insert(v.end(), more.begin(), more.end());
    return v;
}
// Floor division spelled without shifts, to pin the rounding of the signed forms.
int64_t floorDiv(int64_t n, int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); }
}  // namespace

TEST(FixedPoint, ClampsLimitToTheirRanges) {
    struct Case {
        int64_t v;
        uint32_t c16;
        uint16_t s65280;
        uint8_t s8;
    };
    for (const Case &c : {Case{-1, 0, 0, 0}, Case{0, 0, 0, 0}, Case{255, 255, 255, 255}, Case{256, 256, 256, 255},
                          Case{65280, 65280, 65280, 255}, Case{65281, 65281, 65280, 255},
                          Case{65535, 65535, 65280, 255}, Case{65536, 65535, 65280, 255},
                          Case{int64_t(1) << 40, 65535, 65280, 255}, Case{-(int64_t(1) << 40), 0, 0, 0}}) {
        EXPECT_EQ(clamp16(c.v), c.c16) << c.v;
        EXPECT_EQ(saturate16(c.v), uint16_t(c.c16)) << c.v;
        EXPECT_EQ(clamp16Signed(c.v), int64_t(c.c16)) << c.v;
        EXPECT_EQ(saturate65280(c.v), c.s65280) << c.v;
        EXPECT_EQ(saturate8(c.v), c.s8) << c.v;
    }
}

TEST(FixedPoint, UnsignedFormsTruncateLikeTheirFormulas) {
    const std::vector<int64_t> values = operands(false);
    // A channel (0..65535) by a weight (0..65536): the range whose products stay below 2^32.
    for (int64_t x : values)
        for (int64_t y : values) {
            if (x > 65535) continue;
            const uint32_t a = uint32_t(x), b = uint32_t(y), p = uint32_t(y ^ 0x5A5A) & 0xFFFF;
            ASSERT_EQ(mulShift16(a, b), uint32_t((uint64_t(a) * b) >> 16)) << a << " " << b;
            ASSERT_EQ(mulShift8(a, b), uint32_t((uint64_t(a) * b) >> 8)) << a << " " << b;
            ASSERT_EQ(mulShift8(a, b), uint32_t(uint64_t(a) * b / 256)) << a << " " << b;
            ASSERT_EQ(sumShift8(a, b & 511, p, 256 - (b & 255)),
                      uint32_t((uint64_t(a) * (b & 511) + uint64_t(p) * (256 - (b & 255))) / 256))
                << a << " " << b;
            const uint32_t f = b & 255;
            ASSERT_EQ(scaleByByte(a, f), uint32_t((uint64_t(f) + 1) * a / 256)) << a << " " << f;
            if (b <= 65535) {
                const uint64_t wa = 65536 - b;
                const uint32_t layOn = uint32_t((wa * a / 256 + uint64_t(b) * p / 256) / 256);
                ASSERT_EQ(layOn16(a, p, b), layOn) << a << " " << b;
                ASSERT_EQ(mixTwo16(a, uint32_t(wa), p, b), layOn) << a << " " << b;
            }
        }
}

TEST(FixedPoint, EightAndSixteenBitsMeetAtTheHighByte) {
    for (uint32_t v = 0; v < 256; ++v) {
        ASSERT_EQ(widen8(v), v * 256) << v;
        ASSERT_EQ(narrow16(widen8(v)), v) << v;
        ASSERT_EQ(narrow16(widen8(v) + 255), v) << v;  // narrowing truncates the low byte
    }
    EXPECT_EQ(widen8(255), 65280);  // not 65535
    EXPECT_EQ(narrow16(65535), 255);
}

TEST(FixedPoint, UnsignedFormsKeepTheirWholes) {
    for (uint32_t v : {0u, 1u, 255u, 32768u, 65280u, 65535u}) {
        EXPECT_EQ(scaleByByte(v, 255), v) << v;     // 255 is a whole step
        EXPECT_EQ(scaleByByte(v, 0), v >> 8) << v;  // 0 still lets 1/256 through
        EXPECT_EQ(mulShift8(v, 256), v) << v;
        EXPECT_EQ(layOn16(v, 65535 - v, 0), v) << v;               // no coverage keeps the destination
        EXPECT_EQ(mulShift16(v, 65535), v == 0 ? 0 : v - 1) << v;  // the product never reaches the whole
    }
    // A truncation a term and one of the sum: full coverage and equal values lose a step.
    EXPECT_EQ(layOn16(0, 65535, 65535), 65534u);
    EXPECT_EQ(layOn16(65535, 65535, 1), 65534u);
    EXPECT_EQ(layOn16(65535, 65535, 32768), 65535u);
}

TEST(FixedPoint, SignedFormsFloorLikeTheirFormulas) {
    const std::vector<int64_t> values = operands(true);
    for (int64_t a : values) {
        ASSERT_EQ(shift8Floor(a), floorDiv(a, 256)) << a;
        for (int64_t b : values) {
            ASSERT_EQ(mulShift16Floor(a, b), floorDiv(a * b, 65536)) << a << " " << b;
            ASSERT_EQ(mulShift15Floor(a, b), floorDiv(a * b, 32768)) << a << " " << b;
            ASSERT_EQ(mulShift8Floor(a, b), floorDiv(a * b, 256)) << a << " " << b;
            const int64_t k = b % 300;  // weights past 256 and below 0, as host amounts may be
            ASSERT_EQ(lerp8Floor(a, b, k), floorDiv(a * (256 - k) + b * k, 256)) << a << " " << b << " " << k;
            const int64_t wa = 256 - k, wb = (b % 70000);
            ASSERT_EQ(sumShift8Floor(a, wa, b, wb), floorDiv(a * wa + b * wb, 256)) << a << " " << b;
            ASSERT_EQ(mixTwo16Floor(a, wb, b, 65536 - wb),
                      floorDiv(floorDiv(a * wb, 256) + floorDiv(b * (65536 - wb), 256), 256))
                << a << " " << b;
            ASSERT_EQ(mixTwo8Floor(a, wa, b, k), floorDiv(floorDiv(a * wa, 16) + floorDiv(b * k, 16), 16))
                << a << " " << b;
        }
    }
}

TEST(FixedPoint, SignedFormsRoundDownNotTowardZero) {
    // The cases where floor and truncation part: a negative remainder goes one further down.
    EXPECT_EQ(shift8Floor(-1), -1);
    EXPECT_EQ(shift8Floor(-256), -1);
    EXPECT_EQ(shift8Floor(-257), -2);
    EXPECT_EQ(mulShift15Floor(-1, 1), -1);
    EXPECT_EQ(mulShift16Floor(65535, -1), -1);
    EXPECT_EQ(mulShift8Floor(-3, 100), -2);
    // The duotone step of -1 (at the mean 32767): a colour below 255 goes below zero.
    EXPECT_EQ(lerp8Floor(100, 65535, -1), -156);
    EXPECT_EQ(lerp8Floor(65535, 65535, -1), 65535);
    EXPECT_EQ(mixTwo16Floor(-1, 1, 0, 0), -1);
    EXPECT_EQ(mixTwo8Floor(-1, 1, 0, 0), -1);
    // On non-negative operands the signed forms agree with the unsigned ones.
    EXPECT_EQ(mulShift16Floor(65535, 65535), int64_t(mulShift16(65535, 65535)));
    EXPECT_EQ(mixTwo16Floor(300, 65536 - 7000, 65535, 7000), int64_t(layOn16(300, 65535, 7000)));
}
