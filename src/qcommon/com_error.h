#pragma once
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
