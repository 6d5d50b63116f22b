#pragma once
#include <atomic>

// Recoverable errors (Com_Error) unwind to the calling thread's recovery point; fatal
// errors (Sys_Error) print and end the process.

enum errorCode_t : int {
    ERR_FATAL = 0,
    ERR_DROP = 1,
    ERR_SHOWMENU = 2,
    ERR_SERVERDISCONNECT = 3,
    ERR_DISCONNECT = 4,
    ERR_SCRIPT = 5,
    ERR_SCRIPT_COMPILE = 6,
    ERR_LOCALIZATION = 7,
};

// Thrown by Com_Error to reach the recovery point; caught only where a thread sets one.
struct ComErrorUnwind {
    int value; // -1 as the jump value of the original recovery point
};

// Runs fn under a recovery point. Returns false when an error unwound to it.
template <class Fn> bool Com_RunWithRecovery(Fn &&fn)
{
    try {
        fn();
        return true;
    } catch (const ComErrorUnwind &) {
        return false;
    }
}

void Com_Error(errorCode_t code, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Com_ErrorCleanup();
[[noreturn]] void Sys_Error(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void Sys_OutOfMemError(const char *fileName, int line);

// Error state: the text of the current error, whether one is raised or awaits clean-up, and the
// code of the last unwinding error.
extern char com_errorMessage[4096];
extern int com_errorEntered;
extern errorCode_t com_errorCode;
bool Com_ErrorIsPending();
errorCode_t Com_GetErrorCode();
const char *Com_GetErrorMessage();

// Text handed from another thread to the main thread by Sys_Error, and its request flag;
// the main loop ends the process through Sys_Error when the flag is set.
extern char sys_errorQuitText[4096];
extern std::atomic<bool> sys_quitRequested;
// On the main thread with a pending request: Sys_Error with the handed text.
void Sys_CheckErrorQuit();

void Com_PrintStack(void (*callback)(const char *stack));
bool Com_IsNoticeError(const char *text);
void Com_SetErrorMessage(const char *text);
void Com_SetErrorMessageAndTitle(const char *text, const char *titleKey);
[[noreturn]] void Com_ErrorFatalFromMessage();
// Registers the developer commands "error", "crash", "freeze" and "assert".
void Com_RegisterErrorCommands();
