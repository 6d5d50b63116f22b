/*
 * Answers the physics library's shape queries for a box and a capsule, both centred on their local
 * origin. Support queries return a point of the core together with an id, and recompute_verts
 * turns such ids back into the same points, so the numbering in corner() and end() must serve
 * both. The margin is not part of support points; it is reported by margin() and added to the
 * world bounds. Shapes hold no pose: the caller passes a transform where world space is needed.
 */
#pragma once
// Collision geometries for tests and benchmarks: a box (its corners are the core, an optional
// margin around them) and a capsule (a segment along local z with its radius as margin), with
// the geometry operations the physics library calls. Header-only, so the benchmarks share it.
#include <cmath>
#include <cstdint>

#include "zk/physics/include/collision/phys_contact_manifold.h"
#include "zk/physics/include/collision/phys_gjk_geom.h"

namespace phys_geoms {

class Box : public phys_gjk_geom {
public:
    explicit Box(const phys_vec3 &half, float margin = 0.0f) : m_half(half), m_margin(margin) {}

    // Bits 0, 1 and 2 of the index choose the positive side in x, y and z: index 5 is (+x, -y,
    // +z).
    phys_vec3 corner(uint32_t index) const
    {
        return {index & 1 ? m_half.x : -m_half.x, index & 2 ? m_half.y : -m_half.y, index & 4 ? m_half.z : -m_half.z};
    }
    void support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const override
    {
        // The farthest corner follows from the signs alone. A zero component counts as positive,
        // so equal corners give a stable choice: direction (1, -2, 0) gives index 5.
        const uint32_t index = (dir.x >= 0.0f ? 1u : 0u) | (dir.y >= 0.0f ? 2u : 0u) | (dir.z >= 0.0f ? 4u : 0u);
        *vert = corner(index);
        *info = {{index, 0u, 0u}};
    }
    void recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                         phys_gjk_vertex_id *out_infos) const override
    {
        for (int32_t i = 0; i < count; ++i) {
            // The mask keeps the index within the eight corners.
            verts[i] = corner(infos[i].m_id[0] & 7u);
            out_infos[i] = infos[i];
        }
    }
    phys_vec3 local_centre() const override { return {0.0f, 0.0f, 0.0f}; }
    void visit_verts(contact_manifold *manifold) const override
    {
        for (uint32_t i = 0; i < 8; ++i)
            manifold->add_mesh_point(corner(i));
    }
    float margin() const override { return m_margin; }
    void world_box(const phys_transform &xf, phys_vec3 *mins, phys_vec3 *maxs) const override
    {
        *mins = *maxs = phys_xform_point(xf, corner(0));
        // Under rotation any corner can be the extreme one, so all eight are transformed. The
        // margin is added afterwards, along the world axes.
        for (uint32_t i = 1; i < 8; ++i) {
            const phys_vec3 p = phys_xform_point(xf, corner(i));
            *mins = phys_vec_min(*mins, p);
            *maxs = phys_vec_max(*maxs, p);
        }
        const phys_vec3 grow(m_margin, m_margin, m_margin);
        *mins = *mins - grow;
        *maxs = *maxs + grow;
    }
    // Clips the ray against the three pairs of faces in the box's own space, without the margin. t
    // is a fraction of delta, not a distance: with half sizes 50, start (-100, 0, 0), delta (200,
    // 0, 0) and limit 1, x gives 0.25 to 0.75, so t is 0.25 and the normal (-1, 0, 0). On a miss,
    // t and normal are left unwritten.
    bool ray_test(const phys_vec3 &start, const phys_vec3 &delta, float limit, float *t,
                  phys_vec3 *normal) const override
    {
        // Since enter starts at 0, a ray that begins inside the box hits at t = 0 with a zero
        // normal.
        float enter = 0.0f, exit = limit;
        phys_vec3 n(0.0f, 0.0f, 0.0f);
        const float s[3] = {start.x, start.y, start.z}, d[3] = {delta.x, delta.y, delta.z};
        const float h[3] = {m_half.x, m_half.y, m_half.z};
        for (int axis = 0; axis < 3; ++axis) {
            // A ray parallel to these faces would divide by almost zero; it misses if it starts
            // outside them, else this axis sets no bound.
            if (std::fabs(d[axis]) < 1e-9f) {
                if (s[axis] < -h[axis] || s[axis] > h[axis])
                    return false;
                continue;
            }
            float t0 = (-h[axis] - s[axis]) / d[axis], t1 = (h[axis] - s[axis]) / d[axis];
            float side = -1.0f;
            // Moving towards negative values meets the positive face first, so the interval is
            // swapped and the normal turned round.
            if (t0 > t1) {
                const float swap = t0;
                t0 = t1;
                t1 = swap;
                side = 1.0f;
            }
            if (t0 > enter) {
                enter = t0;
                n = phys_vec3(axis == 0 ? side : 0.0f, axis == 1 ? side : 0.0f, axis == 2 ? side : 0.0f);
            }
            if (t1 < exit)
                exit = t1;
            // The ray has left one pair of faces before entering another, so it passes beside the
            // box.
            if (enter > exit)
                return false;
        }
        *t = enter;
        *normal = n;
        return true;
    }

    // Must not be negative, as support() takes the positive side to be the farther one.
    phys_vec3 m_half;
    float m_margin;
};

class Capsule : public phys_gjk_geom {
public:
    Capsule(float half_height, float radius) : m_half_height(half_height), m_radius(radius) {}

    phys_vec3 end(uint32_t index) const { return {0.0f, 0.0f, index ? m_half_height : -m_half_height}; }
    void support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const override
    {
        const uint32_t index = dir.z >= 0.0f ? 1u : 0u;
        *vert = end(index);
        *info = {{index, 0u, 0u}};
    }
    void recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                         phys_gjk_vertex_id *out_infos) const override
    {
        for (int32_t i = 0; i < count; ++i) {
            verts[i] = end(infos[i].m_id[0] & 1u);
            out_infos[i] = infos[i];
        }
    }
    phys_vec3 local_centre() const override { return {0.0f, 0.0f, 0.0f}; }
    void visit_verts(contact_manifold *manifold) const override
    {
        // Moves each end from the core to the surface, against the manifold's normal: with half
        // height 16, radius 8 and normal (0, 0, 1) the points lie at z = -24 and 8.
        for (uint32_t i = 0; i < 2; ++i)
            manifold->add_mesh_point(end(i) - manifold->m_normal * m_radius);
    }
    float margin() const override { return m_radius; }
    void world_box(const phys_transform &xf, phys_vec3 *mins, phys_vec3 *maxs) const override
    {
        // The radius reaches equally far in every direction, so two transformed ends are enough
        // whatever the rotation.
        const phys_vec3 a = phys_xform_point(xf, end(0)), b = phys_xform_point(xf, end(1));
        const phys_vec3 r(m_radius, m_radius, m_radius);
        *mins = phys_vec_min(a, b) - r;
        *maxs = phys_vec_max(a, b) + r;
    }
    bool ray_test(const phys_vec3 &, const phys_vec3 &, float, float *, phys_vec3 *) const override { return false; }

    // Reaches to the centre of the end cap, without the radius: 16 with radius 8 makes a capsule
    // 48 long.
    float m_half_height;
    float m_radius;
};

// The rotation is the identity, so local and world axes agree.
inline phys_transform PoseAt(const phys_vec3 &origin)
{
    return {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, origin};
}

} // namespace phys_geoms
