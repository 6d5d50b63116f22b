/*
 * Gives tests a ready low layer and a clock they control. CoreTest_Init sets the process up once,
 * and the clock functions share three static integers that TestClock reads once Sys_SetTestClock
 * has installed it. The dvar setters register what is missing before they write, and StdoutCapture
 * wraps the capture of Google Test.
 */
#include "qcommon/core_test_support.h"

#include <gtest/gtest.h>

#include <mutex>

#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "support/files_test_support.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

void Dvar_Init();

void CoreTest_Init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Sys_InitCriticalSections();
        Sys_InitMainThread();
        // Another test environment may have started the dvars already, and the once flag knows
        // only of calls to this function.
        if (!Dvar_IsSystemActive())
            Dvar_Init();
        Cmd_Init();
        Cbuf_Init();
    });
    // The error clean-up clears temporary hunk memory.
    FilesTest_EnsureHunk();
}

static int s_now;
static int s_step;
static int s_calls;

static int TestClock()
{
    ++s_calls;
    // The reading is taken before the step: start 100 with step 3 reads 100, 103, 106.
    const int now = s_now;
    s_now += s_step;
    return now;
}

void CoreTest_InstallClock(int start, int step)
{
    s_now = start;
    s_step = step;
    s_calls = 0;
    Sys_SetTestClock(TestClock);
}

int CoreTest_InstallFreshClock()
{
    static int s_base;
    // The first clock starts at 10000000, the second at 20000000.
    s_base += 10000000;
    CoreTest_InstallClock(s_base);
    return s_base;
}

void CoreTest_SetNow(int now)
{
    s_now = now;
}

void CoreTest_SetStep(int step)
{
    s_step = step;
}

int CoreTest_Now()
{
    return s_now;
}

int CoreTest_ClockCalls()
{
    return s_calls;
}

void CoreTest_RemoveClock()
{
    Sys_SetTestClock(nullptr);
}

const dvar_t *CoreTest_SetInt(const char *name, int value)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    if (!dvar)
        dvar = Dvar_RegisterInt(name, value, -2147483647 - 1, 2147483647, DVAR_NOFLAG, "test");
    Dvar_SetInt(dvar, value);
    return dvar;
}

const dvar_t *CoreTest_SetFloat(const char *name, float value)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    if (!dvar)
        dvar = Dvar_RegisterFloat(name, value, 0.0f, 10000.0f, DVAR_NOFLAG, "test");
    // The range of 0 to 10000 applies only to a dvar registered here.
    Dvar_SetFloat(dvar, value);
    return dvar;
}

const dvar_t *CoreTest_SetBool(const char *name, bool value)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    if (!dvar)
        dvar = Dvar_RegisterBool(name, value, DVAR_NOFLAG, "test");
    Dvar_SetBool(dvar, value);
    return dvar;
}

void CoreTest_ClearPendingError()
{
    com_errorEntered = 0;
    // An unwind skips the pops of the commands it left.
    Cmd_ResetArgs();
}

StdoutCapture::StdoutCapture() : m_active(true)
{
    testing::internal::CaptureStdout();
}

StdoutCapture::~StdoutCapture()
{
    if (m_active)
        testing::internal::GetCapturedStdout();
}

std::string StdoutCapture::Text()
{
    // The first call ends the capture. Later calls return the same text, without anything printed
    // since.
    if (m_active) {
        m_text = testing::internal::GetCapturedStdout();
        m_active = false;
    }
    return m_text;
}
