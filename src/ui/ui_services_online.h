#pragma once
// What the menu expressions ask of the online layer, the user storage and the stats before those
// calls exist: no invite is being accepted, no group, task, leaderboard cache or transfer exists,
// nothing is fetched beyond the stats. The record below holds the answers; its reset gives that
// state. Stats reads go through the stats buffers, and friends through the friends lists, that
// do exist.
#include <cstdint>

#include "ddl/ddl_runtime.h"
#include "live/live_friends.h"

struct UiOnlineStandIn {
    bool acceptingInvite;
    // One online group is enough for the menus' questions.
    const char *groupName;
    int32_t groupUserCount;
    bool stableStatsReady;
    bool contractsFetched;
    bool timeSynced;
    bool fetchingDone;
    bool ffotdReady;
    const char *runningTask;
    int32_t leaderboardCache[4];
    int32_t leaderboardCacheCount;
    int32_t recentUnlockCount;
    int32_t unlockedItems[8];
    int32_t unlockedItemCount;
    uint64_t recentAttachmentMask[64];
    int32_t downloaded;
    int32_t downloadTotal;
    int32_t uploaded;
    int32_t uploadRate;
    int32_t uploadTotal;
    int32_t fileShareRatingCount;
    bool fileShareRatingAllowed;
    uint64_t fileShareFileId;
};
extern UiOnlineStandIn g_uiOnlineStandIn;
void UI_ResetOnlineStandIn();

bool Live_IsAcceptingInvite();
int LiveGroups_GetUserCount(const char *groupName);
bool Live_IsFetchingDone(int controllerIndex);
int Live_GetLeaderboardCacheValue(int controllerIndex, int column);
bool Com_TaskIsInProgress(const char *taskName, int controllerIndex);
// The file-share film on show: its rating count, whether rating it is allowed, and its id.
int LiveFileShare_GetRatingCount();
bool LiveFileShare_IsRatingAllowed();
uint64_t LiveFileShare_GetCurrentFileId();

bool LiveStats_IsStableBufferReady(int controllerIndex);
int LiveStats_GetIntPlayerStat(int controllerIndex, const char *statName);
int LiveStats_GetRecentUnlockCount(int controllerIndex);
uint64_t LiveStats_GetStat64(int controllerIndex, const ddlState_t *state, int statsLocation);
const char *LiveStats_GetStatString(int controllerIndex, const ddlState_t *state, int statsLocation);
int LiveStats_GetUnlockedItemCount(int controllerIndex);
int LiveStats_GetUnlockedItemAt(int controllerIndex, int position);
bool LiveStats_HasRecentAttachmentUnlocks(int controllerIndex, int item);
bool LiveStats_IsAttachmentRecentlyUnlocked(int controllerIndex, int item, int attachment);

bool LiveStorage_AreContractsFetched();
bool LiveStorage_IsTimeSynced();
bool LiveStorage_IsFFOTDReady();
int LiveStorage_GetDownloadProgress(int controllerIndex, int *bytes, int *rate);
int LiveStorage_GetDownloadTotal(int controllerIndex);
int LiveStorage_GetUploadProgress(int controllerIndex, int *bytes, int *rate);
int LiveStorage_GetUploadTotal(int controllerIndex);
