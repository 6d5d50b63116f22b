#pragma once
// The recorder back to its state before Blackbox_Init: stopped, nothing recorded, no throttles and
// every event recorded. Blackbox_Init starts the definitions and the stream afresh itself.
#include "universal/blackbox.h"
#include "win32/win_critsect.h"

inline void BlackboxTest_Reset()
{
    Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
    g_blackboxInitialized.store(false);
    g_blackboxDirty.store(false);
    g_blackboxThrottledTypeCount = 0;
    g_blackboxThrottleDefaultRecords = true;
    Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
}
