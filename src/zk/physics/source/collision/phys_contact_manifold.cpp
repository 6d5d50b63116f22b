/*
 * Builds contact polygons from mesh vertices around a reference point and intersects two of them
 * in a common plane. A contact_manifold goes through reset, add_mesh_point,
 * contact_manifold_feature_pass and contact_manifold_project in that order, because the later
 * steps consume the lists left by the earlier ones; contact_manifold_intersect then combines two
 * projected manifolds. Records and pointer lists are carved from a bump allocator, so results last
 * only as long as its buffer. The fields m_key and m_len_sq change meaning on the way: a flatness
 * key and a squared length at first, the plane coordinates u and v after projection.
 */
#include "zk/physics/include/collision/phys_contact_manifold.h"

#include <cmath>
#include <utility>

#include "zk/physics/include/phys_assert.h"
#include "zk/zk_system.h"

// The _SQ bounds are compared with squared lengths or squared sines, which avoids square roots.
// CM_MIN_HULL_EDGE_SQ, for instance, admits edges longer than 0.34, so a new bound has to be
// squared before it goes in here.
#define CM_DEGENERATE_SQ 0.000011559999f
#define CM_MIN_HULL_EDGE_SQ 0.115600005f
#define CM_MIN_HULL_TURN_SQ 0.0003045865f
// Compared with a squared cosine: 0.342 squared is 0.117, so with a unit m_normal a plane tilted
// by more than about 70 degrees is not considered.
#define CM_PLANE_START_BOUND 0.11697778f
#define CM_PLANE_TOLERANCE_SQ 0.0011560001f
#define CM_PLANE_SINE_SQ 6.853876e-6f
#define CM_PARALLEL 0.0001f
#define CM_COLLINEAR_DISPLACEMENT 0.034f

typedef contact_manifold_mesh_point cm_point;

// ---------------------------------------------------------------------------------------------
// Buffer

char *contact_manifold_allocator::align(uint32_t alignment)
{
    // Rounds up, which needs a power of two for the mask to work: address 13 with alignment 4
    // gives (13 + 3) & ~3 = 16.
    const uintptr_t cur = reinterpret_cast<uintptr_t>(m_buffer_cur);
    m_buffer_cur = reinterpret_cast<char *>((cur + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1));
    // The comparison is strict, so a cursor exactly at the end already fails, even for a request
    // of zero bytes.
    const bool ok = m_buffer_cur < m_buffer_end;
    PHYS_ASSERT_MSG(ok, "m_buffer_cur < m_buffer_end", CONTACT_MANIFOLD_OVERFLOW);
    return ok ? m_buffer_cur : nullptr;
}

void *contact_manifold_allocator::carve(uint32_t size, uint32_t alignment)
{
    char *start = align(alignment);
    if (!start)
        return nullptr;
    // align has ensured start < m_buffer_end, so the difference is positive. The cursor passes the
    // block only after this check, and a smaller request may still succeed after a refused one.
    const bool ok = size <= static_cast<uint32_t>(m_buffer_end - start);
    PHYS_ASSERT_MSG(ok, "m_buffer_cur <= m_buffer_end", CONTACT_MANIFOLD_OVERFLOW);
    if (!ok)
        return nullptr;
    m_buffer_cur = start + size;
    return start;
}

// ---------------------------------------------------------------------------------------------
// Mesh points

void contact_manifold::reset(contact_manifold_allocator *allocator, const phys_vec3 &ref_point,
                             const phys_vec3 &normal, float dist_limit, float angle_limit)
{
    m_feature_normal = normal;
    m_ref_point = ref_point;
    m_normal = normal;
    m_dist_limit = dist_limit;
    m_angle_limit = angle_limit;
    m_near_count = 0;
    m_allocator = allocator;
    // Fixes only where the array starts and reserves no room. add_mesh_point grows it record by
    // record, so nothing else may carve from this allocator until the last vertex is in.
    m_list_mesh_point = reinterpret_cast<cm_point *>(allocator->align(PHYS_ALIGNOF(cm_point)));
    m_list_mesh_point_count = 0;
    m_list_sorted_mesh_point = nullptr;
    m_list_contact_point = nullptr;
    m_list_contact_point_count = 0;
}

void contact_manifold::add_mesh_point(const phys_vec3 &vertex)
{
    const phys_vec3 d = vertex - m_ref_point;
    const float a = phys_dot(d, m_normal);
    const float b = phys_dot(d, d);
    // Any point up to m_dist_limit along the normal passes, however deep it lies. A higher one
    // passes only if it is shallow as seen from the reference point: for a unit normal a * a / b
    // is the squared sine of its elevation, the unit m_angle_limit is in. The negated form also
    // rejects NaN.
    if (!(a <= m_dist_limit || a * a <= m_angle_limit * b))
        return;
    if (!m_list_mesh_point)
        return;
    cm_point *mp = static_cast<cm_point *>(m_allocator->carve(sizeof(cm_point), PHYS_ALIGNOF(cm_point)));
    if (!mp)
        return;
    PHYS_ASSERT(mp == m_list_mesh_point + m_list_mesh_point_count,
                "mp == m_list_mesh_point + m_list_mesh_point_count");
    mp->m_pos = d;
    mp->m_len_sq = b;
    if (b > CM_DEGENERATE_SQ) {
        // Squared cosine of the elevation for a unit normal: 1 is flat, 0 is along the normal. An
        // offset of (3, 0, 4) with normal (0, 0, 1) gives 1 - 16 / 25 = 0.36.
        mp->m_key = 1.0f - a * a / b;
    } else {
        // Too close to the reference point to have a usable direction. A key of 2 exceeds the real
        // ones, so the descending sort puts these m_near_count points first, where the plane
        // search can step over them.
        mp->m_key = 2.0f;
        ++m_near_count;
    }
    ++m_list_mesh_point_count;
}

// ---------------------------------------------------------------------------------------------
// Sorting (first element as pivot)

template <class Less> static void cm_quicksort(cm_point **list, int32_t count, Less &&less)
{
    while (count > 1) {
        // Entries in front of store are less than the pivot, and the last of them finally trades
        // places with it: 3, 1, 2 becomes 2, 1, 3. Equal entries may change their order.
        cm_point *pivot = list[0];
        int32_t store = 1;
        for (int32_t i = 1; i < count; ++i) {
            if (less(list[i], pivot)) {
                cm_point *swap = list[i];
                list[i] = list[store];
                list[store] = swap;
                ++store;
            }
        }
        list[0] = list[store - 1];
        list[store - 1] = pivot;
        // Recurses into the left part and loops over the right. Entries equal to the pivot go
        // right, so runs of equal keys do not deepen the recursion.
        cm_quicksort(list, store - 1, less);
        list += store;
        count -= store;
    }
}

// ---------------------------------------------------------------------------------------------
// Feature pass

static void cm_feature_two_points(contact_manifold *cman, cm_point **sorted)
{
    const phys_vec3 d = sorted[1]->m_pos - sorted[0]->m_pos;
    const float dd = phys_dot(d, d);
    cman->m_feature_normal = cman->m_normal;
    if (dd > CM_DEGENERATE_SQ) {
        // Takes away the part of m_normal that runs along the segment, leaving a normal square to
        // it. For d = (1, 0, 1) and m_normal = (0, 0, 1) this gives (-0.5, 0, 0.5), which is not
        // unit length. If the segment runs almost along m_normal nothing usable remains, and
        // m_normal stays.
        const phys_vec3 n = cman->m_normal - d * (phys_dot(d, cman->m_normal) / dd);
        if (phys_dot(n, n) > CM_DEGENERATE_SQ)
            cman->m_feature_normal = n;
    }
    sorted[0]->m_pos = sorted[0]->m_pos + cman->m_ref_point;
    sorted[1]->m_pos = sorted[1]->m_pos + cman->m_ref_point;
}

// True when no point lies clearly below the candidate plane through the origin.
static bool cm_plane_holds(cm_point **sorted, int32_t from, int32_t count, int32_t l, int32_t m, const phys_vec3 &n,
                           float e, float g)
{
    // Keys fall along the list, so the loop ends at the first point whose direction is steeper
    // than the tilt of the plane itself.
    for (int32_t s = from; s < count && sorted[s]->m_key >= g; ++s) {
        if (s == l || s == m)
            continue;
        const float i = phys_dot(n, sorted[s]->m_pos);
        const float ratio = i * i / e;
        // ratio is the squared distance from the plane. A point below it rejects the plane only
        // when it exceeds both the fixed tolerance and the one that grows with its distance from
        // the origin, so far points get more slack.
        if (i < 0.0f && ratio > CM_PLANE_TOLERANCE_SQ && ratio > CM_PLANE_SINE_SQ * sorted[s]->m_len_sq)
            return false;
    }
    return true;
}

static void cm_feature_plane_search(contact_manifold *cman, cm_point **sorted, int32_t count)
{
    cm_quicksort(sorted, count, [](const cm_point *a, const cm_point *b) { return a->m_key > b->m_key; });
    cman->m_feature_normal = cman->m_normal;
    float h = CM_PLANE_START_BOUND;
    const int32_t from = cman->m_near_count;
    // A direction inside a plane cannot be steeper than that plane, so a point with a key below h
    // cannot help to beat h. Thanks to the descending order both loops can stop there, and they
    // get shorter as h rises.
    for (int32_t l = from; l < count - 1 && sorted[l]->m_key >= h; ++l) {
        for (int32_t m = l + 1; m < count && sorted[m]->m_key >= h; ++m) {
            phys_vec3 n = phys_cross(sorted[l]->m_pos, sorted[m]->m_pos);
            const float e = phys_dot(n, n);
            if (!(e > CM_DEGENERATE_SQ))
                continue;
            const float f = phys_dot(n, cman->m_normal);
            // Squared cosine between the candidate normal and m_normal, so the least tilted plane
            // that holds wins. Of equally tilted planes the first one found stays.
            const float g = f * f / e;
            if (!(g > h))
                continue;
            // The sign of the cross product depends on the order of the pair. Turning n to the
            // side of m_normal gives "below" one meaning in cm_plane_holds.
            if (f < 0.0f)
                n = -n;
            if (cm_plane_holds(sorted, from, count, l, m, n, e, g)) {
                cman->m_feature_normal = n;
                h = g;
            }
        }
    }
}

// Keeps the points near the feature plane, projected onto it and moved by the reference point.
static void cm_feature_project(contact_manifold *cman, cm_point **sorted, int32_t count)
{
    const phys_vec3 fn = cman->m_feature_normal;
    const float t = phys_dot(fn, fn);
    PHYS_ASSERT(t > 0.0f, "nfeature_normal_sq > 0.0f");
    if (!(t > 0.0f))
        return;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        cm_point *s = sorted[i];
        // fn is not unit length, hence the divisions by t. With fn = (0, 0, 2) and a point (1, 0,
        // 0.5), e = 1 and t = 4: the squared distance is 0.25, and subtracting fn * 0.25 brings z
        // to 0.
        const float e = phys_dot(s->m_pos, fn);
        const float f = e * e / t;
        if (cman->m_dist_limit * cman->m_dist_limit >= f || cman->m_angle_limit * s->m_len_sq >= f) {
            s->m_pos = s->m_pos + cman->m_ref_point - fn * (e / t);
            // kept never runs ahead of i, so compacting in place overwrites no pointer that is
            // still to be read.
            sorted[kept++] = s;
        }
    }
    cman->m_list_mesh_point_count = kept;
}

// Runs once after reset. It trades the record array for a list of pointers, so points can be
// reordered and dropped without moving records, and it turns the offsets of the kept points back
// into absolute positions.
void contact_manifold_feature_pass(contact_manifold *cman)
{
    PHYS_ASSERT(cman->m_list_mesh_point != NULL, "m_list_mesh_point != NULL");
    PHYS_ASSERT(cman->m_list_sorted_mesh_point == NULL, "m_list_sorted_mesh_point == NULL");
    const int32_t count = cman->m_list_mesh_point_count;
    cm_point **sorted =
        static_cast<cm_point **>(cman->m_allocator->carve(static_cast<uint32_t>(sizeof(cm_point *) * count)));
    if (!sorted || !cman->m_list_mesh_point) {
        cman->m_list_mesh_point_count = 0;
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        sorted[i] = cman->m_list_mesh_point + i;
    // With this cleared, add_mesh_point ignores further vertices, which would otherwise land
    // behind the sorted list and break the contiguous array.
    cman->m_list_mesh_point = nullptr;
    cman->m_list_sorted_mesh_point = sorted;
    PHYS_ASSERT(count >= 2, "m_list_mesh_point_count >= 2");
    // Two points fix a line but no plane, so the normal is derived from the segment and both
    // points are kept without the distance filter.
    if (count == 2) {
        cm_feature_two_points(cman, sorted);
    } else if (count > 2) {
        cm_feature_plane_search(cman, sorted, count);
        cm_feature_project(cman, sorted, count);
    }
    PHYS_ASSERT(phys_dot(cman->m_feature_normal, cman->m_feature_normal) > 0.0f,
                "AbsSquared(m_feature_normal) > 0.0f");
}

// ---------------------------------------------------------------------------------------------
// Projection and hull

static float cm_cross2(float au, float av, float bu, float bv)
{
    return au * bv - av * bu;
}

// The turn from edge a->b to edge b->c is a left turn of more than a degree over long edges.
static bool cm_turn_ok(const cm_point *a, const cm_point *b, const cm_point *c)
{
    const float e1u = b->u() - a->u(), e1v = b->v() - a->v();
    const float e2u = c->u() - b->u(), e2v = c->v() - b->v();
    const float cross = cm_cross2(e1u, e1v, e2u, e2v);
    const float l1 = e1u * e1u + e1v * e1v, l2 = e2u * e2u + e2v * e2v;
    // The length tests come before the division and keep it away from zero. The quotient is the
    // squared sine of the turn: edges (1, 0) and (1, 0.01) give about 0.0001, too straight, so b
    // is dropped.
    return cross > 0.0f && l1 > CM_MIN_HULL_EDGE_SQ && l2 > CM_MIN_HULL_EDGE_SQ &&
           cross * cross / (l1 * l2) > CM_MIN_HULL_TURN_SQ;
}

// Monotone chain into `hull`; returns the hull's count (pushes minus the closing point).
static int32_t cm_convex_hull(cm_point **points, int32_t count, cm_point **hull, const contact_manifold_allocator &mem)
{
    cm_quicksort(points, count, [](const cm_point *a, const cm_point *b) {
        return a->u() < b->u() || (a->u() == b->u() && a->v() < b->v());
    });
    int32_t n = 0;
    auto push = [&](cm_point *p) {
        const bool ok = mem.fast_is_within_buffer_limits(hull + n, sizeof(cm_point *));
        PHYS_ASSERT_MSG(ok, "m_allocator->fast_is_within_buffer_limits(cp_mp,sizeof(contact_manifold_mesh_point*))",
                        CONTACT_MANIFOLD_OVERFLOW);
        if (ok)
            hull[n++] = p;
    };
    // Lower chain, from the smallest u to the largest. A middle point that fails the turn test is
    // popped before the next one goes in, which also thins out short edges and near-straight
    // corners.
    for (int32_t i = 0; i < count; ++i) {
        while (n >= 2 && !cm_turn_ok(hull[n - 2], hull[n - 1], points[i]))
            --n;
        push(points[i]);
    }
    // Keeps the upper chain from popping the end point of the lower one. Three collinear points
    // end as first, last, first, which counts as a hull of 2.
    const int32_t lower = n + 1;
    for (int32_t i = count - 2; i >= 0; --i) {
        while (n >= lower && !cm_turn_ok(hull[n - 2], hull[n - 1], points[i]))
            --n;
        push(points[i]);
    }
    return n > 1 ? n - 1 : n;
}

void contact_manifold_project(contact_manifold *cman, const contact_manifold_plane &plane)
{
    PHYS_ASSERT(cman->m_list_sorted_mesh_point != NULL, "m_list_sorted_mesh_point != NULL");
    PHYS_ASSERT(cman->m_list_contact_point == NULL, "m_list_contact_point == NULL");
    PHYS_ASSERT(cman->m_list_mesh_point_count > 1, "m_list_mesh_point_count > 1");
    const int32_t count = cman->m_list_mesh_point_count;
    contact_manifold_allocator *mem = cman->m_allocator;
    // The hull grows directly at the cursor without being carved, so nothing may be allocated
    // until the cursor is moved at the end.
    char *temp = mem->align(4);
    // One slot more than there are points, because the chain closes by pushing its first point
    // again.
    const uint32_t bytes = static_cast<uint32_t>(sizeof(cm_point *) * (count + 1));
    if (!temp || !cman->m_list_sorted_mesh_point || count < 2 || !mem->fast_is_within_buffer_limits(temp, bytes)) {
        PHYS_ASSERT_MSG(false, "m_allocator->fast_is_within_buffer_limits(m_list_contact_point,sizeof(contact_manifold_mesh_point*)*m_list_mesh_point_count)",
                        CONTACT_MANIFOLD_OVERFLOW);
        cman->m_list_contact_point_count = 0;
        return;
    }
    cm_point **sorted = cman->m_list_sorted_mesh_point;
    for (int32_t i = 0; i < count; ++i) {
        cm_point *p = sorted[i];
        const float u = phys_dot(p->m_pos, plane.m_u), v = phys_dot(p->m_pos, plane.m_v);
        // Overwrites the sort key and squared length with the coordinates that the hull reads
        // through u() and v(). The feature pass can no longer use these records.
        p->m_key = u;
        p->m_len_sq = v;
    }
    cman->m_list_contact_point = reinterpret_cast<cm_point **>(temp);
    int32_t n = cm_convex_hull(sorted, count, cman->m_list_contact_point, *mem);
    PHYS_ASSERT(n <= count, "m_list_contact_point_count <= m_list_mesh_point_count");
    cm_point **hull = cman->m_list_contact_point;
    if (n == 2) {
        const float du = hull[1]->u() - hull[0]->u(), dv = hull[1]->v() - hull[0]->v();
        // A segment shorter than 0.34 is reduced to a single point, which
        // contact_manifold_intersect does not accept; callers have to check the count first.
        if (du * du + dv * dv < CM_MIN_HULL_EDGE_SQ)
            n = 1;
    }
    PHYS_ASSERT(n > 0, "m_list_contact_point_count > 0");
    cman->m_list_contact_point_count = n;
    // Reserves just the final hull and gives back the closing slot and any points that were
    // popped.
    mem->m_buffer_cur = temp + sizeof(cm_point *) * n;
    PHYS_ASSERT(cman->m_list_contact_point == reinterpret_cast<cm_point **>(temp), "m_list_contact_point == temp");
}

// ---------------------------------------------------------------------------------------------
// Intersection

phys_vec3 phys_uv_to_point(const contact_manifold_plane &plane, float u, float v)
{
    // Has no offset term: the result lies in the plane through the world origin, so a height along
    // the plane's normal is not restored.
    return plane.m_u * u + plane.m_v * v;
}

float contact_polygon_perimeter(const contact_manifold &cman)
{
    float sum = 0.0f;
    const int32_t n = cman.m_list_contact_point_count;
    for (int32_t i = 0; i < n; ++i) {
        // The modulo closes the polygon, so a hull of two points counts its length twice. With no
        // points the loop does not run and nothing is divided by zero.
        const cm_point *a = cman.m_list_contact_point[i], *b = cman.m_list_contact_point[(i + 1) % n];
        const float du = b->u() - a->u(), dv = b->v() - a->v();
        sum += std::sqrt(du * du + dv * dv);
    }
    return sum;
}

// Cyrus-Beck clip of the segment side against the polygon side.
static void cm_clip_segment(const contact_manifold &seg, contact_manifold *poly, contact_manifold_plane *plane)
{
    // Cleared first, so the early returns below mean "no overlap".
    plane->m_list_isect_point = nullptr;
    plane->m_list_isect_point_count = 0;
    const cm_point *a = seg.m_list_contact_point[0], *b = seg.m_list_contact_point[1];
    const float du = b->u() - a->u(), dv = b->v() - a->v();
    float t_enter = 0.0f, t_exit = 1.0f;
    const int32_t n = poly->m_list_contact_point_count;
    for (int32_t i = 0; i < n; ++i) {
        const cm_point *q = poly->m_list_contact_point[(i + n - 1) % n], *r = poly->m_list_contact_point[i];
        // Outward normal of the counter-clockwise edge q->r. Segment (-1, 0.5)->(2, 0.5) against
        // the unit square: the left edge gives den = -3, num = -1 and entry at 1/3, the right edge
        // den = 3, num = 2 and exit at 2/3, so u runs from 0 to 1.
        const float nu = r->v() - q->v(), nv = q->u() - r->u();
        const float den = du * nu + dv * nv;
        const float num = (q->u() - a->u()) * nu + (q->v() - a->v()) * nv;
        if (std::fabs(den) < CM_PARALLEL) {
            // Parallel to the edge and outside it, so no part of the segment can be inside.
            if (num < 0.0f)
                return;
            continue;
        }
        const float t = num / den;
        if (den < 0.0f) {
            if (t > t_enter)
                t_enter = t;
        } else if (t < t_exit) {
            t_exit = t;
        }
        if (t_exit < t_enter)
            return;
    }
    PHYS_ASSERT(t_enter <= t_exit, "t_enter <= t_exit");
    PHYS_ASSERT(poly->m_list_contact_point_count >= 2, "cman->m_list_contact_point_count >= 2");
    // The clipped ends reuse the first two vertex records of the polygon, so its hull is used up
    // afterwards. Only u and v are written; m_pos keeps the old vertex position.
    cm_point **out = poly->m_list_contact_point;
    const float au = a->u(), av = a->v();
    out[0]->m_key = au + t_enter * du;
    out[0]->m_len_sq = av + t_enter * dv;
    out[1]->m_key = au + t_exit * du;
    out[1]->m_len_sq = av + t_exit * dv;
    plane->m_list_isect_point = out;
    plane->m_list_isect_point_count = 2;
}

// Twice the signed area of (a, b, c): positive when c lies left of a->b.
static float cm_area2(const cm_point *a, const cm_point *b, const cm_point *c)
{
    return cm_cross2(b->u() - a->u(), b->v() - a->v(), c->u() - a->u(), c->v() - a->v());
}

// A vertex exactly on the line of the other polygon's edge q->r moves 0.034 left of it (inside),
// in (u, v) and in position, so that the chase never meets a collinear case.
static void cm_displace_collinear(cm_point *p, const cm_point *q, const cm_point *r, const contact_manifold_plane &plane)
{
    const float eu = r->u() - q->u(), ev = r->v() - q->v();
    const float nu = -ev, nv = eu;
    const float len = std::sqrt(nu * nu + nv * nv);
    PHYS_ASSERT(len > 0.0001f, "nvdisplace > 0.0001f");
    if (!(len > 0.0001f))
        return;
    // Scaled to a fixed length whatever the edge's size. For the edge (0, 0)->(2, 0) and p = (1,
    // 0) the shift is (0, 0.034), and the doubled area goes from 0 to 0.068. The input vertex
    // stays moved after the chase.
    const float su = nu / len * CM_COLLINEAR_DISPLACEMENT, sv = nv / len * CM_COLLINEAR_DISPLACEMENT;
    p->m_key += su;
    p->m_len_sq += sv;
    p->m_pos = p->m_pos + phys_uv_to_point(plane, su, sv);
}

enum cm_inside { CM_INSIDE_UNKNOWN, CM_INSIDE_P, CM_INSIDE_Q };

// The output of the chase: input vertex records and crossing points, counter-clockwise.
struct cm_chase_output {
    cm_point **m_list;
    int32_t m_count;
    int32_t m_capacity;
    bool m_repeated;
    int32_t m_crossings;
    bool m_last_is_crossing;

    void emit(cm_point *p, bool crossing)
    {
        // A point emitted twice is still appended; the flag only leads to a warning at the end.
        for (int32_t i = 0; i < m_count; ++i) {
            if (m_list[i] == p)
                m_repeated = true;
        }
        if (m_count < m_capacity)
            m_list[m_count++] = p;
        m_crossings += crossing ? 1 : 0;
        m_last_is_crossing = crossing;
    }
    // The whole of a polygon in place of the chase's result.
    void take(cm_point **poly, int32_t count)
    {
        // Copies pointers, not records, and leaves m_crossings as it is. With a count of 0 poly is
        // not read and may be null.
        m_count = count < m_capacity ? count : m_capacity;
        for (int32_t i = 0; i < m_count; ++i)
            m_list[i] = poly[i];
    }
};

static cm_point *cm_crossing(const cm_point *a0, const cm_point *a1, float s0, float s1,
                             const contact_manifold_plane &plane, contact_manifold_allocator *mem)
{
    cm_point *x = static_cast<cm_point *>(mem->carve(sizeof(cm_point), PHYS_ALIGNOF(cm_point)));
    if (!x)
        return nullptr;
    // s0 and s1 are signed areas on different sides of the other edge, so the divisor is not zero:
    // s0 = -1 and s1 = 3 give t = 0.25. The caller has to check the sides first.
    const float t = s0 / (s0 - s1);
    x->m_key = a0->u() + t * (a1->u() - a0->u());
    x->m_len_sq = a0->v() + t * (a1->v() - a0->v());
    x->m_pos = phys_uv_to_point(plane, x->m_key, x->m_len_sq);
    return x;
}

// True when p lies strictly inside the counter-clockwise polygon.
static bool cm_inside_polygon(const cm_point *p, cm_point **poly, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        // Strict, so a point on an edge counts as outside.
        if (!(cm_area2(poly[i], poly[(i + 1) % n], p) > 0.0f))
            return false;
    }
    return true;
}

// The edge chase of O'Rourke, Chien, Olson and Naddor over the two counter-clockwise polygons:
// the edges advance in turn, crossings are emitted where the inside changes hands, and the
// vertices of the polygon that is inside between crossings follow.
static void cm_intersect_polygons(contact_manifold *cman1, contact_manifold *cman2, contact_manifold_plane *plane,
                                  contact_manifold_allocator *mem)
{
    cm_point **P = cman1->m_list_contact_point, **Q = cman2->m_list_contact_point;
    const int32_t n = cman1->m_list_contact_point_count, m = cman2->m_list_contact_point_count;
    cm_chase_output out{nullptr, 0, 3 * (n + m), false, 0, false};
    out.m_list = static_cast<cm_point **>(mem->carve(static_cast<uint32_t>(sizeof(cm_point *) * out.m_capacity)));
    if (!out.m_list)
        return;
    int32_t a = 0, b = 0, aa = 0, ba = 0;
    cm_inside inside = CM_INSIDE_UNKNOWN;
    bool crossed = false;
    // a and b are the heads of the current edges, a1 and b1 their tails. The loop ends once both
    // polygons have gone round, and the limit of two rounds for either one stops a chase that does
    // not settle.
    do {
        const int32_t a1 = (a + n - 1) % n, b1 = (b + m - 1) % m;
        float a_hb = cm_area2(Q[b1], Q[b], P[a]);
        if (a_hb == 0.0f) {
            cm_displace_collinear(P[a], Q[b1], Q[b], *plane);
            a_hb = cm_area2(Q[b1], Q[b], P[a]);
        }
        float b_ha = cm_area2(P[a1], P[a], Q[b]);
        if (b_ha == 0.0f) {
            cm_displace_collinear(Q[b], P[a1], P[a], *plane);
            b_ha = cm_area2(P[a1], P[a], Q[b]);
        }
        const float cross = cm_cross2(P[a]->u() - P[a1]->u(), P[a]->v() - P[a1]->v(), Q[b]->u() - Q[b1]->u(),
                                      Q[b]->v() - Q[b1]->v());
        const float a1_hb = cm_area2(Q[b1], Q[b], P[a1]), b1_ha = cm_area2(P[a1], P[a], Q[b1]);
        // Both edges must have their ends on different sides of the other's line; one alone would
        // only show that a line is crossed, not the edge.
        if ((a1_hb > 0.0f) != (a_hb > 0.0f) && (b1_ha > 0.0f) != (b_ha > 0.0f)) {
            cm_point *x = cm_crossing(P[a1], P[a], a1_hb, a_hb, *plane, mem);
            if (!x)
                return;
            if (!crossed) {
                crossed = true;
                // Counting restarts at the first crossing, so that a full round follows it and the
                // output can close.
                aa = ba = 0;
            }
            out.emit(x, true);
            // The polygon whose edge head lies left of the other edge is the inner one from here
            // on, and its vertices are emitted as it advances.
            inside = a_hb > 0.0f ? CM_INSIDE_P : b_ha > 0.0f ? CM_INSIDE_Q : inside;
        }
        if (cross == 0.0f && a_hb < 0.0f && b_ha < 0.0f)
            break; // parallel edges facing apart: the polygons are disjoint
        // Advances the edge that points towards the other one's line. For P's edge (0, 0)->(1, 0)
        // and Q's edge (2, -1)->(2, 1), cross = 2 and b_ha = 1, so P moves on.
        const bool advance_a = cross >= 0.0f ? b_ha > 0.0f : !(a_hb > 0.0f);
        if (advance_a) {
            if (inside == CM_INSIDE_P)
                out.emit(P[a], false);
            ++aa;
            a = (a + 1) % n;
        } else {
            if (inside == CM_INSIDE_Q)
                out.emit(Q[b], false);
            ++ba;
            b = (b + 1) % m;
        }
    } while ((aa < n || ba < m) && aa < 2 * n && ba < 2 * m);

    if (!crossed) {
        // No crossing: the polygon that lies inside the other, or nothing.
        cm_point **inner = cm_inside_polygon(P[0], Q, m) ? P : cm_inside_polygon(Q[0], P, n) ? Q : nullptr;
        out.take(inner, inner == P ? n : inner == Q ? m : 0);
    } else if (out.m_count > 1) {
        // The chase may come back to its first crossing.
        const cm_point *first = out.m_list[0], *last = out.m_list[out.m_count - 1];
        // The closing point would repeat the first one. If it was a crossing it has been counted
        // twice, and without the correction the parity test below would take a good result for a
        // failed one.
        if (std::fabs(first->u() - last->u()) < 1e-6f && std::fabs(first->v() - last->v()) < 1e-6f) {
            --out.m_count;
            out.m_crossings -= out.m_last_is_crossing ? 1 : 0;
        }
    }
    if (out.m_crossings % 2 != 0) {
        // The inside changed hands an odd number of times: no polygon can be trusted from the
        // chase, so the smaller side stands for the contact.
        zkWarning("contact manifold intersect poly poly failed.\n");
        const bool p_smaller = contact_polygon_perimeter(*cman1) <= contact_polygon_perimeter(*cman2);
        out.take(p_smaller ? P : Q, p_smaller ? n : m);
    }
    if (out.m_repeated)
        zkWarning("contact manifold failure.");
    // The list mixes vertex records of both manifolds with newly carved crossings, so it depends
    // on their buffers staying alive. The count can be 0 while the list is not null.
    plane->m_list_isect_point = out.m_list;
    plane->m_list_isect_point_count = out.m_count;
}

// Both manifolds must have been projected with the axes of this plane, since their u and v are
// compared directly. At least one has to be a true polygon, as two segments have no case here. The
// vertex records of the inputs may be changed.
void contact_manifold_intersect(contact_manifold *cman1, contact_manifold *cman2, contact_manifold_plane *plane,
                                contact_manifold_allocator *allocator)
{
    PHYS_ASSERT(cman1->get_poly_vert_count() >= 2 && cman2->get_poly_vert_count() >= 2,
                "cman1.get_poly_vert_count() >= 2 && cman2.get_poly_vert_count() >= 2");
    PHYS_ASSERT(cman1->get_poly_vert_count() > 2 || cman2->get_poly_vert_count() > 2,
                "cman1.get_poly_vert_count() > 2 || cman2.get_poly_vert_count() > 2");
    plane->m_list_isect_point = nullptr;
    plane->m_list_isect_point_count = 0;
    if (cman1->get_poly_vert_count() == 2)
        cm_clip_segment(*cman1, cman2, plane);
    else if (cman2->get_poly_vert_count() == 2)
        cm_clip_segment(*cman2, cman1, plane);
    else
        cm_intersect_polygons(cman1, cman2, plane, allocator);
}
