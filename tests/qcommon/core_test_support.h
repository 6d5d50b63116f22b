#pragma once
// Shared set-up of the low-layer tests: the main thread's record, the dvar and command stores,
// a test clock, and helpers that register the dvars the print path and the main loop read.
#include <string>

#include "qcommon/dvar.h"

// Runs once per process: critical sections, the main thread, dvars and commands.
void CoreTest_Init();

// The test clock: Sys_Milliseconds returns CoreTest_Now(); each call advances it by `step`.
void CoreTest_InstallClock(int start, int step = 0);
// A clock standing still at a time far beyond every earlier fresh clock of the process, so that
// no error chain of an earlier test carries over; returns the start.
int CoreTest_InstallFreshClock();
void CoreTest_SetNow(int now);
void CoreTest_SetStep(int step);
int CoreTest_Now();
int CoreTest_ClockCalls();
void CoreTest_RemoveClock();

// Registers an int, float or bool dvar when missing and sets its value.
const dvar_t *CoreTest_SetInt(const char *name, int value);
const dvar_t *CoreTest_SetFloat(const char *name, float value);
const dvar_t *CoreTest_SetBool(const char *name, bool value);

// Clears a pending error without the clean-up (for tests that only look at raising) and the
// command arguments the unwind left.
void CoreTest_ClearPendingError();

// Captures what reaches standard output between construction and Text().
class StdoutCapture {
  public:
    StdoutCapture();
    ~StdoutCapture();
    std::string Text();

  private:
    bool m_active;
    std::string m_text;
};
