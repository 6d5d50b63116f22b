/*
 * Brings the engine up in one fixed order and feeds the command line into it. Com_InitWithRecovery
 * runs Com_Init, which cuts the command line into console lines, blanks the identity words and
 * applies the set lines in several passes around the configuration files; Com_AddStartupCommands
 * then runs the remaining lines as commands. The stages share the com_consoleLines table, where a
 * line is used up by zeroing its first character. Com_Pump is called between stages so that the
 * online layer is serviced during long work.
 */
#include "qcommon/com_startup.h"

#include <time.h>

#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "client/cl_main.h"
#include "database/db_registry.h"
#include "client/cl_keys.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_variable.h"
#include "database/db_file_load.h"
#include "database/db_zones.h"
#include "ddl/ddl_runtime.h"
#include "ddl/livestorage_online.h"
#include "ddl/livestats_storage.h"
#include "demo/demo.h"
#include "demo/demo_download.h"
#include "demo/demo_file.h"
#include "game/g_dvars.h"
#include "game/g_gamerprofile.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_rendercmds.h"
#include "ik/ik_system.h"
#include "live/live_bandwidth.h"
#include "live/live_base.h"
#include "qcommon/cmd.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/com_config.h"
#include "qcommon/com_devhost.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_ntp.h"
#include "qcommon/com_print.h"
#include "qcommon/com_quit.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/files.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_fields.h"
#include "qcommon/net_oob_reliable.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "server/sv_snapshot_archive.h"
#include "sound/snd_core.h"
#include "stringed/stringed_hooks.h"
#include "client_mp/party_members.h"
#include "ui/ui_gameinfo.h"
#include "universal/com_endian.h"
#include "universal/com_hunk.h"
#include "universal/blackbox.h"
#include "universal/com_stream.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"
#include "universal/physicalmemory.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_events.h"
#include "win32/win_identity.h"
#include "win32/win_main.h"
#include "win32/win_net.h"
#include "win32/win_workers.h"
#include "xanim/xanim.h"

int com_numConsoleLines;
char *com_consoleLines[MAX_CONSOLE_LINES];
// Stays false until the last steps of Com_Init. The start-up commands run after Com_Init returns,
// so they already see it as true.
static bool com_fullyInitialized;

// 2 * 1024 * 1024 and 80 * 1024 * 1024, so the wrap size is exactly 40 times the buffer size.
enum : int {
    SNAPSHOT_ARCHIVE_BUFFER_SIZE = 0x200000,
    SNAPSHOT_ARCHIVE_WRAP_SIZE = 0x5000000,
};

static const char *const BUILD_PLATFORM = "win-x86";
static const char *const BUILD_DATE = "Mar 11 2013";

// The words that carry the dedicated-server identity; Sys_InitDedicatedIdentity reads them and
// the service key must never reach the command buffer or an "Unknown command" line.
static const char *const s_identityKeywords[] = {
    "license:", "env:", "clientPlatform:", "serverid:", "id:", "titleid:", "authAddr:", "lsgAddr:",
};

// Static records handed over with each command registration. "ntpsync" needs two because it is
// registered once as a console command and once as a server command.
static cmd_function_t NTP_Sync_f_VAR;
static cmd_function_t NTP_Sync_f_SERVER_VAR;
static cmd_function_t Com_Quit_f_VAR;
static cmd_function_t Com_WriteConfig_f_VAR;
static cmd_function_t Com_WriteKeyConfig_f_VAR;
static cmd_function_t Com_WriteDefaults_f_VAR;
static cmd_function_t Com_LoadCommonFastFile_VAR;
static cmd_function_t Com_CheckForInvites_f_VAR;

// One pump of the online base layer, which keeps its connection alive during a long start-up.
static void Com_Pump()
{
    Live_Base_Pump();
}

// A negative client number means no local client and falls back to controller 0.
static int Com_ControllerFor(int localClientNum)
{
    return localClientNum >= 0 ? Com_LocalClient_GetControllerIndex(localClientNum) : 0;
}

// Command line

void Com_ParseCommandLine(char *commandLine)
{
    com_numConsoleLines = 1;
    com_consoleLines[0] = commandLine;
    for (char *p = commandLine; *p; ++p) {
        if (*p != '+' && *p != '\n')
            continue;
        // Leaving before the separator is overwritten keeps the rest of the text, '+' signs
        // included, attached to the last line.
        if (com_numConsoleLines == MAX_CONSOLE_LINES)
            break;
        // Only pointers are stored, so the caller's buffer must be writable and stay alive until
        // the start-up commands have run.
        com_consoleLines[com_numConsoleLines++] = p + 1;
        *p = 0;
    }
}

// Compares only the start of the word and ignores case, so "id:5" and "ID:5" both match.
// "serverid:5" is caught by its own keyword, since "id:" is not looked for inside a word.
static bool IsIdentityWord(const char *word)
{
    for (const char *keyword : s_identityKeywords) {
        if (!I_strnicmp(word, keyword, static_cast<int>(std::strlen(keyword))))
            return true;
    }
    return false;
}

// A word is overwritten with blanks of its own length rather than cut out, so nothing in the
// buffer moves and the stored line pointers stay valid. "id:5 set a 1" turns into five blanks
// followed by "set a 1", which can still be run.
void Com_RemoveIdentityArguments()
{
    for (int i = 0; i < com_numConsoleLines; ++i) {
        char *line = com_consoleLines[i];
        bool anyLeft = false;
        char *p = line;
        while (*p) {
            if (*p == ' ' || *p == '\t') {
                ++p;
                continue;
            }
            char *word = p;
            while (*p && *p != ' ' && *p != '\t')
                ++p;
            if (IsIdentityWord(word))
                std::memset(word, ' ', static_cast<size_t>(p - word));
            else
                anyLeft = true;
        }
        // Consumers test only the first character, so a line made up of nothing but blanks has to
        // be emptied explicitly to be skipped.
        if (!anyLeft)
            line[0] = 0;
    }
}

// Stops at the first matching line and uses up only that one. A second call therefore returns
// false unless another line asks for safe mode as well.
bool Com_SafeMode()
{
    for (int i = 0; i < com_numConsoleLines; ++i) {
        char *line = com_consoleLines[i];
        if (!line[0])
            continue;
        Cmd_TokenizeString(line);
        // The answer is worked out before Cmd_PopArgs, because Cmd_Argv reads the arguments set up
        // by the tokenize call above. Each tokenize needs its own pop, whichever way the test
        // goes.
        const bool safe = !I_stricmp(Cmd_Argv(0), "safe") || !I_stricmp(Cmd_Argv(0), "dvar_restart");
        Cmd_PopArgs();
        if (safe) {
            // Without this, Com_AddStartupCommands would later run the word as a command.
            line[0] = 0;
            return true;
        }
    }
    return false;
}

// The arguments from the third on, joined by single blanks while the running sum of
// (length + 1) stays within the limit; the first argument that would pass it ends the value.
static void JoinProtectedValue(char *value)
{
    value[0] = 0;
    // Every argument costs its length plus one, which covers the blank before the next argument or
    // the terminator. "ab" and "cd" cost 3 + 3 = 6, exactly the size of "ab cd" with its
    // terminator, so the limit of 253 keeps the text inside the 256-byte buffer.
    int sum = 0;
    const int argc = Cmd_Argc();
    for (int j = 2; j < argc; ++j) {
        const char *arg = Cmd_Argv(j);
        const int length = static_cast<int>(std::strlen(arg)) + 1;
        if (sum + length > PROTECTED_SET_VALUE_LIMIT)
            break;
        if (j > 2)
            I_strncat(value, PROTECTED_SET_VALUE_SIZE, " ");
        I_strncat(value, PROTECTED_SET_VALUE_SIZE, arg);
        sum += length;
    }
}

// Returns true only when the value was really set; the callers then skip the line so that the
// ordinary set path does not handle it a second time. A null match accepts any dvar name. The name
// is compared with case and the word "set" without.
bool Com_SetProtectedFromCommandLine(const char *match, int lineIndex)
{
    ASSERT(lineIndex >= 0 && lineIndex < com_numConsoleLines);
    // Repeats the asserted range so that a bad index still returns false where assertions do not
    // stop the program; an emptied line ends here too.
    if (lineIndex < 0 || lineIndex >= com_numConsoleLines || !com_consoleLines[lineIndex][0])
        return false;

    bool applied = false;
    Cmd_TokenizeString(com_consoleLines[lineIndex]);
    if ((!match || !std::strcmp(Cmd_Argv(1), match)) && !I_stricmp(Cmd_Argv(0), "set")) {
        // A line such as "set x" only prints the usage text. The result stays false, so the caller
        // goes on to treat it as an ordinary line.
        if (Cmd_Argc() < 3) {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: set <variable> <value>\n");
        } else if (!Dvar_RefuseInvalidName(Cmd_Argv(1))) {
            const dvar_t *dvar = Dvar_FindByName(Cmd_Argv(1));
            // A dvar that does not exist yet, or is not write-protected, is left to the caller's
            // normal handling.
            if (dvar && (Dvar_GetFlags(dvar) & DVAR_WRITE_PROTECTED)) {
                char value[PROTECTED_SET_VALUE_SIZE];
                JoinProtectedValue(value);
                Dvar_SetFromString(dvar, value);
                applied = true;
            }
        }
    }
    Cmd_PopArgs();
    return applied;
}

// Write-protected dvars are tried first, then the normal "set" and "seta" handlers. Lines with
// another first word, such as "map", are passed over. No line is emptied here, which is what lets
// Com_Init run this pass several times over the same table.
void Com_StartupVariable(const char *match)
{
    for (int i = 0; i < com_numConsoleLines; ++i) {
        if (!com_consoleLines[i][0])
            continue;
        if (Com_SetProtectedFromCommandLine(match, i))
            continue;
        Cmd_TokenizeString(com_consoleLines[i]);
        if (!match || !std::strcmp(Cmd_Argv(1), match)) {
            if (!std::strcmp(Cmd_Argv(0), "set"))
                Dvar_Set_f();
            else if (!std::strcmp(Cmd_Argv(0), "seta"))
                Dvar_SetA_f();
        }
        Cmd_PopArgs();
    }
}

// Runs the lines in command-line order, each one executed before the next is looked at. Ordinary
// "set" lines are still in the table and so run once more here.
void Com_AddStartupCommands()
{
    const int localClientNum = Com_LocalClients_GetPrimaryOrFirst();
    const int controllerIndex = Com_LocalClients_GetPrimaryControllerIndex();
    for (int i = 0; i < com_numConsoleLines; ++i) {
        if (!com_consoleLines[i][0])
            continue;
        if (Com_SetProtectedFromCommandLine(nullptr, i))
            continue;
        // 1025 bytes hold a line of 1023 characters plus the newline and the terminator.
        char text[STARTUP_COMMAND_SIZE];
        I_snprintf(text, sizeof(text), "%s\n", com_consoleLines[i]);
        Cbuf_ExecuteBufferForClient(localClientNum, controllerIndex, text);
    }
}

// Configuration files

static void ExecDevConfigMarked(int localClientNum, int controllerIndex)
{
    // Dvars this file sets take its values as their reset values.
    Dvar_SetCommandMarking(true);
    Cmd_ExecuteLineForClient(localClientNum, controllerIndex, "exec autoexec_dev_mp.cfg", false);
    Dvar_SetCommandMarking(false);
}

// The order decides which value wins: the defaults come first, then the named file, then the
// developer file, and the safe-mode file last so that it overrides the others.
void Com_ExecStartupConfigs(int localClientNum, const char *configName)
{
    const int controllerIndex = Com_ControllerFor(localClientNum);
    Cbuf_AddText(localClientNum, "exec default_dedicated.cfg\n");
    if (configName)
        Cbuf_AddText(localClientNum, va("exec %s\n", configName));
    // The queued files must have run before the developer file, which is executed directly and
    // would otherwise be overridden by them.
    Cbuf_Execute(localClientNum, controllerIndex);
    if (localClientNum >= 0)
        ExecDevConfigMarked(localClientNum, controllerIndex);
    // Asking also uses up the command-line word, so the safe-mode file is queued once for that
    // line.
    if (Com_SafeMode())
        Cbuf_AddText(localClientNum, "exec safemode_mp.cfg\n");
    Cbuf_Execute(localClientNum, controllerIndex);
}

void Com_ExecDevConfig(int localClientNum, int controllerIndex)
{
    if (localClientNum >= 0)
        ExecDevConfigMarked(localClientNum, controllerIndex);
}

bool Com_IsFullyInitialized()
{
    return com_fullyInitialized;
}

// Commands owned here

static void NTP_Sync_f()
{
    // Arguments come through the server-side calls because this handler is registered as a server
    // command. Without an argument the default server is used.
    const char *server = SV_CmdArgCount() > 1 ? SV_Cmd_Argv(1) : NTP_GetDefaultServer();
    NTP_Sync(server);
}

// An invite waiting in the dvar takes precedence over one stored in the profile. It is copied to
// the profile of controller 0 before the dvar is set back to "0", so the next run finds it only in
// the profile.
void Com_CheckForInvites_f()
{
    if (const dvar_t *inviteDvar = Live_GetInviteDvar()) {
        // Text that is empty or does not start with a number parses as 0, which counts as no
        // invite.
        const uint64_t invite = std::strtoull(Dvar_GetValueString(inviteDvar), nullptr, 10);
        if (invite) {
            // The largest 64-bit value has 20 decimal digits, so 32 bytes are enough.
            char text[32];
            I_snprintf(text, sizeof(text), "%" PRIu64, invite);
            GamerProfile_SetString(PROFILE_INVITE_XUID_DECIMAL, 0, text);
            Dvar_SetFromString(inviteDvar, "0");
            Live_SetInvitePending(true);
            return;
        }
    }
    if (std::strtoull(GamerProfile_GetString(PROFILE_INVITE_XUID_DECIMAL, 0), nullptr, 10))
        Live_SetInvitePending(true);
}

// The numeric arguments are the default, the minimum and the maximum. For scr_rankXpCap the
// default equals the largest 32-bit signed value, which is also its upper bound.
static void Com_RegisterScoreDvars()
{
    Dvar_RegisterFloat("scr_xpscale", 1.0f, 0.0f, 10000.0f, DVAR_CONFIG, "");
    Dvar_RegisterFloat("ui_xpscale", 1.0f, 0.0f, 3.0f, DVAR_CONFIG, "Used by pc clients to show scr_xpscale in the UI");
    Dvar_RegisterFloat("scr_gunxpscale", 1.0f, 0.0f, 3.0f, DVAR_CONFIG, "");
    Dvar_RegisterInt("scr_rankXpCap", 2147483647, 0, 2147483647, DVAR_CONFIG, "");
    Dvar_RegisterFloat("scr_vrnpointsxpscale", 0.1f, 0.0f, 1.0f, DVAR_NOFLAG, "");
    Dvar_RegisterFloat("scr_vrnpointsmatchscale", 0.1f, 0.0f, 1.0f, DVAR_NOFLAG, "");
    Dvar_RegisterFloat("scr_vrnpointsperchallenge", 0.1f, 0.0f, 1.0f, DVAR_NOFLAG, "");
    Dvar_RegisterInt("scr_scorestreaks", 1, 0, 1, DVAR_CONFIG, "");
    Dvar_RegisterInt("scr_scorestreaks_maxstacking", 1, 1, 64, DVAR_CONFIG, "");
    Dvar_RegisterFloat("scr_rampagebonusscale", 0.75f, 0.0f, 10.0f, DVAR_CONFIG, "");
    Dvar_RegisterBool("scr_disableChallenges", false, DVAR_CONFIG, "");
    Dvar_RegisterBool("scr_disableStatTracking", false, DVAR_CONFIG, "");
    Dvar_RegisterBool("scr_disableSetDStat", false, DVAR_CONFIG, "");
}

static void Com_RegisterStartupCommands()
{
    // "ntpsync" runs on the server's side; the console's entry hands it over.
    NTP_RegisterDvars();
    Cmd_AddCommand("ntpsync", Cbuf_AddServerText_f, &NTP_Sync_f_VAR);
    Cmd_AddServerCommand("ntpsync", NTP_Sync_f, &NTP_Sync_f_SERVER_VAR);
    Cmd_AddCommand("quit", Com_Quit_f, &Com_Quit_f_VAR);
    Cmd_AddCommand("writeconfig", Com_WriteConfig_f, &Com_WriteConfig_f_VAR);
    Cmd_AddCommand("writekeyconfig", Com_WriteKeyConfig_f, &Com_WriteKeyConfig_f_VAR);
    Cmd_AddCommand("writedefaults", Com_WriteDefaults_f, &Com_WriteDefaults_f_VAR);
    Cmd_AddCommand("loadcommonff", Com_LoadCommonFastFile, &Com_LoadCommonFastFile_VAR);
    Cmd_AddCommand("checkforinvites", Com_CheckForInvites_f, &Com_CheckForInvites_f_VAR);
}

static void Com_RegisterVersionDvars()
{
    const dvar_t *version = Dvar_RegisterString("version", "", DVAR_READ_ONLY, "Game version");
    Dvar_SetString(version, va("%s %s build %s %s", Com_GetProductName(), Com_GetBuildName(), Com_GetVersionString(),
                               BUILD_PLATFORM));
    Dvar_RegisterString("shortversion", "1", DVAR_READ_ONLY | DVAR_SERVERINFO, "Short game version");
}

// The low 32 bits of the high-resolution counter, as the network channel's seed.
static int PerformanceCounterLow()
{
    return static_cast<int>(static_cast<uint32_t>(Sys_GetPerformanceCounter()));
}

// Both branches keep the order of Com_ExecStartupConfigs; the console-client branch adds a file
// named after the client platform, for example "dedicated_abc.cfg" for a parameter of "abc".
static void Com_ExecPlatformStartupConfigs()
{
    if (Com_IsConsoleClientPlatform()) {
        char configName[64];
        I_snprintf(configName, sizeof(configName), "dedicated_%s.cfg",
                   Sys_GetIdentityParam(IDENTITY_PARAM_CLIENTPLATFORM));
        Com_ExecStartupConfigs(0, configName);
        return;
    }
    const int controllerIndex = Com_ControllerFor(0);
    Cbuf_AddText(0, "exec default_dedicated.cfg\n");
    Cbuf_Execute(0, controllerIndex);
    ExecDevConfigMarked(0, controllerIndex);
    if (Com_SafeMode())
        Cbuf_AddText(0, "exec safemode_mp.cfg\n");
    Cbuf_Execute(0, controllerIndex);
}

// The order of the steps matters: the command buffer and the command system come up before the
// first set lines are applied, the file system before the configuration files are run, and the
// local clients before a controller is looked up. Errors are expected to reach the recovery point
// that Com_InitWithRecovery puts around this call.
void Com_Init(char *commandLine)
{
    SV_SetSnapshotArchiveSizes(SNAPSHOT_ARCHIVE_BUFFER_SIZE, SNAPSHOT_ARCHIVE_WRAP_SIZE);
    Com_Pump();

    Com_Printf(CON_CHANNEL_SYSTEM, "%s %s build %s %s\n", Com_GetVersionString(), Com_GetBuildName(), BUILD_PLATFORM,
               BUILD_DATE);

    Com_ParseCommandLine(commandLine);
    // Comes before the first pass over the lines, so no consumer gets to tokenize an identity
    // word.
    Com_RemoveIdentityArguments();

    CL_RegisterDvars();
    Endian_Init();
    Cbuf_Init();
    Cmd_Init();
    GamerProfile_RegisterCommands();

    // First of three passes. It runs ahead of Com_InitDvars and the subsystems below, so the
    // command line's values are already set when those start.
    Com_StartupVariable(nullptr);
    Com_InitDvars();
    Com_Pump();

    Blackbox_RegisterCommands();
    Com_InitBuildVariantTelemetry();
    IK_Init();
    SND_InitGlobals();

    // Read once and kept, so that the "$init" allocation opened here and its closing call near the
    // end are either both made or both left out.
    const bool useFastFile = IsFastFileLoad();
    int initStartTime = 0;
    if (useFastFile) {
        DB_SetInitPending(true);
        initStartTime = Sys_Milliseconds();
        PMem_BeginAlloc("$init", PHYS_ALLOC_HIGH, TRACK_FASTFILE);
    }
    Com_Pump();

    Stream_Init();
    Com_DevHost_Init();
    R_RegisterDvars();

    if (useFastFile) {
        DB_InitFastFileNames();
        DB_InitReadEvents();
        // The database thread must be started before a zone is requested below.
        DB_InitThread();
        // The zone is loaded only if it is not there yet, and the sync call waits for it before
        // start-up goes on.
        if (!DB_IsZoneTypeLoaded(DB_ZONE_CODE_PRE_GFX)) {
            const XZoneInfo codeZone = {DB_GetCodePreGfxZoneName(), DB_ZONE_CODE_PRE_GFX, 0};
            DB_LoadXAssets(&codeZone, 1, false);
            DB_SyncXAssets();
        }
    }
    Com_Pump();

    Key_Init();
    CL_RegisterGamepadCommands();
    CL_ResetInputTable();
    FS_InitFilesystem(1);
    Com_Pump();

    Com_LocalClients_Init();
    Com_LocalClient_SetControllerIndex(0, 0);

    Com_ExecPlatformStartupConfigs();
    Com_Pump();

    // Runs whatever is still queued before the command line is applied again, so that late
    // configuration text cannot override it.
    const int bufferClient = Com_LocalClients_GetPrimaryOrFirst();
    Cbuf_Execute(bufferClient, Com_ControllerFor(bufferClient));

    // Second pass: the configuration files may have changed the same dvars, and the command line
    // has to win.
    Com_StartupVariable(nullptr);

    if (!useFastFile)
        SEH_UpdateLanguageInfo();

    CL_InitDedicatedRenderer();
    Com_Pump();

    Com_InitHunkMemory();
    Hunk_InitDebugMemory();
    Com_Pump();

    // Latched values set during start-up take effect now.
    if (dvar_modifiedFlags & DVAR_LATCHED)
        Com_InitDvars();

    CL_Init();
    Com_LocalClients_SetPrimary(0, true);
    Com_LocalClient_SetBeingUsed(0, true);
    CL_SetSplitscreenActive(0, true);
    Com_Pump();

    Sys_InitWorkerThreads();
    Com_Pump();

    DDL_Init();
    LiveStats_Init();
    LiveStorage_ReadOnlineData();
    Com_GametypeSettings_Init();
    Com_Pump();

    // Values set so far come from start-up itself. Clearing the bit means that from here on it
    // reports only later changes to archived dvars.
    dvar_modifiedFlags &= ~DVAR_ARCHIVE;
    Com_SetTimeScale(1.0f);
    Live_RegisterFeatureDvars();

    // The choice is made once, so the zombies mode must already be set by the configuration files
    // or the command line.
    Cbuf_AddText(0, Com_SessionMode_IsZombiesGame() ? "exec default_zm_gamesettings.cfg\n"
                                                    : "exec default_mp_gamesettings.cfg\n");
    Cbuf_Execute(0, Com_ControllerFor(0));
    Com_Pump();

    Com_RegisterScoreDvars();
    Com_ProfileMapLoad_Init();

    if (Dvar_GetIntByName("developer", 0))
        Com_RegisterErrorCommands();
    Com_RegisterStartupCommands();
    Com_RegisterVersionDvars();
    Com_Pump();

    Sys_Init();
    Netchan_Init(PerformanceCounterLow());

    Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    Scr_Init(0);
    // Read again at this point, after the game settings file has run, and then applied equally to
    // script instances 0 and 1.
    const bool developerOn = Dvar_GetIntByName("developer", 0) != 0;
    const bool developerScript = Dvar_IsOnByName("developer_script", false);
    Scr_Settings(0, developerOn, developerScript, false);
    Scr_Settings(1, developerOn, developerScript, false);

    XAnim_Init();
    XAnim_InitStrings();
    SV_RegisterServerDvars();
    NET_Init();
    Com_Pump();
    RMsg_Init();
    Com_Pump();

    Com_InitFrameTiming();

    // Third pass, for dvars that the steps since the second one have registered or changed.
    Com_StartupVariable(nullptr);
    Com_Pump();

    Sys_PumpEvents();

    if (!G_IsConnectingPaths())
        Live_CreateMatchmakingObjects();
    Playlist_Init();
    // Closed by R_EndRemoteScreenUpdate below, so the start of the server thread and the demo
    // set-up fall inside the update.
    R_BeginRemoteScreenUpdate();
    SV_StartServerThread();
    Demo_InitFileHandler();
    Demo_ClearAbortState();
    Demo_Reset();
    Com_Pump();

    // Must mirror the opening block: same name and same allocation end, and the pending flag is
    // cleared only after the allocation is closed.
    if (useFastFile) {
        PMem_EndAlloc("$init", PHYS_ALLOC_HIGH);
        DB_SetInitPending(false);
        Com_Printf(CON_CHANNEL_SYSTEM, "end $init %d ms\n", Sys_Milliseconds() - initStartTime);
    }
    Com_Pump();

    R_EndRemoteScreenUpdate();

    com_fullyInitialized = true;
    Com_Printf(CON_CHANNEL_SYSTEM, "--- Common Initialization Complete ---\n");

    // The log keeps the values the server started with.
    Dvar_DumpToChannel(CON_CHANNEL_LOGFILEONLY, nullptr);

    Com_InitBuildVariantSystems();
}

void Com_InitWithRecovery(char *commandLine)
{
    // A false result means an error was raised inside Com_Init. Nothing after it could run on a
    // half-started engine, so the process stops here.
    if (!Com_RunWithRecovery([commandLine] { Com_Init(commandLine); }))
        Sys_Error("Error during initialization:\n%s\n", Com_GetErrorMessage());

    // An error in a start-up command is handled like a frame error; start-up goes on.
    Com_RunWithRecovery([] { Com_AddStartupCommands(); });

    // A start-up command may already have started a map. The UI zones are loaded only when mapname
    // is missing or empty.
    const dvar_t *mapname = Dvar_FindByName("mapname");
    if (!mapname || !Dvar_GetValueString(mapname)[0])
        DB_LoadUIZones(false);

    Com_Pump();

    // Held across both the test and the cleanup, so that the two act on the same error state.
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    if (Com_ErrorIsPending())
        Com_ErrorCleanup();
    Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);

    if (!Dvar_IsOnByName("sv_running", false))
        Com_Pump();

    UI_LoadGameInfoTables();
}
