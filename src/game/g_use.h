#pragma once
// Using things: every client frame the best thing the player could use becomes the cursor hint of
// its player state; holding the use button then uses the hinted entity. Also the spawn set-up of
// the use triggers.
#include "game/g_local.h"

enum : int {
    HINT_NONE = 0,
    HINT_VEHICLE = 1,
    HINT_ACTIVATE = 3,
    HINT_WEAPON = 7,
    HINT_INHERIT = -1,
    HINTSTRING_NONE = 255,
    CONTENTS_USE = 0x200000,
    MAX_USE_LIST = 1024,
    FL_LOW_PRIORITY_HINT = 0x200,
    FL_GRENADE_TOUCH_DAMAGE = 0x4000,
    FL_USE_BLOCKING = 0x400,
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
// Another connected player on a turret, placing one (weapon-flags bit 12) or in weapon state 44
// stands within 128 units.
bool G_IsNearTurretUser(const game_entity_t *ent);
// An in-use entity flagged as blocking use touches the player's box.
bool G_IsInUseBlockingTrigger(const game_entity_t *ent);
// What the player's crosshair rests on: a look-at trigger, a friendly or an enemy in range, with
// the weapon flags that block firing at friendlies and colour the crosshair.
void G_UpdateCrosshairTarget(game_entity_t *ent);
// One of the five use-trigger classes.
bool G_IsUseTrigger(const game_entity_t *ent);
// With the invert byte the trigger keeps the team out, else it keeps all other teams out.
bool G_TriggerTeamBlocks(const game_entity_t *trigger, int team);
// A radius or box trigger's selector: the override lets everyone in, 255 nobody.
bool G_TriggerSelectorBlocks(const game_entity_t *trigger, int v);
// Takes the hinted live grenade into the player's hand to throw it back, with its fuse (lengthened
// by the toss-back perk) and the owner it came from.
void G_ThrowBackGrenade(game_entity_t *ent);
// The command run's turret-user and use-blocking flags of the player state, before the move.
void G_UpdateUseBlockFlags(game_entity_t *ent);
