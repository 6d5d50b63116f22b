/*
 * Turns an engine error into either a drop back to a usable state or the end of the process.
 * Com_Error formats the text, records the code and throws; Com_ErrorCleanup must then run to reset
 * the engine and shut the server and game down. com_errorEntered links the two: it stays set from
 * the throw to the end of the clean-up, and a second Com_Error in that span goes to Sys_Error.
 * Sys_Error exits on the main thread, while other threads hand it their text and sleep until
 * Sys_CheckErrorQuit picks it up.
 */
#include "qcommon/com_error.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EffectsCore/fx_load.h"
#include "bgame/bg_state.h"
#include "client/cl_console.h"
#include "client/cl_debug.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_debuginfo.h"
#include "demo/demo.h"
#include "game/g_dvars.h"
#include "gfx_d3d/r_rendercmds.h"
#include "live/live_steam.h"
#include "live/live_base.h"
#include "live/live_eventlog.h"
#include "client_mp/party_client.h"
#include "client_mp/party_data.h"
#include "live/live_session.h"
#include "qcommon/cmd.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/com_quit.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_startup.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "qcommon/live_alloc.h"
#include "qcommon/net_oob.h"
#include "server/sv_main.h"
#include "server/sv_query.h"
#include "stringed/stringed_hooks.h"
#include "client/client.h"
#include "ui/ui_active.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_hunk.h"
#include "universal/com_largelocal.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "universal/taskmanager2.h"
#include "win32/win_critsect.h"
#include "win32/win_debugsocket.h"
#include "win32/win_localize.h"
#include "win32/win_shared.h"
#include "win32/win_threads.h"
#include "win32/win_console.h"

enum : int {
    // Counts the terminator, so longer texts are cut to 4095 characters. The header declares the
    // shared buffers with a literal 4096, which has to change together with this.
    ERROR_MESSAGE_SIZE = 4096,
    STACK_TRACE_SIZE = 8192,
};

char com_errorMessage[ERROR_MESSAGE_SIZE];
// Set under CRITSECT_COM_ERROR. Com_Error clears it itself on the paths that return to the caller;
// after a throw only the end of Com_ErrorCleanup does.
int com_errorEntered;
// Keeps its value after the clean-up, and its zero start equals ERR_FATAL, so it says nothing
// about a current error unless Com_ErrorIsPending is true.
errorCode_t com_errorCode;
static int com_lastErrorTime;
// Counts errors that followed the one before closely; the first error of a chain leaves it at 0.
static int com_errorStormCount;
// Shared by every Com_PrintStack call, so a trace lasts only until the next one is formatted.
static char g_stackTrace[STACK_TRACE_SIZE];

char sys_errorQuitText[ERROR_MESSAGE_SIZE];
std::atomic<bool> sys_quitRequested{false};

// Message keys shown under the notice title instead of the error title. They are compared
// untranslated.
static const char *const s_noticeErrors[] = {
    "EXE_SERVER_DISCONNECTED",
    "EXE_DISCONNECTED",
    "EXE_SERVERISFULL",
    "XBOXLIVE_SIGNEDOUTOFLIVE",
    "XBOXLIVE_CANTJOINSESSION",
    "XBOXLIVE_MPNOTALLOWED",
    "XBOXLIVE_MUSTLOGIN",
    "MENU_RESETCUSTOMCLASSES",
    "MENU_STATS_RESET",
    "MP_BETACLOSED",
    "XBOXLIVE_SIGNINCHANGED",
    "XBOXLIVE_SIGNEDOUT",
    "XBOXLIVE_SIGNEDOUT_SPLITSCREEN",
    "XBOXLIVE_SIGNEDOUTOFLIVE_STORE",
    "XBOXLIVE_NETCONNECTION_STORE",
    "MPUI_PLAYLIST_LOCKED_FOR_LEVEL",
    "XBOXLIVE_NETCONNECTION",
};
// Catches a lost comma in the list: two neighbouring literals would silently join into one key and
// lower the count.
static_assert(ARRAY_COUNT(s_noticeErrors) == 17);

static cmd_function_t Com_Error_f_VAR;
static cmd_function_t Com_Crash_f_VAR;
static cmd_function_t Com_Freeze_f_VAR;
static cmd_function_t Com_Assert_f_VAR;

void TRACK_common()
{
    // The command line's console lines are the process's argument list.
    track_static_alloc(com_consoleLines, sizeof(com_consoleLines), "com_argv", TRACK_MISC);
    track_static_alloc(com_errorMessage, sizeof(com_errorMessage), "com_errorMessage", TRACK_MISC);
    track_static_alloc(s_liveAllocatorMem, sizeof(s_liveAllocatorMem), "s_liveAllocatorMem", TRACK_MISC);
    track_static_alloc(g_stackTrace, sizeof(g_stackTrace), "g_stackTrace", TRACK_DEBUG);
}

// The lookup may find nothing; the name is passed along as well so that the dvar can be created
// then.
static void SetDvarString(const char *name, const char *value)
{
    Dvar_SetStringOrCreate(Dvar_FindByName(name), name, value);
}

// The callback, if there is one, gets a pointer into the static trace buffer and must copy what it
// wants to keep.
void Com_PrintStack(void (*callback)(const char *stack))
{
    Com_Printf(CON_CHANNEL_SYSTEM, "STACKBEGIN -------------------------------------------------------------------\n");
    Assert_FormatCurrentStack(1, g_stackTrace, sizeof(g_stackTrace));
    Com_Printf(CON_CHANNEL_SYSTEM, "%s", g_stackTrace);
    Com_Printf(CON_CHANNEL_SYSTEM, "STACKEND ---------------------------------------------------------------------\n");
    if (callback)
        callback(g_stackTrace);
}

// Matches a whole key, ignoring case. A translated sentence, or a key with other text around it,
// is not a notice.
bool Com_IsNoticeError(const char *text)
{
    for (const char *key : s_noticeErrors) {
        if (!I_stricmp(text, key))
            return true;
    }
    return false;
}

static const char *ErrorTitleFor(const char *text)
{
    return (com_errorCode == ERR_SERVERDISCONNECT || Com_IsNoticeError(text)) ? "MENU_NOTICE" : "MENU_ERROR";
}

// Expects a text that is already translated but a title that is still a key. A title without a
// translation becomes an empty string.
void Com_SetErrorMessageAndTitle(const char *text, const char *titleKey)
{
    const char *title = SEH_TranslateMessage(titleKey, "error message", 1);
    SetDvarString("ui_errorTitle", title ? title : "");
    SetDvarString("ui_errorMessage", text);
    // Callers may pass com_errorMessage itself; copying a buffer onto itself is skipped.
    if (text != com_errorMessage)
        I_strlcpy(com_errorMessage, text, sizeof(com_errorMessage));
}

void Com_SetErrorMessage(const char *text)
{
    // The title is chosen before the translation, because the notice list holds keys and would no
    // longer match the translated text.
    const char *title = ErrorTitleFor(text);
    const char *translated = SEH_TranslateMessage(text, "error message", 1);
    Com_SetErrorMessageAndTitle(translated ? translated : text, title);
}

void Com_ErrorFatalFromMessage()
{
    // The message goes through "%s" so that percent signs in it are not read as format directives.
    Sys_Error("%s", com_errorMessage);
}

bool Com_ErrorIsPending()
{
    return com_errorEntered != 0;
}

errorCode_t Com_GetErrorCode()
{
    return com_errorCode;
}

const char *Com_GetErrorMessage()
{
    return com_errorMessage;
}

// Returns to the caller for ERR_SHOWMENU, and for ERR_SCRIPT or ERR_LOCALIZATION while a remote
// debugger is connected; otherwise it throws or ends the process. Code that raises one of those
// three must therefore cope with getting control back.
void Com_Error(errorCode_t code, const char *format, ...)
{
    Dvar_SetConfigBlockOpen(false);

    // A path-connection run also shows its drops on its own output. They unwind like any other drop
    // (the code that raises one never expects it back) and leave the run up.
    const bool pathRunDrop = G_IsConnectingPaths() && (code == ERR_DROP || code == ERR_SCRIPT_COMPILE);

    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    Assert_ClearStack();
    // Tests the code as the caller gave it; further down ERR_SCRIPT may turn into ERR_DROP and
    // could not be told apart.
    if (!Demo_IsIdle() && code != ERR_SCRIPT)
        Demo_Stop(0);
    if (TaskManager2_IsInCallback()) {
        // The lock is released first because Sys_Error never returns: off the main thread it
        // sleeps forever and would keep the lock with it.
        Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
        Sys_Error("Com_Error called within a task success/failure callback");
    }
    // An earlier error has not been cleaned up yet. The process ends with that earlier text, and
    // the new format and arguments are never expanded.
    if (com_errorEntered) {
        Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
        Sys_Error("%s", com_errorMessage);
    }
    com_errorEntered = 1;

    va_list ap;
    va_start(ap, format);
    std::vsnprintf(com_errorMessage, sizeof(com_errorMessage), format, ap);
    va_end(ap);
    com_errorMessage[sizeof(com_errorMessage) - 1] = 0;
    if (pathRunDrop)
        std::fputs(com_errorMessage, stdout);

    // The sinks get the text before anything else can fail.
    Sys_Print(com_errorMessage);

    // Shows the message in a menu without unwinding, so com_errorCode keeps its former value and
    // the pending flag is cleared right here.
    if (code == ERR_SHOWMENU) {
        if (Dvar_IsOnByName("com_report_syserrors", false)) {
            // Nested inside the error lock. Code that takes these two locks in the opposite order
            // could deadlock with this path.
            Sys_EnterCriticalSection(CRITSECT_NET_THREAD);
            nbRecordEvent(Com_LocalClients_GetPrimaryControllerIndex(), 41, "%s", com_errorMessage);
            Sys_LeaveCriticalSection(CRITSECT_NET_THREAD);
        }
        Com_PrintStack(nullptr);
        Com_SetErrorMessage(com_errorMessage);
        UI_SetActiveMenu(Com_LocalClients_GetPrimaryOrFirst(), 1);
        com_errorEntered = 0;
        Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
        return;
    }

    // From here the codes are narrowed. Script and localization errors become drops unless a
    // debugger is there to look at them, while ERR_SCRIPT_COMPILE becomes a drop even with a
    // debugger connected.
    if (code == ERR_SCRIPT || code == ERR_LOCALIZATION) {
        if (Sys_IsRemoteDebuggerConnected()) {
            com_errorEntered = 0;
            Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
            return;
        }
        code = ERR_DROP;
    } else if (code == ERR_SCRIPT_COMPILE) {
        code = ERR_DROP;
    }
    if (code == ERR_FATAL)
        Sys_DebugBreak();

    // The two disconnect codes pass without a stack trace or an alert.
    if (code == ERR_FATAL || code == ERR_DROP) {
        Com_PrintStack(nullptr);
        Blackbox_Alert("qcommon/common", 2413, code == ERR_DROP ? "err_drop" : "err_fatal", com_errorMessage);
    }

    // After the narrowing this is 0, 1, 3 or 4, the values that the switch in Com_ErrorCleanup
    // tells apart.
    com_errorCode = code;
    // Entered by hand, so the throw below would not release it. The pending flag stays set and
    // still marks the error as open.
    Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);

    Com_Printf(CON_CHANNEL_SYSTEM, "\n====================================================\n");
    Com_Printf(CON_CHANNEL_SYSTEM, "Com_ERROR: %s", com_errorMessage);
    Com_Printf(CON_CHANNEL_SYSTEM, "\n====================================================\n\n");

    // pathRunDrop was worked out from the caller's code. An ERR_SCRIPT raised while paths are
    // connected arrives here as ERR_DROP with pathRunDrop false, so it is still put to
    // G_IsPathConnectErrorFatal; an ERR_SCRIPT_COMPILE is not.
    if (!pathRunDrop && G_IsPathConnectErrorFatal(code)) {
        std::printf("Fatal Error: %s\n", com_errorMessage);
        LiveSteam_Shutdown();
        std::fflush(stdout);
        std::exit(-1);
    }

    TaskManager2_ComErrorCleanup();
    MigrateClient_Reset();
    // Destructors run on the way up, but locks and state set by hand stay as they are. With no
    // Com_RunWithRecovery or other handler on this thread, the throw ends in std::terminate.
    throw ComErrorUnwind{-1};
}

// The lobby's part of the clean-up after a drop (1) or disconnect (4) error.
static void ErrorCleanupLobby(errorCode_t code)
{
    PartyProber_Reset();
    const int controller = Com_GetSignedInController();
    // A negative index means there is no controller to act for: both parties are stopped and the
    // session and game modes reset.
    if (controller < 0) {
        Party_StopParty(&g_lobbyData, false);
        Party_StopParty(&g_partyData, false);
        Com_SessionMode_ResetModes();
        Com_GameMode_ResetModes();
        return;
    }
    if (!Com_SessionMode_IsOnlineGame()) {
        Session_Delete();
        return;
    }
    for (PartyData *party : {&g_lobbyData, &g_partyData}) {
        if (Party_IsInParty(party)) {
            Com_Printf(CON_CHANNEL_SYSTEM, "Com_ErrorCleanup was called, calling Party_Sleep\n");
            Party_Sleep(party);
        }
    }
    // A disconnect leaves the parties asleep; only a drop goes on to leave or stop the lobby.
    if (code != ERR_DROP)
        return;
    bool first;
    bool second;
    Party_GetErrorLeaveFlags(&first, &second);
    // Only first = false with second = true leaves the lobby for this controller. The other three
    // combinations stop it, unless the game is a private online one.
    if (!first && second)
        Party_LeaveForController(&g_lobbyData, controller);
    else if (!Com_SessionMode_IsPrivateOnlineGame())
        Party_StopParty(&g_lobbyData, false);
}

// Runs after the throw has been caught, on the state that the failed code left behind. ERR_FATAL
// goes through the same resets and then ends in Sys_Error, so the call does not return for it.
void Com_ErrorCleanup()
{
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);

    LargeLocalReset();
    R_FlushRemoteScreenUpdates();
    // The waits for the renderer, server and database come before the temporary hunk memory is
    // cleared, since other threads could still be using it.
    R_SyncRenderThread();
    if (Dvar_IsOnByName("sv_running", false)) {
        SV_WaitServer();
        SV_AllowPackets(false);
    }
    Cmd_ResetArgs();
    Dvar_SetCommandMarking(false);
    // The server frame that raised the error did not finish its debug lists.
    CL_AgeServerDebugData();
    CL_CopyServerDebugDataToBuffer();

    const bool useFastFile = Dvar_IsOnByName("useFastFile", true);
    if (useFastFile)
        Sys_SyncDatabase();
    Hunk_ClearTempMemory();
    Hunk_ClearTempMemoryHigh();
    if (!useFastFile)
        FX_ClearLooseFileTable();
    if (Com_ProfileMapLoad_IsLoading())
        Com_ProfileMapLoad_End();

    if (Dvar_IsOnByName("tu7_restoreBlur", false)) {
        if (const dvar_t *blur = Dvar_FindByName("lui_disable_blur"))
            Dvar_SetBool(blur, false);
    }
    if (const dvar_t *paused = Dvar_FindByName("cl_paused"))
        Dvar_SetInt(paused, 0);
    if (const dvar_t *blocking = Dvar_FindByName("long_blocking_call"))
        Dvar_SetBool(blocking, false);

    FS_PureServerSetLoadedXqds("", "");
    SEH_UpdateLanguageInfo();

    char message[ERROR_MESSAGE_SIZE];
    // Com_SetErrorMessage replaces com_errorMessage with the translation; this copy keeps the
    // raised text for the log and the shutdown calls.
    I_strlcpy(message, com_errorMessage, sizeof(message));
    errorCode_t code = com_errorCode;
    // A disconnect translates the stored text only and leaves the ui_errorTitle and
    // ui_errorMessage dvars alone.
    if (code != ERR_DISCONNECT) {
        Com_SetErrorMessage(message);
    } else if (message[0]) {
        if (const char *translated = SEH_TranslateMessage(message, "error message", 1))
            I_strlcpy(com_errorMessage, translated, sizeof(com_errorMessage));
    }

    if (const dvar_t *fsDebug = Dvar_FindByName("fs_debug")) {
        if (Dvar_GetInt(fsDebug) == 2)
            Dvar_SetInt(fsDebug, 0);
    }

    Com_CleanupBsp();
    Com_ResetParseSessions();
    Con_ResetBuffers();
    Con_RestoreBuffers();
    FS_ResetLoadStack();

    if (code == ERR_DROP)
        Cbuf_Init();

    // Error storm: the fifth error of a chain, each within 99 ms of the one before, is fatal.
    const int now = Sys_Milliseconds();
    // Errors at 1000, 1050, 1100, 1150 and 1200 ms give counts of 0, 1, 2, 3 and 4, and the last
    // one is over the limit. A gap of 100 ms starts again at 0.
    if (now - com_lastErrorTime > 99) {
        com_errorStormCount = 0;
    } else if (++com_errorStormCount > 3) {
        // The local code steers the switch below into its default case; the global one keeps
        // Com_GetErrorCode in step.
        code = ERR_FATAL;
        com_errorCode = ERR_FATAL;
    }
    com_lastErrorTime = now;

    bool skipLobby = false;
    switch (code) {
    case ERR_DROP:
        Com_PrintError(CON_CHANNEL_SYSTEM, "********************\nERROR: %s\n********************\n", message);
        if (cls.uiStarted)
            Con_PrintNewLine();
        Com_ShutdownServerAndGame(message);
        break;
    case ERR_SERVERDISCONNECT:
        // A fixed key is given as the reason here, not the raised message.
        Com_ShutdownServerAndGame("EXE_DISCONNECTEDFROMOWNLISTENSERVER");
        skipLobby = true;
        break;
    case ERR_DISCONNECT:
        Com_Printf(CON_CHANNEL_SYSTEM, "********************\nDisconnecting: %s\n********************\n", message);
        Com_ShutdownServerAndGame(message);
        break;
    default:
        // Reached for ERR_FATAL, raised as such or promoted above. The lock has to go before the
        // call that never returns.
        Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
        Sys_Error("%s", message);
    }

    if (!skipLobby) {
        if (code == ERR_DROP && Assert_ShouldQuitOnError())
            Com_Quit_f();
        if (code == ERR_DROP || code == ERR_DISCONNECT)
            ErrorCleanupLobby(code);
    }

    Migration_ClearBuffer();
    // Game code that the error left sets the state again when it next runs.
    BG_SetCurrentState(nullptr);
    Sys_ResetRemoteDebugSocket();
    // Cleared last, so that an error raised by any step above counts as a second error and ends
    // the process instead of starting another clean-up.
    com_errorEntered = 0;
    Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
}

void Sys_CheckErrorQuit()
{
    if (sys_quitRequested.load() && Sys_IsMainThread())
        Sys_Error("%s", sys_errorQuitText);
}

// Ends the process after flushing the console and the log; static destructors do not run
// because other engine threads may still be using the data they would destroy.
[[noreturn]] static void ExitProcess(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

// A text handed over by another thread passes through here twice, once on that thread and once on
// the main thread, so its stack print, log lines and alert appear twice.
void Sys_Error(const char *format, ...)
{
    char text[ERROR_MESSAGE_SIZE];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    text[sizeof(text) - 1] = 0;

    Com_PrintStack(nullptr);
    Com_PrintError(CON_CHANNEL_SYSTEM, "\nSys_Error: %s\n\n", text);
    Blackbox_Alert("win32/win_main", 426, "sys_error", text);
    Assert_HideGameWindows();
    Sys_DebugBreak();

    SV_Syslog(0, text);
    SV_SyslogFlush();

    // With no main thread recorded nobody would take the request: end here.
    if (Sys_IsMainThread() || !Sys_GetThreadIdForContext(THREAD_CONTEXT_MAIN)) {
        LiveSteam_Shutdown();
        Sys_ShowConsole();
        Sys_AppendToConsole("\n\n");
        Sys_AppendToConsole(text);
        Sys_AppendToConsole("\n");
        Sys_SetErrorText(text);
        ExitProcess(1);
    }

    // This thread never gets back to its own loop, so completion is signalled now for anyone
    // waiting on the server.
    if (Sys_IsServerThread())
        Sys_ServerCompleted();
    I_strlcpy(sys_errorQuitText, text, sizeof(sys_errorQuitText));
    // Set only after the text is in place: the atomic store guarantees that a main thread which
    // sees true also sees the whole text.
    sys_quitRequested.store(true);
    for (;;)
        usleep(100 * 1000);
}

// Exits from whichever thread ran out, without the hand-over to the main thread. The lock is never
// released, so a second failing thread waits here until the process is gone.
void Sys_OutOfMemError(const char *fileName, int line)
{
    Sys_EnterCriticalSection(CRITSECT_FATAL_ERROR);
    Blackbox_Alert("win32/win_main", 277, "error", "Out of Memory");
    Com_Printf(CON_CHANNEL_SYSTEM, "Out of memory: filename '%s', line %d\n", fileName, line);
    std::fprintf(stderr, "Out of memory: filename '%s', line %d\n", fileName, line);
    Assert_ShowMessageBox(Win_LocalizeText("WIN_OUT_OF_MEM_TITLE"), Win_LocalizeText("WIN_OUT_OF_MEM_BODY"));
    LiveSteam_Shutdown();
    // On POSIX systems the parent sees status -1 as 255.
    ExitProcess(-1);
}

static void Com_Error_f()
{
    // Without an argument, or with an unknown one, the command raises a drop.
    const char *kind = Cmd_Argc() > 1 ? Cmd_Argv(1) : "drop";
    if (!I_stricmp(kind, "fatal"))
        Com_Error(ERR_FATAL, "\x15" "Testing fatal error");
    else if (!I_stricmp(kind, "script"))
        Com_Error(ERR_SCRIPT, "\x15" "Testing script error");
    else if (!I_stricmp(kind, "sys"))
        Sys_Error("Testing Sys_Error");
    else
        Com_Error(ERR_DROP, "\x15" "Testing drop error");
}

// The undefined-behaviour checker would stop the process before the fault reached the crash
// handler; the write is meant to fault.
__attribute__((no_sanitize("null"))) static void Com_Crash_f()
{
    // An access violation for the crash handler.
    volatile int *address = nullptr;
    *address = 0x12345678;
}

static void Com_Freeze_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "freeze <seconds>\n");
        return;
    }
    // Spins without sleeping and blocks the calling thread: "freeze 1.5" holds it until more than
    // 1500 ms have passed. Text that is not a number counts as 0 and a negative value returns at
    // once.
    const int start = Sys_Milliseconds();
    const float msec = static_cast<float>(std::atof(Cmd_Argv(1))) * 1000.0f;
    while (static_cast<float>(Sys_Milliseconds() - start) <= msec) {
    }
}

static void Com_Assert_f()
{
}

void Com_RegisterErrorCommands()
{
    Cmd_AddCommand("error", Com_Error_f, &Com_Error_f_VAR);
    Cmd_AddCommand("crash", Com_Crash_f, &Com_Crash_f_VAR);
    Cmd_AddCommand("freeze", Com_Freeze_f, &Com_Freeze_f_VAR);
    Cmd_AddCommand("assert", Com_Assert_f, &Com_Assert_f_VAR);
}
