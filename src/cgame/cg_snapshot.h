// One snapshot as the client game sees it: the client connection copies its stored snapshot
// into this record whole (CL_GetSnapshot); the client game keeps two of them.
#pragma once

#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "game/actor_state.h"
#include "game/g_client_state.h"
#include "game/g_match_state.h"

constexpr int MAX_SNAPSHOT_ENTITIES = 512;
constexpr int MAX_SNAPSHOT_CLIENTS = 18;
constexpr int MAX_SNAPSHOT_ACTORS = 32;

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
    entity_state_t entities[MAX_SNAPSHOT_ENTITIES];
    client_state_t clients[MAX_SNAPSHOT_CLIENTS];
    actorState_t actors[MAX_SNAPSHOT_ACTORS];
    match_state_t matchState;
    int16_t entityNums[MAX_SNAPSHOT_ENTITIES]; // filled by the client game, not the connection
    int32_t serverCommandSequence;
};
