#pragma once
// The recursive spin lock whose code the sound output, the job queue's atomic heap and the
// physics library's broad phase share.
#include <atomic>
#include <cstdint>

struct RecursiveSpinLock {
    std::atomic<uint64_t> ownerThreadId; // 0 while free
    int32_t recursionCount;
};

// The owner re-enters by counting; another thread spins until the owner word goes from 0 to its id.
// Leaving is the caller's: decrement the count and clear the owner at 0 (after ZK_HAPPENS_BEFORE
// on the lock for the thread checkers).
void RecursiveSpinLock_Enter(RecursiveSpinLock *lock);

// The same lock as the physics library takes it (its manager lock and the broad phase's merge
// lock): re-entered by its owner, otherwise spun for. Release lowers the count and, at zero,
// publishes with a full fence and frees the owner word.
void phys_recursive_lock_acquire(RecursiveSpinLock *lock);
void phys_recursive_lock_release(RecursiveSpinLock *lock);
