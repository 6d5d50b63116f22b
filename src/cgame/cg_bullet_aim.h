#pragma once
// The local player's aim listed hit by hit, for the physics debug display; apart from the bullet
// records so that the server's bullet code can include it too.
#include <cstdint>

#include "universal/q_shared.h"

// One hit of the aim trace; hit entity 1023 when nothing was hit, distance -1 when the bullet did
// not pass through.
struct BulletHitInfo {
    vec3_t position;
    vec3_t normal;
    int32_t surfaceType;
    float distance;
    int32_t hitEntity;
    // Keeps the record at its 40 bytes.
    int32_t reserved;
};
static_assert(sizeof(BulletHitInfo) == 40);

// What the local player's weapon would hit, at most capacity entries, in order along the shot;
// none while no client game runs or the weapon has no muzzle.
void CG_ComputeLocalPlayerAimTrace(BulletHitInfo *hits, int capacity, int *count);
