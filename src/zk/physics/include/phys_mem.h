#pragma once
// Physics memory. The game hands the library one buffer; the manager at its start turns the
// rest into an arena that only grows, and keeps one lock-free slot pool per (size, alignment).
// Freed slots go back to their pool, never to the arena. On top of the pools: intrusive object
// lists (phys_free_list) and per-step block allocators (phys_transient_allocator).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_mutex.h"

static_assert(sizeof(void *) == 4, "slot pools pack addresses into 32-bit words");

struct phys_slot_pool {
    // Follows the requested bytes of every slot.
    struct extra_info {
        uint32_t m_slot_pool_owner; // the pool's address
        uint32_t m_allocation_owner; // ALLOCATED_MARKER while handed out, the pool's address while free
    };
    static constexpr uint32_t ALLOCATED_MARKER = 0xFEDCBA98u;

    // The free list: head address in the low word, change tag in the high word, replaced together.
    std::atomic<uint64_t> m_free_list{0};
    uint32_t m_key = 0; // slot size (requested size + 8) | alignment << 16
    std::atomic<phys_slot_pool *> m_next{nullptr}; // next descriptor of its hash bucket
    std::atomic<int32_t> m_total_slot_count{0};
    std::atomic<int32_t> m_allocated_slot_count{0};

    uint32_t slot_size() const { return m_key & 0xFFFFu; }
    uint32_t slot_alignment() const { return m_key >> 16; }
    uint32_t requested_size() const { return slot_size() - sizeof(extra_info); }
};

struct phys_memory_manager;

extern void *g_phys_memory_buffer;
extern uint32_t g_phys_memory_buffer_size;
extern phys_memory_manager *g_phys_memory_manager;

void phys_mem_init(void *buffer, uint32_t size);
int phys_mem_shutdown();

uint32_t phys_mem_pack_key(uint32_t size, uint32_t alignment);

// Memory that is never freed (the system record and other singletons); null after a report when
// the arena is exhausted.
void *phys_mem_arena_alloc(uint32_t size, uint32_t alignment);
// Bytes left in the arena.
uint32_t phys_mem_arena_remaining();
// Number of slot pools made so far.
uint32_t phys_mem_pool_count();

// A slot of the (size, alignment) pool; null when the pool is empty and the arena exhausted.
void *phys_slot_alloc(uint32_t size, uint32_t alignment);
// The same size and alignment as at allocation. A slot that is not handed out by that pool is
// reported and left alone.
void phys_slot_free(void *slot, uint32_t size, uint32_t alignment);
// True when the slot is handed out by the (size, alignment) pool; reported otherwise.
bool phys_slot_validate(const void *slot, uint32_t size, uint32_t alignment);

// The pool of (size, alignment), made on first use; null when it cannot be made.
phys_slot_pool *phys_slot_pool_get(uint32_t size, uint32_t alignment);
void *phys_slot_pool_pop(phys_slot_pool *pool);
void phys_slot_pool_push(phys_slot_pool *pool, void *slot);

// ---------------------------------------------------------------------------------------------
// Intrusive object lists: each object is one slot holding its links, the object and its index
// in a dense pointer array that covers the first PTR_LIST_SIZE objects.

struct phys_list_link {
    phys_list_link *m_prev_T_internal;
    phys_list_link *m_next_T_internal;
};

// The object lives in raw storage so that the node keeps a standard layout whatever T is.
template <class T> struct phys_free_list_node {
    phys_list_link m_links;
    alignas(T) unsigned char m_data[sizeof(T)];
    int32_t m_ptr_list_index;

    T *data() { return std::launder(reinterpret_cast<T *>(m_data)); }
};

template <class T> class phys_free_list {
public:
    using node = phys_free_list_node<T>;
    static constexpr int PTR_LIST_SIZE = 256;
    static constexpr uint32_t SLOT_SIZE = sizeof(node);
    static constexpr uint32_t SLOT_ALIGNMENT = alignof(node) < 4 ? 4 : alignof(node);

    phys_list_link m_dummy_head;
    int32_t m_list_count = 0;
    int32_t m_peak_count = 0;
    T *m_ptr_list[PTR_LIST_SIZE];
    int32_t m_ptr_list_count = 0;

    phys_free_list()
    {
        m_dummy_head.m_prev_T_internal = &m_dummy_head;
        m_dummy_head.m_next_T_internal = &m_dummy_head;
    }
    phys_free_list(const phys_free_list &) = delete;
    phys_free_list &operator=(const phys_free_list &) = delete;

    static node *node_of(const T *data)
    {
        return reinterpret_cast<node *>(reinterpret_cast<char *>(const_cast<T *>(data)) - offsetof(node, m_data));
    }
    static node *node_at(phys_list_link *link) { return reinterpret_cast<node *>(link); }
    static int32_t ptr_list_index(const T *data) { return node_of(data)->m_ptr_list_index; }

    int32_t get_count() const { return m_list_count; }
    int32_t get_peak_count() const { return m_peak_count; }
    T *first() const { return data_of(m_dummy_head.m_next_T_internal); }
    T *next(const T *data) const { return data_of(node_of(data)->m_links.m_next_T_internal); }

    // A new object at the front of the list, with the kind's initial values (its default
    // member initialisers); null when no slot can be had, reported unless no_error.
    T *create(bool no_error, const char *message)
    {
        void *slot = phys_slot_alloc(SLOT_SIZE, SLOT_ALIGNMENT);
        if (!slot) {
            PHYS_ASSERT_MSG(no_error, "no_error", message);
            return nullptr;
        }
        node *n = static_cast<node *>(slot);
        T *data = new (n->m_data) T;
        link_front(n);
        if (++m_list_count > m_peak_count)
            m_peak_count = m_list_count;
        if (m_ptr_list_count < PTR_LIST_SIZE) {
            m_ptr_list[m_ptr_list_count] = data;
            n->m_ptr_list_index = m_ptr_list_count++;
        } else {
            n->m_ptr_list_index = -1;
        }
        return data;
    }

    // True when the object is a live slot of this kind's pool (reported otherwise).
    bool validate(const T *data) const { return data && phys_slot_validate(node_of(data), SLOT_SIZE, SLOT_ALIGNMENT); }

    // finalise(object) runs after the object has left the list, before its slot returns.
    template <class Finaliser> void destroy(T *data, Finaliser &&finalise)
    {
        if (!data)
            return;
        if (!validate(data))
            return;
        node *n = node_of(data);
        PHYS_ASSERT(n, "data");
        --m_list_count;
        remove_from_ptr_list(n);
        n->m_links.m_prev_T_internal->m_next_T_internal = n->m_links.m_next_T_internal;
        n->m_links.m_next_T_internal->m_prev_T_internal = n->m_links.m_prev_T_internal;
        finalise(data);
        data->~T();
        phys_slot_free(n, SLOT_SIZE, SLOT_ALIGNMENT);
    }
    void destroy(T *data)
    {
        destroy(data, [](T *) {});
    }

    template <class Finaliser> void destroy_all(Finaliser &&finalise)
    {
        while (T *data = first()) {
            const int32_t before = m_list_count;
            destroy(data, finalise);
            if (m_list_count == before)
                break; // a slot that failed validation stays listed; stop rather than spin
        }
    }
    void destroy_all()
    {
        destroy_all([](T *) {});
    }

    // Destroys every object, checks the list is empty and forgets its peak.
    template <class Finaliser> void teardown(Finaliser &&finalise)
    {
        destroy_all(finalise);
        PHYS_ASSERT(m_list_count == 0, "m_list_count == 0");
        PHYS_ASSERT(m_dummy_head.m_next_T_internal == &m_dummy_head, "m_dummy_head.m_next_T_internal == &m_dummy_head");
        PHYS_ASSERT(m_dummy_head.m_prev_T_internal == &m_dummy_head, "m_dummy_head.m_prev_T_internal == &m_dummy_head");
        m_peak_count = 0;
        m_ptr_list_count = 0;
    }
    void teardown()
    {
        teardown([](T *) {});
    }

    // Any array indexed by int (plain or chunked).
    template <class Array> void copy_to_array(Array &&ptr_array, int32_t ptr_array_size) const
    {
        PHYS_ASSERT(ptr_array_size == m_list_count, "ptr_array_size == m_list_count");
        int32_t i = 0;
        for (T *data = first(); data && i < ptr_array_size; data = next(data))
            ptr_array[i++] = data;
    }

    // Relinks the objects so that list order equals array order.
    template <class Array> void relink_from_array(const Array &ptr_array, int32_t ptr_array_size)
    {
        PHYS_ASSERT(ptr_array_size == m_list_count, "ptr_array_size == m_list_count");
        if (ptr_array_size != m_list_count)
            return;
        phys_list_link *prev = &m_dummy_head;
        for (int32_t i = 0; i < ptr_array_size; ++i) {
            phys_list_link *link = &node_of(ptr_array[i])->m_links;
            prev->m_next_T_internal = link;
            link->m_prev_T_internal = prev;
            prev = link;
        }
        prev->m_next_T_internal = &m_dummy_head;
        m_dummy_head.m_prev_T_internal = prev;
    }

private:
    T *data_of(phys_list_link *link) const
    {
        return link == &m_dummy_head ? nullptr : node_at(link)->data();
    }

    void link_front(node *n)
    {
        phys_list_link *link = &n->m_links;
        link->m_prev_T_internal = &m_dummy_head;
        link->m_next_T_internal = m_dummy_head.m_next_T_internal;
        m_dummy_head.m_next_T_internal->m_prev_T_internal = link;
        m_dummy_head.m_next_T_internal = link;
    }

    void remove_from_ptr_list(node *T_i)
    {
        if (T_i->m_ptr_list_index == -1)
            return;
        const bool indexed = T_i->m_ptr_list_index >= 0 && T_i->m_ptr_list_index < PTR_LIST_SIZE;
        PHYS_ASSERT(indexed, "T_i->m_ptr_list_index >= 0 && T_i->m_ptr_list_index < PTR_LIST_SIZE");
        if (!indexed)
            return;
        PHYS_ASSERT(m_ptr_list[T_i->m_ptr_list_index] == T_i->data(), "m_ptr_list[T_i->m_ptr_list_index] == &T_i->m_data");
        T *last = m_ptr_list[--m_ptr_list_count];
        m_ptr_list[T_i->m_ptr_list_index] = last;
        node_of(last)->m_ptr_list_index = T_i->m_ptr_list_index;
        T_i->m_ptr_list_index = -1;
    }
};

// ---------------------------------------------------------------------------------------------
// Per-step memory: a chain of 16 KiB blocks from the (0x4000, 4) slot pool, bumped through.

struct phys_transient_block {
    uint32_t m_size;
    uint32_t m_alignment;
    phys_transient_block *m_next;
};

#define PHYS_TRANSIENT_BLOCK_SIZE 0x4000u
#define PHYS_TRANSIENT_BLOCK_ALIGNMENT 4u
// Bytes a block offers after its header.
#define PHYS_TRANSIENT_BLOCK_USABLE (PHYS_TRANSIENT_BLOCK_SIZE - sizeof(phys_transient_block))

// A copy of an allocator's fields, to rewind to.
struct phys_transient_mark {
    phys_transient_block *m_first_block;
    char *m_buffer_cur;
    char *m_buffer_end;
    uint32_t m_block_total;
};

class phys_transient_allocator {
public:
    phys_transient_block *m_first_block = nullptr;
    std::atomic<char *> m_buffer_cur{nullptr};
    char *m_buffer_end = nullptr;
    uint32_t m_block_total = 0; // bytes of blocks obtained since the last reset
    phys_count_mutex m_count;
    phys_slot_pool *m_block_pool = nullptr;

    phys_transient_allocator() = default;
    phys_transient_allocator(const phys_transient_allocator &) = delete;
    phys_transient_allocator &operator=(const phys_transient_allocator &) = delete;

    // One thread at a time.
    void *allocate(uint32_t size, uint32_t alignment, bool no_error, const char *message);
    // Safe from several threads at once; reset and rewind must not run meanwhile.
    void *allocate_concurrent(uint32_t size, uint32_t alignment, bool no_error, const char *message);
    // Takes a first block now, so that a mark set next keeps it; false when none can be had.
    bool ensure_block() { return m_first_block || add_block(); }
    // Returns every block to the pool.
    void reset();
    phys_transient_mark get_mark() const;
    // Returns the blocks taken after the mark and restores its fields.
    void rewind(const phys_transient_mark &mark);
    bool is_empty() const { return m_first_block == nullptr; }

private:
    char *bump(uint32_t size, uint32_t alignment);
    bool add_block();
    void report_failure(void *ptr, bool no_error, const char *message);
};

// An array of pointers in transient memory, one block per chunk of CHUNK entries, so that its
// length is not bounded by the block size.
template <class T> struct phys_transient_ptr_array {
    static constexpr int32_t CHUNK = static_cast<int32_t>(PHYS_TRANSIENT_BLOCK_USABLE / sizeof(T *));

    T ***m_chunks = nullptr;
    int32_t m_count = 0;

    // False (and an empty array) when the allocator cannot supply every chunk.
    bool allocate(phys_transient_allocator *allocator, int32_t count, const char *message)
    {
        m_chunks = nullptr;
        m_count = 0;
        if (count <= 0)
            return true;
        const int32_t chunks = (count + CHUNK - 1) / CHUNK;
        T ***directory =
            static_cast<T ***>(allocator->allocate(static_cast<uint32_t>(chunks * sizeof(T **)), 4, true, message));
        if (!directory)
            return false;
        for (int32_t i = 0; i < chunks; ++i) {
            const int32_t entries = count - i * CHUNK < CHUNK ? count - i * CHUNK : CHUNK;
            directory[i] =
                static_cast<T **>(allocator->allocate(static_cast<uint32_t>(entries * sizeof(T *)), 4, true, message));
            if (!directory[i])
                return false;
        }
        m_chunks = directory;
        m_count = count;
        return true;
    }
    T *&operator[](int32_t i) const { return m_chunks[i / CHUNK][i % CHUNK]; }
};
