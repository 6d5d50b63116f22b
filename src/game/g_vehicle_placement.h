#pragma once
// Where a player may put a deployable vehicle down: the spot ahead of him must be in sight, free
// of other players' spots, and a box of the vehicle's size swept down onto it must land on level
// enough world ground. Read by the player method canplayerplacevehicle.
#include "universal/q_shared.h"

struct game_entity_t;

enum : int {
    VEH_PLACEMENT_SIGHT_CONTENTS = 0x2818011,
    VEH_PLACEMENT_SWEEP_CONTENTS = 0x2818211,
};

// True when the vehicle fits; origin and angles are where and how it would stand (on a failure
// the spot as far as the test got).
bool G_CanPlayerPlaceVehicle(const game_entity_t *player, float radius, float height, float forwardDist, float upDist,
                             float sweepDist, float minNormalZ, vec3_t outOrigin, vec3_t outAngles);
