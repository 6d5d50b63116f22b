#pragma once
// Script builtins that ask about animations and where they start, set guided-missile state and
// name a missile's owner, write the game log and demo bookmarks, change zombies-mode gravity,
// zero-gravity volumes and an AI's collision size, and start the spawn-point update callback.
#include "clientscript/scr_entity.h"

void GScr_GetAnimLength();
void GScr_AnimHasNotetrack();
void GScr_GetNotetrackTimes();
void GScr_GetMoveDelta();
void GScr_GetAngleDelta();
void GScr_GetAtrLoaded();
void GScr_FindAnimByName();
void GScr_LogPrint();
void GScr_GetStartTime();
void GScr_GetDemoFileId();
void GScr_AddDemoBookmark();
void GScr_RecordUsedSpawnPoint();
void GScr_SetGravity();
void GScr_ZeroGravityVolumeOn();
void GScr_ZeroGravityVolumeOff();
void GScr_GetMissileOwner();
void GScr_GetStartOrigin();
void GScr_GetStartAngles();

void ScrCmd_SetMissileCoasting(scr_entref_t entref);
void ScrCmd_MissileSetTarget(scr_entref_t entref);
void ScrCmd_MissileDroneSetVisible(scr_entref_t entref);
void ScrCmd_SetPhysParams(scr_entref_t entref);

// CodeCallback_UpdateSpawnPoints on level (the level editor changed a spawn point).
void GScr_UpdateSpawnPoints();
