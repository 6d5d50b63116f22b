#pragma once
// The stats' stable copy with its mark, and the recent unlocks the menus show (least form of
// subsystem 23: how the stats service fills the unlocks is not specified; nothing sets them, so a
// controller has none).
#include <cstdint>

struct LiveStatsUnlocks {
    bool stableStatsReady;
    int32_t recentUnlockCount;
    int32_t unlockedItems[8];
    int32_t unlockedItemCount;
    uint64_t recentAttachmentMask[64];
};
extern LiveStatsUnlocks g_liveStatsUnlocks;
void LiveStats_ResetUnlocks();

bool LiveStats_IsStableBufferReady(int controllerIndex);
// Copies the controller's statistics as they stand when a server accepts the connection: the
// upload sends this copy, whatever changes the live statistics meanwhile.
void LiveStats_MakeStableStatsBuffer(int controllerIndex);
// The copy; null before one was made (and for any other controller).
const uint8_t *LiveStats_GetStableStatsBuffer(int controllerIndex);
int LiveStats_GetRecentUnlockCount(int controllerIndex);
int LiveStats_GetUnlockedItemCount(int controllerIndex);
int LiveStats_GetUnlockedItemAt(int controllerIndex, int position);
bool LiveStats_HasRecentAttachmentUnlocks(int controllerIndex, int item);
bool LiveStats_IsAttachmentRecentlyUnlocked(int controllerIndex, int item, int attachment);
