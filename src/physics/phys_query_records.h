#pragma once
// The records a collision query hands to the slide moves: the entity whose geometry was built for
// the frame, one gathered candidate, and the hit of one sweep against a candidate.
#include <cstdint>

#include "physics/phys_gjk_geoms.h"

struct game_entity_t;
struct centity_t;
struct DynEntityDef;
struct GlassPane;

enum gjk_ent_type_t : int32_t {
    ET_GENT = 0,
    ET_CENT = 1,
    ET_DENT = 2,
    ET_GLASS = 3,
    ET_NONE = 4,
};

struct gjk_ent_info_t {
    vec3_t m_axis[3];
    vec3_t m_origin;
    gjk_ent_type_t m_ent_type;
    void *m_ent; // game or client entity, dynamic entity definition, or glass pane
    int32_t m_visitor_count; // -1 when new

    void *get_ent() const { return m_ent; }
    bool is_gent() const { return m_ent_type == ET_GENT; }
    bool is_cent() const { return m_ent_type == ET_CENT; }
    bool is_dent() const { return m_ent_type == ET_DENT; }
    bool is_glass() const { return m_ent_type == ET_GLASS; }
    game_entity_t *get_gent() const;
    const GlassPane *get_glass() const;
};

struct alignas(16) gjk_geom_info_t {
    vec3_t m_min;
    vec3_t m_max;
    gjk_base_t *m_geom;
    gjk_ent_info_t *m_ent_info; // null for world geometry
    int32_t m_query_visitor_count; // -1 when new
    float m_entry_fraction;
    gjk_geom_info_t *m_query_next;
    gjk_geom_info_t *m_total_next;
};

// One hit of a sweep: normal from the hit geometry toward the mover, contact points in the world
// and on the moving shape, sweep fraction and separation (negative when the shapes started
// interpenetrating).
struct gjk_trace_output_t {
    vec3_t m_normal;
    vec3_t m_point;
    vec3_t m_shape_point;
    float m_hit_time;
    float m_hit_dist;
    uint8_t m_is_bottom;
    const gjk_geom_info_t *m_gi;
};
