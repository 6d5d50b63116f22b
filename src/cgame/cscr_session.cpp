/*
 * Implements client script builtins that set dvars and that query the session, clock, local
 * clients, view, screen size and demo camera. Handlers read arguments by index from the client
 * script instance and push their result to it; one that raises an error pushes nothing. The
 * setdvar family validates the name, looks the dvar up, checks that scripts may change it, and
 * then writes with the script as source. Nothing relies on an error to unwind: helpers report
 * failure as null, false or a negative number, and the handlers return.
 */
#include "cgame/cscr_session.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_methods.h"
#include "client/client.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "game/g_gamerprofile.h"
#include "gfx_d3d/r_init.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr int kDvarValueSize = 1024;
// Dvars whose value a script may set in a saved game's manner.
constexpr uint32_t kDvarSaved = 0x1000;
constexpr int kStereoProfileSetting = 9;
constexpr float kSmallestNormalFloat = 1.1754944e-38f;
constexpr float kLargestFloat = 3.4028235e38f;

void AddBool(bool value)
{
    Scr_AddInt(kInst, value ? 1 : 0);
}

bool DemoFreeCamera()
{
    // The camera mode is asked for only while a film plays; without one the answer is false.
    return Demo_IsPlaying() && Demo_GetCameraMode() == DEMO_CAMERA_MODE_FREECAM;
}

// The free camera doing one thing: roaming 0, editing 1, on the dolly track 2.
bool DemoFreeCameraDoes(int subMode)
{
    return DemoFreeCamera() && Demo_GetFreeCameraMode() == subMode;
}

// The dvar name of argument 0; null after the error an invalid name raises.
const char *DvarNameArg()
{
    const char *name = Scr_GetString(kInst, 0);
    if (!Dvar_IsValidName(name)) {
        Scr_Errorf(kInst, "Dvar %s has an invalid dvar name", name);
        return nullptr;
    }
    return name;
}

// The value text of argument 1 cut to the dvar's buffer, every double quote a single quote.
std::string DvarValueArg()
{
    std::string value = Scr_GetString(kInst, 1);
    // Leaves room for the terminator: at most 1023 characters of the value are kept.
    if (value.size() > kDvarValueSize - 1)
        value.resize(kDvarValueSize - 1);
    // For example, say "hi" becomes say 'hi'. The length does not change, so the cut above still
    // holds.
    for (char &c : value) {
        if (c == '"')
            c = '\'';
    }
    return value;
}

// False after the error: an engine's own dvar is not the scripts' to change.
bool ScriptMayChange(const dvar_t *dvar, const char *name)
{
    // A missing dvar passes, since there is nothing internal to protect; the caller then decides
    // how to create it. Dvars the typed setters register carry DVAR_EXTERNAL, so later script
    // writes to them pass too.
    if (!dvar || (Dvar_GetFlags(dvar) & DVAR_EXTERNAL))
        return true;
    Scr_Errorf(kInst,
               "Invalid Dvar set: %s - Internal Dvars cannot be changed by script. Use 'setsaveddvar' to alter SAVED "
               "internal dvars\n",
               name);
    return false;
}

// The typed setters of setdvarbool, setdvarint and setdvarfloat: an existing dvar of that type
// takes the value, one of another type its text, both as the script's change so that the
// read-only, write-protected and cheat flags hold; a missing one is registered for the scripts.
template <class SetTyped, class Register>
void SetTypedDvar(dvarType_t type, const char *asText, SetTyped setTyped, Register registerNew)
{
    const char *name = DvarNameArg();
    if (!name)
        return;
    const dvar_t *dvar = CG_FindDvar(name);
    if (!ScriptMayChange(dvar, name))
        return;
    // The three cases must stay in this order, because Dvar_GetType needs an existing dvar. As an
    // example, setdvarint with 5 on a float dvar takes the last branch and sets it from the text
    // "5".
    if (!dvar)
        registerNew(name);
    else if (Dvar_GetType(dvar) == type)
        setTyped(dvar);
    else
        Dvar_SetFromStringByNameFromSource(name, asText, DVAR_SOURCE_SCRIPT, 0);
}

// The client game's view of the local client in argument 0; null after a refused argument.
const CgameGlobals *ViewArg()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return nullptr;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Reached only with an accepted client number, so each failure raises its own error and
    // callers need only test for null.
    if (!cgameGlob)
        Scr_Errorf(kInst, "Local client %d is not in game.", localClientNum);
    return cgameGlob;
}

} // namespace

void CScr_SetDvar()
{
    const CScrProfileEvent event("SetDvar");
    const char *name = DvarNameArg();
    if (!name)
        return;
    const std::string value = DvarValueArg();
    // Unlike the typed setters, a missing dvar is not registered here; its name goes to the same
    // set-by-name call as an existing one.
    if (!ScriptMayChange(CG_FindDvar(name), name))
        return;
    Dvar_SetFromStringByNameFromSource(name, value.c_str(), DVAR_SOURCE_SCRIPT, 0);
}

void CScr_SetSavedDvar()
{
    // Tested before the value is read as text, so a localized string is refused whatever the dvar
    // name is.
    if (Scr_GetType(kInst, 1) == VAR_LOCALIZED_STRING) {
        Scr_Error(kInst, "Cannot set saved dvar on client side with a string value", false);
        return;
    }
    const std::string value = DvarValueArg();
    const char *name = DvarNameArg();
    if (!name)
        return;
    const dvar_t *dvar = CG_FindDvar(name);
    if (!dvar) {
        Scr_Errorf(kInst, "SetSavedDvar(): The dvar \"%s\" does not exist.", name);
        return;
    }
    // The SAVED flag stands in for the ScriptMayChange test: an internal dvar may be changed
    // through this builtin as long as it carries the flag.
    if (!(Dvar_GetFlags(dvar) & kDvarSaved)) {
        Scr_Error(kInst, "SetSavedDvar can only be called on dvars with the SAVED flag set", false);
        return;
    }
    Dvar_SetFromStringByNameFromSource(name, value.c_str(), DVAR_SOURCE_SCRIPT, 0);
}

void CScr_SetDvarBool()
{
    // Any nonzero integer counts as true, so 7 is stored as true and has the text "1".
    const bool value = Scr_GetInt(kInst, 1) != 0;
    SetTypedDvar(
        DVAR_TYPE_BOOL, value ? "1" : "0", [value](const dvar_t *dvar) { Dvar_SetBoolFromSource(dvar, value, DVAR_SOURCE_SCRIPT); },
        [value](const char *name) { Dvar_RegisterBool(name, value, DVAR_EXTERNAL, "External Dvar"); });
}

void CScr_SetDvarInt()
{
    const int value = Scr_GetInt(kInst, 1);
    // The longest int text, -2147483648, takes 11 characters and a terminator, so it fits.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    SetTypedDvar(
        DVAR_TYPE_INT, text, [value](const dvar_t *dvar) { Dvar_SetIntFromSource(dvar, value, DVAR_SOURCE_SCRIPT); },
        [value](const char *name) {
            // The full int range is the domain, so no script value falls outside it at
            // registration.
            Dvar_RegisterInt(name, value, INT32_MIN, INT32_MAX, DVAR_EXTERNAL, "External Dvar");
        });
}

void CScr_SetDvarFloat()
{
    const float value = Scr_GetFloat(kInst, 1);
    char text[48];
    // %g keeps six significant digits, so 0.1234567 becomes "0.123457". Only a dvar of another
    // type sees this rounded text; a float dvar gets the value itself.
    std::snprintf(text, sizeof(text), "%g", value);
    SetTypedDvar(
        DVAR_TYPE_FLOAT, text, [value](const dvar_t *dvar) { Dvar_SetFloatFromSource(dvar, value, DVAR_SOURCE_SCRIPT); },
        [value](const char *name) {
            Dvar_RegisterFloat(name, value, kSmallestNormalFloat, kLargestFloat, DVAR_EXTERNAL, "External Dvar");
        });
}

void CScr_ReturnTrue()
{
    Scr_AddInt(kInst, 1);
}

void CScr_ReturnFalse()
{
    Scr_AddInt(kInst, 0);
}

void CScr_IsStereoOn()
{
    AddBool(GamerProfile_GetGlobalBool(kStereoProfileSetting));
}

void CScr_GetSystemTime()
{
    // An omitted argument counts as 0, so Com_RealTime is then passed true; a nonzero one passes
    // false and asks for UTC.
    const bool utc = Scr_GetOptionalInt(kInst, 0, 0) != 0;
    qtime_s now = {};
    Com_RealTime(&now, !utc);
    // The time of day travels as a vector of hour, minute and second: 14:05:09 becomes (14, 5, 9).
    const float time[3] = {static_cast<float>(now.tm_hour), static_cast<float>(now.tm_min),
                           static_cast<float>(now.tm_sec)};
    Scr_AddVector(kInst, time);
}

void CScr_GetRealTime()
{
    Scr_AddInt(kInst, Sys_Milliseconds());
}

void CScr_GetActiveLocalClients()
{
    // Pushes one yes or no for all local clients together, not a count or a list.
    AddBool(CL_AnyLocalClientActive());
}

void CScr_LocalClientActive()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    // A negative number means the argument was refused, and the builtin then returns nothing to
    // the script.
    if (localClientNum >= 0)
        AddBool(CL_LocalClient_IsActive(localClientNum));
}

void CScr_IsSplitscreenHost()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum >= 0)
        AddBool(CL_IsPrimaryLocalClient(localClientNum));
}

void CScr_SessionModeIsOnlineGame()
{
    AddBool(Com_SessionMode_IsOnlineGame());
}

void CScr_SessionModeIsPrivateOnlineGame()
{
    AddBool(Com_SessionMode_IsPrivateOnlineGame());
}

void CScr_SessionModeIsPrivate()
{
    AddBool(Com_SessionMode_IsMode(SESSIONMODE_PRIVATE));
}

void CScr_SessionModeIsSystemLink()
{
    AddBool(Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK));
}

void CScr_SessionModeIsZombiesGame()
{
    AddBool(Com_SessionMode_IsZombiesGame());
}

void CScr_GameModeIsMode()
{
    if (Scr_GetNumParam(kInst) != 1) {
        Scr_Error(kInst, "GameModeIsMode: usage GameModeIsMode( <mode> )\n", false);
        return;
    }
    const int mode = Scr_GetInt(kInst, 0);
    // Checked before the mode reaches Com_GameMode_IsMode; valid values run from 0 to
    // GAMEMODE_COUNT - 1.
    if (mode < 0 || mode >= GAMEMODE_COUNT) {
        Scr_Errorf(kInst, "GameModeIsMode: Invalid argument %i. Not a valid gamemode\n", mode);
        return;
    }
    AddBool(Com_GameMode_IsMode(mode));
}

void CScr_GameModeIsUsingXP()
{
    AddBool(Com_GameMode_IsUsingXP());
}

void CScr_GameModeIsUsingStats()
{
    AddBool(Com_GameMode_IsUsingStats());
}

void CScr_GetCamPosByLocalClientNum()
{
    // ViewArg has already raised the error when it returns null, so nothing is pushed then.
    if (const CgameGlobals *cgameGlob = ViewArg())
        Scr_AddVector(kInst, cgameGlob->refdef.vieworg);
}

void CScr_GetCamAnglesByLocalClientNum()
{
    // The view's own angles: its axis turned back would give the same turn in other numbers.
    if (const CgameGlobals *cgameGlob = ViewArg())
        Scr_AddVector(kInst, cgameGlob->refdefViewAngles);
}

void CScr_GetScreenWidth()
{
    // Word 0 of vidConfig is the width and word 1, read by the next builtin, the height.
    Scr_AddInt(kInst, static_cast<int>(vidConfig.words[0]));
}

void CScr_GetScreenHeight()
{
    Scr_AddInt(kInst, static_cast<int>(vidConfig.words[1]));
}

void CScr_DemoIsAnyFreeMoveCamera()
{
    // True for the free camera in any of its modes; the three builtins below each narrow this to
    // one mode, so they are false whenever this is.
    AddBool(DemoFreeCamera());
}

void CScr_DemoIsMovieCamera()
{
    AddBool(DemoFreeCameraDoes(0));
}

void CScr_DemoIsEditCamera()
{
    AddBool(DemoFreeCameraDoes(1));
}

void CScr_DemoIsDollyCamera()
{
    AddBool(DemoFreeCameraDoes(2));
}
