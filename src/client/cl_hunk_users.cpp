#include "client/cl_hunk_users.h"

#include "client/cl_cgame_mp.h"
#include "client/cl_devgui.h"
#include "client/cl_scrn.h"
#include "client/client.h"
#include "devgui/devgui.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_cmds.h"
#include "universal/assertive.h"

enum : uint32_t {
    CL_PRIMARY_LOCAL_CLIENT = 0,
    CL_KEYCATCH_UI = 0x8,
};

void CL_BeginHunkUsers()
{
    ASSERT(!cls.hunkUsersStarted);
    if (cls.hunkUsersStarted || !CL_AnyLocalClientRunning())
        return;
    // No audio device opens on this machine, so the sound side never starts; the menus and the
    // client game run without it. They do need the renderer.
    ASSERT(cls.rendererStarted);
    // The developer menu and the menus start once a local client runs. The dump goes to the log
    // only while `logfile` is set, and shows no password.
    if (!devguiGlob.initialised)
        CL_InitDevGui();
    if (!cls.uiStarted)
        CL_InitUI();
    Dvar_DumpToChannel(CON_CHANNEL_LOGFILEONLY, nullptr);
    cls.hunkUsersStarted = 1;
}

void CL_EndHunkUsers()
{
    // Nothing started means nothing another thread could be using: no wait then.
    if (!cls.hunkUsersStarted)
        return;
    Com_SyncThreads();
    // The menus let go of the keys and end, and the developer menu ends with the hunk users.
    if (!CL_ShutdownUI())
        CL_GetLocalClientState(CL_PRIMARY_LOCAL_CLIENT)->keyCatchers &= ~CL_KEYCATCH_UI;
    if (devguiGlob.initialised)
        CL_ShutdownDevGui();
    for (int i = 0; i < cl_maxLocalClients; ++i)
        CL_ShutdownCGame(i);
    cls.hunkUsersStarted = 0;
}
