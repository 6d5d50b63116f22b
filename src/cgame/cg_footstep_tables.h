#pragma once
// The footstep tables as fast files store them (32-bit layouts): the sound table (seven aliases
// per surface type, kept as the client game's plain data) and the effect table (one effect per
// surface type).
#include <cstddef>
#include <cstdint>

struct FxEffectDef;

enum : int {
    FOOTSTEP_SURFACE_TYPES = 32,
};

struct FootstepTable {
    const char *name;
    uint8_t data[896];
};
static_assert(sizeof(FootstepTable) == 900);

struct FootstepFXTable {
    const char *name;
    FxEffectDef *footstepFX[FOOTSTEP_SURFACE_TYPES];
};
static_assert(sizeof(FootstepFXTable) == 132);
