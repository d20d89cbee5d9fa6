// The engine's one pseudo-random sequence and the byte arrays drawn from it. The same seed gives
// the same grit and noise on every run.
#pragma once
#include <cstdint>
#include "support/heap.h"

// The generator's state is per thread; seeding sets it, every draw returns 0..32767.
void seedRandom(uint32_t seed) noexcept;
int32_t nextRandom() noexcept;

struct RandomByteArray {
    HeapArray<uint8_t> data;
    int32_t modulus = 0;
    int32_t seed = 0;  // the randomSeed the data was drawn from
    int32_t length = 0;
};

// The noise arrays grit and colour variation draw from, and the seed they were drawn from.
struct RandomState {
    RandomByteArray noiseBytes255, noiseBytes254, colorVaryBytes, lumVaryBytes;
    int32_t randomSeed = 0;
};
[[gnu::const]] RandomState &randomState();

// Fills the array with `length` draws modulo `modulus`, reseeding from randomSeed; returns at once
// when the array already holds exactly that. Without the memory the array is left empty and the
// last error says so; the caller goes on without it.
void MakeRandArrayByte(RandomByteArray &array, int32_t modulus, int32_t length);
void DeleteRandArrayBtye(RandomByteArray &array) noexcept;
