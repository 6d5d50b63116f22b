#pragma once
// The physics library's spin locks. Waiting threads yield; owners are thread ids of the job
// queue's numbering, so a lock taken on a worker and on the main thread never share an owner.
#include <atomic>
#include <cstdint>

// Shared/exclusive counter: 1 free, 0 held exclusively, 1 + n with n shared holders.
struct phys_count_mutex {
    std::atomic<int32_t> m_count{1};
};

void phys_count_mutex_lock_shared(phys_count_mutex *mutex);
void phys_count_mutex_unlock_shared(phys_count_mutex *mutex);
void phys_count_mutex_lock(phys_count_mutex *mutex);
void phys_count_mutex_unlock(phys_count_mutex *mutex);

// Plain spin lock: 0 free, 1 held.
struct phys_token_mutex {
    std::atomic<int32_t> m_token{0};
};

void phys_token_mutex_lock(phys_token_mutex *mutex);
void phys_token_mutex_unlock(phys_token_mutex *mutex);

// Reader-writer spin lock: the gate holds the owner's thread id. A shared hold passes through
// the gate and raises the reader count; an exclusive hold keeps the gate until the readers have
// left, and its owner may enter again, shared or exclusive.
struct phys_rw_lock {
    std::atomic<uint32_t> m_owner{0};
    std::atomic<int32_t> m_reader_count{0};
    int32_t m_owner_count = 0; // touched only by the gate's owner
};

void phys_rw_lock_shared(phys_rw_lock *lock);
void phys_rw_lock_shared_release(phys_rw_lock *lock);
void phys_rw_lock_exclusive(phys_rw_lock *lock);
void phys_rw_lock_exclusive_release(phys_rw_lock *lock);

// The caller's thread id (never 0).
uint32_t phys_current_thread_id();
