// One snapshot as the client game sees it: the client connection copies its stored snapshot
// into this record whole (CL_GetSnapshot); the client game keeps two of them.
#pragma once

#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "game/actor_state.h"
#include "game/g_client_state.h"
#include "game/g_match_state.h"

constexpr int SNAPSHOT_MAX_ENTITIES = 512;
constexpr int SNAPSHOT_MAX_CLIENTS = 18;
constexpr int SNAPSHOT_MAX_ACTORS = 32;

enum : int {
    CG_SNAPFLAG_NOT_ACTIVE = 2,
    CG_SNAPFLAG_SERVERCOUNT = 4,
};
// ps.otherFlags bits 1 and 2: the snapshot represents the player from the player state.
constexpr int CG_OTHERFLAGS_FROM_PLAYER_STATE = 6;

// snapFlags carries the server's bits (server/sv_snapshot.h): 2 not yet active, 4 the
// server-count bit toggled at each map restart, 16 sent without delta compression.
struct snapshot_t {
    int32_t snapFlags;
    int32_t ping;
    int32_t serverTime;
    int32_t physicsTime;
    player_state_t ps;
    int32_t numEntities;
    int32_t numClients;
    int32_t numActors;
    entity_state_t entities[SNAPSHOT_MAX_ENTITIES];
    client_state_t clients[SNAPSHOT_MAX_CLIENTS];
    actorState_t actors[SNAPSHOT_MAX_ACTORS];
    match_state_t matchState;
    int16_t entityNums[SNAPSHOT_MAX_ENTITIES]; // filled by the client game, not the connection
    int32_t serverCommandSequence;
};

// The snapshot pipeline: pulls the client's snapshots into the client game and keeps two,
// the current one (snap) and the one the frame interpolates towards (nextSnap).
void CG_ProcessSnapshots(int localClientNum);
// The next snapshot the client still holds, read into the buffer snap does not use; null when
// none is left.
snapshot_t *CG_ReadNextSnapshot(int localClientNum);
void CG_SetInitialSnapshot(int localClientNum, snapshot_t *snapshot);
// Null drops nextSnap and releases the entities of snap.
void CG_SetNextSnap(int localClientNum, snapshot_t *snapshot);
void CG_TransitionSnapshot(int localClientNum);
// A map restart: every effect is killed (after the queued spawns) and the effect entities of
// the current snapshot forget their effects.
void CG_ClearSnapshotEffects(int localClientNum);
// Whether the pipeline took a new nextSnap in this frame's CG_ProcessSnapshots.
bool CG_NextSnapChanged(int localClientNum);
bool CG_IsEntityInNextSnap(int localClientNum, int entnum);
