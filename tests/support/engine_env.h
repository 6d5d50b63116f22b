#pragma once
// The engine brought up for tests and benchmarks, in layers that each run once per process,
// with print and assertion capture, a driven clock and dvar setters. Free of GoogleTest, so
// the benchmarks build it too; engine_test_env.h adds the test-only parts.
#include <string>
#include <vector>

#include "qcommon/com_error.h"
#include "qcommon/dvar.h"

// Critical sections, the main thread, the script string list, the dvar store, commands, the
// command buffer and the parse contexts.
void EngineEnv_InitCore();
// The core and the hunk (15 MiB without the useFastFile dvar).
void EngineEnv_InitHunk();
// The script debug hunk, where animation lists keep their debug names, made once: as in the
// program, it lives from start-up to quit, and lists left on the level hunk free their names into
// it at the next hunk clear.
void EngineEnv_InitScriptDebugHunk();
// The core and the network channel, seeded with a fixed value.
void EngineEnv_InitNetProto();
// The core and the message coder's tables (Huffman tree, net-field tables), built up front so
// that the first coded message pays nothing for them.
void EngineEnv_InitMessages();

// Clears a raised error without the clean-up, so that the next Com_Error unwinds again instead
// of being taken for an error inside an error, and drops the command arguments the unwind left.
void EngineEnv_ClearPendingError();

// Runs fn; true when it raised Com_Error, whose text is then in com_errorMessage. The error is
// marked handled so that the next one is not taken for an error inside an error.
template <class Fn> bool EngineEnv_Raises(Fn &&fn)
{
    const bool completed = Com_RunWithRecovery(fn);
    com_errorEntered = 0;
    return !completed;
}

// Registers an int, float or bool dvar when missing and sets its value.
const dvar_t *EngineEnv_SetInt(const char *name, int value);
const dvar_t *EngineEnv_SetFloat(const char *name, float value);
const dvar_t *EngineEnv_SetBool(const char *name, bool value);
// Sets an integer or boolean dvar.
void EngineEnv_SetDvar(const dvar_t *dvar, int value);

// The test clock: Sys_Milliseconds returns EngineEnv_Now(); each read advances it by `step`.
void EngineEnv_InstallClock(int start, int step = 0);
// A clock standing still at a time far beyond every earlier fresh clock of the process, so that
// no error chain of an earlier test carries over; returns the start.
int EngineEnv_InstallFreshClock();
void EngineEnv_SetNow(int now);
void EngineEnv_SetStep(int step);
int EngineEnv_Now();
int EngineEnv_ClockCalls();
void EngineEnv_RemoveClock();

// The test clock while it lives.
class EngineTestClock {
public:
    explicit EngineTestClock(int start) { EngineEnv_InstallClock(start); }
    ~EngineTestClock() { EngineEnv_RemoveClock(); }
    EngineTestClock(const EngineTestClock &) = delete;
    EngineTestClock &operator=(const EngineTestClock &) = delete;
    void Set(int now) { EngineEnv_SetNow(now); }
    void Advance(int ms) { EngineEnv_SetNow(EngineEnv_Now() + ms); }
};

// Collects everything printed while it lives. A capture made inside another takes the prints
// until it ends; the outer one then goes on.
class EnginePrintCapture {
public:
    EnginePrintCapture();
    ~EnginePrintCapture();
    EnginePrintCapture(const EnginePrintCapture &) = delete;
    EnginePrintCapture &operator=(const EnginePrintCapture &) = delete;
    std::string Text() const;
    bool Saw(const std::string &text) const { return Text().find(text) != std::string::npos; }
    int Count(const std::string &text) const;
    void Clear();
    // Ends the (innermost) capture before its end of life and gives everything it took.
    std::string Stop();

private:
    static void Flush(char *text);
    void Begin();
    void End();

    EnginePrintCapture *m_outer;
    bool m_stopped = false;
    std::string m_text;
    char m_buffer[16384];
};

// Records assertion failures ("expression message") and lets the site continue.
class EngineAssertCapture {
public:
    EngineAssertCapture();
    ~EngineAssertCapture();
    EngineAssertCapture(const EngineAssertCapture &) = delete;
    EngineAssertCapture &operator=(const EngineAssertCapture &) = delete;
    int Count() const;
    bool Saw(const std::string &text) const;
    // Every report so far, one a line.
    std::string Text() const;
    void Clear();
};
