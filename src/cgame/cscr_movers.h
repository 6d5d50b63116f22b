#pragma once
// Client script movers: methods that set up the first stage of a client entity's move or
// rotation, with optional acceleration and deceleration; the entity update evaluates the
// trajectories each frame, starts the later stages from the stage record and notifies
// "movedone" and "rotatedone" when the last one ends.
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
// The two groups of an entity: moves and rotations, and rotatevelocity.
struct CScrMover {
    CScrMoverStages moves;
    CScrMoverStages velocity;
};
static_assert(sizeof(CScrMover) == 96);

// Whether the trajectory evaluator can take the trajectory as it stands (a known type, finite
// numbers, a duration where it divides by one).
bool CScr_CanEvaluateTrajectory(const trajectory_t &tr);

// The stage record of a client entity.
CScrMover &CScr_GetMover(int localClientNum, int entnum);

// Starts the stage after a finished one at now: accelerate -> linear (time seconds from start to
// end) -> decelerate (accelTime seconds from end towards stop at speed) -> stopped at stop.
// 0 while the move goes on, 1 once it stopped.
int CG_SetTrajectoryMove(trajectory_t *tr, int now, float speed, float time, float accelTime, const vec3_t start,
                         const vec3_t end, const vec3_t stop);

// The entity's move (or rotation) ran out of its stage: the next stage from its stage record;
// true once the whole move is over.
bool CScr_StepMoverStage(int localClientNum, centity_t *cent, bool rotate, int now);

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
