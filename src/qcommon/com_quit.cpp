// Quitting in order, the switch to the sibling executable of another mode, and the tear-downs
// used between matches and after errors.
#include "qcommon/com_quit.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <unistd.h>

#include "EffectsCore/fx_load.h"
#include "client/cl_console.h"
#include "client/cl_keys.h"
#include "client/cl_local_memory.h"
#include "client/cl_main.h"
#include "client/client.h"
#include "database/db_file_load.h"
#include "database/db_registry.h"
#include "client/cl_commands.h"
#include "client/cl_debug.h"
#include "client/cl_hunk_users.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_zones.h"
#include "demo/demo.h"
#include "game/g_main.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_ui3d.h"
#include "live/live_players.h"
#include "live/live_fileshare.h"
#include "live/live_steam.h"
#include "live/live_session.h"
#include "qcommon/cm_load.h"
#include "qcommon/cmd.h"
#include "qcommon/com_config.h"
#include "qcommon/com_devhost.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_graph_float.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_dobj.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/files.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "sound/snd_queue.h"
#include "ui/ui_active.h"
#include "ui/ui_menu_data.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/blackbox.h"
#include "universal/com_stream.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_console.h"
#include "win32/win_critsect.h"
#include "win32/win_debugsocket.h"
#include "win32/win_dm.h"
#include "win32/win_events.h"
#include "win32/win_localize.h"
#include "win32/win_input.h"
#include "win32/win_voice.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

extern char **environ;

bool com_quitting;

static char sys_pendingProcess[SYS_PENDING_PROCESS_SIZE];
static char sys_siblingExeName[SYS_SIBLING_EXE_NAME_SIZE];

enum : int {
    SYS_PATH_SIZE = 260,
    // Zone flags unloaded by the common restart and by the UI zone reset.
    ZONE_FLAGS_LEVEL = 0x1000000,
    ZONE_FLAGS_UI = 0x1e000000,
};

static void Com_UnloadZonesWithFlags(int freeFlags)
{
    XZoneInfo zone = {nullptr, 0, freeFlags};
    DB_LoadXAssets(&zone, 1, false);
}

// Quitting

// The voice records whose remote talkers are cleared at quit.
enum : int {
    QUIT_VOICE_RECORD_COUNT = 3,
};

static void Com_ShutdownSubsystems()
{
    Hunk_ClearTempMemory();
    Hunk_ClearTempMemoryHigh();
    Sys_DestroyStartupWindow();
    for (int record = 0; record < QUIT_VOICE_RECORD_COUNT; ++record)
        Voice_ClearRemoteTalkers(record);
    CL_Disconnect(0, true);
    CL_LocalClient_ClearFlags(0, LCF_RUNNING);
    CL_EndHunkUsers();
    CL_ShutdownDebugData();
    CL_FreeConsoleBuffers();
    CL_ShutdownRef();
    Voice_Shutdown();
    Stream_Shutdown();
    SND_Shutdown();
    CL_RemoveInputCommands();
    CL_RemoveProfileCommands();
    CL_RemoveCommands();
    Live_ResetFileShare();
    SV_Shutdown("EXE_SERVERQUIT");
    Live_EndSessions();
    CL_ShutdownRenderer();
    // The string list reports what is still interned when it shuts down; the dvar store keeps
    // its texts until Sys_Quit, and no secret may be among the texts reported.
    Dvar_WipeSecretValues();
    SL_Shutdown();
    Com_ShutdownDObj();
    XAnim_Shutdown();
    DObj_ShutdownStrings();
    CM_ResetQuiet();
    CM_Unload();
    Live_FreeFileShareMemory();
    // Loose-file effects live on the hunk.
    FX_ClearLooseFileTable();
    Hunk_Clear();
    Com_ReleaseClientGameUi();
    // The loose string tables' pooled cell texts, the tables gone with the hunk.
    UI_FreeStringPool();
    if (IsFastFileLoad())
        DB_UnloadAllZones();
    DB_ShutdownReadEvents();
    Scr_Shutdown(0);
    Scr_Shutdown(1);
    Sys_FlushRemoteDebugQueue();
    WinDmShutdownServer();
    Sys_ShutdownRemoteDebugSocket();
    Com_DevHost_Shutdown();
    GraphFloat_Shutdown();
    Hunk_ShutdownDebugMemory();
    CL_FreePerLocalClientMemory();
    Com_CloseLogFile();
    FS_Shutdown();
}

void Com_Quit_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "quitting...\n");
    DB_SyncXAssets();
    R_FlushRemoteScreenUpdates();
    R_SyncRenderThread();
    if (sv_running && Dvar_GetBool(sv_running)) {
        SV_WaitServer();
        SV_AllowPackets(false);
    }
    SV_StopServerThread();
    // The error lock is kept to the end: no error clean-up can run once quitting has begun.
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    com_quitting = true;
    G_ReleaseLevelString();
    // With an error pending the subsystems may be half torn down already: only the exit follows.
    if (!com_errorEntered) {
        Com_WriteConfiguration();
        Com_ShutdownSubsystems();
    }
    Sys_Quit();
}

void Sys_Quit()
{
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    Sys_StartPendingProcess();
    IN_DeactivateMouse();
    Key_Shutdown();
    Sys_DestroyConsole();
    Win_ShutdownLocalization();
    Assert_UpdateQuitOnError();
    Dvar_Shutdown();
    Cmd_Shutdown();
    Sys_FreeEvents();
    SL_ShutdownSystem();
    if (!com_errorEntered)
        track_CheckLeaks(TRACK_MODULE_EXE);
    Con_ShutdownChannels();
    LiveSteam_Shutdown();
    std::fflush(nullptr);
    // Static destructors do not run: other engine threads may still read what they would free.
    std::_Exit(0);
}

// Tear-downs between matches

void Com_ShutdownServerAndGame(const char *reason)
{
    SV_Shutdown(reason);
    Dvar_ResetDvarsWithFlags(DVAR_SERVER_RESET, DVAR_SOURCE_INTERNAL);
    Dvar_ResetDvarsWithFlags(DVAR_GAME_INFO, DVAR_SOURCE_INTERNAL);
    Com_Restart();
    Com_ResetUiZones();
    CL_FreePerLocalClientMemory();
}

void Com_ResetClientSideSystems()
{
    CL_FlushGumps();
    Demo_FreePlaybackMemory();
    Com_ReleaseClientGameUi();
    R_UI3D_Shutdown();
    Blackbox_ResetAllHighWater();
}

void Com_Restart()
{
    Com_SetTimeScale(1.0f);
    for (int controller = 0; controller < MAX_GPAD_COUNT; ++controller)
        Blackbox_Send(controller, true, false);
    CL_ShutdownRef();
    SV_ResetMapState();
    Com_ShutdownDObj();
    XAnim_Shutdown();
    DObj_ShutdownStrings();
    Com_ResetClientSideSystems();
    // Debug geometry of the old level is not drawn in the next one.
    CL_ShutdownDebugData();
    const bool useFastFile = IsFastFileLoad();
    if (useFastFile)
        Com_UnloadZonesWithFlags(ZONE_FLAGS_LEVEL);
    CM_ResetQuiet();
    CM_Unload();
    FX_ClearLooseFileTable();
    Hunk_Clear();
    if (g_ScriptDebugHunk)
        Hunk_UserReset(g_ScriptDebugHunk);
    CL_FreeConsoleBuffers();
    if (useFastFile)
        DB_SyncAssetLists();
    const bool developerOn = developer && Dvar_GetInt(developer) != 0;
    const bool developerScript = developer_script && Dvar_GetBool(developer_script);
    Scr_Settings(0, developerOn, developerScript, false);
    Scr_Settings(1, developerOn, developerScript, false);
    XAnim_Init();
    XAnim_InitStrings();
    Com_InitDObj();
    Com_ResetTimeScale();
    Com_SetTimeScale(1.0f);
}

void Com_ResetUiZones()
{
    Live_ResetFileShare();
    UI_CloseAllMenus(0);
    if (IsFastFileLoad()) {
        DB_SyncAssetLists();
        Com_UnloadZonesWithFlags(ZONE_FLAGS_UI);
    }
    R_UI3D_Shutdown();
}

// The sibling executable

const char *Sys_BuildSiblingExeName(const char *mode)
{
    char path[SYS_PATH_SIZE];
    const ssize_t pathLength = readlink("/proc/self/exe", path, sizeof(path) - 1);
    path[pathLength > 0 ? pathLength : 0] = 0;
    return Sys_BuildSiblingExeNameFromPath(path, mode);
}

const char *Sys_BuildSiblingExeNameFromPath(const char *path, const char *mode)
{
    ASSERT(mode);
    ASSERT((mode[0] && mode[1] && !mode[2]));
    const bool zm = mode[0] == 'z' && mode[1] == 'm';
    ASSERT((( tolower( mode[0] ) == 's' && tolower( mode[1] ) == 'p' ) || ( tolower( mode[0] ) == 'm' && tolower( mode[1] ) == 'p' ) || ( zm )));

    const char *slash = std::strrchr(path, '/');
    const char *fileName = slash ? slash + 1 : path;
    char baseName[SYS_PATH_SIZE];
    I_strlcpy(baseName, fileName, sizeof(baseName));
    const char *extension = "";
    if (char *dot = std::strrchr(baseName, '.')) {
        extension = fileName + (dot - baseName);
        *dot = 0;
    }
    const char *underscore = std::strrchr(baseName, '_');
    const int len = underscore ? static_cast<int>(underscore - baseName) : static_cast<int>(std::strlen(baseName));
    ASSERT((2 < len));

    // The mode letters are the two characters before the underscore (or the end).
    char prefix[SYS_SIBLING_EXE_NAME_SIZE];
    int keep = len - 2;
    if (keep < 0)
        keep = 0;
    if (keep > SYS_SIBLING_EXE_NAME_SIZE - 1)
        keep = SYS_SIBLING_EXE_NAME_SIZE - 1;
    std::memcpy(prefix, baseName, keep);
    prefix[keep] = 0;
    I_snprintf(sys_siblingExeName, sizeof(sys_siblingExeName), "%s%s%s%s", prefix, zm ? "mp" : mode,
               underscore ? underscore : "", extension);
    return sys_siblingExeName;
}

void Sys_QueueProcessAndQuit(const char *exeName, const char *arguments)
{
    char directory[SYS_PATH_SIZE];
    if (!getcwd(directory, sizeof(directory)))
        directory[0] = 0;
    if (arguments)
        I_snprintf(sys_pendingProcess, sizeof(sys_pendingProcess), "\"%s/%s\" %s", directory, exeName, arguments);
    else
        I_snprintf(sys_pendingProcess, sizeof(sys_pendingProcess), "\"%s/%s\"", directory, exeName);
    Cbuf_AddText(Com_LocalClients_GetPrimaryOrFirst(), "quit\n");
}

const char *Sys_GetPendingProcess()
{
    return sys_pendingProcess;
}

enum : int {
    PENDING_MAX_ARGS = 64,
};

// Splits the pending command line into the program and its arguments: the program is quoted,
// the arguments are separated by blanks. No shell reads the line.
static int Sys_SplitPendingProcess(char *line, char **argv, int maxArgs)
{
    int argc = 0;
    char *p = line;
    while (*p && argc < maxArgs - 1) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        if (*p == '"') {
            argv[argc++] = ++p;
            while (*p && *p != '"')
                ++p;
        } else {
            argv[argc++] = p;
            while (*p && *p != ' ')
                ++p;
        }
        if (*p)
            *p++ = 0;
    }
    argv[argc] = nullptr;
    return argc;
}

void Sys_StartPendingProcess()
{
    if (!sys_pendingProcess[0])
        return;
    char line[SYS_PENDING_PROCESS_SIZE];
    I_strlcpy(line, sys_pendingProcess, sizeof(line));
    char *argv[PENDING_MAX_ARGS];
    if (Sys_SplitPendingProcess(line, argv, PENDING_MAX_ARGS) == 0)
        return;
    pid_t pid;
    const int error = posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ);
    if (error == 0)
        return;
    char text[sizeof(sys_pendingProcess) + 512];
    I_snprintf(text, sizeof(text), "\x15%s '%s'\n%s(0x%08x)\n", Win_LocalizeText("EXE_COULDNT_START_PROCESS"),
               sys_pendingProcess, std::strerror(error), static_cast<unsigned>(error));
    // Once quitting has begun the subsystems are shut down and no error clean-up may run over
    // them: the failure ends the process here.
    if (com_quitting)
        Sys_Error("%s", text);
    Com_Error(ERR_FATAL, "%s", text);
}
