#pragma once
// Client antilag: every player put back where the shooter saw him for the length of one shot.
#include "game/g_local.h"

struct antilagClientStore {
    vec3_t realClientPositions[MAX_GENTITY_CLIENTS];
    vec3_t realClientAngles[MAX_GENTITY_CLIENTS];
    bool clientMoved[MAX_GENTITY_CLIENTS];
};

// Moves every playing client to where it was at gameTime (at most 400 ms back).
void G_AntiLagRewindClientPos(int gameTime, antilagClientStore *store);
void G_AntiLagRestoreClientPos(const antilagClientStore *store);
