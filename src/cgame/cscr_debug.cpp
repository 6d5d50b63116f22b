/*
 * Implements the script functions for printing, assertions, debug shapes, profiler events and
 * reading dvars. Handlers take their arguments from the client script instance by index, fill in
 * defaults for omitted ones and pass the result to the console, the debug drawing calls or back to
 * the script. Text output shares PrintArgs, and the three dvar readers share DebugDvarText and
 * differ only in how they convert its text.
 */
#include "cgame/cscr_debug.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "cgame/cg_dvars.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_debug.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/com_filters.h"
#include "win32/win_debugsocket.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr int kScriptChannel = CON_CHANNEL_SCRIPT;
constexpr int kDebugStarDuration = 10;

// The colour vector and the alpha, white and opaque by default.
void ColorArgs(unsigned int colorIndex, unsigned int alphaIndex, float *color)
{
    color[3] = Scr_GetOptionalFloat(kInst, alphaIndex, 1.0f);
    Scr_GetOptionalVector(kInst, colorIndex, 1.0f, color);
}

void PrintArgs()
{
    // The arguments are joined without separators and printed in one call; no newline is added,
    // which is why CScr_PrintLn prints its own.
    std::string text;
    for (unsigned int i = 0; i < Scr_GetNumParam(kInst); ++i)
        text += Scr_GetDebugString(kInst, i);
    Com_Printf(kScriptChannel, "%s", text.c_str());
}

// Only with the remote debugger attached does a failed assertion leave the map running.
void AssertFailed(const char *message)
{
    Scr_Error(kInst, message, !Sys_IsRemoteDebuggerConnected());
}

const char *DebugDvarText()
{
    // An unknown dvar gives null, which the callers turn into an empty string, 0 or 0.0 instead of
    // a script error.
    const dvar_t *dvar = CG_FindDvar(Scr_GetString(kInst, 0));
    return dvar ? Dvar_DisplayableValue(dvar) : nullptr;
}

} // namespace

void CScr_Print()
{
    PrintArgs();
}

void CScr_PrintLn()
{
    PrintArgs();
    Com_Printf(kScriptChannel, "\n");
}

void CScr_PrintMethod(scr_entref_t)
{
    PrintArgs();
}

void CScr_IPrintLnBold()
{
    CG_BoldGameMessage(0, Scr_GetDebugString(kInst, 0), 0);
}

void CScr_Print3D()
{
    // With only an origin and a text, the string is drawn white and opaque at scale 1 with a
    // duration of 1.
    const int duration = Scr_GetOptionalInt(kInst, 5, 1);
    const float scale = Scr_GetOptionalFloat(kInst, 4, 1.0f);
    float color[4];
    ColorArgs(2, 3, color);
    const std::string text = Scr_GetString(kInst, 1);
    float origin[3];
    Scr_GetVector(kInst, 0, origin);
    CL_AddDebugString(origin, color, scale, text.c_str(), duration);
}

void CScr_Assert()
{
    if (Scr_GetInt(kInst, 0))
        return;
    if (Scr_HasParam(kInst, 1)) {
        AssertFailed(Scr_FormatErrorText("assert fail: %s", Scr_GetString(kInst, 1)).text);
        return;
    }
    AssertFailed("assert fail");
}

void CScr_AssertMsg()
{
    // Passes true outright, so unlike CScr_Assert it ends the map even with the remote debugger
    // connected.
    Scr_Error(kInst, Scr_FormatErrorText("assert fail: %s", Scr_GetString(kInst, 0)).text, true);
}

void CScr_DebugBreak()
{
    Scr_Error(kInst, "Debug Break", false);
}

void CScr_Line()
{
    const int duration = Scr_GetOptionalInt(kInst, 5, 0);
    const int depthTest = Scr_GetOptionalInt(kInst, 4, 0);
    float color[4];
    ColorArgs(2, 3, color);
    float start[3], end[3];
    Scr_GetVector(kInst, 1, end);
    Scr_GetVector(kInst, 0, start);
    CL_AddDebugLine(start, end, color, depthTest, duration);
}

void CScr_Box()
{
    const int duration = Scr_GetOptionalInt(kInst, 7, 0);
    const int depthTest = Scr_GetOptionalInt(kInst, 6, 0);
    float color[4];
    ColorArgs(4, 5, color);
    // Any yaw turns the box the same as its remainder of a full turn.
    const float yaw = std::fmod(Scr_GetOptionalFloat(kInst, 3, 0.0f), 360.0f);
    float origin[3], mins[3], maxs[3];
    Scr_GetOptionalVector(kInst, 2, 10.0f, maxs);
    Scr_GetOptionalVector(kInst, 1, -10.0f, mins);
    Scr_GetVector(kInst, 0, origin);
    // fmod keeps the sign of its input, so a negative remainder is lifted by a full turn: -450
    // becomes -90 and then 270.
    CL_AddDebugBox(origin, mins, maxs, yaw < 0.0f ? yaw + 360.0f : yaw, color, depthTest, duration);
}

void CScr_DebugStar()
{
    float color[4];
    Scr_GetOptionalVector(kInst, 2, 1.0f, color);
    // The vector read fills only the first three components, so the alpha has to be set
    // separately; this function has no alpha argument.
    color[3] = 1.0f;
    const int duration = Scr_GetOptionalInt(kInst, 1, kDebugStarDuration);
    float origin[3];
    Scr_GetVector(kInst, 0, origin);
    CL_AddDebugStarWithText(origin, color, nullptr, nullptr, 1.0f, duration);
}

void CScr_PixBeginEvent()
{
    PIXBeginNamedEvent(0xFFFFFFFF, PIXEventName("CSCRIPT: %s", Scr_GetString(kInst, 0)));
}

void CScr_PixEndEvent()
{
    PIXEndNamedEvent();
}

void CScr_GetDebugDvar()
{
    const char *text = DebugDvarText();
    Scr_AddString(kInst, text ? text : "");
}

void CScr_GetDebugDvarInt()
{
    const char *text = DebugDvarText();
    // atoi reads leading digits only: "12abc" gives 12, and text that starts with no number gives
    // 0, the same as an unknown dvar.
    Scr_AddInt(kInst, text ? std::atoi(text) : 0);
}

void CScr_GetDebugDvarFloat()
{
    const char *text = DebugDvarText();
    // atof accepts words such as "inf" and "nan"; the check below turns those into 0.
    const float value = text ? static_cast<float>(std::atof(text)) : 0.0f;
    // A script float is always finite.
    Scr_AddFloat(kInst, std::isfinite(value) ? value : 0.0f);
}
