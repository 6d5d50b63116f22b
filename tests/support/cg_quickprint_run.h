#pragma once
// The quick-print log back to a fresh process's state: closed, empty, and not yet created in this
// run, so that the next flush truncates the file again.
#include "cgame/cg_quickprint.h"

inline void QuickPrintTest_BeginRun()
{
    QuickPrint_Shutdown();
    quickPrint = QuickPrintLog{};
}
