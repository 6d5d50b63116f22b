#pragma once
// The broad phase: once per sub-step, every pair of collision geometries that may touch during
// the sub-step, with the time at which their swept boxes first meet. Pairs come from the
// environment pass (records against the world, by clusters and terrain queries), from the
// sweep-and-prune of records that have a SAP node, and from explicit pairs. The list goes to
// the narrow phase; all per-step memory is the manager's collision memory.
#include <atomic>
#include <cstdint>

#include "sound/snd_spinlock.h"
#include "zk/physics/include/collision/phys_gjk_cache.h"
#include "zk/physics/include/collision/phys_gjk_geom.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/physics/include/phys_mutex.h"

struct rigid_body;
struct rbc_wheel;
struct sap_node;
struct broad_phase_base;

// A sleeping world piece that wakes when a simulated body is about to touch it.
class phys_auto_activate_callback {
public:
    virtual bool has_auto_activated() = 0;
    virtual void activate(broad_phase_base *toucher) = 0;
    // Whether the toucher and the woken piece also make a pair this step.
    virtual bool keeps_colliding() = 0;

protected:
    ~phys_auto_activate_callback() = default;
};

struct alignas(16) broad_phase_base {
    enum : uint32_t {
        FLAG_IS_BPI = 0x1,
        FLAG_IS_BPG = 0x2,
        FLAG_IS_BPI_ENV = 0x4,
        FLAG_IS_IN_CLUSTER = 0x10,
        FLAG_ON_ENV_LIST = 0x20,
        FLAG_ON_BPG_LIST = 0x40,
        FLAG_HAS_AUTO_ACTIVATE = 0x80,
        FLAG_DO_INITIAL_TUNNEL_TEST = 0x200,
        FLAG_COMPOSE_XFORM = 0x200,
    };

    phys_vec3 m_box_min;
    phys_vec3 m_box_max;
    phys_vec3 m_translation;
    uint32_t m_flags;
    broad_phase_base *m_list_bpb_next;
    broad_phase_base *m_bpb_cluster_next;
    union {
        sap_node *m_sap_node;
        phys_auto_activate_callback *m_auto_activate; // environment infos with FLAG_HAS_AUTO_ACTIVATE
    };
    uint32_t m_pair_filter_flags; // set by the node's owner, read by the game's pair filter
    uint32_t m_contents;
    uint32_t m_second_mask;

    bool get_flag(uint32_t flag) const { return (m_flags & flag) != 0; }
    bool is_bpi() const { return get_flag(FLAG_IS_BPI); }
    bool is_bpg() const { return get_flag(FLAG_IS_BPG); }
    bool is_bpi_env() const { return get_flag(FLAG_IS_BPI_ENV); }
    broad_phase_base *get_bpb_cluster_next() const { return m_bpb_cluster_next; }
};

struct alignas(16) broad_phase_info : broad_phase_base {
    rigid_body *m_rb;
    const phys_transform *m_rb_xform;
    phys_transform *m_geom_xform; // world transform of the geometry
    const phys_transform *m_local_xform;
    const phys_gjk_geom *m_geom;
    uint32_t m_geom_id; // keys the GJK cache
    uint32_t m_game_word;
};

// The vehicle code's wheels of a group.
struct broad_phase_wheel_list {
    rbc_wheel **m_wheels;
    int32_t m_count;
};

// One wheel's ray for one step.
struct alignas(16) wheel_collision_info {
    phys_vec3 m_ray_start;
    phys_vec3 m_ray_delta;
    phys_vec3 m_hit_normal; // hit geometry's frame
    float m_hit_t;
    broad_phase_base *m_hit;
};

struct alignas(16) broad_phase_group : broad_phase_base {
    broad_phase_info *m_list_bpi_head;
    int32_t m_count;
    broad_phase_wheel_list *m_list_wheels; // null for groups without wheels
    wheel_collision_info *m_list_wci; // this step's, one per wheel
};

struct broad_phase_explicit_pair {
    broad_phase_info *m_a;
    broad_phase_info *m_b;
    broad_phase_explicit_pair *m_next; // the creator's chain
};

struct phys_collision_pair {
    phys_collision_pair *m_next;
    broad_phase_base *m_bpb1;
    broad_phase_base *m_bpb2;
    float m_hit_time;
    gjk_ci *m_gjk_ci;
};

struct sap_axis_endpoint {
    sap_node *m_node;
    uint32_t m_kind; // 0 min, 1 max
    float m_value;
    int32_t m_ae_list_index;
    sap_axis_endpoint *m_next;
};

struct sap_node {
    broad_phase_base *m_owner;
    sap_axis_endpoint m_endpoints[6]; // x min, x max, y min, y max, z min, z max
    uint32_t m_updated;
};

struct sap_active_pair {
    sap_node *m_a;
    sap_node *m_b;
    sap_active_pair *m_next;
    gjk_ci *m_gjk_ci; // info-info pairs only
};

typedef bool (*broad_phase_pair_filter)(broad_phase_base *a, broad_phase_base *b);

enum { SAP_PAIRS_INFO_INFO, SAP_PAIRS_INFO_GROUP, SAP_PAIRS_GROUP_GROUP, SAP_PAIR_LIST_COUNT };

struct broad_phase_sap {
    int32_t m_node_count;
    sap_axis_endpoint *m_axis_head[3];
    broad_phase_pair_filter m_pair_filter;
    int32_t m_active_pair_count;
    int32_t m_max_num_active_pairs;
    sap_active_pair *m_pairs[SAP_PAIR_LIST_COUNT];
};

struct alignas(16) terrain_query {
    phys_vec3 m_box_min;
    phys_vec3 m_box_max;
    phys_vec3 m_translation;
    uint32_t m_contents;
};

struct terrain_query_node {
    broad_phase_info *m_bpi;
    terrain_query_node *m_next;
};

// A worker keeps its node chain from cluster to cluster and refills it from the head.
struct terrain_query_result {
    terrain_query_node *m_head;
    terrain_query_node **m_tail; // the next field of the last filled node, or the head
    int32_t m_count;
    int32_t m_worker_index;
    uint32_t m_contents;
};

// The game's answer to "which pieces of the world lie along this swept box".
class broad_phase_terrain_query_callback {
public:
    virtual void query(const terrain_query *query, terrain_query_result *result) = 0;

protected:
    ~broad_phase_terrain_query_callback() = default;
};

// The game's cache of geometries it builds for queries, purged at the end of every update.
struct phys_geom_cache {
    void *m_root;
    int32_t m_count;
};

struct broad_phase_settings {
    int32_t m_max_num_cached_pairs;
    int32_t m_max_num_active_pairs;
    int32_t m_max_num_surface_types;
};

struct alignas(8) broad_phase_manager {
    RecursiveSpinLock m_lock;
    phys_rw_lock m_gjk_cache_lock;
    phys_gjk_cache_system m_gjk_cache;
    phys_free_list<broad_phase_info> m_list_bpi;
    phys_free_list<broad_phase_group> m_list_bpg;
    phys_free_list<broad_phase_explicit_pair> m_list_explicit_pair;
    phys_geom_cache m_geom_cache;
    broad_phase_terrain_query_callback *m_terrain_query;
    broad_phase_base *m_list_env_head;
    int32_t m_list_env_count;
    broad_phase_info *m_temp_env_head; // the terrain query's temporary pieces of this step
    std::atomic<int32_t> m_temp_env_count;
    uint32_t m_step_words[3];
    uint32_t m_collision_memory_peak;
    phys_collision_pair *m_hit_head;
    std::atomic<phys_collision_pair **> m_hit_tail;
    std::atomic<int32_t> m_hit_count;
    phys_transient_allocator g_collision_memory_buffer;
    void *m_surface_type_pairs;
    int32_t m_max_num_surface_types;
    int32_t m_max_num_surface_type_infos;
};

extern broad_phase_manager *G_BPM;
extern broad_phase_sap *G_BPSAP;
// One surface-type pair record (the game defines its contents).
#define BROAD_PHASE_SURFACE_TYPE_INFO_SIZE 16

void broad_phase_settings_clear(broad_phase_settings *settings);
void broad_phase_init(const broad_phase_settings *settings, broad_phase_pair_filter filter);
int broad_phase_shutdown();
broad_phase_info *broad_phase_alloc_info();
void broad_phase_free_info(broad_phase_info *bpi);
void broad_phase_free_info_chain(broad_phase_info *first);
broad_phase_group *broad_phase_alloc_group();
void broad_phase_free_group(broad_phase_group *bpg);
broad_phase_explicit_pair *broad_phase_alloc_explicit_pair();
void broad_phase_free_explicit_pair(broad_phase_explicit_pair *pair);
void broad_phase_free_explicit_pair_chain(broad_phase_explicit_pair *first);
// False (nothing changed, a bounded warning) when no node can be had.
bool broad_phase_add_to_sap(broad_phase_base *bpb);
void broad_phase_remove_from_sap(broad_phase_base *bpb);
void broad_phase_update();
void broad_phase_release_collision_memory();
void broad_phase_update_speed_bound(broad_phase_info *bpi);

// The stable sort both passes use, over any indexable array: ascending by key, equal keys keep
// their order; on_swap(left, right) runs before each exchange of neighbours.
template <class Array, class Key, class OnSwap>
void broad_phase_stable_sort(Array &items, int32_t first, int32_t count, Key &&key, OnSwap &&on_swap);

// A hit from the sweep-and-prune and explicit pairs (one thread) or the environment pass.
void broad_phase_add_hit_serial(broad_phase_base *a, broad_phase_base *b, float hit_time, gjk_ci *ci);
void broad_phase_add_hit_concurrent(broad_phase_base *a, broad_phase_base *b, float hit_time);

// The environment pass of an update.
void broad_phase_env_pass();
// Appends an environment piece to a query result (the game's query calls it).
bool terrain_query_result_add(terrain_query_result *result, broad_phase_info *bpi);

// The manager lock (recursive, shared with the activation of auto-activated pieces).
void broad_phase_lock();
void broad_phase_unlock();

// Game services the broad phase relies on.
void broad_phase_info_update(broad_phase_info *bpi);
void phys_bpb_add_pending(broad_phase_base *bpb);
void phys_bpb_remove_pending(broad_phase_base *bpb);
// Unlinks a listed node from the pending list.
void phys_bpm_unlink_pending(broad_phase_base *bpb);
bool phys_swept_box_test(const phys_vec3 &a_min, const phys_vec3 &a_max, const phys_vec3 &d, const phys_vec3 &b_min,
                         const phys_vec3 &b_max, float *hit_time);
void phys_geom_cache_purge(phys_geom_cache *cache);

// The swept box test of two records, with a's translation minus b's.
inline bool broad_phase_test(const broad_phase_base *a, const broad_phase_base *b, float *hit_time)
{
    return phys_swept_box_test(a->m_box_min, a->m_box_max, a->m_translation - b->m_translation, b->m_box_min,
                               b->m_box_max, hit_time);
}

// ---------------------------------------------------------------------------------------------

template <class Array, class Key, class OnSwap>
void broad_phase_stable_sort(Array &items, int32_t first, int32_t count, Key &&key, OnSwap &&on_swap)
{
    if (count < 2)
        return;
    const int32_t half = count / 2;
    broad_phase_stable_sort(items, first, half, key, on_swap);
    broad_phase_stable_sort(items, first + half, count - half, key, on_swap);
    for (int32_t i = first + half; i < first + count; ++i) {
        if (!(key(items[i]) < key(items[i - 1])))
            break;
        for (int32_t j = i; j > first && key(items[j]) < key(items[j - 1]); --j) {
            on_swap(items[j - 1], items[j]);
            auto swap = items[j];
            items[j] = items[j - 1];
            items[j - 1] = swap;
        }
    }
}
