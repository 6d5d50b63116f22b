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
// The two groups of an entity: moves and rotations, and rotatevelocity.
struct CScrMover {
    CScrMoverStages moves;
    CScrMoverStages velocity;
};
static_assert(sizeof(CScrMover) == 96);

// The stage record of a client entity.
CScrMover &CScr_GetMover(int localClientNum, int entnum);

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
