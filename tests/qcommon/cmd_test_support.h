#pragma once
// Shared by the command, dvar and memory tests: one-time engine set-up, print capture and
// assertion capture.
#include <string>
#include <vector>

// Critical sections, the main thread, the dvar store and the command layer (once per process).
void CmdTest_Init();
// Clears a raised error so the next Com_Error unwinds again instead of ending the process,
// and drops the command arguments the unwinding left behind.
void CmdTest_RecoverFromError();

// Collects everything printed while alive.
class CmdPrintCapture {
public:
    CmdPrintCapture();
    ~CmdPrintCapture();
    CmdPrintCapture(const CmdPrintCapture &) = delete;
    CmdPrintCapture &operator=(const CmdPrintCapture &) = delete;
    std::string Text() const;
    bool Saw(const std::string &text) const { return Text().find(text) != std::string::npos; }
    int Count(const std::string &text) const;
    void Clear();

private:
    char m_buffer[16384];
};

// Records assertion failures and lets the site continue.
class CmdAssertCapture {
public:
    CmdAssertCapture();
    ~CmdAssertCapture();
    CmdAssertCapture(const CmdAssertCapture &) = delete;
    CmdAssertCapture &operator=(const CmdAssertCapture &) = delete;
    int Count() const;
    bool Saw(const std::string &text) const;
    void Clear();
};
