/*
 * Backs the command, dvar and memory tests with one-time engine set-up and with captures of
 * printed text and assertion failures. What is captured lives in file-level statics that each
 * capture's constructor empties, so a test keeps one capture of a kind alive at a time.
 */
#include "qcommon/cmd_test_support.h"

#include <mutex>

#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

void CmdTest_Init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Sys_InitCriticalSections();
        Sys_InitMainThread();
        // Dvars may already be running from another set-up in this process; starting them again is
        // skipped.
        if (!Dvar_IsSystemActive())
            Dvar_Init();
        Cmd_Init();
        Cbuf_Init();
    });
}

void CmdTest_RecoverFromError()
{
    com_errorEntered = 0;
    Cmd_ResetArgs();
}

static std::string s_printed;

static void CmdPrintFlush(char *text)
{
    s_printed += text;
}

CmdPrintCapture::CmdPrintCapture()
{
    s_printed.clear();
    // Text() appends the buffer as a C string, so it has to start out terminated.
    m_buffer[0] = 0;
    Com_BeginRedirect(m_buffer, sizeof(m_buffer), CmdPrintFlush);
}

CmdPrintCapture::~CmdPrintCapture()
{
    Com_EndRedirect();
}

std::string CmdPrintCapture::Text() const
{
    // Flushed text is older than what still waits in the buffer, so it comes first.
    return s_printed + m_buffer;
}

int CmdPrintCapture::Count(const std::string &text) const
{
    const std::string all = Text();
    int count = 0;
    // Matches do not overlap: "aa" in "aaaa" counts 2, at 0 and 2. The text needs at least one
    // character, because its length is the step forward.
    for (size_t pos = all.find(text); pos != std::string::npos; pos = all.find(text, pos + text.size()))
        ++count;
    return count;
}

void CmdPrintCapture::Clear()
{
    s_printed.clear();
    m_buffer[0] = 0;
}

static std::vector<std::string> s_asserts;

static bool CmdAssertHandler(const char *, int, int, const char *expression, const char *message)
{
    s_asserts.push_back(std::string(expression ? expression : "") + " " + (message ? message : ""));
    return true;
}

CmdAssertCapture::CmdAssertCapture()
{
    s_asserts.clear();
    Assert_SetHandler(CmdAssertHandler);
}

CmdAssertCapture::~CmdAssertCapture()
{
    Assert_SetHandler(nullptr);
}

int CmdAssertCapture::Count() const
{
    return static_cast<int>(s_asserts.size());
}

bool CmdAssertCapture::Saw(const std::string &text) const
{
    for (const std::string &s : s_asserts) {
        if (s.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void CmdAssertCapture::Clear()
{
    s_asserts.clear();
}
