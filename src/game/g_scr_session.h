#pragma once
// Script functions that ask what kind of session runs, collect the entities of one kind (actors,
// spawners, script movers, barriers, items, corpses, vehicles), count players, set the level's
// grenade-suicide switch and leaderboard list, and send small notifications to the client games
// (menu notify events, exploders).
#include "clientscript/scr_entity.h"

void GScr_SessionModeIsOnlineGame();
void GScr_SessionModeIsPrivateOnlineGame();
void GScr_SessionModeIsPrivate();
void GScr_SessionModeIsSystemLink();
void GScr_SessionModeIsZombiesGame();
void GScr_GameModeIsMode();
void GScr_GameModeIsUsingXP();
void GScr_GameModeIsUsingStats();
void GScr_GetClassIndexFromName();
void GScr_GetAIArray();
void GScr_GetAISpeciesArray();
void GScr_GetFreeActorCount();
void GScr_GetSpawnerArray();
void GScr_GetScriptMoverArray();
void GScr_GetZBarrierArray();
void GScr_GetItemArray();
void GScr_GetCorpseArray();
void GScr_GetSpawnerTeamArray();
void GScr_GetVehicleSpawnerArray();
void GScr_GetVehicleArray();
void GScr_LUINotifyEvent();
void ScrCmd_LUINotifyEvent(scr_entref_t entref);
void GScr_ActivateClientExploder();
void GScr_DeactivateClientExploder();
void GScr_DisableGrenadeSuicide();
void GScr_EnableGrenadeSuicide();
void GScr_PrecacheLeaderboards();
void GScr_GetNumExpectedPlayers();
void GScr_GetNumConnectedPlayers();
