// The 2-D pass of a refresh: what the connection state shows (menus, connect and load screens,
// a black screen), the loading indicator and console-font text.
#include "client/cl_scrn.h"

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "client/cl_cgame.h"
#include "client/cl_console.h"
#include "client/cl_keyevents.h"
#include "client/cl_logo.h"
#include "qcommon/net_profile.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "client/client.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/rb_state.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_queue.h"
#include "ui/ui_loadscreen.h"
#include "ui/ui_main.h"
#include "ui/ui_refresh.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {

enum : int {
    CODE_CONST_GAME_TIME = 25,
    CODE_CONST_SCRIPT_VECTOR0 = 169,
    CLEAR_COLOUR_TARGET = 4,
    GAME_MODE_SPLIT = 2,
};

void CL_ClearScreen()
{
    static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The clear is only queued as a render command, in order with the other commands of the frame.
    R_AddCmdClearScreen(CLEAR_COLOUR_TARGET, black, 0.0f, 0);
}

// Zombies: the load screen reads full until the client game's intro is ready, then lets go once.
void CL_UpdateZombiesLoadingHold(int localClientNum)
{
    // Other session modes leave the loading override alone. In Zombies this runs on each refresh
    // that shows the active state, so the two flags below decide whether it still has work to do.
    if (!Com_SessionMode_IsZombiesGame())
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || cgameGlob->loadingHoldDone)
        return;
    // While introReady is 0 the override is set again on each pass. The first pass that finds it
    // set takes the override off and latches loadingHoldDone, after which the early return above
    // keeps this function from touching the load screen again.
    if (!cgameGlob->introReady) {
        UI_SetLoadingProgressOverride(true);
        return;
    }
    UI_SetLoadingProgressOverride(false);
    cgameGlob->loadingHoldDone = 1;
}

// The state the 2-D pass draws for, and whether the loading indicator goes on top.
connstate_t CL_ScreenFieldState(int localClientNum, bool *pleaseWait)
{
    *pleaseWait = false;
    // With no local client in a game there is nothing to share, so each client shows its own state
    // and no indicator is asked for.
    if (!CL_AnyLocalClientActive())
        return CL_GetLocalClientConnectionState(localClientNum);
    int taken = Com_LocalClients_GetPrimaryOrFirst();
    if (Com_GameMode_IsMode(GAME_MODE_SPLIT)) {
        const int first = CL_GetFirstActiveLocalClient();
        // In split mode the first active client replaces the primary one. A negative result means
        // none was found, and the primary or first client stays chosen.
        if (first >= 0)
            taken = first;
        // Client 0 has dropped out while another client's state is being shown. The indicator
        // covers its part unless a full-screen menu of its own is up.
        if (taken != 0 && localClientNum == 0 && CL_GetLocalClientConnectionState(0) == CA_DISCONNECTED &&
            !UI_IsFullscreenMenuUp(0))
            *pleaseWait = true;
    }
    const connstate_t state = CL_GetLocalClientConnectionState(taken);
    // Example: client 0 is active and client 1 is still connecting. The pass for client 1 returns
    // CA_ACTIVE, which draws no load screen, so the indicator is requested to fill the view that
    // client 1 does not have yet.
    if (state == CA_ACTIVE && CL_GetLocalClientConnectionState(localClientNum) != CA_ACTIVE)
        *pleaseWait = true;
    return state;
}

// The cinematic states hand the renderer's one-shot cinematic callbacks of kind 1 their turn.
constexpr uint32_t CL_CINEMATIC_CALLBACK_KIND = 1;

void CL_DrawFullscreenMenuBackground(connstate_t state)
{
    // An active game keeps its view behind the menu, so nothing is cleared. In the other states
    // there is no view to keep and the background is made black.
    if (state == CA_ACTIVE)
        return;
    CL_ClearScreen();
    if (state == CA_UICINEMATIC)
        R_Cinematic_RunCallbacks(CL_CINEMATIC_CALLBACK_KIND);
}

void CL_DrawDisconnected()
{
    CL_ClearScreen();
    // This runs on every refresh that shows the disconnected state, not just once on the way into
    // it, so the two resets are repeated each time while lui_enabled is off.
    if (!Dvar_GetBool(lui_enabled)) {
        SND_GameReset();
        CG_ResetSounds();
    }
    // On the main thread all local clients must be disconnected by now. On other threads the
    // weaker condition is checked, that none of them is challenging.
    if (Sys_IsMainThread())
        ASSERT_MSG(CL_AllLocalClientsDisconnected(), "%s", "(CL_AllLocalClientsDisconnected())");
    else
        ASSERT_MSG(!CL_AnyLocalClientChallenging(), "%s", "(!CL_AnyLocalClientChallenging())");
}

// What each connection state shows; the connect states show the load screen.
void CL_DrawStateScreen(int localClientNum, connstate_t state)
{
    switch (state) {
    case CA_DISCONNECTED:
        CL_DrawDisconnected();
        break;
    case CA_CINEMATIC:
    case CA_UICINEMATIC:
        CL_ClearScreen();
        R_Cinematic_RunCallbacks(CL_CINEMATIC_CALLBACK_KIND);
        break;
    case CA_LOGO:
        CL_ClearScreen();
        // The state can belong to another local client, as CL_ScreenFieldState picks one for all.
        // The logo is drawn only for a client that is itself in CA_LOGO; the others get the black
        // screen.
        if (CL_GetLocalClientConnectionState(localClientNum) == CA_LOGO)
            CL_DrawLogo(localClientNum);
        break;
    case CA_ACTIVE:
        // No clear here: the game view is already queued and would be blacked out.
        CL_UpdateZombiesLoadingHold(localClientNum);
        break;
    default:
        CL_ClearScreen();
        UI_UpdateLoadScreen(localClientNum);
        break;
    }
}

} // namespace

// Builds the 2-D part of one client's refresh in queue order: projection, menus, indicator, state
// screen, profile display. The command mark and the 2-D projection come first because everything
// after them is laid out in that projection.
void CL_DrawScreenField(int localClientNum, bool)
{
    R_MarkUiCmdsStart();
    R_AddCmdProjectionSet();
    // CL_InitUI sets this flag and CL_ShutdownUI clears it. Outside that span no menu function
    // below may be reached, so the pass ends with the loading indicator alone.
    if (!cls.uiStarted) {
        SCR_DrawPleaseWait();
        return;
    }
    // The menus over a drawn view were refreshed with it: they are painted once a frame.
    if (!CL_UIRefreshedThisFrame(localClientNum))
        UI_Refresh(localClientNum);
    bool pleaseWait = false;
    const connstate_t state = CL_ScreenFieldState(localClientNum, &pleaseWait);
    if (pleaseWait)
        SCR_DrawPleaseWait();
    // CA_ACTIVE is the highest valid state. Without this check a larger value would fall into the
    // default case of CL_DrawStateScreen and pass for a connect state with a load screen.
    if (state > CA_ACTIVE)
        Com_Error(ERR_FATAL, "CL_DrawScreenField: bad connection state %i", state);
    // The menus were painted by the refresh above, with or without a view under them.
    if (UI_IsFullscreenMenuUp(localClientNum))
        CL_DrawFullscreenMenuBackground(state);
    else
        CL_DrawStateScreen(localClientNum, state);
    // The pointer is tested before the value is read, so a missing dvar means no display. A value
    // of 1 draws nothing here; it takes 2 or more.
    if (net_showprofile && Dvar_GetInt(net_showprofile) > 1)
        NetProf_ClientFrame(localClientNum);
    // Queued last so that the indicator covers whatever the rest of this pass has drawn.
    if (Dvar_GetBool(long_blocking_call))
        SCR_DrawPleaseWait();
}

void SCR_DrawPleaseWait()
{
    CL_ClearScreen();
    float timeVector[4];
    // Milliseconds become seconds, so 2500 gives 2.5. The system clock feeds the shader time here,
    // which keeps advancing while no game is running to supply one.
    R_GetTimeVector(static_cast<float>(Sys_Milliseconds()) * 0.001f, timeVector);
    R_AddCmdSetCustomConstant(CODE_CONST_GAME_TIME, timeVector);
    static const float zero[4] = {};
    R_AddCmdSetCustomConstant(CODE_CONST_SCRIPT_VECTOR0, zero);
    int width = 0, height = 0;
    float aspect = 1.0f;
    CL_GetScreenDimensions(&width, &height, &aspect);
    // One unit of s is the width divided by the aspect, which for 1920 x 1080 at 16:9 is 1080, the
    // screen height. Horizontal sizes in s therefore keep their shape on wider displays.
    const float s = static_cast<float>(width) / aspect;
    const float h = static_cast<float>(height);
    // Left edge of the logo in units of s, chosen so that its right edge lands at 92.5% of the
    // width. At 16:9 base is about 1.289: the logo starts near pixel 1393, is 383 wide and ends at
    // 1776 of 1920.
    const float base = aspect * 0.925f - 0.355f;
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    R_AddCmdDrawStretchPic((base - 0.1f + 0.006f) * s, 0.825f * h, 1.0f, 0.1f * s, 0.1f * h, 0.0f, 0.0f, 1.0f,
                           1.0f, white, Material_RegisterHandle("lui_loader", 0, false, 0));
    R_AddCmdDrawStretchPic(base * s, 0.825f * h, 1.0f, 0.355f * s, 0.1f * h, 0.0f, 0.0f, 1.0f, 1.0f, white,
                           Material_RegisterHandle("logo", 0, false, 0));
}

void SCR_DrawConsoleFontText(float x, float y, const char *text, const float *colour)
{
    const Font *font = Con_GetConsoleFont();
    if (!font || !text)
        return;
    // The draw command takes the lower edge of the line, so the font height is added to the
    // caller's top edge: y 10 with a 16 pixel font is sent as 26.
    R_AddCmdDrawText(text, TEXT_MAX_CHARS_UNLIMITED, font, x, y + static_cast<float>(R_TextHeight(font)), 1.0f, 1.0f, 0.0f,
                     colour, 0);
}
