#pragma once
// The engine test environment: engine_env.h with what only the tests use (standard-output
// capture and a fixture with an assertion counter), and the names the tests use for them.
#include <string>

#include <gtest/gtest.h>

#include "support/engine_env.h"

// Captures what reaches standard output between construction and Text().
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;
    std::string Text();

private:
    bool m_active;
    std::string m_text;
};

// Assertion failures seen by CountingAssertHandler, which lets the site continue.
extern int g_assertCount;
bool CountingAssertHandler(const char *file, int line, int type, const char *expression, const char *message);

// The engine core and hunk up and the assertion count at zero; TearDown puts the default
// assertion handler back.
class EngineTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Names of the command, dvar and memory tests.
inline void CmdTest_Init()
{
    EngineEnv_InitCore();
}
inline void CmdTest_RecoverFromError()
{
    EngineEnv_ClearPendingError();
}
using CmdPrintCapture = EnginePrintCapture;
using CmdAssertCapture = EngineAssertCapture;

// Names of the low-layer tests (print path, errors, main loop, platform layer).
inline void CoreTest_Init()
{
    // The error clean-up clears temporary hunk memory.
    EngineEnv_InitHunk();
}
inline void CoreTest_ClearPendingError()
{
    EngineEnv_ClearPendingError();
}
inline void CoreTest_InstallClock(int start, int step = 0)
{
    EngineEnv_InstallClock(start, step);
}
inline int CoreTest_InstallFreshClock()
{
    return EngineEnv_InstallFreshClock();
}
inline void CoreTest_SetNow(int now)
{
    EngineEnv_SetNow(now);
}
inline void CoreTest_SetStep(int step)
{
    EngineEnv_SetStep(step);
}
inline int CoreTest_Now()
{
    return EngineEnv_Now();
}
inline int CoreTest_ClockCalls()
{
    return EngineEnv_ClockCalls();
}
inline void CoreTest_RemoveClock()
{
    EngineEnv_RemoveClock();
}
inline const dvar_t *CoreTest_SetInt(const char *name, int value)
{
    return EngineEnv_SetInt(name, value);
}
inline const dvar_t *CoreTest_SetFloat(const char *name, float value)
{
    return EngineEnv_SetFloat(name, value);
}
inline const dvar_t *CoreTest_SetBool(const char *name, bool value)
{
    return EngineEnv_SetBool(name, value);
}
