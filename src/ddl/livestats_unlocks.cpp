/*
 * Keeps a snapshot of controller 0's stats and answers the menus' questions about recent unlocks.
 * The ready mark for the snapshot lives in g_liveStatsUnlocks with the unlocks, so
 * LiveStats_ResetUnlocks withdraws the snapshot as well. Other controllers get false, zero or
 * null.
 */
#include "ddl/livestats_unlocks.h"

#include <cstring>

#include "ddl/livestats.h"
#include "ddl/livestats_storage.h"

LiveStatsUnlocks g_liveStatsUnlocks;

static uint8_t s_stableStats[LIVESTATS_BUFFER_SIZE];

void LiveStats_ResetUnlocks()
{
    g_liveStatsUnlocks = LiveStatsUnlocks{};
}

bool LiveStats_IsStableBufferReady(int controllerIndex)
{
    return controllerIndex == 0 && g_liveStatsUnlocks.stableStatsReady;
}

void LiveStats_MakeStableStatsBuffer(int controllerIndex)
{
    if (controllerIndex != 0)
        return;
    const uint8_t *stats = LiveStorage_GetStatsBuffer(controllerIndex, STATS_LOCATION_NORMAL);
    // Without stats the copy becomes all zeros and still counts as ready, so a ready buffer does
    // not prove that stats were present.
    if (stats)
        std::memcpy(s_stableStats, stats, sizeof(s_stableStats));
    else
        std::memset(s_stableStats, 0, sizeof(s_stableStats));
    g_liveStatsUnlocks.stableStatsReady = true;
}

const uint8_t *LiveStats_GetStableStatsBuffer(int controllerIndex)
{
    return LiveStats_IsStableBufferReady(controllerIndex) ? s_stableStats : nullptr;
}

int LiveStats_GetRecentUnlockCount(int controllerIndex)
{
    // Only the low byte is reported: a stored 260 reads as 4.
    return controllerIndex == 0 ? g_liveStatsUnlocks.recentUnlockCount & 0xFF : 0;
}

int LiveStats_GetUnlockedItemCount(int controllerIndex)
{
    return controllerIndex == 0 ? g_liveStatsUnlocks.unlockedItemCount : 0;
}

int LiveStats_GetUnlockedItemAt(int controllerIndex, int position)
{
    // Bounded by the array's 8 places as well as by the count, which may be larger.
    if (position < 0 || position >= LiveStats_GetUnlockedItemCount(controllerIndex) || position >= 8)
        return 0;
    return g_liveStatsUnlocks.unlockedItems[position];
}

bool LiveStats_HasRecentAttachmentUnlocks(int controllerIndex, int item)
{
    return controllerIndex == 0 && item >= 0 && item < 64 && g_liveStatsUnlocks.recentAttachmentMask[item] != 0;
}

bool LiveStats_IsAttachmentRecentlyUnlocked(int controllerIndex, int item, int attachment)
{
    if (controllerIndex != 0 || item < 0 || item >= 64 || attachment < 0 || attachment >= 64)
        return false;
    // One bit per attachment: attachment 3 tests the mask value 8. The limit of 64 also keeps the
    // shift within the mask's width.
    return (g_liveStatsUnlocks.recentAttachmentMask[item] >> attachment) & 1;
}
