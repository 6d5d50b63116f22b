#pragma once
// The online layer's answers to the menus' questions: invite acceptance, a group's user count,
// the fetch, task, leaderboard-cache, file-share rating and transfer marks (least form of
// subsystem 22: the services behind them are not specified; nothing sets them, so none is under
// way and nothing is fetched).
#include <cstdint>

struct LiveMenuState {
    bool acceptingInvite;
    // One online group is enough for the menus' questions.
    const char *groupName;
    int32_t groupUserCount;
    bool contractsFetched;
    bool timeSynced;
    bool fetchingDone;
    const char *runningTask;
    int32_t leaderboardCache[4];
    int32_t leaderboardCacheCount;
    int32_t downloaded;
    int32_t downloadTotal;
    int32_t uploaded;
    int32_t uploadRate;
    int32_t uploadTotal;
    int32_t fileShareRatingCount;
    bool fileShareRatingAllowed;
    uint64_t fileShareFileId;
    // Per controller: a session the online layer still waits to join or create.
    bool pendingSession[4];
};
extern LiveMenuState g_liveMenuState;
void Live_ResetMenuState();

bool Live_IsAcceptingInvite();
// Forgets the controller's pending session; nothing else changes.
void Live_ClearPendingSessionFlag(int controllerIndex);
int LiveGroups_GetUserCount(const char *groupName);
bool Live_IsFetchingDone(int controllerIndex);
int Live_GetLeaderboardCacheValue(int controllerIndex, int column);
bool Com_TaskIsInProgress(const char *taskName, int controllerIndex);
// The file-share film on show: its rating count, whether rating it is allowed, and its id.
int LiveFileShare_GetRatingCount();
bool LiveFileShare_IsRatingAllowed();
uint64_t LiveFileShare_GetCurrentFileId();
bool LiveStorage_AreContractsFetched();
bool LiveStorage_IsTimeSynced();
int LiveStorage_GetDownloadProgress(int controllerIndex, int *bytes, int *rate);
int LiveStorage_GetDownloadTotal(int controllerIndex);
int LiveStorage_GetUploadProgress(int controllerIndex, int *bytes, int *rate);
int LiveStorage_GetUploadTotal(int controllerIndex);
