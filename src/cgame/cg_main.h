#pragma once
// The client game's accessors of its records, their memory tracking, and the small services of
// the main module that other parts call. Every accessor checks the local client number; where no
// local client exists (the dedicated server) the records are absent and the accessors say so.
#include "cgame/cg_local.h"

enum : int {
    CG_MAX_ENTITIES = CG_MAX_SNAPSHOT_ENTITIES + CG_MAX_FAKE_ENTITIES,
};

// Null while the client game's records do not exist.
CgameGlobals *CG_GetLocalClientGlobals(int localClientNum);
CgameStatic *CG_GetLocalClientStatics(int localClientNum);
// Raises ERR_DROP where no local client exists.
centity_t *CG_GetEntity(int localClientNum, int entityIndex);
// The client number of the client game's own player; -1 while no records exist.
int CG_GetClientNum(int localClientNum);
int CG_GetClientNumOfLocalPlayer(int localClientNum);
// The last word of the server's game state; 0 before one arrived.
int CG_GetGameStateValue();
// The predicted player's entity number for the local client, -1 without a snapshot.
int CG_GetPredictedPlayerEntNum(int localClientNum);
player_state_t *CG_GetPredictedPlayerState(int localClientNum);
int CG_GetLocalClientTime(int localClientNum);
// The last frame's length in ms; 0 while no client game runs.
int CG_GetFrameTime(int localClientNum);
void CG_ResetViewport(int localClientNum);
void CG_GetDObjOrientation(int localClientNum, int dobjHandle, vec3_t axis[3], vec3_t origin);
void CG_RegisterMemoryTracking();

// The records a local client's memory holds; a client build allocates them with its local
// clients. Freeing leaves every pointer null again.
void CG_AllocLocalClientRecords();
void CG_FreeLocalClientRecords();

bool CG_IsRagdollTrajectory(const trajectory_t *trajectory);
bool CG_IsEqualNonZero(int a, int b);

// Back to a new record in place: the two snapshot buffers make it too large for a copy on the
// stack.
void CG_ClearLocalClientGlobals(CgameGlobals *cgameGlob);

// The view parameter block as a start-up and a map restart leave it.
void CG_ResetViewParams(CgameGlobals *cgameGlob);


// Uniform draws from the program's 15-bit generator.
int CG_RandomInt(int min, int max);
float CG_RandomFloatRange(float min, float max);
int CG_Rand();

// The menus the client game draws (its HUD menus) run on the client game's clock.
void CG_SetDisplayContextTime(int localClientNum, int time);

// Queues the entity's changed client fields under the field set of its type (players, missiles,
// script movers, turrets, helicopters, planes, vehicles, actors and their corpses, barriers; other
// types have none), comparing the previous state with the next. With reset every field that
// reports is queued as on a first sight; demoJump marks the changes as the film's jump. Nothing
// before the level's client fields are laid out. A queue that would overflow is delivered first.
void CG_ProcessEntityClientFields(const centity_t *cent, int localClientNum, bool reset, bool demoJump);
// The change report of one client-field set between two records (the match state, a player
// state), queued for the callbacks; nothing before the layout is final.
void CG_ProcessClientFieldSet(int set, int localClientNum, int entityNum, const void *oldState, const void *newState,
                              bool reset, bool demoJump);
