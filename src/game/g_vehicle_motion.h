#pragma once
// The kinematic motion of script vehicles the physics does not simulate: speed and angle
// controllers, the yaw a vehicle wants to face, a ground vehicle's move to its goal, arrival, and
// the per-frame goal movement by move mode.
#include "universal/q_shared.h"
#include "vehicle/vehicle_record.h"

struct game_entity_t;

enum : int {
    VEH_MOVE_NONE = 0,
    VEH_MOVE_TO_GOAL = 1,
    VEH_MOVE_HOVER = 2,
    VEH_MOVE_PLANE_CURVE = 3,
    VEH_MOVE_STRAIGHT = 4,
};

float VEH_AngleDiff(float a, float b);
// The new speed; the acceleration used goes to outAccel.
float VEH_UpdateSpeed(scr_vehicle_t *veh, float timeSlice, bool hovering, float scale, float *outAccel);
void VEH_UpdateAngleToGoal(vehicle_physic_t *phys, int i, float goal, float accel, float decel, float overshoot);
void VEH_AccelerateAngleToGoal(vehicle_physic_t *phys, int i, float goal, float accel);
float VEH_GetDesiredYaw(const scr_vehicle_t *veh, const vec3_t dir);
void VEH_UpdateYaw(game_entity_t *ent, float desiredYaw);
void VEH_UpdateTankYaw(game_entity_t *ent, float desiredYaw);
float VEH_UpdateStopping(scr_vehicle_t *veh, float dist);
void VEH_LimitTurnToGoal(const scr_vehicle_t *veh, const vec3_t toGoal, float maxAccel, vec3_t delta);
void VEH_UpdateAnglesFromAccel(game_entity_t *ent, const vec3_t dir);
void VEH_MoveToGoalGround(const vec3_t goal, game_entity_t *ent);
bool VEH_CheckGoalReached(const vec3_t goal, game_entity_t *ent);
void VEH_UpdateHover(game_entity_t *ent);
void VEH_UpdateGoalMovement(game_entity_t *ent);
bool VEH_IsHovering(const scr_vehicle_t *veh);
float VEH_GetMaxSpeed(const game_entity_t *ent, bool definitionOnly);
// The goal height of a height-locked vehicle: the lock surface under the point one second ahead,
// raised by offset; the goal is kept when no surface lies within 3000 units.
void VEH_HeightLockGoal(game_entity_t *ent, vec3_t goal, float offset);
// A physics vehicle driving by AI along its path or to its goal is handed its target, speed and
// stop-at-goal each think.
void VEH_SteerNitrousVehicle(game_entity_t *ent);
// Avoidance of a physics vehicle driving its path: its target and speed turned away from its
// neighbours; a target the vehicle cannot reach past the world stops it where it is.
void VEH_AvoidanceMove(vec3_t target, game_entity_t *ent, float radius, const vec3_t origin, const vec3_t velocity,
                       float *speed);
// Whether the avoided target is near the path's look-ahead point or clear of the world.
bool VEH_AvoidTracePassed(const vec3_t target, game_entity_t *ent, float radius, const vec3_t origin,
                          const vec3_t lookahead);
