#pragma once
// The local controllers' stats and class-set buffers as the shared game reads and writes them: the
// stats DDL's search states, the class roots of the create-a-class lists, the player stat values,
// the unlock-token members and the spent-currency record. A dedicated server fetches no stats of
// its own, so a controller has none until they are handed over.
#include <cstdint>

#include "ddl/ddl_runtime.h"

enum : int {
    LIVESTATS_MAX_CONTROLLERS = 1,
    STATS_LOCATION_NORMAL = 0,
    LIVESTATS_CLAN_TAG_SIZE = 5,
};

enum statIndex_t : int {
    STAT_RANKXP = 0,
    STAT_PLEVEL = 1,
    STAT_RANK = 2,
    STAT_SCORE = 3,
};

// A class root: the DDL buffer and the state at the loadout list inside it.
struct cacRoot {
    uint8_t *buffer;
    ddlState_t rootState;
};

// The stats module's start-up: its dvars, then the unlockable tables when the stats DDL is known.
void LiveStats_Init();

// The root state of the stats DDL ("ddl_mp/stats.ddl", or "ddl_zm/stats.ddl" for zombies); false
// while that DDL is not loaded.
bool LiveStats_GetStatsDDLState(ddlState_t *state);
// Hands fetched stats to a controller (copied, checked against the stats DDL).
bool LiveStorage_SetStats(int controller, const uint8_t *stats, int size);
void LiveStorage_ClearStats(int controller);
// An offline game fetches no stats: a controller that holds none plays with a zeroed block.
void LiveStorage_StartOfflineStats(int controller);
bool LiveStorage_DoWeHaveStats(int controller);
// Every part of a controller's stats back to zero (the stats and the class sets), and the backup
// copy of its stats and what it holds (null before one was written).
void LiveStats_ResetStats(int controller);
void LiveStorage_WriteBackupStats(int controller);
const uint8_t *LiveStorage_GetBackupStats(int controller);
uint8_t *LiveStorage_GetStatsBuffer(int controller, int statsLocation);

int LiveStats_GetIntStat(int stat, const uint8_t *stats);
// The int value of the member the state stands on, in the controller's stats copy; 0 when the
// copy is not there.
int LiveStats_GetStatOrZero(int controller, const ddlState_t *state, int statsLocation);
int LiveStats_GetPrestigeLevel(int controller);
// The rank of the controller's rank XP; 0 without stats.
int LiveStats_GetXp(int controller);
// "VRNPOINTS" of the player stats; 0 without stats.
int LiveStats_GetCurrency(int controller);
// True when "loadoutVersion" of the controller's class list equals the dvar classVersionNumber.
bool LiveStats_CheckClassVersion(int controller);
// Stat paths of the stats DDL; member may be null for the stat itself.
bool LiveStats_MoveToPlayerStat(ddlState_t *state, const char *stat, const char *member);
bool LiveStats_MoveToItemStat(ddlState_t *state, int item, const char *stat, const char *member);
bool LiveStats_MoveToAttachmentStat(ddlState_t *state, const char *attachment, const char *stat, const char *member);
bool LiveStats_MoveToGroupStat(ddlState_t *state, const char *group, const char *stat, const char *member);
bool LiveStats_MoveToGameTypeStat(ddlState_t *state, const char *gameType, const char *stat, const char *member);
// Asks storage to write the controller's stats; a dedicated server's platform writes none.
void LiveStorage_UploadStats(int controller);
// Changes whenever a controller's stats change.
extern int g_statsVersion;
bool LiveStats_MoveToUnlocks(ddlState_t *state, int unlockIndex);
void LiveStats_AddCurrencySpent(int controller, int amount, int reason, int item);
// Writes "clanTagStats.clanName" (at most 4 characters) when it differs; nothing in the zombies
// session mode. False without stats or without that member.
bool LiveStats_SetClanTagText(int controller, const char *text);

void LiveStats_GetCACRoot(cacRoot *root, int controller, int statsLocation);
void LiveStats_GetCustomMatchCACRoot(cacRoot *root, int controller);
void LiveStats_GetLeagueCACRoot(cacRoot *root, int controller);
void LiveStats_GetCACRootForBuffer(cacRoot *root, uint8_t *stats);

const ddlDef_t *LiveStats_GetClassSetsDDL();
uint8_t *LiveStats_GetClassSetsBuffer(int controller);
void LiveStats_SetClassSetsChanged(int controller, bool changed);
bool LiveStats_AreClassSetsChanged(int controller);

// A player stat's "statValue" by name (0 when the stats define none); a 64-bit stat and a text
// stat at a search state of the controller's buffer (0 and "" without the buffer).
int LiveStats_GetIntPlayerStat(int controllerIndex, const char *statName);
// Adds 1 to the player stat's "statValue"; nothing without the controller's stats or that stat.
void LiveStats_IncrementPlayerStat(int controllerIndex, const char *statName);
uint64_t LiveStats_GetStat64(int controllerIndex, const ddlState_t *state, int statsLocation);
const char *LiveStats_GetStatString(int controllerIndex, const ddlState_t *state, int statsLocation);
