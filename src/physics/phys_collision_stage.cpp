/*
 * Connects the game to the physics library's collision stage and supplies the broad-phase services
 * it calls. Phys_CollisionInit installs the terrain query and the callbacks, and
 * Phys_CollisionShutdown frees the query's entries and takes them out again. In between,
 * broad_phase_info_update refreshes an object's world box and motion, and the pending functions
 * keep a singly linked list whose head and count live in G_BPM and whose links and membership flag
 * live in the objects themselves.
 */
#include "physics/phys_collision_stage.h"

#include "physics/phys_auto_activate.h"
#include "physics/phys_collision_query.h"

#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/include/collision/phys_narrow_phase.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/include/rigid_body.h"

// Every box the broad phase sees is grown by this on every side.
#define PHYS_BOX_GROWTH 0.51f
// Motion along an axis within this of zero counts as standing still, which also keeps the
// divisions in phys_swept_axis away from zero.
#define PHYS_SWEPT_EPSILON 0.00001f

void contact_point_info_check(const contact_point_info *cpi)
{
    PHYS_ASSERT(cpi->m_fric_coef >= 0.0f, "m_fric_coef >= 0.0f");
    PHYS_ASSERT(cpi->m_bounce_coef <= 1.0f && cpi->m_bounce_coef >= 0.0f, "m_bounce_coef <= 1.0f && m_bounce_coef >= 0.0f");
    PHYS_ASSERT(cpi->m_max_restitution_vel >= 0.0f, "m_max_restitution_vel >= 0.0f");
}

void Phys_CollisionInit()
{
    phys_install_terrain_query();
    phys_install_debug_callback();
    phys_set_contact_info_callback(phys_contact_setup);
}

void Phys_CollisionShutdown()
{
    phys_collision_entries_release();
    phys_set_contact_info_callback(nullptr);
    phys_set_debug_callback(nullptr);
    if (G_BPM)
        G_BPM->m_terrain_query = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Broad-phase services

void broad_phase_info_update(broad_phase_info *bpi)
{
    // The geometry's transform has to be composed before world_box reads it; without the flag or
    // either part, m_geom_xform is used as it stands.
    if (bpi->get_flag(broad_phase_base::FLAG_COMPOSE_XFORM) && bpi->m_rb_xform && bpi->m_local_xform) {
        phys_transform_compose(bpi->m_geom_xform, *bpi->m_rb_xform, *bpi->m_local_xform);
    }
    const phys_vec3 grow(PHYS_BOX_GROWTH, PHYS_BOX_GROWTH, PHYS_BOX_GROWTH);
    bpi->m_geom->world_box(*bpi->m_geom_xform, &bpi->m_box_min, &bpi->m_box_max);
    // A box from -1 to 1 becomes -1.51 to 1.51, so two grown boxes already meet across a gap of
    // 1.02.
    bpi->m_box_min = bpi->m_box_min - grow;
    bpi->m_box_max = bpi->m_box_max + grow;
    rigid_body *rb = bpi->m_rb;
    bpi->m_translation = rb ? rb->m_sweep : phys_vec3(0.0f, 0.0f, 0.0f);
    if (rb && !rb->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY | rigid_body::FLAG_USER_RIGID_BODY))
        broad_phase_update_speed_bound(bpi);
}

static bool broad_phase_env_list_check(const broad_phase_base *bpb)
{
    const phys_check checks[] = {
        {bpb->is_bpi() || bpb->is_bpg(), "bpb->is_bpi() || bpb->is_bpg()"},
        {!bpb->get_flag(broad_phase_base::FLAG_ON_BPG_LIST), "!bpb->get_flag(broad_phase_base::FLAG_ON_BPG_LIST)"},
    };
    return PHYS_CHECKS(checks);
}

void phys_bpb_add_pending(broad_phase_base *bpb)
{
    // An object already on the list is left alone: linking the head a second time would make it
    // point to itself.
    if (!broad_phase_env_list_check(bpb) || bpb->get_flag(broad_phase_base::FLAG_ON_ENV_LIST))
        return;
    PHYS_ASSERT(bpb->m_list_bpb_next == NULL, "bpb->m_list_bpb_next == NULL");
    bpb->m_list_bpb_next = G_BPM->m_list_env_head;
    G_BPM->m_list_env_head = bpb;
    ++G_BPM->m_list_env_count;
    bpb->m_flags |= broad_phase_base::FLAG_ON_ENV_LIST;
}

void phys_bpm_unlink_pending(broad_phase_base *bpb)
{
    // Walking the links instead of the objects lets the head and a middle entry be removed alike.
    // The flag and the object's own link stay for the caller to clear.
    broad_phase_base **link = &G_BPM->m_list_env_head;
    while (*link != bpb) {
        PHYS_ASSERT(*link, "bpb");
        if (!*link)
            return;
        link = &(*link)->m_list_bpb_next;
    }
    *link = bpb->m_list_bpb_next;
    --G_BPM->m_list_env_count;
}

void phys_bpb_remove_pending(broad_phase_base *bpb)
{
    if (!broad_phase_env_list_check(bpb) || !bpb->get_flag(broad_phase_base::FLAG_ON_ENV_LIST))
        return;
    phys_bpm_unlink_pending(bpb);
    bpb->m_flags &= ~broad_phase_base::FLAG_ON_ENV_LIST;
    // Cleared after the unlinking, which still reads it; phys_bpb_add_pending asserts that it is
    // null.
    bpb->m_list_bpb_next = nullptr;
}

// One axis of the swept box test; false when the interval is empty.
static bool phys_swept_axis(float a_min, float a_max, float d, float b_min, float b_max, float *t0, float *t1)
{
    // With a at 0 to 1, b at 3 to 4 and d = 4, a enters at (3 - 1) / 4 = 0.5 and leaves at (4 - 0)
    // / 4 = 1.
    if (d > PHYS_SWEPT_EPSILON) {
        const float enter = (b_min - a_max) / d, exit = (b_max - a_min) / d;
        *t0 = enter > *t0 ? enter : *t0;
        *t1 = exit < *t1 ? exit : *t1;
    } else if (d < -PHYS_SWEPT_EPSILON) {
        const float enter = (b_max - a_min) / d, exit = (b_min - a_max) / d;
        *t0 = enter > *t0 ? enter : *t0;
        *t1 = exit < *t1 ? exit : *t1;
    } else if (b_min - a_max > 0.0f || b_max - a_min < 0.0f) {
        // Without motion a gap on this axis lasts the whole step, so nothing can meet; boxes that
        // just touch still pass.
        return false;
    }
    return *t0 <= *t1;
}

bool phys_swept_box_test(const phys_vec3 &a_min, const phys_vec3 &a_max, const phys_vec3 &d, const phys_vec3 &b_min,
                         const phys_vec3 &b_max, float *hit_time)
{
    // The times are shares of the motion d, and the three axes narrow one common interval. Boxes
    // that overlap at the start give 0; on a miss hit_time is not written.
    float t0 = 0.0f, t1 = 1.0f;
    if (!phys_swept_axis(a_min.x, a_max.x, d.x, b_min.x, b_max.x, &t0, &t1) ||
        !phys_swept_axis(a_min.y, a_max.y, d.y, b_min.y, b_max.y, &t0, &t1) ||
        !phys_swept_axis(a_min.z, a_max.z, d.z, b_min.z, b_max.z, &t0, &t1))
        return false;
    PHYS_ASSERT(t0 >= 0.0f && t0 <= 1.0f, "tmin >= 0.0f && tmin <= 1.0f");
    PHYS_ASSERT_MSG(t0 == t0, "tmin == tmin", "invalid float number");
    *hit_time = t0;
    return true;
}

