/*
 * Starts the server process and runs its frame loop. The command line is used in two ways: several
 * start-up steps search the full text for their own words, while a copy that holds only whole
 * console lines goes to the common start-up to be run. The order in WinMain matters: crash
 * handling comes first, the parser before the identity, and the settings before the steps that
 * look them up. Afterwards the main thread runs frames until it sees a quit request between two of
 * them.
 */
#include "win32/win_main.h"

#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "game/g_dvars.h"
#include "gfx_d3d/r_init.h"
#include "live/live_base.h"
#include "live/live_steam.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/netadr.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_startup.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/zk_support.h"
#include "universal/memtrack.h"
#include "universal/physicalmemory.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "universal/taskmanager2.h"
#include "win32/win_console.h"
#include "win32/win_cpuinfo.h"
#include "win32/win_critsect.h"
#include "win32/win_identity.h"
#include "win32/win_localize.h"
#include "win32/win_net.h"
#include "win32/win_minidump.h"
#include "win32/win_minidump_local.h"
#include "win32/win_threads.h"
#include "zk/zk_system.h"

char sys_cmdline[SYS_CMDLINE_SIZE];
bool sys_noSound;

enum : int {
    LIVE_ENV_WORD_SIZE = 32,
    EXE_PATH_SIZE = 1024,
};

static cmd_function_t NET_Restart_f_VAR;
// Lock-free, so the signal handler may touch it.
static std::atomic<int> s_quitSignalCount{0};

void Sys_SetCrashDumpMode(const char *commandLine)
{
    bool askUser = false;
    if (Sys_ChooseCrashHandler(commandLine, &askUser) == SYS_CRASH_HANDLER_MINIDUMP)
        Sys_InstallMinidumpHandler(askUser);
    else
        Sys_InstallReportingExceptionFilter();
}

// The executable's file name without folder and extension.
static void Sys_GetExecutableBaseName(char *out, int size)
{
    out[0] = 0;
    char path[EXE_PATH_SIZE];
    // readlink writes no terminator, so one byte is held back for it. On failure out stays empty,
    // and the caller's name test simply does not match.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return;
    path[length] = 0;
    const char *name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    I_strlcpy(out, name, size);
    // Only the last dot counts: "q7zm.exe" gives "q7zm", "a.b.c" gives "a.b".
    if (char *dot = std::strrchr(out, '.'))
        *dot = 0;
}

bool Sys_IsZombiesExecutable(const char *commandLine)
{
    char baseName[EXE_PATH_SIZE];
    Sys_GetExecutableBaseName(baseName, sizeof(baseName));
    // The name must match in full and in case, while "+zm" is a plain substring search, so "+zm_x"
    // counts as well.
    return !std::strcmp(baseName, "q7zm") || I_stristr(commandLine, "+zm");
}

void Sys_ApplyLiveEnvArgument(const char *commandLine)
{
    const char *found = I_stristr(commandLine, "live_env");
    if (!found)
        return;
    const char *p = found;
    // Skips the rest of the word that holds the match, then the blanks: for "+set live_env 2 +map
    // x" p ends on the "2", and word becomes "2".
    while (*p && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
    char word[LIVE_ENV_WORD_SIZE];
    int length = 0;
    while (p[length] && p[length] != ' ' && length < LIVE_ENV_WORD_SIZE - 1) {
        word[length] = p[length];
        ++length;
    }
    word[length] = 0;
    // Without a word there is no environment to choose.
    if (!length)
        return;
    const int value = std::atoi(word);
    if (value < 0 || value > 2)
        return;
    Dvar_SetStringOrCreate(Dvar_FindByName("live_env"), "live_env", word);
}

bool Sys_ComputeNoSound(const char *commandLine)
{
    // No remote-desktop session exists on this platform.
    return G_IsConnectingPaths() || I_stristr(commandLine, "nosnd");
}

void Sys_InitSystemInfo()
{
    sysInfo.logicalCpuCount = Sys_GetCpuCount();
    // Milliseconds per tick times 1000000 is nanoseconds per tick, and its inverse is ticks per
    // nanosecond, or GHz: a tick of 0.0000005 ms gives 1 / 0.5 = 2 GHz.
    sysInfo.cpuGHz = 1.0 / (Sys_GetMsecPerRawTimerTick() * 1000000.0);
    sysInfo.sysMB = Sys_GetSystemMemoryMB();
    Sys_GetVideoCardDescription(sizeof(sysInfo.gpuDescription), sysInfo.gpuDescription);
    Sys_GetCpuVendorAndName(sysInfo.cpuVendor, sysInfo.cpuName);
    Sys_ConfigureCpu(&sysInfo);
}

static void NET_Restart_f()
{
    NET_Config(true);
}

// Prints the sysInfo record, so Sys_InitSystemInfo has to run before this.
void Sys_Init()
{
    // The scheduler's timer needs no period request on this platform.
    Cmd_AddCommand("net_restart", NET_Restart_f, &NET_Restart_f_VAR);

    utsname os;
    if (uname(&os) != 0)
        Sys_Error("Couldn't get OS info");

    Com_Printf(CON_CHANNEL_SYSTEM, "CPU vendor is \"%s\"\n", sysInfo.cpuVendor);
    Com_Printf(CON_CHANNEL_SYSTEM, "CPU name is \"%s\"\n", sysInfo.cpuName);
    Com_Printf(CON_CHANNEL_SYSTEM, "%i logical CPU%s reported\n", sysInfo.logicalCpuCount,
               sysInfo.logicalCpuCount == 1 ? "" : "s");
    Com_Printf(CON_CHANNEL_SYSTEM, "%i physical CPU%s detected\n", sysInfo.physicalCpuCount,
               sysInfo.physicalCpuCount == 1 ? "" : "s");
    Com_Printf(CON_CHANNEL_SYSTEM, "Measured CPU speed is %.2lf GHz\n", sysInfo.cpuGHz);
    Com_Printf(CON_CHANNEL_SYSTEM, "Total CPU performance is estimated as %.2lf GHz\n", sysInfo.configureGHz);
    Com_Printf(CON_CHANNEL_SYSTEM, "System memory is %i MB (capped at 1 GB)\n", sysInfo.sysMB);
    Com_Printf(CON_CHANNEL_SYSTEM, "Video card is \"%s\"\n", sysInfo.gpuDescription);
    Com_Printf(CON_CHANNEL_SYSTEM, "\n");
}

// Only the request is made here; the main thread's event loop runs the ordered quit.
static void Sys_QuitSignal(int signalNumber)
{
    // fetch_add returns the old count, so exactly one signal sees 0 and makes the request. Both
    // signals share the count: a SIGTERM after a SIGINT is the second and ends the process, even
    // if the main thread no longer reacts.
    if (s_quitSignalCount.fetch_add(1) == 0) {
        // The request wakes the main thread with a write: the interrupted code keeps its errno.
        const int savedErrno = errno;
        Sys_RequestQuit();
        errno = savedErrno;
        return;
    }
    // A signal is blocked while its own handler runs, so the raised one waits until this returns
    // and then meets the default action.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void Sys_InstallQuitSignals()
{
    // The handler's wake must not be the descriptor's first use.
    Sys_MainWakeFd();
    struct sigaction action = {};
    action.sa_handler = Sys_QuitSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls that support it resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Keeps the command line in sys_cmdline. A longer one is cut before the console line ('+' or line
// break) that would pass the end, so no console line runs cut; gives that line's position in the
// command line, or -1 when the whole line fits.
static int Sys_KeepCommandLine(const char *commandLine)
{
    const size_t length = std::strlen(commandLine);
    if (length < sizeof(sys_cmdline)) {
        I_strlcpy(sys_cmdline, commandLine, sizeof(sys_cmdline));
        return -1;
    }
    // Starts at the terminator's place, since a '+' there still leaves the whole text before it
    // fitting. With a 16-byte buffer, "id:a +map x +set y 1" would be searched back from index 15
    // to the '+' at 12, keeping "id:a +map x " and returning 12. Without any '+' or line break in
    // reach, cut becomes 0 and nothing is kept.
    size_t cut = sizeof(sys_cmdline) - 1;
    while (cut > 0 && commandLine[cut] != '+' && commandLine[cut] != '\n')
        --cut;
    std::memcpy(sys_cmdline, commandLine, cut);
    sys_cmdline[cut] = 0;
    return static_cast<int>(cut);
}

// Names the first console line left out, its secret value masked; the identity words of the
// first line are never shown.
static void Sys_ReportCommandLineCut(const char *commandLine, int cut)
{
    if (cut < 0)
        return;
    const int length = static_cast<int>(std::strlen(commandLine));
    const int limit = static_cast<int>(sizeof(sys_cmdline) - 1);
    if (cut == 0) {
        Com_PrintError(CON_CHANNEL_ERROR, "Command line: %i characters, more than %i: none of it is run\n", length, limit);
        return;
    }
    char first[48];
    // cut stands on the '+' or line break itself, so the name starts one further; at most 47
    // characters are taken.
    I_strlcpy(first, commandLine + cut + 1, sizeof(first));
    char shown[64];
    Dvar_MaskSecretInCommand(first, shown, sizeof(shown));
    Com_PrintError(CON_CHANNEL_ERROR, "Command line: %i characters, more than %i: the commands from \"+%s\" on are not run\n",
                   length, limit, shown);
}

int WinMain(void *instance, void *previousInstance, const char *commandLine, int showCommand)
{
    if (!commandLine)
        commandLine = "";

    Sys_SetCrashDumpMode(commandLine);
    Sys_CreateConsole(instance);
    Sys_ShowConsole();
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    // Cleared before the handlers are installed, so this reset cannot wipe out a request made by a
    // signal.
    sys_quitRequested.store(false);
    Sys_InstallQuitSignals();
    // The identity row is read with this parser, so it is set up first.
    Com_InitParse();
    Sys_InitDedicatedIdentity(commandLine);
    PMem_Init();
    track_init();
    track_static_alloc(sys_cmdline, sizeof(sys_cmdline), "sys_cmdline", TRACK_MISC);

    const bool zombies = Sys_IsZombiesExecutable(commandLine);
    R_SetZombiesRendering(true);
    R_SetZombiesSession(zombies);
    Win_InitLocalization(zombies);

    sys_noSound = Sys_ComputeNoSound(commandLine);

    if (previousInstance) {
        Win_ShutdownLocalization();
        track_CheckLeaks(TRACK_MODULE_EXE);
        return 0;
    }

    SL_Init();
    Dvar_Init();
    Sys_RegisterMinidumpDvars();
    // The CPU speed is worked out from the length of a timer tick, so the timer comes before the
    // system information.
    Sys_InitTimer();
    Sys_InitSystemInfo();
    // Fills sys_cmdline for Com_InitWithRecovery below. The identity, zombies, sound and live_env
    // steps read commandLine instead, so a cut does not affect them.
    const int commandLineCut = Sys_KeepCommandLine(commandLine);
    Sys_Milliseconds();

    zkPrint("Hello from the wonderful world of ZK\n");
    ZK_InitSupport(ZK_HUNK_SIZE);
    Con_InitChannels();
    Sys_ReportCommandLineCut(commandLine, commandLineCut);
    TaskManager2_Init();

    if (zombies) {
        Com_Printf(CON_CHANNEL_SYSTEM, "----> Zombie Session Mode Set! <----\n");
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    }
    // Needs Dvar_Init, because it looks up and sets a setting.
    Sys_ApplyLiveEnvArgument(commandLine);

    LiveSteam_Init();
    Live_Base_Init();
    Live_Base_StartLogin();
    Live_Base_Pump();

    ASSERT(Sys_IsMainThread());
    Com_InitWithRecovery(sys_cmdline);
    Live_Base_Pump();
    // The configuration has set whether dumps are uploaded.
    Sys_PrepareMinidumpUpload();

    char cwd[SYS_WORKING_DIRECTORY_SIZE];
    if (!getcwd(cwd, sizeof(cwd)))
        cwd[0] = 0;
    Com_Printf(CON_CHANNEL_SYSTEM, "Working directory: %s\n", cwd);

    const dvar_t *smokeTest = Dvar_FindByName("com_script_debugger_smoke_test");
    if (smokeTest && Dvar_GetBool(smokeTest)) {
        // _Exit runs no exit handlers or static destructors and need not flush stdio, so buffered
        // output is written out first.
        std::fflush(nullptr);
        std::_Exit(SCRIPT_DEBUGGER_SMOKE_TEST_EXIT);
    }

    // Each frame sleeps once, in the frame's own wait for its start (on the sockets and console).
    for (;;) {
        // The only break out of the loop, tested before each frame, so a request made during
        // start-up is seen before the first one. Sys_Error then ends the process with the stored
        // text, or with the fixed one if none is stored.
        if (sys_quitRequested.load() && Sys_IsMainThread())
            break;
        Com_RunFrameWithRecovery();
    }
    Sys_Error("%s", sys_errorQuitText[0] ? sys_errorQuitText : "Error quit was not requested in the main thread\n");
}
