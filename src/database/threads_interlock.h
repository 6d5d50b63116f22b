#pragma once
// The spin read/write lock: two counters changed only by interlocked operations. Readers count
// themselves in and wait for no writer; a writer waits for no reader and holds the write count.
#include <cstdint>

struct SpinRWLock {
    volatile int32_t readCount;
    volatile int32_t writeCount;
};

void Sys_LockRead(SpinRWLock *critSect);
void Sys_UnlockRead(SpinRWLock *critSect);
void Sys_LockWrite(SpinRWLock *critSect);
void Sys_UnlockWrite(SpinRWLock *critSect);
