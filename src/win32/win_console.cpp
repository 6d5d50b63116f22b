// The server console. There is no window on this platform: standard output shows what is
// printed, standard input is the input line. The console keeps the window's records: the log
// as the operator sees it (colour codes dropped, bounded), the typed lines waiting for the
// event loop, and the fatal-error text.
#include "win32/win_console.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "client/cl_console.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_cmds.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_localize.h"
#include "win32/win_threads.h"

enum : int {
    CONSOLE_LINE_SIZE = 1024,
    // Room left in the typed text for a line's "\n" and the terminator.
    CONSOLE_TYPED_LIMIT = 507,
    CONSOLE_CLEAN_BUFFER_SIZE = 32768,
    CONSOLE_CLIENT_WIDTH = 620,
    CONSOLE_CLIENT_HEIGHT = 450,
};

struct WinConData {
    bool created;
    char errorString[CONSOLE_TEXT_SIZE];
    char consoleText[CONSOLE_TEXT_SIZE];
    char returnedText[CONSOLE_TEXT_SIZE];
    int windowWidth;
    int windowHeight;
};

static WinConData s_wcd;
// A fatal error replaces the input line with the error text.
static bool s_inputLineGone;
// Standard input reached its end: waits for input leave it out (it would always poll ready).
static bool s_stdinEnded;
// The frame's wait just saw nothing on standard input: the read that follows it needs no poll.
static bool s_stdinSeenQuiet;
static int s_totalChars;
static char s_log[CONSOLE_CLEAN_BUFFER_SIZE];
static int s_logLength;

// The line being typed on standard input.
static char s_inputLine[CONSOLE_LINE_SIZE];
static int s_inputLength;
// Standard input read but not yet typed: a line waits here while the lines before it fill the
// typed text, until the event loop has taken them.
static char s_chunk[256];
static int s_chunkUsed;
static int s_chunkLength;
// Standard input is read only when it was open when the process started: a descriptor 0 that a
// later open() reused belongs to something else.
static const bool s_stdinOpenAtStart = fcntl(STDIN_FILENO, F_GETFD) != -1;

void TRACK_win_syscon()
{
    track_static_alloc(&s_wcd, sizeof(s_wcd), "s_wcd", TRACK_MISC);
}

void Sys_CreateConsole(void *instance)
{
    std::memset(&s_wcd, 0, sizeof(s_wcd));
    s_wcd.created = true;
    s_inputLineGone = false;
    s_stdinEnded = false;
    s_stdinSeenQuiet = false;
    s_wcd.windowWidth = CONSOLE_CLIENT_WIDTH + 1;
    s_wcd.windowHeight = CONSOLE_CLIENT_HEIGHT + 1;
    s_inputLength = 0;
    s_chunkUsed = 0;
    s_chunkLength = 0;
    // The log starts with what the console has printed so far.
    static char printed[CONSOLE_LOG_LIMIT];
    Con_GetTextCopy(printed, sizeof(printed));
    s_logLength = Conbuf_CleanText(s_log, printed, sizeof(s_log));
    s_totalChars = s_logLength;
}

void Sys_ShowConsole()
{
    if (!s_wcd.created)
        Sys_CreateConsole(nullptr);
    ASSERT(s_wcd.created);
    std::fflush(stdout);
}

void Sys_DestroyConsole()
{
    if (!s_wcd.created)
        return;
    std::fflush(stdout);
    std::memset(&s_wcd, 0, sizeof(s_wcd));
}

bool Sys_IsConsoleCreated()
{
    return s_wcd.created;
}

int Conbuf_CleanText(char *out, const char *text, int size)
{
    ASSERT(out);
    ASSERT(size > 3);
    int len = 0;
    const char *p = text;
    while (*p && len < size - 3) {
        if (p[0] == '\n' && p[1] == '\r') {
            out[len++] = '\r';
            out[len++] = '\n';
            p += 2;
        } else if (p[0] == '\r' || p[0] == '\n') {
            out[len++] = '\r';
            out[len++] = '\n';
            ++p;
        } else if (p[0] == '^' && p[1] >= '0' && p[1] <= '9') {
            p += 2;
        } else {
            out[len++] = *p++;
        }
    }
    out[len] = 0;
    return len;
}

void Conbuf_AppendText(const char *text)
{
    ASSERT(s_wcd.created);
    if (!text)
        return;
    const int length = static_cast<int>(std::strlen(text));
    if (length > CONSOLE_LOG_LIMIT - 1)
        text += length - (CONSOLE_LOG_LIMIT - 1);
    static char buffer[CONSOLE_CLEAN_BUFFER_SIZE];
    const int cleanLength = Conbuf_CleanText(buffer, text, sizeof(buffer));
    s_totalChars += cleanLength;
    if (s_totalChars <= CONSOLE_LOG_LIMIT) {
        std::memcpy(s_log + s_logLength, buffer, cleanLength + 1);
        s_logLength += cleanLength;
    } else {
        // Past the limit the new text replaces the whole log.
        std::memcpy(s_log, buffer, cleanLength + 1);
        s_logLength = cleanLength;
        s_totalChars = cleanLength;
    }
}

void Sys_AppendToConsole(const char *text)
{
    if (!s_wcd.created || !Sys_IsMainThread())
        return;
    Conbuf_AppendText(text);
}

const char *Conbuf_GetLog()
{
    return s_log;
}

int Conbuf_GetLogLength()
{
    return s_totalChars;
}

// A line longer than the typed text holds is refused whole: a cut line would run its first part.
static void Sys_RefuseLongConsoleLine(int length)
{
    Com_PrintError(CON_CHANNEL_ERROR, "Console input: a line of %i characters is longer than %i and is not run\n",
                   length, static_cast<int>(CONSOLE_TYPED_LIMIT));
}

static int Sys_TypedRoom()
{
    return CONSOLE_TYPED_LIMIT - static_cast<int>(std::strlen(s_wcd.consoleText));
}

// Appends a line that fits to the typed text and echoes it (secrets masked).
static void Sys_AppendTypedLine(const char *line)
{
    I_strncat(s_wcd.consoleText, sizeof(s_wcd.consoleText), line);
    I_strncat(s_wcd.consoleText, sizeof(s_wcd.consoleText), "\n");
    char shown[CONSOLE_LINE_SIZE];
    Dvar_MaskSecretInCommand(line, shown, sizeof(shown));
    char echo[CONSOLE_LINE_SIZE + 3];
    I_snprintf(echo, sizeof(echo), "]%s\n", shown);
    Sys_Print(echo);
}

void Sys_ConsoleTypeLine(const char *line)
{
    const int length = static_cast<int>(std::strlen(line));
    if (length > CONSOLE_TYPED_LIMIT || length >= CONSOLE_LINE_SIZE) {
        Sys_RefuseLongConsoleLine(length);
        return;
    }
    // A line that does not fit behind the lines still waiting is dropped whole.
    if (length > Sys_TypedRoom()) {
        Com_PrintError(CON_CHANNEL_ERROR,
                       "Console input: a line of %i characters does not fit behind the %i waiting and is not run\n",
                       length, CONSOLE_TYPED_LIMIT - Sys_TypedRoom());
        return;
    }
    Sys_AppendTypedLine(line);
}

// Ends the input line at a line break; false when it must wait for room in the typed text.
static bool Sys_EndInputLine()
{
    if (s_inputLength > CONSOLE_TYPED_LIMIT) {
        Sys_RefuseLongConsoleLine(s_inputLength);
    } else {
        if (s_inputLength > Sys_TypedRoom())
            return false;
        s_inputLine[s_inputLength] = 0;
        Sys_AppendTypedLine(s_inputLine);
    }
    s_inputLength = 0;
    return true;
}

// Moves the read characters into the input line and its complete lines into the typed text;
// false when a complete line waits for room.
static bool Sys_TypeReadCharacters()
{
    while (s_chunkUsed < s_chunkLength) {
        const char c = s_chunk[s_chunkUsed];
        if (c == '\n' && !Sys_EndInputLine())
            return false;
        ++s_chunkUsed;
        if (c == '\r' || c == '\n')
            continue;
        // The length counts on past the buffer, so an over-long line is refused with its size.
        if (s_inputLength < CONSOLE_LINE_SIZE - 1)
            s_inputLine[s_inputLength] = c;
        if (s_inputLength < INT_MAX)
            ++s_inputLength;
    }
    return true;
}

// Takes what standard input holds without waiting; complete lines become typed lines. A closed
// or ended input yields nothing and costs one poll.
static void Sys_ReadConsoleInput()
{
    if (!Sys_TypeReadCharacters())
        return;
    // What arrives after the wait's look makes the next wait's poll ready at once.
    if (s_stdinSeenQuiet) {
        s_stdinSeenQuiet = false;
        return;
    }
    for (;;) {
        pollfd pfd = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&pfd, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(pfd.revents & (POLLIN | POLLHUP)))
            return;
        const ssize_t got = read(STDIN_FILENO, s_chunk, sizeof(s_chunk));
        if (got == 0)
            s_stdinEnded = true;
        if (got <= 0)
            return;
        s_chunkUsed = 0;
        s_chunkLength = static_cast<int>(got);
        if (!Sys_TypeReadCharacters())
            return;
    }
}

void Sys_ConsoleInputWaited(bool quiet)
{
    s_stdinSeenQuiet = quiet;
}

int Sys_ConsoleInputWaitFd()
{
    return s_stdinOpenAtStart && !s_inputLineGone && !s_stdinEnded ? STDIN_FILENO : -1;
}

const char *Sys_ConsoleInput()
{
    // The typed lines are taken until a fatal error replaces the input line.
    if (s_stdinOpenAtStart && !s_inputLineGone)
        Sys_ReadConsoleInput();
    if (!s_wcd.consoleText[0])
        return nullptr;
    I_strlcpy(s_wcd.returnedText, s_wcd.consoleText, sizeof(s_wcd.returnedText));
    s_wcd.consoleText[0] = 0;
    return s_wcd.returnedText;
}

void Sys_SetErrorText(const char *text)
{
    I_strlcpy(s_wcd.errorString, text ? text : "", sizeof(s_wcd.errorString));
    s_inputLineGone = true;
    std::fflush(stdout);
    // The message box of this platform is the error stream.
    std::fprintf(stderr, "\n\n%s: %s\n", Win_LocalizeText("WIN_ERROR"), text ? text : "");
    std::fflush(stderr);
}

const char *Sys_GetErrorText()
{
    return s_wcd.errorString;
}

void Sys_HideStartupWindow()
{
    // No start-up window is created on this platform.
}

void Sys_DestroyStartupWindow()
{
    // No start-up window is created on this platform.
}
