#pragma once
// The common functions that test what a value is, convert values, read the clock, read and set
// dvars and game-type settings, look values up in string tables and ask for stat uploads; with
// the type tests of the MP functions.

// The game entity a script value of the call stands for, or null when it is no entity object.
struct game_entity_t;
game_entity_t *GScr_GetEntityValue(unsigned int index);

void GScr_IsFloat();
void GScr_IsInt();
void GScr_IsVec();
void GScr_IsString();
void GScr_IsArray();
void GScr_IsAlive();
void GScr_IsSpawner();
void GScr_IsSentient();
void GScr_IsGodMode();
void GScr_GetTime();
void GScr_CastInt();
void GScr_CastFloat();
void GScr_CastIString();
void GScr_SetDvar();
void GScr_SetDvarInt();
void GScr_MakeDvarServerInfo();
void GScr_GetGametypeSetting();
void GScr_SetGametypeSetting();
void GScr_TableLookupFindCoreAsset();
void GScr_TableLookupRowNum();
void GScr_TableLookupColumnForRow();
void GScr_TableLookup();
void GScr_TableLookupIString();
void GScr_DoesWeaponReplaceSpawnWeapon();
void GScr_UploadStats();

void GScr_IsPlayer();
void GScr_IsPlayerNumber();
void GScr_IsAi();
void GScr_IsVehicle();
void GScr_SpawnStruct();
void GScr_GetAiTriggerFlags();
void GScr_GetMaxVehicles();
