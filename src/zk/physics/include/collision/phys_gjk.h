#pragma once
// Convex against convex: are two cores within a separation threshold, their closest points and
// separating normal, the push-out of interpenetrating cores, and the first fraction of a sweep
// at which they come within their margins. The work runs in the frame of geometry A.
#include <cstdint>

#include "zk/physics/include/collision/phys_gjk_cache.h"
#include "zk/physics/include/collision/phys_gjk_geom.h"
#include "zk/physics/include/phys_math.h"

#define GJK_MIN_SUPPORT_DIR_LENGTH 0.0001f

enum phys_gjk_result { GJK_SEPARATED, GJK_VALID, GJK_PENETRATING, GJK_INVALID };

struct phys_gjk_query {
    phys_vec3 m_motion_a; // world-frame translation of A over the sweep
    phys_vec3 m_motion_b;
    float m_start_time;
    float m_end_time;
    const phys_gjk_geom *m_geom_a;
    const phys_gjk_geom *m_geom_b;
    const phys_transform *m_xform_a; // world placement at sweep time 0
    const phys_transform *m_xform_b;
    gjk_ci *m_cache; // may be null
    float m_margin_a;
    float m_margin_b;
    float m_extra_separation;
    bool m_intersection_only;
    bool m_continuous;
};

class phys_gjk {
public:
    enum : uint32_t {
        FLAG_EARLY_OUT_ON_SEPARATION = 0x1,
        FLAG_INTERSECTION_ONLY = 0x2,
        FLAG_ADVANCEMENT_FINISHED = 0x4,
        FLAG_CONTINUOUS = 0x8,
        FLAG_SWEEP_EARLY_OUT_ALLOWED = 0x10,
        FLAG_SEPARATING_AXIS_SEEN = 0x20,
        FLAG_PROBLEM = 0x40,
    };

    phys_transform m_rel; // B's axes and origin in A's frame
    phys_vec3 m_motion; // of A relative to B over the sweep, A's frame
    float m_continuous_collision_lambda;
    phys_vec3 m_closest_a;
    phys_vec3 m_closest_b;
    phys_vec3 m_normal; // unit, from B's closest point towards A's
    phys_vec3 m_offset;
    phys_vec3 m_w[4];
    phys_vec3 m_a_verts[4];
    phys_vec3 m_b_verts[4];
    phys_gjk_vertex_id m_a_infos[4];
    phys_gjk_vertex_id m_b_infos[4];
    phys_vec3 m_v;
    float m_margin_sum;
    int32_t m_advance_count;
    uint32_t m_flags;
    int32_t m_w_set;
    int32_t m_last_w_set;
    int32_t m_iteration;
    float m_gjk_sep_thresh;
    float m_gjk_pen_thresh_sq;
    float m_v_sq;
    float m_best_lower_bound;
    float m_weights[16][4];
    phys_gjk_result m_result; // of the last query's solve

    bool compute(const phys_gjk_query &query);
    uint32_t get_flag(uint32_t mask) const { return m_flags & mask; }

    // Steps of a query, public for the push-out direction.
    phys_vec3 initial_dir(const phys_gjk_query &query) const;
    phys_vec3 closest_point_of_set(int32_t w_set) const;

private:
    const phys_gjk_query *m_query = nullptr;

    phys_gjk_result solve();
    phys_gjk_result plain_iteration(const phys_vec3 &start, bool cont);
    phys_gjk_result sweep_iteration(const phys_vec3 &start);
    phys_gjk_result push_out(const phys_vec3 &initial);
    void simplex_start(const phys_vec3 &fallback, bool cont);
    void support_pair(int32_t slot, const phys_vec3 &v);
    int32_t free_slot() const;
    int32_t sub_simplex(int32_t newest, int32_t set, bool restart);
    bool near_last_set(const phys_vec3 &w, int32_t slot) const;
    bool lower_bound_separates(float vw, float q);
    void closest_points_on_shapes();
    void cache_invalidate();
    void cache_store_dir(const phys_vec3 &v);
    void cache_store_result();
};

// A push-out direction for interpenetrating shapes, from an icosahedron of sample directions.
phys_vec3 phys_gjk_sep_dir(const phys_gjk_query &query, const phys_gjk &solver);
