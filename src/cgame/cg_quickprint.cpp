#include "cgame/cg_quickprint.h"

#include <cstdio>

QuickPrintLog quickPrint;

namespace {

// Formats at the used length into what is left, keeping one byte for the terminator; the result
// is the length written (clamped to the room), or -1 when nothing could be formatted.
int FormatAtEnd(const char *format, va_list args, bool *cut)
{
    const int room = QUICKPRINT_BUFFER_SIZE - 1 - quickPrint.used;
    const int length =
        std::vsnprintf(quickPrint.buffer + quickPrint.used, static_cast<size_t>(room) + 1, format, args);
    if (length < 0) {
        quickPrint.buffer[quickPrint.used] = '\0';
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
    if (length >= 0 && cut && quickPrint.used > 0) {
        // It did not fit behind what is buffered: write that first and format again from the start.
        quickPrint.buffer[quickPrint.used] = '\0';
        QuickPrint_Flush();
        length = FormatAtEnd(format, retry, &cut);
    }
    va_end(retry);
    if (length < 0)
        return;
    quickPrint.used += length;
    if (quickPrint.used >= QUICKPRINT_FLUSH_AT)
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
    if (!quickPrint.used)
        return;
    if (!quickPrint.openAttempted) {
        quickPrint.openAttempted = true;
        quickPrint.file = std::fopen("quickprint.log", quickPrint.createdThisRun ? "at" : "wt");
        quickPrint.createdThisRun = quickPrint.createdThisRun || quickPrint.file;
    }
    // Without a file the text is dropped; printing goes on.
    if (quickPrint.file) {
        std::fwrite(quickPrint.buffer, 1, static_cast<size_t>(quickPrint.used), quickPrint.file);
        std::fflush(quickPrint.file);
    }
    quickPrint.used = 0;
    quickPrint.buffer[0] = '\0';
}

void QuickPrint_Shutdown()
{
    QuickPrint_Flush();
    if (quickPrint.file)
        std::fclose(quickPrint.file);
    quickPrint.file = nullptr;
    quickPrint.openAttempted = false;
}
