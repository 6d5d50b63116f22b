#pragma once
// The multiplayer client builtins over the local player's predicted state (spectating, aim,
// weapons, ammunition, team), facts of client entities (tags, owner, parent, animation state,
// vehicles, perks) and per-entity presentation (weapon hide tags and models, name fade,
// alternate aim, flashlight, gravity).
#include "clientscript/scr_entity.h"

void CScr_IsDemoPlaying();
void CScr_GetGametypeSetting();
void CScr_IsSpectating();
void CScr_PlayerBeingSpectated();
void CScr_GetLocalPlayerTeam();
void CScr_IsAds();
void CScr_GetCurrentWeapon();
void CScr_GetCurrentWeaponIncludingMelee();
void CScr_HasWeapon();
void CScr_GetTotalAmmo();
void CScr_IsInHelicopter();
void CScr_IsCameraSpikeToggled();

void CScr_GetTagOrigin(scr_entref_t entref);
void CScr_GetTagAngles(scr_entref_t entref);
void CScr_GetInKillCam(scr_entref_t entref);
void CScr_GetOwner(scr_entref_t entref);
void CScr_GetAnimState(scr_entref_t entref);
void CScr_GetAnimStateCategory(scr_entref_t entref);
void CScr_GetVehicleHealth(scr_entref_t entref);
void CScr_GetHeliDamageState(scr_entref_t entref);
void CScr_IsBurning(scr_entref_t entref);
void CScr_IsRemoteControlling(scr_entref_t entref);
void CScr_HasPerk(scr_entref_t entref);
void CScr_GetParentEntity(scr_entref_t entref);
void CScr_UseWeaponHideTags(scr_entref_t entref);
void CScr_UseWeaponModel(scr_entref_t entref);
void CScr_SetAlphaFadeForName(scr_entref_t entref);
void CScr_UseAlternateAimParams(scr_entref_t entref);
void CScr_ClearAlternateAimParams(scr_entref_t entref);
void CScr_EquipFlashlight(scr_entref_t entref);
void CScr_RemoveFlashlight(scr_entref_t entref);
void CScr_SetPhysicsGravity(scr_entref_t entref);
void CScr_ClearPhysicsGravity(scr_entref_t entref);

// The gravity a script set on an entity of the primary local client; false for none.
bool CScr_GetPhysicsGravity(int entnum, int *gravity);
// Empties the gravity table (the client scripts load for a new level).
void CScr_ClearPhysicsGravityTable();
// Notifies the local player's entity "swimming_begin" or "swimming_end".
void CG_NotifySwimming(int localClientNum, int entnum, bool swimming);
