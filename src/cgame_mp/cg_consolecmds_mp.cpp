/*
 * Registers the client game's console commands and carries them out, along with showing and hiding
 * the scoreboard. CG_RegisterConsoleCommands walks a table of names and handlers, and
 * CG_RemoveConsoleCommands works from a separate list of names. The handlers act for local client
 * 0, and those that need game state do nothing until it has a snapshot. The scoreboard functions
 * take a client number and keep a shown flag per client next to the active menu.
 */
#include "cgame_mp/cg_consolecmds_mp.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_shellshock.h"
#include "cgame/cg_fxtest.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_shoutcaster.h"
#include "cgame/cg_smoke_restart.h"
#include "cgame/cg_visionsets.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame/cg_weapon_switch.h"
#include "client/cl_keyevents.h"
#include "client/client.h"
#include "demo/demo.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "ui/ui_active.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"

namespace {

constexpr int kPmIntermission = 6;
// ps.otherFlags bit 2: the player plays (not a spectator).
constexpr int kOtherFlagsPlaying = 1 << 2;
constexpr uint32_t kCatchScoreboard = 8;
constexpr uint32_t kCatchAny = 0xFFFFFFFFu;
constexpr int kWeaponInfoNotify = 1;
constexpr int kObjectiveInfoNotify = 6;

// Set by CG_ScoresDown, cleared by CG_HideScoreboard and at registration, read through
// CG_IsScoreboardShown.
bool s_scoreboardShown[MAX_LOCAL_CLIENTS];

// With a snapshot, the globals of local client 0; else null.
CgameGlobals *SnapGlobals()
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // Callers read nextSnap->ps straight from the result, so the null test on nextSnap has to stay
    // here.
    return cgameGlob && cgameGlob->nextSnap ? cgameGlob : nullptr;
}

// The toggle's, the show's and the hide's guards.
CgameGlobals *ScoreboardGlobals(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Also refuses during demo playback and while the client is migrating.
    if (!cgameGlob || !cgameGlob->nextSnap || Demo_IsPlaying() || CL_GetLocalClientMigrationState(localClientNum) != 0)
        return nullptr;
    return cgameGlob;
}

// Lets a command name be registered without any effect.
void DoNothing_f() {}

void RestartSmokeGrenades_f()
{
    CG_RestartSmokeGrenades(0);
}

void UpdateFilmTweaks_f()
{
    CG_UpdateFilmTweaksFromVisionSet(0);
}

void UpdateCharPrimaryTweaks_f()
{
    CG_UpdatePrimaryLightTweaksFromVisionSet(0);
}

void UpdateBloomTweaks_f()
{
    CG_UpdateBloomTweaksFromVisionSet(0);
}

// An entry with a null name is no command: it marks the point where the effect test commands are
// registered.
struct ConsoleCommand {
    const char *name;
    xcommand_t function;
};

const ConsoleCommand s_commands[] = {
    {"viewpos", CG_Viewpos_f},
    {"weapnext", CG_NextWeapon_f},
    {"weapprev", CG_PrevWeapon_f},
    {"cg_shellshock", CG_ShellShock_f},
    {"cg_shellshock_load", CG_ShellShockLoad_f},
    {"cg_shellshock_save", CG_ShellShockSave_f},
    {"mp_QuickMessage", CG_QuickMessage_f},
    {"VoiceChat", CG_VoiceChat_f},
    {"VoiceTeamChat", CG_VoiceTeamChat_f},
    {"cg_toggleScores", CG_ToggleScores_f},
    {"playrumble", CG_PlayRumble_f},
    // The effect test commands keep the records of their own module: fxSetTestPosition, fxTest and
    // printfxnameusage.
    {nullptr, nullptr},
    {"restartsmokegrenades", RestartSmokeGrenades_f},
    {"updateFilmTweaks", UpdateFilmTweaks_f},
    {"updateCharPrimaryTweaks", UpdateCharPrimaryTweaks_f},
    {"updateBloomTweaks", UpdateBloomTweaks_f},
    {"togglebandwidthprofile", DoNothing_f},
    {"recorder_togglePlayback", DoNothing_f},
    {"recorder_memResize", DoNothing_f},
    {"recorder_gotoTime", DoNothing_f},
};

// One record per table entry, matched by index; the null entry's record stays unused. Static,
// because Cmd_AddCommand is given the record's address.
cmd_function_t s_commandRecords[sizeof(s_commands) / sizeof(s_commands[0])];

// Kept by hand, apart from s_commands: a command added to the table is removed only if it is named
// here too.
const char *const s_removedCommands[] = {
    "viewpos",       "weapnext",       "weapprev",         "cg_shellshock",     "cg_shellshock_load",
    "cg_shellshock_save", "mp_QuickMessage", "VoiceChat",  "VoiceTeamChat",     "playrumble",
    "fxSetTestPosition", "fxTest",     "restartsmokegrenades", "updateFilmTweaks", "updateBloomTweaks",
};

// The format must hold exactly one %s, for the alias. "VoiceChat hello" queues "cmd vsay hello"
// for client 0. Any other argument count is dropped without a message.
void SendVoiceChat(const char *format)
{
    const CgameGlobals *cgameGlob = SnapGlobals();
    if (!cgameGlob || Cmd_Argc() != 2)
        return;
    const char *alias = Cmd_Argv(1);
    // The alias goes into a command line of its own; one that would end it or start another is
    // dropped.
    if (!CG_IsSafeVoiceChatAlias(alias))
        return;
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    // Intermission lets everyone speak; otherwise a client that is not playing gets the message
    // below.
    if (ps.pm_type == kPmIntermission || (ps.otherFlags & kOtherFlagsPlaying)) {
        char text[1024];
        I_snprintf(text, sizeof(text), format, alias);
        Cbuf_AddText(0, text);
        return;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", UI_TranslateString("CGAME_NOSPECTATORVOICECHAT"));
}

} // namespace

bool CG_IsSafeShellShockName(const char *name)
{
    // Null is refused here, before the name reaches BG_ShellShockNameIsSafe.
    return name && BG_ShellShockNameIsSafe(name);
}

bool CG_IsSafeVoiceChatAlias(const char *alias)
{
    // A semicolon or line break would end the command and a quote would change how it is split. An
    // empty alias passes.
    return alias && !std::strpbrk(alias, ";\"\r\n");
}

void CG_RegisterConsoleCommands()
{
    // A client-game session starts with the scoreboard down.
    std::memset(s_scoreboardShown, 0, sizeof(s_scoreboardShown));
    for (size_t i = 0; i < sizeof(s_commands) / sizeof(s_commands[0]); ++i) {
        // The table order is the registration order, so the effect test commands come right after
        // playrumble.
        if (s_commands[i].name)
            Cmd_AddCommand(s_commands[i].name, s_commands[i].function, &s_commandRecords[i]);
        else
            CG_RegisterFxTestCommands();
    }
}

void CG_RemoveConsoleCommands()
{
    for (const char *name : s_removedCommands)
        Cmd_RemoveCommand(name);
}

// Works for any local client, unlike SnapGlobals, which looks at client 0.
bool CG_HasSnapshot(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && cgameGlob->nextSnap;
}

void CG_Viewpos_f()
{
    const CgameGlobals *cgameGlob = SnapGlobals();
    if (!cgameGlob)
        return;
    const float *org = cgameGlob->refdef.vieworg;
    // Prints the origin, then yaw before pitch, hence index 1 ahead of 0.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "(%.0f %.0f %.0f) : %.0f %.0f\n", org[0], org[1], org[2],
               cgameGlob->refdefViewAngles[1], cgameGlob->refdefViewAngles[0]);
}

void CG_ShellShock_f()
{
    CgameGlobals *cgameGlob = SnapGlobals();
    if (!cgameGlob)
        return;
    const int argc = Cmd_Argc();
    if (argc != 2 && argc != 3) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: cg_shellshock <duration> <filename?>\n");
        return;
    }
    // Seconds to the nearest millisecond: "1.5" gives 1500. Text without a number reads as 0 and
    // passes the check below as a duration of 0.
    const double msec = std::floor(std::atof(Cmd_Argv(1)) * 1000.0 + 0.5);
    // Console text: a duration that is no number of milliseconds an int holds starts nothing.
    if (!std::isfinite(msec) || msec < static_cast<double>(INT_MIN) || msec > static_cast<double>(INT_MAX)) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: cg_shellshock <duration> <filename?>\n");
        return;
    }
    // With a name, its settings are loaded into the dvars first; without one, the current dvar
    // values are used. A failed load returns before the start time changes, so a running shock is
    // left as it was.
    if (argc == 3) {
        if (!CG_IsSafeShellShockName(Cmd_Argv(2))) {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "cg_shellshock: bad shell shock name '%s'\n", Cmd_Argv(2));
            return;
        }
        if (!BG_LoadShellShockDvars(Cmd_Argv(2)))
            return;
    }
    // Has to follow the load, since it builds the parameters from the dvars.
    BG_SetShellShockParmsFromDvars(BG_GetShellshockParms(0));
    cgameGlob->shellshock.startTime = cgameGlob->time;
    cgameGlob->shellshock.duration = static_cast<int>(msec);
}

void CG_ShellShockLoad_f()
{
    if (!SnapGlobals())
        return;
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: cg_shellshock_load <name>\n");
        return;
    }
    // Checked before the name is handed to the loader; the save command does the same.
    if (!CG_IsSafeShellShockName(Cmd_Argv(1))) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "cg_shellshock_load: bad shell shock name '%s'\n", Cmd_Argv(1));
        return;
    }
    BG_LoadShellShockDvars(Cmd_Argv(1));
}

void CG_ShellShockSave_f()
{
    if (!SnapGlobals())
        return;
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: cg_shellshock_save <name>\n");
        return;
    }
    if (!CG_IsSafeShellShockName(Cmd_Argv(1))) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "cg_shellshock_save: bad shell shock name '%s'\n", Cmd_Argv(1));
        return;
    }
    BG_SaveShellShockDvars(Cmd_Argv(1));
}

void CG_QuickMessage_f()
{
    const CgameGlobals *cgameGlob = SnapGlobals();
    // Without the playing flag the command is ignored silently, while voice chat prints a message.
    if (cgameGlob && (cgameGlob->nextSnap->ps.otherFlags & kOtherFlagsPlaying))
        UI_SetActiveMenuByName(0, "UIMENU_WM_QUICKMESSAGE");
}

void CG_VoiceChat_f()
{
    SendVoiceChat("cmd vsay %s\n");
}

void CG_VoiceTeamChat_f()
{
    SendVoiceChat("cmd vsay_team %s\n");
}

void CG_ToggleScores_f()
{
    CG_ToggleScores(0);
}

void CG_PlayRumble_f()
{
    if (!SnapGlobals())
        return;
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: playrumble <rumblename>\n");
        return;
    }
    CG_PlayRumbleOnLocalPlayer(0, Cmd_Argv(1));
}

void CG_ToggleScores(int localClientNum)
{
    CgameGlobals *cgameGlob = ScoreboardGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const bool shoutcaster = CG_IsShoutcaster(localClientNum);
    // Hides when the scoreboard is up, which for a shoutcaster is judged by the popup menu alone.
    // Otherwise it shows, but for a player only while nothing catches keys, so another open menu
    // keeps the scoreboard from replacing it.
    if ((shoutcaster || Key_IsCatcherActive(localClientNum, kCatchScoreboard)) && CG_IsPopupMenuActive(localClientNum))
        CG_ScoresUp(localClientNum);
    else if (shoutcaster || !Key_IsCatcherActive(localClientNum, kCatchAny))
        CG_ScoresDown(localClientNum);
    // Stamped whenever the guards pass, even if neither branch ran.
    cgameGlob->menuNotifyTime[kWeaponInfoNotify] = cgameGlob->time;
}

// Down shows the scoreboard and Up hides it.
void CG_ScoresDown(int localClientNum)
{
    if (!ScoreboardGlobals(localClientNum))
        return;
    s_scoreboardShown[localClientNum] = true;
    // An active scoreboard menu is not activated again.
    if (UI_GetActiveMenu(localClientNum) != SCOREBOARD_MENU)
        UI_SetActiveMenu(localClientNum, SCOREBOARD_MENU);
}

void CG_ScoresUp(int localClientNum)
{
    if (ScoreboardGlobals(localClientNum))
        CG_HideScoreboard(localClientNum);
}

// Skips the snapshot, demo and migration guards of CG_ScoresUp, so it can close the scoreboard in
// those states too.
void CG_HideScoreboard(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    // The flag and the row selection are reset only while a popup menu is active; the menu itself
    // is closed by its own test below.
    if (CG_IsPopupMenuActive(localClientNum)) {
        s_scoreboardShown[localClientNum] = false;
        cgameGlob->menuNotifyTime[kObjectiveInfoNotify] = cgameGlob->time;
        cgameGlob->selectedScoreRow = -1;
        cgameGlob->selectedGamerIndex = 0;
    }
    if (UI_GetActiveMenu(localClientNum) == SCOREBOARD_MENU)
        UI_SetActiveMenu(localClientNum, SCOREBOARD_MENU_NONE);
}

bool CG_IsScoreboardShown(int localClientNum)
{
    // The range test comes first, so a bad client number gives false instead of reading outside
    // the array.
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS && s_scoreboardShown[localClientNum];
}
