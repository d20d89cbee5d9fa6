/*
 * Numbers come from a linear congruential generator with per-thread state. Filling an array
 * reseeds that state from the shared randomSeed, so later nextRandom calls on the same thread
 * continue from where the fill stopped.
 */
#include "core/random.h"

#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
thread_local uint32_t generatorState = 0;
}

void seedRandom(uint32_t seed) noexcept { generatorState = seed; }

int32_t nextRandom() noexcept {
    // Unsigned arithmetic wraps modulo 2^32: from state 0 this gives 2531011, and the shift then
    // yields 38.
    generatorState = generatorState * 214013u + 2531011u;
    return static_cast<int32_t>((generatorState >> 16) & 0x7FFF);
}

void MakeRandArrayByte(RandomByteArray &array, int32_t modulus, int32_t length) {
    const int32_t seed = randomState().randomSeed;
    if (array.data && array.length == length && array.modulus == modulus && array.seed == seed) return;
    array.data.reset();
    // Cleared before any early return, so a failed fill never matches stale settings.
    array.length = array.modulus = array.seed = 0;
    if (length < 0 || modulus <= 0) return;  // nothing sensible to draw
    seedRandom(static_cast<uint32_t>(seed));
    array.data = allocateArray<uint8_t>(static_cast<size_t>(length));
    if (!array.data) return setLastError(error_text::MakeRandArrayByte);
    uint8_t *bytes = array.data.get();
    for (int32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(nextRandom() % modulus);
    array.length = length;
    array.modulus = modulus;
    array.seed = seed;
}

void DeleteRandArrayBtye(RandomByteArray &array) noexcept {
    array.data.reset();
    array.length = array.modulus = array.seed = 0;
}
