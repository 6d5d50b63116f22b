#include "support/engine_env.h"

#include <mutex>

#include "clientscript/scr_stringlist.h"
#include "ik/ik_system.h"
#include "live/live_base.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/msg.h"
#include "qcommon/net_chan.h"
#include "universal/assertive.h"
#include "universal/hunk_user.h"
#include "universal/com_hunk.h"
#include "universal/q_parse.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

void EngineEnv_InitCore()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Sys_InitCriticalSections();
        Sys_InitMainThread();
        // Dvars intern their names: the string list comes first, as in the start-up.
        if (!gScrStringGlob.inited)
            SL_Init();
        if (!Dvar_IsSystemActive())
            Dvar_Init();
        Cmd_Init();
        Cbuf_Init();
        Com_InitParse();
        // IK registers its settings at start-up; skeleton evaluations would otherwise do it
        // inside the first test that poses a model.
        IK_Init();
    });
}

void EngineEnv_InitHunk()
{
    EngineEnv_InitCore();
    static std::once_flag once;
    std::call_once(once, [] { Com_InitHunkMemory(); });
}

void EngineEnv_InitScriptDebugHunk()
{
    if (!g_ScriptDebugHunk)
        Hunk_InitDebugMemory();
}

void EngineEnv_InitNetProto()
{
    EngineEnv_InitCore();
    static std::once_flag once;
    std::call_once(once, [] {
        Netchan_Init(0x1234);
        // The online library starts before the sockets, as in the program.
        Live_Base_Init();
    });
}

void EngineEnv_InitMessages()
{
    EngineEnv_InitCore();
    static std::once_flag once;
    std::call_once(once, [] {
        uint8_t data[4];
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
    });
}

void EngineEnv_ClearPendingError()
{
    com_errorEntered = 0;
    // An unwind skips the pops of the commands it left.
    Cmd_ResetArgs();
}

// A dvar a test sets before its owner registers it may have its default changed: the owner's
// later registration gives its own default, which this test's value need not be.
constexpr uint32_t kTestDvarFlags = DVAR_CHANGEABLE_RESET;

const dvar_t *EngineEnv_SetInt(const char *name, int value)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    if (!dvar)
        dvar = Dvar_RegisterInt(name, value, -2147483647 - 1, 2147483647, kTestDvarFlags, "test");
    Dvar_SetInt(dvar, value);
    return dvar;
}

const dvar_t *EngineEnv_SetFloat(const char *name, float value)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    if (!dvar)
        dvar = Dvar_RegisterFloat(name, value, 0.0f, 10000.0f, kTestDvarFlags, "test");
    Dvar_SetFloat(dvar, value);
    return dvar;
}

const dvar_t *EngineEnv_SetBool(const char *name, bool value)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    if (!dvar)
        dvar = Dvar_RegisterBool(name, value, kTestDvarFlags, "test");
    Dvar_SetBool(dvar, value);
    return dvar;
}

void EngineEnv_SetDvar(const dvar_t *dvar, int value)
{
    ASSERT(dvar);
    if (dvar->type == DVAR_TYPE_BOOL)
        Dvar_SetBool(dvar, value != 0);
    else
        Dvar_SetInt(dvar, value);
}

static int s_clockNow;
static int s_clockStep;
static int s_clockCalls;

static int EngineEnv_Clock()
{
    ++s_clockCalls;
    const int now = s_clockNow;
    s_clockNow += s_clockStep;
    return now;
}

void EngineEnv_InstallClock(int start, int step)
{
    s_clockNow = start;
    s_clockStep = step;
    s_clockCalls = 0;
    Sys_SetTestClock(EngineEnv_Clock);
}

int EngineEnv_InstallFreshClock()
{
    static int s_base;
    s_base += 10000000;
    EngineEnv_InstallClock(s_base);
    return s_base;
}

void EngineEnv_SetNow(int now)
{
    s_clockNow = now;
}

void EngineEnv_SetStep(int step)
{
    s_clockStep = step;
}

int EngineEnv_Now()
{
    return s_clockNow;
}

int EngineEnv_ClockCalls()
{
    return s_clockCalls;
}

void EngineEnv_RemoveClock()
{
    Sys_SetTestClock(nullptr);
}

// The capture that takes the prints now; the redirect's flush has no room for a context.
static EnginePrintCapture *s_currentPrintCapture;

EnginePrintCapture::EnginePrintCapture() : m_outer(s_currentPrintCapture)
{
    if (m_outer) {
        // The outer capture keeps what it has; its redirect buffer is handed over.
        Com_EndRedirect();
    }
    s_currentPrintCapture = this;
    Begin();
}

EnginePrintCapture::~EnginePrintCapture()
{
    End();
}

void EnginePrintCapture::End()
{
    if (m_stopped)
        return;
    m_stopped = true;
    Com_EndRedirect();
    s_currentPrintCapture = m_outer;
    if (m_outer)
        m_outer->Begin();
}

std::string EnginePrintCapture::Stop()
{
    End();
    return m_text;
}

void EnginePrintCapture::Begin()
{
    m_buffer[0] = 0;
    Com_BeginRedirect(m_buffer, sizeof(m_buffer), &EnginePrintCapture::Flush);
}

void EnginePrintCapture::Flush(char *text)
{
    // Called under the redirect's critical section. The flushed text is emptied so that Text()
    // never counts it twice.
    EnginePrintCapture *capture = s_currentPrintCapture;
    if (!capture)
        return;
    capture->m_text += text;
    if (text == capture->m_buffer)
        text[0] = 0;
}

std::string EnginePrintCapture::Text() const
{
    Sys_EnterCriticalSection(CRITSECT_RD_BUFFER);
    std::string text = m_text;
    if (s_currentPrintCapture == this)
        text += m_buffer;
    Sys_LeaveCriticalSection(CRITSECT_RD_BUFFER);
    return text;
}

int EnginePrintCapture::Count(const std::string &text) const
{
    const std::string all = Text();
    int count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
        ++count;
    return count;
}

void EnginePrintCapture::Clear()
{
    Sys_EnterCriticalSection(CRITSECT_RD_BUFFER);
    m_text.clear();
    if (s_currentPrintCapture == this)
        m_buffer[0] = 0;
    Sys_LeaveCriticalSection(CRITSECT_RD_BUFFER);
}

static std::vector<std::string> s_assertReports;

static bool EngineEnv_AssertHandler(const char *file, int line, int, const char *expression, const char *message)
{
    // Where it fired leads the report: a test that only counts them shows it when it fails.
    s_assertReports.push_back(std::string(file ? file : "") + ":" + std::to_string(line) + ": " +
                              (expression ? expression : "") + " " + (message ? message : ""));
    return true;
}

EngineAssertCapture::EngineAssertCapture()
{
    s_assertReports.clear();
    Assert_SetHandler(EngineEnv_AssertHandler);
}

EngineAssertCapture::~EngineAssertCapture()
{
    Assert_SetHandler(nullptr);
}

int EngineAssertCapture::Count() const
{
    return static_cast<int>(s_assertReports.size());
}

bool EngineAssertCapture::Saw(const std::string &text) const
{
    for (const std::string &report : s_assertReports) {
        if (report.find(text) != std::string::npos)
            return true;
    }
    return false;
}

std::string EngineAssertCapture::Text() const
{
    std::string text;
    for (const std::string &report : s_assertReports)
        text += report + "\n";
    return text;
}

void EngineAssertCapture::Clear()
{
    s_assertReports.clear();
}
