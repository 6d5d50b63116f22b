#include "demo/demo_services_client.h"

#include "EffectsCore/fx_update.h"
#include "qcommon/com_print.h"
#include "clientscript/scr_vm_threads.h"
#include "sound/snd_queue.h"

namespace {
DemoClientServiceCalls s_calls;
} // namespace

void Demo_ResetClientView(int localClientNum)
{
    // The client game keeps no view transition or feedback state of its own yet.
    (void)localClientNum;
}

void Demo_RewindEffects(int localClientNum, int time)
{
    FX_RewindTo(localClientNum, time);
    ++s_calls.effectRewinds;
    s_calls.lastRewindTime = time;
}

void Demo_ResetClientWorld(int localClientNum, int serverTime)
{
    // Destructibles, compass feeds, IK and vehicle objects of the client world are not built yet.
    (void)localClientNum;
    (void)serverTime;
    ++s_calls.worldResets;
}

void Demo_ResetClientGameTimes(int localClientNum, int serverTime)
{
    (void)localClientNum;
    (void)serverTime;
}

void Demo_SetClientGameProcessedSnapshot(int localClientNum, int snapshotNum)
{
    (void)localClientNum;
    (void)snapshotNum;
}

void Demo_StopAllSounds()
{
    SND_StopSounds(0);
    ++s_calls.soundStops;
}

void Demo_NotifyClientScriptsOfJump(int localClientNum, int serverTime)
{
    // No client script registers the "demo_jump" callback here, so only the notify goes out.
    (void)serverTime;
    Scr_NotifyLevelStringClient(localClientNum, "snd_clear_script_duck");
}

const DemoClientServiceCalls &Demo_GetClientServiceCalls()
{
    return s_calls;
}

void Demo_ResetClientServiceCalls()
{
    s_calls = {};
}

void Demo_ShowMenuError(const char *text)
{
    // No menu runs here: the error goes to the console.
    Com_PrintError(CON_CHANNEL_DONT_FILTER, "%s\n", text);
}

void Demo_ShowMenuNotice(const char *title, const char *text)
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s: %s\n", title, text);
}
