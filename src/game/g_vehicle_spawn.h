#pragma once
// Turning an entity into a running script vehicle: the record pool, the entity and record set-up
// from the definition, the tags' bones, the bounds, the avoidance obstacle and the physics
// vehicle; placing, the out-of-world test and teleporting.
#include "universal/q_shared.h"
#include "vehicle/vehicle_record.h"

struct VehicleDef;
struct game_entity_t;

enum : int {
    VEH_CONTENTS = 0x812080,
    VEH_CONTENTS_USABLE = 0xA12080,
    VEH_CONTENTS_USE = 0x200000,
    VEH_CLIPMASK = 0x800211,
    VEH_SPAWNFLAG_USABLE = 0x1,
    VEH_SPAWNFLAG_SPAWNER = 0x2,
};

void G_InitVehicles();
void G_RestoreVehicleContents();
void G_ShutdownVehicles();
// Drop errors when every record is taken or no definition is found.
void G_SpawnVehicle(game_entity_t *ent, const char *typeName, bool fromMap);
void G_SetupVehicleEntity(game_entity_t *ent, scr_vehicle_t *veh, int defIndex);
void VEH_InitVehicleRecord(game_entity_t *ent, scr_vehicle_t *veh, int defIndex);
void VEH_InitPhysics(game_entity_t *ent, int defIndex);
void VEH_SetTuningFromDef(game_entity_t *ent, const VehicleDef *def);
void VEH_InitTagBones(game_entity_t *ent);
bool VEH_CheckRequiredTags(int defIndex, game_entity_t *ent);
void VEH_SetUsable(game_entity_t *ent, bool usable);
void G_VehicleSetPosition(game_entity_t *ent, const vec3_t origin, const vec3_t velocity, const vec3_t angles);
bool VEH_IsInWorld(game_entity_t *ent, const vec3_t position);
void VEH_Teleport(game_entity_t *ent, const vec3_t origin, const vec3_t angles, const vec3_t velocity);
int G_GetNumVehicles();
float VEH_GetHorizontalRadius(const scr_vehicle_t *veh);
// The bone's base-pose translation in the entity's frame; false without a bone.
bool VEH_GetBoneLocalPos(game_entity_t *ent, int bone, vec3_t out);
// The wheel tag's position in the entity's frame; the origin for a missing wheel.
void VEH_GetWheelLocalPos(game_entity_t *ent, int wheel, vec3_t out);
