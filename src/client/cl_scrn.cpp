#include "client/cl_scrn.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cgame_mp/cg_hudelem.h"
#include "client/cl_cgame.h"
#include "client/cl_console.h"
#include "client/cl_emblem.h"
#include "client/cl_input_mp.h"
#include "client/cl_keyevents.h"
#include "client/cl_keys.h"
#include "client/cl_renderer.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "client/cl_voice.h"
#include "client/client.h"
#include "database/db_registry.h"
#include "demo/demo.h"
#include "devgui/devgui_draw.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_view.h"
#include "cgame_mp/cg_debug_overlays_mp.h"
#include "demo/demo_menus.h"
#include "demo/demo_play.h"
#include "game/g_gamerprofile.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_add_draw_calls.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_screenshot.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_devhost.h"
#include "qcommon/com_error.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/common.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "sound/snd_queue.h"
#include "ui/ui_main.h"
#include "ui/ui_refresh.h"
#include "universal/assertive.h"
#include "universal/blackbox_profilelog.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_events.h"
#include "win32/win_threads.h"

namespace {

constexpr int CL_INVALID_CONTROLLER_PORT = -1;

// Whole decimal numbers only: "48x" or "" are not sizes.
bool CL_ParseInt(const char *text, long *out)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end || errno)
        return false;
    *out = value;
    return true;
}

bool CL_ParseFloat(const char *text, float *out)
{
    char *end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text || *end || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

void CL_CubemapShotUsage()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Syntax: cubemapShot size basefilename [lighting r g b | fresnel n0 n1]\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "* size must be a power of 2 that is at least 4 and not more than 1024.\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "* screenshots will be written to 'env/basefilename_*.tga'\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "* basefilename must not exceed %i chars\n", CL_CUBEMAP_SHOT_NAME_MAX);
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "* If 'lighting' is specified, a diffuse environment-based lighting cubemap is generated.\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "  This takes exponentially longer to make larger image sizes.\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "  16 is a good iteration size.  32 is a good final image size.\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "* If 'fresnel' is specified, the alpha channel of the cubemap contains the reflection factor.\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "  n0 and n1 are the index of refraction of the 'air' and 'water' surfaces, respectively.\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "  The index of refraction must always be 1 or greater.\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "  This is always calculated, and defaults to air-water interface (n0 = 1, n1 = 1.333).\n");
}

} // namespace

ClientScreenRefresh cl_screenRefresh;
// The screen frame in which each local client's view refreshed the menus over it.
static int s_uiRefreshFrame[MAX_LOCAL_CLIENTS];

void CL_EnableScreenRefresh()
{
    cl_screenRefresh.enabled = true;
}

// The renderer asked for a display restart: hand it over, wait until the render side has done
// it, then take the new display size.
static void CL_HandleRendererRestart()
{
    // Without a device there is no render thread to wait for.
    if (dx.device)
        R_SyncRenderThread();
    r_glob.restartPending = false;
    r_glob.restartInProgress = true;
    while (r_glob.restartInProgress)
        Sys_Sleep(1);
    CL_TakeVidConfig(&vidConfig);
    // The client game's view is cut from the display, which may have changed size.
    CG_ResetViewport(Com_LocalClients_GetPrimaryOrFirst());
    // The full-display placements follow the new size, in a game or not.
    CL_SetupViewport();
}

void CL_UpdateScreen()
{
    // Bracketed but untimed: the refresh is never reported on its own.
    ProfileLogScope screen(PROFILELOG_CL_UPDATESCREEN, PROFILELOG_FLAGS_UNTIMED);
    if (cl_screenRefresh.insideRefresh)
        return;
    const connstate_t state = CL_GetLocalClientConnectionState(0);
    if (state < CA_ACTIVE) {
        const int now = Sys_Milliseconds();
        const int limit = state >= CA_LOADING ? CL_REFRESH_LOADING_INTERVAL_MS : CL_REFRESH_INTERVAL_MS;
        // Wrapping difference: a clock that went backwards does not throttle.
        const int elapsed = static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(cl_screenRefresh.lastThrottleTime));
        if (elapsed >= 0 && elapsed < limit) {
            Sys_Sleep(0);
            return;
        }
        cl_screenRefresh.lastThrottleTime = now;
    }
    if (r_glob.restartPending && Sys_IsMainThread()) {
        CL_HandleRendererRestart();
        return;
    }
    Sys_SetFrameEvent();
    // While loading the window keeps answering; the events stay queued, in order, for the loop.
    if (state == CA_LOADING)
        Sys_PumpMessages();
    const bool skipped = com_errorEntered && !(long_blocking_call && Dvar_GetBool(long_blocking_call));
    if (!cl_screenRefresh.enabled || skipped)
        return;
    cl_screenRefresh.insideRefresh = true;
    SND_PossiblyUpdate(15);
    CL_UpdateScreenFrame();
    cl_screenRefresh.insideRefresh = false;
}

void CL_UpdateScreenIfEnabled()
{
    if (!IsFastFileLoad())
        CL_UpdateScreen();
}

static float CL_ProfileFloat(const char *name, int controller, bool initialised, float fallback)
{
    return initialised ? GamerProfile_GetFloatByName(name, controller) : fallback;
}

// The frame's sound settings: pause, time scale and the primary controller's volumes.
static void CL_BeginSoundFrame()
{
    // Before a controller is chosen (no primary local client) the volumes are those of a
    // profile not yet read.
    const int controller = Com_LocalClients_GetPrimaryControllerIndex();
    const bool paused =
        Demo_IsTimePaused() || (Com_SessionMode_IsZombiesGame() && cl_paused && Dvar_GetInt(cl_paused) != 0);
    const bool profile = controller != CL_INVALID_CONTROLLER_PORT && GamerProfile_IsProfileInitialized(controller);
    float master = CL_ProfileFloat("snd_menu_master", controller, profile, 1.0f);
    if (Demo_IsRenderMovieMode() && SND_IsMovieMuteSet())
        master = 0.0f;
    const int presets = profile ? GamerProfile_GetIntByName("snd_menu_presets", controller) : 0;
    const bool hearingImpaired = profile && GamerProfile_GetIntByName("snd_menu_hearing_impaired", controller) != 0;
    // The mature-content switch is the profile's global one. The sound clocks are the client
    // game's time; during demo playback that time also seeds the alias variants, so a film
    // picks the same variants each time it plays.
    const CgameGlobals *cgameGlob =
        CL_LocalClient_IsCGameInitialized(0) ? CG_GetLocalClientGlobals(0) : nullptr;
    const int gameTime = cgameGlob ? cgameGlob->time : 0;
    const uint32_t variantSeed = cgameGlob && Demo_IsPlaying() ? static_cast<uint32_t>(cgameGlob->time) : 0;
    SND_BeginFrame(GamerProfile_GetGlobalBool(PROFILE_CG_MATURE), paused, Com_GetTotalTimeScale(), gameTime,
                   variantSeed,
                   CL_ProfileFloat("snd_menu_voice", controller, profile, 1.0f),
                   CL_ProfileFloat("snd_menu_music", controller, profile, 1.0f),
                   CL_ProfileFloat("snd_menu_sfx", controller, profile, 1.0f), master,
                   CL_ProfileFloat("snd_menu_cinematic", controller, profile, 1.0f), presets, hearingImpaired);
}

// The game views of the frame; true when one was drawn, and whether commands went out between.
static bool CL_DrawViews(bool *issuedBetween)
{
    *issuedBetween = false;
    if (CL_AllLocalClientsDisconnected()) {
        Dvar_SetInt(r_num_viewports, 1);
        return Sys_IsMainThread() && CL_CGameRendering(Com_LocalClients_GetPrimaryOrFirst());
    }
    if (!Sys_IsMainThread())
        return false;
    int inGame = 0;
    for (int i = 0; i < cl_maxLocalClients; ++i) {
        if (CL_LocalClient_IsActive(i) && CL_GetLocalClientConnectionState(i) == CA_ACTIVE)
            ++inGame;
    }
    Dvar_SetInt(r_num_viewports, inGame > 0 ? inGame : 1);
    bool anyDrawn = false;
    if (CL_AllActiveLocalClientsInGame()) {
        for (int i = 0; i < cl_maxLocalClients; ++i) {
            if (!CL_LocalClient_IsActive(i))
                continue;
            if (anyDrawn) {
                R_IssueRenderCommands(*issuedBetween ? 0 : 1);
                *issuedBetween = true;
            }
            anyDrawn = CL_CGameRendering(i) || anyDrawn;
        }
    }
    return anyDrawn;
}

void CL_UpdateScreenFrame()
{
    ASSERT_MSG(Sys_IsMainThread() || Sys_IsRenderThread(), "(Sys_IsMainThread() || Sys_IsRenderThread())");
    ++cl_screenRefresh.frameCount;
    // Without a renderer (the dedicated server) a frame has nothing to draw into.
    if (!cls.rendererStarted)
        return;
    Dvar_SetBool(r_dualPlayActive, false);
    Dvar_SetFloat(r_convergence,
                  Com_IsUIZone(nullptr) ? std::clamp(Dvar_GetFloat(r_znear), 1.0f, 4.0f) : 6.06253f);
    R_BeginFrame();
    CL_BeginSoundFrame();
    CL_UpdateEmblemCompositing();
    // The client game's per-frame table of the sounds its split-screen test has seen.
    CG_ClearSoundTracking();
    bool issuedBetween = false;
    const bool anyViewDrawn = CL_DrawViews(&issuedBetween);
    if (Sys_IsRenderThread())
        CL_VoiceRenderThreadFrame();
    CL_DrawScreenField(0, anyViewDrawn);
    UI_UpdateCursorVisibility(0);
    CL_DrawScreen(0);
    Com_DevHost_Frame();
    SND_EndFrame();
    R_EndFrame();
    R_IssueRenderCommands(issuedBetween ? 2 : 3);
}

bool CL_CGameRendering(int localClientNum)
{
    if (CL_GetLocalClientConnectionState(localClientNum) != CA_ACTIVE)
        return false;
    const PixNamedEventScope rendering(PIXEventName("CL_CGameRendering(cl=%d)", localClientNum));
    R_SetViewCmdsEnd();
    R_BeginViewCmds();
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    const int serverTime = cl ? cl->serverTime : 0;
    // The scripted extra cameras take turns once per rendered frame, before anything asks of them.
    CG_UpdateScriptExtraCams(localClientNum);
    const int demoType = Demo_IsPlaying() ? 3 : 0;
    const int renderScreen = !UI_IsFullscreenMenuUp(localClientNum);
    if (!CG_DrawActiveFrame(localClientNum, serverTime, demoType, 0, 0, renderScreen)) {
        CL_SendCmd(localClientNum);
        return false;
    }
    if (CG_ShouldDrawExtraCam(localClientNum))
        CG_DrawExtraCamFrame(localClientNum, serverTime, demoType, 0, 0, renderScreen);
    // The views the client game rendered get their draw-list batches.
    R_QueueAddDrawCalls();
    {
        const PixNamedEventScope client2d("Client 2D");
        // The server's foreground HUD elements go over everything the client game drew.
        CG_Draw2dHudElems(localClientNum, true);
        if (Key_IsCatcherActive(localClientNum, CATCH_UI)) {
            UI_Refresh(localClientNum);
            s_uiRefreshFrame[localClientNum] = cl_screenRefresh.frameCount;
        }
    }
    const PixNamedEventScope waitDraw2d("wait Draw2D");
    // The view's own commands end here; its view runs them and the frame's pass goes past them.
    R_EndViewCmds();
    return true;
}

bool CL_UIRefreshedThisFrame(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS &&
           s_uiRefreshFrame[localClientNum] == cl_screenRefresh.frameCount;
}

void CL_DrawScreen(int localClientNum)
{
    const PixNamedEventScope drawScreen("CL_DrawScreen");
    CL_SetFullScreenViewport();
    R_AddCmdProjectionSet();
    // The client game's developer column in a game, and the version line.
    if (CL_GetLocalClientConnectionState(localClientNum) == CA_ACTIVE) {
        CG_DrawDebugInfo(localClientNum);
        CG_DrawFullScreenDebugOverlays(localClientNum);
    } else {
        CG_DrawHostInfo(localClientNum);
    }
    CG_DrawLobbyInfo(localClientNum);
    Demo_DrawStreamingInfo();
    if (CG_DvarBool("cg_draw2D", true) && CG_DvarBool("cg_drawVersion", true))
        CG_DrawVersion(localClientNum);
    Con_DrawConsole(localClientNum);
    DevGui_Draw(localClientNum);
}

bool CL_IsLiveGameActive(int localClientNum)
{
    return CL_GetLocalClientConnectionState(localClientNum) == CA_ACTIVE && !Demo_IsPlaying();
}

void CL_KeynumToStringBuf(int keynum, int, char *buffer, int size)
{
    if (size > 0)
        I_strlcpy(buffer, Key_KeynumToString(0, keynum, true), size);
}

void CL_CubemapShot_f()
{
    const LocalClientState *state = CL_GetLocalClientState(0);
    if (!state || !(state->flags & LCF_CGAME_INITIALIZED)) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "must be in a map to use this command\n");
        return;
    }
    const int argc = Cmd_Argc();
    long size = 0;
    float n0 = 1.0f, n1 = 1.333f;
    float lighting[3] = {};
    bool valid = (argc == 3 || argc == 6 || argc == 7) && CL_ParseInt(Cmd_Argv(1), &size) && size >= 4 &&
                 size <= 1024 && (size & (size - 1)) == 0 &&
                 std::strlen(Cmd_Argv(2)) <= CL_CUBEMAP_SHOT_NAME_MAX;
    if (valid && argc == 7)
        valid = !I_stricmp(Cmd_Argv(3), "lighting") && CL_ParseFloat(Cmd_Argv(4), &lighting[0]) &&
                CL_ParseFloat(Cmd_Argv(5), &lighting[1]) && CL_ParseFloat(Cmd_Argv(6), &lighting[2]);
    if (valid && argc == 6)
        valid = !I_stricmp(Cmd_Argv(3), "fresnel") && CL_ParseFloat(Cmd_Argv(4), &n0) &&
                CL_ParseFloat(Cmd_Argv(5), &n1) && n0 >= 1.0f && n1 >= 1.0f;
    if (!valid) {
        CL_CubemapShotUsage();
        return;
    }
    CL_TakeCubemapShot(static_cast<int>(size), Cmd_Argv(2), argc == 7 ? lighting : nullptr, n0, n1);
}

void CL_TakeCubemapShot(int size, const char *baseName, const float *lighting, float n0, float n1)
{
    // The faces are the client game's view: without its globals there is nothing to draw.
    if (!CG_GetLocalClientGlobals(0)) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "must be in a map to use this command\n");
        return;
    }
    R_SyncRenderThread();
    const ClientActive *client = CL_GetLocalClientGlobals(0);
    const int serverTime = client ? client->serverTime : 0;
    for (int face = 1; face < CUBEMAPSHOT_COUNT; ++face) {
        R_CubemapShotSetResolution(size, 0);
        R_BeginFrame();
        CG_DrawActiveFrame(0, serverTime, Demo_IsPlaying() ? 3 : 0, face, size, 1);
        R_EndFrame();
        R_IssueRenderCommands(3);
        R_CubemapShotRestoreFrameBuffer(face);
    }
    if (lighting)
        R_LightingFromCubemapShot(lighting);
    for (int face = 1; face < CUBEMAPSHOT_COUNT; ++face)
        R_CubemapShotWriteTargaFile(va("env/%s%s.tga", baseName, CL_CubemapShotFaceSuffix(face)), face, n0, n1);
}

const char *CL_CubemapShotFaceSuffix(int face)
{
    static const char *const kSuffixes[CUBEMAPSHOT_COUNT] = {"", "_rt", "_lf", "_bk", "_ft", "_up", "_dn"};
    return face >= 1 && face < CUBEMAPSHOT_COUNT ? kSuffixes[face] : "";
}

void CL_HiResScreenshot_f()
{
    if (Cmd_Argc() > 1)
        (void)std::atof(Cmd_Argv(1));
}
