#pragma once
// Kinematic wheeled vehicles and tanks planted on the ground under their wheels, and the small
// per-frame body effects of vehicles the physics does not simulate: jolt decay, the front
// wheels' steering shown to clients, and the quad-rotor arms.
#include <cstdint>

class colgeom_visitor_list_t;
struct DObj;
struct game_entity_t;
struct scr_vehicle_t;
struct vehicle_physic_t;
struct VehicleDef;

enum : int {
    VEH_WHEELS_SNAP = 0, // wheels snap to the ground
    VEH_WHEELS_FALL = 1, // wheels fall under gravity until they reach it
};

enum : int {
    VEH_WHEEL_GEOMETRY_MAX = 300,
};

// The static geometry each vehicle record gathers for its wheel traces, kept while the traces
// stay inside the box it was gathered for; null for a record outside the level's pool.
colgeom_visitor_list_t *VEH_WheelGeometry(const scr_vehicle_t *veh);
// Empty, with an empty box: a record set up again gathers anew.
void VEH_ResetWheelGeometry(const scr_vehicle_t *veh);
void VEH_GroundPlant(game_entity_t *ent, vehicle_physic_t *phys, int wheelMode);
void VEH_SavePrevPhysics(game_entity_t *ent);
void VEH_UpdateJolt(game_entity_t *ent, const VehicleDef *def);
void VEH_UpdateSteerYaw(game_entity_t *ent);
void VEH_UpdateQuadRotor(game_entity_t *ent);
// The vehicle's controller callback: poses body, turret, barrel, gunner turrets and the player
// tag from the networked vehicle state before the model instance is evaluated.
void VEH_BoneControllers(const game_entity_t *ent, int *partBits);
// Sets the control angles of one bone of the model instance; a negative bone is skipped.
void VEH_SetBoneControlAngles(DObj *obj, const uint32_t *bits, int bone, float pitch, float yaw, float roll);
