#pragma once
// The ragdolls of client entities whose position is a ragdoll trajectory: started once, the body
// dropped when the entity says its ragdoll has settled, and the entity placed where its body lies.
// A body for the local player's own corpse while the kill camera shows is the kill camera's.
struct centity_t;

// A ragdoll body for the entity's model instance (the instance's handle is the entity number):
// the handle or 0 when none could be had.
int Ragdoll_Start(int localClientNum, int entityNum, bool exploded, bool normalView);

// Starts the entity's ragdoll and marks its pose as ragdoll-driven.
void CG_StartRagdoll(int localClientNum, centity_t *cent);
// Moves the pose's origin to the body (the kill camera's when it has one).
void CG_UpdateRagdollOrigin(centity_t *cent);
// Each frame for an entity on a ragdoll trajectory.
void CG_UpdateRagdoll(centity_t *cent, int localClientNum);
// After the entity's model instance was rebuilt: its running ragdolls find their bones in the new
// instance. One that cannot (the new instance lacks its bones) would go on reading bone indices of
// the old one, past the new skeleton: it is let go, and the entity's next placement starts a body
// that waits for the new skeleton.
void CG_RebindEntityRagdolls(centity_t *cent);

// The ragdoll event of a client entity with only its launch velocity set: starts the entity's
// ragdoll when it has none and launches it.
void CG_LaunchEntityRagdoll(int localClientNum, centity_t *cent, const float *velocity);
