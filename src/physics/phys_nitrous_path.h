#pragma once
// A physics vehicle held to a path that something else decides: its body is tied by the custom
// path constraint to a kinematic carrier body moved to the target frame each step (on a client,
// the entity's interpolated snapshots). Attach and detach also switch AI path driving.
#include "universal/q_shared.h"

struct NitrousVehicle;
struct rbc_custom_path;
struct rigid_body;

enum : int {
    NITROUS_PATH_SETTLE_MS = 150,
};

// Under Phys_Lock (taken here). ai: AI path driving instead of the constraint.
void NitrousVehicle_AttachToPath(NitrousVehicle *vehicle, bool ai);
void NitrousVehicle_DetachFromPath(NitrousVehicle *vehicle);
// Null when the library has no room for the carrier or the constraint.
rbc_custom_path *NitrousVehicle_CreatePathConstraint(rigid_body *rb);
void NitrousVehicle_DestroyPathConstraint(rbc_custom_path *vpc);
// Each step in constraint mode: the constraint is made when missing, then follows the target.
void NitrousVehicle_StepPathConstraint(NitrousVehicle *vehicle);
// Moves the carrier to the target frame and sets the correction from the vehicle's state and the
// yaw its entity has now.
void NitrousVehicle_UpdatePathConstraint(rbc_custom_path *vpc, NitrousVehicle *vehicle, const vec3_t origin,
                                         const vec3_t angles, float entityYaw);
// Frame epilog, boats: a hit on something other than the world weakens the hold, which recovers.
void NitrousVehicle_RampPathStrength(NitrousVehicle *vehicle, float dt);
