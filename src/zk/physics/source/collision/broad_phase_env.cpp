/*
 * Tests the records on the environment list against the pieces a terrain query returns, adding
 * hits to the manager's chain, waking pieces that activate on touch and setting the ground under
 * wheels. broad_phase_env_pass works in batches: one job refreshes the boxes, the calling thread
 * sorts the records and gathers near ones into clusters, and a second job makes one query per
 * cluster and tests its members against the result. The wait after each job keeps these phases
 * apart. Record arrays and clusters live in an allocator local to the batch, while wheel records
 * and query nodes use the collision memory buffer and outlast it.
 */
#include <atomic>
#include <cmath>
#include <new>

#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/collision/phys_gjk.h"
#include "zk/physics/include/collision/phys_narrow_phase.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_task_manager.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/include/rbc_defs/rbc_wheel.h"
#include "zk/physics/include/rigid_body.h"
#include "zk/zk_system.h"

// Records within this many units of each other on every axis share a terrain query.
#define BP_CLUSTER_EXTENT 136.0f
#define BP_QUERY_GROWTH 0.51f
// This is 510 squared, compared with a squared length so that no root is needed. Going over it
// raises a warning, and the query still runs.
#define MAX_TRANSLATION_SQ 260100.0f
#define BP_ENV_OUT_OF_MEMORY "broad phase collision out of memory."
#define BP_AUTO_ACTIVATE_SEPARATION 1.02f

static phys_limited_warning s_query_translation_too_large(0, 2, true);
static phys_limited_warning s_cluster_out_of_memory(0, 1, true);

typedef phys_transient_ptr_array<broad_phase_base> bp_record_array;

// State shared by the workers of one batch. It sits on the stack of bp_env_batch_run, which
// therefore has to wait for both jobs. Job 1 claims records through m_next_item and merges bounds
// under m_box_lock; job 2 pops clusters from m_clusters.
struct bp_env_batch {
    bp_record_array m_records;
    int32_t m_count;
    std::atomic<int32_t> m_next_item{0};
    phys_vec3 m_box_min;
    phys_vec3 m_box_max;
    RecursiveSpinLock m_box_lock{};
    std::atomic<broad_phase_base *> m_clusters{nullptr};
};

static bool bp_masks_meet(uint32_t a, uint32_t b)
{
    return (a & b) != 0;
}

// ---------------------------------------------------------------------------------------------
// Job 1: refresh every record of the batch

// The box of common size that moves from the start box to the end box.
static void bp_box_fit(const phys_vec3 &s_min, const phys_vec3 &s_max, const phys_vec3 &e_min, const phys_vec3 &e_max,
                       broad_phase_base *out)
{
    // On one axis, centres 1 and 7 with a half extent of 2 give a box from -1 to 3 and a
    // translation of 6, so the box ends at 5 to 9.
    phys_vec3 c0, c1, h;
    phys_common_half_extent(s_min, s_max, e_min, e_max, &c0, &c1, &h);
    out->m_box_min = c0 - h;
    out->m_box_max = c0 + h;
    out->m_translation = c1 - c0;
}

static void bp_group_wheels(broad_phase_group *bpg, phys_vec3 *s_min, phys_vec3 *s_max, phys_vec3 *e_min,
                            phys_vec3 *e_max)
{
    // The old pointer leads into collision memory of an earlier step, so it is cleared before the
    // early returns. While it is null, the wheel tests and the report skip this group.
    bpg->m_list_wci = nullptr;
    const broad_phase_wheel_list *wheels = bpg->m_list_wheels;
    if (!wheels || wheels->m_count <= 0)
        return;
    void *storage = G_BPM->g_collision_memory_buffer.allocate_concurrent(
        static_cast<uint32_t>(sizeof(wheel_collision_info) * wheels->m_count), 16, false, BP_ENV_OUT_OF_MEMORY);
    if (!storage)
        return;
    wheel_collision_info *wci = static_cast<wheel_collision_info *>(storage);
    const phys_transform &chassis = wheels->m_wheels[0]->m_rb1->m_xform;
    for (int32_t i = 0; i < wheels->m_count; ++i) {
        phys_vec3 start, end;
        rbc_wheel_probe_segment(wheels->m_wheels[i], chassis, &start, &end);
        // The hit time starts at 1, the end of the segment, with no piece hit. bp_wheel_ray_test
        // can then only lower it.
        wci[i] = {start, end - start, phys_vec3(0.0f, 0.0f, 0.0f), 1.0f, nullptr};
        *s_min = phys_vec_min(*s_min, start);
        *s_max = phys_vec_max(*s_max, start);
        *e_min = phys_vec_min(*e_min, end);
        *e_max = phys_vec_max(*e_max, end);
    }
    bpg->m_list_wci = wci;
}

// Fits the group's box around the start and end boxes of its members and the wheel segments.
// Members are refreshed first because their boxes feed the fit. The contents become the union of
// theirs, so one mask test can reject the whole group. An empty group keeps its former box.
static void bp_group_update(broad_phase_group *bpg)
{
    PHYS_ASSERT(bpg->m_list_bpi_head, "m_list_bpi_head");
    if (!bpg->m_list_bpi_head)
        return;
    phys_vec3 s_min(1e30f, 1e30f, 1e30f), s_max(-1e30f, -1e30f, -1e30f), e_min = s_min, e_max = s_max;
    uint32_t contents = 0;
    for (broad_phase_base *m = bpg->m_list_bpi_head; m; m = m->m_list_bpb_next) {
        broad_phase_info_update(static_cast<broad_phase_info *>(m));
        s_min = phys_vec_min(s_min, m->m_box_min);
        s_max = phys_vec_max(s_max, m->m_box_max);
        e_min = phys_vec_min(e_min, m->m_box_min + m->m_translation);
        e_max = phys_vec_max(e_max, m->m_box_max + m->m_translation);
        contents |= m->m_contents;
    }
    bpg->m_contents = contents;
    bp_group_wheels(bpg, &s_min, &s_max, &e_min, &e_max);
    bp_box_fit(s_min, s_max, e_min, e_max, bpg);
}

static int bp_env_jq_module1(jqBatch *batch)
{
    bp_env_batch *env = static_cast<bp_env_batch *>(batch->Input);
    phys_vec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (int32_t item; (item = env->m_next_item.fetch_add(1)) < env->m_count;) {
        broad_phase_base *bpb = env->m_records[item];
        if (bpb->is_bpi()) {
            broad_phase_info_update(static_cast<broad_phase_info *>(bpb));
        } else {
            PHYS_ASSERT(bpb->is_bpg(), "is_bpg()");
            if (bpb->is_bpg())
                bp_group_update(static_cast<broad_phase_group *>(bpb));
        }
        // bp_build_cluster needs a clear flag and a null chain link, and the last step may have
        // left both set.
        bpb->m_flags &= ~broad_phase_base::FLAG_IS_IN_CLUSTER;
        bpb->m_bpb_cluster_next = nullptr;
        lo = phys_vec_min(lo, bpb->m_box_min);
        hi = phys_vec_max(hi, bpb->m_box_max);
    }
    // Bounds are merged once per worker to keep the lock short. A worker that got no record still
    // holds inverted bounds, which leave the merged minimum and maximum unchanged.
    phys_recursive_lock_acquire(&env->m_box_lock);
    env->m_box_min = phys_vec_min(env->m_box_min, lo);
    env->m_box_max = phys_vec_max(env->m_box_max, hi);
    phys_recursive_lock_release(&env->m_box_lock);
    return JQ_BATCH_DONE;
}

static jqModule bp_env_jq_module1_def = {"bp_env_jq_module1", 0, bp_env_jq_module1, 0, {}};

// ---------------------------------------------------------------------------------------------
// Clusters

static int bp_sort_axis(const phys_vec3 &lo, const phys_vec3 &hi)
{
    // Picks the longest side of the batch's bounds, with ties going to x and then y: sides of 3, 5
    // and 5 give axis 1. Records are spread furthest along it, so the scan in bp_build_cluster can
    // stop sooner.
    const float ex = hi.x - lo.x, ey = hi.y - lo.y, ez = hi.z - lo.z;
    if (ey <= ex && ez <= ex)
        return 0;
    if (ey > ex && ez <= ey)
        return 1;
    return 2;
}

static float bp_axis(const phys_vec3 &v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

static bool bp_fits(const phys_vec3 &lo, const phys_vec3 &hi)
{
    return hi.x - lo.x <= BP_CLUSTER_EXTENT && hi.y - lo.y <= BP_CLUSTER_EXTENT && hi.z - lo.z <= BP_CLUSTER_EXTENT;
}

// Gathers the records after g that fit with it into its cluster; returns the cluster record.
static broad_phase_base *bp_build_cluster(bp_env_batch *env, int32_t g, int axis, phys_transient_allocator *local)
{
    broad_phase_base *head = env->m_records[g];
    PHYS_ASSERT(head->get_bpb_cluster_next() == NULL, "bpb_i->get_bpb_cluster_next() == NULL");
    // The first record is taken without a size test, so one larger than the extent still gets a
    // cluster, by itself.
    head->m_flags |= broad_phase_base::FLAG_IS_IN_CLUSTER;
    const float g_min = bp_axis(head->m_box_min, axis);
    phys_vec3 s_min = head->m_box_min, s_max = head->m_box_max;
    phys_vec3 e_min = head->m_box_min + head->m_translation, e_max = head->m_box_max + head->m_translation;
    uint32_t contents = head->m_contents;
    broad_phase_base *chain = head;
    for (int32_t j = g + 1; j < env->m_count; ++j) {
        broad_phase_base *l = env->m_records[j];
        // Records are sorted by this minimum, so the first one too far away ends the search. From
        // a minimum of 10, a record at 146 is still tried, as 136 is not above the limit, while
        // one at 150 stops the loop.
        if (bp_axis(l->m_box_min, axis) - g_min > BP_CLUSTER_EXTENT)
            break;
        if (l->get_flag(broad_phase_base::FLAG_IS_IN_CLUSTER))
            continue;
        PHYS_ASSERT(l->get_bpb_cluster_next() == NULL, "bpb_j->get_bpb_cluster_next() == NULL");
        const phys_vec3 js_min = phys_vec_min(s_min, l->m_box_min), js_max = phys_vec_max(s_max, l->m_box_max);
        if (!bp_fits(js_min, js_max))
            continue;
        // The boxes at the end of the motion must fit as well, otherwise records that start close
        // and fly apart would stretch one query over the space between them.
        const phys_vec3 je_min = phys_vec_min(e_min, l->m_box_min + l->m_translation);
        const phys_vec3 je_max = phys_vec_max(e_max, l->m_box_max + l->m_translation);
        if (!bp_fits(je_min, je_max))
            continue;
        l->m_flags |= broad_phase_base::FLAG_IS_IN_CLUSTER;
        // New members go to the front. With A first and then B and C, the chain reads C, B, A and
        // ends at A's null link.
        l->m_bpb_cluster_next = chain;
        chain = l;
        contents |= l->m_contents;
        s_min = js_min, s_max = js_max, e_min = je_min, e_max = je_max;
    }
    void *storage = local->allocate(sizeof(broad_phase_base), 16, true, BP_ENV_OUT_OF_MEMORY);
    PHYS_LIMITED_WARNING(s_cluster_out_of_memory, __FILE__, storage, "cluster", BP_ENV_OUT_OF_MEMORY);
    if (!storage)
        return nullptr;
    // A cluster is a bare record whose box, translation and contents serve the query. It is not on
    // the environment list; its m_list_bpb_next links the stack of clusters that job 2 pops.
    broad_phase_base *cluster = new (storage) broad_phase_base{};
    bp_box_fit(s_min, s_max, e_min, e_max, cluster);
    cluster->m_bpb_cluster_next = chain;
    cluster->m_contents = contents;
    return cluster;
}

static int32_t bp_build_clusters(bp_env_batch *env, int axis, phys_transient_allocator *local)
{
    int32_t clusters = 0;
    broad_phase_base *list = nullptr;
    for (int32_t g = 0; g < env->m_count; ++g) {
        if (env->m_records[g]->get_flag(broad_phase_base::FLAG_IS_IN_CLUSTER))
            continue;
        broad_phase_base *cluster = bp_build_cluster(env, g, axis, local);
        if (!cluster)
            continue;
        cluster->m_list_bpb_next = list;
        list = cluster;
        ++clusters;
    }
    env->m_clusters.store(list);
    return clusters;
}

// ---------------------------------------------------------------------------------------------
// Job 2: each cluster against the environment

// The query's result nodes, from the head.
template <class F> static void bp_for_each_result(const terrain_query_result &result, F &&visit)
{
    terrain_query_node *node = result.m_head;
    // The count ends the walk, not only a null link, because nodes from a larger earlier query may
    // still hang behind the last valid one.
    for (int32_t i = 0; i < result.m_count && node; ++i, node = node->m_next)
        visit(node->m_bpi);
}

// m_tail is the address of the next link to use. After a reset it leads back into the nodes of the
// worker's previous query, and a node is allocated only where that chain ends: after 5 results, a
// query with 2 overwrites the first two nodes. False means no memory, with the result unchanged.
bool terrain_query_result_add(terrain_query_result *result, broad_phase_info *bpi)
{
    terrain_query_node *node = *result->m_tail;
    if (!node) {
        node = static_cast<terrain_query_node *>(G_BPM->g_collision_memory_buffer.allocate_concurrent(
            sizeof(terrain_query_node), 4, false, BP_ENV_OUT_OF_MEMORY));
        if (!node)
            return false;
        node->m_next = nullptr;
        *result->m_tail = node;
    }
    node->m_bpi = bpi;
    result->m_tail = &node->m_next;
    ++result->m_count;
    result->m_contents |= bpi->m_contents;
    return true;
}

static bool bp_auto_activate_test(broad_phase_base *a, broad_phase_info *b, float hit_time)
{
    PHYS_ASSERT(hit_time >= 0.0f && hit_time <= 1.0f, "hit_time >= 0.0f && hit_time <= 1.0f");
    PHYS_ASSERT(a && b && a != b, "p1 && p2 && p1 != p2");
    broad_phase_info *ai = static_cast<broad_phase_info *>(a);
    PHYS_ASSERT(ai->m_geom_id != b->m_geom_id, "id1 != id2");
    if (!a || a == b || ai->m_geom_id == b->m_geom_id)
        return false;
    gjk_ci *ci = gjk_cache_find_or_create_locked(&G_BPM->m_gjk_cache, ai->m_geom_id, b->m_geom_id,
                                                 &G_BPM->m_gjk_cache_lock);
    const phys_collision_pair pcp{nullptr, a, b, hit_time, ci};
    phys_gjk_query query;
    phys_collision_pair_query(&pcp, &query);
    query.m_intersection_only = true;
    phys_gjk gjk;
    return gjk.compute(query);
}

// Wakes the piece (once, under the manager lock); true when the toucher then makes a pair with it.
static bool bp_auto_activate(broad_phase_base *toucher, broad_phase_info *q, float t)
{
    phys_auto_activate_callback *callback = q->m_auto_activate;
    if (callback->has_auto_activated() || !bp_auto_activate_test(toucher, q, t))
        return false;
    // The check above, made without the lock, spares pieces already woken the exact test. The one
    // under the lock stops two workers that both got past it from activating the piece twice.
    broad_phase_lock();
    if (!callback->has_auto_activated())
        callback->activate(toucher);
    broad_phase_unlock();
    return callback->keeps_colliding();
}

static void bp_info_against_env(broad_phase_info *bpi, const terrain_query_result &result)
{
    // The union of the results' contents can rule out the whole list at once. It may still pass
    // for pieces that do not count: with pieces 01 and 10, a record 10 gets through here and the
    // first piece is then refused by its own mask.
    if (!bp_masks_meet(result.m_contents, bpi->m_contents))
        return;
    bp_for_each_result(result, [&](broad_phase_info *q) {
        float t;
        if (!bp_masks_meet(q->m_contents, bpi->m_contents) || !broad_phase_test(bpi, q, &t))
            return;
        if (q->get_flag(broad_phase_base::FLAG_HAS_AUTO_ACTIVATE)) {
            if (bp_auto_activate(bpi, q, t))
                broad_phase_add_hit_concurrent(bpi, q, t);
            return;
        }
        broad_phase_add_hit_concurrent(bpi, q, t);
    });
}

static void bp_initial_tunnel_test(broad_phase_group *bpg, const terrain_query_result &result)
{
    PHYS_ASSERT(bpg->get_flag(broad_phase_base::FLAG_DO_INITIAL_TUNNEL_TEST),
                "bpg->get_flag(broad_phase_group::FLAG_DO_INITIAL_TUNNEL_TEST)");
    bpg->m_flags &= ~broad_phase_base::FLAG_DO_INITIAL_TUNNEL_TEST;
    for (broad_phase_base *mb = bpg->m_list_bpi_head; mb; mb = mb->m_list_bpb_next) {
        broad_phase_info *m = static_cast<broad_phase_info *>(mb);
        float earliest = 1.0f;
        const float margin = m->m_geom->margin();
        bp_for_each_result(result, [&](broad_phase_info *q) {
            float t;
            if (!bp_masks_meet(q->m_contents, m->m_contents) || !broad_phase_test(m, q, &t))
                return;
            const phys_collision_pair pcp{nullptr, m, q, t, nullptr};
            phys_gjk_query query;
            phys_collision_pair_query(&pcp, &query);
            query.m_margin_a = margin * 0.9f + 0.34f;
            phys_gjk gjk;
            // Counts a hit only when the motion runs against the normal, so a body leaving a
            // surface is not stopped by it.
            if (gjk.compute(query) && phys_dot(gjk.m_normal, gjk.m_motion) < 0.0f &&
                gjk.m_continuous_collision_lambda < earliest)
                earliest = gjk.m_continuous_collision_lambda;
        });
        rigid_body *rb = m->m_rb;
        // The sweep up to the earliest hit moves into the origin and the rest remains, so the end
        // position is unchanged. A sweep of 10 with a hit at 0.25 moves the body by 2.5 and leaves
        // 7.5. With no hit it moves by 10 and leaves 0.
        rb->m_xform.m_origin = rb->m_xform.m_origin + rb->m_sweep * earliest;
        rb->m_sweep = rb->m_sweep * (1.0f - earliest);
        rigid_body_check_value(rb, rb->m_sweep);
        rigid_body_check_value(rb, rb->m_xform.m_origin);
        broad_phase_info_update(m);
    }
}

static void bp_wheel_ray_test(wheel_collision_info *wci, broad_phase_info *q)
{
    const phys_transform &xf = *q->m_geom_xform;
    // The ray is taken into the geometry's space, while t remains a fraction of the same segment.
    // Passing the current m_hit_t as the limit lets the nearest hit win in whatever order pieces
    // come. The normal stays in geometry space until bp_wheel_report turns it.
    const phys_vec3 start = phys_xform_point_inv(xf, wci->m_ray_start);
    const phys_vec3 delta = phys_mat33_apply(xf.m_axes, wci->m_ray_delta);
    float t;
    phys_vec3 normal;
    if (!q->m_geom->ray_test(start, delta, wci->m_hit_t, &t, &normal))
        return;
    PHYS_ASSERT(t <= wci->m_hit_t, "hit_t <= m_hit_t");
    if (t > wci->m_hit_t)
        return;
    wci->m_hit_t = t;
    wci->m_hit_normal = normal;
    wci->m_hit = q;
}

static void bp_wheel_report(broad_phase_group *bpg)
{
    const broad_phase_wheel_list *wheels = bpg->m_list_wheels;
    // Wheel records that could not be had this step (reported then) leave the wheels as they are.
    if (!wheels || !bpg->m_list_wci)
        return;
    for (int32_t i = 0; i < wheels->m_count; ++i) {
        rbc_wheel *wheel = wheels->m_wheels[i];
        const wheel_collision_info &wci = bpg->m_list_wci[i];
        // Cleared before the hit is looked at, so a wheel that found nothing does not keep the
        // ground of the last step.
        rbc_wheel_clear_ground(wheel);
        if (!wci.m_hit || !(std::sqrt(phys_dot(wci.m_hit_normal, wci.m_hit_normal)) > 0.000001f))
            continue;
        const broad_phase_info *hit = static_cast<const broad_phase_info *>(wci.m_hit);
        phys_vec3 normal;
        phys_normalize(&normal, wci.m_hit_normal);
        // The normal goes from geometry space to world space and then, like the point, into the
        // space of the body that was hit. A ray from height 10 with a delta of -4 and a time of
        // 0.25 touches at height 9.
        normal = phys_mat33_transpose_apply(hit->m_geom_xform->m_axes, normal);
        const phys_vec3 point = wci.m_ray_start + wci.m_ray_delta * wci.m_hit_t;
        const phys_transform &body = hit->m_rb->m_xform;
        rbc_wheel_set_ground(wheel, hit->m_rb, phys_xform_point_inv(body, point), phys_mat33_apply(body.m_axes, normal));
    }
}

static void bp_group_members_against(broad_phase_group *bpg, broad_phase_info *q)
{
    // A piece waiting for activation is woken by the first member that touches it. The group adds
    // no hit with it in this call, and its wheels are not tested against it.
    if (q->get_flag(broad_phase_base::FLAG_HAS_AUTO_ACTIVATE)) {
        for (broad_phase_base *m = bpg->m_list_bpi_head; m && !q->m_auto_activate->has_auto_activated();
             m = m->m_list_bpb_next) {
            float t;
            if (!bp_masks_meet(m->m_contents, q->m_contents) || !broad_phase_test(m, q, &t) ||
                !bp_auto_activate_test(m, q, t))
                continue;
            broad_phase_lock();
            if (!q->m_auto_activate->has_auto_activated())
                q->m_auto_activate->activate(m);
            broad_phase_unlock();
        }
        return;
    }
    for (broad_phase_base *m = bpg->m_list_bpi_head; m; m = m->m_list_bpb_next) {
        float t;
        if (bp_masks_meet(m->m_contents, q->m_contents) && broad_phase_test(m, q, &t))
            broad_phase_add_hit_concurrent(m, q, t);
    }
    if (!bpg->m_list_wheels || !bpg->m_list_wci)
        return;
    for (int32_t i = 0; i < bpg->m_list_wheels->m_count; ++i) {
        wheel_collision_info *wci = &bpg->m_list_wci[i];
        float t;
        // The ray is tested as a box of no size. The piece's motion is subtracted from the ray's,
        // so the piece can be treated as standing still.
        if (phys_swept_box_test(wci->m_ray_start, wci->m_ray_start, wci->m_ray_delta - q->m_translation, q->m_box_min,
                                q->m_box_max, &t))
            bp_wheel_ray_test(wci, q);
    }
}

static void bp_group_against_env(broad_phase_group *bpg, const terrain_query_result &result)
{
    if (bp_masks_meet(result.m_contents, bpg->m_contents)) {
        // Comes before the pair tests because it moves the bodies and refreshes the member boxes
        // that those tests read.
        if (bpg->get_flag(broad_phase_base::FLAG_DO_INITIAL_TUNNEL_TEST))
            bp_initial_tunnel_test(bpg, result);
        bp_for_each_result(result, [&](broad_phase_info *q) {
            float t;
            if (bp_masks_meet(q->m_contents, bpg->m_contents) && broad_phase_test(bpg, q, &t))
                bp_group_members_against(bpg, q);
        });
    }
    // Runs even when no contents meet, since the wheels must still lose the ground of the last
    // step.
    bp_wheel_report(bpg);
}

static void bp_cluster_against_env(broad_phase_base *cluster, terrain_query_result *result)
{
    const bool small = phys_dot(cluster->m_translation, cluster->m_translation) <= MAX_TRANSLATION_SQ;
    PHYS_LIMITED_WARNING(s_query_translation_too_large, __FILE__, small,
                         "AbsSquared(translation) <= MAX_TRANSLATION_SQ", "terrain query translation too large.");
    const phys_vec3 grow(BP_QUERY_GROWTH, BP_QUERY_GROWTH, BP_QUERY_GROWTH);
    terrain_query query;
    query.m_box_min = cluster->m_box_min - grow;
    query.m_box_max = cluster->m_box_max + grow;
    query.m_translation = cluster->m_translation;
    query.m_contents = cluster->m_contents;
    // The head is left alone, so the nodes of this worker's previous query can be used again.
    result->m_tail = &result->m_head;
    result->m_count = 0;
    result->m_contents = 0;
    // Without a terrain query the result stays empty, but the members are still visited so that
    // wheels are reported.
    if (G_BPM->m_terrain_query)
        G_BPM->m_terrain_query->query(&query, result);
    broad_phase_base *bpb = cluster->get_bpb_cluster_next();
    PHYS_ASSERT(bpb, "bpb && bpb->get_bpb_cluster_next()");
    for (; bpb; bpb = bpb->get_bpb_cluster_next()) {
        PHYS_ASSERT(bpb->get_flag(broad_phase_base::FLAG_IS_IN_CLUSTER),
                    "bpb->get_flag(broad_phase_base::FLAG_IS_IN_CLUSTER)");
        if (bpb->is_bpi()) {
            bp_info_against_env(static_cast<broad_phase_info *>(bpb), *result);
        } else {
            PHYS_ASSERT(bpb->is_bpg(), "is_bpg()");
            if (bpb->is_bpg())
                bp_group_against_env(static_cast<broad_phase_group *>(bpb), *result);
        }
    }
}

static int bp_env_jq_module2(jqBatch *batch)
{
    bp_env_batch *env = static_cast<bp_env_batch *>(batch->Input);
    terrain_query_result result{nullptr, nullptr, 0, 0, 0};
    result.m_tail = &result.m_head;
    broad_phase_base *cluster = env->m_clusters.load();
    while (cluster) {
        // Pops one cluster. A failed exchange reloads cluster, so the loop condition tests for
        // null again. Nothing is pushed while the job runs and clusters live until the batch ends,
        // so the link read here stays valid and a popped cluster cannot return to the head.
        if (!env->m_clusters.compare_exchange_weak(cluster, cluster->m_list_bpb_next))
            continue;
        bp_cluster_against_env(cluster, &result);
        cluster = env->m_clusters.load();
    }
    return JQ_BATCH_DONE;
}

static jqModule bp_env_jq_module2_def = {"bp_env_jq_module2", 0, bp_env_jq_module2, 0, {}};

// ---------------------------------------------------------------------------------------------
// Batches

// Collects the batch from the list head to `end`, sorts and relinks it, clusters it and runs
// both jobs; returns the batch's first record after the sort.
static broad_phase_base *bp_env_batch_run(broad_phase_base *end, int32_t count)
{
    PHYS_ASSERT(count > 0, "eci.m_bpb_count > 0");
    phys_transient_allocator local;
    broad_phase_base *first = G_BPM->m_list_env_head;
    bp_env_batch env;
    env.m_count = count;
    env.m_box_min = phys_vec3(1e30f, 1e30f, 1e30f);
    env.m_box_max = phys_vec3(-1e30f, -1e30f, -1e30f);
    if (env.m_records.allocate(&local, count, "transient allocation too large, increase block_size.")) {
        int32_t n = 0;
        for (broad_phase_base *bpb = G_BPM->m_list_env_head; bpb != end && bpb; bpb = bpb->m_list_bpb_next) {
            PHYS_ASSERT(n < count, "bpb_ptr_cur - bpb_ptr_list < eci.m_bpb_count");
            if (n < count)
                env.m_records[n++] = bpb;
        }
        PHYS_ASSERT(n == count, "bpb_ptr_cur - bpb_ptr_list == eci.m_bpb_count");
        env.m_count = n;
        phys_task_manager_submit(&bp_env_jq_module1_def, &env, n);
        phys_task_manager_wait();
        const int axis = bp_sort_axis(env.m_box_min, env.m_box_max);
        broad_phase_stable_sort(
            env.m_records, 0, n, [axis](const broad_phase_base *b) { return bp_axis(b->m_box_min, axis); },
            [](broad_phase_base *, broad_phase_base *) {});
        // The last record is linked to end, which keeps the records of earlier batches behind this
        // one.
        for (int32_t i = 0; i < n; ++i)
            env.m_records[i]->m_list_bpb_next = i + 1 < n ? env.m_records[i + 1] : end;
        // The head must be set before job 2, because pieces woken there are pushed in front of it.
        // The returned first record then marks where the next batch stops.
        if (n > 0)
            G_BPM->m_list_env_head = first = env.m_records[0];
        const int32_t clusters = bp_build_clusters(&env, axis, &local);
        if (clusters > 0) {
            phys_task_manager_submit(&bp_env_jq_module2_def, &env, clusters);
            phys_task_manager_wait();
        }
    }
    local.reset();
    PHYS_ASSERT(local.m_first_block == NULL, "m_first_block == NULL");
    return first;
}

// The first batch is the whole list, and a later one is whatever the batch before it added. If 8
// records wake 2 pieces, 10 - 8 = 2 makes a second batch, from the new head up to the first record
// of the first batch. The pass ends when a batch adds nothing, and an empty list runs none.
void broad_phase_env_pass()
{
    broad_phase_base *end = nullptr;
    int32_t count = G_BPM->m_list_env_count;
    while (count > 0) {
        const int32_t before = G_BPM->m_list_env_count;
        end = bp_env_batch_run(end, count);
        // Records the batch added (woken pieces) are pushed at the head: they form the next batch.
        count = G_BPM->m_list_env_count - before;
    }
}
