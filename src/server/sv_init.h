#pragma once
// The server's start-up: its dvars, the config strings every client mirrors, the client arrays
// of `svs`, spawning a map's server state and game, and shutting the server down.
#include <cstdint>

#include "qcommon/dvar.h"

struct server_client_t;

extern const dvar_t *sv_protocol;
extern const dvar_t *sv_gametype;
extern const dvar_t *sv_mapname;
extern const dvar_t *sv_mapcrc;
extern const dvar_t *sv_hostname;
extern const dvar_t *sv_privateClientsForClients;
extern const dvar_t *sv_maxPing;
extern const dvar_t *sv_timeout;
extern const dvar_t *sv_connectTimeout;
extern const dvar_t *sv_zombietime;
extern const dvar_t *sv_pure;
extern const dvar_t *sv_noname;
extern const dvar_t *sv_floodprotect;
extern const dvar_t *sv_showCommands;
extern const dvar_t *sv_debugMessageKey;
extern const dvar_t *sv_debugPacketContents;
extern const dvar_t *sv_onlineHostSnapshotRateThrottled;
extern const dvar_t *sv_rateBoostingEnabled;
extern const dvar_t *sv_network_fps;
extern const dvar_t *sv_externalEventLoop;
extern const dvar_t *sv_assistWorkers;
extern const dvar_t *sv_endGameIfISuck;
extern const dvar_t *sv_nextmap;
extern const dvar_t *sv_loadMyChanges;
extern const dvar_t *perf_pingThrottle;

// The server id: a byte advanced by 16 at every spawn, skipping 0; kept across spawns.
extern int sv_serverId;

// A dvar's value by name as text (the string of a string dvar) or as an integer; "" and 0 while
// no such dvar is registered.
const char *SV_DvarTextByName(const char *name);
int SV_DvarIntByName(const char *name);
// The same for a dvar found once and kept (for settings read every frame), and for a dvar at hand.
int SV_DvarIntCached(DvarLookup *lookup);
int SV_DvarIntOf(const dvar_t *dvar);
// The number of client slots ("com_maxclients"); 0 before the common dvars exist.
int SV_MaxClients();

// Registers the server's commands, dvars and the dvars of its services (main thread, start-up).
void SV_RegisterServerDvars();

void SV_SpawnServer(int localClientNum, const char *mapName, int keepFiles, int persist);
// Writes the bytes as the path lump of the current map's file and keeps the rewritten file's
// checksum as the map's; only a run that ends after the save keeps the map file loaded.
void SV_SavePathLump(const void *data, uint32_t size);
void SV_Shutdown(const char *reason);
// Per-map server reset used by the common restart: nothing outlives the shutdown of a map.
void SV_ResetMapState();
bool SV_Loaded();

// Config strings: 0..2805; a change is sent to every loading or active client while a level runs.
void SV_SetConfigstring(int index, const char *text);
void SV_GetConfigstring(int index, char *buffer, int bufferSize);
unsigned int SV_GetConfigstringConst(int index);
// Keeps count key slots from firstIndex and their values count slots further on.
void SV_SetConfigValueForKey(int firstIndex, int count, const char *key, const char *value);
// Every config string holds the handle of the empty string (map spawn).
void SV_InitConfigstrings();
// Releases the config strings and clears the level record.
void SV_ClearServer();
void SV_AdvanceServerId();
// The info config strings: the server info in config string 0 and the game-info dvars as key
// and value pairs.
void SV_SetInfoConfigStrings();

void SV_SetUserinfo(int clientNum, const char *text);
void SV_GetUserinfo(int clientNum, char *buffer, int bufferSize);
void SV_GetServerinfo(char *buffer, int bufferSize);
void SV_SetClientXuidConfigStrings();
void SV_ValidateGameType();
// The game type the next validation falls back to: the current one.
void SV_RecordRestartGametype();
// The snapshot rings start empty, with the archive and the server frames.
void SV_ClearSnapshotCounters();

// "hunkusage.dat": the bytes of the first pair whose BSP path equals bspPath, or -1.
int SV_ParseExpectedHunkUsage(const char *text, const char *bspPath);
void SV_SetExpectedHunkUsage(const char *bspPath);
// The expected hunk usage the loading progress reads; 0 while unknown.
int SV_GetExpectedHunkUsage();

// The client arrays of `svs` for a client count, and their release.
void SV_AllocClientArrays(int clientCount);
void SV_FreeClientArrays();
