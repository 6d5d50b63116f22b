#include "cgame/cg_quickprint.h"

#include <cstdio>

namespace {

char s_buffer[QUICKPRINT_BUFFER_SIZE];
int s_used;
std::FILE *s_log;
bool s_openAttempted;
// Set once the file was created in this run; a reopen after a shutdown appends.
bool s_createdThisRun;

// Formats at the used length into what is left, keeping one byte for the terminator; the result
// is the length written (clamped to the room), or -1 when nothing could be formatted.
int FormatAtEnd(const char *format, va_list args, bool *cut)
{
    const int room = QUICKPRINT_BUFFER_SIZE - 1 - s_used;
    const int length = std::vsnprintf(s_buffer + s_used, static_cast<size_t>(room) + 1, format, args);
    if (length < 0) {
        s_buffer[s_used] = '\0';
        return -1;
    }
    *cut = length > room;
    return *cut ? room : length;
}

} // namespace

void QuickPrint_VPrintf(const char *format, va_list args)
{
    va_list retry;
    va_copy(retry, args);
    bool cut = false;
    int length = FormatAtEnd(format, args, &cut);
    if (length >= 0 && cut && s_used > 0) {
        // It did not fit behind what is buffered: write that first and format again from the start.
        s_buffer[s_used] = '\0';
        QuickPrint_Flush();
        length = FormatAtEnd(format, retry, &cut);
    }
    va_end(retry);
    if (length < 0)
        return;
    s_used += length;
    if (s_used >= QUICKPRINT_FLUSH_AT)
        QuickPrint_Flush();
}

void QuickPrint_Printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    QuickPrint_VPrintf(format, args);
    va_end(args);
}

void QuickPrint_Flush()
{
    if (!s_used)
        return;
    if (!s_openAttempted) {
        s_openAttempted = true;
        s_log = std::fopen("quickprint.log", s_createdThisRun ? "at" : "wt");
        s_createdThisRun = s_createdThisRun || s_log;
    }
    // Without a file the text is dropped; printing goes on.
    if (s_log) {
        std::fwrite(s_buffer, 1, static_cast<size_t>(s_used), s_log);
        std::fflush(s_log);
    }
    s_used = 0;
    s_buffer[0] = '\0';
}

void QuickPrint_Shutdown()
{
    QuickPrint_Flush();
    if (s_log)
        std::fclose(s_log);
    s_log = nullptr;
    s_openAttempted = false;
}

void QuickPrint_BeginRunForTest()
{
    QuickPrint_Shutdown();
    s_createdThisRun = false;
}
