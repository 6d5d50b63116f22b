#pragma once
// Script helicopters, planes and boats that the physics does not simulate: the move toward a
// goal (also hovering and along a path), free flight with no goal, path or driver, a plane's
// goal curve with its barrel rolls, the slide move that reports "veh_collision", and the
// avoidance nodes they climb over or pass beside.
#include "clientscript/scr_entity.h"
#include "universal/q_shared.h"

struct game_entity_t;
struct scr_vehicle_t;
struct vehicle_physic_t;

enum : int {
    VEH_MAX_AVOID_NODES = 64,
};

// A vertical cylinder: the centre of its base, its radius and height.
struct vehicle_avoid_node_t {
    vec3_t origin;
    float radius;
    float height;
};

extern vehicle_avoid_node_t g_vehicleAvoidNodes[VEH_MAX_AVOID_NODES];
extern int g_vehicleAvoidNodeCount;

void VEH_ClearAvoidNodes();
// The script method getvehicleavoidancenodes: the base points of the nodes within the radius
// (horizontally) of the vehicle, all of them without one, in table order.
void VehCmd_GetVehicleAvoidanceNodes(scr_entref_t entref);
// bodyVel: the velocity along the yaw's forward, right and up axes.
void VEH_StoreBodyVelocity(vehicle_physic_t *phys);
// Circles at the heights of the bottom and top of the bounds.
void VEH_DrawBoundsCircles(const vehicle_physic_t &phys);

// One frame toward the goal; out receives the goal point used (after offsets, avoidance and the
// height lock).
void VEH_MoveToGoalAir(const vec3_t goal, game_entity_t *ent, vec3_t out);
void VEH_MoveToGoalBoat(const vec3_t goal, game_entity_t *ent);
void VEH_SteerAroundAvoidNodes(const vec3_t origin, vec3_t goal, float radius, float halfHeight);
void VEH_UpdateFreeFlight(game_entity_t *ent);
void VEH_AirCollisionMove(game_entity_t *ent);
// Moves one frame by slide (or step-slide) move; a blocked move sends "veh_collision" and a floor
// hit halves the velocity.
void VEH_MoveAndReportCollision(game_entity_t *ent, bool stepMove);
// "veh_collision" with (velocity, direction).
void VEH_NotifyCollision(game_entity_t *ent, const vec3_t vel, const vec3_t dir);
void VEH_UpdatePlaneCurve(game_entity_t *ent);
void VEH_UpdateStraightFlight(game_entity_t *ent);
void VEH_UpdateBarrelRoll(game_entity_t *ent);
// Why a barrel roll cannot run on this vehicle now (the text of the script error), null when it
// can.
const char *VEH_BarrelRollRefusal(const game_entity_t *ent);
// Frees a plane's goal curve slot; the plane flies on straight.
void VEH_ReleasePlaneCurve(game_entity_t *ent);
void VEH_DebugDrawPlaneBox(const game_entity_t *ent);
// With g_vehicleDebug: the plane's goal curve and the square around it.
void VEH_DebugDrawPlaneCurve(const game_entity_t *ent);
void VEH_HelicopterTurnVelocity(game_entity_t *ent);
// Vertical stop limit of the velocity change toward a goal dz above or below.
void VEH_LimitVerticalStop(const scr_vehicle_t *veh, vec3_t delta, float dz);
