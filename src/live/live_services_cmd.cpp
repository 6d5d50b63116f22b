#include "live/live_services_cmd.h"

#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"

static bool s_signedInForTest[MAX_GPAD_COUNT];

bool Live_IsSignedIn(int controllerIndex)
{
    return controllerIndex >= 0 && controllerIndex < MAX_GPAD_COUNT && s_signedInForTest[controllerIndex];
}

void Live_SetSignedInForTest(int controllerIndex, bool signedIn)
{
    ASSERT(controllerIndex >= 0 && controllerIndex < MAX_GPAD_COUNT);
    s_signedInForTest[controllerIndex] = signedIn;
}

bool Live_IsOnline(int controllerIndex)
{
    return false;
}

uint64_t Live_GetXuid(int controllerIndex)
{
    ASSERT(Live_IsSignedIn( controllerIndex ));
    return 0;
}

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
