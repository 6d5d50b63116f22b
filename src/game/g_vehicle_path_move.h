#pragma once
// Vehicles following a path of vehicle nodes each frame: the path position advanced by the
// vehicle's speed, node notifies, path offsets and transitions, the move itself (kinematic or
// through the physics vehicle) and what happens at the end of the path.
#include "universal/q_shared.h"
#include "vehicle/vehicle_record.h"

struct VehicleDef;
struct game_entity_t;

void VEH_UpdatePathMovement(game_entity_t *ent);
// The vehicle's avoidance agent (when it has one) moved to where the vehicle's physics put it.
void VEH_UpdateAvoidance(game_entity_t *ent);
void VEH_UpdatePathPosition(vec3_t angles, game_entity_t *ent, vehicle_pathpos_t *pathPos, vec3_t origin);
void VEH_CheckPathEnd(game_entity_t *ent);
// The path point (and angles, which may be null) moved by the path transform and the fixed and
// variable offsets; applying them also advances the variable offset by a frame.
void VEH_OffsetPathPoint(const scr_vehicle_t *veh, const VehicleDef *def, vec3_t point, vec3_t angles);
void VEH_ApplyPathOffsets(scr_vehicle_t *veh, const VehicleDef *def, vec3_t point, vec3_t angles);
bool VEH_PathUsesPhysicsAttitude(const scr_vehicle_t *veh);
void VEH_ApplyPathTransition(scr_vehicle_t *veh, vec3_t angles, vec3_t point);
// The variable offset's next target, per axis.
void VEH_PickVariableOffsetTarget(scr_vehicle_t *veh, bool boat);
