#pragma once
// Player corpses: up to four copies of dead players' bodies in entities 18 to 21 that fall and
// settle; a fifth one replaces the corpse farthest from the first player.
#include "bgame/bg_state.h"
#include "game/g_local.h"

enum : int {
    CLIENT_CORPSES = PLAYER_CLONE_FIRST,
    MAX_CLIENT_CORPSES = PLAYER_CLONE_COUNT,
};

struct player_corpse_info_t {
    int32_t entnum; // -1 while the slot is free
    int32_t time;
    clientinfo_t clientInfo; // the dead player's, taken when the corpse was made
    bool falling;
};

extern player_corpse_info_t g_playerCorpseInfo[MAX_CLIENT_CORPSES];

// Every slot free (game start).
void PlayerCorpse_Init();
// The corpse's slot; -1, after the corpse list is printed, for an entity that has none.
int G_GetPlayerCorpseIndex(const game_entity_t *ent, const char *callerName);
int G_GetFreePlayerCorpseIndex();
// Takes a slot for a body cloned from the player (the body already a player corpse): the slot
// records the body, the time and that it falls, and copies the player's animation record; the
// player's anim tree is copied into the slot's own tree and the body's model instance is built
// from the copy. The player's corpse index becomes the slot, which is returned.
int PlayerCorpse_TakeSlot(game_entity_t *body, game_entity_t *player);
void PlayerCorpse_Free(game_entity_t *ent);
void G_RunCorpse(game_entity_t *ent);
void G_RunCorpseMove(game_entity_t *ent);
// The corpse's model instance rebuilt from its client information and its animation advanced.
void G_RunCorpseAnimate(game_entity_t *ent);
// The corpse's instance built anew from its slot's client information; a corpse without a slot or
// a body gets none.
void PlayerCorpse_RebuildDObj(game_entity_t *ent);
bool G_GetCorpseAnimDelta(const game_entity_t *ent, vec3_t delta);
