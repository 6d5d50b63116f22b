#pragma once
// Random numbers: the shared game generator, the C run time's generator and a stateless
// generator on a caller-held seed.
#include <cstdint>

// The C run time's generator with the original platform's constants and 15-bit range
// (the host library's rand has a 31-bit range and would break every rand() / 32768).
constexpr int I_RAND_MAX = 32767;
int I_rand();
void I_srand(uint32_t seed);

// The shared generator, seeded by the server game at game start. Not per thread.
void Com_SetRandomSeed(uint32_t seed);
uint32_t *Com_GetRandomSeedPtr();
// [min, max)
float RandomFloatRange(float min, float max);
// [min, max)
int RandomIntRange(int min, int max);

// From I_rand: [0, 1) and [-1, 1).
float RandomFloat();
float RandomFloatSigned();

// Advances *seed and returns 0..32767.
int RandWithSeed(int *seed);

// Standard normal density and distribution function.
float Com_GaussianDensity(float x);
float Com_NormalDistribution(float x);
