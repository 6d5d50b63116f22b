#pragma once
// Shared by the memory tests: observes assertion failures and lets the site continue, and
// captures what is printed.
#include <string>
#include <vector>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"

class MemoryAssertCapture {
public:
    MemoryAssertCapture()
    {
        s_messages.clear();
        s_expressions.clear();
        Assert_SetHandler(&MemoryAssertCapture::Handler);
    }
    ~MemoryAssertCapture() { Assert_SetHandler(nullptr); }

    int Count() const { return static_cast<int>(s_messages.size()); }
    bool Saw(const std::string &text) const
    {
        for (size_t i = 0; i < s_messages.size(); ++i) {
            if (s_messages[i].find(text) != std::string::npos || s_expressions[i].find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    void Clear()
    {
        s_messages.clear();
        s_expressions.clear();
    }

private:
    static bool Handler(const char *, int, int, const char *expression, const char *message)
    {
        s_expressions.push_back(expression ? expression : "");
        s_messages.push_back(message ? message : "");
        return true;
    }
    static inline std::vector<std::string> s_messages;
    static inline std::vector<std::string> s_expressions;
};

class MemoryPrintCapture {
public:
    MemoryPrintCapture()
    {
        s_text.clear();
        Com_BeginRedirect(m_buffer, sizeof(m_buffer), &MemoryPrintCapture::Flush);
    }
    ~MemoryPrintCapture() { Stop(); }

    const std::string &Stop()
    {
        if (!m_stopped) {
            Com_EndRedirect();
            m_stopped = true;
        }
        return s_text;
    }

private:
    static void Flush(char *text) { s_text += text; }
    static inline std::string s_text;
    char m_buffer[8192];
    bool m_stopped = false;
};

// Runs fn; true when it raised Com_Error. Clears the error state so the next error is not
// taken for a recursive one.
template <class Fn> bool MemoryRaisesComError(Fn &&fn)
{
    const bool completed = Com_RunWithRecovery(fn);
    com_errorEntered = 0;
    return !completed;
}
