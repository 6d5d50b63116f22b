#pragma once
// The seeded generator shared by movement and the weapon code: seed = seed * 214013 + 2531011
// modulo 2^32, value = seed >> 17, so the server and the prediction draw the same numbers from
// a seed built from the command.
#include <cstdint>

// Mixes the low byte of the seed into its upper bytes.
void BG_SeedRandom(int32_t *seed);
// Advances the seed; 0..32767.
int BG_RandomInt(int32_t *seed);
// Advances the seed; min + value * (max - min) / 32768.
int BG_RandomIntRange(int min, int max, int32_t *seed);
// Advances the seed; value / 32768.
float BG_RandomFloatFromSeed(int32_t *seed);
// Four advances at once: seed = 159719620 - seed * 570470319.
void BG_AdvanceSeed4(int32_t *seed);
