#pragma once
// Using things: every client frame the best thing the player could use becomes the cursor hint of
// its player state; holding the use button then uses the hinted entity. Also the spawn set-up of
// the use triggers.
#include "game/g_local.h"

enum : int {
    HINT_NONE = 0,
    HINT_ACTIVATE = 3,
    HINT_WEAPON = 7,
    HINT_INHERIT = -1,
    HINTSTRING_NONE = 255,
    CONTENTS_USE = 0x200000,
    MAX_USE_LIST = 1024,
    FL_LOW_PRIORITY_HINT = 0x200,
    FL_GRENADE_TOUCH_DAMAGE = 0x4000,
};

struct useList_t {
    game_entity_t *ent;
    float score;
};

void SP_trigger_use(game_entity_t *ent, const SpawnVar *spawnVar);
int G_BuildUseList(game_entity_t *ent, useList_t *list, int heldThrowbackEnt);
void G_UpdateCursorHint(game_entity_t *ent);
void G_ProcessUseButton(game_entity_t *ent);
bool G_CanPlayerUse(const game_entity_t *ent);
void G_UseEntity(game_entity_t *useEnt, game_entity_t *player);
