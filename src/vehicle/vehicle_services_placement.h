#pragma once
// Where a player could put a vehicle down, before the vehicle placement test exists: the test
// sweeps a cylinder of the query's size out from the player, and with no vehicle placement
// built here no spot is ever found.
#include "universal/q_shared.h"

struct game_entity_t;

struct VehiclePlacementQuery {
    float radius;
    float height;
    float forwardDistance;
    float upDistance;
    float sweepDistance;
    float minNormal;
};

// False when no spot suits; origin and angles are the player's own then.
bool VEH_CanPlayerPlaceVehicle(const game_entity_t *player, const VehiclePlacementQuery *query, vec3_t origin,
                               vec3_t angles);
