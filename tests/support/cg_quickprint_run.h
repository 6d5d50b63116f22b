#pragma once
// The quick-print log back to a fresh process's state: closed, empty, and not yet created in this
// run, so that the next flush truncates the file again.
#include "cgame/cg_quickprint.h"

inline void QuickPrintTest_BeginRun()
{
    QuickPrint_Shutdown();
    quickPrint = QuickPrintLog{};
}

// What the buffer holds is dropped unwritten, and a run begins: for tests that read the buffer.
inline void QuickPrintTest_Discard()
{
    quickPrint.used = 0;
    quickPrint.buffer[0] = '\0';
    QuickPrintTest_BeginRun();
}
