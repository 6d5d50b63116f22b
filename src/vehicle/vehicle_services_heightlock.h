#pragma once
// What the collision model's vertical brush-model trace asks of the vehicle paths before they
// exist: the helicopter height-lock patches, brush models placed in the map that a helicopter's
// height locks to. No map is loaded, so the table is empty.
#include <cstdint>

#include "qcommon/cm_local.h"

enum : int {
    MAX_HELI_HEIGHT_LOCK_PATCHES = 32,
};

struct HeliHeightLockPatch {
    clipHandle_t model; // a brush model
    vec3_t origin;
    int32_t value;
    int32_t enabled; // 0: skipped unless every patch is asked for
};
static_assert(sizeof(HeliHeightLockPatch) == 24);

extern int32_t num_heli_height_lock_patches;
extern HeliHeightLockPatch heli_height_lock_patches[MAX_HELI_HEIGHT_LOCK_PATCHES];
