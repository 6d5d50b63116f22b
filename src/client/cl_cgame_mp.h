// The client's side of the client-game interface: what the client game reads from the
// connection (snapshots, user commands, config strings) and hands back each frame.
#pragma once

struct snapshot_t;

// 1 and the filled snapshot; 0 when the snapshot is no longer held.
int CL_GetSnapshot(int localClientNum, int snapshotNumber, snapshot_t *snapshot);
// The messageNum and serverTime of the latest snapshot.
void CL_GetCurrentSnapshotNumber(int localClientNum, int *snapshotNumber, int *serverTime);

// Starts the client game of the map the game state names: CA_LOADING, the client game's
// start-up with the connection's message number, last executed command and client number,
// then CA_PRIMED.
void CL_InitCGame(int localClientNum);

// After a host migration: the running client game forgets its snapshots and entity effects,
// reads the config strings again and waits for the new host's first snapshot (CA_PRIMED).
void CL_RestartCGame(int localClientNum);

// The server clock the client game shows, once per client frame: in CA_PRIMED the first
// snapshot makes the connection active; then the shown time follows the real time plus a delta
// that is slowly adjusted so that the client shows slightly behind the newest snapshot.
void CL_SetCGameTime(int localClientNum);
// The newest snapshot starts the game (unless the server marks it not active).
void CL_FirstSnapshot(int localClientNum);
void CL_ResetTimeState(int localClientNum);
void CL_AdjustTimeDelta(int localClientNum);
// Every allocated local client restarts its clock with its next frame.
void CL_RequestTimeReset();
// The delay the shown time keeps behind the newest snapshot (5 ms; the zombies mode adjusts it).
extern int snapshotRenderDelay;

// The loading bar's expected level memory use: forgotten until the next map names it.
void CL_ClearExpectedHunkUsage();
// "hunkusage.dat": one line "<bsp name> <bytes>" per map, the level hunk each map used.
// The expected usage of a map (0 when the file does not list it).
void CL_SetExpectedHunkUsage(const char *mapName);
int CL_GetExpectedHunkUsage();
// "updatehunkusage": records the hunk the client's map uses now, rewriting the other maps'
// lines; leaves the file alone when it already holds that number. Nothing without a client map.
void CL_UpdateLevelHunkUsage();
// The BSP name of the map the client game runs ("" when none), set as the client game starts.
enum : int { CL_MAP_FILE_NAME_SIZE = 64 };
extern char cl_clientMapFileName[CL_MAP_FILE_NAME_SIZE];
const char *CL_GetClientMapFileName();

// Loads the collision map for the client game; links the world unless a local server did.
void CL_CGameLoadWorld(const char *mapName);
void CL_CGameUnloadWorld(const char *mapName);
// From the client game's start-up: the renderer's world, then the static-model fix-ups of the
// map ("mp/smodelLodFixups.csv" while cg_fixupSmodelCullDists is set); without fast files the
// loose BSP is let go again.
void CL_CGameLoadWorldAndFixups(const char *mapName);
// The cull distances and LOD positions "mp/smodelLodFixups.csv" gives the map's static models
// (with `cg_fixupSmodelCullDists`, outside the zombies mode, once a world is loaded), and the
// fog-plane fix of "mp_drone".
void CL_ApplyStaticModelFixups(const char *mapName);
// Shuts the client game down when its start-up ran, and stops offering it server commands.
void CL_ShutdownCGame(int localClientNum);
