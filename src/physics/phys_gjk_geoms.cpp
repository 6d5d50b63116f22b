#include "physics/phys_gjk_geoms.h"

#include <bit>
#include <cmath>

#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "zk/physics/include/collision/phys_gjk.h"

// sin 30 degrees times the margin: the bottom ring's allowance in polygon mode.
static constexpr float GJK_POLYGON_BOTTOM_ALLOWANCE = 0.25f;
static constexpr float GJK_COS_15 = 0.96592581f;
static constexpr float GJK_SEGMENT_DEGREES = 30.0f;

// ---- the polygonal cylinder ----

static float GjkPolygonCylinder_BottomZ(const gjk_polygon_cylinder_t *shape)
{
    return shape->m_centre[2] - shape->m_half_height;
}

void gjk_polygon_cylinder_t::support(const vec3_t dir, vec3_t out) const
{
    if (m_mode == MODE_CAPSULE) {
        ASSERT((m_half_height >= m_capsule_radius));
        const float end = m_half_height - m_capsule_radius;
        Vec3Set(out, m_centre[0], m_centre[1], m_centre[2] + (dir[2] >= 0.0f ? end : -end));
        return;
    }
    // The nearest corner in azimuth, on the top ring upward or level, the bottom ring downward.
    const float azimuth = std::atan2(dir[1], dir[0]) * (180.0f / 3.14159265f);
    const int corner = static_cast<int>(std::floor(azimuth / GJK_SEGMENT_DEGREES + 0.5f));
    const float angle = DegToRad(static_cast<float>(corner) * GJK_SEGMENT_DEGREES);
    const bool up = dir[2] >= 0.0f;
    const float ringZ = up ? m_centre[2] + m_half_height - m_head_offset : GjkPolygonCylinder_BottomZ(this) + m_foot_offset;
    const vec3_t ring = {m_centre[0] + m_polygon_cylinder_radius * std::cos(angle),
                         m_centre[1] + m_polygon_cylinder_radius * std::sin(angle), ringZ};
    const vec3_t apex = {m_centre[0], m_centre[1], m_centre[2] + (up ? m_half_height : -m_half_height)};
    Vec3Copy(Vec3Dot(apex, dir) > Vec3Dot(ring, dir) ? apex : ring, out);
}

float gjk_polygon_cylinder_t::get_margin() const
{
    return m_mode == MODE_CAPSULE ? m_margin + m_capsule_radius : m_margin;
}

bool gjk_polygon_cylinder_t::is_bottom_contact(const vec3_t point) const
{
    if (m_mode == MODE_CAPSULE)
        return point[2] <= GjkPolygonCylinder_BottomZ(this) + m_capsule_radius - 1.0f;
    return point[2] <= GjkPolygonCylinder_BottomZ(this) + m_foot_offset - GJK_POLYGON_BOTTOM_ALLOWANCE;
}

void Phys_GjkBuildPolygonCylinderFromBounds(const vec3_t mins, const vec3_t maxs, float margin,
                                            gjk_polygon_cylinder_t *shape)
{
    const float radius_adjust = margin;
    ASSERT((radius_adjust >= (0.125f)));
    const float shrink = margin - GJK_SKIN;
    vec3_t lo, dim;
    for (int i = 0; i < 3; ++i) {
        lo[i] = mins[i] + shrink;
        dim[i] = maxs[i] - shrink - lo[i];
    }
    ASSERT((dim[0] >= 0.0f));
    ASSERT((dim[1] >= 0.0f));
    ASSERT((dim[2] >= 0.0f));
    shape->m_capsule_radius = (dim[0] < dim[2] ? dim[0] : dim[2]) * 0.5f;
    if (shape->m_capsule_radius <= 1.0f) {
        shape->m_capsule_radius = 1.0f;
        Com_Printf(CON_CHANNEL_PHYS, "degenerate capsule.\n");
    }
    shape->m_half_height = dim[2] * 0.5f;
    if (shape->m_half_height <= 1.0f) {
        shape->m_half_height = 1.0f;
        Com_Printf(CON_CHANNEL_PHYS, "degenerate capsule1.\n");
    }
    shape->m_polygon_cylinder_radius = shape->m_capsule_radius / GJK_COS_15;
    shape->m_margin = margin;
    Vec3Set(shape->m_centre, 0.0f, 0.0f, lo[2] + dim[2] * 0.5f + Dvar_GetFloat(phys_player_collision_adjust_height));
    shape->m_head_offset = shape->m_half_height < 10.0f ? shape->m_half_height : 10.0f;
    shape->m_foot_offset = shape->m_half_height < 2.0f ? shape->m_half_height : 2.0f;
    shape->m_mode = gjk_polygon_cylinder_t::MODE_POLYGON;
}

// ---- brushes and partitions ----

static void Gjk_SupportOverPoints(const vec3_t *points, int count, const vec3_t dir, vec3_t out)
{
    float best = -1.0e30f;
    for (int i = 0; i < count; ++i) {
        const float d = Vec3Dot(points[i], dir);
        if (d > best) {
            best = d;
            Vec3Copy(points[i], out);
        }
    }
}

void gjk_brush_t::support(const vec3_t dir, vec3_t out) const
{
    if (m_brush->numverts) {
        Gjk_SupportOverPoints(m_brush->verts, static_cast<int>(m_brush->numverts), dir, out);
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = dir[i] >= 0.0f ? m_brush->maxs[i] : m_brush->mins[i];
}

bool gjk_brush_t::is_walkable_face(const vec3_t point, const vec3_t up) const
{
    return Phys_GjkBrushFaceWalkable(m_brush, point, up);
}

void gjk_partition_t::support(const vec3_t dir, vec3_t out) const
{
    float best = -1.0e30f;
    for (int t = 0; t < m_partition->triCount; ++t) {
        const uint16_t *tri = cm.triIndices[m_partition->firstTri + t];
        for (int c = 0; c < 3; ++c) {
            const float d = Vec3Dot(cm.verts[tri[c]], dir);
            if (d > best) {
                best = d;
                Vec3Copy(cm.verts[tri[c]], out);
            }
        }
    }
}

bool gjk_partition_t::is_walkable_face(const vec3_t point, const vec3_t up) const
{
    return Phys_GjkPartitionFaceWalkable(m_partition, point, up);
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
        const float onFace = dist * 0.999f < dist / 0.999f ? dist * 0.999f : dist / 0.999f;
        if (along >= onFace && walkable) {
            decided = true;
            bestWalkable = true;
            return;
        }
        if (along - dist > best) {
            best = along - dist;
            bestWalkable = walkable;
        }
    }
};

} // namespace

bool Phys_GjkBrushFaceWalkable(const CollisionBrush *brush, const vec3_t point, const vec3_t up)
{
    GjkFaceSearch search{point, up};
    for (int axis = 0; axis < 3; ++axis) {
        vec3_t normal = {0.0f, 0.0f, 0.0f};
        normal[axis] = -1.0f;
        search.Offer(normal, -brush->mins[axis]);
        normal[axis] = 1.0f;
        search.Offer(normal, brush->maxs[axis]);
    }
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
        Vec3Cross(ac, ab, normal);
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
    if (count >= GJK_CONTACT_PLANES_MAX)
        return nullptr;
    gjk_contact_plane_t *plane = &planes[count++];
    *plane = {};
    plane->active = 1;
    return plane;
}

namespace {

enum : int {
    GJK_SOLVER_MAX_ACTIVE = 3,
    GJK_SOLVER_MAX_ROUNDS = 64,
};

constexpr float GJK_SOLVER_EPSILON = 0.0001f;

// The closest point to target on the active planes' intersection: target + sum of lambda times
// normal; false when the planes are dependent.
bool Gjk_ProjectOnActive(const vec3_t target, const gjk_contact_plane_t *const *active, int count, float *lambda,
                         vec3_t out)
{
    float g[GJK_SOLVER_MAX_ACTIVE][GJK_SOLVER_MAX_ACTIVE + 1];
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j)
            g[i][j] = Vec3Dot(active[i]->normal, active[j]->normal);
        g[i][count] = active[i]->gap - Vec3Dot(active[i]->normal, target);
    }
    for (int col = 0; col < count; ++col) {
        int pivot = col;
        for (int row = col + 1; row < count; ++row) {
            if (std::fabs(g[row][col]) > std::fabs(g[pivot][col]))
                pivot = row;
        }
        if (std::fabs(g[pivot][col]) < 1.0e-6f)
            return false;
        for (int k = 0; k <= count; ++k) {
            const float swap = g[col][k];
            g[col][k] = g[pivot][k];
            g[pivot][k] = swap;
        }
        for (int row = 0; row < count; ++row) {
            if (row == col)
                continue;
            const float f = g[row][col] / g[col][col];
            for (int k = col; k <= count; ++k)
                g[row][k] -= f * g[col][k];
        }
    }
    Vec3Copy(target, out);
    for (int i = 0; i < count; ++i) {
        lambda[i] = g[i][count] / g[i][i];
        Vec3Mad(out, lambda[i], active[i]->normal, out);
    }
    return true;
}

const gjk_contact_plane_t *Gjk_MostViolated(const gjk_contact_plane_set_t *set, const vec3_t x)
{
    const gjk_contact_plane_t *worst = nullptr;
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
    const gjk_contact_plane_t *active[GJK_SOLVER_MAX_ACTIVE + 1];
    int count = 0;
    Vec3Copy(target, out);
    for (int round = 0; round < GJK_SOLVER_MAX_ROUNDS; ++round) {
        const gjk_contact_plane_t *worst = Gjk_MostViolated(set, out);
        if (!worst)
            return true;
        if (count == GJK_SOLVER_MAX_ACTIVE) {
            // Three planes fix a point: the oldest gives way.
            active[0] = active[1];
            active[1] = active[2];
            count = 2;
        }
        active[count++] = worst;
        float lambda[GJK_SOLVER_MAX_ACTIVE];
        // Planes pulling the wrong way (negative multipliers) leave the active set.
        while (count > 0) {
            if (!Gjk_ProjectOnActive(target, active, count, lambda, out)) {
                --count;
                continue;
            }
            int negative = -1;
            for (int i = 0; i < count; ++i) {
                if (lambda[i] < 0.0f && (negative < 0 || lambda[i] < lambda[negative]))
                    negative = i;
            }
            if (negative < 0)
                break;
            for (int i = negative; i + 1 < count; ++i)
                active[i] = active[i + 1];
            --count;
        }
        if (count == 0)
            Vec3Copy(target, out);
    }
    return !Gjk_MostViolated(set, out);
}

// ---- distance and sweep, by the physics library's GJK ----

namespace {

// A game geometry as the library's GJK sees it. A vertex is named by the direction that found it,
// so a cached simplex is re-found on the geometry as it is now.
class gjk_geom_view_t final : public phys_gjk_geom {
public:
    explicit gjk_geom_view_t(const gjk_base_t *geom) : m_geom(geom) {}

    void support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const override
    {
        SupportAlong(dir, vert);
        *info = {{std::bit_cast<uint32_t>(dir.x), std::bit_cast<uint32_t>(dir.y), std::bit_cast<uint32_t>(dir.z)}};
    }
    void recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                         phys_gjk_vertex_id *out_infos) const override
    {
        for (int32_t i = 0; i < count; ++i) {
            const phys_vec3 dir(std::bit_cast<float>(infos[i].m_id[0]), std::bit_cast<float>(infos[i].m_id[1]),
                                std::bit_cast<float>(infos[i].m_id[2]));
            SupportAlong(dir, &verts[i]);
            out_infos[i] = infos[i];
        }
    }
    // The middle of the core's extent along the axes.
    phys_vec3 local_centre() const override
    {
        phys_vec3 lo, hi;
        SupportAlong(phys_vec3(-1.0f, -1.0f, -1.0f), &lo);
        SupportAlong(phys_vec3(1.0f, 1.0f, 1.0f), &hi);
        return (lo + hi) * 0.5f;
    }
    // The game's geometries never enter a rigid-body contact manifold.
    void visit_verts(contact_manifold *) const override {}
    float margin() const override { return m_geom->get_margin(); }
    void world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const override
    {
        const phys_vec3 axes[3] = {phys_vec3(1.0f, 0.0f, 0.0f), phys_vec3(0.0f, 1.0f, 0.0f),
                                   phys_vec3(0.0f, 0.0f, 1.0f)};
        float lo[3], hi[3];
        for (int i = 0; i < 3; ++i) {
            phys_vec3 far, near;
            SupportAlong(phys_mat33_apply(xform.m_axes, axes[i]), &far);
            SupportAlong(phys_mat33_apply(xform.m_axes, -axes[i]), &near);
            hi[i] = phys_xform_point(xform, far)[i] + margin();
            lo[i] = phys_xform_point(xform, near)[i] - margin();
        }
        *mins = phys_vec3(lo[0], lo[1], lo[2]);
        *maxs = phys_vec3(hi[0], hi[1], hi[2]);
    }
    bool ray_test(const phys_vec3 &, const phys_vec3 &, float, float *, phys_vec3 *) const override { return false; }

private:
    void SupportAlong(const phys_vec3 &dir, phys_vec3 *vert) const
    {
        const vec3_t d = {dir.x, dir.y, dir.z};
        vec3_t out;
        m_geom->support(d, out);
        *vert = phys_vec3(out[0], out[1], out[2]);
    }

    const gjk_base_t *m_geom;
};

constexpr float GJK_SWEEP_TOLERANCE = 0.001f;
// A sweep the library left short of the contact (its advances are few) goes on from there.
constexpr int GJK_SWEEP_RESUMES = 8;

phys_vec3 Gjk_Vec(const float *v)
{
    return phys_vec3(v[0], v[1], v[2]);
}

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
    gjk_geom_view_t viewA;
    gjk_geom_view_t viewB;
    phys_transform xformA;
    phys_transform xformB;
    phys_gjk_query query;
    float widenedB = 0.0f;

    GjkPair(const gjk_base_t *a, const vec3_t originA, const gjk_base_t *b, const vec3_t originB, const vec3_t *axisB,
            gjk_ci *cache)
        : viewA(a), viewB(b), query{}
    {
        Gjk_Placement(originA, nullptr, &xformA);
        Gjk_Placement(originB, axisB, &xformB);
        query.m_end_time = 1.0f;
        query.m_geom_a = &viewA;
        query.m_geom_b = &viewB;
        query.m_xform_a = &xformA;
        query.m_xform_b = &xformB;
        query.m_cache = cache;
        query.m_margin_a = a->get_margin();
        query.m_margin_b = b->get_margin();
    }

    void Contact(const phys_gjk &gjk, float lambda, gjk_distance_t *out) const
    {
        const phys_vec3 moved = xformA.m_origin + query.m_motion_a * lambda;
        const phys_vec3 a = gjk.m_closest_a + moved;
        const phys_vec3 b = gjk.m_closest_b - gjk.m_normal * widenedB + xformA.m_origin;
        Vec3Set(out->normal, gjk.m_normal.x, gjk.m_normal.y, gjk.m_normal.z);
        Vec3Set(out->pointA, a.x, a.y, a.z);
        Vec3Set(out->pointB, b.x, b.y, b.z);
        vec3_t apart;
        Vec3Sub(out->pointA, out->pointB, apart);
        out->distance = Vec3Dot(apart, out->normal);
    }
};

// Overlapping cores against a brush: the brush face the shape sticks out of least gives the
// normal and the (negative) distance. The faces are turned by the brush's axes.
bool Gjk_BrushPenetration(const gjk_base_t *a, const vec3_t originA, const gjk_base_t *b, const vec3_t originB,
                          const vec3_t *axisB, gjk_distance_t *out)
{
    const CollisionBrush *brush = b->get_brush_data();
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
        a->support(negated, deepest);
        Vec3Add(deepest, originA, deepest);
        // Signed distance of the shape's deepest point outside the face, margins counted.
        const float outside = Vec3Dot(deepest, normal) - (dist + Vec3Dot(originB, normal)) - a->get_margin();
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
    if (gjk.m_result == GJK_SEPARATED)
        return false;
    const phys_vec3 moved = pair.xformA.m_origin + pair.query.m_motion_a * lambda;
    const vec3_t at = {moved.x, moved.y, moved.z};
    if (gjk.m_result != GJK_VALID && Gjk_BrushPenetration(a, at, b, originB, axisB, out))
        return true;
    if (!found)
        Gjk_OverlapAlongOrigins(a, at, b, originB, out);
    else
        pair.Contact(gjk, lambda, out);
    return true;
}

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
    pair.widenedB = skin;
    pair.query.m_extra_separation = GJK_SWEEP_TOLERANCE;
    for (int resume = 0; resume < GJK_SWEEP_RESUMES; ++resume) {
        phys_gjk gjk;
        const bool found = gjk.compute(pair.query);
        const float lambda = gjk.m_continuous_collision_lambda;
        if (!Gjk_QueryContact(pair, gjk, found, lambda, a, b, originB, axisB, &out->contact))
            return false;
        out->fraction = lambda;
        const float gap = out->contact.distance - skin;
        // A contact the shape slides along or leaves is no hit.
        if (-Vec3Dot(translation, out->contact.normal) <= 0.0f)
            return false;
        if (gap <= GJK_SWEEP_TOLERANCE)
            return true;
        if (lambda >= 1.0f)
            return false;
        pair.query.m_start_time = lambda;
    }
    return true;
}
