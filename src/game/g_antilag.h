#pragma once
// Antilag: the players, actors and vehicles put back where the shooter saw them for the length
// of one shot, and the per-frame caches of actor and vehicle positions that the rewind reads.
#include "game/g_local.h"

struct antilagClientStore {
    vec3_t realClientPositions[MAX_GENTITY_CLIENTS];
    vec3_t realClientAngles[MAX_GENTITY_CLIENTS];
    bool clientMoved[MAX_GENTITY_CLIENTS];
};

struct antilagActorStore {
    vec3_t position[ACTOR_ENTITY_COUNT];
    vec3_t angles[ACTOR_ENTITY_COUNT];
    bool moved[ACTOR_ENTITY_COUNT];
};

struct antilagVehicleStore {
    vec3_t position[VEHICLE_ENTITY_COUNT];
    vec3_t angles[VEHICLE_ENTITY_COUNT];
    bool moved[VEHICLE_ENTITY_COUNT];
};

// Moves every playing client to where it was at gameTime (at most 400 ms back).
void G_AntiLagRewindClientPos(int gameTime, antilagClientStore *store);
// The same, to the client's last command time.
void G_AntiLagRewindClientPosForClient(int clientNum, antilagClientStore *store);
void G_AntiLagRestoreClientPos(const antilagClientStore *store);

// Actors and vehicles, from the caches (at most 1000 ms back).
void G_AntiLagRewindActors(int gameTime, antilagActorStore *store);
void G_AntiLagRestoreActors(const antilagActorStore *store);
void G_AntiLagRewindVehicles(int gameTime, antilagVehicleStore *store);
void G_AntiLagRestoreVehicles(const antilagVehicleStore *store);

// Once per server frame, after the game frame.
void G_AntiLagCacheActors();
void G_AntiLagCacheVehicles();
// The map starts with empty caches.
void G_AntiLagClearCaches();
