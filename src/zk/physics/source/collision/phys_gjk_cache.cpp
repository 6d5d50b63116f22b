/*
 * Keeps one record of GJK direction and simplex per unordered pair of ids, so that a later query
 * on the pair can find it again. A find-or-create puts the smaller id first, searches the tree,
 * and on a miss takes a slot, counts it and enters the record in both the tree and the list. Purge
 * and destroy walk the list and undo this. Slots come from a caller's block if one was given,
 * otherwise from the slot allocator, and the block has to be given before the first record exists.
 */
#include "zk/physics/include/collision/phys_gjk_cache.h"

#include <utility>

#include "zk/physics/include/phys_mem.h"
#include "zk/physics/include/phys_warning.h"

#define PHYS_GJK_CACHE_SOURCE "source/collision/phys_gjk_cache.cpp"

// Both reports are shared by the locked and the unlocked find-or-create: once per physics run.
static phys_limited_warning s_gjk_ci_max_reached(0, 1, true);
static phys_limited_warning s_gjk_ci_alloc_failed(0, 1, true);

struct phys_gjk_request {
    phys_avl_key m_key;
    bool m_reversed; // asked for as (id2, id1)
};

// Gives a pair one key whichever way round it is asked for: (9, 4) yields key {4, 9} with
// m_reversed set, (4, 9) the same key without it. Equal ids assert and return false, and the
// callers then return null.
static bool phys_gjk_cache_request(uint32_t a, uint32_t b, phys_gjk_request *request)
{
    PHYS_ASSERT(a != b, "id1 != id2");
    if (a == b)
        return false;
    request->m_reversed = a > b;
    request->m_key = request->m_reversed ? phys_avl_key{b, a} : phys_avl_key{a, b};
    PHYS_ASSERT(request->m_key.m_a < request->m_key.m_b, "id1 < id2");
    return true;
}

static phys_gjk_cache_info *phys_gjk_cache_slot_alloc(phys_gjk_cache_system *system)
{
    if (system->m_block) {
        phys_gjk_cache_info *ci = system->m_block_free;
        if (ci)
            system->m_block_free = ci->m_list_next;
        // An exhausted block gives null here; it does not fall back to the slot allocator.
        return ci;
    }
    return static_cast<phys_gjk_cache_info *>(phys_slot_alloc(sizeof(phys_gjk_cache_info), alignof(phys_gjk_cache_info)));
}

static void phys_gjk_cache_slot_free(phys_gjk_cache_system *system, phys_gjk_cache_info *ci)
{
    if (system->m_block) {
        // Free records are linked through the same field as live ones, so a record's list link
        // must be read before it is freed.
        ci->m_list_next = system->m_block_free;
        system->m_block_free = ci;
        system->m_count.fetch_sub(1);
        return;
    }
    if (!phys_slot_validate(ci, sizeof(phys_gjk_cache_info), alignof(phys_gjk_cache_info)))
        return;
    phys_slot_free(ci, sizeof(phys_gjk_cache_info), alignof(phys_gjk_cache_info));
    system->m_count.fetch_sub(1);
}

void phys_gjk_cache_use_block(phys_gjk_cache_system *system, phys_gjk_cache_info *records, int32_t count)
{
    // Freeing looks only at m_block, so a record taken from the slot allocator before the switch
    // would end up on the block's free list.
    PHYS_ASSERT(system->get_count() == 0, "m_list_phys_gjk_cache_info_internal.get_count() == 0");
    system->m_block = records;
    system->m_block_free = nullptr;
    // Linking from the back makes records[0] the first to be handed out: a count of 3 pushes 2, 1,
    // 0. A count of 0 leaves no free record and a limit of 0.
    for (int32_t i = count - 1; i >= 0; --i) {
        records[i].m_list_next = system->m_block_free;
        system->m_block_free = &records[i];
    }
    system->m_max_num_gjk_ci = count;
}

// A new record for the request, in the tree and at the list head; null (reported) at the limit
// or when no slot can be had.
static phys_gjk_cache_info *phys_gjk_cache_create(phys_gjk_cache_system *system, const phys_gjk_request &request)
{
    const bool room = system->get_count() < system->m_max_num_gjk_ci;
    PHYS_LIMITED_WARNING(s_gjk_ci_max_reached, PHYS_GJK_CACHE_SOURCE, room,
                         "m_list_phys_gjk_cache_info_internal.get_count() < m_max_num_gjk_ci", "max num gjk_ci reached.");
    if (!room)
        return nullptr;
    phys_gjk_cache_info *gjk_ci = phys_gjk_cache_slot_alloc(system);
    PHYS_LIMITED_WARNING(s_gjk_ci_alloc_failed, PHYS_GJK_CACHE_SOURCE, gjk_ci, "gjk_ci", "gjk_ci memory allocation failed.");
    if (!gjk_ci)
        return nullptr;
    // Counted before the insert, because freeing the slot on the failure path takes one off again.
    system->m_count.fetch_add(1);
    // Neither valid bit is set, which is what marks the direction and simplex as unfilled; their
    // values are not cleared.
    gjk_ci->m_flags = request.m_reversed ? static_cast<uint32_t>(phys_gjk_cache_info::FLAG_REVERSED) : 0u;
    gjk_ci->m_simplex_size = 0;
    if (!system->m_search_tree.insert(request.m_key, gjk_ci)) {
        phys_gjk_cache_slot_free(system, gjk_ci);
        return nullptr;
    }
    gjk_ci->m_list_next = system->m_list_head;
    system->m_list_head = gjk_ci;
    return gjk_ci;
}

phys_gjk_cache_info *phys_gjk_cache_find(const phys_gjk_cache_tree &tree, phys_avl_key key)
{
    return tree.find(key);
}

// Turns the stored data round when the pair is asked for the other way: after (4, 9), a request
// for (9, 4) flips the flag, negates the direction and swaps the two sides of the simplex. The
// flip is a toggle, hence the early return when the order already matches.
void phys_gjk_cache_set_order(phys_gjk_cache_info *ci, bool reversed)
{
    if (reversed == ((ci->m_flags & phys_gjk_cache_info::FLAG_REVERSED) != 0))
        return;
    ci->m_flags ^= phys_gjk_cache_info::FLAG_REVERSED;
    if (ci->m_flags & phys_gjk_cache_info::FLAG_DIR_VALID)
        ci->m_dir = phys_vec3(-ci->m_dir.x, -ci->m_dir.y, -ci->m_dir.z);
    if (ci->m_flags & phys_gjk_cache_info::FLAG_SIMPLEX_VALID) {
        for (int i = 0; i < 3; ++i)
            std::swap(ci->m_simplex_a[i], ci->m_simplex_b[i]);
    }
}

phys_gjk_cache_info *phys_gjk_cache_find_or_create(phys_gjk_cache_system *system, uint32_t a, uint32_t b)
{
    phys_gjk_request request;
    if (!phys_gjk_cache_request(a, b, &request))
        return nullptr;
    phys_gjk_cache_info *ci = system->m_search_tree.find(request.m_key);
    if (ci) {
        phys_gjk_cache_set_order(ci, request.m_reversed);
        return ci;
    }
    return phys_gjk_cache_create(system, request);
}

phys_gjk_cache_info *gjk_cache_find_or_create_locked(phys_gjk_cache_system *system, uint32_t a, uint32_t b,
                                                      phys_rw_lock *lock)
{
    phys_gjk_request request;
    if (!phys_gjk_cache_request(a, b, &request))
        return nullptr;
    // Lookups share the lock, and only a miss goes on to take it exclusively.
    phys_rw_lock_shared(lock);
    phys_gjk_cache_info *ci = system->m_search_tree.find(request.m_key);
    phys_rw_lock_shared_release(lock);
    if (!ci) {
        // Another worker may have made the record between the two holds: look again.
        phys_rw_lock_exclusive(lock);
        ci = system->m_search_tree.find(request.m_key);
        if (!ci) {
            // Create already stores the requested order, so this path needs no
            // phys_gjk_cache_set_order.
            ci = phys_gjk_cache_create(system, request);
            phys_rw_lock_exclusive_release(lock);
            return ci;
        }
        phys_rw_lock_exclusive_release(lock);
    }
    phys_gjk_cache_set_order(ci, request.m_reversed);
    return ci;
}

// Takes the record out of the tree and returns its slot; the caller unlinks it from the list.
static void phys_gjk_cache_drop(phys_gjk_cache_system *system, phys_gjk_cache_info *ci)
{
    // Changing the order never swaps id1 and id2, so they still form the tree key. They are read
    // before the slot is given up.
    system->m_search_tree.remove({ci->id1, ci->id2});
    phys_gjk_cache_slot_free(system, ci);
}

void phys_gjk_cache_purge(phys_gjk_cache_system *system)
{
    // The link is the pointer that leads to the current record, so dropping the first one needs no
    // special case. A touched record loses its mark and stays, and must be touched again to
    // outlast the next purge. New records start unmarked.
    phys_gjk_cache_info **link = &system->m_list_head;
    while (phys_gjk_cache_info *ci = *link) {
        if (ci->m_flags & phys_gjk_cache_info::FLAG_TOUCHED) {
            ci->m_flags &= ~phys_gjk_cache_info::FLAG_TOUCHED;
            link = &ci->m_list_next;
            continue;
        }
        *link = ci->m_list_next;
        phys_gjk_cache_drop(system, ci);
    }
}

void phys_gjk_cache_destroy(phys_gjk_cache_system *system)
{
    while (phys_gjk_cache_info *ci = system->m_list_head) {
        // The head moves on first, since the drop may overwrite m_list_next.
        system->m_list_head = ci->m_list_next;
        phys_gjk_cache_drop(system, ci);
    }
    PHYS_ASSERT(system->get_count() == 0, "m_list_phys_gjk_cache_info_internal.get_count() == 0");
}

// Counts towards the total without being tested against the limit. The record is in neither the
// tree nor the list, so purge and destroy cannot reach it: the caller returns it through
// phys_gjk_cache_free_owned, and before destroy if the count is to end at zero.
phys_gjk_cache_info *phys_gjk_cache_alloc_owned(phys_gjk_cache_system *system)
{
    phys_gjk_cache_info *ci = phys_gjk_cache_slot_alloc(system);
    if (!ci)
        return nullptr;
    system->m_count.fetch_add(1);
    ci->id1 = 1;
    ci->id2 = 2;
    ci->m_flags = 0;
    ci->m_simplex_size = 0;
    ci->m_list_next = nullptr;
    return ci;
}

void phys_gjk_cache_free_owned(phys_gjk_cache_system *system, phys_gjk_cache_info *ci)
{
    if (ci)
        phys_gjk_cache_slot_free(system, ci);
}
