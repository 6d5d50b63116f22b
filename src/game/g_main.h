#pragma once
// The spine of the server game: its start on a map, its frame every 50 ms server step, its
// shutdown, and the accessors the server reads the game's records through.
#include <cstdint>

#include "game/actor_state.h"
#include "game/g_local.h"

struct bgs_t;
extern bgs_t level_bgs;

// Registers the game's static buffers with memory tracking (process start).
void G_RegisterStaticData();

void G_InitGame(int levelTime, int randomSeed, int restart, int registerDvars, int savegame);
void G_RunFrame(int levelTime);
// At quit: releases the script string held by the level record.
void G_ReleaseLevelString();
void ShutdownGame(int freeScripts);
// Before a saved game is read: the scripts and animation trees of an earlier level go.
void G_UnloadForSavedGame(bool releaseHunk);
void ExitLevel();

// Accessors for the server.
client_state_t *G_GetClientState(int clientNum);
// The networked state inside actor record n.
actorState_t *G_GetActorState(int actorNum);
player_state_t *G_GetPlayerState(int clientNum);
int G_GetClientSize();
match_state_t *G_GetMatchState();
int G_GetTime();
int G_GetClientScore(int clientNum);
int G_GetClientKills(int clientNum);
int G_GetClientAssists(int clientNum);
int G_GetClientTeam(int clientNum);
int G_GetClientRank(int clientNum);
int G_GetClientPrestige(int clientNum);
void G_SetClientRank(int clientNum, int rank);
int G_GetClientArchiveTime(int clientNum);
void G_SetClientArchiveTime(int clientNum, int time);
int G_GetClientBlankStat(int clientNum);
void G_UpdateObjectiveToClient(int clientNum, player_state_t *ps);

// The frame's steps of one entity (also used by the tag-linking code).
void G_RunFrameForEntity(game_entity_t *ent);
// Notifies the entity's script object with the weapon's name as the one argument.
void G_NotifyWeapon(game_entity_t *ent, unsigned int notify, Weapon weapon);
void G_UpdateClientLinkInfo(game_entity_t *ent);
void G_RunThink(game_entity_t *ent);
void G_UpdateObjectiveToClients();
void G_CheckVote();
// The trigger pass of the frame over the touches collected since the last one.
void G_ProcessTriggerList();

// Hunk allocators of the animation trees and the animation-state definitions.
void *Hunk_AllocXAnimServer(int size);
void *Hunk_AllocActorXAnimServer(int size);
void *Hunk_AllocAnimStateDefServer(int size);
