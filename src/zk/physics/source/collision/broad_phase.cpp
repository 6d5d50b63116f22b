/*
 * Finds pairs of collision records whose moving boxes overlap and hands them to phys_collide_pairs
 * as one chain of hits per broad_phase_update. broad_phase_init builds the manager and the
 * sweep-and-prune state, which the other functions reach through two globals, so it must run
 * first. An update gathers hits from the environment pass, then the explicit pairs, then the
 * sweep-and-prune lists, whose endpoints are taken from boxes that the environment pass has just
 * refreshed. Hit records lie in the collision memory buffer, which must be released with
 * broad_phase_release_collision_memory before the next update.
 */
#include "zk/physics/include/collision/broad_phase.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "zk/physics/include/collision/phys_narrow_phase.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/include/rigid_body.h"
#include "zk/zk_system.h"

#define BP_FREE_LIST_OUT_OF_MEMORY "phys_free_list error: out of memory."
#define BP_SERIAL_OUT_OF_MEMORY "phys_transient_allocator out of memory."
#define BP_CONCURRENT_OUT_OF_MEMORY "broad phase collision out of memory."

// Null until broad_phase_init succeeds and again after broad_phase_shutdown. Apart from the
// shutdown, the functions here use both pointers without a null check, so callers must stay
// between those two calls.
broad_phase_manager *G_BPM;
broad_phase_sap *G_BPSAP;
static bool s_broad_phase_initialised;

static phys_limited_warning s_max_active_pairs(0, 2, true);
static phys_limited_warning s_active_pairs_out_of_memory(0, 1, true);
static phys_limited_warning s_sap_node_out_of_memory(0, 1, true);

// ---------------------------------------------------------------------------------------------
// The manager lock

void broad_phase_lock()
{
    phys_recursive_lock_acquire(&G_BPM->m_lock);
}

void broad_phase_unlock()
{
    phys_recursive_lock_release(&G_BPM->m_lock);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void broad_phase_settings_clear(broad_phase_settings *settings)
{
    settings->m_max_num_cached_pairs = 0;
    settings->m_max_num_active_pairs = 0;
    settings->m_max_num_surface_types = 0;
}

static void broad_phase_sap_init(broad_phase_sap *sap, int32_t max_active_pairs)
{
    PHYS_ASSERT(sap->m_active_pair_count == 0, "m_active_pair_allocator.get_count() == 0");
    PHYS_ASSERT(sap->m_node_count == 0, "m_sap_node_allocator.get_count() == 0");
    for (sap_axis_endpoint *&head : sap->m_axis_head)
        head = nullptr;
    for (sap_active_pair *&list : sap->m_pairs)
        list = nullptr;
    sap->m_max_num_active_pairs = max_active_pairs;
}

static void broad_phase_surface_types_init(broad_phase_manager *bpm, int32_t types)
{
    bpm->m_max_num_surface_types = types;
    // One entry for each unordered pair of types, a type with itself included: 3 types give 3 * 4
    // / 2 = 6 entries. With 0 types the table stays null.
    bpm->m_max_num_surface_type_infos = types * (types + 1) / 2;
    bpm->m_surface_type_pairs = nullptr;
    if (bpm->m_max_num_surface_type_infos <= 0)
        return;
    const uint32_t bytes = static_cast<uint32_t>(bpm->m_max_num_surface_type_infos) * BROAD_PHASE_SURFACE_TYPE_INFO_SIZE;
    bpm->m_surface_type_pairs = phys_mem_arena_alloc(bytes, 16);
    if (bpm->m_surface_type_pairs)
        std::memset(bpm->m_surface_type_pairs, 0, bytes);
}

void broad_phase_init(const broad_phase_settings *settings, broad_phase_pair_filter filter)
{
    s_broad_phase_initialised = true;
    void *storage = phys_mem_arena_alloc(sizeof(broad_phase_manager), 8);
    void *sap_storage = phys_mem_arena_alloc(sizeof(broad_phase_sap), 4);
    if (!storage || !sap_storage)
        return;
    G_BPM = new (storage) broad_phase_manager();
    // The cache has to hold both the records looked up by geometry ids and those owned by active
    // pairs. Settings of 100 cached and 50 active pairs give a limit of 150.
    G_BPM->m_gjk_cache.m_max_num_gjk_ci = settings->m_max_num_cached_pairs + settings->m_max_num_active_pairs;
    broad_phase_surface_types_init(G_BPM, settings->m_max_num_surface_types);
    G_BPM->m_terrain_query = nullptr;
    G_BPM->m_list_env_head = nullptr;
    G_BPM->m_list_env_count = 0;
    G_BPM->m_hit_head = nullptr;
    // The tail holds the address of the link to write next, not of the last hit. For an empty
    // chain that is the head pointer itself, so the first hit needs no special case.
    G_BPM->m_hit_tail.store(&G_BPM->m_hit_head);
    G_BPM->m_collision_memory_peak = 0;
    G_BPSAP = new (sap_storage) broad_phase_sap();
    broad_phase_sap_init(G_BPSAP, settings->m_max_num_active_pairs);
    G_BPSAP->m_pair_filter = filter;
}

// Empties the sweep-and-prune lists while the records that own the nodes still exist, and only
// then tears down the free lists holding those records. Without a manager it does nothing, so a
// second call has no effect.
int broad_phase_shutdown()
{
    if (!G_BPM)
        return 0;
    while (G_BPSAP && G_BPSAP->m_axis_head[0])
        broad_phase_remove_from_sap(G_BPSAP->m_axis_head[0]->m_node->m_owner);
    G_BPM->m_list_explicit_pair.teardown();
    G_BPM->m_list_bpg.teardown();
    G_BPM->m_list_bpi.teardown();
    phys_gjk_cache_destroy(&G_BPM->m_gjk_cache);
    PHYS_ASSERT(G_BPM->m_gjk_cache.get_count() == 0, "m_gjk_cache_system.get_count() == 0");
    PHYS_ASSERT(G_BPM->g_collision_memory_buffer.m_first_block == NULL, "m_first_block == NULL");
    G_BPM->g_collision_memory_buffer.reset();
    phys_geom_cache_purge(&G_BPM->m_geom_cache);
    G_BPM->m_lock.ownerThreadId.store(0);
    G_BPM->m_lock.recursionCount = 0;
    G_BPM->~broad_phase_manager();
    G_BPM = nullptr;
    G_BPSAP = nullptr;
    s_broad_phase_initialised = false;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Records

broad_phase_info *broad_phase_alloc_info()
{
    return G_BPM->m_list_bpi.create(false, BP_FREE_LIST_OUT_OF_MEMORY);
}

// Detaches the record from the lists that may still lead to it before its slot is given back. It
// must already be out of its group's member list, which is asserted. Null is accepted.
void broad_phase_free_info(broad_phase_info *bpi)
{
    if (!bpi)
        return;
    PHYS_ASSERT(!bpi->get_flag(broad_phase_base::FLAG_ON_BPG_LIST), "!bpi->get_flag(broad_phase_base::FLAG_ON_BPG_LIST)");
    if (bpi->get_flag(broad_phase_base::FLAG_ON_ENV_LIST))
        phys_bpb_remove_pending(bpi);
    if (!bpi->get_flag(broad_phase_base::FLAG_HAS_AUTO_ACTIVATE))
        broad_phase_remove_from_sap(bpi);
    G_BPM->m_list_bpi.destroy(bpi);
}

// Unlike broad_phase_free_info this detaches nothing, so the records must already be off the
// environment list and without a node. The link is read before destroy, because the record is gone
// afterwards.
void broad_phase_free_info_chain(broad_phase_info *first)
{
    for (broad_phase_info *bpi = first; bpi;) {
        broad_phase_info *next = static_cast<broad_phase_info *>(bpi->m_list_bpb_next);
        PHYS_ASSERT(!bpi->get_flag(broad_phase_base::FLAG_ON_ENV_LIST), "!bpi->get_flag(broad_phase_base::FLAG_ON_ENV_LIST)");
        PHYS_ASSERT(bpi->m_sap_node == NULL, "bpi->m_sap_node == NULL");
        G_BPM->m_list_bpi.destroy(bpi);
        bpi = next;
    }
}

broad_phase_group *broad_phase_alloc_group()
{
    return G_BPM->m_list_bpg.create(false, BP_FREE_LIST_OUT_OF_MEMORY);
}

void broad_phase_free_group(broad_phase_group *bpg)
{
    if (!bpg)
        return;
    if (bpg->get_flag(broad_phase_base::FLAG_ON_ENV_LIST))
        phys_bpb_remove_pending(bpg);
    broad_phase_remove_from_sap(bpg);
    G_BPM->m_list_bpg.destroy(bpg);
}

broad_phase_explicit_pair *broad_phase_alloc_explicit_pair()
{
    return G_BPM->m_list_explicit_pair.create(false, BP_FREE_LIST_OUT_OF_MEMORY);
}

void broad_phase_free_explicit_pair(broad_phase_explicit_pair *pair)
{
    G_BPM->m_list_explicit_pair.destroy(pair);
}

void broad_phase_free_explicit_pair_chain(broad_phase_explicit_pair *first)
{
    for (broad_phase_explicit_pair *pair = first; pair;) {
        broad_phase_explicit_pair *next = pair->m_next;
        broad_phase_free_explicit_pair(pair);
        pair = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Hits

static bool broad_phase_hit_time_valid(float hit_time)
{
    PHYS_ASSERT(hit_time >= 0.0f && hit_time <= 1.0f, "hit_time >= 0.0f && hit_time <= 1.0f");
    PHYS_ASSERT_MSG(hit_time == hit_time, "hit_time == hit_time", "invalid float number");
    // A NaN fails both comparisons and is refused like a time out of range. The limits 0 and 1 are
    // accepted.
    return hit_time >= 0.0f && hit_time <= 1.0f;
}

static void broad_phase_fill_hit(phys_collision_pair *pcp, broad_phase_base *a, broad_phase_base *b, float hit_time,
                                 gjk_ci *ci)
{
    pcp->m_next = nullptr;
    pcp->m_bpb1 = a;
    pcp->m_bpb2 = b;
    pcp->m_hit_time = hit_time;
    pcp->m_gjk_ci = ci;
}

// Reads the tail, writes through it and stores the new tail in separate steps, so two threads
// adding at once could lose a hit. It is for the single-threaded parts of the update. An invalid
// time or lack of memory drops the hit and leaves chain and count unchanged.
void broad_phase_add_hit_serial(broad_phase_base *a, broad_phase_base *b, float hit_time, gjk_ci *ci)
{
    if (!broad_phase_hit_time_valid(hit_time))
        return;
    phys_collision_pair *pcp = static_cast<phys_collision_pair *>(G_BPM->g_collision_memory_buffer.allocate(
        sizeof(phys_collision_pair), 4, false, BP_SERIAL_OUT_OF_MEMORY));
    if (!pcp)
        return;
    broad_phase_fill_hit(pcp, a, b, hit_time, ci);
    phys_collision_pair **tail = G_BPM->m_hit_tail.load();
    *tail = pcp;
    G_BPM->m_hit_tail.store(&pcp->m_next);
    G_BPM->m_hit_count.fetch_add(1);
}

void broad_phase_add_hit_concurrent(broad_phase_base *a, broad_phase_base *b, float hit_time)
{
    if (!broad_phase_hit_time_valid(hit_time))
        return;
    phys_collision_pair *pcp = static_cast<phys_collision_pair *>(G_BPM->g_collision_memory_buffer.allocate_concurrent(
        sizeof(phys_collision_pair), 4, false, BP_CONCURRENT_OUT_OF_MEMORY));
    if (!pcp)
        return;
    broad_phase_fill_hit(pcp, a, b, hit_time, nullptr);
    G_BPM->m_hit_count.fetch_add(1);
    phys_collision_pair **prev = G_BPM->m_hit_tail.load();
    // The exchange claims a place by moving the tail to this hit's own link, and a failed try
    // reloads prev. Until the write through prev the chain has a gap, so it may be walked only
    // after the adding jobs have ended, which the environment pass ensures by waiting.
    while (!G_BPM->m_hit_tail.compare_exchange_weak(prev, &pcp->m_next)) {
    }
    PHYS_ASSERT(prev, "m_last_next_ptr");
    *prev = pcp;
}

static void broad_phase_reset_hits()
{
    G_BPM->m_hit_head = nullptr;
    G_BPM->m_hit_tail.store(&G_BPM->m_hit_head);
    G_BPM->m_hit_count.store(0);
}

// ---------------------------------------------------------------------------------------------
// Sweep-and-prune nodes and pairs

static bool sap_overlap(const sap_node *a, const sap_node *b)
{
    for (int axis = 0; axis < 3; ++axis) {
        const sap_axis_endpoint &a_min = a->m_endpoints[2 * axis], &a_max = a->m_endpoints[2 * axis + 1];
        const sap_axis_endpoint &b_min = b->m_endpoints[2 * axis], &b_max = b->m_endpoints[2 * axis + 1];
        // Endpoints on one axis have distinct ranks, so strict comparison is enough. Ranks 0 and 3
        // against 1 and 2 overlap, as 0 < 2 and 1 < 3. Ranks 0 and 1 against 2 and 3 do not, as 2
        // < 1 fails.
        if (!(a_min.m_ae_list_index < b_max.m_ae_list_index && b_min.m_ae_list_index < a_max.m_ae_list_index))
            return false;
    }
    return true;
}

static void sap_add_active_pair(sap_node *a, sap_node *b)
{
    broad_phase_sap *sap = G_BPSAP;
    const bool below_max = sap->m_active_pair_count < sap->m_max_num_active_pairs;
    PHYS_LIMITED_WARNING(s_max_active_pairs, __FILE__, below_max,
                         "m_active_pair_allocator.get_count() < m_max_num_active_pairs", "max num sap active pairs reached.");
    // At the limit the new pair is dropped, not an older one. Pairs are offered when endpoints
    // cross, so this one comes up again only after its boxes have parted and met anew.
    if (!below_max)
        return;
    sap_active_pair *pair = static_cast<sap_active_pair *>(phys_slot_alloc(sizeof(sap_active_pair), 4));
    PHYS_LIMITED_WARNING(s_active_pairs_out_of_memory, __FILE__, pair, "pair", "list sap active pairs out of memory.");
    if (!pair)
        return;
    ++sap->m_active_pair_count;
    int list = SAP_PAIRS_INFO_INFO;
    if (a->m_owner->is_bpg() && b->m_owner->is_bpg()) {
        list = SAP_PAIRS_GROUP_GROUP;
    } else if (a->m_owner->is_bpg() || b->m_owner->is_bpg()) {
        // A mixed pair is stored with the info in m_a and the group in m_b, whichever way the
        // endpoints crossed, because sap_pair_hits casts the second owner to a group.
        list = SAP_PAIRS_INFO_GROUP;
        if (a->m_owner->is_bpg()) {
            sap_node *swap = a;
            a = b;
            b = swap;
        }
    }
    pair->m_a = a;
    pair->m_b = b;
    pair->m_gjk_ci = nullptr;
    pair->m_next = sap->m_pairs[list];
    sap->m_pairs[list] = pair;
}

// The caller must have unlinked the pair. Its owned cache record goes back first, while the pair
// can still be read, and the count drops only if the slot proved valid and was freed.
static void sap_free_active_pair(sap_active_pair *pair)
{
    if (pair->m_gjk_ci)
        phys_gjk_cache_free_owned(&G_BPM->m_gjk_cache, pair->m_gjk_ci);
    if (!phys_slot_validate(pair, sizeof(sap_active_pair), 4))
        return;
    phys_slot_free(pair, sizeof(sap_active_pair), 4);
    --G_BPSAP->m_active_pair_count;
}

// Gives the record a node with two endpoints on each axis. A record that already has one is left
// as it is and counts as success. False means that no slot could be had and the record still has
// no node.
bool broad_phase_add_to_sap(broad_phase_base *bpb)
{
    PHYS_ASSERT(bpb->m_sap_node == NULL, "bpb->m_sap_node == NULL");
    if (bpb->m_sap_node)
        return true;
    sap_node *node = static_cast<sap_node *>(phys_slot_alloc(sizeof(sap_node), 4));
    PHYS_LIMITED_WARNING(s_sap_node_out_of_memory, __FILE__, node, "node", BP_FREE_LIST_OUT_OF_MEMORY);
    if (!node)
        return false;
    ++G_BPSAP->m_node_count;
    node->m_owner = bpb;
    for (int axis = 0; axis < 3; ++axis) {
        sap_axis_endpoint &lo = node->m_endpoints[2 * axis], &hi = node->m_endpoints[2 * axis + 1];
        // Both ends go to the front of the axis list, lower before upper, with value 0 until
        // sap_refresh_values sets them. By rank the new interval overlaps no other there, so each
        // real overlap shows up as a crossing in the next sort.
        lo = {node, 0u, 0.0f, 0, &hi};
        hi = {node, 1u, 0.0f, 0, G_BPSAP->m_axis_head[axis]};
        G_BPSAP->m_axis_head[axis] = &lo;
    }
    node->m_updated = 0;
    bpb->m_sap_node = node;
    return true;
}

// Active pairs go first because they point to the node, then the endpoints, and the slot last. The
// scans run over whole lists, so the cost grows with the total number of pairs and nodes.
void broad_phase_remove_from_sap(broad_phase_base *bpb)
{
    sap_node *node = bpb->m_sap_node;
    if (!node)
        return;
    broad_phase_sap *sap = G_BPSAP;
    for (sap_active_pair *&list : sap->m_pairs) {
        // link is the address of the pointer leading to the current entry, so head and inner
        // entries are unlinked alike. After an unlink it stays put, as it already leads to the
        // next entry.
        for (sap_active_pair **link = &list; *link;) {
            sap_active_pair *pair = *link;
            if (pair->m_a == node || pair->m_b == node) {
                *link = pair->m_next;
                sap_free_active_pair(pair);
            } else {
                link = &pair->m_next;
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        int count = 0;
        for (sap_axis_endpoint **link = &sap->m_axis_head[axis]; *link;) {
            if ((*link)->m_node == node) {
                *link = (*link)->m_next;
                ++count;
            } else {
                link = &(*link)->m_next;
            }
        }
        PHYS_ASSERT(count == 2, "count == 2");
    }
    if (phys_slot_validate(node, sizeof(sap_node), 4)) {
        phys_slot_free(node, sizeof(sap_node), 4);
        --sap->m_node_count;
    }
    bpb->m_sap_node = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The sweep-and-prune update

typedef phys_transient_ptr_array<sap_axis_endpoint> sap_endpoint_array;

// The three axis lists walked together into arrays, each endpoint ranked by its position.
static bool sap_collect(phys_transient_allocator *local, sap_endpoint_array *arrays)
{
    const int32_t count = 2 * G_BPSAP->m_node_count;
    for (int axis = 0; axis < 3; ++axis) {
        if (!arrays[axis].allocate(local, count, "transient allocation too large, increase block_size."))
            return false;
    }
    sap_axis_endpoint *cur[3] = {G_BPSAP->m_axis_head[0], G_BPSAP->m_axis_head[1], G_BPSAP->m_axis_head[2]};
    int32_t i = 0;
    for (; cur[0] && cur[1] && cur[2] && i < count; ++i) {
        static const char *const k_updated[3] = {"xcur->m_node->m_updated == 1", "ycur->m_node->m_updated == 1",
                                                 "zcur->m_node->m_updated == 1"};
        for (int axis = 0; axis < 3; ++axis) {
            PHYS_ASSERT(cur[axis]->m_node->m_updated == 1, k_updated[axis]);
            cur[axis]->m_ae_list_index = i;
            arrays[axis][i] = cur[axis];
            cur[axis] = cur[axis]->m_next;
        }
    }
    const bool ended = !cur[0] && !cur[1] && !cur[2] && i == count;
    PHYS_ASSERT(ended, "xcur == NULL && ycur == NULL && zcur == NULL");
    return ended;
}

// Sorts one axis by value and finds new overlaps on the way. The second callback handles a swap of
// two neighbours, a1 having stood before a2, and keeps ranks equal to positions so that
// sap_overlap holds in the middle of a sort. The last update's order is the starting point, so
// small motions leave few swaps.
static void sap_sort_axis(sap_endpoint_array &array, int32_t count)
{
    broad_phase_stable_sort(
        array, 0, count, [](const sap_axis_endpoint *e) { return e->m_value; },
        [](sap_axis_endpoint *a1, sap_axis_endpoint *a2) {
            PHYS_ASSERT(a1->m_node != a2->m_node, "a1->m_node != a2->m_node");
            PHYS_ASSERT(a1->m_ae_list_index + 1 == a2->m_ae_list_index, "a1->m_ae_list_index + 1 == a2->m_ae_list_index");
            ++a1->m_ae_list_index;
            --a2->m_ae_list_index;
            // An upper end moving behind a lower end is when two intervals begin to overlap on
            // this axis: after ranks 4 and 5 are exchanged, the lower end at 4 is below the upper
            // end at 5. The opposite crossing only separates boxes, which sap_process_pairs picks
            // up.
            if (a1->m_kind == 1 && a2->m_kind == 0 && sap_overlap(a1->m_node, a2->m_node)) {
                broad_phase_pair_filter filter = G_BPSAP->m_pair_filter;
                if (!filter || filter(a1->m_node->m_owner, a2->m_node->m_owner))
                    sap_add_active_pair(a1->m_node, a2->m_node);
            }
        });
}

// Writes the sorted order back to the lists as the start of the next update and clears the refresh
// marks. Each node is met twice on axis 0, once per endpoint, which does no harm.
static void sap_relink(sap_endpoint_array *arrays, int32_t count)
{
    for (int axis = 0; axis < 3; ++axis) {
        for (int32_t i = 0; i < count; ++i)
            arrays[axis][i]->m_next = i + 1 < count ? arrays[axis][i + 1] : nullptr;
        G_BPSAP->m_axis_head[axis] = count > 0 ? arrays[axis][0] : nullptr;
    }
    for (int32_t i = 0; i < count; ++i)
        arrays[0][i]->m_node->m_updated = 0;
}

// The hits of one pair that still overlaps.
static void sap_pair_hits(int list, sap_active_pair *pair)
{
    broad_phase_base *a = pair->m_a->m_owner, *b = pair->m_b->m_owner;
    float t;
    if (list == SAP_PAIRS_INFO_INFO) {
        PHYS_ASSERT(a->is_bpi() && b->is_bpi(), "is_bpi()");
        if (!broad_phase_test(a, b, &t))
            return;
        // The record is made at the pair's first hit and kept across updates until
        // sap_free_active_pair returns it. If none is to be had, the hit goes out without one and
        // broad_phase_assign_cache_records looks one up.
        if (!pair->m_gjk_ci)
            pair->m_gjk_ci = phys_gjk_cache_alloc_owned(&G_BPM->m_gjk_cache);
        broad_phase_add_hit_serial(a, b, t, pair->m_gjk_ci);
        return;
    }
    PHYS_ASSERT(b->is_bpg(), "is_bpg()");
    const broad_phase_group *gb = static_cast<const broad_phase_group *>(b);
    // The group's own box is tested first, so a miss costs one test instead of one per member.
    // Groups of 3 and 4 members need at most 3 group tests and 12 member tests.
    auto members_against_group = [&](broad_phase_base *u) {
        if (!broad_phase_test(u, gb, &t))
            return;
        for (broad_phase_base *v = gb->m_list_bpi_head; v; v = v->m_list_bpb_next) {
            if (broad_phase_test(u, v, &t))
                broad_phase_add_hit_serial(u, v, t, nullptr);
        }
    };
    if (list == SAP_PAIRS_INFO_GROUP) {
        PHYS_ASSERT(a->is_bpi(), "is_bpi()");
        members_against_group(a);
        return;
    }
    PHYS_ASSERT(a->is_bpg(), "is_bpg()");
    for (broad_phase_base *u = static_cast<broad_phase_group *>(a)->m_list_bpi_head; u; u = u->m_list_bpb_next)
        members_against_group(u);
}

// Runs when all three axes are sorted, so a pair added during one axis but separated by a later
// one is dropped here before it yields a hit.
static void sap_process_pairs()
{
    for (int list = 0; list < SAP_PAIR_LIST_COUNT; ++list) {
        for (sap_active_pair **link = &G_BPSAP->m_pairs[list]; *link;) {
            sap_active_pair *pair = *link;
            if (!sap_overlap(pair->m_a, pair->m_b)) {
                *link = pair->m_next;
                sap_free_active_pair(pair);
                continue;
            }
            sap_pair_hits(list, pair);
            link = &pair->m_next;
        }
    }
}

// Must follow the environment pass, which refreshes boxes and translations, and precede
// sap_update, which expects the mark 1 on each node. Nodes are reached through the environment
// list, so an owner that is not on it leaves its node unmarked.
static void sap_refresh_values()
{
    for (broad_phase_base *bpb = G_BPM->m_list_env_head; bpb; bpb = bpb->m_list_bpb_next) {
        sap_node *node = bpb->m_sap_node;
        if (!node || bpb->get_flag(broad_phase_base::FLAG_HAS_AUTO_ACTIVATE))
            continue;
        PHYS_ASSERT(node->m_updated == 0, "m_updated == 0");
        node->m_updated = 1;
        phys_vec3 lo, hi;
        phys_swept_box(bpb->m_box_min, bpb->m_box_max, bpb->m_translation, &lo, &hi);
        const float values[6] = {lo.x, hi.x, lo.y, hi.y, lo.z, hi.z};
        for (int i = 0; i < 6; ++i)
            node->m_endpoints[i].m_value = values[i];
    }
}

static void sap_update()
{
    const int32_t count = 2 * G_BPSAP->m_node_count;
    if (count == 0)
        return;
    phys_transient_allocator local;
    sap_endpoint_array arrays[3];
    if (sap_collect(&local, arrays)) {
        for (sap_endpoint_array &array : arrays)
            sap_sort_axis(array, count);
        sap_relink(arrays, count);
    } else {
        // Nodes that were not refreshed stop the update; their marks are cleared for the next.
        for (sap_axis_endpoint *e = G_BPSAP->m_axis_head[0]; e; e = e->m_next)
            e->m_node->m_updated = 0;
    }
    local.reset();
    PHYS_ASSERT(local.m_first_block == NULL, "m_first_block == NULL");
    sap_process_pairs();
}

// ---------------------------------------------------------------------------------------------
// The update

static void broad_phase_explicit_pairs()
{
    phys_free_list<broad_phase_explicit_pair> &pairs = G_BPM->m_list_explicit_pair;
    for (broad_phase_explicit_pair *pair = pairs.first(); pair; pair = pairs.next(pair)) {
        float t;
        if (pair->m_a && pair->m_b && broad_phase_test(pair->m_a, pair->m_b, &t))
            broad_phase_add_hit_serial(pair->m_a, pair->m_b, t, nullptr);
    }
}

static void broad_phase_assign_cache_records()
{
    for (phys_collision_pair *pcp = G_BPM->m_hit_head; pcp; pcp = pcp->m_next) {
        // Hits from jobs and group members arrive without a cache record. The jobs have ended by
        // now, so the lookup needs no lock. Hits involving a group are skipped, since the geometry
        // ids are read from infos.
        if (pcp->m_gjk_ci || !pcp->m_bpb1->is_bpi() || !pcp->m_bpb2->is_bpi())
            continue;
        pcp->m_gjk_ci = phys_gjk_cache_find_or_create(&G_BPM->m_gjk_cache,
                                                      static_cast<broad_phase_info *>(pcp->m_bpb1)->m_geom_id,
                                                      static_cast<broad_phase_info *>(pcp->m_bpb2)->m_geom_id);
    }
}

void broad_phase_update()
{
    G_BPM->m_temp_env_head = nullptr;
    G_BPM->m_temp_env_count.store(0);
    G_BPM->m_step_words[0] = G_BPM->m_step_words[1] = G_BPM->m_step_words[2] = 0;
    PHYS_ASSERT_MSG(!zkScratchpadLocked, "!zkScratchpadLocked", "Scratchpad is already locked!");
    zkScratchpadLocked = true;
    // The last update's hits and wheel records were in this buffer, so it must have been released
    // in between.
    PHYS_ASSERT(G_BPM->g_collision_memory_buffer.is_empty(), "G_BPM->g_collision_memory_buffer.is_empty()");
    broad_phase_reset_hits();

    broad_phase_env_pass();
    broad_phase_explicit_pairs();
    sap_refresh_values();
    sap_update();
    broad_phase_assign_cache_records();
    if (G_BPM->g_collision_memory_buffer.m_block_total > G_BPM->m_collision_memory_peak)
        G_BPM->m_collision_memory_peak = G_BPM->g_collision_memory_buffer.m_block_total;
    const int32_t count = G_BPM->m_hit_count.load();
    if (count > 0)
        phys_collide_pairs(G_BPM->m_hit_head, count);
    // The hits lie in memory that may be released once the update returns, so head and tail must
    // not go on pointing into it.
    broad_phase_reset_hits();

    PHYS_ASSERT_MSG(zkScratchpadLocked, "zkScratchpadLocked", "Scratchpad is already unlocked!");
    zkScratchpadLocked = false;
    phys_gjk_cache_purge(&G_BPM->m_gjk_cache);
    phys_geom_cache_purge(&G_BPM->m_geom_cache);
}

void broad_phase_release_collision_memory()
{
    G_BPM->g_collision_memory_buffer.reset();
}

// ---------------------------------------------------------------------------------------------
// Speed bound

#define BP_SPEED_EPSILON 1.0000001e-6f

// The support direction for the fastest point of a turning body, or zero when none is found.
static phys_vec3 broad_phase_speed_dir(const phys_vec3 &v, const phys_vec3 &w)
{
    // A point at r moves with v + w x r, and the cross product of that with w is the direction in
    // which its squared speed grows fastest. At r = 0 this is v x w. If v is zero or parallel to
    // w, an offset point is used: v = 0 and w = (0, 0, 3) give (0, 3, 0) x (0, 0, 3) = (9, 0, 0).
    phys_vec3 n = phys_cross(v, w);
    if (phys_dot(n, n) < BP_SPEED_EPSILON)
        n = phys_cross(v + phys_cross(w, phys_vec3(1.0f, 0.0f, 0.0f)), w);
    // With w along x the first offset gives zero too, so one along y takes over.
    if (phys_dot(n, n) < BP_SPEED_EPSILON)
        n = phys_cross(v + phys_cross(w, phys_vec3(0.0f, 2.0f, 0.0f)), w);
    return n;
}

void broad_phase_update_speed_bound(broad_phase_info *bpi)
{
    PHYS_ASSERT(!bpi->is_bpi_env(), "!bpi->is_bpi_env()");
    rigid_body *rb = bpi->m_rb;
    const bool simulated = !rb->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY | rigid_body::FLAG_USER_RIGID_BODY);
    PHYS_ASSERT(simulated, "!rb->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY|rigid_body::FLAG_USER_RIGID_BODY)");
    if (!simulated || bpi->is_bpi_env())
        return;
    const phys_vec3 &v = rb->t_vel, &w = rb->a_vel;
    float bound;
    if (phys_dot(w, w) < BP_SPEED_EPSILON) {
        bound = phys_dot(v, v);
    } else {
        const phys_vec3 n = broad_phase_speed_dir(v, w);
        if (phys_dot(n, n) >= BP_SPEED_EPSILON) {
            // The direction goes into geometry space for support, and the point found comes back
            // to world space relative to the body. For v = (2, 0, 0) and w = (0, 0, 3) the
            // direction is (0, -6, 0); a point at r = (0, -1, 0) then moves at (5, 0, 0), a bound
            // of 25.
            const phys_transform &xf = *bpi->m_geom_xform;
            phys_vec3 p;
            phys_gjk_vertex_id info;
            bpi->m_geom->support(phys_mat33_apply(xf.m_axes, n), &p, &info);
            const phys_vec3 r = phys_xform_point(xf, p) - rb->position();
            const phys_vec3 speed = v + phys_cross(w, r);
            bound = phys_dot(speed, speed);
        } else {
            bound = phys_dot(v, v) + phys_dot(w, w);
        }
    }
    std::atomic_ref<float> max_sq(rb->max_point_speed_sq);
    // A failed exchange reloads seen, so the loop ends when this bound is stored or another thread
    // has stored one at least as large. The value can only rise here.
    float seen = max_sq.load();
    while (bound > seen && !max_sq.compare_exchange_weak(seen, bound)) {
    }
}
