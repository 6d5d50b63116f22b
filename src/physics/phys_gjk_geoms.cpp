#include "physics/phys_gjk_geoms.h"

#include <cmath>

#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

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
