/*
 * Answers the menus' online questions from one shared record, while stat values are read through a
 * DDL state and the stats buffers. Where a question names a controller, the record speaks only for
 * controller 0, and the others get false, 0 or -1. Questions without a controller read the record
 * directly.
 */
#include "ui/ui_services_online.h"

#include <cstring>

#include "ddl/livestats_storage.h"

UiOnlineStandIn g_uiOnlineStandIn;

void UI_ResetOnlineStandIn()
{
    g_uiOnlineStandIn = UiOnlineStandIn{};
}

bool Live_IsAcceptingInvite()
{
    return g_uiOnlineStandIn.acceptingInvite;
}

int LiveGroups_GetUserCount(const char *groupName)
{
    const char *known = g_uiOnlineStandIn.groupName;
    // A null on either side gives 0 before strcmp is reached.
    return known && groupName && !std::strcmp(known, groupName) ? g_uiOnlineStandIn.groupUserCount : 0;
}

bool Live_IsFetchingDone(int controllerIndex)
{
    return controllerIndex == 0 && g_uiOnlineStandIn.fetchingDone;
}

int Live_GetLeaderboardCacheValue(int controllerIndex, int column)
{
    const UiOnlineStandIn &s = g_uiOnlineStandIn;
    // An empty cache gives -1 for the two special columns as well.
    if (controllerIndex != 0 || s.leaderboardCacheCount <= 0)
        return -1;
    // Columns 65534 and 65532 stand for slots 2 and 3. They are tested before the range check,
    // which would refuse them, and the count does not limit them beyond being above 0.
    if (column == 0xFFFE || column == 0xFFFC)
        return s.leaderboardCache[column == 0xFFFE ? 2 : 3];
    // Plain columns reach slots 0 and 1 only. With a count of 1, column 0 is read and column 1
    // gives -1.
    if (column < 0 || column >= s.leaderboardCacheCount || column >= 2)
        return -1;
    return s.leaderboardCache[column];
}

bool Com_TaskIsInProgress(const char *taskName, int controllerIndex)
{
    const char *running = g_uiOnlineStandIn.runningTask;
    return controllerIndex == 0 && running && taskName && !std::strcmp(running, taskName);
}

int LiveFileShare_GetRatingCount()
{
    return g_uiOnlineStandIn.fileShareRatingCount;
}

bool LiveFileShare_IsRatingAllowed()
{
    return g_uiOnlineStandIn.fileShareRatingAllowed;
}

uint64_t LiveFileShare_GetCurrentFileId()
{
    return g_uiOnlineStandIn.fileShareFileId;
}

bool LiveStats_IsStableBufferReady(int controllerIndex)
{
    return controllerIndex == 0 && g_uiOnlineStandIn.stableStatsReady;
}

int LiveStats_GetIntPlayerStat(int controllerIndex, const char *statName)
{
    ddlState_t state;
    // The move needs the state from the first call, hence the order. Either failure reads as 0, so
    // a caller cannot tell a stat that was not found from one that is 0.
    if (!LiveStats_GetStatsDDLState(&state) || !LiveStats_MoveToPlayerStat(&state, statName, "statValue"))
        return 0;
    return LiveStats_GetStatOrZero(controllerIndex, &state, 0);
}

int LiveStats_GetRecentUnlockCount(int controllerIndex)
{
    // Only the low byte is reported: a count of 300 gives 44.
    return controllerIndex == 0 ? g_uiOnlineStandIn.recentUnlockCount & 0xFF : 0;
}

uint64_t LiveStats_GetStat64(int controllerIndex, const ddlState_t *state, int statsLocation)
{
    const uint8_t *buffer = LiveStorage_GetStatsBuffer(controllerIndex, statsLocation);
    return buffer ? static_cast<uint64_t>(DDL_GetInt64(state, buffer)) : 0;
}

const char *LiveStats_GetStatString(int controllerIndex, const ddlState_t *state, int statsLocation)
{
    const uint8_t *buffer = LiveStorage_GetStatsBuffer(controllerIndex, statsLocation);
    const char *text = buffer ? DDL_GetString(state, buffer) : nullptr;
    // A missing buffer and a null string both end as "", so callers never get null.
    return text ? text : "";
}

int LiveStats_GetUnlockedItemCount(int controllerIndex)
{
    return controllerIndex == 0 ? g_uiOnlineStandIn.unlockedItemCount : 0;
}

int LiveStats_GetUnlockedItemAt(int controllerIndex, int position)
{
    // The count is 0 for other controllers, which refuses every position for them. The limit of 8
    // is the array's length and holds even if the recorded count is larger.
    if (position < 0 || position >= LiveStats_GetUnlockedItemCount(controllerIndex) || position >= 8)
        return 0;
    return g_uiOnlineStandIn.unlockedItems[position];
}

bool LiveStats_HasRecentAttachmentUnlocks(int controllerIndex, int item)
{
    // Each item has a 64-bit mask with one bit per attachment, so any set bit answers yes.
    return controllerIndex == 0 && item >= 0 && item < 64 && g_uiOnlineStandIn.recentAttachmentMask[item] != 0;
}

bool LiveStats_IsAttachmentRecentlyUnlocked(int controllerIndex, int item, int attachment)
{
    if (controllerIndex != 0 || item < 0 || item >= 64 || attachment < 0 || attachment >= 64)
        return false;
    // The range check above keeps the shift below 64, where it is defined. With a mask of 8,
    // attachment 3 gives true and attachment 2 false.
    return (g_uiOnlineStandIn.recentAttachmentMask[item] >> attachment) & 1;
}

bool LiveStorage_AreContractsFetched()
{
    return g_uiOnlineStandIn.contractsFetched;
}

bool LiveStorage_IsTimeSynced()
{
    return g_uiOnlineStandIn.timeSynced;
}

bool LiveStorage_IsFFOTDReady()
{
    return g_uiOnlineStandIn.ffotdReady;
}

// Both pointers are written unconditionally and must not be null; the return value repeats *bytes.
int LiveStorage_GetDownloadProgress(int controllerIndex, int *bytes, int *rate)
{
    *bytes = controllerIndex == 0 ? g_uiOnlineStandIn.downloaded : 0;
    *rate = 0;
    return *bytes;
}

int LiveStorage_GetDownloadTotal(int controllerIndex)
{
    return controllerIndex == 0 ? g_uiOnlineStandIn.downloadTotal : 0;
}

// Same contract as the download query, except that the rate comes from the record.
int LiveStorage_GetUploadProgress(int controllerIndex, int *bytes, int *rate)
{
    *bytes = controllerIndex == 0 ? g_uiOnlineStandIn.uploaded : 0;
    *rate = controllerIndex == 0 ? g_uiOnlineStandIn.uploadRate : 0;
    return *bytes;
}

int LiveStorage_GetUploadTotal(int controllerIndex)
{
    return controllerIndex == 0 ? g_uiOnlineStandIn.uploadTotal : 0;
}
