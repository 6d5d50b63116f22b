#pragma once
// The multiplayer client builtins of the map and HUD state: the map grid and calibration, the
// local radar, the extra cameras, the scrambler amounts, the client objectives and the
// flag-away markers.
#include "clientscript/scr_entity.h"

void CScr_GetGridFromPos();
void CScr_SetLocalRadarEnabled();
void CScr_SetLocalRadarPosition();
void CScr_SetExtraCamEntity();
void CScr_SetExtraCamActive();
void CScr_GetExtraCamStatic();
void CScr_SetExtraCamStatic();
void CScr_SetExtraCamOrigin();
void CScr_SetExtraCamAngles();
void CScr_SetMapLatLong();
void CScr_InitClientObjectives();
void CScr_ObjectiveAdd();
void CScr_ObjectiveSetIconSize();
void CScr_ObjectiveSetStencil();
void CScr_ObjectiveOnEntity();
void CScr_ObjectiveDelete();
void CScr_ObjectiveFlipIcon();
void CScr_ObjectiveState();
void CScr_ObjectiveSetIcon();
void CScr_SetFlagAsAway();

void CScr_SetFlagAsAwayMethod(scr_entref_t entref);
void CScr_SetMultiExtraCamActive(scr_entref_t entref);
void CScr_IsExtraCam(scr_entref_t entref);
void CScr_SetSonarAttachmentEnabled(scr_entref_t entref);
void CScr_SetEnemyGlobalScrambler(scr_entref_t entref);
void CScr_SetFriendlyScramblerAmount(scr_entref_t entref);
void CScr_GetFriendlyScramblerAmount(scr_entref_t entref);
