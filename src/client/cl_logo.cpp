/*
 * Plays a two-picture logo screen on local client 0. The console command checks its arguments,
 * moves the client into CA_LOGO and stores the fade times, materials and start time in cls. Each
 * draw call then works out the brightness from cls.realtime alone, and the first one past the full
 * duration returns the client to CA_DISCONNECTED.
 */
#include "client/cl_logo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client/cl_cgame.h"
#include "client/cl_gamepad.h"
#include "client/client.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "sound/snd_queue.h"
#include "ui/ui_active.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

namespace {

constexpr int CL_LOGO_START_DELAY_MS = 100;
// Console text: a time is taken as 0 to one day.
constexpr float CL_LOGO_MAX_SECONDS = 86400.0f;
constexpr size_t CL_LOGO_NAME_MAX = 60;

int CL_LogoSecondsToMs(const char *text)
{
    float seconds = std::strtof(text, nullptr);
    // strtof gives 0 for text that is no number, but it also accepts "nan" and "inf", which must
    // not reach the integer conversion.
    if (!std::isfinite(seconds) || seconds < 0.0f)
        seconds = 0.0f;
    if (seconds > CL_LOGO_MAX_SECONDS)
        seconds = CL_LOGO_MAX_SECONDS;
    // At most 86,400,000 per time, so the sum of three still fits an int.
    return static_cast<int>(std::lround(seconds * 1000.0f));
}

// The pictures are "<name>1" and "<name>2": a plain asset name, never a path out of the game.
bool CL_LogoNameOk(const char *name)
{
    const size_t length = std::strlen(name);
    return length > 0 && length <= CL_LOGO_NAME_MAX && !std::strstr(name, "..") && !std::strchr(name, ':') &&
           name[0] != '/' && name[0] != '\\';
}

void CL_EndLogo(int localClientNum)
{
    CL_SetLocalClientConnectionState(localClientNum, CA_DISCONNECTED);
    CL_GamepadSetLastEventTime();
}

} // namespace

void CL_PlayLogo_f()
{
    if (Cmd_Argc() != 5 || !CL_LogoNameOk(Cmd_Argv(1))) {
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "USAGE: logo <image name> <fadein seconds> <full duration seconds> <fadeout seconds>\n");
        return;
    }
    Com_DPrintf(CON_CHANNEL_CLIENT, "CL_PlayLogo_f\n");
    // Only an idle client, a cinematic or an earlier logo gives way; in any other state, such as
    // connecting or in game, the command does nothing.
    switch (CL_GetLocalClientConnectionState(0)) {
    case CA_CINEMATIC:
        R_Cinematic_StopPlayback(CINEMATIC_ID_INVALID, true);
        break;
    case CA_LOGO:
        CL_EndLogo(0);
        break;
    case CA_DISCONNECTED:
        break;
    default:
        return;
    }
    CL_SetLocalClientConnectionState(0, CA_LOGO);
    if (cls.uiStarted)
        UI_SetActiveMenu(0, UIMENU_NONE);
    SND_StopSounds(0);
    SND_FadeIn();
    cls.logoFadeIn = CL_LogoSecondsToMs(Cmd_Argv(2));
    const int full = CL_LogoSecondsToMs(Cmd_Argv(3));
    cls.logoFadeOut = CL_LogoSecondsToMs(Cmd_Argv(4));
    // Times of 1, 3 and 0.5 seconds give 1000 + 3000 + 500 = 4500 ms, with the fade-out starting
    // after 4000.
    cls.logoDuration = cls.logoFadeIn + full + cls.logoFadeOut;
    cls.logo[0] = Material_RegisterHandle(va("%s1", Cmd_Argv(1)), 0, false, 0);
    cls.logo[1] = Material_RegisterHandle(va("%s2", Cmd_Argv(1)), 0, false, 0);
    cls.logoStartTime = cls.realtime + CL_LOGO_START_DELAY_MS;
}

void CL_DrawLogo(int localClientNum)
{
    ASSERT_MSG(CL_GetLocalClientConnectionState(localClientNum) == CA_LOGO, "%s",
               "(CL_GetLocalClientConnectionState( localClientNum ) == CA_LOGO)");
    const int elapsed = cls.realtime - cls.logoStartTime;
    float alpha = 1.0f;
    if (elapsed < cls.logoFadeIn)
        alpha = static_cast<float>(elapsed) / static_cast<float>(cls.logoFadeIn);
    else if (cls.logoFadeOut > 0 && elapsed > cls.logoDuration - cls.logoFadeOut)
        alpha = static_cast<float>(cls.logoDuration - elapsed) / static_cast<float>(cls.logoFadeOut);
    // During the start delay elapsed is negative, so the screen stays black; with a zero fade-in
    // the division then gives minus infinity, which also clamps to 0.
    alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    // The fade scales the colour and keeps the picture opaque, so it goes through black.
    const float colour[4] = {alpha, alpha, alpha, 1.0f};
    int width = 0, height = 0;
    float aspect = 1.0f;
    CL_GetScreenDimensions(&width, &height, &aspect);
    const float w = static_cast<float>(width);
    // The first picture fills the upper two thirds: 720 of 1080 lines, leaving 360 for the second.
    const float top = static_cast<float>(height) * 2.0f / 3.0f;
    // A missing picture shows the default material.
    R_AddCmdDrawStretchPic(0.0f, 0.0f, 1.0f, w, top, 0.0f, 0.0f, 1.0f, 1.0f, colour, cls.logo[0]);
    R_AddCmdDrawStretchPic(0.0f, top, 1.0f, w, static_cast<float>(height) - top, 0.0f, 0.0f, 1.0f, 1.0f, colour,
                           cls.logo[1]);
    if (elapsed > cls.logoDuration)
        CL_EndLogo(localClientNum);
}
