/*
 * Finds the ground under the wheels of the physics vehicles and hands it to their wheel
 * constraints. phys_run_wheel_collision_task points a shared cursor at the first vehicle and
 * submits jobs that claim vehicles from it. For a claimed vehicle, a ray is traced per wheel, and
 * the result either clears that wheel's ground or goes on to Wheel_Touch, which resolves the hit
 * to a rigid body and stores contact, surface and friction. The vehicle list must hold still until
 * the jobs are done.
 */
#include "physics/phys_wheel_collision.h"

#include <atomic>

#include "DynEntity/dynent_client.h"
#include "cgame/cg_trace.h"
#include "DynEntity/dynent.h"
#include "game/g_local.h"
#include "physics/phys_auto_rigid_body.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_traceresults.h"
#include "server/sv_world.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "win32/win_shared.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_task_manager.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

namespace {

constexpr int WHEEL_TRACE_CONTENTS = 0x211;
constexpr float WHEEL_RAY_RAISE = 0.3f;
constexpr int DYNENT_ID_NONE = 0xFFFF;

// The vehicles the jobs share out: each takes the one at the cursor by moving it on.
std::atomic<NitrousVehicle *> s_wheelCursor;

int phys_wheel_collision_job(jqBatch *)
{
    NitrousVehicle *vehicle = s_wheelCursor.load();
    while (vehicle) {
        // A failed exchange reloads the cursor into vehicle. After a success vehicle still holds
        // the old value, so the next exchange normally fails and fetches the current cursor; that
        // is how the loop moves on and ends at null.
        if (s_wheelCursor.compare_exchange_weak(vehicle, NitrousVehicle::next(vehicle)))
            phys_wheel_collision(vehicle);
    }
    return 0;
}

jqModule s_wheelCollisionModule = {"wheelCollision", 0, phys_wheel_collision_job, 0, {}};

phys_vec3 Wheel_Vec(const vec3_t v)
{
    return phys_vec3(v[0], v[1], v[2]);
}

// A point and a direction of the world in a body's frame.
phys_vec3 Wheel_ToBody(const rigid_body *rb, const phys_vec3 &v)
{
    // The axes are unit vectors in world space, so the dot products undo the rotation. With r.x =
    // (0, 1, 0), the world vector (0, 1, 0) becomes (1, 0, 0). Translation is left to the caller.
    const phys_mat33 &r = rb->m_xform.m_axes;
    return phys_vec3(phys_dot(v, r.x), phys_dot(v, r.y), phys_dot(v, r.z));
}

void Wheel_Touch(NitrousVehicle *v, int i, rbc_wheel *wheel, const TraceResults &trace, const vec3_t start,
                 const vec3_t end)
{
    vec3_t hit;
    for (int k = 0; k < 3; ++k)
        hit[k] = start[k] + (end[k] - start[k]) * trace.fraction;
    // Read below without a null check, so the lookup has to keep falling back to the world's body.
    rigid_body *ground = phys_trace_hit_body(&trace);
    Vec3Set(v->m_ground_vel, ground->t_vel.x, ground->t_vel.y, ground->t_vel.z);
    // A point needs the body's position taken off before the rotation; the normal is a direction
    // and is only rotated.
    const phys_vec3 point = Wheel_ToBody(ground, Wheel_Vec(hit) - ground->position());
    const phys_vec3 normal = Wheel_ToBody(ground, Wheel_Vec(trace.normal));
    rbc_wheel_set_ground(wheel, ground, point, normal);
    // Six bits from bit 20 hold the type: sflags 0x500000 gives 5.
    const int surfaceType = (trace.sflags >> 20) & 0x3F;
    v->m_wheel_surface[i] = surfaceType;
    // Such vehicles still get ground and surface, but their friction ratios stay as they were.
    if (v->m_flags & NVEH_FLAG_PATH_CONSTRAINT)
        return;
    const float f = Phys_SurfaceTypeFriction(surfaceType);
    wheel->m_fwd_friction_ratio = v->m_fwd_fric * f;
    wheel->m_side_friction_ratio = v->m_side_fric * f;
}

// A dynamic entity hit: its physics object, made now when its type simulates and it has a preset.
physObjId Wheel_DynEntBody(const TraceResults *results)
{
    const int drawType = results->hitType == TRACE_HITTYPE_DYNENT_MODEL ? DYNENT_DRAW_MODEL : DYNENT_DRAW_BRUSH;
    const int id = results->hitId;
    // The id indexes the list of its own draw type, so it is checked against that list's count
    // before use.
    if (id == DYNENT_ID_NONE || id >= cm.dynEntCount[drawType] || !cm.dynEntDefList[drawType])
        return PHYS_OBJ_ID_NULL;
    DynEntityClient *client = &cm.dynEntClientList[drawType][id];
    if (client->physObjId)
        return static_cast<physObjId>(client->physObjId);
    const DynEntityDef *def = &cm.dynEntDefList[drawType][id];
    const DynEntityProps *props = DynEnt_GetEntityProps(def->type);
    if (props && props->usePhysics && def->physPreset)
        return DynEntCl_CreatePhysObj(def, client, &cm.dynEntPoseList[drawType][id]);
    return PHYS_OBJ_ID_NULL;
}

} // namespace

rigid_body *phys_trace_hit_body(const TraceResults *results)
{
    physObjId id = PHYS_OBJ_ID_NULL;
    if (results->hitType == TRACE_HITTYPE_DYNENT_MODEL || results->hitType == TRACE_HITTYPE_DYNENT_BRUSH) {
        id = Wheel_DynEntBody(results);
    } else if (results->hitType == TRACE_HITTYPE_ENTITY) {
        const int num = Trace_GetEntityHitId(results);
        if (num != ENTITYNUM_NONE && num != ENTITYNUM_WORLD && num >= 0 && num < MAX_GENTITY_COUNT) {
            game_entity_t *ent = &g_entities[num];
            id = reinterpret_cast<physObjId>(static_cast<intptr_t>(ent->physObjId));
            // The dead id is a marker and not an object, so it must become null before the body is
            // read through it below.
            if ((id == PHYS_OBJ_ID_NULL || id == PHYS_OBJ_ID_DEAD)) {
                id = PHYS_OBJ_ID_NULL;
                if (rigid_body *autoBody = phys_auto_rigid_body_find(ent))
                    return autoBody;
            }
        }
    }
    if (id != PHYS_OBJ_ID_NULL && id->body)
        return id->body;
    return phys_get_world_rigid_body();
}

void phys_wheel_collision(NitrousVehicle *v)
{
    const PixNamedEventScope event("phys_wheel_collision");
    if (!v)
        return;
    phys_user_data *userData = v->m_phys_user_data;
    // Leaving here touches no wheel: each keeps the ground it had before.
    if (!userData || !userData->body || userData->body->is_user_rigid_body())
        return;
    for (int i = 0; i < NITROUS_WHEEL_COUNT; ++i) {
        rbc_wheel *wheel = v->m_wheel_constraint[i];
        if (!wheel)
            continue;
        PHYS_ASSERT(!v->is_physics_paused(), "(!nveh->is_physics_paused())");
        phys_vec3 s, e;
        rbc_wheel_probe_segment(wheel, userData->body->m_xform, &s, &e);
        // Lifts the start by 0.3 of the probe's height: from 10 down to 0 it becomes 13. The trace
        // fraction then refers to the lifted segment, so the same start must go to
        // phys_wheel_apply_trace.
        s.z += WHEEL_RAY_RAISE * (s.z - e.z);
        const vec3_t start = {s.x, s.y, s.z}, end = {e.x, e.y, e.z};
        const vec3_t zero = {0.0f, 0.0f, 0.0f};
        TraceResults trace;
        IgnoreEntParams params;
        IgnoreEntParams_Init(&params);
        // A client's own vehicle stands among the client's entities; the server's among its own.
        if (v->m_ent)
            G_TraceCapsule(&trace, start, zero, zero, end, v->m_ent_num, WHEEL_TRACE_CONTENTS, &params);
        else
            CG_TraceCapsule(&trace, start, zero, zero, end, v->m_ent_num, WHEEL_TRACE_CONTENTS, &params);
        phys_wheel_apply_trace(v, i, trace, start, end);
    }
}

void phys_wheel_apply_trace(NitrousVehicle *v, int wheelIndex, const TraceResults &trace, const vec3_t start,
                            const vec3_t end)
{
    rbc_wheel *wheel = v->m_wheel_constraint[wheelIndex];
    // A ray that ends exactly on the ground, or starts in solid, finds none.
    if (trace.fraction == 1.0f || trace.fraction == 0.0f) {
        // Drops the contact of the previous sub-step; the friction ratios keep their last values.
        rbc_wheel_clear_ground(wheel);
        v->m_wheel_surface[wheelIndex] = 0;
        return;
    }
    Wheel_Touch(v, wheelIndex, wheel, trace, start, end);
}

void phys_run_wheel_collision_task()
{
    // Must precede the submit, because the jobs begin at the cursor. One job may take several
    // vehicles, leaving later ones to find null and return at once.
    s_wheelCursor.store(NitrousVehicle::first());
    phys_task_manager_submit(&s_wheelCollisionModule, nullptr, NitrousVehicle::live_count());
    phys_task_manager_wait();
}
