#include "win32/win_minidump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "qcommon/cmd.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/com_error.h"
#include "server/sv_query.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/q_shared.h"
#include "win32/win_minidump_local.h"
#include "win32/win_shared.h"
#include "win32/win_threads.h"

namespace {
// The fault being handled: a signal with its context, or a software exception code.
struct SysException {
    int signalNumber;
    const siginfo_t *info;
    const ucontext_t *context;
    uint32_t code;
};

struct SysDumpRecord {
    const SysException *exceptionPointers;
    char dumpPath[SYS_DUMP_PATH_SIZE];
    char dumpFolder[SYS_DUMP_PATH_SIZE];
    char exeFolder[SYS_DUMP_PATH_SIZE];
    char exeName[SYS_DUMP_PATH_SIZE];
    bool askUser;
};
} // namespace

enum : int {
    CRASH_WATCHDOG_SECONDS = 120,
    EXIT_AFTER_CRASH = -1,
};

static const int s_fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

static SysDumpRecord s_dumpRecord;
static bool s_dumpRecordCreated;
static SysCrashHandler s_crashHandler;
static bool sys_dumpsEnabled;
// The record's lock: the thread id of the one crashing thread that writes the dump.
static std::atomic<uint32_t> s_dumpWriter{0};
static uint8_t s_crashStacks[THREAD_CONTEXT_COUNT][SYS_CRASH_STACK_SIZE];

static cmd_function_t Sys_DumpDir_f_VAR;

SysCrashHandler Sys_ChooseCrashHandler(const char *commandLine, bool *askUser)
{
    *askUser = false;
    if (I_stristr(commandLine, "autodump"))
        return SYS_CRASH_HANDLER_MINIDUMP;
    if (I_stristr(commandLine, "minidump") || !I_stristr(commandLine, "nodump")) {
        *askUser = true;
        return SYS_CRASH_HANDLER_MINIDUMP;
    }
    return SYS_CRASH_HANDLER_REPORTING_FILTER;
}

// ---- Folders and names ---------------------------------------------------------------------

static void Sys_DumpDir_f()
{
    Sys_SetDumpFolder(Cmd_Argv(1));
}

void Sys_SetDumpFolder(const char *folder)
{
    // Sys_CreatePath creates the folders that end at a separator: the last one too.
    char path[SYS_DUMP_PATH_SIZE + 1];
    I_strlcpy(path, folder, SYS_DUMP_PATH_SIZE);
    const int length = static_cast<int>(std::strlen(path));
    if (length > 0 && path[length - 1] != '/' && path[length - 1] != '\\') {
        path[length] = '/';
        path[length + 1] = 0;
    }
    Sys_CreatePath(path);
    I_strlcpy(s_dumpRecord.dumpFolder, folder, sizeof(s_dumpRecord.dumpFolder));
}

const char *Sys_GetDumpFolder()
{
    return s_dumpRecord.dumpFolder;
}

bool Sys_AreDumpsEnabled()
{
    return sys_dumpsEnabled;
}

// The executable's folder (with its final separator) and file name.
static void Sys_SplitExePath()
{
    const char *path = Sys_GetExePath();
    const char *slash = std::strrchr(path, '/');
    const int folderLength = slash ? static_cast<int>(slash - path) + 1 : 0;
    I_strlcpy(s_dumpRecord.exeFolder, path, folderLength + 1 < SYS_DUMP_PATH_SIZE ? folderLength + 1 : SYS_DUMP_PATH_SIZE);
    I_strlcpy(s_dumpRecord.exeName, path + folderLength, sizeof(s_dumpRecord.exeName));
}

void Sys_BuildDumpPath(long seconds, char *out, int size)
{
    Sys_SplitExePath();
    const char *folder = s_dumpRecord.dumpFolder[0] ? s_dumpRecord.dumpFolder : s_dumpRecord.exeFolder;
    const int folderLength = static_cast<int>(std::strlen(folder));
    const bool separated = folderLength > 0 && (folder[folderLength - 1] == '/' || folder[folderLength - 1] == '\\');
    I_snprintf(out, size, "%s%s%s.%s.#%d.CL#%d.%ld.dmp", folder, separated || !folderLength ? "" : "/",
               s_dumpRecord.exeName, Com_GetBuildMachine(), Com_GetBuildNumber(), Com_GetChangelist(),
               static_cast<long>(static_cast<int32_t>(seconds)));
}

// ---- Writing the dump ----------------------------------------------------------------------

// The text of a message box of the crash path: nobody answers here, so it goes to the error
// stream and a question takes its default button.
void Sys_ShowCrashMessage(const char *text)
{
    const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
    const ssize_t newline = write(STDERR_FILENO, "\n", 1);
    (void)newline;
}

[[noreturn]] static void Sys_EndAfterCrash()
{
    std::fflush(nullptr);
    _exit(EXIT_AFTER_CRASH);
}

// Writes the record and uploads it; the process always ends here.
[[noreturn]] static void Sys_WriteMinidump(const SysException *exception)
{
    s_dumpRecord.exceptionPointers = exception;
    Sys_BuildDumpPath(time(nullptr), s_dumpRecord.dumpPath, sizeof(s_dumpRecord.dumpPath));
    SV_Syslog(0, s_dumpRecord.dumpPath);
    SV_SyslogFlush();
    char text[SYS_DUMP_PATH_SIZE + 256];
    if (s_dumpRecord.askUser) {
        I_snprintf(text, sizeof(text), "There was an unexpected error:\n\nWould you like to create a mini-dump file?\n\n%s ",
                   s_dumpRecord.dumpPath);
        Sys_ShowCrashMessage(text);
    }
    const int fd = open(s_dumpRecord.dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        I_snprintf(text, sizeof(text), "Failed to create the mini-dump file '%s' (error %d)", s_dumpRecord.dumpPath,
                   errno);
    } else {
        const bool written = Sys_WriteCrashRecord(fd, exception->signalNumber, exception->info, exception->context,
                                                  exception->code);
        const int error = errno;
        close(fd);
        if (written) {
            Sys_UploadMinidump(s_dumpRecord.dumpPath);
            Sys_EndAfterCrash();
        }
        I_snprintf(text, sizeof(text), "Failed to save the mini-dump file to '%s' (error %d)", s_dumpRecord.dumpPath,
                   error);
    }
    if (s_dumpRecord.askUser)
        Sys_ShowCrashMessage(text);
    Sys_EndAfterCrash();
}

// Only one crashing thread writes: a fault inside the handler ends the process at once, and
// another crashing thread waits for the writer to end it.
static void Sys_ClaimDumpWriter()
{
    const uint32_t self = Sys_GetCurrentThreadId();
    uint32_t expected = 0;
    if (s_dumpWriter.compare_exchange_strong(expected, self)) {
        alarm(CRASH_WATCHDOG_SECONDS);
        return;
    }
    if (expected == self)
        _exit(EXIT_AFTER_CRASH);
    for (;;)
        pause();
}

static void Sys_MinidumpFilter(const SysException *exception)
{
    Sys_ClaimDumpWriter();
    SV_SyslogFlush();
    Sys_WriteMinidump(exception);
}

// The "nodump" handling: a telemetry alert, then the fatal end of the engine.
static void Sys_ReportingExceptionFilter(const SysException *exception)
{
    (void)exception;
    Sys_ClaimDumpWriter();
    Blackbox_Alert("win32/win_main", 1387, "exception", "Unhandled Exception Record");
    Sys_Error("Unhandled exception caught\n");
}

static void Sys_CrashSignal(int signalNumber, siginfo_t *info, void *context)
{
    const SysException exception = {signalNumber, info, static_cast<const ucontext_t *>(context), 0};
    if (s_crashHandler == SYS_CRASH_HANDLER_REPORTING_FILTER)
        Sys_ReportingExceptionFilter(&exception);
    else
        Sys_MinidumpFilter(&exception);
}

void Sys_RaiseException(uint32_t code)
{
    if (s_crashHandler == SYS_CRASH_HANDLER_NONE)
        return;
    const SysException exception = {0, nullptr, nullptr, code};
    if (s_crashHandler == SYS_CRASH_HANDLER_REPORTING_FILTER)
        Sys_ReportingExceptionFilter(&exception);
    else
        Sys_MinidumpFilter(&exception);
}

// ---- Installation --------------------------------------------------------------------------

void Sys_InstallCrashStackForThread(int threadContext)
{
    if (s_crashHandler == SYS_CRASH_HANDLER_NONE || threadContext < 0 || threadContext >= THREAD_CONTEXT_COUNT)
        return;
    stack_t stack = {};
    stack.ss_sp = s_crashStacks[threadContext];
    stack.ss_size = sizeof(s_crashStacks[threadContext]);
    sigaltstack(&stack, nullptr);
}

static void Sys_InstallCrashSignals(SysCrashHandler handler)
{
    s_crashHandler = handler;
    // The unwinder and the program's path are loaded now: the handler must not have to.
    void *frames[4];
    backtrace(frames, 4);
    Sys_GetExePath();
    Sys_PrepareMinidumpUpload();
    Sys_InstallCrashStackForThread(THREAD_CONTEXT_MAIN);
    struct sigaction action = {};
    action.sa_sigaction = Sys_CrashSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int signalNumber : s_fatalSignals)
        sigaction(signalNumber, &action, nullptr);
}

void Sys_InstallMinidumpHandler(bool askUser)
{
    if (!s_dumpRecordCreated) {
        s_dumpRecordCreated = true;
        s_dumpRecord.askUser = askUser;
        Sys_InstallCrashSignals(SYS_CRASH_HANDLER_MINIDUMP);
    }
    sys_dumpsEnabled = true;
    Cmd_AddCommand("dumpdir", Sys_DumpDir_f, &Sys_DumpDir_f_VAR);
}

void Sys_InstallReportingExceptionFilter()
{
    Sys_InstallCrashSignals(SYS_CRASH_HANDLER_REPORTING_FILTER);
}
