/*
 * Builds the physics locks from atomic words on which waiting threads spin and yield. The count
 * mutex reads 1 when free, 0 when held exclusively and 1 + n with n sharers; the token mutex swaps
 * between 0 and 1. The read-write lock uses its owner word as a gate, which readers pass briefly
 * to raise a count and a writer keeps shut until its last nested release.
 */
#include "zk/physics/include/phys_mutex.h"

#include <thread>

#include "zk/jobqueue/jobqueue.h"
#include "zk/physics/include/phys_assert.h"

uint32_t phys_current_thread_id()
{
    return jqGetCurrentThreadID();
}

static void phys_spin_yield()
{
    std::this_thread::yield();
}

// Takes the count from 1 to 2 for the first sharer and waits while it is 0. A failed exchange
// reloads count, so the zero test runs again on the fresh value.
void phys_count_mutex_lock_shared(phys_count_mutex *mutex)
{
    int32_t count = mutex->m_count.load();
    for (;;) {
        if (count == 0) {
            phys_spin_yield();
            count = mutex->m_count.load();
            continue;
        }
        if (mutex->m_count.compare_exchange_weak(count, count + 1))
            break;
    }
    ZK_HAPPENS_AFTER(mutex);
}

void phys_count_mutex_unlock_shared(phys_count_mutex *mutex)
{
    const int32_t count = mutex->m_count.load();
    // A count of 1 means nobody shares the lock; lowering it would give 0, the exclusive state,
    // and stall later callers.
    PHYS_ASSERT(count > 1, "count > 1");
    if (count <= 1)
        return;
    ZK_HAPPENS_BEFORE(mutex);
    mutex->m_count.fetch_sub(1);
}

// Spins until the word changes from `from` to `to`, then fences: the lock is held.
template <class W> static void phys_spin_swap(std::atomic<W> *word, W from, W to, const void *lock)
{
    W expected = from;
    while (!word->compare_exchange_weak(expected, to)) {
        // The failed exchange wrote the value it saw into expected. Without this reset, the next
        // try on a taken token mutex would compare 1 with 1 and seem to win.
        expected = from;
        phys_spin_yield();
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    ZK_HAPPENS_AFTER(lock);
}

// Releases a held lock word from `from` to `to`; the word must show the lock held.
static void phys_release_swap(std::atomic<int32_t> *word, int32_t from, int32_t to, const void *lock,
                              const char *held_text)
{
    PHYS_ASSERT(word->load() == from, held_text);
    ZK_HAPPENS_BEFORE(lock);
    const bool retv = word->compare_exchange_strong(from, to);
    PHYS_ASSERT(retv, "retv");
}

void phys_count_mutex_lock(phys_count_mutex *mutex)
{
    phys_spin_swap<int32_t>(&mutex->m_count, 1, 0, mutex);
}

void phys_count_mutex_unlock(phys_count_mutex *mutex)
{
    phys_release_swap(&mutex->m_count, 0, 1, mutex, "GetStuff32(&m_count) == 0");
}

void phys_token_mutex_lock(phys_token_mutex *mutex)
{
    phys_spin_swap<int32_t>(&mutex->m_token, 0, 1, mutex);
}

void phys_token_mutex_unlock(phys_token_mutex *mutex)
{
    phys_release_swap(&mutex->m_token, 1, 0, mutex, "GetStuff32(&m_token) == 1");
}

// Takes the gate for the calling thread, yielding while another thread holds it.
static void phys_rw_lock_take_gate(phys_rw_lock *lock, uint32_t self)
{
    phys_spin_swap<uint32_t>(&lock->m_owner, 0, self, lock);
}

static void phys_rw_lock_release_gate(phys_rw_lock *lock)
{
    ZK_HAPPENS_BEFORE(lock);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    lock->m_owner.store(0);
}

void phys_rw_lock_shared(phys_rw_lock *lock)
{
    const uint32_t self = phys_current_thread_id();
    // The owner skips the gate, as waiting for a word that holds its own id would never end.
    if (lock->m_owner.load() == self) {
        lock->m_reader_count.fetch_add(1);
        return;
    }
    phys_rw_lock_take_gate(lock, self);
    lock->m_reader_count.fetch_add(1);
    phys_rw_lock_release_gate(lock);
}

void phys_rw_lock_shared_release(phys_rw_lock *lock)
{
    const bool held = lock->m_reader_count.load() > 0;
    PHYS_ASSERT(held, "m_reader_count > 0");
    if (!held)
        return;
    ZK_HAPPENS_BEFORE(&lock->m_reader_count);
    lock->m_reader_count.fetch_sub(1);
}

void phys_rw_lock_exclusive(phys_rw_lock *lock)
{
    const uint32_t self = phys_current_thread_id();
    // Shutting the gate first keeps new readers out, so the count can drain to 0. A caller still
    // holding a shared lock would wait for itself.
    if (lock->m_owner.load() != self) {
        phys_rw_lock_take_gate(lock, self);
        while (lock->m_reader_count.load() != 0)
            phys_spin_yield();
        ZK_HAPPENS_AFTER(&lock->m_reader_count);
    }
    // Nested calls by the owner come straight here; after two calls, the first release leaves 1
    // and the gate stays shut.
    ++lock->m_owner_count;
}

void phys_rw_lock_exclusive_release(phys_rw_lock *lock)
{
    const bool owned = lock->m_owner.load() == phys_current_thread_id() && lock->m_owner_count > 0;
    PHYS_ASSERT(owned, "m_owner == self && m_owner_count > 0");
    if (owned && --lock->m_owner_count == 0)
        phys_rw_lock_release_gate(lock);
}
