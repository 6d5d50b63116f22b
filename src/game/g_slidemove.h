#pragma once
// The slide move of a non-player box (movers, vehicles, linked entities): along its velocity
// through the world, sliding along what it hits, and with the step form stepping up ledges of
// up to 18 units.
#include <cstdint>

#include "universal/q_shared.h"

struct CollmapGeomList;
struct VehicleDef;

struct stepslide_params_t {
    float frameTime; // seconds
    const float *mins;
    const float *maxs;
    float *origin;
    float *velocity;
    uint8_t applyGravity;
    uint8_t hasGround;
    const float *groundNormal; // required with hasGround
    uint8_t keepVerticalWhenStuck;
    uint8_t *stuckOut; // set when the move starts in solid; may be null
    int32_t passEntityNum;
    int32_t clipMask;
    int32_t hitEntityNum; // out: the entity of the last hit, ENTITYNUM_NONE for none
    uint8_t useGjk;       // a vehicle's convex shape slides instead of the box
    const void *gjkKey;   // with useGjk: the vehicle's collision context key
    const VehicleDef *gjkDef;                // and its definition
    const CollmapGeomList *gjkCollisionMap;  // and its model's collision map, null when none
    void (*clipVelocity)(const vec3_t in, const vec3_t normal, vec3_t out);
};

// Whether anything was hit.
bool G_SlideMove(stepslide_params_t *params);
bool G_StepSlideMove(stepslide_params_t *params);
