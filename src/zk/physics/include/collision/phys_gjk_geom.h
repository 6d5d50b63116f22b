#pragma once
// The library's view of a convex collision geometry: a core shape plus a margin, seen only
// through these operations. The game's geometries implement them.
#include <cstdint>

#include "zk/physics/include/collision/phys_gjk_cache.h"
#include "zk/physics/include/phys_math.h"

struct contact_manifold;

class phys_gjk_geom {
public:
    virtual ~phys_gjk_geom() = default;
    // The local vertex farthest along the local direction, and the info that identifies it.
    virtual void support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const = 0;
    // The current local vertices of stored infos.
    virtual void recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                                 phys_gjk_vertex_id *out_infos) const = 0;
    // Copies the infos whose slot bit is set, in slot order, into consecutive cells.
    virtual void pack_infos(const phys_gjk_vertex_id *infos, int32_t mask, const phys_vec3 &dir,
                            phys_gjk_vertex_id *dest) const;
    virtual phys_vec3 local_centre() const = 0;
    // Offers each candidate surface vertex (local frame) to the manifold.
    virtual void visit_verts(contact_manifold *manifold) const = 0;
    virtual float margin() const { return 0.0f; }
    virtual void world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const = 0;
    // A hit of the local segment start + t * delta for t up to limit: time and local normal.
    virtual bool ray_test(const phys_vec3 &start, const phys_vec3 &delta, float limit, float *t,
                          phys_vec3 *normal) const = 0;
};

// The frame of a placement: a local vector into the parent frame and back.
inline phys_vec3 phys_xform_point(const phys_transform &xf, const phys_vec3 &p)
{
    return xf.m_origin + phys_mat33_transpose_apply(xf.m_axes, p);
}
inline phys_vec3 phys_xform_point_inv(const phys_transform &xf, const phys_vec3 &p)
{
    return phys_mat33_apply(xf.m_axes, p - xf.m_origin);
}
