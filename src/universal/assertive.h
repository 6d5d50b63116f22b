#pragma once
// Assertion sites and their reports. Every failed assertion goes through Assert_ReportFailure,
// which prints a report with the call stack resolved from the linker .map files beside the
// executable (and the executable's own symbols), records it as a telemetry alert and shows it;
// when it returns false the site breaks into the debugger. Com_Error prints its stack with the
// same capture and formatter.
#include <cstdint>
#include <cstdio>

enum : int {
    ASSERT_MESSAGE_SIZE = 4096,
    ASSERT_USER_MESSAGE_SIZE = 1024,
    ASSERT_LINE_BUFFER_SIZE = 4096,
    ASSERT_STACK_MAX = 32,
    ASSERT_NAME_SIZE = 64,
};

// Assert types.
enum : int {
    ASSERT_TYPE_ASSERT = 0,
    ASSERT_TYPE_SANITY = 1,
    ASSERT_TYPE_INTERNAL = 2,
};

struct AssertStackEntry {
    uint32_t address; // of the call instruction (return address - 5)
    char module[ASSERT_NAME_SIZE];
    char function[ASSERT_NAME_SIZE];
    char object[ASSERT_NAME_SIZE];
    uint32_t symbolAddress;
    char sourceFile[ASSERT_NAME_SIZE];
    uint32_t lineAddress;
    int32_t line;
};

// type: 0 assertion, 1 sanity check, other values internal error.
bool Assert_ReportFailure(const char *file, int line, int type, const char *expression, const char *format, ...)
    __attribute__((format(printf, 5, 6)));

// Tests install a handler to observe assertion failures and let the site continue
// (return true). With no handler the full report runs.
using AssertHandler = bool (*)(const char *file, int line, int type, const char *expression, const char *message);
void Assert_SetHandler(AssertHandler handler);

// The site's debugger break (ends the process when no debugger catches it).
[[noreturn]] void Assert_Break();

// The quit-on-error decision: recomputed from "quit_on_error" and "r_vc_compile" while the dvar
// system is active, the remembered answer afterwards.
void Assert_UpdateQuitOnError();
bool Assert_ShouldQuitOnError();

// Start-up registration of the handler's buffers with memory tracking.
void Assert_RegisterStaticBuffers();

// The stack table: cleared and filled from the calling thread's stack, skipping skipFrames
// frames after the caller's own; or, when startAddress is the interrupted instruction of a
// signal on this stack, from that frame on. Returns the number of entries.
int Assert_CaptureStack(int skipFrames, const void *startAddress = nullptr);
const AssertStackEntry *Assert_GetStackTable(int *count);
void Assert_ClearStack();
// Resolves the captured addresses from the .map files of the executable's folder (or its
// subfolder) and then from the symbol tables of the loaded modules; returns 0.
void Assert_LoadMapSymbols(const char *subfolder);
int Assert_ResolveStack();
// One line per entry with a module; returns the characters written.
int Assert_FormatStack(int size, char *buffer);
// Capture (skipping the caller's frame and skipFrames more), resolve and format in one step,
// under the handler's lock; returns the characters written.
int Assert_FormatCurrentStack(int skipFrames, char *buffer, int size, const void *startAddress = nullptr);

// Parses one .map file of a module loaded at base, naming its entries' module label; false
// after a format error (shown, and the rest of the file ignored) or when the file has no load
// address line. Symbols found before an error stay.
bool Assert_ParseMapFile(FILE *file, uint32_t base, const char *moduleLabel);

int Assert_BuildReport(const char *message, int line, char *buffer, const char *expression, const char *file, int type,
                       int size);
void Assert_CopyToClipboard(const char *text);
// True for Cancel or when noExit is 1; OK otherwise ends the process.
bool Assert_ShowDialog(int type, int noExit);
void Assert_HideGameWindows();
// The message box of this platform: the caption and the text on the console.
void Assert_ShowMessageBox(const char *caption, const char *text);

#define ASSERT(expr)                                                                           \
    do {                                                                                       \
        if (!(expr) && !Assert_ReportFailure(__FILE__, __LINE__, 0, "(" #expr ")", "%s", ""))  \
            Assert_Break();                                                                    \
    } while (0)

#define ASSERT_MSG(expr, ...)                                                                  \
    do {                                                                                       \
        if (!(expr) && !Assert_ReportFailure(__FILE__, __LINE__, 0, "(" #expr ")", __VA_ARGS__)) \
            Assert_Break();                                                                    \
    } while (0)

// Sanity check: a condition that holds unless data is corrupt.
#define SANITY_CHECK(expr)                                                                     \
    do {                                                                                       \
        if (!(expr) && !Assert_ReportFailure(__FILE__, __LINE__, 1, "(" #expr ")", "%s", ""))  \
            Assert_Break();                                                                    \
    } while (0)
