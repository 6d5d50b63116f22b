/*
 * Hands out short-lived memory by moving a cursor through blocks taken from a slot pool; single
 * allocations are not freed, only whole blocks by reset or rewind. The block chain, cursor and end
 * are shared state. Only allocate_concurrent takes the count mutex, so the other methods must not
 * run beside it.
 */
#include "zk/physics/include/phys_mem.h"

// Rounds up to a multiple of alignment, which must be a power of two for the mask to work: 0x1003
// with 16 becomes 0x1012 masked down to 0x1010.
static uintptr_t phys_transient_align(uintptr_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
}

// The request placed in [cur, end): its start, or null when it does not fit.
static char *phys_transient_fit(char *cur, char *end, uint32_t size, uint32_t alignment)
{
    if (!cur)
        return nullptr;
    const uintptr_t rounded = phys_transient_align(reinterpret_cast<uintptr_t>(cur), alignment);
    const uintptr_t limit = reinterpret_cast<uintptr_t>(end);
    // Comparing size with the space left avoids a sum that could wrap, and the first test keeps
    // the subtraction from going below zero.
    if (rounded > limit || size > limit - rounded)
        return nullptr;
    return reinterpret_cast<char *>(rounded);
}

char *phys_transient_allocator::bump(uint32_t size, uint32_t alignment)
{
    char *cur = m_buffer_cur.load(std::memory_order_relaxed);
    char *ptr = phys_transient_fit(cur, m_buffer_end, size, alignment);
    if (ptr)
        m_buffer_cur.store(ptr + size, std::memory_order_relaxed);
    return ptr;
}

bool phys_transient_allocator::add_block()
{
    if (!m_block_pool)
        m_block_pool = phys_slot_pool_get(PHYS_TRANSIENT_BLOCK_SIZE, PHYS_TRANSIENT_BLOCK_ALIGNMENT);
    if (!m_block_pool)
        return false;
    phys_transient_block *block = static_cast<phys_transient_block *>(phys_slot_pool_pop(m_block_pool));
    if (!block)
        return false;
    block->m_size = PHYS_TRANSIENT_BLOCK_SIZE;
    block->m_alignment = PHYS_TRANSIENT_BLOCK_ALIGNMENT;
    block->m_next = m_first_block;
    m_first_block = block;
    m_block_total += PHYS_TRANSIENT_BLOCK_SIZE;
    // The block's header sits at its own start, so usable memory runs from block + 1 to the end of
    // the block. Space left in the previous block is given up.
    m_buffer_end = reinterpret_cast<char *>(block) + PHYS_TRANSIENT_BLOCK_SIZE;
    m_buffer_cur.store(reinterpret_cast<char *>(block + 1), std::memory_order_relaxed);
    return true;
}

void phys_transient_allocator::report_failure(void *ptr, bool no_error, const char *message)
{
    PHYS_ASSERT_MSG(ptr || no_error, "ptr || no_error", message);
}

static void phys_transient_too_large()
{
    zkWarning("transient allocation too large, increase block_size.");
}

void *phys_transient_allocator::allocate(uint32_t size, uint32_t alignment, bool no_error, const char *message)
{
    char *ptr = bump(size, alignment);
    if (!ptr && add_block())
        ptr = bump(size, alignment);
    if (!ptr) {
        phys_transient_too_large();
        report_failure(ptr, no_error, message);
    }
    return ptr;
}

void *phys_transient_allocator::allocate_concurrent(uint32_t size, uint32_t alignment, bool no_error,
                                                    const char *message)
{
    // The shared hold keeps the block and its end fixed while threads race on the cursor alone. An
    // exchange that loses reloads cur, and the fit is worked out again from there.
    phys_count_mutex_lock_shared(&m_count);
    char *cur = m_buffer_cur.load();
    char *ptr;
    while ((ptr = phys_transient_fit(cur, m_buffer_end, size, alignment)) &&
           !m_buffer_cur.compare_exchange_weak(cur, ptr + size)) {
    }
    phys_count_mutex_unlock_shared(&m_count);
    if (ptr)
        return ptr;

    phys_count_mutex_lock(&m_count);
    // Another thread may have added a block between the two locks, so the current one is tried
    // again before a new one is taken.
    ptr = bump(size, alignment);
    if (!ptr && add_block())
        ptr = bump(size, alignment);
    if (!ptr)
        phys_transient_too_large();
    phys_count_mutex_unlock(&m_count);
    if (!ptr)
        report_failure(ptr, no_error, message);
    return ptr;
}

// Pushes the blocks in front of `keep` back to the pool.
static void phys_transient_release_until(phys_transient_block *block, phys_transient_block *keep, phys_slot_pool *pool)
{
    while (block && block != keep) {
        // The link is read first because a pushed block belongs to the pool.
        phys_transient_block *next = block->m_next;
        phys_slot_pool_push(pool, block);
        block = next;
    }
}

void phys_transient_allocator::reset()
{
    phys_transient_release_until(m_first_block, nullptr, m_block_pool);
    m_first_block = nullptr;
    m_buffer_cur.store(nullptr, std::memory_order_relaxed);
    m_buffer_end = nullptr;
    m_block_total = 0;
}

phys_transient_mark phys_transient_allocator::get_mark() const
{
    return {m_first_block, m_buffer_cur.load(std::memory_order_relaxed), m_buffer_end, m_block_total};
}

// Everything allocated since the mark becomes invalid. The mark's block must still be in the
// chain, so a mark does not outlive a reset or a rewind to an earlier block.
void phys_transient_allocator::rewind(const phys_transient_mark &mark)
{
    phys_transient_release_until(m_first_block, mark.m_first_block, m_block_pool);
    m_first_block = mark.m_first_block;
    m_buffer_cur.store(mark.m_buffer_cur, std::memory_order_relaxed);
    m_buffer_end = mark.m_buffer_end;
    m_block_total = mark.m_block_total;
}
