#pragma once
// How a vehicle's body is oriented by its motion: a kinematic move to a path point with its
// angles smoothed toward the path's, and the tilt of helicopters, planes and boats from the
// acceleration they feel.
#include "universal/q_shared.h"
#include "vehicle/vehicle_record.h"

struct VehicleDef;

// One 0.05 s step of current toward goal at rate r per second, never past it.
float VEH_Approach(float goal, float current, float rate);
// The same for angles in degrees, by the short way round; the result lies in [-180, 180).
float VEH_AngleApproach(float goal, float current, float rate);

// accelLimit in in/s^2, 0 or less: the definition's accel.
void VEH_UpdatePathPhysics(vehicle_physic_t *phys, const VehicleDef *def, const vec3_t point, const vec3_t angles,
                           bool attitude, float accelLimit);
// accelLimit in mph per second, never 0.
void VEH_UpdatePhysicsAttitude(vehicle_physic_t *phys, const VehicleDef *def, const vec3_t vel,
                               const vec3_t prevVel, float accelLimit, float prevVelFactor);
// Helicopters, planes and boats fly with a default pitch added for the rest of the think: the
// script's when set, else vehHelicopterDefaultPitch. Gives the pitch added (0 for other types).
float VEH_AddDefaultPitch(scr_vehicle_t *veh, const VehicleDef *def);
// Takes the added pitch off again for helicopters and planes; a boat keeps it (its movement
// derives its pitch anew each frame).
void VEH_RemoveDefaultPitch(scr_vehicle_t *veh, const VehicleDef *def, float pitch);
