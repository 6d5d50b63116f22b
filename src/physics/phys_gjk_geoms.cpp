#include "physics/phys_gjk_geoms.h"

#include <cmath>
#include <initializer_list>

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

// ---- distance and sweep ----

namespace {

enum : int {
    GJK_MAX_ITERATIONS = 64,
    GJK_SWEEP_ITERATIONS = 32,
};

// One vertex of the simplex: the Minkowski point a - b and the two support points.
struct GjkVertex {
    vec3_t w;
    vec3_t a;
    vec3_t b;
};

struct GjkSimplex {
    GjkVertex v[4];
    float bary[4];
    int count;
};

void Gjk_Keep(GjkSimplex *s, std::initializer_list<int> kept, std::initializer_list<float> weights)
{
    GjkVertex v[4];
    float bary[4];
    int n = 0;
    auto weight = weights.begin();
    for (int index : kept) {
        v[n] = s->v[index];
        bary[n] = *weight++;
        ++n;
    }
    for (int i = 0; i < n; ++i) {
        s->v[i] = v[i];
        s->bary[i] = bary[i];
    }
    s->count = n;
}

void Gjk_ClosestOnSegment(GjkSimplex *s, int i, int j)
{
    vec3_t ab;
    Vec3Sub(s->v[j].w, s->v[i].w, ab);
    const float denom = Vec3Dot(ab, ab);
    float t = denom > 0.0f ? -Vec3Dot(s->v[i].w, ab) / denom : 0.0f;
    if (t <= 0.0f)
        Gjk_Keep(s, {i}, {1.0f});
    else if (t >= 1.0f)
        Gjk_Keep(s, {j}, {1.0f});
    else
        Gjk_Keep(s, {i, j}, {1.0f - t, t});
}

// The closest point of triangle (i, j, k) to the origin, by its Voronoi regions.
void Gjk_ClosestOnTriangle(GjkSimplex *s, int i, int j, int k)
{
    const float *a = s->v[i].w;
    const float *b = s->v[j].w;
    const float *c = s->v[k].w;
    vec3_t ab, ac, ap, bp, cp;
    Vec3Sub(b, a, ab);
    Vec3Sub(c, a, ac);
    Vec3Negate(a, ap);
    const float d1 = Vec3Dot(ab, ap), d2 = Vec3Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return Gjk_Keep(s, {i}, {1.0f});
    Vec3Negate(b, bp);
    const float d3 = Vec3Dot(ab, bp), d4 = Vec3Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return Gjk_Keep(s, {j}, {1.0f});
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        const float t = d1 / (d1 - d3);
        return Gjk_Keep(s, {i, j}, {1.0f - t, t});
    }
    Vec3Negate(c, cp);
    const float d5 = Vec3Dot(ab, cp), d6 = Vec3Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return Gjk_Keep(s, {k}, {1.0f});
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        const float t = d2 / (d2 - d6);
        return Gjk_Keep(s, {i, k}, {1.0f - t, t});
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        const float t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return Gjk_Keep(s, {j, k}, {1.0f - t, t});
    }
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom, w = vc * denom;
    Gjk_Keep(s, {i, j, k}, {1.0f - v - w, v, w});
}

float Gjk_SimplexPointDistSq(const GjkSimplex *s, vec3_t p)
{
    Vec3Clear(p);
    for (int i = 0; i < s->count; ++i)
        Vec3Mad(p, s->bary[i], s->v[i].w, p);
    return Vec3LengthSq(p);
}

// The origin lies on the far side of the face (i, j, k) from the fourth vertex l.
bool Gjk_OriginOutsideFace(const GjkSimplex *s, int i, int j, int k, int l)
{
    vec3_t ab, ac, n;
    Vec3Sub(s->v[j].w, s->v[i].w, ab);
    Vec3Sub(s->v[k].w, s->v[i].w, ac);
    Vec3Cross(ab, ac, n);
    vec3_t al;
    Vec3Sub(s->v[l].w, s->v[i].w, al);
    const float signL = Vec3Dot(al, n);
    const float signO = -Vec3Dot(s->v[i].w, n);
    // A flat tetrahedron has no inside: every face is a candidate.
    if (std::fabs(signL) <= 1.0e-6f * (Vec3LengthSq(n) + 1.0f))
        return true;
    return signO * signL < 0.0f;
}

// Reduces the simplex to the sub-simplex nearest the origin; false when the origin is inside.
bool Gjk_Reduce(GjkSimplex *s)
{
    if (s->count == 1) {
        s->bary[0] = 1.0f;
        return true;
    }
    if (s->count == 2) {
        Gjk_ClosestOnSegment(s, 0, 1);
        return true;
    }
    if (s->count == 3) {
        Gjk_ClosestOnTriangle(s, 0, 1, 2);
        return true;
    }
    static const int faces[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
    float bestDist = 1.0e30f;
    GjkSimplex best = *s;
    bool outside = false;
    for (const int *f : faces) {
        if (!Gjk_OriginOutsideFace(s, f[0], f[1], f[2], f[3]))
            continue;
        outside = true;
        GjkSimplex trial = *s;
        Gjk_ClosestOnTriangle(&trial, f[0], f[1], f[2]);
        vec3_t p;
        const float d = Gjk_SimplexPointDistSq(&trial, p);
        if (d < bestDist) {
            bestDist = d;
            best = trial;
        }
    }
    if (!outside)
        return false;
    *s = best;
    return true;
}

void Gjk_SupportVertex(const gjk_base_t *a, const vec3_t originA, const gjk_base_t *b, const vec3_t originB,
                       const vec3_t dir, GjkVertex *out)
{
    vec3_t negated;
    Vec3Negate(dir, negated);
    a->support(negated, out->a);
    Vec3Add(out->a, originA, out->a);
    b->support(dir, out->b);
    Vec3Add(out->b, originB, out->b);
    Vec3Sub(out->a, out->b, out->w);
}

// Overlapping cores against a brush: the brush face the shape sticks out of least gives the
// normal and the (negative) distance.
bool Gjk_BrushPenetration(const gjk_base_t *a, const vec3_t originA, const gjk_base_t *b, const vec3_t originB,
                          gjk_distance_t *out)
{
    const CollisionBrush *brush = b->get_brush_data();
    if (!brush)
        return false;
    float best = -1.0e30f;
    auto tryFace = [&](const vec3_t normal, float dist) {
        vec3_t negated, deepest;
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

} // namespace

void PhysGjk_Distance(const gjk_base_t *a, const vec3_t originA, const gjk_base_t *b, const vec3_t originB,
                      gjk_distance_t *out)
{
    GjkSimplex s = {};
    vec3_t dir;
    Vec3Sub(originB, originA, dir);
    if (Vec3LengthSq(dir) == 0.0f)
        Vec3Set(dir, 1.0f, 0.0f, 0.0f);
    Gjk_SupportVertex(a, originA, b, originB, dir, &s.v[0]);
    s.count = 1;
    s.bary[0] = 1.0f;
    vec3_t v;
    Vec3Copy(s.v[0].w, v);
    bool inside = false;
    for (int iteration = 0; iteration < GJK_MAX_ITERATIONS; ++iteration) {
        const float vv = Vec3LengthSq(v);
        if (vv <= 1.0e-12f) {
            inside = true;
            break;
        }
        GjkVertex w;
        Gjk_SupportVertex(a, originA, b, originB, v, &w);
        if (vv - Vec3Dot(v, w.w) <= vv * 1.0e-6f + 1.0e-9f)
            break;
        s.v[s.count++] = w;
        if (!Gjk_Reduce(&s)) {
            inside = true;
            break;
        }
        Gjk_SimplexPointDistSq(&s, v);
    }
    Vec3Clear(out->pointA);
    Vec3Clear(out->pointB);
    for (int i = 0; i < s.count; ++i) {
        Vec3Mad(out->pointA, s.bary[i], s.v[i].a, out->pointA);
        Vec3Mad(out->pointB, s.bary[i], s.v[i].b, out->pointB);
    }
    const float margins = a->get_margin() + b->get_margin();
    const float core = inside ? 0.0f : Vec3Length(v);
    if (core > 0.0f) {
        Vec3Scale(v, 1.0f / core, out->normal);
    } else if (Gjk_BrushPenetration(a, originA, b, originB, out)) {
        return;
    } else {
        // Overlapping cores: push a back against the way it came from b.
        Vec3Sub(originA, originB, out->normal);
        if (Vec3Normalize(out->normal) == 0.0f)
            Vec3Set(out->normal, 0.0f, 0.0f, 1.0f);
    }
    Vec3Mad(out->pointA, -a->get_margin(), out->normal, out->pointA);
    Vec3Mad(out->pointB, b->get_margin(), out->normal, out->pointB);
    out->distance = core - margins;
}

bool PhysGjk_Sweep(const gjk_base_t *a, const vec3_t originA, const vec3_t translation, const gjk_base_t *b,
                   const vec3_t originB, float skin, gjk_sweep_t *out)
{
    float t = 0.0f;
    vec3_t at;
    Vec3Copy(originA, at);
    for (int iteration = 0; iteration < GJK_SWEEP_ITERATIONS; ++iteration) {
        PhysGjk_Distance(a, at, b, originB, &out->contact);
        const float gap = out->contact.distance - skin;
        const float approach = -Vec3Dot(translation, out->contact.normal);
        if (gap <= 0.001f) {
            // A contact the shape slides along or leaves is no hit.
            if (approach <= 0.0f)
                return false;
            out->fraction = t;
            return true;
        }
        if (approach <= 0.0f)
            return false;
        t += gap / approach;
        if (t > 1.0f)
            return false;
        Vec3Mad(originA, t, translation, at);
    }
    out->fraction = t;
    return true;
}
