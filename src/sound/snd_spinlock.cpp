/*
 * Implements a lock whose owner word holds a thread id; the count is changed by the owner alone,
 * so it needs no atomic.
 */
#include "sound/snd_spinlock.h"

#include <atomic>
#include <thread>

#include "win32/win_threads.h"
#include "zk/zk_system.h"

void RecursiveSpinLock_Enter(RecursiveSpinLock *lock)
{
    const uint64_t self = Sys_GetCurrentThreadId();
    if (lock->ownerThreadId.load(std::memory_order_acquire) == self) {
        ++lock->recursionCount;
        return;
    }
    uint64_t expected = 0;
    while (!lock->ownerThreadId.compare_exchange_weak(expected, self, std::memory_order_acquire)) {
        // A failed exchange stores the current owner's id in expected; without this reset the next
        // try could take the lock from its holder.
        expected = 0;
        std::this_thread::yield();
    }
    ZK_HAPPENS_AFTER(lock);
    lock->recursionCount = 1;
}

void phys_recursive_lock_acquire(RecursiveSpinLock *lock)
{
    RecursiveSpinLock_Enter(lock);
}

void phys_recursive_lock_release(RecursiveSpinLock *lock)
{
    if (--lock->recursionCount == 0) {
        ZK_HAPPENS_BEFORE(lock);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        lock->ownerThreadId.store(0, std::memory_order_release);
    }
}
