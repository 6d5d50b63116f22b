#pragma once
// The zombies mode's zero-gravity volumes: named boxes the client-side map spawn makes
// (cg_spawn), each switched on and off by name from script.
#include <cstdint>

#include "universal/q_shared.h"

enum : int {
    MAX_ZERO_GRAVITY_VOLUMES = 32,
    ZERO_GRAVITY_VOLUME_NAME_SIZE = 32, // 31 characters and the terminator
};

struct ZeroGravityVolume {
    char name[ZERO_GRAVITY_VOLUME_NAME_SIZE];
    vec3_t mins;
    vec3_t maxs;
    int32_t on;
    // An airlock volume decides alone for the points it holds.
    int32_t airlock;
};

extern int32_t num_zero_gravity_volumes;
extern ZeroGravityVolume zero_gravity_volumes[MAX_ZERO_GRAVITY_VOLUMES];

// Appends a volume (switched off), its name cut to 31 characters; false when the table is full.
bool CG_AddZeroGravityVolume(const char *name, const vec3_t mins, const vec3_t maxs);
// Switches every volume whose name equals name in any case.
void CG_SetZeroGravityVolumesOn(const char *name, bool on);
// Empties the table (the client-side map goes away).
void CG_ClearZeroGravityVolumes();
