#pragma once
// Entity and sentient handles: every defined handle owns a row of one shared array, linked into
// a ring per target, so that freeing a target clears every handle that points at it.
#include <cstdint>

#include "game/g_local.h"
#include "game/g_team.h"

enum : int {
    ENT_HANDLE_COUNT = 1024, // row 0 is never used
};

struct EntHandleInfo {
    void *handle; // the handle that owns the row; null while free
    uint16_t next;
    uint16_t prev;
};
static_assert(sizeof(EntHandleInfo) == 8);

extern EntHandleInfo g_entHandleInfoArray[ENT_HANDLE_COUNT];
extern uint16_t g_entitiesHandleList[MAX_GENTITY_COUNT];
extern uint16_t g_sentientsHandleList[MAX_SENTIENTS];
extern int g_usedEntHandle;

void EntHandle_RegisterStaticData();
// Game start: every row free, no entity referred to; registers "printenthandleinfo".
void EntHandle_Init();
void EntHandle_ClearSentients();
void EntHandle_FreeEntity(game_entity_t *ent);
void EntHandle_FreeSentient(sentient_t *sentient);
// Game end: every handle must have been cleared.
void EntHandle_Shutdown();

// The teams 1..8 other than the given one as a bit mask; 0 for teams 0 and 9.
int Sentient_EnemyTeamMask(int team);
