#include "universal/assertive.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "live/live_steam.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive_local.h"
#include "universal/blackbox.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_minidump.h"
#include "win32/win_shared.h"

enum : int {
    ASSERT_STATE_IDLE = 0,
    ASSERT_STATE_REPORTING = 1,
    ASSERT_STATE_RECURSIVE_PRINTED = 2,
    ASSERT_EXCEPTION_CODE = 1,
};

static std::atomic<AssertHandler> s_assertHandler{nullptr};

static char assertMessage[ASSERT_MESSAGE_SIZE];
static char s_message[ASSERT_USER_MESSAGE_SIZE];
static int s_assertState;
static int s_assertType;
static std::atomic<bool> s_quitOnError{false};

void Assert_SetHandler(AssertHandler handler)
{
    s_assertHandler.store(handler);
}

void Assert_RegisterStaticBuffers()
{
    track_static_alloc(assertMessage, sizeof(assertMessage), "assertMessage", TRACK_DEBUG);
    track_static_alloc(s_message, sizeof(s_message), "message", TRACK_DEBUG);
    Assert_RegisterStackStaticBuffers();
}

void Assert_Break()
{
    // Stops the process at the site: a debugger catches the trap, and without one the crash
    // handling takes it like any other fault.
    Sys_DebugBreak();
    std::abort();
}

// Ends the process after flushing what was printed; static destructors do not run because other
// threads may still use what they would free.
[[noreturn]] static void Assert_ExitProcess()
{
    LiveSteam_Shutdown();
    std::fflush(nullptr);
    std::_Exit(-1);
}

// ---- Platform pieces -----------------------------------------------------------------------

void Assert_ShowMessageBox(const char *caption, const char *text)
{
    // No desktop here: the box is the error stream.
    std::fflush(stdout);
    std::fprintf(stderr, "\n%s\n%s\n", caption, text);
    std::fflush(stderr);
}

void Assert_CopyToClipboard(const char *text)
{
    // There is no clipboard without a desktop; the report is on the console and in the log.
    (void)text;
}

void Assert_HideGameWindows()
{
    // A dedicated server here has no game window, display mode or gamma ramp to restore.
}

static const char *Assert_DialogCaption(int type)
{
    if (type == ASSERT_TYPE_ASSERT)
        return "ASSERTION FAILURE... (this text is on the clipboard)";
    if (type == ASSERT_TYPE_SANITY)
        return "SANITY CHECK FAILURE... (this text is on the clipboard)";
    return "INTERNAL ERROR";
}

// OK: a dump when the crash handler is installed and no debugger would take the break, then
// the end of the process.
[[noreturn]] static void Assert_ExitAfterReport()
{
    if (Sys_AreDumpsEnabled() && !Sys_IsDebuggerPresent())
        Sys_RaiseException(ASSERT_EXCEPTION_CODE);
    Assert_ExitProcess();
}

bool Assert_ShowDialog(int type, int noExit)
{
    Assert_ShowMessageBox(Assert_DialogCaption(type), assertMessage);
    // Nobody answers a box here: it takes its default button, OK, unless a debugger is attached,
    // which Cancel hands the site to.
    const bool cancel = Sys_IsDebuggerPresent();
    if (cancel || noExit == 1)
        return true;
    Assert_ExitAfterReport();
}

// ---- The report ----------------------------------------------------------------------------

int Assert_BuildReport(const char *message, int line, char *buffer, const char *expression, const char *file, int type,
                       int size)
{
    (void)type;
    const char *exePath = Sys_GetExePath();
    int pos = 0;
    buffer[0] = 0;
    I_snprintfAppend(buffer, size, &pos, "%s\n%s\n%s\n%s:%d\n", expression ? expression : "<unknown>",
                     message ? message : "", exePath[0] ? exePath : "<unknown application>", file ? file : "<unknown>",
                     line);
    if (pos < size - 1)
        pos += Assert_FormatStack(size - pos, buffer + pos);
    I_snprintfAppend(buffer, size, &pos, "%s %s\n", Com_GetBuildName(), Com_GetVersionString());
    return pos;
}

static void Assert_RecordReport(const char *file, int line, int type, const char *expression)
{
    Assert_BuildReport(s_message, line, assertMessage, expression, file, type, sizeof(assertMessage));
    Blackbox_Alert(file, line, "assert", assertMessage);
}

// An assert raised while a report is in progress on this thread: both reports, then the end.
[[noreturn]] static void Assert_ReportRecursive(const char *file, int line, int type, const char *expression)
{
    Com_Printf(CON_CHANNEL_SYSTEM, "Assert Expression:\n    %s\nFile:    %s\nLine:    %d\n\n", s_message, file, line);
    Assert_CopyToClipboard(assertMessage);
    Assert_ShowMessageBox(Assert_DialogCaption(s_assertType), assertMessage);
    Assert_RecordReport(file, line, type, expression);
    if (s_assertState == ASSERT_STATE_REPORTING) {
        s_assertState = ASSERT_STATE_RECURSIVE_PRINTED;
        Com_Printf(CON_CHANNEL_SYSTEM,
                   "ASSERTBEGIN - ( Recursive assert )---------------------------------------------\n");
        Com_Printf(CON_CHANNEL_SYSTEM, "%s", assertMessage);
        Com_Printf(CON_CHANNEL_SYSTEM,
                   "ASSERTEND - ( Recursive assert ) ----------------------------------------------\n\n");
    }
    Assert_ExitProcess();
}

bool Assert_ReportFailure(const char *file, int line, int type, const char *expression, const char *format, ...)
{
    if (AssertHandler handler = s_assertHandler.load()) {
        char message[ASSERT_USER_MESSAGE_SIZE];
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(message, sizeof(message), format ? format : "", ap);
        va_end(ap);
        return handler(file, line, type, expression, message);
    }

    Sys_EnterCriticalSection(CRITSECT_ASSERT);
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(s_message, sizeof(s_message), format ? format : "", ap);
    va_end(ap);
    Assert_CaptureStack(1);
    Assert_ResolveStack();

    if (s_assertState != ASSERT_STATE_IDLE)
        Assert_ReportRecursive(file, line, type, expression);
    s_assertType = type;
    s_assertState = ASSERT_STATE_REPORTING;
    Assert_HideGameWindows();

    Assert_RecordReport(file, line, type, expression);
    Com_Printf(CON_CHANNEL_SYSTEM, "ASSERTBEGIN -------------------------------------------------------------------\n");
    Com_Printf(CON_CHANNEL_SYSTEM, "%s", assertMessage);
    Com_Printf(CON_CHANNEL_SYSTEM, "ASSERTEND ---------------------------------------------------------------------\n");

    if (Assert_ShouldQuitOnError())
        Assert_ExitProcess();
    Assert_CopyToClipboard(assertMessage);
    Assert_ShowDialog(type, 0);
    s_assertState = ASSERT_STATE_IDLE;
    Sys_LeaveCriticalSection(CRITSECT_ASSERT);
    return false;
}

// ---- Quit on error -------------------------------------------------------------------------

void Assert_UpdateQuitOnError()
{
    if (!Dvar_IsSystemActive())
        return;
    const dvar_t *quitOnError = Dvar_FindByName("quit_on_error");
    const dvar_t *vcCompile = Dvar_FindByName("r_vc_compile");
    s_quitOnError.store((quitOnError && Dvar_GetBool(quitOnError)) || (vcCompile && Dvar_GetInt(vcCompile) == 2));
}

bool Assert_ShouldQuitOnError()
{
    Assert_UpdateQuitOnError();
    return s_quitOnError.load();
}
