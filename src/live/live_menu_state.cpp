/*
 * Answers the menus from one global struct that the query functions read and do not change. Here
 * only Live_ResetMenuState and Live_ClearPendingSessionFlag write to it. Apart from the pending
 * flags, per-controller answers exist for controller 0 alone; another index gets false, 0 or, from
 * the leaderboard cache, -1.
 */
#include "live/live_menu_state.h"

#include <iterator>

#include <cstring>

LiveMenuState g_liveMenuState;

void Live_ResetMenuState()
{
    // The pointers become null, which the group and task queries treat as no match.
    g_liveMenuState = LiveMenuState{};
}

void Live_ClearPendingSessionFlag(int controllerIndex)
{
    if (controllerIndex >= 0 && controllerIndex < static_cast<int>(std::size(g_liveMenuState.pendingSession)))
        g_liveMenuState.pendingSession[controllerIndex] = false;
}

bool Live_IsAcceptingInvite()
{
    return g_liveMenuState.acceptingInvite;
}

int LiveGroups_GetUserCount(const char *groupName)
{
    const char *known = g_liveMenuState.groupName;
    return known && groupName && !std::strcmp(known, groupName) ? g_liveMenuState.groupUserCount : 0;
}

bool Live_IsFetchingDone(int controllerIndex)
{
    return controllerIndex == 0 && g_liveMenuState.fetchingDone;
}

int Live_GetLeaderboardCacheValue(int controllerIndex, int column)
{
    const LiveMenuState &s = g_liveMenuState;
    if (controllerIndex != 0 || s.leaderboardCacheCount <= 0)
        return -1;
    // These two column numbers select slots 2 and 3. They are tested first because the range check
    // below would reject them.
    if (column == 0xFFFE || column == 0xFFFC)
        return s.leaderboardCache[column == 0xFFFE ? 2 : 3];
    // Ordinary columns reach slots 0 and 1 only: with a count of 4, column 1 is answered and
    // column 2 gives -1.
    if (column < 0 || column >= s.leaderboardCacheCount || column >= 2)
        return -1;
    return s.leaderboardCache[column];
}

bool Com_TaskIsInProgress(const char *taskName, int controllerIndex)
{
    const char *running = g_liveMenuState.runningTask;
    return controllerIndex == 0 && running && taskName && !std::strcmp(running, taskName);
}

int LiveFileShare_GetRatingCount()
{
    return g_liveMenuState.fileShareRatingCount;
}

bool LiveFileShare_IsRatingAllowed()
{
    return g_liveMenuState.fileShareRatingAllowed;
}

uint64_t LiveFileShare_GetCurrentFileId()
{
    return g_liveMenuState.fileShareFileId;
}

bool LiveStorage_AreContractsFetched()
{
    return g_liveMenuState.contractsFetched;
}

bool LiveStorage_IsTimeSynced()
{
    return g_liveMenuState.timeSynced;
}

// Writes through both pointers on each call, so neither may be null.
int LiveStorage_GetDownloadProgress(int controllerIndex, int *bytes, int *rate)
{
    *bytes = controllerIndex == 0 ? g_liveMenuState.downloaded : 0;
    *rate = 0;
    return *bytes;
}

int LiveStorage_GetDownloadTotal(int controllerIndex)
{
    return controllerIndex == 0 ? g_liveMenuState.downloadTotal : 0;
}

int LiveStorage_GetUploadProgress(int controllerIndex, int *bytes, int *rate)
{
    *bytes = controllerIndex == 0 ? g_liveMenuState.uploaded : 0;
    *rate = controllerIndex == 0 ? g_liveMenuState.uploadRate : 0;
    return *bytes;
}

int LiveStorage_GetUploadTotal(int controllerIndex)
{
    return controllerIndex == 0 ? g_liveMenuState.uploadTotal : 0;
}
