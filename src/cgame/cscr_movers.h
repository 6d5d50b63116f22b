#pragma once
// Client script movers: methods that set up the first stage of a client entity's move or
// rotation, with optional acceleration and deceleration; the entity update evaluates the
// trajectories each frame and notifies "movedone" and "rotatedone".
#include "cgame/cg_local.h"
#include "clientscript/scr_entity.h"

// One group of a mover's stage record.
struct CScrMoverStages {
    float decelTime;
    float speed;
    float linearTime;
    vec3_t accelEnd;
    vec3_t decelStart;
    vec3_t final;
};
// The two groups of an entity, one for each trajectory: its move, and its rotation (by a target
// or by rotatevelocity), so that a move and a rotation run side by side.
struct CScrMover {
    CScrMoverStages moves;
    CScrMoverStages rotations;
};
static_assert(sizeof(CScrMover) == 96);

// Whether the trajectory evaluator can take the trajectory as it stands (a known type, finite
// numbers, a duration where it divides by one).
bool CScr_CanEvaluateTrajectory(const trajectory_t &tr);

// Turns the entity by turn from its angles now over seconds (at least a millisecond), without
// acceleration, as the rotation methods start a rotation: the entity update ends it with
// "rotatedone". False, and nothing changed, for a turn or a time the trajectory cannot hold.
bool CScr_RotateEntity(int localClientNum, centity_t *cent, const vec3_t turn, float seconds, int now);

// The stage record of a client entity.
CScrMover &CScr_GetMover(int localClientNum, int entnum);

// The stage after the one of tr that ended at now: the constant-speed stage after the
// acceleration, then the deceleration at speed towards stop; start and end are where the
// constant-speed stage begins and ends. A move with no stage left rests at stop (a falling one
// where it fell). 0 while the move goes on, 1 once it stopped.
int CG_SetTrajectoryMove(trajectory_t *tr, float speed, float linearTime, float decelTime, const vec3_t start,
                         const vec3_t end, const vec3_t stop, int now);

void CScr_MoveTo(scr_entref_t entref);
void CScr_MoveX(scr_entref_t entref);
void CScr_MoveY(scr_entref_t entref);
void CScr_MoveZ(scr_entref_t entref);
void CScr_RotateTo(scr_entref_t entref);
void CScr_RotatePitch(scr_entref_t entref);
void CScr_RotateYaw(scr_entref_t entref);
void CScr_RotateRoll(scr_entref_t entref);
void CScr_RotateVelocity(scr_entref_t entref);
void CScr_MoveGravity(scr_entref_t entref);
