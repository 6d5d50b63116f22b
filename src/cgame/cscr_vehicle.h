#pragma once
// Client script methods that read or set a client vehicle's state and the local player's link
// to one.
#include "clientscript/scr_entity.h"

void CScr_GetThrottle(scr_entref_t entref);
void CScr_GetBrake(scr_entref_t entref);
void CScr_GetMaxSpeed(scr_entref_t entref);
void CScr_GetSteering(scr_entref_t entref);
void CScr_GetMaxReverseSpeed(scr_entref_t entref);
void CScr_IsDriving(scr_entref_t entref);
void CScr_IsLocalPlayerWeaponViewOnlyLinked(scr_entref_t entref);
void CScr_IsLocalPlayerViewLinked(scr_entref_t entref);
void CScr_IsLocalClientDriver(scr_entref_t entref);
void CScr_GetLocalClientDriver(scr_entref_t entref);
void CScr_GetWheelSurface(scr_entref_t entref);
void CScr_IsWheelSliding(scr_entref_t entref);
void CScr_IsWheelColliding(scr_entref_t entref);
void CScr_IsPeelingOut(scr_entref_t entref);
void CScr_GetLocalGunnerAngles(scr_entref_t entref);
void CScr_SetStunned(scr_entref_t entref);
void CScr_SetForceNotSimple(scr_entref_t entref);
