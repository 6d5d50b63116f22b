#pragma once
// The shared game's name hash, used by the perk table and the animation name tables.
#include <cstdint>

// The sum of lower-case(character) * (position + 119), characters as signed bytes, in wrapping
// 32-bit arithmetic; 0 for an empty text, and a sum of -1 becomes 0.
int32_t BG_AnimNameHash(const char *text);
