/*
 * Turns a list of candidate pairs into contact records hung on body-pair constraints. Jobs pop
 * pairs from a shared list, run GJK and, on a hit, build a record by clipping the two touching
 * features, or from the closest points when clipping yields nothing. Each job chains its records
 * privately and splices the chain onto a shared output at the end. The calling thread waits, sorts
 * the output and merges it, so the merge needs no lock. Records live in the transient allocator,
 * clipping scratch in a buffer that is reset for each pair.
 */
#include "zk/physics/include/collision/phys_narrow_phase.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "zk/physics/include/collision/phys_contact_manifold.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_task_manager.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/include/rigid_body.h"
#include "zk/physics/source/physics_system_internal.h"

// Every shape is met 0.34 outside its own margin, and pairs within 1.02 more count as close.
#define NP_MARGIN_EXTRA 0.34f
#define NP_EXTRA_SEPARATION 1.02f
#define NP_MAX_POINTS 5

static phys_contact_info_callback s_contact_info_callback;
static phys_limited_warning s_cpi_overflow(0, 2, true);

// The pointer is a plain static read by the collide jobs, so change it only while none are
// running. Null turns the callback off. Several jobs may call it at the same time.
void phys_set_contact_info_callback(phys_contact_info_callback callback)
{
    s_contact_info_callback = callback;
}

void phys_collision_pair_query(const phys_collision_pair *pcp, phys_gjk_query *query)
{
    // The casts are unchecked: both sides must have passed is_bpi(), as
    // phys_collision_process_pair makes sure.
    const broad_phase_info *a = static_cast<const broad_phase_info *>(pcp->m_bpb1);
    const broad_phase_info *b = static_cast<const broad_phase_info *>(pcp->m_bpb2);
    std::memset(static_cast<void *>(query), 0, sizeof(*query));
    query->m_motion_a = a->m_translation;
    query->m_motion_b = b->m_translation;
    // The query covers the rest of the step, from the pair's hit time to 1.
    query->m_start_time = pcp->m_hit_time;
    query->m_end_time = 1.0f;
    query->m_geom_a = a->m_geom;
    query->m_geom_b = b->m_geom;
    query->m_xform_a = a->m_geom_xform;
    query->m_xform_b = b->m_geom_xform;
    query->m_cache = pcp->m_gjk_ci;
    // A geometry margin of 0.1 is queried as 0.44. generate_contacts takes the extra 0.34 off
    // again before it gathers vertices.
    query->m_margin_a = a->m_geom->margin() + NP_MARGIN_EXTRA;
    query->m_margin_b = b->m_geom->margin() + NP_MARGIN_EXTRA;
    query->m_extra_separation = NP_EXTRA_SEPARATION;
    query->m_continuous = true;
    query->m_intersection_only = false;
}

// Makes one block hold the record, two point arrays and the impulse cache, so nothing in it is
// freed on its own. A full allocator gives null in either mode; no_error only silences the report.
// The caller fills the point arrays.
contact_point_info *contact_point_info_alloc(int32_t point_pair_count, bool no_error,
                                             phys_transient_allocator *allocator)
{
    PHYS_ASSERT(point_pair_count > 0, "point_pair_count > 0");
    if (point_pair_count <= 0)
        return nullptr;
    const uint32_t n = static_cast<uint32_t>(point_pair_count);
    // Three floats per point, rounded up to 16 bytes. For 3 points that is 36 rounded to 48, and
    // the block is 80 + 96 + 48 = 224 bytes. The header and the point arrays are multiples of 16
    // too, so each array starts aligned.
    const uint32_t cache_bytes = (12 * n + 15) & ~15u;
    const uint32_t size = 80 + 32 * n + cache_bytes;
    char *block = static_cast<char *>(allocator->allocate_concurrent(size, 16, true, "contact_point_info buffer overflow"));
    PHYS_LIMITED_WARNING(s_cpi_overflow, __FILE__, block || no_error, "cpi || no_error",
                         "contact_point_info buffer overflow");
    if (!block)
        return nullptr;
    static_assert(sizeof(contact_point_info) <= 80, "the record fits its block header");
    contact_point_info *cpi = new (block) contact_point_info{};
    cpi->m_fric_coef = -1.0f;
    cpi->m_bounce_coef = -1.0f;
    cpi->m_max_restitution_vel = -1.0f;
    cpi->m_flags = 0;
    cpi->m_point_pair_count = point_pair_count;
    cpi->m_list_b1_r_loc = reinterpret_cast<phys_vec3 *>(block + 80);
    cpi->m_list_b2_r_loc = reinterpret_cast<phys_vec3 *>(block + 80 + 16 * n);
    cpi->m_list_pulse_sum_cache_info = reinterpret_cast<float *>(block + 80 + 32 * n);
    cpi->m_game_word = -1;
    return cpi;
}

// ---------------------------------------------------------------------------------------------
// Contact generation

class phys_contact_manifold_process {
public:
    // Scratch for one pair's manifold points and clipped polygon. Nothing taken from it survives
    // the next generate_contacts, so results are copied into the contact record.
    enum { ALLOCATOR_MEMORY_SIZE = 16384 };

    phys_vec3 m_plane_u, m_plane_v, m_plane_n;
    phys_transform m_a_in_b2; // geometry A's frame in body 2's frame
    phys_transient_allocator *m_transient;
    contact_point_info *m_out_head;
    // Where the next record gets linked: m_out_head while the chain is empty, otherwise the last
    // record's m_next. It may point into this object, so the object must not be copied or moved
    // after init.
    contact_point_info **m_out_last_next;
    int32_t m_out_count;
    contact_point_info *m_cpi;
    contact_manifold_plane m_plane;
    int32_t m_contact_point_count;
    contact_manifold m_cman[2];
    contact_manifold_allocator m_allocator;
    alignas(16) char m_buffer[ALLOCATOR_MEMORY_SIZE];

    // Called once per job. generate_contacts then runs once per pair and resets the rest of the
    // state itself.
    void init(phys_transient_allocator *transient)
    {
        m_transient = transient;
        m_out_head = nullptr;
        m_out_last_next = &m_out_head;
        m_out_count = 0;
    }
    void generate_contacts(phys_collision_pair *pcp, const phys_gjk &gjk);

private:
    void collect_sides(const phys_collision_pair *pcp, const phys_gjk &gjk, const phys_vec3 &p1, const phys_vec3 &p2,
                       float penetration_t);
    bool multi_point(const phys_gjk &gjk, const phys_vec3 &sweep_shift);
    bool clipped_points(const phys_collision_pair *pcp, const phys_gjk &gjk, const phys_vec3 &sweep_shift);
    void single_point(const phys_collision_pair *pcp, const phys_gjk &gjk);
    void reduce_points(float du, float dv);
    void finish(phys_collision_pair *pcp, const phys_gjk &gjk, float depth);
};

// Expresses the geometry's frame in the body's frame. Both inputs are in the same outer space;
// applying the body's axes to a vector gives its components along them.
static phys_transform np_compose_inverse(const phys_transform &body, const phys_transform &geom)
{
    phys_transform out;
    out.m_axes.x = phys_mat33_apply(body.m_axes, geom.m_axes.x);
    out.m_axes.y = phys_mat33_apply(body.m_axes, geom.m_axes.y);
    out.m_axes.z = phys_mat33_apply(body.m_axes, geom.m_axes.z);
    out.m_origin = phys_xform_point_inv(body, geom.m_origin);
    return out;
}

static const phys_transform &np_geom_xform(const phys_collision_pair *pcp, int side)
{
    return *static_cast<const broad_phase_info *>(side ? pcp->m_bpb2 : pcp->m_bpb1)->m_geom_xform;
}

static rigid_body *np_body(const phys_collision_pair *pcp, int side)
{
    return static_cast<const broad_phase_info *>(side ? pcp->m_bpb2 : pcp->m_bpb1)->m_rb;
}

// The contact plane's axes for the normal n.
static void np_plane_frame(const phys_vec3 &n, phys_vec3 *u, phys_vec3 *v)
{
    // Removes the normal's part from the x axis, or from the y axis when n lies close to x. With a
    // unit n the remainder is at least 0.6 long, so the division below is well conditioned. For n
    // = (0, 1, 0), v is (1, 0, 0) and u is (0, 0, 1), so u x v = n.
    phys_vec3 row = std::fabs(n.x) < 0.8f ? phys_vec3(1.0f - n.x * n.x, -n.x * n.y, -n.x * n.z)
                                          : phys_vec3(-n.x * n.y, 1.0f - n.y * n.y, -n.y * n.z);
    const float len = std::sqrt(phys_dot(row, row));
    PHYS_ASSERT(len > 0.1f, "nyrow > 0.1f");
    *v = row * (1.0f / len);
    *u = phys_cross(*v, n);
}

static bool np_multi_point_counts(const contact_manifold *cman)
{
    const int32_t a = cman[0].m_list_mesh_point_count, b = cman[1].m_list_mesh_point_count;
    // Both sides need an edge at least, and one of them a face. Edge against edge is left to
    // single_point.
    return a > 1 && b > 1 && !(a == 2 && b == 2);
}

void phys_contact_manifold_process::collect_sides(const phys_collision_pair *pcp, const phys_gjk &gjk,
                                                  const phys_vec3 &p1, const phys_vec3 &p2, float t)
{
    PHYS_ASSERT(t >= 0.0f && t <= 1.0f, "penetration_t >= 0.0f && penetration_t <= 1.0f");
    // Deeper overlap gathers vertices from further away and at steeper angles: t = 0 gives a
    // distance of 1.7 and an angle limit of about 0.03, t = 1 gives 6.8 and 0.5.
    const float dist = static_cast<float>(1.7 + 5.1 * t);
    const float angle = static_cast<float>(0.03015368990600109 + 0.4698463100939989 * t);
    const phys_vec3 &n = gjk.m_normal;
    m_cman[0].reset(&m_allocator, p1, n, dist, angle);
    static_cast<const broad_phase_info *>(pcp->m_bpb1)->m_geom->visit_verts(&m_cman[0]);
    // GJK's results are in A's frame, while each geometry visits its vertices in its own. B's
    // start point and normal are therefore taken into B's frame, with the normal turned round.
    const phys_vec3 p2_b = phys_xform_point_inv(gjk.m_rel, p2);
    const phys_vec3 n_b = phys_mat33_apply(gjk.m_rel.m_axes, -n);
    m_cman[1].reset(&m_allocator, p2_b, n_b, dist, angle);
    static_cast<const broad_phase_info *>(pcp->m_bpb2)->m_geom->visit_verts(&m_cman[1]);
    // Tighter limits replace the gathering ones once both sides are collected, so they are in
    // place before multi_point runs the feature pass. At t = 1 the distance falls from 6.8 to 3.4.
    const float fdist = static_cast<float>(1.7 + 1.7 * t);
    const float fangle = static_cast<float>(6.853876129753189e-06 + 0.007589269621803396 * t);
    for (contact_manifold &cman : m_cman) {
        cman.m_dist_limit = fdist;
        cman.m_angle_limit = fangle;
    }
}

bool phys_contact_manifold_process::multi_point(const phys_gjk &gjk, const phys_vec3 &sweep_shift)
{
    if (!np_multi_point_counts(m_cman))
        return false;
    contact_manifold_feature_pass(&m_cman[0]);
    contact_manifold_feature_pass(&m_cman[1]);
    // The feature pass can discard points, so the counts have to be tested again.
    if (!np_multi_point_counts(m_cman))
        return false;
    np_plane_frame(gjk.m_normal, &m_plane_u, &m_plane_v);
    m_plane_n = gjk.m_normal;
    m_plane.m_u = m_plane_u;
    m_plane.m_v = m_plane_v;
    contact_manifold_project(&m_cman[0], m_plane);
    contact_manifold &b = m_cman[1];
    for (int32_t i = 0; i < b.m_list_mesh_point_count; ++i) {
        contact_manifold_mesh_point *mp = b.m_list_sorted_mesh_point[i];
        // Brings B's points into A's frame and to where B stands relative to A at the moment of
        // contact. This follows the feature pass, which works in B's own frame, and precedes the
        // projection, which needs both sides in one frame.
        mp->m_pos = phys_xform_point(gjk.m_rel, mp->m_pos) - sweep_shift;
    }
    b.m_feature_normal = phys_mat33_transpose_apply(gjk.m_rel.m_axes, b.m_feature_normal);
    contact_manifold_project(&b, m_plane);
    const int32_t ca = m_cman[0].get_poly_vert_count(), cb = b.get_poly_vert_count();
    // Projection can collapse a face seen edge-on, so the outlines are tested as the point counts
    // were.
    if (!(ca >= 2 && cb >= 2 && (ca > 2 || cb > 2)))
        return false;
    contact_manifold_intersect(&m_cman[0], &b, &m_plane, &m_allocator);
    m_contact_point_count = m_plane.m_list_isect_point_count;
    return m_contact_point_count > 0;
}

// Drops the flattest points (never the deepest) until five remain.
void phys_contact_manifold_process::reduce_points(float du, float dv)
{
    contact_manifold_mesh_point **pts = m_plane.m_list_isect_point;
    int32_t n = m_contact_point_count;
    float scores[64];
    // The score table holds 64 entries, so a longer polygon is cut to its first 64 points.
    if (n > 64)
        n = m_contact_point_count = 64;
    // Twice the area of the triangle a corner forms with its neighbours, which is what the outline
    // loses without it. Neighbours (0, 0) and (2, 0) with the corner at (1, 0.5) score 1. The
    // lambda sees n by reference, so the wrap-around follows each removal.
    auto score = [&](int32_t k) {
        const contact_manifold_mesh_point *p = pts[(k + n - 1) % n], *q = pts[(k + 1) % n], *c = pts[k];
        return std::fabs((q->u() - p->u()) * (c->v() - p->v()) - (q->v() - p->v()) * (c->u() - p->u()));
    };
    int32_t deepest = -1;
    float best = 1.0e7f;
    for (int32_t k = 0; k < n; ++k) {
        scores[k] = score(k);
        // Only the part of the depth that varies over the plane; the constant left out does not
        // change which point is smallest, meaning deepest.
        const float depth = pts[k]->u() * du + pts[k]->v() * dv;
        if (depth < best) {
            best = depth;
            deepest = k;
        }
    }
    PHYS_ASSERT(deepest >= 0, "closest_mp");
    while (n > NP_MAX_POINTS) {
        int32_t worst = -1;
        for (int32_t k = 0; k < n; ++k) {
            if (k != deepest && (worst < 0 || scores[k] < scores[worst]))
                worst = k;
        }
        for (int32_t k = worst; k + 1 < n; ++k) {
            pts[k] = pts[k + 1];
            scores[k] = scores[k + 1];
        }
        --n;
        // The points after the removed one have moved down a place, so the protected index moves
        // with them.
        if (deepest > worst)
            --deepest;
        scores[(worst + n - 1) % n] = 0.0f;
        // Only the two corners beside the gap have a new neighbour. Removing index 6 of 7 leaves n
        // = 6 and gives before = 5 and after = 0.
        const int32_t before = (worst + n - 1) % n, after = worst % n;
        scores[before] = score(before);
        scores[after] = score(after);
    }
    m_contact_point_count = n;
}

bool phys_contact_manifold_process::clipped_points(const phys_collision_pair *pcp, const phys_gjk &gjk,
                                                   const phys_vec3 &sweep_shift)
{
    PHYS_ASSERT(m_contact_point_count > 0, "m_contact_point_count > 0");
    PHYS_ASSERT(m_plane.m_list_isect_point, "m_list_isect_point");
    const phys_vec3 &n = gjk.m_normal;
    const phys_vec3 na = m_cman[0].m_feature_normal, nb = m_cman[1].m_feature_normal;
    const float d1 = phys_dot(n, na), d2 = phys_dot(n, nb);
    // A feature plane edge-on to the normal has no depth to measure along it.
    if (!(std::fabs(d1) > 0.0000001f) || !(std::fabs(d2) > 0.0000001f))
        return false;
    const float e1 = phys_dot(gjk.m_closest_a, na), e2 = phys_dot(gjk.m_closest_b, nb);
    if (m_contact_point_count > NP_MAX_POINTS) {
        // The gap between the two feature planes, measured along n, changes across the contact
        // plane at this rate. reduce_points needs only its u and v parts, on the axes that
        // multi_point stored.
        const phys_vec3 deep = nb * (1.0f / d2) - na * (1.0f / d1);
        reduce_points(phys_dot(deep, m_plane_u), phys_dot(deep, m_plane_v));
    }
    const bool no_error = false;
    m_cpi = contact_point_info_alloc(m_contact_point_count, no_error, m_transient);
    // True although there is no record: false would send generate_contacts to single_point, which
    // would ask the same full allocator again.
    if (!m_cpi)
        return true;
    const phys_transform a_in_b1 = np_compose_inverse(np_body(pcp, 0)->m_xform, np_geom_xform(pcp, 0));
    for (int32_t i = 0; i < m_contact_point_count; ++i) {
        const contact_manifold_mesh_point *mp = m_plane.m_list_isect_point[i];
        const phys_vec3 q = phys_uv_to_point(m_plane, mp->u(), mp->v());
        // Slides the clipped point along n until it lies on A's feature plane. With n = na = (0,
        // 1, 0), a closest point at height 2 and q at height 0, the step is 2.
        const phys_vec3 on_a = q + n * ((e1 - phys_dot(q, na)) / d1);
        // Undoes the shift that B's outline was given before clipping, because B's plane passes
        // through the unshifted closest point.
        const phys_vec3 qb = q + sweep_shift;
        const phys_vec3 on_b = qb + n * ((e2 - phys_dot(qb, nb)) / d2);
        m_cpi->m_list_b1_r_loc[i] = phys_xform_point(a_in_b1, on_a);
        // Both points are still in A's frame, so side B also goes through A's geometry frame, here
        // expressed in body 2.
        m_cpi->m_list_b2_r_loc[i] = phys_xform_point(m_a_in_b2, on_b);
    }
    return true;
}

void phys_contact_manifold_process::single_point(const phys_collision_pair *pcp, const phys_gjk &gjk)
{
    m_cpi = contact_point_info_alloc(1, false, m_transient);
    if (!m_cpi)
        return;
    const phys_transform a_in_b1 = np_compose_inverse(np_body(pcp, 0)->m_xform, np_geom_xform(pcp, 0));
    m_cpi->m_list_b1_r_loc[0] = phys_xform_point(a_in_b1, gjk.m_closest_a);
    m_cpi->m_list_b2_r_loc[0] = phys_xform_point(m_a_in_b2, gjk.m_closest_b);
}

// The previous step's impulse of the nearest matching point, or zero.
static void np_warm_start(contact_point_info *cpi, const rbc_contact *rbc)
{
    // Each new point takes the three impulse values of the cheapest old point, where the cost adds
    // the squared differences of the normal and of both local positions. Equal normals and offsets
    // of 0.1 on each body cost 0.02. There is no tight distance limit, and one old point may serve
    // several new ones.
    for (int32_t i = 0; i < cpi->m_point_pair_count; ++i) {
        const float *found = nullptr;
        float best = 1.0e7f;
        for (const contact_point_info *prev = rbc ? rbc->m_cpi_list_prev : nullptr; prev; prev = prev->m_next) {
            const phys_vec3 dn = cpi->m_normal - prev->m_normal;
            for (int32_t j = 0; j < prev->m_point_pair_count; ++j) {
                const phys_vec3 d1 = cpi->m_list_b1_r_loc[i] - prev->m_list_b1_r_loc[j];
                const phys_vec3 d2 = cpi->m_list_b2_r_loc[i] - prev->m_list_b2_r_loc[j];
                const float cost = phys_dot(dn, dn) + phys_dot(d1, d1) + phys_dot(d2, d2);
                if (cost < best) {
                    best = cost;
                    found = prev->m_list_pulse_sum_cache_info + 3 * j;
                }
            }
        }
        float *out = cpi->m_list_pulse_sum_cache_info + 3 * i;
        out[0] = found ? found[0] : 0.0f;
        out[1] = found ? found[1] : 0.0f;
        out[2] = found ? found[2] : 0.0f;
    }
}

void phys_contact_manifold_process::finish(phys_collision_pair *pcp, const phys_gjk &gjk, float depth)
{
    PHYS_ASSERT(m_cpi, "m_cpi");
    contact_point_info *cpi = m_cpi;
    // From A's frame to the outer space, and turned round: GJK's normal points from B to A, the
    // record's from A to B.
    cpi->m_normal = phys_mat33_transpose_apply(np_geom_xform(pcp, 0).m_axes, -gjk.m_normal);
    const float nv = std::sqrt(phys_dot(cpi->m_normal, cpi->m_normal));
    PHYS_ASSERT(std::fabs(nv - 1.0f) < 0.001f, "fabsf(nv - 1.0f) < 0.001f");
    const float approach = phys_dot(gjk.m_normal, gjk.m_motion);
    float fraction = 1.0f;
    // Estimates how much of the motion is used up before the surfaces meet: a gap of 1 closing by
    // 4 gives 0.25, and an existing overlap gives 0. Slow or separating motion keeps 1, which also
    // avoids dividing by almost nothing.
    if (approach < -0.17f) {
        fraction = -depth / approach;
        fraction = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
    }
    cpi->m_hit_fraction = fraction;
    // Runs before m_pcp is stored and before any swap of sides, so the callback sees the record in
    // the pair's own order.
    if (s_contact_info_callback)
        s_contact_info_callback(cpi, pcp);
    cpi->m_pcp = pcp;
    cpi->m_next = nullptr;
    *m_out_last_next = cpi;
    m_out_last_next = &cpi->m_next;
    ++m_out_count;

    rigid_body *b1 = np_body(pcp, 0), *b2 = np_body(pcp, 1);
    rbc_contact *rbc = g_physics_system ? g_physics_system->find_rbc_contact(b1, b2) : nullptr;
    cpi->m_prev_rbc = rbc;
    // The existing constraint may hold the two bodies the other way round. The record is turned to
    // match, and this must come before the warm start, which compares it point by point with the
    // constraint's earlier records.
    if (rbc && rbc->m_rb1 != b1) {
        phys_vec3 *swap = cpi->m_list_b1_r_loc;
        cpi->m_list_b1_r_loc = cpi->m_list_b2_r_loc;
        cpi->m_list_b2_r_loc = swap;
        cpi->m_normal = -cpi->m_normal;
    }
    np_warm_start(cpi, rbc);
}

void phys_contact_manifold_process::generate_contacts(phys_collision_pair *pcp, const phys_gjk &gjk)
{
    m_cpi = nullptr;
    m_contact_point_count = 0;
    m_plane.m_list_isect_point = nullptr;
    m_plane.m_list_isect_point_count = 0;
    m_allocator.reset(m_buffer, m_buffer + ALLOCATOR_MEMORY_SIZE);
    m_a_in_b2 = np_compose_inverse(np_body(pcp, 1)->m_xform, np_geom_xform(pcp, 0));

    const phys_vec3 &n = gjk.m_normal;
    // Moves each closest point back by the extra margin; A's surface faces along -n and B's along
    // +n.
    const phys_vec3 p1 = gjk.m_closest_a + n * NP_MARGIN_EXTRA, p2 = gjk.m_closest_b - n * NP_MARGIN_EXTRA;
    const float depth = phys_dot(gjk.m_closest_a - gjk.m_closest_b, n);
    // Maps overlap onto 0 to 1: a depth of -5.1 gives 0.5, and a gap, where depth is positive,
    // gives 0.
    float t = depth / -10.200001f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    collect_sides(pcp, gjk, p1, p2, t);
    const phys_vec3 sweep_shift = gjk.m_motion * gjk.m_continuous_collision_lambda;
    // Order matters: clipped_points uses the polygon and plane axes that multi_point left behind.
    // If either declines, the closest points make a one-point contact.
    if (!(multi_point(gjk, sweep_shift) && clipped_points(pcp, gjk, sweep_shift)))
        single_point(pcp, gjk);
    if (m_cpi)
        finish(pcp, gjk, depth);
}

// ---------------------------------------------------------------------------------------------
// The job

struct phys_gjk_collide_param {
    // Both heads live on the stack of phys_collide_pairs and are shared by its jobs: the input is
    // only popped, the output only gains chains.
    std::atomic<contact_point_info *> *m_output;
    std::atomic<phys_collision_pair *> *m_input;
};

static void phys_collision_process_pair(phys_collision_pair *pcp, phys_gjk *gjk, phys_contact_manifold_process *ctx)
{
    PHYS_ASSERT(pcp->m_hit_time >= 0.0f && pcp->m_hit_time <= 1.0f,
                "pcp->m_hit_time >= 0.0f && pcp->m_hit_time <= 1.0f");
    if (!pcp->m_bpb1->is_bpi() || !pcp->m_bpb2->is_bpi())
        return;
    phys_gjk_query query;
    phys_collision_pair_query(pcp, &query);
    const bool hitq = gjk->compute(query);
    if (hitq)
        ctx->generate_contacts(pcp, *gjk);
    // Tested after a hit as well as a miss. Environment geometry and entries without a body have
    // nothing to flag.
    if (!gjk->get_flag(phys_gjk::FLAG_PROBLEM))
        return;
    for (int side = 0; side < 2; ++side) {
        const broad_phase_info *bpi = static_cast<const broad_phase_info *>(side ? pcp->m_bpb2 : pcp->m_bpb1);
        if (!bpi->is_bpi_env() && bpi->m_rb)
            bpi->m_rb->m_flags |= rigid_body::FLAG_QUERY_PROBLEM;
    }
}

static int phys_gjk_collide_jq(jqBatch *batch)
{
    const phys_gjk_collide_param *param = static_cast<const phys_gjk_collide_param *>(batch->Input);
    phys_contact_manifold_process ctx;
    ctx.init(g_physics_system->current_transient_allocator());
    phys_gjk gjk;
    phys_collision_pair *pcp = param->m_input->load();
    while (pcp) {
        // A failed exchange reloads pcp with the current head, so the loop tests it for null
        // again. Pairs are never pushed back, so a head that was popped cannot reappear. Another
        // job may still read a popped pair's m_next, which must stay unchanged until the jobs end.
        if (!param->m_input->compare_exchange_weak(pcp, pcp->m_next))
            continue;
        phys_collision_process_pair(pcp, &gjk, &ctx);
        pcp = param->m_input->load();
    }
    if (ctx.m_out_head) {
        contact_point_info *old = param->m_output->load();
        // The head is exchanged first and the tail linked afterwards: with X, Y in the output and
        // P, Q here, the head becomes P and then Q points to X. In between the list is cut, so
        // nobody may walk it before all jobs have finished.
        while (!param->m_output->compare_exchange_weak(old, ctx.m_out_head)) {
        }
        PHYS_ASSERT(ctx.m_out_last_next, "m_last_next_ptr");
        *ctx.m_out_last_next = old;
    }
    return JQ_BATCH_DONE;
}

static jqModule phys_gjk_collide_jq_module = {"phys_gjk_collide_jq", 0, phys_gjk_collide_jq, 0, {}};

// The key that fixes where a record merges: its pair's geometry ids, higher id first.
static uint64_t np_pair_key(const contact_point_info *cpi)
{
    const uint32_t a = static_cast<const broad_phase_info *>(cpi->m_pcp->m_bpb1)->m_geom_id;
    const uint32_t b = static_cast<const broad_phase_info *>(cpi->m_pcp->m_bpb2)->m_geom_id;
    return a > b ? (static_cast<uint64_t>(a) << 32) | b : (static_cast<uint64_t>(b) << 32) | a;
}

// The workers splice their records in whatever order they finish, and the merge order decides
// which contacts are created first, so the order the island solver meets them in. A stable
// merge sort by pair key, highest first, makes that order the same on every run: with new
// geometries above older ones (a stack built upwards) the top contacts are solved first.
static contact_point_info *np_sort_by_pair(contact_point_info *list)
{
    if (!list || !list->m_next)
        return list;
    // The fast pointer starts one ahead so that two records split one and one. Starting level
    // would leave the second half empty and the recursion would not end.
    contact_point_info *slow = list, *fast = list->m_next;
    while (fast && fast->m_next) {
        slow = slow->m_next;
        fast = fast->m_next->m_next;
    }
    contact_point_info *second = slow->m_next;
    slow->m_next = nullptr;
    contact_point_info *a = np_sort_by_pair(list), *b = np_sort_by_pair(second);
    contact_point_info *head = nullptr, **tail = &head;
    while (a && b) {
        // Only a strictly higher key takes from the second half, so equal keys keep their order.
        contact_point_info **take = np_pair_key(b) > np_pair_key(a) ? &b : &a;
        *tail = *take;
        tail = &(*take)->m_next;
        *take = (*take)->m_next;
    }
    *tail = a ? a : b;
    return head;
}

void phys_collide_pairs(phys_collision_pair *pairs, int32_t count)
{
    if (count <= 0 || !g_physics_system)
        return;
    // The jobs hold pointers to these locals, so this function must not return before the wait
    // below is over.
    std::atomic<phys_collision_pair *> input{pairs};
    std::atomic<contact_point_info *> output{nullptr};
    void *storage = g_physics_system->current_transient_allocator()->allocate(sizeof(phys_gjk_collide_param), 4, false,
                                                                              "phys_transient_allocator out of memory.");
    if (!storage)
        return;
    phys_gjk_collide_param *param = new (storage) phys_gjk_collide_param{&output, &input};
    phys_task_manager_submit(&phys_gjk_collide_jq_module, param, count);
    phys_task_manager_wait();
    phys_merge_contact_infos(np_sort_by_pair(output.load()));
}

void phys_merge_contact_infos(contact_point_info *list)
{
    physics_system_internal *system = g_physics_system;
    for (contact_point_info *cpi = list; cpi;) {
        // Read first, because linking the record into its constraint overwrites m_next.
        contact_point_info *next = cpi->m_next;
        rigid_body *b1 = np_body(cpi->m_pcp, 0), *b2 = np_body(cpi->m_pcp, 1);
        rbc_contact *rbc = cpi->m_prev_rbc;
        // finish found no constraint for these bodies. If none can be made either, the record is
        // left out.
        if (!rbc)
            rbc = system->create_rbc_contact(b1, b2, (cpi->m_flags & contact_point_info::FLAG_NO_OVERFLOW_ERROR) != 0);
        if (rbc) {
            const phys_check checks[] = {
                {cpi->m_list_b1_r_loc != NULL, "cpi->m_list_b1_r_loc"},
                {cpi->m_list_b2_r_loc != NULL, "cpi->m_list_b2_r_loc"},
                {cpi->m_list_pulse_sum_cache_info != NULL, "cpi->m_list_pulse_sum_cache_info"},
                {cpi->m_point_pair_count > 0, "cpi->m_point_pair_count > 0"},
            };
            if (PHYS_CHECKS(checks) && system->validate_rbc_contact(rbc, b1, b2)) {
                // Each record overwrites the class, so the last one merged into a constraint
                // decides it.
                rbc->m_order_class = cpi->m_flags & contact_point_info::FLAG_ORDER_CLASS_MASK;
                // Pushed at the head, so a constraint's records end up in the reverse of the merge
                // order.
                cpi->m_next = rbc->m_cpi_list;
                rbc->m_cpi_list = cpi;
            }
        }
        cpi = next;
    }
}
