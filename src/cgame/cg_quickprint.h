#pragma once
// The quick-print log: text gathered in a small buffer and written to "quickprint.log" in
// batches, so that per-message debug output costs little between flushes.

enum : int {
    QUICKPRINT_BUFFER_SIZE = 5120,
    QUICKPRINT_FLUSH_AT = 3840,
};

void QuickPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes the buffer to the log (opened for writing on first use) and empties it.
void QuickPrint_Flush();
// Flushes and closes the log.
void QuickPrint_Shutdown();
