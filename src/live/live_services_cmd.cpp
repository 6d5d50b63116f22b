#include "live/live_services_cmd.h"

#include "qcommon/com_print.h"

int LiveTracker_Update(char column, uint64_t entityId, int value)
{
    if (entityId == 0) {
        Com_Printf(CON_CHANNEL_LIVE, "Tracker: entity id is invalid.\n");
        return 0;
    }
    // Without the online services there is no queue to take the entry.
    Com_Printf(CON_CHANNEL_LIVE, "Tracker: Queue full. Could not add entry col %d, val %d for entity %llu.\n", column,
               value, static_cast<unsigned long long>(entityId));
    return 0;
}
