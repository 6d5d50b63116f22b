#pragma once
// The processor counts and worker affinities laid out for a process allowed on the first n
// logical processors, whatever the machine has.
#include "win32/win_threads.h"

inline void ProcessorsTest_Use(int logical)
{
    Sys_InitProcessorsFromMask(logical >= 32 ? 0xFFFFFFFFu : (1u << logical) - 1u);
}
