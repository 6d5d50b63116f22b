#pragma once
// Client script queries of an entity (number, speed, velocity, movement class) and of the local
// player (camera, eye, weapon position, poison state), camera shakes, and bullet traces.
#include "clientscript/scr_entity.h"

// Method handlers.
void CScr_GetSpeed(scr_entref_t entref);
void CScr_GetVelocity(scr_entref_t entref);
void CScr_GetMovementType(scr_entref_t entref);
void CScr_IsLocalPlayer(scr_entref_t entref);
void CScr_HasDObj(scr_entref_t entref);
void CScr_IsGrenadeDud(scr_entref_t entref);
void CScr_IsInsideHeightLock(scr_entref_t entref);
void CScr_GetCharacterIndex(scr_entref_t entref);
void CScr_StartPoisoning(scr_entref_t entref);
void CScr_StopPoisoning(scr_entref_t entref);
void CScr_IsPoisoned(scr_entref_t entref);
void CScr_GetWeaponPosFrac(scr_entref_t entref);
void CScr_GetCamPos(scr_entref_t entref);
void CScr_GetCamAngles(scr_entref_t entref);
void CScr_GetEyeApprox(scr_entref_t entref);
void CScr_GetLocalClientNumber(scr_entref_t entref);
void CScr_Earthquake(scr_entref_t entref);
void CScr_GetEye(scr_entref_t entref);
void CScr_Underwater(scr_entref_t entref);
void CScr_IsSplitscreenHostMethod(scr_entref_t entref);
void CScr_PlayRumbleOnEntity(scr_entref_t entref);
void CScr_PlayRumbleLoopOnEntity(scr_entref_t entref);
void CScr_StopRumble(scr_entref_t entref);

// Function handlers.
void CScr_BulletTrace();
