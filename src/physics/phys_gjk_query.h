#pragma once
// The candidate side of the slide moves' collision: a long-lived object per mover that gathers the
// world pieces and the entity geometry a query region can reach, keeps everything it built for the
// mover's frame so that the queries of one slide move share one gather, predicts the next frame's
// region from this frame's queries, keeps a geometry id per (entity, geometry) key while the key is
// used in every frame, and returns each query's candidates with the fraction at which its swept box
// enters theirs, after the entity filters and the caller's skip list.
#include <cstdint>

#include "physics/phys_bpei_tree.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_query_records.h"
#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"
#include "zk/physics/include/phys_mem.h"

struct CollisionAabbTree;
struct CollisionBrush;

// Query flags: what a query gathers.
enum : uint32_t {
    GJK_QUERY_WORLD = 1,
    GJK_QUERY_ENTITIES = 2, // game or client entities, and glass
    GJK_QUERY_DYNENTS = 4,
};

// A query region with the contents and flags it was gathered for; empty when contents is 0.
struct gjk_query_info_t {
    vec3_t m_min;
    vec3_t m_max;
    uint32_t m_contents;
    uint32_t m_query_flags;

    bool is_empty() const;
    bool aabb_is_valid() const;
    void set_empty();
    void extend(const vec3_t mins, const vec3_t maxs, const vec3_t margin, uint32_t contents, uint32_t flags);
    bool contains(const vec3_t mins, const vec3_t maxs, uint32_t contents, uint32_t flags) const;
};

// A mover's longer-lived list of the world primitives near it (the owner's gather filter), in the
// primitive records a trace's options list; overflow gathers the whole world instead.
class gjk_proximity_data_t {
public:
    virtual ~gjk_proximity_data_t() = default;
    virtual void refresh(const vec3_t mins, const vec3_t maxs, uint32_t contents, const vec3_t extents) = 0;

    uint32_t m_mask = 0;
    int32_t m_prim_count = 0;
    bool overflow = false;
    const CollisionPrim *m_prims = nullptr;
};

// Candidates chained through their query link.
struct gjk_geom_info_list_t {
    gjk_geom_info_t *m_first;
    gjk_geom_info_t **m_last_next_ptr;
    int32_t m_count;

    void clear();
    void append(gjk_geom_info_t *gi);
    gjk_geom_info_t *get_first() const { return m_first; }
    bool contains(const gjk_geom_info_t *gi) const;
};

struct gjk_query_input_t {
    vec3_t m_shape_min;
    vec3_t m_shape_max;
    vec3_t m_cg_position;
    vec3_t m_motion;
    vec3_t m_query_margin;
    uint32_t m_contents;
    int32_t m_pass_entity;
    int32_t m_pass_owner;
    uint8_t m_is_server;
    gjk_proximity_data_t *m_proximity_data;
    uint32_t m_proximity_contents;
    uint32_t m_query_flags;
    gjk_geom_info_list_t m_skip_list;

    bool is_in_skip_list(const gjk_geom_info_t *gi) const { return m_skip_list.contains(gi); }
};

// The point p moving by d against [lo, hi]: true with the fraction at which it comes within the
// contact skin of the box, 0 when it already lies within half the skin.
bool gjk_swept_aabb_entry(const vec3_t p, const vec3_t d, const vec3_t lo, const vec3_t hi, float *entry);

class gjk_query_output;
// Whether the query leaves out that entity's geometry (world geometry never).
bool gjk_query_is_ent_ignored(const gjk_query_input_t &input, const gjk_ent_info_t *ent_info);
// The gather passes the input's query flags select, over the output's query bounds.
void gjk_query_gather_dispatch(const gjk_query_input_t &input, gjk_query_output *output);

class gjk_query_output : public gjk_collision_visitor {
public:
    gjk_query_output();
    ~gjk_query_output() override;

    void set_reference_position(const vec3_t position);
    void begin_frame(bool is_server, gjk_proximity_data_t *proximity, uint32_t proximity_contents,
                     const vec3_t position);
    void begin_query(const gjk_query_input_t &input);
    void save_allocator_state() { m_allocator_snapshot = m_allocator.get_mark(); }
    void end_frame();
    void reset();
    void assert_reset() const;
    // Between frames: frees every key, so the next use of each gets a new id.
    void release_keys();

    void *alloc(uint32_t size, uint32_t alignment, bool no_error) override;
    bool is_temp_allocator() override { return true; }
    void get_query_bounds(phys_vec3 *mins, phys_vec3 *maxs) override;
    bool begin_geom(const void *key) override;
    void add_geom(gjk_base_t *geom) override;
    bool test_bounds(const phys_vec3 &mins, const phys_vec3 &maxs, const void *key) override;
    void push_geom(gjk_base_t *geom) override { add_geom(geom); }

    // The node of a key, made (with a new id) when the key is new.
    bpei_node_t *find_bpei(const void *first, const void *second);
    // Records a geometry built this frame; null when out of memory.
    gjk_geom_info_t *add_geom_info(gjk_base_t *geom, gjk_ent_info_t *ent_info, const vec3_t aabb_min = nullptr,
                                   const vec3_t aabb_max = nullptr);
    // Local query bounds and the entity whose geometry is built next.
    void begin_ent_visit(const gjk_query_input_t &input, gjk_ent_info_t *ent_info);
    // The entity info of a record, made this frame when new; null when out of memory.
    gjk_ent_info_t *find_ent_info(void *ent, gjk_ent_type_t type, bool *created);

    vec3_t m_query_min = {};
    vec3_t m_query_max = {};
    vec3_t m_local_query_min = {};
    vec3_t m_local_query_max = {};
    const gjk_query_input_t *m_input = nullptr;
    const void *m_local_database_id[2] = {};
    bpei_node_t *m_local_bpei = nullptr;
    gjk_ent_info_t *m_local_ent_info = nullptr;
    bpei_tree_t m_bpei_tree;
    phys_transient_allocator m_allocator;
    phys_transient_mark m_allocator_snapshot = {};
    // Set when the frame's memory ran out during the query's gather.
    bool m_out_of_memory = false;
    int32_t m_ent_count = 0;
    int32_t m_geom_count = 0;
    gjk_geom_info_t *m_total_list_geom_info = nullptr;
    gjk_geom_info_list_t m_list_geom_info = {};
    int32_t m_query_visitor_count = 0;
    int32_t m_gent_query_visitor_count = 0;
    int32_t m_cent_query_visitor_count = 0;
    int32_t m_dent_query_visitor_count = 0;
    gjk_query_info_t m_cached_query_info = {};
    vec3_t m_reference_position = {};
    gjk_query_info_t m_accum_query_info = {};
    uint32_t m_region_gathers = 0;
    uint32_t m_gathers = 0;

    // Gathers the cached region without pass-entity filters.
    void gather_region(bool is_server, gjk_proximity_data_t *proximity, uint32_t proximity_contents);
    // Frame memory; null (reported, never fatal) when it ran out.
    void *alloc_record(uint32_t size, const char *text);

private:
    void calc_query_aabb(const gjk_query_input_t &input);
};

// Fills the output's candidate list for the query.
void gjk_query_gather_geoms(const gjk_query_input_t &input, gjk_query_output *output);
