/*
 * Spins on two counters with no record of the owner: each side announces itself in its own counter
 * before trusting the other's, so a reader and a writer cannot both get in.
 */
#include "database/threads_interlock.h"

#include "universal/assertive.h"
#include "win32/win_critsect.h"

static int32_t AtomicAdd(volatile int32_t *value, int32_t delta)
{
    return __atomic_fetch_add(value, delta, __ATOMIC_SEQ_CST);
}

static int32_t AtomicLoad(const volatile int32_t *value)
{
    return __atomic_load_n(value, __ATOMIC_SEQ_CST);
}

void Sys_LockRead(SpinRWLock *critSect)
{
    AtomicAdd(&critSect->readCount, 1);
    while (AtomicLoad(&critSect->writeCount) != 0)
        Sys_Sleep(0);
}

void Sys_UnlockRead(SpinRWLock *critSect)
{
    ASSERT(critSect->readCount > 0);
    AtomicAdd(&critSect->readCount, -1);
}

void Sys_LockWrite(SpinRWLock *critSect)
{
    for (;;) {
        if (AtomicLoad(&critSect->readCount) == 0) {
            // The add returns the old value, so 0 means no other writer. Readers are checked again
            // because one may have arrived since the first look; backing out then lets it proceed.
            if (AtomicAdd(&critSect->writeCount, 1) == 0 && AtomicLoad(&critSect->readCount) == 0)
                return;
            AtomicAdd(&critSect->writeCount, -1);
        }
        Sys_Sleep(0);
    }
}

void Sys_UnlockWrite(SpinRWLock *critSect)
{
    ASSERT(critSect->writeCount > 0);
    AtomicAdd(&critSect->writeCount, -1);
}
