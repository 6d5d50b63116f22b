#pragma once
// The server's record of a vehicle entity (the entity's `vehicle`): the members game scripts
// read and write through the vehicle fields.
#include <cstdint>

#include "universal/q_shared.h"

enum : uint32_t {
    VEH_FLAG_ON_PATH = 0x2,
    VEH_FLAG_DONT_EJECT_OCCUPANTS_ON_DEATH = 0x100,
    VEH_FLAG_CHECK_FOR_PREDICTED_CRASH = 0x1000,
    VEH_FLAG_AIRCRAFT_COLLISION_ENABLED = 0x2000,
};

struct scr_vehicle_t {
    int16_t defIndex;
    int32_t team;
    uint32_t flags;
    float speed;
    vec3_t velocity;
    float turretRotScale;
    float modelSwapDelay;
    int32_t oneExhaust;
    float deathQuakeScale;
    float deathQuakeDuration;
    float deathQuakeRadius;
    int32_t addToCompass;
    vec3_t pathPos;
    vec3_t pathLookPos;
    float pathWidth;
    float pathWidthLookAheadFrac;
    float pathDistanceTraveled;
    const void *auxPaths[2]; // the two auxiliary path records; present only off the node path
    float heliHeightLockOffset;
    float driveBySoundTime0;
    float driveBySoundTime1;
    float fovCosine;
    float fovCosineBusy;
    float maxSightDistSqrd;
    int32_t sightLatency;
    float highlyAwareRadius;
    int32_t ignoreCloseFoliage;
    int16_t wheelBoneIndex[6]; // -1: no such wheel
    void *physics;             // the physics vehicle part; none without the physics vehicle
};
