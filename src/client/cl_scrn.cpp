#include "client/cl_scrn.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client/cl_console.h"
#include "client/cl_keys.h"
#include "client/client.h"
#include "database/db_registry.h"
#include "demo/demo.h"
#include "devgui/devgui_draw.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_screenshot.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "sound/snd_queue.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {

bool s_refreshEnabled;
bool s_insideRefresh;
int s_lastThrottleTime;
int s_frameCount;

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

void CL_EnableScreenRefresh()
{
    s_refreshEnabled = true;
}

void CL_UpdateScreen()
{
    if (s_insideRefresh)
        return;
    const connstate_t state = CL_GetLocalClientConnectionState(0);
    if (state < CA_ACTIVE) {
        const int now = Sys_Milliseconds();
        const int limit = state >= CA_LOADING ? CL_REFRESH_LOADING_INTERVAL_MS : CL_REFRESH_INTERVAL_MS;
        // Wrapping difference: a clock that went backwards does not throttle.
        const int elapsed = static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(s_lastThrottleTime));
        if (elapsed >= 0 && elapsed < limit) {
            Sys_Sleep(0);
            return;
        }
        s_lastThrottleTime = now;
    }
    const bool skipped = com_errorEntered && !(long_blocking_call && Dvar_GetBool(long_blocking_call));
    if (!s_refreshEnabled || skipped)
        return;
    s_insideRefresh = true;
    SND_PossiblyUpdate(15);
    CL_UpdateScreenFrame();
    s_insideRefresh = false;
}

void CL_UpdateScreenIfEnabled()
{
    if (!IsFastFileLoad())
        CL_UpdateScreen();
}

void CL_UpdateScreenFrame()
{
    ASSERT_MSG(Sys_IsMainThread() || Sys_IsRenderThread(), "(Sys_IsMainThread() || Sys_IsRenderThread())");
    ++s_frameCount;
    // Without a renderer (the dedicated server) a frame has nothing to draw into.
    if (!cls.rendererStarted)
        return;
    R_BeginFrame();
    CL_DrawScreen(0);
    R_EndFrame();
    R_IssueRenderCommands(3);
}

void CL_DrawScreen(int localClientNum)
{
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
    for (int face = 1; face < CUBEMAPSHOT_COUNT; ++face) {
        char suffix[8];
        snprintf(suffix, sizeof(suffix), "_%i", face);
        R_CubemapShotWriteTargaFile(va("env/%s%s.tga", baseName, suffix), face, n0, n1);
    }
}

void CL_HiResScreenshot_f()
{
    if (Cmd_Argc() > 1)
        (void)std::atof(Cmd_Argv(1));
}

int CL_GetScreenFrameCountForTest()
{
    return s_frameCount;
}

void CL_SetScreenRefreshEnabledForTest(bool enabled)
{
    s_refreshEnabled = enabled;
    s_lastThrottleTime = 0;
}
