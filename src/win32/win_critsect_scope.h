#pragma once
// Holds one indexed critical section for a scope, so that an error unwinding through the scope
// (Com_Error) leaves the section as well.
#include "win32/win_critsect.h"

class CriticalSectionScope {
public:
    explicit CriticalSectionScope(int critSect) : m_critSect(critSect) { Sys_EnterCriticalSection(critSect); }
    ~CriticalSectionScope() { Sys_LeaveCriticalSection(m_critSect); }
    CriticalSectionScope(const CriticalSectionScope &) = delete;
    CriticalSectionScope &operator=(const CriticalSectionScope &) = delete;

private:
    int m_critSect;
};
