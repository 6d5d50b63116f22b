#pragma once
// The server's side of player-driven vehicles before the vehicle code exists: the driven
// definition, wheel positions from the vehicle record's wheel bones, its physics part and
// collision map. A dedicated server with no vehicle models loaded has no wheel bones.
#include "universal/q_shared.h"

struct player_state_t;
struct vehicle_move_t;
struct VehicleDef;
struct game_entity_t;

enum : int {
    VEHICLE_WHEEL_BONE_NONE = -1,
};

// The definition of the vehicle record of vehicleState.entity; the first registered one when
// that entity has none.
VehicleDef *G_VehicleDefForDriver(int localClientNum, const player_state_t *ps);
bool G_VehicleWheelPos(int localClientNum, const vehicle_move_t *move, int wheel, vec3_t outPos);
void *G_VehiclePhysics(int localClientNum, const player_state_t *ps);
void *G_VehicleCollisionMap(int localClientNum, int entityNum);
// The bounds of the definition's world model; false when it has none.
bool G_VehicleModelBounds(const VehicleDef *def, vec3_t mins, vec3_t maxs);
// The wheel's bone index, VEHICLE_WHEEL_BONE_NONE when the vehicle has no such wheel.
int G_VehicleWheelBone(const game_entity_t *ent, int wheel);
