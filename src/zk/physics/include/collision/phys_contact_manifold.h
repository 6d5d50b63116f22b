#pragma once
// Contact polygons: the vertices of each side near the contact are projected onto that side's
// contact feature, flattened into one contact plane, hulled and intersected. Every array comes
// from the narrow-phase work record's fixed buffer.
#include <cstdint>

#include "zk/physics/include/phys_math.h"

#define CONTACT_MANIFOLD_OVERFLOW "contact_manifold memory overflow: INCREASE phys_contact_manifold_process::ALLOCATOR_MEMORY_SIZE"

struct alignas(16) contact_manifold_mesh_point {
    phys_vec3 m_pos;
    float m_key; // u after the projection
    float m_len_sq; // v after the projection

    float u() const { return m_key; }
    float v() const { return m_len_sq; }
};

// A bump cursor over a fixed buffer; arrays start at multiples of 4.
struct contact_manifold_allocator {
    char *m_buffer_begin = nullptr;
    char *m_buffer_end = nullptr;
    char *m_buffer_cur = nullptr;

    void reset(char *begin, char *end)
    {
        m_buffer_begin = begin;
        m_buffer_end = end;
        m_buffer_cur = begin;
    }
    // The cursor rounded up to `alignment`; null (reported) when nothing fits.
    char *align(uint32_t alignment);
    // `size` bytes at the cursor; null (reported) when they do not fit.
    void *carve(uint32_t size, uint32_t alignment = 4);
    bool fast_is_within_buffer_limits(const void *ptr, uint32_t size) const
    {
        return static_cast<const char *>(ptr) >= m_buffer_begin && static_cast<const char *>(ptr) + size <= m_buffer_end;
    }
};

struct contact_manifold {
    phys_vec3 m_feature_normal;
    phys_vec3 m_ref_point;
    phys_vec3 m_normal;
    float m_dist_limit;
    float m_angle_limit;
    int32_t m_near_count;
    contact_manifold_allocator *m_allocator;
    contact_manifold_mesh_point *m_list_mesh_point;
    int32_t m_list_mesh_point_count;
    contact_manifold_mesh_point **m_list_sorted_mesh_point;
    contact_manifold_mesh_point **m_list_contact_point;
    int32_t m_list_contact_point_count;

    // An empty side with its reference point, normal and collection limits.
    void reset(contact_manifold_allocator *allocator, const phys_vec3 &ref_point, const phys_vec3 &normal,
               float dist_limit, float angle_limit);
    // Offered by a geometry's vertex visit; kept when near the reference point along the normal.
    void add_mesh_point(const phys_vec3 &vertex);
    int32_t get_poly_vert_count() const { return m_list_contact_point_count; }
};

// The contact-plane axes and the intersection result that the two sides share.
struct contact_manifold_plane {
    phys_vec3 m_u;
    phys_vec3 m_v;
    contact_manifold_mesh_point **m_list_isect_point;
    int32_t m_list_isect_point_count;
};

void contact_manifold_feature_pass(contact_manifold *cman);
void contact_manifold_project(contact_manifold *cman, const contact_manifold_plane &plane);
// Intersects the projected polygons of both sides into plane->m_list_isect_point.
void contact_manifold_intersect(contact_manifold *cman1, contact_manifold *cman2, contact_manifold_plane *plane,
                                contact_manifold_allocator *allocator);
phys_vec3 phys_uv_to_point(const contact_manifold_plane &plane, float u, float v);
float contact_polygon_perimeter(const contact_manifold &cman);
