#pragma once
// Plain map entities (named points, volumes, lights that scripts change) and common helpers of
// the game: the sorted client list and the persistent-save mark of a map restart.
#include "game/g_local.h"
#include "game/g_spawnvars.h"

enum : int {
    LIGHT_SPAWNFLAG_SCRIPTABLE = 0x10,
};

// The primary-light data of a light entity's state: words of lerp.u.anonymous.data.
enum : int {
    PRIMARY_LIGHT_COLOR_WORD = 0, // red, green, blue and the light type, a byte each
    PRIMARY_LIGHT_INTENSITY_WORD = 1,
    PRIMARY_LIGHT_RADIUS_WORD = 2,
    PRIMARY_LIGHT_COS_OUTER_WORD = 3,
    PRIMARY_LIGHT_COS_INNER_WORD = 4,
};

void SP_info_notnull(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_info_volume(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_light(game_entity_t *ent, const SpawnVar *spawnVar);
void G_CalculateSortedClients();
// True, after printing "(time) " on the animation channel, when the shared code runs for the
// server and the dvar g_debugPlayerAnimScript names this client (the animation-script debug lines).
bool G_DebugPrintTimePrefix(int clientNum);
int G_GetSavePersist();
void G_SetSavePersist(int savePersist);
