/*
 * Finds the distance, contact normal and closest points between two convex shapes, or whether they
 * come within a threshold, by running GJK on their Minkowski difference A - B. compute puts B and
 * the motion into A's frame, and solve then runs either plain_iteration at one position or
 * sweep_iteration along the motion. Both loops add one support vertex to a set of up to four
 * slots, reduce the set with sub_simplex and take m_v as its point nearest the origin. When the
 * shapes overlap and more than a yes or no is wanted, push_out shifts them apart and solves again.
 * Slot arrays, bit masks over the slots and m_offset are shared by these methods, so m_w must be
 * rebuilt whenever m_offset changes. An optional cache record carries a direction and a simplex
 * from one query to the next.
 */
#include "zk/physics/include/collision/phys_gjk.h"

#include <cmath>
#include <cstring>

#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/zk_system.h"

#define GJK_MIN_DIR_SQ 9.999999e-09f
#define GJK_EPSILON 0.001f
#define GJK_MAX_ITERATIONS 30
#define GJK_MAX_ADVANCES 5
#define GJK_PUSH_OUT_DISTANCE 17.0f
// Must stay the square of GJK_PUSH_OUT_DISTANCE (17 * 17 = 289), because push_out places shapes
// with one and tests the result with the other.
#define GJK_PUSH_OUT_DISTANCE_SQ 289.0f
#define GJK_MAX_PUSH_OUT_PASSES 10
// Compared with a squared length, so it corresponds to a distance of about 0.034.
#define GJK_TOUCH_TOLERANCE_SQ 0.0011560001f
#define GJK_MIN_SWEEP_MARGIN 0.051f
// Negative so that a real bound, which is a square, replaces it, and so that tests for a bound
// above 0 fail until a separating plane has been found at the current offset.
#define GJK_BEST_RESET (-34.0f)
#define GJK_LAMBDA_PROBLEM "m_continuous_collision_lambda problem\n"

static phys_limited_warning s_degenerate_initial_dir(0, 128, true);

static const phys_vec3 k_gjk_x_axis(1.0f, 0.0f, 0.0f);

static bool phys_gjk_is_number(const phys_vec3 &v)
{
    // NaN compares unequal to itself, so one NaN component makes this false. Infinities pass.
    return v.x == v.x && v.y == v.y && v.z == v.z;
}

static int32_t phys_gjk_bit_count(int32_t set)
{
    return ((set >> 0) & 1) + ((set >> 1) & 1) + ((set >> 2) & 1) + ((set >> 3) & 1);
}

// Copies the ids of the slots in mask to the front of dest in slot order. Mask 1011 in binary
// takes slots 0, 1 and 3 into dest[0], dest[1] and dest[2]. The count is not returned, so the
// caller has to keep it.
void phys_gjk_geom::pack_infos(const phys_gjk_vertex_id *infos, int32_t mask, const phys_vec3 &,
                               phys_gjk_vertex_id *dest) const
{
    int32_t out = 0;
    for (int32_t i = 0; i < 4; ++i) {
        if (mask & (1 << i))
            dest[out++] = infos[i];
    }
}

// ---------------------------------------------------------------------------------------------
// Cache record

void phys_gjk::cache_invalidate()
{
    gjk_ci *ci = m_query->m_cache;
    if (!ci)
        return;
    // The record is still marked as touched, but with both valid bits cleared the next query
    // starts from the shape centres with an empty set.
    ci->m_flags |= gjk_ci::FLAG_TOUCHED;
    ci->m_flags &= ~(gjk_ci::FLAG_DIR_VALID | gjk_ci::FLAG_SIMPLEX_VALID);
}

void phys_gjk::cache_store_dir(const phys_vec3 &v)
{
    gjk_ci *ci = m_query->m_cache;
    if (!ci)
        return;
    // m_v is in A's frame. The transpose turns it back to the frame of the query transforms, so
    // the direction still holds after A rotates, and initial_dir applies the opposite turn.
    ci->m_dir = phys_mat33_transpose_apply(m_query->m_xform_a->m_axes, v);
    ci->m_flags |= gjk_ci::FLAG_TOUCHED | gjk_ci::FLAG_DIR_VALID;
    // A simplex left from an earlier query does not belong to this direction. With the bit cleared
    // the next query starts from the direction alone.
    ci->m_flags &= ~gjk_ci::FLAG_SIMPLEX_VALID;
}

// Needs m_normal and a reduced m_w_set of one to three vertices, because simplex_start accepts
// only those sizes when it reads the record back.
void phys_gjk::cache_store_result()
{
    gjk_ci *ci = m_query->m_cache;
    if (!ci)
        return;
    ci->m_dir = phys_mat33_transpose_apply(m_query->m_xform_a->m_axes, m_normal);
    ci->m_flags |= gjk_ci::FLAG_TOUCHED | gjk_ci::FLAG_DIR_VALID;
    // The directions match support_pair: A is searched against the normal, and B along it after a
    // turn into B's own frame.
    m_query->m_geom_a->pack_infos(m_a_infos, m_w_set, -m_normal, ci->m_simplex_a);
    m_query->m_geom_b->pack_infos(m_b_infos, m_w_set, phys_mat33_apply(m_rel.m_axes, m_normal), ci->m_simplex_b);
    ci->m_simplex_size = phys_gjk_bit_count(m_w_set);
    ci->m_flags |= gjk_ci::FLAG_SIMPLEX_VALID;
}

// ---------------------------------------------------------------------------------------------
// Simplex

// The sub-simplex tests run in double: the Minkowski points of long geometry (a brush thousands
// of units across) are large, and their products cancel in float.
struct phys_gjk_dvec {
    double x, y, z;
};

static phys_gjk_dvec phys_gjk_dsub(const phys_vec3 &a, const phys_vec3 &b)
{
    return {static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y, static_cast<double>(a.z) - b.z};
}

static phys_gjk_dvec phys_gjk_dneg(const phys_vec3 &a)
{
    return {-static_cast<double>(a.x), -static_cast<double>(a.y), -static_cast<double>(a.z)};
}

static double phys_gjk_ddot(const phys_gjk_dvec &a, const phys_gjk_dvec &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

static phys_gjk_dvec phys_gjk_dcross(const phys_gjk_dvec &a, const phys_gjk_dvec &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Projects the origin on the point, line or plane through the set without clamping to its edges.
// That is correct only for a set that sub_simplex has chosen, where the projection falls inside.
// For (-1,2,0) and (3,2,0), e is (4,0,0) and the factor is -4/16, which gives (0,2,0).
phys_vec3 phys_gjk::closest_point_of_set(int32_t w_set) const
{
    PHYS_ASSERT(w_set > 0 && w_set < 15, "w_set > 0 && w_set < 15");
    phys_vec3 w[3];
    int32_t n = 0;
    for (int32_t i = 0; i < 4 && n < 3; ++i) {
        if (w_set & (1 << i))
            w[n++] = m_w[i];
    }
    if (n == 1)
        return w[0];
    if (n == 2) {
        const phys_vec3 e = w[1] - w[0];
        const float ne1_sq = phys_dot(e, e);
        PHYS_ASSERT(ne1_sq > 0.0f, "ne1_sq > 0.0f");
        if (!(ne1_sq > 0.0f))
            return w[0];
        return w[0] - e * (phys_dot(w[0], e) / ne1_sq);
    }
    const phys_gjk_dvec m = phys_gjk_dcross(phys_gjk_dsub(w[1], w[0]), phys_gjk_dsub(w[2], w[0]));
    const double nm_sq = phys_gjk_ddot(m, m);
    // nm_sq is the squared length of the normal, near zero for a sliver. Dividing by it would
    // magnify rounding, so such triangles use the line of their longest side. sub_simplex accepts
    // triangles with this same quantity down to 0.00001, so slivers do arrive here.
    if (nm_sq > 0.010000001) {
        const double k = phys_gjk_ddot(m, phys_gjk_dvec{w[0].x, w[0].y, w[0].z}) / nm_sq;
        return phys_vec3(static_cast<float>(m.x * k), static_cast<float>(m.y * k), static_cast<float>(m.z * k));
    }
    const phys_vec3 sides[3] = {w[1] - w[0], w[2] - w[1], w[0] - w[2]};
    const phys_vec3 *firsts[3] = {&w[0], &w[1], &w[2]};
    int32_t longest = 0;
    for (int32_t i = 1; i < 3; ++i) {
        if (phys_dot(sides[i], sides[i]) > phys_dot(sides[longest], sides[longest]))
            longest = i;
    }
    const phys_vec3 &e = sides[longest];
    const float ne_sq = phys_dot(e, e);
    if (!(ne_sq > 0.0f))
        return *firsts[longest];
    return *firsts[longest] - e * (phys_dot(*firsts[longest], e) / ne_sq);
}

// The best candidate of a sub-simplex search and its weights.
struct phys_gjk_candidate {
    int32_t m_mask;
    float m_dist_sq;
    float m_weights[4];

    void offer(float dist_sq, int32_t mask, const float *weights)
    {
        // Ties keep the earlier candidate, which favours smaller sets because vertices and edges
        // are offered before triangles. Written as a negation so that a NaN distance is rejected
        // too.
        if (!(dist_sq < m_dist_sq))
            return;
        m_dist_sq = dist_sq;
        m_mask = mask;
        std::memcpy(m_weights, weights, sizeof(m_weights));
    }
};

static float phys_gjk_dist_sq_at(const phys_vec3 *w, const float *weights)
{
    double p[3] = {0.0, 0.0, 0.0};
    for (int32_t i = 0; i < 4; ++i) {
        if (weights[i] == 0.0f)
            continue; // a slot outside the sub-simplex may hold anything
        p[0] += static_cast<double>(weights[i]) * w[i].x;
        p[1] += static_cast<double>(weights[i]) * w[i].y;
        p[2] += static_cast<double>(weights[i]) * w[i].z;
    }
    return static_cast<float>(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

// Offers edge a-i only if the origin projects strictly between its ends, since the ends are
// candidates of their own. For (-1,2,0) and (3,2,0), t is 4/16 = 0.25, the weights are 0.75 and
// 0.25, and the squared distance is 4.
static void phys_gjk_offer_edge(phys_gjk_candidate *best, const phys_vec3 *w, int32_t a, int32_t i)
{
    const phys_gjk_dvec d = phys_gjk_dsub(w[i], w[a]);
    const double dd = phys_gjk_ddot(d, d);
    if (!(dd > 9.9999994e-11))
        return;
    const double t = phys_gjk_ddot(phys_gjk_dneg(w[a]), d) / dd;
    if (!(t > 0.0 && t < 1.0))
        return;
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    weights[a] = static_cast<float>(1.0 - t);
    weights[i] = static_cast<float>(t);
    best->offer(phys_gjk_dist_sq_at(w, weights), (1 << a) | (1 << i), weights);
}

// Minimises |w[n] + s*di + t*dj| by solving its two normal equations with Cramer's rule. The
// triangle is offered only if all three weights are positive, so a projection on or outside an
// edge is left to the edge and vertex candidates.
static void phys_gjk_offer_triangle(phys_gjk_candidate *best, const phys_vec3 *w, int32_t n, int32_t i, int32_t j)
{
    const phys_gjk_dvec di = phys_gjk_dsub(w[i], w[n]);
    const phys_gjk_dvec dj = phys_gjk_dsub(w[j], w[n]);
    const double ii = phys_gjk_ddot(di, di), jj = phys_gjk_ddot(dj, dj), ij = phys_gjk_ddot(di, dj);
    const double det = ii * jj - ij * ij;
    // det is the squared length of the cross product of di and dj, so this drops triangles that
    // have collapsed to a line or a point.
    if (!(det > 0.00001))
        return;
    const phys_gjk_dvec wn = {w[n].x, w[n].y, w[n].z};
    const double ni = phys_gjk_ddot(wn, di), nj = phys_gjk_ddot(wn, dj);
    const double s = (-ni * jj + nj * ij) / det;
    const double t = (-nj * ii + ni * ij) / det;
    if (!(s > 0.0 && t > 0.0 && 1.0 - s - t > 0.0))
        return;
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    weights[i] = static_cast<float>(s);
    weights[j] = static_cast<float>(t);
    weights[n] = static_cast<float>(1.0 - s - t);
    best->offer(phys_gjk_dist_sq_at(w, weights), (1 << i) | (1 << j) | (1 << n), weights);
}

// True when the origin lies in the tetrahedron (a coordinate of exactly 0 counts as inside).
static bool phys_gjk_origin_in_tetra(const phys_vec3 *w, int32_t n, const int32_t *others)
{
    const phys_gjk_dvec d1 = phys_gjk_dsub(w[others[0]], w[n]), d2 = phys_gjk_dsub(w[others[1]], w[n]),
                        d3 = phys_gjk_dsub(w[others[2]], w[n]);
    const double det = phys_gjk_ddot(d1, phys_gjk_dcross(d2, d3));
    // A flat tetrahedron has no usable interior. Reporting false lets the search go on with its
    // faces.
    if (!(std::fabs(det) > 0.00001))
        return false;
    // Writes the origin as w[n] + a*d1 + b*d2 + c*d3. It is inside when a, b, c and the remaining
    // weight of w[n] are all non-negative.
    const phys_gjk_dvec p = phys_gjk_dneg(w[n]);
    const double a = phys_gjk_ddot(p, phys_gjk_dcross(d2, d3)) / det;
    const double b = phys_gjk_ddot(d1, phys_gjk_dcross(p, d3)) / det;
    const double c = phys_gjk_ddot(d1, phys_gjk_dcross(d2, p)) / det;
    return a >= 0.0 && b >= 0.0 && c >= 0.0 && 1.0 - a - b - c >= 0.0;
}

// Picks the subset of set nearest the origin, stores its weights under its own mask and returns
// the mask. In a normal step only subsets holding the new vertex n are tried. With restart the set
// has no newest vertex, so subsets without n are tried as well. A return of 15 means the origin is
// enclosed, and no weights are written for it.
int32_t phys_gjk::sub_simplex(int32_t n, int32_t set, bool restart)
{
    phys_gjk_candidate best{1 << n, phys_dot(m_w[n], m_w[n]), {0.0f, 0.0f, 0.0f, 0.0f}};
    best.m_weights[n] = 1.0f;
    int32_t others[3];
    int32_t count = 0;
    for (int32_t i = 0; i < 4; ++i) {
        if (i != n && (set & (1 << i)))
            others[count++] = i;
    }
    for (int32_t k = 0; k < count; ++k) {
        phys_gjk_offer_edge(&best, m_w, n, others[k]);
        if (restart) {
            float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            weights[others[k]] = 1.0f;
            best.offer(phys_dot(m_w[others[k]], m_w[others[k]]), 1 << others[k], weights);
        }
    }
    if (restart && count == 2)
        phys_gjk_offer_edge(&best, m_w, others[0], others[1]);
    for (int32_t a = 0; a < count; ++a) {
        for (int32_t b = a + 1; b < count; ++b)
            phys_gjk_offer_triangle(&best, m_w, n, others[a], others[b]);
    }
    // A positive lower bound already proves that the origin is outside the difference, so a
    // tetrahedron that seems to enclose it then is a rounding effect and is ignored.
    if (count == 3 && m_best_lower_bound <= 0.0f && phys_gjk_origin_in_tetra(m_w, n, others))
        return 15;
    std::memcpy(m_weights[best.m_mask], best.m_weights, sizeof(best.m_weights));
    return best.m_mask;
}

// Applies the weights found for m_w_set to the vertices of each shape. The vertices do not include
// m_offset, so after push_out the points lie on the shapes where they really are. Must not run
// with set 15, which has no weights.
void phys_gjk::closest_points_on_shapes()
{
    phys_vec3 a(0.0f, 0.0f, 0.0f), b(0.0f, 0.0f, 0.0f);
    float lambda_sum = 0.0f;
    for (int32_t i = 0; i < 4; ++i) {
        if (!(m_w_set & (1 << i)))
            continue;
        const float lambda = m_weights[m_w_set][i];
        a = a + m_a_verts[i] * lambda;
        b = b + m_b_verts[i] * lambda;
        lambda_sum += lambda;
    }
    PHYS_ASSERT(lambda_sum >= 0.0f, "lambda_sum >= 0.0f");
    // The weights were rounded from double to float, so their sum can miss 1 slightly. Dividing by
    // it keeps that error out of the points.
    if (lambda_sum > 0.0f) {
        a = a * (1.0f / lambda_sum);
        b = b * (1.0f / lambda_sum);
    }
    m_closest_a = a;
    m_closest_b = b;
}

// Fills one slot with the vertex pair of A - B that lies furthest against v. B is searched in its
// own frame and its vertex brought back to A's. m_offset has to be set first, since it is built
// into m_w.
void phys_gjk::support_pair(int32_t slot, const phys_vec3 &v)
{
    m_query->m_geom_a->support(-v, &m_a_verts[slot], &m_a_infos[slot]);
    phys_vec3 b_local;
    m_query->m_geom_b->support(phys_mat33_apply(m_rel.m_axes, v), &b_local, &m_b_infos[slot]);
    m_b_verts[slot] = phys_xform_point(m_rel, b_local);
    PHYS_ASSERT_MSG(phys_gjk_is_number(m_a_verts[slot]) && phys_gjk_is_number(m_b_verts[slot]),
                    "m_a_verts[slot] == m_a_verts[slot] && m_b_verts[slot] == m_b_verts[slot]", "invalid vector");
    m_w[slot] = m_a_verts[slot] - m_b_verts[slot] - m_offset;
}

int32_t phys_gjk::free_slot() const
{
    for (int32_t i = 0; i < 3; ++i) {
        if (!(m_w_set & (1 << i)))
            return i;
    }
    // Slots 0 to 2 are taken, so 3 is the free one. The loops return as soon as a set reaches 15,
    // so a full set does not get here.
    return 3;
}

// The new vertex, just written into its slot, is not compared with itself: the slot may have held
// a vertex of the last set that the last reduction dropped.
bool phys_gjk::near_last_set(const phys_vec3 &w, int32_t slot) const
{
    for (int32_t i = 0; i < 4; ++i) {
        if (i == slot || !(m_last_w_set & (1 << i)))
            continue;
        const phys_vec3 d = w - m_w[i];
        // A squared length, so vertices within about 0.001 count as the same. A repeated support
        // vertex means the search can get no closer.
        if (phys_dot(d, d) < 1.0000001e-6f)
            return true;
    }
    return false;
}

// Raises the best lower bound; true when it proves separation beyond the threshold.
bool phys_gjk::lower_bound_separates(float vw, float q)
{
    // vw / |v| is the distance from the origin to the support plane, so this is its square. With v
    // = (0,2,0) and w.y = 1.5, vw is 3, q is 4 and the bound is 2.25. Squaring drops the sign, so
    // callers check that vw and q are positive first.
    const float bound = vw * vw / q;
    if (bound > m_best_lower_bound) {
        m_best_lower_bound = bound;
        if ((m_flags & FLAG_EARLY_OUT_ON_SEPARATION) && m_best_lower_bound > m_gjk_sep_thresh * m_gjk_sep_thresh)
            return true;
    }
    return false;
}

// Begins a run from the cached simplex, or from the current set when cont is true, and otherwise
// from a bare direction. m_iteration is left at 0 for a bare direction and at 1 for a set. The
// loops rely on this, because the length of m_v is a distance only when it comes from a set.
void phys_gjk::simplex_start(const phys_vec3 &fallback, bool cont)
{
    int32_t n = 0;
    gjk_ci *ci = m_query->m_cache;
    if (!cont) {
        if (ci && (ci->m_flags & gjk_ci::FLAG_SIMPLEX_VALID)) {
            n = ci->m_simplex_size;
            PHYS_ASSERT(n >= 1 && n <= 3, "count >= 1 && count <= 3");
            if (n < 1 || n > 3) {
                n = 0;
            } else {
                // The cache holds vertex ids, not positions, so the points are computed again and
                // B's are placed with the current relative transform.
                m_query->m_geom_a->recompute_verts(ci->m_simplex_a, n, m_a_verts, m_a_infos);
                phys_vec3 b_local[3];
                m_query->m_geom_b->recompute_verts(ci->m_simplex_b, n, b_local, m_b_infos);
                for (int32_t i = 0; i < n; ++i)
                    m_b_verts[i] = phys_xform_point(m_rel, b_local[i]);
            }
        }
    } else {
        for (int32_t i = 0; i < 4; ++i) {
            if (!(m_w_set & (1 << i)))
                continue;
            // Packs the used slots down to 0..n-1. n cannot pass i, so no vertex is overwritten
            // before it has been read.
            m_a_verts[n] = m_a_verts[i];
            m_b_verts[n] = m_b_verts[i];
            m_a_infos[n] = m_a_infos[i];
            m_b_infos[n] = m_b_infos[i];
            ++n;
        }
    }
    if (n == 0) {
        m_v = fallback;
        m_w_set = 0;
        m_last_w_set = 0;
        m_iteration = 0;
        return;
    }
    // Rebuilt from the stored vertices because m_offset may have changed since they were found.
    for (int32_t i = 0; i < n; ++i)
        m_w[i] = m_a_verts[i] - m_b_verts[i] - m_offset;
    m_w_set = sub_simplex(0, (1 << n) - 1, true);
    if (m_w_set == 15)
        m_w_set = (1 << n) - 1;
    m_v = closest_point_of_set(m_w_set);
    m_last_w_set = m_w_set;
    m_iteration = 1;
}

// ---------------------------------------------------------------------------------------------
// Iterations

phys_vec3 phys_gjk::initial_dir(const phys_gjk_query &query) const
{
    const gjk_ci *ci = query.m_cache;
    if (ci && (ci->m_flags & gjk_ci::FLAG_DIR_VALID))
        return phys_mat33_apply(query.m_xform_a->m_axes, ci->m_dir);
    // Vector from B's centre to A's in A's frame, the same sense as m_v. Needs m_rel. Coinciding
    // centres give no direction, so the x axis stands in.
    const phys_vec3 d = query.m_geom_a->local_centre() - phys_xform_point(m_rel, query.m_geom_b->local_centre());
    const bool usable = phys_dot(d, d) >= GJK_MIN_DIR_SQ;
    PHYS_LIMITED_WARNING(s_degenerate_initial_dir, __FILE__, usable, "AbsSquared(support_dir) >= GJK_MIN_DIR_SQ",
                         "degenerate gjk initial support dir.");
    return usable ? d : k_gjk_x_axis;
}

phys_gjk_result phys_gjk::plain_iteration(const phys_vec3 &start, bool cont)
{
    m_best_lower_bound = GJK_BEST_RESET;
    simplex_start(start, cont);
    for (;;) {
        const float q = phys_dot(m_v, m_v);
        m_v_sq = q;
        // Skipped at iteration 0, where m_v is only a search direction and its length says nothing
        // about distance.
        if (m_iteration > 0 && q < m_gjk_pen_thresh_sq)
            return GJK_PENETRATING;
        const int32_t slot = free_slot();
        support_pair(slot, m_v);
        const phys_vec3 &w = m_w[slot];
        const float vw = phys_dot(m_v, w);
        if (vw > 0.0f && q > 0.0f && lower_bound_separates(vw, q))
            return GJK_SEPARATED;
        // Stops when the distance is within 0.1 percent of the proven lower bound, or when the
        // support vertex repeats. At |v| = 10, q is 100 and the scaled value 99.8001, so a bound
        // distance above 9.99 is enough.
        if (m_iteration > 0 && m_best_lower_bound > 0.0f &&
            (phys_sqr(1.0f - GJK_EPSILON) * q < m_best_lower_bound || near_last_set(w, slot)))
            return GJK_VALID;
        // Recorded before the reduction, so near_last_set also compares with vertices that the
        // reduction drops.
        m_last_w_set = m_w_set | (1 << slot);
        m_w_set = sub_simplex(slot, m_last_w_set, false);
        if (m_w_set == 15)
            return GJK_PENETRATING;
        m_v = closest_point_of_set(m_w_set);
        // At the limit the current set is still a usable estimate, so it is returned as valid.
        if (++m_iteration >= GJK_MAX_ITERATIONS)
            return GJK_VALID;
    }
}

// Conservative advancement: while a support plane shows room beyond the margin, lambda moves
// forward to where that room is used up, and GJK continues from the same vertices. When advancing
// ends, the loop finishes as a distance query at the lambda it reached.
phys_gjk_result phys_gjk::sweep_iteration(const phys_vec3 &start)
{
    const bool intersection_only = (m_flags & FLAG_INTERSECTION_ONLY) != 0;
    float lambda = m_query->m_start_time;
    m_continuous_collision_lambda = lambda;
    // w subtracts m_offset, so a negative multiple of the motion moves A forward along it.
    m_offset = m_motion * -lambda;
    m_best_lower_bound = GJK_BEST_RESET;
    simplex_start(start, false);
    // Being apart at one lambda does not rule out a later hit, so the early out on separation
    // stays off until the code below turns it on.
    m_flags &= ~(FLAG_EARLY_OUT_ON_SEPARATION | FLAG_ADVANCEMENT_FINISHED | FLAG_SEPARATING_AXIS_SEEN);
    const gjk_ci *ci = m_query->m_cache;
    if (ci && (ci->m_flags & gjk_ci::FLAG_DIR_VALID))
        m_flags |= FLAG_SWEEP_EARLY_OUT_ALLOWED;
    else
        m_flags &= ~FLAG_SWEEP_EARLY_OUT_ALLOWED;
    m_advance_count = 0;
    const float margin = m_margin_sum > GJK_MIN_SWEEP_MARGIN ? m_margin_sum : GJK_MIN_SWEEP_MARGIN;
    PHYS_ASSERT(margin < m_gjk_sep_thresh, "support_dir_moveback < m_gjk_sep_thresh");
    const float end = m_query->m_end_time;
    for (;;) {
        const float q = phys_dot(m_v, m_v);
        m_v_sq = q;
        if (m_iteration > 0) {
            if ((m_flags & FLAG_SWEEP_EARLY_OUT_ALLOWED) && q < m_gjk_sep_thresh * m_gjk_sep_thresh)
                m_flags |= FLAG_EARLY_OUT_ON_SEPARATION;
            if (q < m_gjk_pen_thresh_sq) {
                if (lambda != 0.0f && !intersection_only)
                    zkPrint(GJK_LAMBDA_PROBLEM);
                return GJK_PENETRATING;
            }
        }
        const int32_t slot = free_slot();
        support_pair(slot, m_v);
        const phys_vec3 w = m_w[slot];
        const float vw = phys_dot(m_v, w);
        if (vw > 0.0f && q > 0.0f) {
            m_flags |= FLAG_SEPARATING_AXIS_SEEN;
            if (lower_bound_separates(vw, q))
                return GJK_SEPARATED;
        }
        const bool converged = m_iteration > 0 && m_best_lower_bound > 0.0f &&
                               (phys_sqr(1.0f - GJK_EPSILON) * q < m_best_lower_bound || near_last_set(w, slot));
        // Same as vw / |v| >= margin for positive vw, without a square root for planes that fail.
        if (!(m_flags & FLAG_ADVANCEMENT_FINISHED) && vw > 0.0f && vw * vw >= margin * margin * q) {
            const float nv = std::sqrt(q);
            PHYS_ASSERT(nv > 0.0f, "nsupport_dir > 0.0f");
            const float approach = -phys_dot(m_v, m_motion);
            const float gap = vw - nv * margin;
            if (approach > 0.0f && gap >= 0.0f) {
                // v . m_offset equals lambda * approach, so next is lambda + gap / approach. With
                // v = (1,0,0), motion (-10,0,0), lambda 0.2, vw 3 and margin 1, approach is 10,
                // gap is 2, numer is 4 and next is 0.4.
                const float numer = phys_dot(m_v, m_offset) + gap;
                float next = numer / approach;
                if (next > lambda + 0.0001f) {
                    if (next > end) {
                        // Room left at the end time, scaled by |v|. In the example above with end
                        // 0.3 it is 4 - 3 = 1. A separation threshold below that would prove a
                        // miss, while with 1.5 lambda is set to 0.3 and the distance is solved
                        // there.
                        const float ray_end_dist_numer = numer - end * approach;
                        if (ray_end_dist_numer > m_gjk_sep_thresh * nv) {
                            PHYS_ASSERT(ray_end_dist_numer > 0.0f, "ray_end_dist_numer > 0.0f");
                            return GJK_SEPARATED;
                        }
                        next = end;
                        m_flags |= FLAG_ADVANCEMENT_FINISHED | FLAG_EARLY_OUT_ON_SEPARATION;
                    }
                    if (next - lambda <= 0.0001f)
                        m_flags |= FLAG_ADVANCEMENT_FINISHED | FLAG_EARLY_OUT_ON_SEPARATION;
                    lambda = next;
                    m_continuous_collision_lambda = lambda;
                    m_offset = m_motion * -lambda;
                    // The old bound was proven at the previous offset and says nothing about the
                    // new one.
                    m_best_lower_bound = GJK_BEST_RESET;
                    ++m_advance_count;
                    if (m_advance_count == 2)
                        m_flags |= FLAG_SWEEP_EARLY_OUT_ALLOWED;
                    if (m_advance_count >= GJK_MAX_ADVANCES)
                        m_flags |= FLAG_ADVANCEMENT_FINISHED | FLAG_EARLY_OUT_ON_SEPARATION;
                    // A run started from a bare direction has no set yet. Keeping the vertex just
                    // found gives simplex_start something to continue from, which the asserts
                    // below require.
                    if (m_w_set == 0)
                        m_w_set = 1 << slot;
                    simplex_start(m_v, true);
                    PHYS_ASSERT(m_w_set != 0, "m_w_set != 0");
                    PHYS_ASSERT(m_last_w_set == m_w_set, "m_last_w_set == m_w_set");
                    // simplex_start has set the counter to 1, so the iteration limit starts afresh
                    // after each advance. GJK_MAX_ADVANCES is what bounds the total.
                    ++m_iteration;
                    continue;
                }
            } else if (approach <= 0.0f && gap > 0.0f) {
                if (m_best_lower_bound > m_gjk_sep_thresh * m_gjk_sep_thresh)
                    return GJK_SEPARATED;
                m_flags |= FLAG_ADVANCEMENT_FINISHED | FLAG_EARLY_OUT_ON_SEPARATION;
            }
        }
        // Tested after the advance, so a converged distance that still leaves room to move leads
        // to a later lambda and not to a result.
        if (converged)
            return GJK_VALID;
        m_last_w_set = m_w_set | (1 << slot);
        m_w_set = sub_simplex(slot, m_last_w_set, false);
        if (m_w_set == 15) {
            if (lambda != 0.0f) {
                zkPrint(GJK_LAMBDA_PROBLEM);
                m_flags |= FLAG_PROBLEM;
            }
            return GJK_PENETRATING;
        }
        m_v = closest_point_of_set(m_w_set);
        if (++m_iteration >= GJK_MAX_ITERATIONS) {
            zkPrint("gjk reached the maximum number of iterations.\n");
            m_flags |= FLAG_PROBLEM;
            // Without a positive bound no separating plane was found at this lambda, so the pair
            // is treated as overlapping.
            return m_best_lower_bound > 0.0f ? GJK_VALID : GJK_PENETRATING;
        }
    }
}

// initial is the direction the query started from: taking it again would warn twice about
// coincident centres.
phys_gjk_result phys_gjk::push_out(const phys_vec3 &initial)
{
    if ((m_flags & FLAG_CONTINUOUS) && m_continuous_collision_lambda != 0.0f)
        zkPrint(GJK_LAMBDA_PROBLEM);
    m_continuous_collision_lambda = 0.0f;
    gjk_ci *ci = m_query->m_cache;
    // With a cached direction, initial is that direction and is reused. Otherwise the direction is
    // estimated by sampling both shapes.
    phys_vec3 s = ci && (ci->m_flags & gjk_ci::FLAG_DIR_VALID) ? initial : phys_gjk_sep_dir(*m_query, *this);
    if (phys_dot(s, s) < GJK_MIN_DIR_SQ)
        s = initial;
    if (phys_dot(s, s) < GJK_MIN_DIR_SQ) {
        PHYS_ASSERT_MSG(false, "AbsSquared(support_dir) >= GJK_MIN_DIR_SQ", "initial support dir invalid.");
        return GJK_INVALID;
    }
    // The shapes are about to be put apart on purpose, so separation must not end the run before
    // the nearest points are known.
    m_flags &= ~FLAG_EARLY_OUT_ON_SEPARATION;
    for (int32_t pass = 1;; ++pass) {
        phys_vec3 a, b_local;
        phys_gjk_vertex_id info;
        m_query->m_geom_a->support(-s, &a, &info);
        m_query->m_geom_b->support(phys_mat33_apply(m_rel.m_axes, s), &b_local, &info);
        const phys_vec3 d = a - phys_xform_point(m_rel, b_local);
        const float ns_sq = phys_dot(s, s);
        // Puts the support plane along s exactly 17 from the origin. With s = (0,2,0) and d.y =
        // -3, the factor is -6/4 - 17/2 = -10, the offset is (0,-20,0) and -3 + 20 = 17.
        m_offset = s * (phys_dot(d, s) / ns_sq - GJK_PUSH_OUT_DISTANCE / std::sqrt(ns_sq));
        phys_gjk_result result = plain_iteration(s, pass > 1);
        if (result == GJK_PENETRATING) {
            zkPrint("gjk has possibly failed.\n");
            // The first pass may have started from the cached simplex, so the solve is tried once
            // more without it before giving up. Later passes continue from the solver's own set.
            if (pass == 1 && ci && (ci->m_flags & gjk_ci::FLAG_SIMPLEX_VALID)) {
                ci->m_flags &= ~gjk_ci::FLAG_SIMPLEX_VALID;
                result = plain_iteration(s, false);
            }
            if (result == GJK_PENETRATING) {
                PHYS_ASSERT_MSG(false, "result != GJK_PENETRATING", "gjk has failed.");
                return GJK_INVALID;
            }
        }
        s = m_v;
        PHYS_ASSERT(phys_dot(s, s) >= m_gjk_pen_thresh_sq, "AbsSquared(support_dir) >= m_gjk_pen_thresh_sq");
        // The plane along s guarantees a gap of 17. A bound distance of about 17.017 or more means
        // the nearest direction differs from s, so another pass is made with it, up to the pass
        // limit.
        if (!(phys_sqr(1.0f - GJK_EPSILON) * m_best_lower_bound >= GJK_PUSH_OUT_DISTANCE_SQ &&
              pass < GJK_MAX_PUSH_OUT_PASSES))
            break;
    }
    return GJK_PENETRATING;
}

phys_gjk_result phys_gjk::solve()
{
    m_offset = phys_vec3(0.0f, 0.0f, 0.0f);
    m_flags |= FLAG_EARLY_OUT_ON_SEPARATION;
    const phys_vec3 start = initial_dir(*m_query);
    PHYS_ASSERT(phys_gjk_is_number(start), "support_dir == support_dir");
    const phys_gjk_result result = (m_flags & FLAG_CONTINUOUS) ? sweep_iteration(start) : plain_iteration(start, false);
    // An intersection-only query needs no normal or points, so it skips the push-out.
    if (result == GJK_PENETRATING && !(m_flags & FLAG_INTERSECTION_ONLY)) {
        if (push_out(start) == GJK_INVALID)
            return GJK_INVALID;
        return GJK_PENETRATING;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// The query

bool phys_gjk::compute(const phys_gjk_query &d)
{
    PHYS_ASSERT((d.m_start_time >= 0.0f) && (d.m_start_time <= d.m_end_time) && (d.m_end_time <= 1.0f),
                "(d->m_start_time >= 0.0f) && (d->m_start_time <= d->m_end_time) && (d->m_end_time <= 1.0f)");
    PHYS_ASSERT_MSG(d.m_start_time == d.m_start_time, "d->m_start_time == d->m_start_time", "invalid float number");
    // Keeps a pointer, not a copy, so d must outlive the methods that read m_query.
    m_query = &d;
    m_flags = 0;
    m_w_set = 0;
    m_last_w_set = 0;
    m_iteration = 0;
    m_advance_count = 0;
    m_continuous_collision_lambda = 0.0f;
    const phys_transform &xa = *d.m_xform_a, &xb = *d.m_xform_b;
    m_rel.m_axes.x = phys_mat33_apply(xa.m_axes, xb.m_axes.x);
    m_rel.m_axes.y = phys_mat33_apply(xa.m_axes, xb.m_axes.y);
    m_rel.m_axes.z = phys_mat33_apply(xa.m_axes, xb.m_axes.z);
    m_rel.m_origin = phys_mat33_apply(xa.m_axes, xb.m_origin - xa.m_origin);
    m_motion = phys_vec3(0.0f, 0.0f, 0.0f);
    if (d.m_continuous) {
        // Only the relative motion matters, so A carries all of it and B is treated as still.
        m_motion = phys_mat33_apply(xa.m_axes, d.m_motion_a - d.m_motion_b);
        m_flags |= FLAG_CONTINUOUS;
    }
    m_margin_sum = d.m_margin_a + d.m_margin_b;
    m_gjk_sep_thresh = m_margin_sum + d.m_extra_separation;
    if (d.m_intersection_only) {
        m_flags |= FLAG_INTERSECTION_ONLY;
        // Coming within the threshold is already a hit here. Margins 1 and 2 with 0.5 extra give
        // 3.5, so a squared distance below 12.25 ends the search.
        m_gjk_pen_thresh_sq = m_gjk_sep_thresh * m_gjk_sep_thresh;
    } else {
        m_gjk_pen_thresh_sq = GJK_TOUCH_TOLERANCE_SQ;
    }
    const phys_gjk_result result = solve();
    m_result = result;
    if (result == GJK_INVALID) {
        PHYS_ASSERT_MSG(false, "result != GJK_INVALID", "phys_gjk failed");
        cache_invalidate();
        return false;
    }
    if (result == GJK_SEPARATED) {
        cache_store_dir(m_v);
        return false;
    }
    if (d.m_intersection_only) {
        // m_v is not updated when the set reaches 15, so there is no fresh direction worth
        // storing.
        if (m_w_set == 15) {
            cache_invalidate();
        } else if (result == GJK_VALID) {
            m_v = closest_point_of_set(m_w_set);
            cache_store_dir(m_v);
        } else if (d.m_cache) {
            // The search stopped at the threshold before converging. A direction stored earlier is
            // kept, and only the simplex is dropped.
            d.m_cache->m_flags |= gjk_ci::FLAG_TOUCHED;
            d.m_cache->m_flags &= ~gjk_ci::FLAG_SIMPLEX_VALID;
        }
        return true;
    }
    // Weights exist only for sets 1 to 14, and closest_points_on_shapes reads them by mask.
    if (m_w_set == 15 || m_w_set <= 0) {
        PHYS_ASSERT_MSG(false, "m_w_set < 15 && m_w_set > 0", "phys_gjk failed");
        cache_invalidate();
        return false;
    }
    closest_points_on_shapes();
    const float nv = std::sqrt(phys_dot(m_v, m_v));
    if (!(nv > 0.0f)) {
        cache_invalidate();
        return false;
    }
    m_normal = m_v * (1.0f / nv);
    // The solver works on the shapes without their margins, so each point moves towards the other
    // shape by its own margin. Shapes 5 apart with margins 1 and 2 end with points 2 apart; at 2
    // apart the points cross by 1.
    m_closest_a = m_closest_a - m_normal * d.m_margin_a;
    m_closest_b = m_closest_b + m_normal * d.m_margin_b;
    PHYS_ASSERT(phys_gjk_is_number(m_closest_a) && phys_gjk_is_number(m_closest_b),
                "m_closest_a == m_closest_a && m_closest_b == m_closest_b");
    cache_store_result();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Push-out direction

static const phys_vec3 k_gjk_sample_dirs[12] = {
    {-0.515304f, 0.445123f, -0.732344f},
    {-0.222601f, 0.275979f, 0.935032f},
    {0.497603f, 0.665553f, -0.556264f},
    {0.515302f, -0.445124f, 0.732344f},
    {-0.960414f, 0.204353f, 0.189327f},
    {-0.678502f, -0.561016f, -0.474231f},
    {0.960414f, -0.204353f, -0.189327f},
    {-0.497604f, -0.665553f, 0.556264f},
    {0.222601f, -0.275977f, -0.935032f},
    {0.678504f, 0.561015f, 0.474231f},
    {-0.23354f, 0.962414f, 0.138628f},
    {0.23354f, -0.962414f, -0.138628f},
};

// Each triple indexes k_gjk_sample_dirs. The order within a triple does not matter, because
// phys_gjk_sep_dir turns each normal outward itself.
static const int32_t k_gjk_sample_faces[20][3] = {
    {10, 1, 4},
    {8, 11, 6},
    {0, 10, 4},
    {2, 8, 6},
    {0, 2, 10},
    {2, 0, 8},
    {9, 1, 10},
    {9, 2, 6},
    {2, 9, 10},
    {1, 7, 4},
    {5, 11, 8},
    {0, 5, 8},
    {5, 7, 11},
    {5, 0, 4},
    {7, 5, 4},
    {7, 3, 11},
    {11, 3, 6},
    {3, 9, 6},
    {9, 3, 1},
    {3, 7, 1},
};

// Estimates the direction of least overlap. Support points of A - B in twelve directions form a
// rough hull, and the face plane with the best signed distance from the origin gives the answer.
// The result is not unit length, so callers must divide by its length where that matters.
phys_vec3 phys_gjk_sep_dir(const phys_gjk_query &query, const phys_gjk &solver)
{
    phys_vec3 m[12];
    phys_vec3 sum_a(0.0f, 0.0f, 0.0f), sum_b(0.0f, 0.0f, 0.0f), sum_m(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < 12; ++i) {
        const phys_vec3 &u = k_gjk_sample_dirs[i];
        phys_vec3 a, b_local;
        phys_gjk_vertex_id info;
        query.m_geom_a->support(u, &a, &info);
        query.m_geom_b->support(phys_mat33_apply(solver.m_rel.m_axes, -u), &b_local, &info);
        const phys_vec3 b = phys_xform_point(solver.m_rel, b_local);
        m[i] = a - b;
        sum_a = sum_a + a;
        sum_b = sum_b + b;
        sum_m = sum_m + m[i];
    }
    // One twelfth, tied to the number of sample directions.
    const float scale = 0.083333336f;
    const phys_vec3 mean_m = sum_m * scale;
    bool found = false;
    float best_score = 0.0f;
    phys_vec3 best_normal(0.0f, 0.0f, 0.0f);
    for (const int32_t *face : k_gjk_sample_faces) {
        const phys_vec3 &mi = m[face[0]];
        phys_vec3 n = phys_cross(m[face[1]] - mi, m[face[2]] - mi);
        // The mean point lies inside the sampled hull, so a normal facing it is flipped to point
        // outward.
        if (phys_dot(mi - mean_m, n) < 0.0f)
            n = -n;
        // Supports often coincide on simple shapes, which leaves faces without area and so without
        // a normal.
        const float nn = phys_dot(n, n);
        if (nn < GJK_MIN_DIR_SQ)
            continue;
        // With an outward normal, f is negative when the origin is on the inner side. Squared
        // distances then count as negative, so faces 2 and 5 away score -4 and -25 and the
        // shallower one wins.
        const float f = -phys_dot(mi, n);
        float score = f * f / nn;
        if (f < 0.0f)
            score = -score;
        if (!found || score > best_score) {
            found = true;
            best_score = score;
            best_normal = n;
        }
    }
    if (found) {
        PHYS_ASSERT(phys_dot(best_normal, best_normal) >= phys_sqr(GJK_MIN_SUPPORT_DIR_LENGTH),
                    "AbsSquared(*best_normal) >= phys_sqr(GJK_MIN_SUPPORT_DIR_LENGTH)");
        // Negated because m_v points from the origin towards the difference, against the outward
        // normal of the face.
        return -best_normal;
    }
    // No face had any area, as when the sampled points fall on a line or a single point. The mean
    // offset between the shapes is used instead, and the x axis if that vanishes too.
    const phys_vec3 d = (sum_a - sum_b) * scale;
    const float dd = phys_dot(d, d);
    if (!(dd >= GJK_MIN_DIR_SQ)) {
        zkPrint("bad separation dir.\n");
        return k_gjk_x_axis;
    }
    return d;
}
