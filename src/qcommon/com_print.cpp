/*
 * Formats console messages and puts those not suppressed into a history ring, then into an open
 * redirect or, without one, on the system console and in the log file. The print calls meet in
 * PrintToSinks, where a message the redirect takes goes no further. The log opens on the first
 * write once the file system is up, and a hold and a release bracket a file-system restart.
 * CRITSECT_CONSOLE covers history writes and the log's writes and closes, CRITSECT_RD_BUFFER the
 * redirect. The console lock must be re-enterable, since opening the log prints a banner while
 * Com_LogPrint holds it.
 */
#include "qcommon/com_print.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "client/con_channels.h"
#include "demo/demo.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "server/sv_query.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"
#include "win32/win_console.h"

enum : int {
    PRINT_BUFFER_SIZE = 4096,
    PRINT_HISTORY_COUNT = 100,
    PRINT_HISTORY_LENGTH = 256,
};

// Recent messages for the crash and assertion reports.
static char s_printHistory[PRINT_HISTORY_COUNT][PRINT_HISTORY_LENGTH];
// The slot the next message goes into; the newest message sits one before it, wrapping round.
static int s_printHistoryIndex;

// Redirect into a caller's buffer (the remote console).
static char *rd_buffer;
static int rd_buffersize;
static void (*rd_flush)(char *);
// A count rather than a flag, so that bypass scopes can nest; per thread, so that other threads'
// prints still go to the redirect.
static thread_local int s_redirectBypassDepth;

// Console log
static fileHandle_t s_logFile;
static bool s_logOpenFailed;
// Stops a message printed during the opening from starting a second opening through Com_LogPrint.
static bool s_logOpening;
// While the file system restarts the log is closed: what is printed meanwhile waits here and the
// log is taken up again in append mode, so a log truncated at start-up is never emptied again.
static bool s_logHeld;
// Whether a log was open when the hold began; if not, text printed during the hold is dropped.
static bool s_logReopenAfterHold;
static std::string s_heldLogText;
// A message that would pass the limit is dropped whole: with 65530 bytes held, 6 more fit and 7 do
// not.
static constexpr size_t HELD_LOG_TEXT_LIMIT = 65536;

static std::atomic<int> s_errorPrintCount{0};

// The console log lives below the game's home folder, through the file system.
static fileHandle_t LogFile_Open(bool append)
{
    return append ? FS_FOpenFileAppend("console_mp.log") : FS_FOpenTextFileWrite("console_mp.log");
}

static void LogFile_Write(fileHandle_t file, const char *text)
{
    FS_Write(text, static_cast<int>(std::strlen(text)), file);
}

static bool DemoSuppressesPrints()
{
    return Demo_IsPlaying() && Dvar_IsOnByName("spawnsystem_debug");
}

static void StoreInHistory(const char *text)
{
    Sys_EnterCriticalSection(CRITSECT_CONSOLE);
    I_strlcpy(s_printHistory[s_printHistoryIndex], text, PRINT_HISTORY_LENGTH);
    s_printHistoryIndex = (s_printHistoryIndex + 1) % PRINT_HISTORY_COUNT;
    Sys_LeaveCriticalSection(CRITSECT_CONSOLE);
}

Com_RedirectBypassScope::Com_RedirectBypassScope()
{
    ++s_redirectBypassDepth;
}

Com_RedirectBypassScope::~Com_RedirectBypassScope()
{
    --s_redirectBypassDepth;
}

// The buffer goes out through the flush; what the flush prints meanwhile passes the redirect by.
static void FlushRedirectBuffer()
{
    const Com_RedirectBypassScope bypass;
    rd_flush(rd_buffer);
}

// Returns true when the redirect took the message.
static bool RedirectPrint(conChannel_t channel, const char *text)
{
    // This first look spares ordinary prints the lock. The pointer is tested again inside it,
    // because another thread may end the redirect in between.
    if (!rd_buffer || s_redirectBypassDepth)
        return false;
    // Claimed without being stored: while a redirect is open, log-only text reaches neither its
    // buffer nor the log.
    if (channel == CON_CHANNEL_LOGFILEONLY)
        return true;
    Sys_EnterCriticalSection(CRITSECT_RD_BUFFER);
    if (rd_buffer) {
        const int used = static_cast<int>(std::strlen(rd_buffer));
        const int add = static_cast<int>(std::strlen(text));
        // Equality flushes too, which leaves room for the closing zero: in a buffer of 1024 with
        // 1000 used, 23 more characters fit and 24 cause a flush. A message longer than the whole
        // buffer is cut by the copy below.
        if (used + add >= rd_buffersize) {
            FlushRedirectBuffer();
            rd_buffer[0] = 0;
        }
        const int len = static_cast<int>(std::strlen(rd_buffer));
        I_strlcpy(rd_buffer + len, text, rd_buffersize - len);
    }
    Sys_LeaveCriticalSection(CRITSECT_RD_BUFFER);
    return true;
}

// History, redirect, system sink and log.
static void PrintToSinks(conChannel_t channel, const char *text)
{
    StoreInHistory(text);
    if (RedirectPrint(channel, text))
        return;

    // Drops one leading colour code, so "^1Error" becomes "Error". History and redirect have
    // already received the text with its code.
    if (text[0] == '^' && text[1])
        text += 2;

    if (channel != CON_CHANNEL_LOGFILEONLY) {
        if (!Dvar_IsOnByName("com_filter_output") || Con_IsChannelShown(0, channel, 3))
            Sys_Print(text);
    }
    if (channel != CON_CHANNEL_CONSOLEONLY) {
        if (Dvar_GetIntByName("logfile"))
            Com_LogPrint(text);
    }
}

static bool HiddenChannel(conChannel_t channel)
{
    // Channel 45 passes without a lookup; from 46 up, window 0 must show the channel.
    return channel >= 46 && !Con_IsChannelShown(0, channel, 0);
}

void Com_Printf(conChannel_t channel, const char *format, ...)
{
    // Tested before formatting, so a hidden message costs little and does not enter the history.
    if (HiddenChannel(channel))
        return;
    char text[PRINT_BUFFER_SIZE];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    text[sizeof(text) - 1] = 0;
    if (DemoSuppressesPrints())
        return;
    PrintToSinks(channel, text);
}

void Com_DPrintf(conChannel_t channel, const char *format, ...)
{
    if (!Dvar_GetIntByName("developer"))
        return;
    char text[PRINT_BUFFER_SIZE];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    text[sizeof(text) - 1] = 0;
    // The finished text goes through "%s", so a percent sign in it is not read as a format again.
    Com_Printf(channel, "%s", text);
}

void Com_PrintMessage(conChannel_t channel, const char *text, int printType)
{
    if (DemoSuppressesPrints())
        return;
    // Types 2 and 3 pass even on a hidden channel; Com_PrintError relies on this by sending 3.
    if (printType != 2 && printType != 3 && HiddenChannel(channel))
        return;
    PrintToSinks(channel, text);
}

void Com_PrintError(conChannel_t channel, const char *format, ...)
{
    char text[PRINT_BUFFER_SIZE];
    // The search covers the format, not the expanded arguments: "error in %s" gets the colour
    // alone, "cannot load %s" also gets "Error: ".
    const char *prefix = I_stristr(format, "error") ? "^1" : "^1Error: ";
    int pos = 0;
    I_strlcpy(text, prefix, sizeof(text));
    pos = static_cast<int>(std::strlen(text));
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text + pos, sizeof(text) - pos, format, ap);
    va_end(ap);
    text[sizeof(text) - 1] = 0;
    // Counted before the demo check, so suppressed errors count as well.
    s_errorPrintCount.fetch_add(1);
    Com_PrintMessage(channel, text, 3);
}

void Com_PrintWarning(conChannel_t channel, const char *format, ...)
{
    char text[PRINT_BUFFER_SIZE] = "^3";
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text + 2, sizeof(text) - 2, format, ap);
    va_end(ap);
    text[sizeof(text) - 1] = 0;
    if (DemoSuppressesPrints())
        return;
    PrintToSinks(channel, text);
}

int Com_GetErrorPrintCount()
{
    return s_errorPrintCount.load();
}

void Com_BeginRedirect(char *buffer, int size, void (*flush)(char *))
{
    // Bad arguments leave a redirect that is already open untouched. The buffer stays the caller's
    // and must outlive the redirect.
    if (!buffer || !size || !flush)
        return;
    Sys_EnterCriticalSection(CRITSECT_RD_BUFFER);
    rd_buffer = buffer;
    rd_buffersize = size;
    rd_flush = flush;
    rd_buffer[0] = 0;
    Sys_LeaveCriticalSection(CRITSECT_RD_BUFFER);
}

void Com_EndRedirect()
{
    Sys_EnterCriticalSection(CRITSECT_RD_BUFFER);
    // The flush runs even on an empty buffer, and before the fields are cleared because it reads
    // them.
    if (rd_flush && rd_buffer)
        FlushRedirectBuffer();
    rd_buffer = nullptr;
    rd_buffersize = 0;
    rd_flush = nullptr;
    Sys_LeaveCriticalSection(CRITSECT_RD_BUFFER);
}

void Sys_Print(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
    Sys_AppendToConsole(text);
    SV_Syslog(0, text);
}

void Com_OpenLogFile()
{
    // Off the main thread nothing is opened, so Com_LogPrint drops such text until the main thread
    // has opened the log.
    if (!Sys_IsMainThread() || s_logOpening)
        return;
    s_logOpening = true;
    s_logFile = LogFile_Open(Dvar_IsOnByName("log_append"));
    s_logOpenFailed = s_logFile == 0;
    // The handle is already set here, so the banner can reach the new file ahead of the message
    // that caused the opening.
    if (s_logFile) {
        const time_t now = std::time(nullptr);
        const tm *local = std::localtime(&now);
        Com_Printf(CON_CHANNEL_SYSTEM, "Build %d\nlogfile opened on %s\n", Com_GetBuildNumber(),
                   local ? std::asctime(local) : "\n");
    }
    s_logOpening = false;
}

void Com_LogPrint(const char *text)
{
    Sys_EnterCriticalSection(CRITSECT_CONSOLE);
    if (s_logHeld) {
        if (s_logReopenAfterHold && s_heldLogText.size() + std::strlen(text) <= HELD_LOG_TEXT_LIMIT)
            s_heldLogText += text;
    } else if (FS_Initialized()) {
        if (!s_logFile)
            Com_OpenLogFile();
        if (s_logFile) {
            LogFile_Write(s_logFile, text);
            // Any nonzero "logfile" writes; 2 or more also flushes after each message.
            if (Dvar_GetIntByName("logfile") >= 2)
                FS_Flush(s_logFile);
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_CONSOLE);
}

bool Com_IsLogOpen()
{
    return s_logFile != 0;
}

bool Com_LogOpenFailed()
{
    return s_logOpenFailed;
}

void Com_CloseLogFile()
{
    Sys_EnterCriticalSection(CRITSECT_CONSOLE);
    if (s_logFile) {
        FS_FCloseFile(s_logFile);
        s_logFile = 0;
    }
    Sys_LeaveCriticalSection(CRITSECT_CONSOLE);
}

void Com_HoldLogFile()
{
    Sys_EnterCriticalSection(CRITSECT_CONSOLE);
    // A repeated hold changes nothing; otherwise it would find the log closed and forget to reopen
    // it. Holds do not nest: one release ends them.
    if (!s_logHeld) {
        s_logHeld = true;
        s_logReopenAfterHold = s_logFile != 0;
        if (s_logFile) {
            FS_FCloseFile(s_logFile);
            s_logFile = 0;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_CONSOLE);
}

void Com_ReleaseLogFile()
{
    Sys_EnterCriticalSection(CRITSECT_CONSOLE);
    if (s_logHeld) {
        s_logHeld = false;
        if (s_logReopenAfterHold && FS_Initialized()) {
            s_logFile = FS_FOpenFileAppend("console_mp.log");
            s_logOpenFailed = s_logFile == 0;
            if (s_logFile && !s_heldLogText.empty())
                LogFile_Write(s_logFile, s_heldLogText.c_str());
        }
        s_logReopenAfterHold = false;
        // The swap gives the held memory back, which clear() need not do. If reopening failed, the
        // held text is lost here.
        std::string().swap(s_heldLogText);
    }
    Sys_LeaveCriticalSection(CRITSECT_CONSOLE);
}

const char *Com_GetPrintHistoryEntry(int age)
{
    if (age < 0 || age >= PRINT_HISTORY_COUNT)
        return "";
    // Adding 200 keeps the dividend positive: with the index at 0, age 0 gives 199 % 100 = 99 and
    // age 99 gives 100 % 100 = 0. The pointer leads into the ring, so later messages overwrite its
    // text.
    return s_printHistory[(s_printHistoryIndex - 1 - age + 2 * PRINT_HISTORY_COUNT) % PRINT_HISTORY_COUNT];
}

void Info_Print(const char *s)
{
    // Walks "\key\value" pairs. Text beyond 511 characters is skipped, not stored, so the next
    // pair still starts in the right place.
    char key[512];
    char value[512];
    if (*s == '\\')
        ++s;
    while (*s) {
        int len = 0;
        while (*s && *s != '\\') {
            if (len < static_cast<int>(sizeof(key)) - 1)
                key[len++] = *s;
            ++s;
        }
        // Pads short keys to a 20-column field: "name" gets 16 blanks. Longer keys run straight
        // into their value.
        if (len < 20) {
            std::memset(key + len, ' ', 20 - len);
            len = 20;
        }
        key[len] = 0;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", key);
        if (!*s) {
            Com_Printf(CON_CHANNEL_SYSTEM, "MISSING VALUE\n");
            return;
        }
        ++s;
        len = 0;
        while (*s && *s != '\\') {
            if (len < static_cast<int>(sizeof(value)) - 1)
                value[len++] = *s;
            ++s;
        }
        value[len] = 0;
        if (*s)
            ++s;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", value);
    }
}
