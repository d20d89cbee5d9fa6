/*
 * Pins the random generator, and the byte arrays drawn from it, to exact values. The generator is
 * shared state: MakeRandArrayByte restarts it from the stored seed and takes one value per byte,
 * but leaves it alone when the array already matches the request. PLX_CreateImage fills the two
 * noise arrays in the same way, so the tests set the seed before they compare.
 */
#include <vector>

#include "canvas_fixture.h"
#include "core/random.h"

namespace {
using RandomArrays = CanvasTest;

std::vector<uint8_t> bytesOf(const RandomByteArray &array) {
    return std::vector<uint8_t>(array.data.get(), array.data.get() + array.length);
}

TEST_F(RandomArrays, TheSequenceIsTheLinearCongruentialOne) {
    seedRandom(0);
    const int32_t expected[] = {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285};
    for (int32_t value : expected) EXPECT_EQ(nextRandom(), value);
}

TEST_F(RandomArrays, NoiseArraysFollowTheSeed) {
    PLX_CreateImage(nullptr, 8, 8, 4, 0);
    // Each byte is the next generator value modulo 255 or 254. The second value for seed 0 is
    // 7719, which gives 69 here and 99 in the other array; both arrays start from the same seed.
    const uint8_t first255[] = {38, 69, 73, 142, 185, 67, 205, 155};
    const uint8_t first254[] = {38, 99, 156, 151, 219, 113, 237, 27};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(randomState().noiseBytes255.data[i], first255[i]);
        EXPECT_EQ(randomState().noiseBytes254.data[i], first254[i]);
    }
    const std::vector<uint8_t> seed0 = bytesOf(randomState().noiseBytes255);
    for (uint8_t b : seed0) ASSERT_LT(b, 255);

    randomState().randomSeed = 7;
    PLX_CreateImage(nullptr, 8, 8, 4, 0);
    const std::vector<uint8_t> seed7 = bytesOf(randomState().noiseBytes255);
    EXPECT_NE(seed7, seed0);
    const uint8_t first7[] = {61, 82, 170, 155, 221, 141, 62, 64};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(seed7[i], first7[i]);

    randomState().randomSeed = 0;
    PLX_CreateImage(nullptr, 8, 8, 4, 0);
    EXPECT_EQ(bytesOf(randomState().noiseBytes255), seed0);
}

TEST_F(RandomArrays, AnUnchangedRequestDoesNotDrawAgain) {
    RandomByteArray array;
    MakeRandArrayByte(array, 1000, 48);
    const uint8_t *data = array.data.get();
    seedRandom(12345);
    MakeRandArrayByte(array, 1000, 48);
    EXPECT_EQ(array.data.get(), data);
    // The value after seeding is noted, then the generator is seeded again. Had the repeated
    // request drawn anything, the next value would come from further along.
    seedRandom(12345);
    const int32_t continuation = nextRandom();
    seedRandom(12345);
    MakeRandArrayByte(array, 1000, 48);
    EXPECT_EQ(nextRandom(), continuation);  // the generator was left alone
    // Any change of modulus, length or seed draws afresh and leaves the generator advanced.
    MakeRandArrayByte(array, 256, 48);
    EXPECT_EQ(array.modulus, 256);
    seedRandom(0);
    for (int i = 0; i < 48; ++i) nextRandom();
    const int32_t after48 = nextRandom();
    // Asking for 47 first makes the request for 48 a changed one. It starts over from seed 0 and
    // uses 48 values, so the next value is the 49th.
    MakeRandArrayByte(array, 256, 47);
    MakeRandArrayByte(array, 256, 48);
    EXPECT_EQ(nextRandom(), after48);
    DeleteRandArrayBtye(array);
    EXPECT_FALSE(array.data);
    EXPECT_EQ(array.length, 0);
}

TEST_F(RandomArrays, NonsenseRequestsLeaveAnEmptyArray) {
    RandomByteArray array;
    // A modulus of 0 would mean a division by zero, so no array is made.
    MakeRandArrayByte(array, 0, 10);
    EXPECT_FALSE(array.data);
    MakeRandArrayByte(array, 255, -1);
    EXPECT_FALSE(array.data);
    setAllocationFailureHookForTesting([](size_t) { return true; });
    PLX_SetLastError("");
    MakeRandArrayByte(array, 255, 100);
    EXPECT_FALSE(array.data);
    EXPECT_STREQ(PLX_GetLastError(), "MakeRandArrayByte Excpt");
}
}  // namespace
