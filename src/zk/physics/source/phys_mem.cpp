/*
 * Serves physics allocations from one caller-supplied buffer, which holds the manager object
 * followed by an arena whose cursor only moves forward. A slot request is packed into a key of
 * size and alignment, the key finds or creates a pool in the hash table, and the pool hands out a
 * slot from its free list or, when that is empty, from the arena. Freed slots return to the free
 * list of their pool, never to the arena. Two words behind the requested bytes record the owning
 * pool and whether the slot is handed out. phys_mem_init has to run before any allocation.
 */
#include "zk/physics/include/phys_mem.h"

#include <cstring>
#include <thread>

// Also limits the number of pools to 63, because the modulus must be at least the pool count and
// stay below this size.
#define TABLE_SIZE 64
#define BUILTIN_POOL_COUNT 28

// Descriptors hashed by key; the modulus is chosen at every insertion for the least probe cost.
// Lookups happen on every slot operation: they walk the table without the lock and trust the
// walk when no rebuild ran meanwhile (m_version even and unchanged), taking the lock otherwise.
struct phys_hash_table {
    // Only the first m_mod buckets are in use, as a descriptor sits in bucket m_key % m_mod.
    std::atomic<phys_slot_pool *> m_buckets[TABLE_SIZE];
    std::atomic<uint32_t> m_mod;
    uint32_t m_longest_chain;
    uint32_t m_total_cost;
    std::atomic<uint32_t> m_version; // odd while a rebuild runs
};

// Lives at the aligned start of the buffer, with the arena directly behind it, so its size comes
// out of what the caller supplied.
struct phys_memory_manager {
    char *m_arena_begin;
    char *m_arena_end;
    std::atomic<char *> m_arena_cur;
    std::atomic<uint32_t> m_pool_count;
    // Held shared for lookups that could not go without a lock, and exclusively while a pool is
    // created and inserted. m_descriptor_lock is taken inside it, so code holding
    // m_descriptor_lock must not ask for this one.
    phys_count_mutex m_table_lock;
    phys_hash_table m_table;
    phys_token_mutex m_descriptor_lock;
    // The first 28 descriptors come from here and use no arena space; later ones are taken from
    // the arena.
    phys_slot_pool m_builtin_pools[BUILTIN_POOL_COUNT];
    int32_t m_builtin_pool_count;
};

void *g_phys_memory_buffer;
uint32_t g_phys_memory_buffer_size;
phys_memory_manager *g_phys_memory_manager;

static uintptr_t phys_align_up(uintptr_t value, uint32_t alignment)
{
    // alignment must be a power of two: 13 with alignment 8 becomes 20 and, with the low three
    // bits cleared, 16. The mask is widened before it is inverted; otherwise the upper half of a
    // 64-bit address would be cleared.
    return (value + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
}

void phys_mem_init(void *buffer, uint32_t size)
{
    PHYS_ASSERT(g_phys_memory_buffer == NULL, "g_phys_memory_buffer == NULL");
    PHYS_ASSERT(g_phys_memory_buffer_size == 0, "g_phys_memory_buffer_size == 0");
    PHYS_ASSERT(g_phys_memory_manager == NULL, "g_phys_memory_manager == NULL");
    const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t place = phys_align_up(begin, 8);
    // The bytes skipped to align the manager count against the size as well: a buffer starting 3
    // bytes before a multiple of 8 needs 3 bytes more.
    const bool fits = buffer && size >= sizeof(phys_memory_manager) + (place - begin);
    PHYS_ASSERT_MSG(fits, "size >= sizeof(phys_memory_manager)", "physics memory buffer too small.");
    // A second call while a manager exists leaves that manager untouched.
    if (!fits || g_phys_memory_manager)
        return;

    g_phys_memory_buffer = buffer;
    g_phys_memory_buffer_size = size;
    phys_memory_manager *manager = new (reinterpret_cast<void *>(place)) phys_memory_manager;
    manager->m_arena_begin = reinterpret_cast<char *>(place + sizeof(phys_memory_manager));
    manager->m_arena_end = static_cast<char *>(buffer) + size;
    manager->m_arena_cur.store(manager->m_arena_begin);
    manager->m_pool_count.store(0);
    for (std::atomic<phys_slot_pool *> &bucket : manager->m_table.m_buckets)
        bucket.store(nullptr);
    // An empty table still needs a modulus of 1, since lookups compute key % m_mod before they
    // know whether any pool exists.
    manager->m_table.m_mod.store(1);
    manager->m_table.m_longest_chain = 0;
    manager->m_table.m_total_cost = 0;
    manager->m_table.m_version.store(0);
    manager->m_builtin_pool_count = 0;
    // Set last, so the pointer that arena and pool requests test does not lead to half-filled
    // fields.
    g_phys_memory_manager = manager;
}

int phys_mem_shutdown()
{
    // Ends the use of all slots and pools at once. The buffer is not freed here and stays with the
    // caller; clearing the three globals lets phys_mem_init run again.
    if (g_phys_memory_manager)
        g_phys_memory_manager->~phys_memory_manager();
    g_phys_memory_buffer = nullptr;
    g_phys_memory_buffer_size = 0;
    g_phys_memory_manager = nullptr;
    return 0;
}

uint32_t phys_mem_pack_key(uint32_t size, uint32_t alignment)
{
    PHYS_ASSERT(size <= 0xFFFF, "size <= 0xFFFF");
    PHYS_ASSERT(alignment <= 0xFFFF, "alignment <= 0xFFFF");
    // Size fills the low 16 bits and alignment the high 16: size 40 with alignment 8 gives 524328.
    // A size above 0xFFFF would spill into the alignment and match another pool's key.
    return size | alignment << 16;
}

// Lock-free bump of the arena cursor. The end test is written so that it cannot wrap.
static void *phys_mem_arena_take(phys_memory_manager *manager, uint32_t size, uint32_t alignment)
{
    const uintptr_t end = reinterpret_cast<uintptr_t>(manager->m_arena_end);
    char *cur = manager->m_arena_cur.load();
    for (;;) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(cur);
        // Rounding up moves the address by at most alignment - 1, so past this test rounded cannot
        // exceed end and the next subtraction cannot wrap. The test is slightly strict: with 6
        // bytes left and alignment 8 it refuses even an aligned cursor.
        if (at > end || end - at < alignment - 1)
            return nullptr;
        const uintptr_t rounded = phys_align_up(at, alignment);
        if (size > end - rounded)
            return nullptr;
        char *next = reinterpret_cast<char *>(rounded + size);
        // A failed exchange loads the current cursor into cur, so the next round recomputes the
        // address from there. Nothing is claimed until the exchange succeeds, so a refused request
        // uses up no space.
        if (manager->m_arena_cur.compare_exchange_weak(cur, next))
            return reinterpret_cast<void *>(rounded);
    }
}

void *phys_mem_arena_alloc(uint32_t size, uint32_t alignment)
{
    PHYS_ASSERT(g_phys_memory_manager, "g_phys_memory_manager");
    if (!g_phys_memory_manager)
        return nullptr;
    // An alignment of 0 is treated as 1, as alignment - 1 would otherwise wrap around. Memory
    // taken here cannot be returned; it lasts until shutdown.
    void *ptr = phys_mem_arena_take(g_phys_memory_manager, size, alignment ? alignment : 1);
    PHYS_ASSERT_MSG(ptr, "ptr", "physics memory manager error: out of memory.");
    return ptr;
}

uint32_t phys_mem_arena_remaining()
{
    if (!g_phys_memory_manager)
        return 0;
    // Counts untouched arena bytes. Slots waiting in free lists are not included, and alignment
    // can make the usable amount smaller.
    return static_cast<uint32_t>(g_phys_memory_manager->m_arena_end - g_phys_memory_manager->m_arena_cur.load());
}

uint32_t phys_mem_pool_count()
{
    return g_phys_memory_manager ? g_phys_memory_manager->m_pool_count.load() : 0;
}

// ---------------------------------------------------------------------------------------------
// The pool table.

// The bucket walk. Descriptors are never freed, so a walk that races a rebuild stays in valid
// memory; it is bounded because a rebuild may link a chain into a loop for a moment.
static phys_slot_pool *phys_hash_table_walk(const phys_hash_table *table, uint32_t key)
{
    // During a rebuild the modulus and the bucket may belong to different states. The index stays
    // in range all the same, since stored moduli lie in 1..63, and the version test in the caller
    // discards the answer.
    phys_slot_pool *pool = table->m_buckets[key % table->m_mod.load(std::memory_order_relaxed)].load(std::memory_order_acquire);
    // A complete chain has at most 63 descriptors, so this bound does not cut off a valid search.
    for (int steps = 0; pool && steps < TABLE_SIZE; ++steps) {
        if (pool->m_key == key)
            return pool;
        pool = pool->m_next.load(std::memory_order_acquire);
    }
    return nullptr;
}

// Under the table lock.
static phys_slot_pool *phys_hash_table_find(const phys_hash_table *table, uint32_t key)
{
    // A rebuild needs the lock exclusively, so the walk's answer holds here without a version
    // test.
    return phys_hash_table_walk(table, key);
}

// Without the lock: false when a rebuild ran meanwhile and the answer cannot be trusted.
static bool phys_hash_table_try_find(const phys_hash_table *table, uint32_t key, phys_slot_pool **found)
{
    // An odd version means a rebuild is under way. On false, found is left unset; on true it may
    // still be null, which means the key has no pool.
    const uint32_t before = table->m_version.load(std::memory_order_acquire);
    if (before & 1)
        return false;
    ZK_HAPPENS_AFTER(table);
    phys_slot_pool *pool = phys_hash_table_walk(table, key);
    // Keeps the reads of the walk ahead of the second version read. Without the fence that read
    // could take effect early and miss a rebuild that disturbed the walk.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (table->m_version.load(std::memory_order_relaxed) != before)
        return false;
    *found = pool;
    return true;
}

// Probe cost of spreading the descriptors over `mod` buckets: each costs its 1-based place in
// its bucket. Also gives the longest chain.
static uint32_t phys_hash_table_cost(phys_slot_pool *const *pools, uint32_t count, uint32_t mod, uint32_t *longest)
{
    // Three descriptors in one bucket cost 1 + 2 + 3 = 6, in three buckets 3. The cost divided by
    // the count is the average number of steps of a successful lookup.
    uint32_t chain[TABLE_SIZE] = {};
    uint32_t cost = 0;
    *longest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t place = ++chain[pools[i]->m_key % mod];
        cost += place;
        if (place > *longest)
            *longest = place;
    }
    return cost;
}

// Refuses (false) a descriptor that would need a modulus outside 1..63.
static bool phys_hash_table_insert(phys_hash_table *table, phys_slot_pool *pool)
{
    // The caller holds the table lock exclusively, has set m_key and has made sure that the key is
    // absent.
    PHYS_ASSERT(phys_hash_table_find(table, pool->m_key) == NULL, "find(key) == NULL");
    phys_slot_pool *pools[TABLE_SIZE];
    uint32_t count = 0;
    pools[count++] = pool;
    // The present descriptors are gathered before any link changes, because the rebuild below
    // overwrites all the buckets and m_next links.
    for (uint32_t bucket = 0; bucket < TABLE_SIZE; ++bucket) {
        for (phys_slot_pool *p = table->m_buckets[bucket].load(); p && count < TABLE_SIZE; p = p->m_next.load())
            pools[count++] = p;
    }
    const bool fits = count < TABLE_SIZE;
    PHYS_ASSERT(fits, "m_mod > 0 && m_mod < TABLE_SIZE");
    if (!fits)
        return false;

    // Fewer buckets than descriptors would force sharing, so the search starts at count. Keys
    // 262168 and 262172 are both even and cost 3 with modulus 2; modulus 3 puts them in buckets 1
    // and 2 at cost 2 and is taken. On a tie the smaller modulus stays.
    uint32_t best_mod = count;
    uint32_t best_longest = 0;
    uint32_t best_cost = phys_hash_table_cost(pools, count, count, &best_longest);
    for (uint32_t mod = count + 1; mod < TABLE_SIZE; ++mod) {
        uint32_t longest;
        const uint32_t cost = phys_hash_table_cost(pools, count, mod, &longest);
        if (cost < best_cost) {
            best_cost = cost;
            best_mod = mod;
            best_longest = longest;
        }
    }
    // The version is odd from here to the second increment, which sends lookups starting meanwhile
    // to the lock.
    table->m_version.fetch_add(1);
    for (std::atomic<phys_slot_pool *> &bucket : table->m_buckets)
        bucket.store(nullptr, std::memory_order_relaxed);
    table->m_mod.store(best_mod, std::memory_order_relaxed);
    table->m_longest_chain = best_longest;
    table->m_total_cost = best_cost;
    PHYS_ASSERT(best_mod > 0 && best_mod < TABLE_SIZE, "m_mod > 0 && m_mod < TABLE_SIZE");
    // Pushing at the heads in collection order leaves each bucket in reverse collection order.
    for (uint32_t i = 0; i < count; ++i) {
        std::atomic<phys_slot_pool *> &head = table->m_buckets[pools[i]->m_key % best_mod];
        // The link is set before the descriptor becomes the head, so a walk arriving through the
        // new head finds a usable m_next.
        pools[i]->m_next.store(head.load(std::memory_order_relaxed), std::memory_order_release);
        head.store(pools[i], std::memory_order_release);
    }
    ZK_HAPPENS_BEFORE(table);
    table->m_version.fetch_add(1);
    return true;
}

static phys_slot_pool *phys_mem_new_descriptor(phys_memory_manager *manager)
{
    phys_token_mutex_lock(&manager->m_descriptor_lock);
    void *place;
    // The builtin index is not atomic and relies on the descriptor lock. Descriptors are never
    // given back, whether they come from the manager or the arena.
    if (manager->m_builtin_pool_count < BUILTIN_POOL_COUNT)
        place = &manager->m_builtin_pools[manager->m_builtin_pool_count++];
    else
        place = phys_mem_arena_take(manager, sizeof(phys_slot_pool), alignof(phys_slot_pool));
    phys_slot_pool *pool = place ? new (place) phys_slot_pool : nullptr;
    // Null means the arena is exhausted; the pool count then stays as it was.
    if (pool)
        manager->m_pool_count.fetch_add(1);
    phys_token_mutex_unlock(&manager->m_descriptor_lock);
    return pool;
}

// Checks the size and alignment of a slot request and gives its pool key; false when refused.
// Every slot operation passes here, so the plain test comes first and the report only on failure.
static bool phys_mem_slot_key(uint32_t slot_size, uint32_t slot_alignment, uint32_t *key)
{
    // The key covers the slot with its extra_info, so the largest size a caller may request is
    // lower than 0xFFFF by that amount.
    const uint32_t extra = sizeof(phys_slot_pool::extra_info);
    // The test for at least 4 comes first and protects the remainder by slot_alignment from a
    // division by zero. A size that is a multiple of the alignment puts the extra_info behind it
    // at an aligned address.
    const bool valid = slot_alignment >= 4 && slot_alignment % PHYS_ALIGNOF(phys_slot_pool::extra_info) == 0 &&
                       slot_size % slot_alignment == 0 && slot_size <= 0xFFFF - extra && slot_alignment <= 0xFFFF;
    if (!valid) {
        // The list evaluates all its tests, with no earlier one to stop at, so the remainder needs
        // its own guard against a zero alignment.
        const phys_check checks[] = {
            {slot_alignment >= 4, "slot_alignment >= 4"},
            {slot_alignment && slot_size % slot_alignment == 0, "slot_size % slot_alignment == 0"},
            {slot_alignment % PHYS_ALIGNOF(phys_slot_pool::extra_info) == 0,
             "slot_alignment % PHYS_ALIGNOF(phys_slot_pool::extra_info) == 0"},
            {slot_size <= 0xFFFF - extra, "size <= 0xFFFF"},
            {slot_alignment <= 0xFFFF, "alignment <= 0xFFFF"},
        };
        PHYS_CHECKS(checks);
        return false;
    }
    *key = phys_mem_pack_key(slot_size + extra, slot_alignment);
    return true;
}

static phys_slot_pool *phys_mem_find_pool(phys_memory_manager *manager, uint32_t key)
{
    phys_slot_pool *found;
    // A trusted answer is returned even when it is null. The lock is needed only if a rebuild got
    // in the way.
    if (phys_hash_table_try_find(&manager->m_table, key, &found))
        return found;
    phys_count_mutex_lock_shared(&manager->m_table_lock);
    phys_slot_pool *pool = phys_hash_table_find(&manager->m_table, key);
    phys_count_mutex_unlock_shared(&manager->m_table_lock);
    return pool;
}

static phys_slot_pool *phys_mem_find_or_create_pool(phys_memory_manager *manager, uint32_t key)
{
    if (phys_slot_pool *pool = phys_mem_find_pool(manager, key))
        return pool;
    phys_count_mutex_lock(&manager->m_table_lock);
    // Looked up again because another thread may have created the pool between the first lookup
    // and taking the lock; without this the same key could be inserted twice.
    phys_slot_pool *pool = phys_hash_table_find(&manager->m_table, key);
    // The table holds at most 63 pools; the 64th is refused before a descriptor is used up.
    const bool room = manager->m_pool_count.load() < TABLE_SIZE - 1;
    PHYS_ASSERT(pool || room, "m_mod > 0 && m_mod < TABLE_SIZE");
    if (!pool && room) {
        pool = phys_mem_new_descriptor(manager);
        if (pool) {
            // The key must be set before the insertion, which hashes by it and makes the
            // descriptor visible to lookups that hold no lock.
            pool->m_key = key;
            phys_hash_table_insert(&manager->m_table, pool);
        }
    }
    phys_count_mutex_unlock(&manager->m_table_lock);
    return pool;
}

phys_slot_pool *phys_slot_pool_get(uint32_t size, uint32_t alignment)
{
    PHYS_ASSERT(size > 0, "size > 0");
    PHYS_ASSERT(g_phys_memory_manager, "g_phys_memory_manager");
    uint32_t key;
    // A zero size is refused here because phys_mem_slot_key would accept it, and a free slot needs
    // room for its link word.
    if (!size || !g_phys_memory_manager || !phys_mem_slot_key(size, alignment, &key))
        return nullptr;
    return phys_mem_find_or_create_pool(g_phys_memory_manager, key);
}

// ---------------------------------------------------------------------------------------------
// Slots.

static uint32_t phys_pool_word(const phys_slot_pool *pool)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pool));
}

static uint64_t phys_free_list_word(void *head, uint32_t tag)
{
    // The low half holds the address of the first free slot and the high half a change counter:
    // head 0x1000 with tag 2 gives 0x200001000. Slot addresses must therefore fit in 32 bits.
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(head)) | static_cast<uint64_t>(tag) << 32;
}

static void *phys_free_list_head(uint64_t word)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(static_cast<uint32_t>(word)));
}

static uint32_t phys_free_list_tag(uint64_t word)
{
    return static_cast<uint32_t>(word >> 32);
}

// The first word of a free slot links the free list. A pop may read it while another thread
// has just taken the slot; the tag then makes that pop's exchange fail.
static std::atomic_ref<uint32_t> phys_slot_link(void *slot)
{
    // Slots are at least 4 bytes long and 4-byte aligned, so the link fits into the slot itself
    // and a free slot needs no extra memory.
    return std::atomic_ref<uint32_t>(*static_cast<uint32_t *>(slot));
}

// The slot's extra_info, or null when the slot's bytes would not lie inside the arena (a foreign
// pointer, or a size larger than the slot was made with).
static phys_slot_pool::extra_info *phys_slot_extra_info(const phys_slot_pool *pool, const void *slot)
{
    const phys_memory_manager *manager = g_phys_memory_manager;
    const uintptr_t at = reinterpret_cast<uintptr_t>(slot);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(manager->m_arena_begin);
    const uintptr_t end = reinterpret_cast<uintptr_t>(manager->m_arena_end);
    // The range tests come first so that end - at cannot wrap for an address beyond the arena.
    if (at < begin || at > end || end - at < pool->slot_size())
        return nullptr;
    return reinterpret_cast<phys_slot_pool::extra_info *>(at + pool->requested_size());
}

static uint32_t phys_extra_word(uint32_t *word)
{
    return std::atomic_ref<uint32_t>(*word).load();
}

static bool phys_extra_word_swap(uint32_t *word, uint32_t from, uint32_t to)
{
    return std::atomic_ref<uint32_t>(*word).compare_exchange_strong(from, to);
}

static void phys_slot_check_counts(phys_slot_pool *pool)
{
    PHYS_ASSERT_MSG(pool->m_allocated_slot_count.load() <= pool->m_total_slot_count.load(),
                    "GetStuff32(&m_allocated_slot_count) <= GetStuff32(&m_total_slot_count)", "internal error.");
}

static void phys_slot_mark_allocated(phys_slot_pool *pool, void *slot)
{
    PHYS_ASSERT(slot, "slot");
    phys_slot_pool::extra_info *ei = phys_slot_extra_info(pool, slot);
    const bool owned = ei && phys_extra_word(&ei->m_slot_pool_owner) == phys_pool_word(pool);
    PHYS_ASSERT_MSG(owned, "GetStuff32(&ei->m_slot_pool_owner) == this_", "internal error.");
    if (!owned)
        return;
    // The word holds the pool's own word while the slot is free and the marker while it is handed
    // out. Swapping from the expected value detects a slot that was not free.
    const bool retv = phys_extra_word_swap(&ei->m_allocation_owner, phys_pool_word(pool),
                                           phys_slot_pool::ALLOCATED_MARKER);
    PHYS_ASSERT_MSG(retv, "retv", "internal error.");
    pool->m_allocated_slot_count.fetch_add(1);
    phys_slot_check_counts(pool);
}

// A fresh slot from the arena, already marked as handed out.
static void *phys_slot_from_arena(phys_slot_pool *pool)
{
    void *slot = phys_mem_arena_take(g_phys_memory_manager, pool->slot_size(), pool->slot_alignment());
    // The arena is exhausted; the null travels up to the caller of phys_slot_alloc.
    if (!slot)
        return nullptr;
    phys_slot_pool::extra_info *ei =
        reinterpret_cast<phys_slot_pool::extra_info *>(static_cast<char *>(slot) + pool->requested_size());
    // Plain writes are enough, since no other thread has been given this slot yet.
    ei->m_slot_pool_owner = phys_pool_word(pool);
    ei->m_allocation_owner = phys_slot_pool::ALLOCATED_MARKER;
    // The total is raised first, so between these two lines the allocated count does not run ahead
    // of it.
    pool->m_total_slot_count.fetch_add(1);
    pool->m_allocated_slot_count.fetch_add(1);
    phys_slot_check_counts(pool);
    return slot;
}

void *phys_slot_pool_pop(phys_slot_pool *pool)
{
    uint64_t word = pool->m_free_list.load();
    // An empty list ends the loop and leads to the arena. After a failed exchange word holds the
    // newest list state, so head and link are read afresh.
    while (void *head = phys_free_list_head(word)) {
        const uint32_t next = phys_slot_link(head).load();
        // The tag grows with each successful pop and push. If this slot was taken and returned
        // since word was read, the head may look the same but the tag differs, so a stale next
        // cannot enter the list.
        const uint64_t replacement = phys_free_list_word(reinterpret_cast<void *>(static_cast<uintptr_t>(next)),
                                                         phys_free_list_tag(word) + 1);
        if (pool->m_free_list.compare_exchange_weak(word, replacement)) {
            ZK_HAPPENS_AFTER(pool);
            phys_slot_mark_allocated(pool, head);
            return head;
        }
    }
    return phys_slot_from_arena(pool);
}

// Reports a slot that this pool did not hand out (or that is free already); true when it may be
// pushed back.
static bool phys_slot_mark_free(phys_slot_pool *pool, void *slot)
{
    phys_slot_pool::extra_info *ei = phys_slot_extra_info(pool, slot);
    const bool ours = ei && phys_extra_word(&ei->m_slot_pool_owner) == phys_pool_word(pool);
    PHYS_ASSERT_MSG(ours, "GetStuff32(&ei->m_slot_pool_owner) == this_",
                    "attempting to free a slot that was not allocated from this pool.");
    if (!ours)
        return false;
    // The swap is atomic, so of two threads freeing the same slot just one succeeds and the other
    // is reported and stops.
    const bool retv = phys_extra_word_swap(&ei->m_allocation_owner, phys_slot_pool::ALLOCATED_MARKER,
                                           phys_pool_word(pool));
    PHYS_ASSERT_MSG(retv, "retv", "incorrect owner attempting to free a slot, possibly trying to free a slot more than once.");
    if (!retv)
        return false;
    // Overwrites the old contents, so a use after the free reads 0xFF bytes. It covers the
    // requested bytes and spares the extra_info behind them, and it has to precede the push, after
    // which another thread may own the slot.
    std::memset(slot, 0xFF, pool->requested_size());
    pool->m_allocated_slot_count.fetch_sub(1);
    phys_slot_check_counts(pool);
    PHYS_ASSERT(pool->m_allocated_slot_count.load() >= 0, "GetStuff32(&m_allocated_slot_count) >= 0");
    return true;
}

void phys_slot_pool_push(phys_slot_pool *pool, void *slot)
{
    PHYS_ASSERT_MSG(slot, "slot", "no support support for freeing NULL slots.");
    if (!slot || !phys_slot_mark_free(pool, slot))
        return;
    uint64_t word = pool->m_free_list.load();
    for (;;) {
        // The link is written before the exchange publishes the slot, and again in each round,
        // because a failed exchange means that the head has changed.
        phys_slot_link(slot).store(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(phys_free_list_head(word))));
        ZK_HAPPENS_BEFORE(pool);
        if (pool->m_free_list.compare_exchange_weak(word, phys_free_list_word(slot, phys_free_list_tag(word) + 1)))
            return;
    }
}

void *phys_slot_alloc(uint32_t size, uint32_t alignment)
{
    phys_slot_pool *pool = phys_slot_pool_get(size, alignment);
    // The slot is not cleared: a reused one still holds its old link and the 0xFF fill. Null means
    // a refused request, a full pool table or an exhausted arena.
    return pool ? phys_slot_pool_pop(pool) : nullptr;
}

// The existing pool of a free or a validation; null (reported) when there is none, since no
// slot can then belong to it.
static phys_slot_pool *phys_slot_existing_pool(uint32_t size, uint32_t alignment, const char *message)
{
    PHYS_ASSERT(g_phys_memory_manager, "g_phys_memory_manager");
    uint32_t key;
    if (!g_phys_memory_manager || !phys_mem_slot_key(size, alignment, &key))
        return nullptr;
    // Looks up without creating, so a wrong size or alignment does not use up one of the 63 pools.
    phys_slot_pool *pool = phys_mem_find_pool(g_phys_memory_manager, key);
    PHYS_ASSERT_MSG(pool, "GetStuff32(&ei->m_slot_pool_owner) == this_", message);
    return pool;
}

void phys_slot_free(void *slot, uint32_t size, uint32_t alignment)
{
    PHYS_ASSERT_MSG(slot, "slot", "no support support for freeing NULL slots.");
    if (!slot)
        return;
    // Size and alignment must be those of the allocation, since they select the pool; another pair
    // leads to a different pool or to none.
    if (phys_slot_pool *pool =
            phys_slot_existing_pool(size, alignment, "attempting to free a slot that was not allocated from this pool."))
        phys_slot_pool_push(pool, slot);
}

bool phys_slot_validate(const void *slot, uint32_t size, uint32_t alignment)
{
    // The pool is looked up before the slot is tested, so a missing pool is reported even for a
    // null slot, while a null slot alone gives a quiet false.
    phys_slot_pool *pool = phys_slot_existing_pool(size, alignment, "slot does not belong to this slot_pool.");
    if (!pool || !slot)
        return false;
    phys_slot_pool::extra_info *ei = phys_slot_extra_info(pool, slot);
    const bool ours = ei && phys_extra_word(&ei->m_slot_pool_owner) == phys_pool_word(pool);
    PHYS_ASSERT_MSG(ours, "GetStuff32(&ei->m_slot_pool_owner) == this_", "slot does not belong to this slot_pool.");
    if (!ours)
        return false;
    // A freed slot still names its pool as owner but holds the pool's word here in place of the
    // marker, so it fails this test. Validation changes nothing in the slot or the pool.
    const bool live = phys_extra_word(&ei->m_allocation_owner) == phys_slot_pool::ALLOCATED_MARKER;
    PHYS_ASSERT_MSG(live, "GetStuff32(&ei->m_allocation_owner) == allocation_owner",
                    "slot does not belong to this allocation_owner.");
    return live;
}
