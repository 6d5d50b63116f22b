#pragma once
// Game clients: the game's side of a player's connection. The server hands a client's life to
// the game through these entry points: connect, user info changes, begin (also after a restore),
// spawn into the map by the game-type script, and disconnect.
#include <cstdint>

#include "game/g_local.h"

enum : int {
    CLIENT_NAME_SIZE = 32,
    CLIENT_CLAN_ABBREV_SIZE = 8,
    AVOID_PLAYER_RADIUS = 50,
};

// The game always accepts: null, never a rejection reason.
const char *G_ClientConnect(int clientNum, uint16_t scriptPersId);
void G_ClientUpdateUserinfo(int clientNum);
void G_ClientBegin(int clientNum);
void G_ClientBeginAfterRestart(int clientNum);
void ClientSpawn(game_entity_t *ent, const vec3_t origin, const vec3_t angles);
void ClientDisconnect(int clientNum);
// The server received a talk packet of the client: "istalking" answers 1 for the next
// g_voiceChatTalkingDuration milliseconds.
void G_ClientTalked(int clientNum);
// True when a model or tag name of the client information changed.
bool G_UpdateClientInfo(game_entity_t *ent);
bool OnSameTeam(const game_entity_t *ent1, const game_entity_t *ent2);
// A player name without colour codes, leading blanks and long runs of blanks; "UnnamedPlayer"
// when nothing is left.
void ClientCleanName(const char *in, char *out, int outSize);

// Sets the client's view angles (the player state's).
void SetClientViewAngle(game_entity_t *ent, const vec3_t angle);
