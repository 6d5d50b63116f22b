#pragma once
// The read-only entity questions of scripts: players, numbers, types, places, bounds, eyes,
// velocities, links and touch tests; and setcontents, which answers with the old contents.
#include "clientscript/scr_vm.h"

void GScr_GetPlayers();
void GScr_CountPlayers();
void GScr_WorldEntNumber();
void GScr_GetBrushModelCenter();
void GScr_GetTouchingVolume();
void ScrCmd_GetEntityNumber(scr_entref_t entref);
void ScrCmd_GetEntityType(scr_entref_t entref);
void ScrCmd_GetOrigin(scr_entref_t entref);
void ScrCmd_GetAngles(scr_entref_t entref);
void ScrCmd_GetMins(scr_entref_t entref);
void ScrCmd_GetMaxs(scr_entref_t entref);
void ScrCmd_GetAbsMins(scr_entref_t entref);
void ScrCmd_GetAbsMaxs(scr_entref_t entref);
void ScrCmd_GetPointInBounds(scr_entref_t entref);
void ScrCmd_GetCentroid(scr_entref_t entref);
void ScrCmd_GetEye(scr_entref_t entref);
void ScrCmd_GetEyeApprox(scr_entref_t entref);
void ScrCmd_GetVelocity(scr_entref_t entref);
void ScrCmd_GetLinkedEnt(scr_entref_t entref);
void ScrCmd_IsLinkedTo(scr_entref_t entref);
void ScrCmd_IsTouching(scr_entref_t entref);
void ScrCmd_IsTouchingSwept(scr_entref_t entref);
void ScrCmd_IsTouchingVolume(scr_entref_t entref);
void ScrCmd_SetContents(scr_entref_t entref);
