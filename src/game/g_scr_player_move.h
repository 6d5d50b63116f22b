#pragma once
// Player methods that place and move the player, read where it looks and aims, restrict what its
// movement may do, freeze its controls, ask after its movement modes and vehicle links, drive the
// client's script camera and start or stop the remote control of a turret.
#include "clientscript/scr_entity.h"

void PlayerCmd_SetOrigin(scr_entref_t entref);
void PlayerCmd_SetVelocity(scr_entref_t entref);
void PlayerCmd_SetPlayerAngles(scr_entref_t entref);
void PlayerCmd_GetPlayerAngles(scr_entref_t entref);
void PlayerCmd_GetGunAngles(scr_entref_t entref);
void PlayerCmd_GetPlayerCameraPos(scr_entref_t entref);
void PlayerCmd_GetPlayerViewHeight(scr_entref_t entref);
void PlayerCmd_GetNormalizedMovement(scr_entref_t entref);
void PlayerCmd_GetNormalizedCameraMovement(scr_entref_t entref);
void PlayerCmd_AllowStand(scr_entref_t entref);
void PlayerCmd_AllowCrouch(scr_entref_t entref);
void PlayerCmd_AllowProne(scr_entref_t entref);
void PlayerCmd_AllowLean(scr_entref_t entref);
void PlayerCmd_AllowJump(scr_entref_t entref);
void PlayerCmd_AllowSprint(scr_entref_t entref);
void PlayerCmd_AllowMelee(scr_entref_t entref);
void PlayerCmd_ForceSlick(scr_entref_t entref);
void PlayerCmd_AllowADS(scr_entref_t entref);
void PlayerCmd_SetSprintDuration(scr_entref_t entref);
void PlayerCmd_SetSprintCooldown(scr_entref_t entref);
void PlayerCmd_SprintUpRequired(scr_entref_t entref);
void PlayerCmd_FreezeControls(scr_entref_t entref);
void PlayerCmd_FreezeControlsAllowLook(scr_entref_t entref);
void PlayerCmd_AreControlsFrozen(scr_entref_t entref);
void PlayerCmd_DisableUsability(scr_entref_t entref);
void PlayerCmd_EnableUsability(scr_entref_t entref);
void PlayerCmd_IsInMoveMode(scr_entref_t entref);
void PlayerCmd_IsInVehicle(scr_entref_t entref);
void PlayerCmd_IsRemoteControlling(scr_entref_t entref);
void PlayerCmd_IsWeaponViewOnlyLinked(scr_entref_t entref);
void PlayerCmd_GetVehicleOccupied(scr_entref_t entref);
void PlayerCmd_SetClientThirdPerson(scr_entref_t entref);
void PlayerCmd_CameraActivate(scr_entref_t entref);
void PlayerCmd_CameraSetPosition(scr_entref_t entref);
void PlayerCmd_CameraSetLookAt(scr_entref_t entref);
void PlayerCmd_RemoteControlTurret(scr_entref_t entref);
void PlayerCmd_RemoteControlTurretOff(scr_entref_t entref);
