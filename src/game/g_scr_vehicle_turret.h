#pragma once
// The vehicle script methods of turret and gunner targets and of the vehicle's weapons.
#include "clientscript/scr_entity.h"
#include "universal/q_shared.h"

struct game_entity_t;

// The world origin and angles of the flash tag of the seat's weapon; false when the seat has no
// weapon or the model lacks the tag.
bool VEH_GetSeatFiringTag(game_entity_t *ent, int seat, vec3_t origin, vec3_t angles);

void VehCmd_SetTurretTargetVec(scr_entref_t entref);
void VehCmd_SetTurretTargetEnt(scr_entref_t entref);
void VehCmd_ClearTurretTarget(scr_entref_t entref);
void VehCmd_SetGunnerTargetVec(scr_entref_t entref);
void VehCmd_GetGunnerTargetVec(scr_entref_t entref);
void VehCmd_SetGunnerTargetEnt(scr_entref_t entref);
void VehCmd_ClearGunnerTarget(scr_entref_t entref);
void VehCmd_SetGunnerTurretOnTargetRange(scr_entref_t entref);
void VehCmd_GetGunnerTargetEnt(scr_entref_t entref);
void VehCmd_GetGunnerAnimPitch(scr_entref_t entref);
void VehCmd_GetGunnerAnimYaw(scr_entref_t entref);
void VehCmd_SetVehWeapon(scr_entref_t entref);
void VehCmd_FireWeapon(scr_entref_t entref);
void VehCmd_FireGunnerWeapon(scr_entref_t entref);
void VehCmd_StopFireWeapon(scr_entref_t entref);
void VehCmd_IsTurretReady(scr_entref_t entref);
void VehCmd_SeatGetWeapon(scr_entref_t entref);
void VehCmd_GetSeatFiringOrigin(scr_entref_t entref);
void VehCmd_GetSeatFiringAngles(scr_entref_t entref);
void VehCmd_IsGunnerFiring(scr_entref_t entref);
void VehCmd_DisableGunnerFiring(scr_entref_t entref);
