#pragma once
// The spin read/write lock of the engine core, and the asset lookups it makes.
#include <cstdint>

#include "database/db_registry.h"

// Readers and writers are counted with interlocked operations; a writer waits for no reader.
struct SpinRWLock {
    volatile int32_t readCount;
    volatile int32_t writeCount;
};

void Sys_LockRead(SpinRWLock *critSect);
void Sys_UnlockRead(SpinRWLock *critSect);
void Sys_LockWrite(SpinRWLock *critSect);
void Sys_UnlockWrite(SpinRWLock *critSect);
