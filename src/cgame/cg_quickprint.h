#pragma once
// The quick-print log: text gathered in a small buffer and written to "quickprint.log" (in the
// working folder) in blocks, so that per-message debug output costs little between flushes.
#include <cstdarg>
#include <cstdio>

enum : int {
    QUICKPRINT_BUFFER_SIZE = 5120,
    QUICKPRINT_FLUSH_AT = 3840,
};

// Appends the text; flushes once the buffer holds QUICKPRINT_FLUSH_AT characters or more, and
// before a text that would not fit. A text longer than the whole buffer is cut.
void QuickPrint_Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void QuickPrint_VPrintf(const char *format, va_list args);
// Writes the buffer to the log and empties it; an empty buffer writes (and creates) nothing.
void QuickPrint_Flush();
// Flushes and closes the log. The file is truncated once per run: a later flush in the same run
// appends to it.
void QuickPrint_Shutdown();

struct QuickPrintLog {
    char buffer[QUICKPRINT_BUFFER_SIZE];
    int used;
    std::FILE *file;
    bool openAttempted;
    // Set once the file was created in this run; a reopen after a shutdown appends.
    bool createdThisRun;
};
extern QuickPrintLog quickPrint;
