#pragma once
// Script movers: the mover methods that plan moves and rotations as up to three trajectory phases
// (accelerate, constant speed, decelerate), the reached routine the mover runner calls when a
// phase's time is up, the hand-off into physics, and the spawn functions of the mover classes.
#include "bgame/bg_entity_state.h"
#include "clientscript/scr_vm.h"
#include "game/g_local.h"
#include "game/g_spawnvars.h"

// The mover method rows' handlers.
void ScrCmd_MoveTo(scr_entref_t entref);
void ScrCmd_MoveX(scr_entref_t entref);
void ScrCmd_MoveY(scr_entref_t entref);
void ScrCmd_MoveZ(scr_entref_t entref);
void ScrCmd_MoveGravity(scr_entref_t entref);
void ScrCmd_MoveSlide(scr_entref_t entref);
void ScrCmd_StopMoveSlide(scr_entref_t entref);
void ScrCmd_RotateTo(scr_entref_t entref);
void ScrCmd_RotatePitch(scr_entref_t entref);
void ScrCmd_RotateYaw(scr_entref_t entref);
void ScrCmd_RotateRoll(scr_entref_t entref);
void ScrCmd_DevAddPitch(scr_entref_t entref);
void ScrCmd_DevAddYaw(scr_entref_t entref);
void ScrCmd_DevAddRoll(scr_entref_t entref);
void ScrCmd_Vibrate(scr_entref_t entref);
void ScrCmd_RotateVelocity(scr_entref_t entref);
void ScrCmd_Solid(scr_entref_t entref);
void ScrCmd_NotSolid(scr_entref_t entref);
void ScrCmd_SetCanDamage(scr_entref_t entref);
void ScrCmd_PhysicsLaunch(scr_entref_t entref);
void ScrCmd_SetCheapFlag(scr_entref_t entref);
void ScrCmd_IgnoreCheapEntityFlag(scr_entref_t entref);

// The reached entry of the script-mover handlers: starts the next phase of a move whose phase
// is over, or ends it with "movedone" / "rotatedone".
void ScriptMover_Reached(game_entity_t *ent);

// Hands both trajectories to the rigid body (TR_PHYSICS) from where they are now.
void G_SetPhysicsTrajectories(trajectory_t *pos, trajectory_t *apos, const vec3_t angleDelta, const vec3_t posDelta);

void SP_script_model(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_script_origin(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_script_brushmodel(game_entity_t *ent, const SpawnVar *spawnVar);
