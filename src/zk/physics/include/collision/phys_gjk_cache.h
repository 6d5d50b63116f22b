#pragma once
// Per geometry pair, the state a GJK query leaves behind (separating direction and simplex), so
// that the next query on the pair starts where the last one ended. Records are keyed by the two
// geometry ids, smaller first, and re-expressed for the order of each request.
#include <atomic>
#include <cstdint>

#include "zk/physics/include/phys_avl_tree.h"
#include "zk/physics/include/phys_math.h"
#include "zk/physics/include/phys_mutex.h"

// A simplex vertex as the geometry identifies it: three words in a 16-byte cell.
struct alignas(16) phys_gjk_vertex_id {
    uint32_t m_id[3];
};

struct alignas(16) phys_gjk_cache_info {
    enum : uint32_t {
        FLAG_TOUCHED = 0x1, // used during the current step
        FLAG_REVERSED = 0x2, // stored for the order (id2, id1)
        FLAG_DIR_VALID = 0x4,
        FLAG_SIMPLEX_VALID = 0x8,
    };

    phys_vec3 m_dir; // separating direction
    phys_gjk_vertex_id m_simplex_a[3];
    phys_gjk_vertex_id m_simplex_b[3];
    int32_t m_simplex_size;
    uint32_t id1;
    uint32_t id2;
    uint32_t m_flags;
    phys_avl_node<phys_gjk_cache_info> m_avl_node;
    phys_gjk_cache_info *m_list_next;
};
using gjk_ci = phys_gjk_cache_info;

struct phys_gjk_cache_info_avl_accessor {
    static phys_avl_node<phys_gjk_cache_info> *get_avl_node(phys_gjk_cache_info *ci) { return &ci->m_avl_node; }
    static phys_avl_key get_avl_key(const phys_gjk_cache_info *ci) { return {ci->id1, ci->id2}; }
    static void set_avl_key(phys_gjk_cache_info *ci, phys_avl_key key)
    {
        ci->id1 = key.m_a;
        ci->id2 = key.m_b;
    }
};

using phys_gjk_cache_tree = phys_avl_tree<phys_gjk_cache_info, phys_gjk_cache_info_avl_accessor>;

struct phys_gjk_cache_system {
    std::atomic<int32_t> m_count{0}; // records of the list and pair-owned records
    phys_gjk_cache_tree m_search_tree;
    int32_t m_max_num_gjk_ci = 0;
    phys_gjk_cache_info *m_list_head = nullptr; // newest first
    // Records from an owner's block instead of the library's slot pool (null: the pool).
    phys_gjk_cache_info *m_block = nullptr;
    phys_gjk_cache_info *m_block_free = nullptr;

    int32_t get_count() const { return m_count.load(); }
};

// Hands the system an owner's block of records to take its records from; the system must be
// empty. The limit becomes the block's size.
void phys_gjk_cache_use_block(phys_gjk_cache_system *system, phys_gjk_cache_info *records, int32_t count);

// For a caller that has the system to itself.
phys_gjk_cache_info *phys_gjk_cache_find_or_create(phys_gjk_cache_system *system, uint32_t a, uint32_t b);
// Safe from several workers: lookups share the lock, creation holds it alone.
phys_gjk_cache_info *gjk_cache_find_or_create_locked(phys_gjk_cache_system *system, uint32_t a, uint32_t b,
                                                      phys_rw_lock *lock);
phys_gjk_cache_info *phys_gjk_cache_find(const phys_gjk_cache_tree &tree, phys_avl_key key);
// Re-expresses the cached state for a request in reversed (a > b) or natural order.
void phys_gjk_cache_set_order(phys_gjk_cache_info *ci, bool reversed);
// Frees the records the step did not touch and clears the touched flag of the others.
void phys_gjk_cache_purge(phys_gjk_cache_system *system);
// Frees every record; the count must then be 0.
void phys_gjk_cache_destroy(phys_gjk_cache_system *system);

// A record owned by a pair of the broad phase: counted, ids 1 and 2, never in the tree or list.
phys_gjk_cache_info *phys_gjk_cache_alloc_owned(phys_gjk_cache_system *system);
void phys_gjk_cache_free_owned(phys_gjk_cache_system *system, phys_gjk_cache_info *ci);
