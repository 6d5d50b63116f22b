/*
 * Implements the convex collision shapes handed to the physics library's GJK and answers distance,
 * sweep and walkability questions about them. A creation function takes memory from a temporary
 * visitor or the slot pool, fills the shape and leaves it to the caller to hand it to a list,
 * which later frees it by concrete type. During a query the library calls support for the farthest
 * core point along a direction together with a vertex id, and recompute_verts turns saved ids back
 * into points, so the two must agree on what an id means. PhysGjk_Distance and PhysGjk_Sweep place
 * two shapes, run the library and convert its answer to a world contact, with special handling
 * when the cores overlap. Collision map data is read through the global cm and is pointed to, not
 * copied.
 */
#include "zk/zk_system.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_slide_support.h"

#include <bit>
#include <cmath>
#include <new>

#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "physics/phys_geom_ids.h"
#include "zk/physics/include/collision/phys_contact_manifold.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/physics/include/collision/phys_gjk.h"

// sin 30 degrees: the share of the margin the bottom ring allows in polygon mode.
static constexpr float GJK_SIN_30 = 0.5f;
// The cosine of 15 degrees is how far an edge midpoint of a regular twelve-sided polygon lies from
// the centre, relative to its corners. Dividing a radius by it moves the corners out until the
// flat edges touch the circle: 15 becomes about 15.53.
static constexpr float GJK_COS_15 = 0.96592581f;
// Must stay equal to 360 divided by the number of ring vertices, since support turns a heading
// into a ring index with it.
static constexpr float GJK_SEGMENT_DEGREES = 30.0f;

// ---- the common header ----

void gjk_base_t::update_local_aabb()
{
    // The box is worked out once and then kept. A shape whose dimensions change afterwards still
    // reports the old box as long as this flag stays set.
    if (get_flag(FLAG_AABB_LOC_VALID))
        return;
    m_flags |= FLAG_AABB_LOC_VALID;
    phys_transform identity;
    identity.m_axes = phys_mat33_identity();
    identity.m_origin = {0.0f, 0.0f, 0.0f};
    // With the identity transform the world box is the box in the shape's own frame. Whether a
    // radius or margin is counted in is decided by each shape's world_box.
    world_box(identity, &m_aabb_min, &m_aabb_max);
}

const phys_vec3 &gjk_base_t::get_aabb_min() const
{
    ASSERT(get_flag(FLAG_AABB_LOC_VALID));
    return m_aabb_min;
}

const phys_vec3 &gjk_base_t::get_aabb_max() const
{
    ASSERT(get_flag(FLAG_AABB_LOC_VALID));
    return m_aabb_max;
}

void gjk_base_t::set_xform(const phys_transform *xform)
{
    ASSERT(xform);
    // The pointer is stored and the transform is not copied, so the caller's transform must stay
    // alive and in place for as long as get_xform may be used.
    m_xform = xform;
    m_flags |= FLAG_XFORM_VALID;
}

const phys_transform *gjk_base_t::get_xform() const
{
    ASSERT(get_flag(FLAG_XFORM_VALID));
    return m_xform;
}

uint32_t gjk_base_t::get_contents() const
{
    ASSERT(get_flag(FLAG_CONTENTS_VALID));
    return m_contents;
}

uint32_t gjk_base_t::get_unique_id() const
{
    ASSERT(get_flag(FLAG_GEOM_ID_VALID));
    return m_unique_id;
}

// Plain-array form of support for callers outside the library. The point lies on the shape's core,
// which is why Gjk_BrushPenetration subtracts the margin itself.
void gjk_base_t::support_point(const vec3_t dir, vec3_t out) const
{
    phys_vec3 vert;
    phys_gjk_vertex_id id;
    support(phys_vec3(dir[0], dir[1], dir[2]), &vert, &id);
    Vec3Set(out, vert.x, vert.y, vert.z);
}

void gjk_offer_points(contact_manifold *manifold, const phys_vec3 *points, int count)
{
    for (int i = 0; i < count; ++i)
        manifold->add_mesh_point(points[i]);
}

namespace {

phys_vec3 Gjk_Vec(const float *v)
{
    return phys_vec3(v[0], v[1], v[2]);
}

// Zero counts as positive, so the result is 1 or -1. A result of 0 would put a box's support point
// in the middle of an edge or face instead of on a corner.
float Gjk_Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

// Stores the floats bit for bit, so Gjk_IdVector gives back exactly the same numbers and equal
// parameters give equal ids. Converting the values to integers would lose the fractions that the
// cylinder's ids hold.
phys_gjk_vertex_id Gjk_SignId(float x, float y, float z)
{
    return {{std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(z)}};
}

phys_vec3 Gjk_IdVector(const phys_gjk_vertex_id &id)
{
    return phys_vec3(std::bit_cast<float>(id.m_id[0]), std::bit_cast<float>(id.m_id[1]),
                     std::bit_cast<float>(id.m_id[2]));
}

phys_gjk_vertex_id Gjk_IndexId(uint32_t index)
{
    return {{index, 0u, 0u}};
}

// The box corners in their offering order: (+,+,+), (+,+,-), ..., (-,-,-).
const float s_cornerSigns[8][3] = {
    {1.0f, 1.0f, 1.0f},   {1.0f, 1.0f, -1.0f},   {1.0f, -1.0f, 1.0f},   {1.0f, -1.0f, -1.0f},
    {-1.0f, 1.0f, 1.0f},  {-1.0f, 1.0f, -1.0f},  {-1.0f, -1.0f, 1.0f},  {-1.0f, -1.0f, -1.0f},
};

// Bounds of points taken through a transform.
void Gjk_PointBounds(const phys_transform &xform, const phys_vec3 *points, int count, phys_vec3 *mins,
                     phys_vec3 *maxs)
{
    // The bounds start inside out so that the first point replaces both. With a count of 0 they
    // stay that way, mins above maxs.
    float lo[3] = {1.0e30f, 1.0e30f, 1.0e30f};
    float hi[3] = {-1.0e30f, -1.0e30f, -1.0e30f};
    for (int i = 0; i < count; ++i) {
        const phys_vec3 p = phys_xform_point(xform, points[i]);
        for (int k = 0; k < 3; ++k) {
            lo[k] = p[k] < lo[k] ? p[k] : lo[k];
            hi[k] = p[k] > hi[k] ? p[k] : hi[k];
        }
    }
    *mins = phys_vec3(lo[0], lo[1], lo[2]);
    *maxs = phys_vec3(hi[0], hi[1], hi[2]);
}

// Index of the point farthest along dir; the lowest index on ties.
int Gjk_FarthestPoint(const vec3_t *points, const uint16_t *indices, int count, const phys_vec3 &dir)
{
    // The result is a position in the list that was scanned. With indices given it is the position
    // within indices, not the vertex number, and the caller has to look it up there again. An
    // empty list also yields 0, so callers need at least one point.
    int best = 0;
    float bestDot = -1.0e30f;
    for (int i = 0; i < count; ++i) {
        const float *p = points[indices ? indices[i] : i];
        const float d = p[0] * dir.x + p[1] * dir.y + p[2] * dir.z;
        if (d > bestDot) {
            bestDot = d;
            best = i;
        }
    }
    return best;
}

} // namespace

// ---- axis-aligned and oriented boxes ----

void gjk_aabb_t::support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const
{
    // One sign per axis picks the corner. For half extents (16, 16, 36) around the origin, the
    // direction (0, -1, 2) gives the signs (1, -1, 1) and the corner (16, -16, 36).
    const phys_vec3 s(Gjk_Sign(dir.x), Gjk_Sign(dir.y), Gjk_Sign(dir.z));
    *vert = phys_vec3(m_center.x + m_half_extents.x * s.x, m_center.y + m_half_extents.y * s.y,
                      m_center.z + m_half_extents.z * s.z);
    *info = Gjk_SignId(s.x, s.y, s.z);
}

// The ids hold corner signs, not positions, so saved ids are rebuilt from the box's present centre
// and size.
void gjk_aabb_t::recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                                 phys_gjk_vertex_id *out_infos) const
{
    for (int32_t i = 0; i < count; ++i) {
        const phys_vec3 s = Gjk_IdVector(infos[i]);
        verts[i] = phys_vec3(m_center.x + m_half_extents.x * s.x, m_center.y + m_half_extents.y * s.y,
                             m_center.z + m_half_extents.z * s.z);
        out_infos[i] = infos[i];
    }
}

void gjk_aabb_t::visit_verts(contact_manifold *manifold) const
{
    phys_vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        const float *s = s_cornerSigns[i];
        corners[i] = phys_vec3(m_center.x + m_half_extents.x * s[0], m_center.y + m_half_extents.y * s[1],
                               m_center.z + m_half_extents.z * s[2]);
    }
    gjk_offer_points(manifold, corners, 8);
}

void gjk_aabb_t::world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const
{
    const phys_vec3 centre = phys_xform_point(xform, m_center);
    const phys_vec3 *rows[3] = {&xform.m_axes.x, &xform.m_axes.y, &xform.m_axes.z};
    float extent[3];
    for (int k = 0; k < 3; ++k) {
        // The reach along world axis k is the sum of what the three box axes contribute to it,
        // taken as absolute values so that opposite corners cannot cancel. Half extents (10, 10,
        // 5) turned 45 degrees about z give about (14.14, 14.14, 5).
        extent[k] = std::fabs((*rows[0])[k]) * m_half_extents.x + std::fabs((*rows[1])[k]) * m_half_extents.y +
                    std::fabs((*rows[2])[k]) * m_half_extents.z;
    }
    const phys_vec3 e(extent[0], extent[1], extent[2]);
    *mins = centre - e;
    *maxs = centre + e;
}

// Support, recompute_verts and the corner list all go through this function, so an id made by one
// of them stands for the same corner in the others.
static phys_vec3 GjkObb_Corner(const gjk_obb_t *box, const phys_vec3 &s)
{
    return box->m_position + box->m_axes.x * (box->m_half_extents.x * s.x) +
           box->m_axes.y * (box->m_half_extents.y * s.y) + box->m_axes.z * (box->m_half_extents.z * s.z);
}

void gjk_obb_t::support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const
{
    // Projecting the direction on the box's own axes reduces the choice to the same sign test as
    // for the axis-aligned box, without turning the direction into the box's frame first.
    const phys_vec3 s(Gjk_Sign(phys_dot(m_axes.x, dir)), Gjk_Sign(phys_dot(m_axes.y, dir)),
                      Gjk_Sign(phys_dot(m_axes.z, dir)));
    *vert = GjkObb_Corner(this, s);
    *info = Gjk_SignId(s.x, s.y, s.z);
}

void gjk_obb_t::recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                                phys_gjk_vertex_id *out_infos) const
{
    for (int32_t i = 0; i < count; ++i) {
        verts[i] = GjkObb_Corner(this, Gjk_IdVector(infos[i]));
        out_infos[i] = infos[i];
    }
}

static void GjkObb_Corners(const gjk_obb_t *box, phys_vec3 corners[8])
{
    for (int i = 0; i < 8; ++i)
        corners[i] = GjkObb_Corner(box, Gjk_Vec(s_cornerSigns[i]));
}

void gjk_obb_t::visit_verts(contact_manifold *manifold) const
{
    phys_vec3 corners[8];
    GjkObb_Corners(this, corners);
    gjk_offer_points(manifold, corners, 8);
}

void gjk_obb_t::world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const
{
    phys_vec3 corners[8];
    GjkObb_Corners(this, corners);
    Gjk_PointBounds(xform, corners, 8, mins, maxs);
}

// ---- brushes and partitions ----

gjk_brush_t::gjk_brush_t(const CollisionBrush *brush)
    : m_num_verts(brush ? static_cast<int32_t>(brush->numverts) : 0), m_verts(brush ? brush->verts : nullptr),
      m_brush(brush)
{
}

// Scans the whole vertex list. The id is the index of the vertex in the brush, so saved ids have a
// meaning only for a shape of the same brush.
void gjk_brush_t::support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const
{
    const int best = Gjk_FarthestPoint(m_verts, nullptr, m_num_verts, dir);
    *vert = Gjk_Vec(m_verts[best]);
    *info = Gjk_IndexId(static_cast<uint32_t>(best));
}

void gjk_brush_t::recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                                  phys_gjk_vertex_id *out_infos) const
{
    for (int32_t i = 0; i < count; ++i) {
        verts[i] = Gjk_Vec(m_verts[infos[i].m_id[0]]);
        out_infos[i] = infos[i];
    }
}

void gjk_brush_t::visit_verts(contact_manifold *manifold) const
{
    for (int32_t i = 0; i < m_num_verts; ++i)
        manifold->add_mesh_point(Gjk_Vec(m_verts[i]));
}

void gjk_brush_t::world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const
{
    *mins = phys_vec3(1.0e30f, 1.0e30f, 1.0e30f);
    *maxs = phys_vec3(-1.0e30f, -1.0e30f, -1.0e30f);
    // Transforms one vertex at a time and merges it into the bounds, which needs no buffer sized
    // for the largest brush. A brush with no vertices leaves the inverted start values in place.
    for (int32_t i = 0; i < m_num_verts; ++i) {
        phys_vec3 lo, hi;
        const phys_vec3 p = Gjk_Vec(m_verts[i]);
        Gjk_PointBounds(xform, &p, 1, &lo, &hi);
        *mins = phys_vec_min(*mins, lo);
        *maxs = phys_vec_max(*maxs, hi);
    }
}

// The point and the up direction must be in the brush's frame, because they are compared with the
// brush's stored planes as they are.
bool gjk_brush_t::is_walkable_contact(const vec3_t point, const vec3_t up) const
{
    return Phys_GjkBrushFaceWalkable(m_brush, point, up);
}

gjk_partition_t::gjk_partition_t(const CollisionPartition *partition, const CollisionAabbTree *leaf)
    : m_num_uinds(partition->uindCount), m_verts(cm.verts), m_uinds(cm.info.uinds + partition->firstUind),
      m_partition(partition), m_leaf(leaf)
{
}

// The id is the position in the partition's own index list, not a vertex number in the map.
// Recompute_verts therefore goes through m_uinds again; using the id on m_verts directly would
// fetch an unrelated vertex.
void gjk_partition_t::support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const
{
    const int best = Gjk_FarthestPoint(m_verts, m_uinds, m_num_uinds, dir);
    *vert = Gjk_Vec(m_verts[m_uinds[best]]);
    *info = Gjk_IndexId(static_cast<uint32_t>(best));
}

void gjk_partition_t::recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                                      phys_gjk_vertex_id *out_infos) const
{
    for (int32_t i = 0; i < count; ++i) {
        verts[i] = Gjk_Vec(m_verts[m_uinds[infos[i].m_id[0]]]);
        out_infos[i] = infos[i];
    }
}

void gjk_partition_t::visit_verts(contact_manifold *manifold) const
{
    for (int32_t j = 0; j < m_num_uinds; ++j)
        manifold->add_mesh_point(Gjk_Vec(m_verts[m_uinds[j]]));
}

void gjk_partition_t::world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const
{
    *mins = phys_vec3(1.0e30f, 1.0e30f, 1.0e30f);
    *maxs = phys_vec3(-1.0e30f, -1.0e30f, -1.0e30f);
    for (int32_t j = 0; j < m_num_uinds; ++j) {
        phys_vec3 lo, hi;
        const phys_vec3 p = Gjk_Vec(m_verts[m_uinds[j]]);
        Gjk_PointBounds(xform, &p, 1, &lo, &hi);
        *mins = phys_vec_min(*mins, lo);
        *maxs = phys_vec_max(*maxs, hi);
    }
}

bool gjk_partition_t::is_walkable_contact(const vec3_t point, const vec3_t up) const
{
    return Phys_GjkPartitionFaceWalkable(m_partition, point, up);
}

// ---- rounded shapes ----

void gjk_double_sphere_t::support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const
{
    // A single sphere has its centre as its whole core, so the direction does not matter and may
    // even be zero. The checks further down apply to two spheres.
    if (m_count == 1) {
        *vert = m_center[0];
        *info = Gjk_IndexId(0);
        return;
    }
    // The direction is divided by this length, so it must not be close to zero.
    const float nv = Vec3Length(dir);
    ASSERT((nv > 0.000001f));
    const phys_vec3 u = dir * (1.0f / nv);
    const phys_vec3 p1 = m_center[1] + u * m_radius[1];
    if (phys_dot(dir, m_center[0] - p1) >= 0.0f) {
        *vert = m_center[0] + u * m_radius[0];
        *info = Gjk_IndexId(0);
        return;
    }
    *vert = p1;
    *info = Gjk_IndexId(1);
}

// A point on a sphere depends on the direction as well as on which sphere it is, so one index per
// vertex is not enough to rebuild it. The first id keeps the direction, and the second keeps the
// sphere indices of the slots named in the mask, closed up in slot order: mask 1011 in binary puts
// slots 0, 1 and 3 into words 0, 1 and 2. The destination needs room for both ids.
void gjk_double_sphere_t::pack_infos(const phys_gjk_vertex_id *infos, int32_t mask, const phys_vec3 &dir,
                                     phys_gjk_vertex_id *dest) const
{
    dest[0] = Gjk_SignId(dir.x, dir.y, dir.z);
    uint32_t *packed = dest[1].m_id;
    int n = 0;
    for (int slot = 0; slot < 4; ++slot) {
        if (mask & (1 << slot))
            packed[n++] = infos[slot].m_id[0];
    }
}

void gjk_double_sphere_t::recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                                          phys_gjk_vertex_id *out_infos) const
{
    // Reads the layout written by pack_infos: the direction in the first id and the sphere indices
    // in the second, not one id per vertex as for the other shapes. What goes out is again one
    // plain index id per vertex, as support returns them.
    phys_vec3 u = Gjk_IdVector(infos[0]);
    const float len = Vec3Length(u);
    // A zero direction is left as it is, which avoids a division by zero and yields the bare
    // centres.
    u = len > 0.0f ? u * (1.0f / len) : u;
    const uint32_t *packed = infos[1].m_id;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t ind = static_cast<int32_t>(packed[i]);
        ASSERT(ind >= 0 && ind < m_count);
        verts[i] = m_center[ind] + u * m_radius[ind];
        out_infos[i] = Gjk_IndexId(static_cast<uint32_t>(ind));
    }
}

void gjk_double_sphere_t::visit_verts(contact_manifold *manifold) const
{
    // The offered point is on the sphere's surface on the side facing against the manifold's
    // normal, with both the sphere's own radius and the shape's rounding radius counted in.
    for (int32_t i = 0; i < m_count; ++i)
        manifold->add_mesh_point(m_center[i] - manifold->m_normal * (m_radius[i] + m_geom_radius));
}

void gjk_double_sphere_t::world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const
{
    // The first sphere sets the bounds and the second widens them. Transforming the centre alone
    // is enough, as a sphere looks the same however it is turned.
    for (int32_t i = 0; i < m_count; ++i) {
        const phys_vec3 c = phys_xform_point(xform, m_center[i]);
        const float r = m_radius[i] + m_geom_radius;
        const phys_vec3 lo = c - phys_vec3(r, r, r);
        const phys_vec3 hi = c + phys_vec3(r, r, r);
        *mins = i ? phys_vec_min(*mins, lo) : lo;
        *maxs = i ? phys_vec_max(*maxs, hi) : hi;
    }
}

bool gjk_double_sphere_t::is_bottom_point(const vec3_t point) const
{
    // Relies on the second centre being the lower one, as gjk_capsule_create leaves it for axis 2.
    // With that centre at z -20, points at -21 or lower count as bottom, so the straight side and
    // the start of the curve do not.
    return point[2] <= m_center[1].z - 1.0f;
}

static const phys_vec3 &GjkCylinder_Axis(const gjk_cylinder_t *c, int k)
{
    return k == 0 ? c->m_axes.x : k == 1 ? c->m_axes.y : c->m_axes.z;
}

// The point of the cylinder's core for a parameter vector.
static phys_vec3 GjkCylinder_Point(const gjk_cylinder_t *c, const phys_vec3 &l)
{
    // The component along m_axis is scaled by the half height and the other two by the radius.
    // With axis 2, (0.6, 0.8, 1) is a point on the upper rim and (0, 0, -1) is the centre of the
    // lower cap.
    phys_vec3 p = c->m_position;
    for (int k = 0; k < 3; ++k)
        p = p + GjkCylinder_Axis(c, k) * ((k == c->m_axis ? c->m_half_height : c->m_radius) * l[k]);
    return p;
}

void gjk_cylinder_t::support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const
{
    float l[3];
    for (int k = 0; k < 3; ++k)
        l[k] = phys_dot(GjkCylinder_Axis(this, k), dir);
    // The axial part is set aside and zeroed so that the length below covers the radial part
    // alone. With axis 2, the direction (3, 4, 5) has a radial length of 5 and gives the
    // parameters (0.6, 0.8, 1).
    const float t = l[m_axis];
    l[m_axis] = 0.0f;
    const float len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    // A direction almost along the axis has no dependable heading, and dividing by its tiny radial
    // length would magnify noise. The radial parts become 0 instead and the cap's centre is
    // returned.
    for (int k = 0; k < 3; ++k)
        l[k] = len > 0.001f ? l[k] / len : 0.0f;
    l[m_axis] = t >= 0.0f ? 1.0f : -1.0f;
    *info = Gjk_SignId(l[0], l[1], l[2]);
    *vert = GjkCylinder_Point(this, phys_vec3(l[0], l[1], l[2]));
}

// The ids hold the parameter vector of support, so the points follow the cylinder's present
// position, axes and size.
void gjk_cylinder_t::recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                                     phys_gjk_vertex_id *out_infos) const
{
    for (int32_t i = 0; i < count; ++i) {
        verts[i] = GjkCylinder_Point(this, Gjk_IdVector(infos[i]));
        out_infos[i] = infos[i];
    }
}

void gjk_cylinder_t::visit_verts(contact_manifold *manifold) const
{
    // The points offered below are on the core alone, so a rounding radius would be missing from
    // them.
    ASSERT((m_geom_radius == 0.0f));
    const phys_vec3 &N = manifold->m_normal;
    // The normal is expressed along the cylinder's axes, which makes the choice between side and
    // cap the same whichever axis the cylinder runs along.
    float nl[3] = {phys_dot(m_axes.x, N), phys_dot(m_axes.y, N), phys_dot(m_axes.z, N)};
    float e[3] = {0.0f, 0.0f, 0.0f};
    e[m_axis] = 1.0f;
    const float along = nl[m_axis];
    float r[3] = {nl[0], nl[1], nl[2]};
    r[m_axis] = 0.0f;
    const float rLen = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // Points in the parameter space of GjkCylinder_Point: radial parts scaled by 1/R, axial by 1/h.
    auto emit = [&](const float local[3]) {
        phys_vec3 p = m_position;
        for (int k = 0; k < 3; ++k)
            p = p + GjkCylinder_Axis(this, k) * local[k];
        manifold->add_mesh_point(p);
    };
    // The limit is the cosine of 45 degrees. Below it the normal points more to the side than
    // along the axis, so the contact is taken as the line on the side that faces against the
    // normal, and its two ends are offered. With a unit normal the radial length is then above
    // 0.7, so the division is well conditioned.
    if (std::fabs(along) < 0.7071f) {
        const float len = rLen;
        ASSERT((len > 0.00001f));
        for (float side : {1.0f, -1.0f}) {
            float q[3];
            for (int k = 0; k < 3; ++k)
                q[k] = -m_radius * r[k] / len + side * m_half_height * e[k];
            emit(q);
        }
        return;
    }
    // The contact is with a cap: u and v span its plane, and four rim points 90 degrees apart
    // stand for the circle. While the normal leans enough, u follows its radial part so that one
    // pair of points lines up with the tilt.
    float u[3], v[3];
    if (std::fabs(along) < 0.99f) {
        for (int k = 0; k < 3; ++k)
            u[k] = r[k] / rLen;
    } else {
        // Nearly along the axis the radial part is too short to normalize, so shifting the axis
        // vector's components round gives a fixed perpendicular pair. For the axis (0, 0, 1), u is
        // (1, 0, 0) and v, set below, is (0, 1, 0).
        u[0] = e[2], u[1] = e[0], u[2] = e[1];
    }
    if (std::fabs(along) < 0.99f) {
        v[0] = u[1] * e[2] - u[2] * e[1];
        v[1] = u[2] * e[0] - u[0] * e[2];
        v[2] = u[0] * e[1] - u[1] * e[0];
    } else {
        v[0] = e[1], v[1] = e[2], v[2] = e[0];
    }
    // Picks the cap on the side facing against the normal: a normal along the positive axis means
    // the cap at the negative end.
    const float capSign = along > 0.0f ? -1.0f : 1.0f;
    static const float s_capCorners[4][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}};
    for (const auto &cs : s_capCorners) {
        float q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = capSign * m_half_height * e[k] + m_radius * (cs[0] * u[k] + cs[1] * v[k]);
        emit(q);
    }
}

// Bounds the two ends of the axis and widens them by the full radius in each direction. The box
// encloses the cylinder but is not tight: an upright one with radius 10 and half height 20 gets 30
// units above and below its centre.
void gjk_cylinder_t::world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const
{
    const phys_vec3 &a = GjkCylinder_Axis(this, m_axis);
    const phys_vec3 ends[2] = {phys_xform_point(xform, m_position + a * m_half_height),
                               phys_xform_point(xform, m_position - a * m_half_height)};
    const float w = m_radius + m_geom_radius;
    *mins = phys_vec_min(ends[0], ends[1]) - phys_vec3(w, w, w);
    *maxs = phys_vec_max(ends[0], ends[1]) + phys_vec3(w, w, w);
}

bool gjk_cylinder_t::is_bottom_point(const vec3_t point) const
{
    // Measures the point along the cylinder's axis from its middle, so bottom means the negative
    // end of m_axis, whichever way that axis points. Points on the lower cap's plane or past it
    // qualify.
    return phys_dot(GjkCylinder_Axis(this, m_axis), Gjk_Vec(point) - m_position) <= -m_half_height;
}

// ---- the polygonal cylinder ----

namespace {

// The ring directions: twelve unit vectors 30 degrees apart, from +x.
struct gjk_poly_verts_t {
    enum : int { NUM_VERTS_ = 12 };
    float dirs[NUM_VERTS_][2];

    gjk_poly_verts_t()
    {
        for (int k = 0; k < NUM_VERTS_; ++k) {
            // Angles above 180 degrees are taken as negative ones, as a heading in (-180, 180] is.
            const int signedCorner = k > NUM_VERTS_ / 2 ? k - NUM_VERTS_ : k;
            // Corner 7 becomes -5 and so -150 degrees, the same heading as 210.
            const float angle = DegToRad(static_cast<float>(signedCorner) * GJK_SEGMENT_DEGREES);
            dirs[k][0] = std::cos(angle);
            dirs[k][1] = std::sin(angle);
        }
    }
    static int get_num_verts() { return NUM_VERTS_; }
};

// Filled by a constructor at program start, so polygonal cylinders must not be queried from static
// initializers in other source files, whose order relative to this one is not fixed.
const gjk_poly_verts_t s_poly_verts;

// Ids 0 to 11 are the top ring and 12 to 23 the bottom ring, so the two apexes follow at twice the
// ring size. They have to move along if NUM_VERTS_ changes.
enum : uint32_t {
    GJK_POLY_TOP_APEX = 24,
    GJK_POLY_BOTTOM_APEX = 25,
};

} // namespace

static float GjkPolygonCylinder_BottomZ(const gjk_polygon_cylinder_t *shape)
{
    return shape->m_centre[2] - shape->m_half_height;
}

// In capsule mode ids 0 and 1 are the upper and lower sphere centres. In polygon mode the rings
// are set in from the ends and the apexes sit at the ends, which gives a shallow cone at the head
// and foot. With centre height 36, half height 36, head offset 10 and foot offset 2, the heights
// are 72 for the top apex, 62 and 2 for the rings and 0 for the bottom apex.
phys_vec3 gjk_polygon_cylinder_t::vertex(uint32_t id) const
{
    const int n = gjk_poly_verts_t::get_num_verts();
    if (m_mode == MODE_CAPSULE) {
        ASSERT(id == 0 || id == 1);
        const float end = m_half_height - m_capsule_radius;
        return phys_vec3(m_centre[0], m_centre[1], m_centre[2] + (id == 0 ? end : -end));
    }
    if (id < static_cast<uint32_t>(2 * n)) {
        const bool top = id < static_cast<uint32_t>(n);
        const float *d = s_poly_verts.dirs[top ? id : id - n];
        const float z = top ? m_centre[2] + m_half_height - m_head_offset : GjkPolygonCylinder_BottomZ(this) + m_foot_offset;
        return phys_vec3(m_centre[0] + m_polygon_cylinder_radius * d[0], m_centre[1] + m_polygon_cylinder_radius * d[1],
                         z);
    }
    if (id != GJK_POLY_TOP_APEX)
        ASSERT(id == static_cast<uint32_t>(2 * s_poly_verts.get_num_verts() + 1));
    const bool top = id == GJK_POLY_TOP_APEX;
    return phys_vec3(m_centre[0], m_centre[1], m_centre[2] + (top ? m_half_height : -m_half_height));
}

void gjk_polygon_cylinder_t::support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const
{
    if (m_mode == MODE_CAPSULE) {
        // With a radius larger than the half height the upper sphere centre would lie below the
        // lower one, and this choice would return the wrong end.
        ASSERT((m_half_height >= m_capsule_radius));
        const uint32_t id = dir.z >= 0.0f ? 0u : 1u;
        *vert = vertex(id);
        *info = Gjk_IndexId(id);
        return;
    }
    // The ring vertex nearest the direction's heading, on the top ring upward or level.
    const int n = gjk_poly_verts_t::get_num_verts();
    // The heading rounded to the nearest multiple of 30 degrees names the corner, and adding n
    // before the remainder makes negative corners positive. A heading of -100 degrees rounds to
    // corner -3, which is ring index 9, the corner at -90 degrees.
    const float azimuth = std::atan2(dir.y, dir.x) * (180.0f / 3.14159265f);
    const int corner = static_cast<int>(std::floor(azimuth / GJK_SEGMENT_DEGREES + 0.5f));
    const int best_i = (corner + n) % n;
    ASSERT((best_i >= 0 && best_i < n));
    const bool up = dir.z >= 0.0f;
    const uint32_t ringId = static_cast<uint32_t>(up ? best_i : best_i + n);
    const uint32_t apexId = up ? GJK_POLY_TOP_APEX : GJK_POLY_BOTTOM_APEX;
    const phys_vec3 ring = vertex(ringId);
    const phys_vec3 apex = vertex(apexId);
    // Ring corner and apex are the two candidates for the chosen end, and whichever reaches
    // farther wins. With radius 16 and head offset 10, the direction (1, 0, 1) gives 16 - 10 = 6
    // and takes the ring, while (1, 0, 2) gives 16 - 20 = -4 and takes the apex. A straight
    // vertical direction has no real heading, but with an offset above 0 it ends at the apex
    // anyway.
    const bool takeRing = phys_dot(dir, ring - apex) >= 0.0f;
    *vert = takeRing ? ring : apex;
    *info = Gjk_IndexId(takeRing ? ringId : apexId);
}

void gjk_polygon_cylinder_t::recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                                             phys_gjk_vertex_id *out_infos) const
{
    for (int32_t i = 0; i < count; ++i) {
        ASSERT(static_cast<int32_t>(infos[i].m_id[0]) >= 0);
        verts[i] = vertex(infos[i].m_id[0]);
        out_infos[i] = infos[i];
    }
}

// A capsule's core is just the segment between its sphere centres, so its radius has to come from
// the margin. In polygon mode the ring vertices already contain the radius, and adding it here
// would count it twice.
float gjk_polygon_cylinder_t::margin() const
{
    return m_mode == MODE_CAPSULE ? m_margin + m_capsule_radius : m_margin;
}

void gjk_polygon_cylinder_t::world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const
{
    // These three limits let one box serve both modes: the rings stay between the apexes, and the
    // capsule stays inside the round cylinder that is bounded here.
    ASSERT((m_head_offset <= m_half_height));
    ASSERT((m_foot_offset <= m_half_height));
    ASSERT((m_capsule_radius <= m_polygon_cylinder_radius));
    const phys_vec3 &w = xform.m_axes.z;
    const float rp = m_polygon_cylinder_radius;
    const float h[3] = {m_half_height * std::fabs(w.x), m_half_height * std::fabs(w.y),
                        m_half_height * std::fabs(w.z)};
    // A disc with unit axis w reaches r * sqrt(1 - w.x * w.x) along x. Writing this with the other
    // two components keeps the root's argument from going slightly negative through rounding. An
    // upright shape gets its radius sideways and its half height upward, plus the margin.
    const phys_vec3 e(rp * std::sqrt(w.y * w.y + w.z * w.z) + h[0] + m_margin,
                      rp * std::sqrt(w.x * w.x + w.z * w.z) + h[1] + m_margin,
                      rp * std::sqrt(w.x * w.x + w.y * w.y) + h[2] + m_margin);
    const phys_vec3 c = phys_xform_point(xform, Gjk_Vec(m_centre));
    *mins = c - e;
    *maxs = c + e;
}

bool gjk_polygon_cylinder_t::is_bottom_point(const vec3_t point) const
{
    // The limit is one unit below the lower sphere's centre, the same allowance as for the double
    // sphere.
    if (m_mode == MODE_CAPSULE)
        return point[2] <= GjkPolygonCylinder_BottomZ(this) + m_capsule_radius - 1.0f;
    // The limit is the bottom ring lowered by half the margin, so contacts on the upright sides
    // stay out. With the bottom at 0, a foot offset of 2 and a margin of 0.125, points at 1.9375
    // or lower count.
    return point[2] <= GjkPolygonCylinder_BottomZ(this) + m_foot_offset - GJK_SIN_30 * m_margin;
}

void gjk_polygon_cylinder_setup(const vec3_t mins, const vec3_t maxs, float radius_adjust,
                                gjk_polygon_cylinder_t *shape)
{
    ASSERT((radius_adjust >= (0.125f)));
    // The core is drawn in by the margin less the skin, so that core plus margin ends up one skin
    // outside the given box. Each side of the box has to be at least twice this amount, or the
    // sizes below go negative and the assertions stop.
    const float shrink = radius_adjust - GJK_SKIN;
    vec3_t lo, dim;
    for (int i = 0; i < 3; ++i) {
        const float low = mins[i] + shrink;
        const float high = maxs[i] - shrink;
        lo[i] = low < maxs[i] ? low : maxs[i];
        dim[i] = (high > mins[i] ? high : mins[i]) - lo[i];
    }
    ASSERT((dim[0] >= 0.0f));
    ASSERT((dim[1] >= 0.0f));
    ASSERT((dim[2] >= 0.0f));
    // Half the smaller of the x size and the height, so the radius does not exceed the half
    // height. The y size has no influence, which means the footprint is taken as square. The
    // minimum of 1 applied to both values below keeps that order, which support requires in
    // capsule mode.
    shape->m_capsule_radius = (dim[0] < dim[2] ? dim[0] : dim[2]) * 0.5f;
    if (shape->m_capsule_radius <= 1.0f) {
        shape->m_capsule_radius = 1.0f;
        zkWarning("degenerate capsule.");
    }
    shape->m_half_height = dim[2] * 0.5f;
    if (shape->m_half_height <= 1.0f) {
        shape->m_half_height = 1.0f;
        zkWarning("degenerate capsule1.");
    }
    shape->m_polygon_cylinder_radius = shape->m_capsule_radius / GJK_COS_15;
    shape->m_margin = radius_adjust;
    // The shape is centred on the origin in x and y even if the box is not. The height adjustment
    // is read here once, so a later change of the dvar reaches shapes that are set up after it.
    Vec3Set(shape->m_centre, 0.0f, 0.0f, lo[2] + dim[2] * 0.5f + Dvar_GetFloat(phys_player_collision_adjust_height));
    // Limiting the offsets to the half height keeps the rings between the centre and the ends on
    // very low shapes. At a half height of 1 both offsets are 1 and the two rings meet at the
    // centre height.
    shape->m_head_offset = shape->m_half_height < 10.0f ? shape->m_half_height : 10.0f;
    shape->m_foot_offset = shape->m_half_height < 2.0f ? shape->m_half_height : 2.0f;
    shape->m_mode = gjk_polygon_cylinder_t::MODE_POLYGON;
}

// ---- creation, visitors and freeing ----

void *create_gjk_geom_collision_visitor::alloc(uint32_t, uint32_t, bool)
{
    ASSERT((0));
    return nullptr;
}

// Leaves both bounds unwritten, so a caller must not use them after this visitor was asked.
void create_gjk_geom_collision_visitor::get_query_bounds(phys_vec3 *, phys_vec3 *)
{
    ASSERT((0));
}

void create_gjk_geom_collision_visitor::add_geom(gjk_base_t *geom)
{
    ASSERT((geom));
    if (!geom)
        return;
    // The chain runs through the geometry's own link, so a geometry can be in one list at a time.
    // Adding it a second time would cut off or loop the chain. From here on the list frees it,
    // through gjk_geom_list_clear.
    geom->m_next = m_list->m_head;
    m_list->m_head = geom;
    ++m_list->m_geom_count;
}

void gjk_xform_from_axis(const vec3_t origin, const vec3_t axis[3], phys_transform *out)
{
    out->m_axes = {Gjk_Vec(axis[0]), Gjk_Vec(axis[1]), Gjk_Vec(axis[2])};
    out->m_origin = Gjk_Vec(origin);
}

// Memory and header of a new geometry: the visitor's for a temporary one, else a slot of the
// shape's pool with a fresh id.
template <class T> static T *Gjk_NewGeom(int stype, gjk_collision_visitor *allocator)
{
    ASSERT((stype < 32));
    ASSERT((allocator));
    if (!allocator)
        return nullptr;
    const bool temp = allocator->is_temp_allocator();
    // Temporary memory belongs to the visitor, while a pool slot has to be returned with the same
    // size and alignment, as Gjk_FreeGeom does.
    void *mem = temp ? allocator->alloc(sizeof(T), 16, false) : phys_slot_alloc(sizeof(T), 16);
    if (!mem) {
        Com_PrintError(CON_CHANNEL_PHYS, "Out of physics memory for a collision geometry\n");
        return nullptr;
    }
    // Constructing in place gives the fields their initial values, so the creation functions set
    // just what differs. They must also pass on the null returned when memory ran out.
    T *geom = new (mem) T();
    // A temporary geometry gets no id, so get_unique_id must not be called on it. Lasting ones are
    // marked as having one, and the id itself follows right below.
    geom->m_flags = temp ? gjk_base_t::FLAG_TEMP_ALLOCATION : gjk_base_t::FLAG_GEOM_ID_VALID;
    if (!temp)
        geom->m_unique_id = gjk_alloc_unique_id();
    geom->stype = stype;
    return geom;
}

// T must be the type the geometry was created as, since its size selects the slot to give back.
// Temporary geometries are turned away because their memory did not come from the pool.
template <class T> static void Gjk_FreeGeom(gjk_base_t *geom)
{
    if (!geom)
        return;
    ASSERT(!geom->get_flag(gjk_base_t::FLAG_TEMP_ALLOCATION));
    if (geom->get_flag(gjk_base_t::FLAG_TEMP_ALLOCATION))
        return;
    static_cast<T *>(geom)->~T();
    phys_slot_free(geom, sizeof(T), 16);
}

gjk_aabb_t *gjk_aabb_create(const vec3_t center, const vec3_t half_extents, int stype,
                            gjk_collision_visitor *allocator)
{
    gjk_aabb_t *box = Gjk_NewGeom<gjk_aabb_t>(stype, allocator);
    if (box) {
        box->m_center = Gjk_Vec(center);
        box->m_half_extents = Gjk_Vec(half_extents);
    }
    return box;
}

gjk_aabb_t *gjk_aabb_create_from_bounds(const vec3_t mins, const vec3_t maxs, int stype,
                                        gjk_collision_visitor *allocator)
{
    vec3_t center, half;
    for (int i = 0; i < 3; ++i) {
        center[i] = (mins[i] + maxs[i]) * 0.5f;
        half[i] = (maxs[i] - mins[i]) * 0.5f;
    }
    return gjk_aabb_create(center, half, stype, allocator);
}

// The placement is copied into the box, so the transform may go away after the call.
gjk_obb_t *gjk_obb_create(const phys_transform *xform, const vec3_t half_extents, int stype,
                          gjk_collision_visitor *allocator)
{
    gjk_obb_t *box = Gjk_NewGeom<gjk_obb_t>(stype, allocator);
    if (box) {
        box->m_half_extents = Gjk_Vec(half_extents);
        box->m_axes = xform->m_axes;
        box->m_position = xform->m_origin;
    }
    return box;
}

gjk_base_t *gjk_brush_create(const CollisionBrush *brush, int stype, gjk_collision_visitor *allocator)
{
    gjk_base_t *geom;
    // A brush without sides is fully described by its bounds, so a box stands in for it. The box
    // still remembers the brush, which lets Gjk_BrushPenetration find its faces.
    if (brush->numsides) {
        gjk_brush_t *b = Gjk_NewGeom<gjk_brush_t>(stype, allocator);
        if (b) {
            b->m_num_verts = static_cast<int32_t>(brush->numverts);
            b->m_verts = brush->verts;
            b->m_brush = brush;
        }
        geom = b;
    } else {
        gjk_aabb_t *box = gjk_aabb_create_from_bounds(brush->mins, brush->maxs, stype, allocator);
        if (box)
            box->m_brush = brush;
        geom = box;
    }
    if (geom) {
        // The contents and their flag are set together because get_contents asserts the flag.
        // Boxes made straight from bounds do not get it here.
        geom->m_contents = static_cast<uint32_t>(brush->contents);
        geom->m_flags |= gjk_base_t::FLAG_CONTENTS_VALID;
    }
    return geom;
}

// Builds the shape in storage the caller provides, with no allocation, id or list. The result
// points to one of the two arguments, so it lives as long as they do, and it must not go to
// destroy_gjk_geom.
const gjk_base_t *gjk_brush_setup(const CollisionBrush *brush, gjk_brush_t *as_brush, gjk_aabb_t *as_box)
{
    if (brush->numverts) {
        *as_brush = gjk_brush_t(brush);
        return as_brush;
    }
    *as_box = gjk_aabb_t();
    for (int i = 0; i < 3; ++i) {
        const float c = (brush->mins[i] + brush->maxs[i]) * 0.5f;
        const float h = (brush->maxs[i] - brush->mins[i]) * 0.5f;
        (i == 0 ? as_box->m_center.x : i == 1 ? as_box->m_center.y : as_box->m_center.z) = c;
        (i == 0 ? as_box->m_half_extents.x : i == 1 ? as_box->m_half_extents.y : as_box->m_half_extents.z) = h;
    }
    as_box->m_brush = brush;
    return as_box;
}

gjk_base_t *gjk_brush_create_geom(const CollisionBrush *brush, int stype, gjk_collision_visitor *allocator)
{
    return gjk_brush_create(brush, stype, allocator);
}

gjk_partition_t *gjk_partition_create(const CollisionAabbTree *leaf, gjk_collision_visitor *allocator)
{
    const CollisionMaterial *material = &cm.info.materials[leaf->materialIndex];
    // The surface type is the six bits from bit 20 up: flags of 0x00D00000 give 13. Six bits can
    // reach 63, but geometries accept types below 32.
    const int stype = static_cast<int>((material->surfaceFlags >> 20) & 0x3F);
    gjk_partition_t *geom = Gjk_NewGeom<gjk_partition_t>(stype, allocator);
    if (!geom)
        return nullptr;
    ASSERT((geom->stype < 32));
    // The node passed in must be one that holds a partition, because its partitionIndex is used
    // without a check.
    const CollisionPartition *partition = &cm.partitions[leaf->u.partitionIndex];
    geom->m_num_uinds = partition->uindCount;
    geom->m_verts = cm.verts;
    geom->m_uinds = cm.info.uinds + partition->firstUind;
    geom->m_partition = partition;
    geom->m_leaf = leaf;
    geom->m_contents = static_cast<uint32_t>(material->contents);
    geom->m_flags |= gjk_base_t::FLAG_CONTENTS_VALID;
    return geom;
}

gjk_double_sphere_t *gjk_double_sphere_create(const vec3_t c0, const vec3_t c1, float radius, int stype,
                                              gjk_collision_visitor *allocator)
{
    gjk_double_sphere_t *s = Gjk_NewGeom<gjk_double_sphere_t>(stype, allocator);
    if (s) {
        s->m_center[0] = Gjk_Vec(c0);
        s->m_center[1] = Gjk_Vec(c1);
        s->m_mid = (s->m_center[0] + s->m_center[1]) * 0.5f;
        // The radius goes into the rounding radius and not into the per-sphere radii, so the core
        // stays a line segment and the thickness is treated as margin.
        s->m_geom_radius = radius;
        s->m_count = 2;
    }
    return s;
}

// The half length runs from the middle to a sphere centre, so the shape extends one radius
// further: half length 20 and radius 15 reach 35. The first centre is on the positive side and the
// second on the negative one, an order is_bottom_point depends on.
gjk_double_sphere_t *gjk_capsule_create(const vec3_t center, float radius, float half_length, int axis, int stype,
                                        gjk_collision_visitor *allocator)
{
    ASSERT(axis >= 0 && axis < 3);
    vec3_t c0, c1;
    Vec3Copy(center, c0);
    Vec3Copy(center, c1);
    c0[axis] += half_length;
    c1[axis] -= half_length;
    return gjk_double_sphere_create(c0, c1, radius, stype, allocator);
}

gjk_cylinder_t *gjk_cylinder_create(int axis, float half_height, float radius, const phys_transform *xform,
                                    int stype, gjk_collision_visitor *allocator)
{
    ASSERT(axis >= 0 && axis < 3);
    gjk_cylinder_t *c = Gjk_NewGeom<gjk_cylinder_t>(stype, allocator);
    if (c) {
        c->m_axis = axis;
        c->m_half_height = half_height;
        c->m_radius = radius;
        c->m_axes = xform->m_axes;
        c->m_position = xform->m_origin;
    }
    return c;
}

gjk_cylinder_t *gjk_cylinder_create_from_axis(const vec3_t axis[3], const vec3_t position, float radius,
                                              float half_height, int stype, gjk_collision_visitor *allocator)
{
    phys_transform xform;
    gjk_xform_from_axis(position, axis, &xform);
    // The cylinder runs along the first of the given axes, as 0 is passed for the axis.
    return gjk_cylinder_create(0, half_height, radius, &xform, stype, allocator);
}

gjk_polygon_cylinder_t *gjk_polygon_cylinder_create(const vec3_t mins, const vec3_t maxs, float radius_adjust,
                                                    int stype, gjk_collision_visitor *allocator)
{
    gjk_polygon_cylinder_t *shape = Gjk_NewGeom<gjk_polygon_cylinder_t>(stype, allocator);
    if (shape)
        gjk_polygon_cylinder_setup(mins, maxs, radius_adjust, shape);
    return shape;
}

// The concrete type is needed to return a slot of the right size, so a new geometry type also
// needs a case here or its memory is not freed. The geometry is not taken out of a list it may be
// in; gjk_geom_list_clear handles that by dropping the whole chain.
void destroy_gjk_geom(gjk_base_t *geom)
{
    if (!geom)
        return;
    switch (geom->get_geom_type()) {
    case GJK_GEOM_AABB: Gjk_FreeGeom<gjk_aabb_t>(geom); break;
    case GJK_GEOM_BRUSH: Gjk_FreeGeom<gjk_brush_t>(geom); break;
    case GJK_GEOM_PARTITION: Gjk_FreeGeom<gjk_partition_t>(geom); break;
    case GJK_GEOM_CAPSULE: Gjk_FreeGeom<gjk_double_sphere_t>(geom); break;
    case GJK_GEOM_CYLINDER: Gjk_FreeGeom<gjk_cylinder_t>(geom); break;
    case GJK_GEOM_OBB: Gjk_FreeGeom<gjk_obb_t>(geom); break;
    case GJK_GEOM_POLYGON_CYLINDER: Gjk_FreeGeom<gjk_polygon_cylinder_t>(geom); break;
    default: ASSERT_MSG(0, "Trying to free up unkownn geom. Leak!!!"); break;
    }
}

void gjk_geom_list_clear(gjk_geom_list *list)
{
    ASSERT(list->m_geom_count >= 0);
    gjk_base_t *geom = list->m_head;
    while (geom) {
        // The link is read first because the geometry's memory is gone after the next call.
        gjk_base_t *next = geom->m_next;
        destroy_gjk_geom(geom);
        geom = next;
    }
    list->m_head = nullptr;
    list->m_geom_count = 0;
}

namespace {

// The walkable rule over a geometry's faces in order: the first face the point lies on that faces
// up decides at once, else the face nearest the point (the first of equal ones) decides.
struct GjkFaceSearch {
    const float *point;
    const float *up;
    bool decided = false;
    float best = -100000.0f;
    bool bestWalkable = false;

    void Offer(const vec3_t normal, float dist)
    {
        if (decided)
            return;
        const float along = Vec3Dot(point, normal);
        const bool walkable = Vec3Dot(normal, up) >= GJK_WALKABLE_UP_DOT;
        // Allows the point to be 0.1 percent of the plane distance short of the face. Taking the
        // smaller of the two products makes the allowance go inward for either sign: 100 becomes
        // 99.9 and -100 becomes about -100.1. A plane through the origin gets no allowance.
        const float onFace = dist * 0.999f < dist / 0.999f ? dist * 0.999f : dist / 0.999f;
        if (along >= onFace && walkable) {
            decided = true;
            bestWalkable = true;
            return;
        }
        // A strict comparison, so the first of equally near faces keeps the decision. Reordering
        // the faces offered by the callers can therefore change the answer.
        if (along - dist > best) {
            best = along - dist;
            bestWalkable = walkable;
        }
    }
};

} // namespace

// The six axial faces, axis by axis, the minimum face first.
static void Gjk_OfferAxialFaces(GjkFaceSearch *search, const float *mins, const float *maxs)
{
    for (int axis = 0; axis < 3; ++axis) {
        vec3_t normal = {0.0f, 0.0f, 0.0f};
        normal[axis] = -1.0f;
        // A minimum face points in the negative direction, so its plane distance is the negated
        // coordinate: a minimum of -16 gives 16.
        search->Offer(normal, -mins[axis]);
        normal[axis] = 1.0f;
        search->Offer(normal, maxs[axis]);
    }
}

bool gjk_aabb_t::is_walkable_contact(const vec3_t point, const vec3_t up) const
{
    // The faces are rebuilt in the box's own frame, so the point and the up direction must be
    // given in that frame too.
    const vec3_t mins = {m_center.x - m_half_extents.x, m_center.y - m_half_extents.y, m_center.z - m_half_extents.z};
    const vec3_t maxs = {m_center.x + m_half_extents.x, m_center.y + m_half_extents.y, m_center.z + m_half_extents.z};
    GjkFaceSearch search{point, up};
    Gjk_OfferAxialFaces(&search, mins, maxs);
    return search.bestWalkable;
}

bool Phys_GjkBrushFaceWalkable(const CollisionBrush *brush, const vec3_t point, const vec3_t up)
{
    GjkFaceSearch search{point, up};
    // The bounds count as faces ahead of the listed sides. This also gives an answer for a brush
    // whose side list is empty.
    Gjk_OfferAxialFaces(&search, brush->mins, brush->maxs);
    for (uint32_t i = 0; i < brush->numsides; ++i)
        search.Offer(brush->sides[i].plane->normal, brush->sides[i].plane->dist);
    return search.bestWalkable;
}

bool Phys_GjkPartitionFaceWalkable(const CollisionPartition *partition, const vec3_t point, const vec3_t up)
{
    GjkFaceSearch search{point, up};
    for (int t = 0; t < partition->triCount; ++t) {
        const uint16_t *tri = cm.triIndices[partition->firstTri + t];
        const float *a = cm.verts[tri[0]];
        vec3_t ab, ac, normal;
        Vec3Sub(cm.verts[tri[1]], a, ab);
        Vec3Sub(cm.verts[tri[2]], a, ac);
        // The order of the factors sets which way the face looks: for corners (0, 0, 0), (0, 1, 0)
        // and (1, 0, 0) the normal is (0, 0, 1). Swapping them would make floors count as
        // ceilings.
        Vec3Cross(ac, ab, normal);
        // A triangle with almost no area has no usable normal and is passed over. If no triangle
        // is left, the contact is not walkable.
        if (Vec3Length(normal) <= 0.0001f)
            continue;
        Vec3Normalize(normal);
        search.Offer(normal, Vec3Dot(a, normal));
    }
    return search.bestWalkable;
}

// ---- the plane set and its solver ----

gjk_contact_plane_t *gjk_contact_plane_set_t::Add()
{
    // A full set hands out null and stays unchanged, so callers must check before writing to the
    // plane. A plane that is handed out is cleared and marked active.
    if (count >= GJK_CONTACT_PLANES_MAX)
        return nullptr;
    gjk_contact_plane_t *plane = &planes[count++];
    *plane = {};
    plane->active = 1;
    return plane;
}

namespace {

constexpr float GJK_SOLVER_EPSILON = 0.0001f;

const gjk_contact_plane_t *Gjk_MostViolated(const gjk_contact_plane_set_t *set, const vec3_t x)
{
    const gjk_contact_plane_t *worst = nullptr;
    // Starting at the tolerance instead of 0 means a plane missed by less than 0.0001 still counts
    // as kept. Null therefore says that the active planes all hold.
    float worstGap = -GJK_SOLVER_EPSILON;
    for (int i = 0; i < set->count; ++i) {
        const gjk_contact_plane_t *plane = &set->planes[i];
        if (!plane->active)
            continue;
        const float slack = Vec3Dot(plane->normal, x) - plane->gap;
        if (slack < worstGap) {
            worstGap = slack;
            worst = plane;
        }
    }
    return worst;
}

} // namespace

bool Phys_GjkSolvePlanes(const vec3_t target, const gjk_contact_plane_set_t *set, vec3_t out)
{
    // Solving into a local leaves target untouched while it is being read, so the caller may pass
    // the same array for target and out. The point is written even when the result is false, which
    // says that some active plane is still violated.
    vec3_t solved;
    gjk_slide_solve_planes(target, set, solved);
    Vec3Copy(solved, out);
    return !Gjk_MostViolated(set, out);
}

// ---- distance and sweep, by the physics library's GJK ----

namespace {

// Serves both as the extra separation the sweep asks of the library and as the gap still accepted
// as touching.
constexpr float GJK_SWEEP_TOLERANCE = 0.001f;
// A sweep the library left short of the contact (its advances are few) goes on from there.
constexpr int GJK_SWEEP_RESUMES = 8;

void Gjk_Placement(const float *origin, const vec3_t *axis, phys_transform *out)
{
    if (axis) {
        out->m_axes = {Gjk_Vec(axis[0]), Gjk_Vec(axis[1]), Gjk_Vec(axis[2])};
    } else {
        out->m_axes = phys_mat33_identity();
    }
    out->m_origin = Gjk_Vec(origin);
}

// One library query of the moving shape a (unrotated) against b; the contact in world space with
// a taken where the query left it (moved by lambda along its motion for a sweep), measured to b's
// own margin when the query widened it.
struct GjkPair {
    // The query keeps pointers to these two transforms, so a copied pair would go on pointing into
    // the original. Build a pair where it is used and pass it by reference.
    phys_transform xformA;
    phys_transform xformB;
    phys_gjk_query query;
    float widenedB = 0.0f;

    GjkPair(const gjk_base_t *a, const vec3_t originA, const gjk_base_t *b, const vec3_t originB, const vec3_t *axisB,
            gjk_ci *cache)
        : query{}
    {
        Gjk_Placement(originA, nullptr, &xformA);
        Gjk_Placement(originB, axisB, &xformB);
        query.m_end_time = 1.0f;
        query.m_geom_a = a;
        query.m_geom_b = b;
        query.m_xform_a = &xformA;
        query.m_xform_b = &xformB;
        query.m_cache = cache;
        query.m_margin_a = a->get_margin();
        query.m_margin_b = b->get_margin();
    }

    void Contact(const phys_gjk &gjk, float lambda, gjk_distance_t *out) const
    {
        const phys_vec3 moved = xformA.m_origin + query.m_motion_a * lambda;
        // The library's closest points are relative to the first shape's starting origin. Its own
        // point also moves along with the sweep, while the point on b gets just the origin back.
        const phys_vec3 a = gjk.m_closest_a + moved;
        // For a sweep the query ran with b enlarged by the skin, so its point is drawn back along
        // the normal to b's real surface. With a skin of 0.125, touching the enlarged shape gives
        // a reported distance of 0.125.
        const phys_vec3 b = gjk.m_closest_b - gjk.m_normal * widenedB + xformA.m_origin;
        Vec3Set(out->normal, gjk.m_normal.x, gjk.m_normal.y, gjk.m_normal.z);
        Vec3Set(out->pointA, a.x, a.y, a.z);
        Vec3Set(out->pointB, b.x, b.y, b.z);
        vec3_t apart;
        Vec3Sub(out->pointA, out->pointB, apart);
        // The normal points from b towards a, so the distance is positive when the shapes are
        // apart and negative when they overlap.
        out->distance = Vec3Dot(apart, out->normal);
    }
};

// Overlapping cores against a brush: the brush face the shape sticks out of least gives the
// normal and the (negative) distance. The faces are turned by the brush's axes.
bool Gjk_BrushPenetration(const gjk_base_t *a, const vec3_t originA, const gjk_base_t *b, const vec3_t originB,
                          const vec3_t *axisB, gjk_distance_t *out)
{
    const CollisionBrush *brush = b->get_brush();
    // A shape that is not backed by a brush has no faces to try; the caller then falls back to its
    // other ways of finding a contact.
    if (!brush)
        return false;
    float best = -1.0e30f;
    auto tryFace = [&](const vec3_t localNormal, float dist) {
        vec3_t normal, negated, deepest;
        if (axisB) {
            for (int i = 0; i < 3; ++i)
                normal[i] = localNormal[0] * axisB[0][i] + localNormal[1] * axisB[1][i] + localNormal[2] * axisB[2][i];
        } else {
            Vec3Copy(localNormal, normal);
        }
        Vec3Negate(normal, negated);
        // The shape's farthest point against the face normal is the one that lies deepest behind
        // the face. The first shape is not rotated, so adding its origin is enough to bring the
        // point into the world.
        a->support_point(negated, deepest);
        Vec3Add(deepest, originA, deepest);
        // Signed distance of the shape's deepest point outside the face, margins counted.
        const float outside = Vec3Dot(deepest, normal) - (dist + Vec3Dot(originB, normal)) - a->get_margin();
        // The largest value is the shallowest overlap, so -2 at a side wins over -10 at the top.
        // With the face at 10, the deepest core point at 9 and a margin of 1, the value is 9 - 10
        // - 1 = -2; pointA is then at 8 and pointB at 10, on the face.
        if (outside > best) {
            best = outside;
            Vec3Copy(normal, out->normal);
            Vec3Mad(deepest, -a->get_margin(), normal, out->pointA);
            Vec3Mad(out->pointA, -outside, normal, out->pointB);
        }
    };
    for (int axis = 0; axis < 3; ++axis) {
        vec3_t normal = {0.0f, 0.0f, 0.0f};
        normal[axis] = -1.0f;
        tryFace(normal, -brush->mins[axis]);
        normal[axis] = 1.0f;
        tryFace(normal, brush->maxs[axis]);
    }
    for (uint32_t i = 0; i < brush->numsides; ++i)
        tryFace(brush->sides[i].plane->normal, brush->sides[i].plane->dist);
    out->distance = best;
    return true;
}

// Cores the library could not part: a goes back against the way it came from b.
void Gjk_OverlapAlongOrigins(const gjk_base_t *a, const vec3_t originA, const gjk_base_t *b, const vec3_t originB,
                             gjk_distance_t *out)
{
    Vec3Sub(originA, originB, out->normal);
    // Two shapes at the same origin have no direction between them, so straight up is used and the
    // normal stays a unit vector.
    if (Vec3Normalize(out->normal) == 0.0f)
        Vec3Set(out->normal, 0.0f, 0.0f, 1.0f);
    Vec3Mad(originA, -a->get_margin(), out->normal, out->pointA);
    Vec3Mad(originB, b->get_margin(), out->normal, out->pointB);
    out->distance = -(a->get_margin() + b->get_margin());
}

} // namespace

// The contact a finished query leaves: none when the shapes lie apart; for cores deep in a brush
// the brush's face the shape sticks out of least; for cores the library could not part, the way
// back along the origins.
static bool Gjk_QueryContact(const GjkPair &pair, const phys_gjk &gjk, bool found, float lambda, const gjk_base_t *a,
                             const gjk_base_t *b, const vec3_t originB, const vec3_t *axisB, gjk_distance_t *out)
{
    // Returns without touching the output, so its old content means nothing after a false result.
    if (gjk.m_result == GJK_SEPARATED)
        return false;
    const phys_vec3 moved = pair.xformA.m_origin + pair.query.m_motion_a * lambda;
    // The overlap is measured where the query left the moving shape, which for a sweep is the
    // place at lambda and not the start.
    const vec3_t at = {moved.x, moved.y, moved.z};
    if (gjk.m_result != GJK_VALID && Gjk_BrushPenetration(a, at, b, originB, axisB, out))
        return true;
    if (!found)
        Gjk_OverlapAlongOrigins(a, at, b, originB, out);
    else
        pair.Contact(gjk, lambda, out);
    return true;
}

// The reach widens the search so that shapes lying apart by up to that much still give a contact.
// The distance is negative for overlapping shapes, which count as within reach. The output may
// have been written even when the result is false.
bool PhysGjk_Distance(const gjk_base_t *a, const vec3_t originA, const gjk_base_t *b, const vec3_t originB,
                      float reach, gjk_distance_t *out, const vec3_t *axisB, gjk_ci *cache)
{
    GjkPair pair(a, originA, b, originB, axisB, cache);
    pair.query.m_extra_separation = reach;
    phys_gjk gjk;
    const bool found = gjk.compute(pair.query);
    return Gjk_QueryContact(pair, gjk, found, 0.0f, a, b, originB, axisB, out) && out->distance <= reach;
}

bool PhysGjk_Sweep(const gjk_base_t *a, const vec3_t originA, const vec3_t translation, const gjk_base_t *b,
                   const vec3_t originB, float skin, gjk_sweep_t *out, const vec3_t *axisB, gjk_ci *cache)
{
    GjkPair pair(a, originA, b, originB, axisB, cache);
    pair.query.m_continuous = true;
    pair.query.m_motion_a = Gjk_Vec(translation);
    // The sweep stops where the shapes come within the skin.
    pair.query.m_margin_b += skin;
    // Must be the same amount that was added to the margin above, as Contact takes it off again.
    pair.widenedB = skin;
    pair.query.m_extra_separation = GJK_SWEEP_TOLERANCE;
    // Each round starts a new solver at the time the last one reached. Lambda is a part of the
    // whole translation, not of the stretch that was left, so the fraction needs no adding up.
    for (int resume = 0; resume < GJK_SWEEP_RESUMES; ++resume) {
        phys_gjk gjk;
        const bool found = gjk.compute(pair.query);
        const float lambda = gjk.m_continuous_collision_lambda;
        if (!Gjk_QueryContact(pair, gjk, found, lambda, a, b, originB, axisB, &out->contact))
            return false;
        out->fraction = lambda;
        // Contact has already measured to b's real surface, so the skin is taken off here to see
        // how far the shape still is from where it should stop. A zero translation fails the test
        // below and so reports no hit.
        const float gap = out->contact.distance - skin;
        // A contact the shape slides along or leaves is no hit.
        if (-Vec3Dot(translation, out->contact.normal) <= 0.0f)
            return false;
        if (gap <= GJK_SWEEP_TOLERANCE)
            return true;
        // The motion is used up and the gap is still larger than the tolerance, so the shape ends
        // its path without touching.
        if (lambda >= 1.0f)
            return false;
        pair.query.m_start_time = lambda;
    }
    // The rounds ran out while the shape was still closing in. This is reported as a hit at the
    // last fraction reached, which stops the shape a little early instead of letting it pass
    // through.
    return true;
}
