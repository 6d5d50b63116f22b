#pragma once
// Turret builtins: the MP methods that steer a turret entity from script (firing, modes,
// targets, spreads, timings, pitches) and the player methods that carry, place and use turrets
// and vehicles.
#include "clientscript/scr_vm.h"

enum : int {
    // The player's weapon flags while it carries a turret, and while the placement hint is off.
    PWF_CARRYING_TURRET = 0x1000000,
    PWF_PLACEMENT_HINT_OFF = 0x2000000,
    // The contents a turret takes again when put down.
    TURRET_PLACED_CONTENTS = 0x376c0,
    SVF_TURRET_BLOCKING = 0x04,
};

void ScrCmd_StartFiring(scr_entref_t entref);
void ScrCmd_StopFiring(scr_entref_t entref);
void ScrCmd_ShootTurret(scr_entref_t entref);
void ScrCmd_StopShootTurret(scr_entref_t entref);
void ScrCmd_SetMode(scr_entref_t entref);
void ScrCmd_GetTurretOwner(scr_entref_t entref);
void ScrCmd_SetTargetEntity(scr_entref_t entref);
void ScrCmd_ClearTargetEntity(scr_entref_t entref);
void ScrCmd_GetTurretTarget(scr_entref_t entref);
void ScrCmd_GetTurretArcLimits(scr_entref_t entref);
void ScrCmd_SetAISpread(scr_entref_t entref);
void ScrCmd_SetPlayerSpread(scr_entref_t entref);
void ScrCmd_SetConvergenceTime(scr_entref_t entref);
void ScrCmd_SetSuppressionTime(scr_entref_t entref);
void ScrCmd_SetTurretIgnoreGoals(scr_entref_t entref);
void ScrCmd_MakeTurretUsable(scr_entref_t entref);
void ScrCmd_MakeTurretUnusable(scr_entref_t entref);
void ScrCmd_SetTurretAccuracy(scr_entref_t entref);
void ScrCmd_SetTurretCarried(scr_entref_t entref);
void ScrCmd_SetTurretMinimapVisible(scr_entref_t entref);
void ScrCmd_IsFiringTurret(scr_entref_t entref);
void ScrCmd_IsTurretLockedOn(scr_entref_t entref);
void ScrCmd_SetDefaultDropPitch(scr_entref_t entref);
void ScrCmd_SetScanningPitch(scr_entref_t entref);
void ScrCmd_RestoreDefaultDropPitch(scr_entref_t entref);
void GScr_IsTurretFiring();

void PlayerCmd_RelinkToTurret(scr_entref_t entref);
void PlayerCmd_CarryTurret(scr_entref_t entref);
void PlayerCmd_StopCarryTurret(scr_entref_t entref);
void PlayerCmd_IsCarryingTurret(scr_entref_t entref);
void PlayerCmd_CanPlayerPlaceVehicle(scr_entref_t entref);
void PlayerCmd_SetRiotShieldFailHint(scr_entref_t entref);
void PlayerCmd_SetPlacementHint(scr_entref_t entref);

struct game_entity_t;
struct TurretInfo;
// The turret record of an entity; else the script error "entity type '%s' is not a turret".
TurretInfo *G_TurretOfEntity(game_entity_t *ent);
// The same check with the message "entity is not a turret".
TurretInfo *G_TurretOfEntityShort(game_entity_t *ent);
