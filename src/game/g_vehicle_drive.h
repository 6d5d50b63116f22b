#pragma once
// Ground vehicles a player drives: for those the physics does not simulate, the driver's stick
// turned into acceleration and turning, the ground under the vehicle and its slide through the
// world; for physics vehicles, the driver's command handed to the physics model. Also the
// world-collision notify and the flipped physics vehicle that asks to eject its occupants.
#include "universal/q_shared.h"

struct game_entity_t;
struct scr_vehicle_t;

void VEH_DriveGroundVehicle(game_entity_t *ent);
// The physics model steers, throttles and brakes from the driver's latest command; with nobody
// at the controls it gets an empty one, so a vehicle its driver left rolls out.
void VEH_FeedPhysicsDriver(scr_vehicle_t *veh);
// The linear acceleration along forward, left, up and the angular acceleration (pitch, yaw, roll).
void VEH_GetDriverAccel(game_entity_t *ent, int forward, int right, int turnToView, vec3_t accel, vec3_t angAccel);
void VEH_GroundTrace(game_entity_t *ent);
bool VEH_UnstickFromSolid(game_entity_t *ent);
void VEH_ClearGroundState();
void VEH_ClipVelocityToGround(const vec3_t in, const vec3_t normal, vec3_t out);
// Whether the move was clipped.
bool VEH_SlideMove(game_entity_t *ent, bool gravity, float time);
bool VEH_StepSlideMove(game_entity_t *ent, bool gravity, float time);
void VEH_SlideOnGround(game_entity_t *ent, float time);
void VEH_SlideInAir(game_entity_t *ent, bool gravity, float time);
void VEH_CheckWorldCollision(game_entity_t *ent);
bool VEH_IsFlippedAtRest(const game_entity_t *ent);
// With g_vehicleDebug the vehicle's bounds, paths, entry radii and gunner flashes are drawn and
// it is made usable; a driver in noclip carries the vehicle along above him.
void VEH_DebugAndNoclipDrive(game_entity_t *ent);
