/*
 * Reports loading progress to the player and draws the waiting line while a server load is
 * pending. CG_DrawWaitingForServerLoad first keeps the menus and the message flag in step with the
 * wait, and only then decides whether there is text to draw.
 */
#include "cgame_mp/cg_loadingtext.h"

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_local_mp.h"
#include "client/cl_server_load.h"
#include "client/client.h"
#include "client/cl_scrn.h"
#include "database/db_file_load.h"
#include "qcommon/com_print.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_active.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

void CG_LoadingString(int localClientNum, const char *text)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Set before the screen update below, so that a redraw sees the new state. An empty text ends
    // loading; a null text is not allowed, as its first character is read.
    if (cgameGlob)
        cgameGlob->isLoading = text[0] != 0;
    if (text[0])
        Com_Printf(CON_CHANNEL_CLIENT, "LOADING... %s\n", text);
    CL_UpdateScreenIfEnabled();
}

bool CG_ServerLoadProgressStarted()
{
    return CL_GetServerLoadProgress() > 0.0f;
}

bool CG_FastFileLoadProgressStarted()
{
    return DB_GetLoadProgress() > 0.0f;
}

const char *CG_WaitingDots(int msec)
{
    static const char *const kDots[] = {"", ".", "..", "..."};
    // The unsigned cast keeps the index in 0..3 even for a negative time. 1700 / 500 = 3 gives
    // "...", and 2000 starts over with none.
    return kDots[(static_cast<unsigned>(msec) / 500u) % 4u];
}

void CG_DrawWaitingForServerLoad(int localClientNum)
{
    const bool waiting = CL_IsServerLoadPending(localClientNum);
    if (!waiting) {
        // Clearing the flag lets the next wait close the menus again; while it is set, they are
        // closed once per wait and not every frame.
        CL_SetServerLoadMessageShown(localClientNum, false);
    } else if (!CL_IsServerLoadMessageShown(localClientNum)) {
        UI_CloseAllMenus(localClientNum);
        CL_SetServerLoadMessageShown(localClientNum, true);
    }
    const bool started =
        CG_DvarBool("useFastFile", true) ? CG_FastFileLoadProgressStarted() : CG_ServerLoadProgressStarted();
    if (started || !waiting || !CL_IsServerChangingMaps())
        return;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const Font *font = UI_GetFontHandle(placement, 0, 0.5f);
    const char *text = SEH_TranslateExeString("CGAME_WAITINGFORSERVERLOAD");
    // Measured without the dots, so the line keeps its left edge as they come and go.
    const float width = static_cast<float>(UI_TextWidth(localClientNum, text, 0, font, 0.5f));
    char line[1024];
    I_snprintf(line, sizeof(line), "%s%s", text, CG_WaitingDots(Sys_Milliseconds()));
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    UI_DrawText(placement, line, 0x7fffffff, font, (640.0f - width) * 0.5f, 439.0f, 0, 0, 0.5f, kWhite, 3,
                localClientNum);
}

void CG_DrawLoadScreen(int)
{
}
