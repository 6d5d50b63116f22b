/*
 * Holds a vehicle's body to a path frame through a custom constraint, moving a carrier body rather
 * than the vehicle itself. Attaching sets the mode bits and, outside AI mode, tries to build the
 * constraint. StepPathConstraint builds it later if it is still missing, asks the client game for
 * the target and hands that to UpdatePathConstraint, which stores target and correction in the
 * constraint and poses the carrier. The vehicle's m_path_constraint is the shared state: null
 * means nothing is held, and carrier and constraint are made and destroyed as a pair.
 */
#include "physics/phys_nitrous_path.h"

#include <cmath>
#include <cstdio>

#include "cgame/cg_nitrous_vehicle.h"
#include "game/g_local.h"
#include "physics/phys_auto_activate.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rbc_defs/rbc_custom.h"
#include "zk/physics/include/rbc_defs/rbc_wheel.h"
#include "zk/physics/include/rigid_body.h"

namespace {

// The modes exclude one another: attach and detach both clear all three bits first, so attaching
// also ends a drive toward a goal.
constexpr uint32_t kPathModes = NVEH_FLAG_AI_GOAL | NVEH_FLAG_PATH_CONSTRAINT | NVEH_FLAG_AI_PATH;
constexpr float kHeldWheelFriction = 0.01f;
constexpr float kTargetMarkRadius = 15.0f;
const vec4_t kTargetColour = {0.0f, 1.0f, 1.0f, 1.0f};

rigid_body *Body(const NitrousVehicle *v)
{
    return v->m_phys_user_data ? v->m_phys_user_data->body : nullptr;
}

phys_vec3 ToPhys(const vec3_t v)
{
    return {v[0], v[1], v[2]};
}

// A paused vehicle takes the entity's pose; values out of range go to the debug callback.
void TakeEntityPose(NitrousVehicle *v)
{
    game_entity_t *ent = v->m_ent;
    if (!ent)
        return;
    AnglesToAxis(ent->r.currentAngles, v->m_pose.axis);
    Vec3Copy(ent->r.currentOrigin, v->m_pose.origin);
    for (int i = 0; i < 3; ++i) {
        const float o = v->m_pose.origin[i];
        // NaN needs its own test because every comparison with it is false. The value is only
        // reported, and one report per call is enough.
        if (std::isnan(o) || std::fabs(o) > 100000.0f) {
            Phys_DebugCallback(Body(v));
            break;
        }
    }
    SV_LinkEntity(ent);
}

// With almost no tyre friction the wheels cannot work against the pull of the path constraint.
void HoldWheels(NitrousVehicle *v)
{
    for (rbc_wheel *wheel : v->m_wheel_constraint) {
        if (!wheel)
            continue;
        wheel->m_fwd_friction_ratio = kHeldWheelFriction;
        wheel->m_side_friction_ratio = kHeldWheelFriction;
    }
}

// Does nothing without a body, so a paused vehicle gets its constraint from a later
// StepPathConstraint.
void CreateIfMissing(NitrousVehicle *v)
{
    rigid_body *body = Body(v);
    if (!body || v->m_path_constraint)
        return;
    ASSERT((v->m_phys_user_data));
    v->m_path_constraint = NitrousVehicle_CreatePathConstraint(body);
    if (v->m_path_constraint)
        HoldWheels(v);
}

} // namespace

void NitrousVehicle_AttachToPath(NitrousVehicle *v, bool ai)
{
    Phys_Lock();
    v->m_flags &= ~kPathModes;
    if (ai) {
        v->m_flags |= NVEH_FLAG_AI_PATH | NVEH_FLAG_POSE_CHANGED;
    } else {
        v->m_flags |= NVEH_FLAG_PATH_CONSTRAINT;
        if (v->is_physics_paused())
            TakeEntityPose(v);
        CreateIfMissing(v);
    }
    Phys_Unlock();
}

void NitrousVehicle_DetachFromPath(NitrousVehicle *v)
{
    Phys_Lock();
    v->m_flags &= ~kPathModes;
    if (v->m_path_constraint)
        NitrousVehicle_DestroyPathConstraint(v->m_path_constraint);
    v->m_path_constraint = nullptr;
    Phys_Unlock();
}

rbc_custom_path *NitrousVehicle_CreatePathConstraint(rigid_body *rb)
{
    ASSERT((rb));
    user_rigid_body *urb = phys_create_user_rigid_body(true);
    if (!urb)
        return nullptr;
    rigid_body_init_user(urb, nullptr);
    // The carrier starts exactly at the body's pose, so the new constraint has no offset to pull
    // out on its first step.
    rigid_body_set_user_pose(urb, rb->m_xform);
    urb->m_xform = rb->m_xform;
    rbc_custom_path *vpc = phys_create_rbc_custom_path(rb, urb, true);
    if (!vpc) {
        phys_destroy_user_rigid_body(urb);
        return nullptr;
    }
    vpc->m_urb = urb;
    vpc->m_correction = {0.0f, 0.0f, 0.0f};
    vpc->m_target = rb->m_xform;
    vpc->m_create_time = Phys_GetTime();
    vpc->m_strength = 1.0f;
    return vpc;
}

void NitrousVehicle_DestroyPathConstraint(rbc_custom_path *vpc)
{
    ASSERT((vpc->m_urb));
    ASSERT((vpc->get_b2() == vpc->m_urb));
    user_rigid_body *urb = static_cast<user_rigid_body *>(vpc->m_urb);
    // The constraint refers to the carrier, so it has to go first.
    phys_destroy_rbc_custom_path(vpc);
    phys_destroy_user_rigid_body(urb);
}

void NitrousVehicle_StepPathConstraint(NitrousVehicle *v)
{
    if (!(v->m_flags & NVEH_FLAG_PATH_CONSTRAINT))
        return;
    CreateIfMissing(v);
    if (!v->m_path_constraint)
        return;
    vec3_t origin, angles;
    float entityYaw;
    // Without a target this step the carrier and the correction stay as they were last set.
    if (!CG_VehiclePathTarget(v->m_ent_num, origin, angles, &entityYaw))
        return;
    NitrousVehicle_UpdatePathConstraint(v->m_path_constraint, v, origin, angles, entityYaw);
}

void NitrousVehicle_UpdatePathConstraint(rbc_custom_path *vpc, NitrousVehicle *v, const vec3_t origin,
                                         const vec3_t angles, float entityYaw)
{
    const int now = Phys_GetTime();
    // The clock may have gone back since creation. Created at 9000 with the clock now at 100, the
    // age would be -8900 and the settling would last about nine seconds; restarting at 100 ends it
    // at 250.
    if (now - vpc->m_create_time < 0)
        vpc->m_create_time = now;
    const bool draw = Dvar_GetBool(phys_drawNitrousVehicle);
    // The body settles before it follows.
    if (now - vpc->m_create_time < NITROUS_PATH_SETTLE_MS) {
        if (draw) {
            const vec3_t at = {vpc->m_target.m_origin.x, vpc->m_target.m_origin.y, vpc->m_target.m_origin.z};
            PhysDebug_Sphere(at, kTargetMarkRadius, kTargetColour);
        }
        return;
    }
    ASSERT((!std::isnan(origin[0]) && !std::isnan(origin[1]) && !std::isnan(origin[2])));
    ASSERT((!std::isnan(angles[0]) && !std::isnan(angles[1]) && !std::isnan(angles[2])));
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    vpc->m_target.m_axes = {ToPhys(axis[0]), ToPhys(axis[1]), ToPhys(axis[2])};
    vpc->m_target.m_origin = ToPhys(origin);
    if (draw) {
        PhysDebug_Sphere(origin, kTargetMarkRadius, kTargetColour);
        if (vpc->m_strength < 1.0f) {
            const vec3_t above = {origin[0], origin[1], origin[2] + 50.0f};
            char text[64];
            snprintf(text, sizeof(text), "Path Constr Scale %g", vpc->m_strength);
            PhysDebug_Text(above, kTargetColour, 1.0f, text);
        }
    }
    // Rebuilt from zero each step, so a correction lasts only while its condition holds.
    vpc->m_correction = {0.0f, 0.0f, 0.0f};
    if (v->m_wheels_in_contact >= 3)
        vpc->m_correction.z = v->m_def && v->m_def->type == VEH_TYPE_MOTORCYCLE ? 6.0f : -6.0f;
    // The difference is normalised before the test: a target yaw of 170 against an entity yaw of
    // -170 is 20 degrees apart, not 340, and adds nothing.
    if (std::fabs(AngleNormalize180(angles[1] - entityYaw)) > 90.0f)
        vpc->m_correction.x = 50.0f;
    rigid_body_set_user_pose(static_cast<user_rigid_body *>(vpc->m_urb), vpc->m_target);
}

void NitrousVehicle_RampPathStrength(NitrousVehicle *v, float dt)
{
    rbc_custom_path *vpc = v->m_path_constraint;
    if (!vpc || !v->m_def || v->m_def->type != VEH_TYPE_BOAT)
        return;
    // While such hits go on, the early return keeps the strength at 0.05. Afterwards it grows by
    // dt per call, so full strength is back after 0.95 of accumulated dt.
    if ((v->m_step_events & NVEH_EVENT_COLLISION) && v->m_collision.entityNum != ENTITYNUM_WORLD) {
        vpc->m_strength = 0.05f;
        return;
    }
    if (vpc->m_strength < 1.0f)
        vpc->m_strength = std::fmin(vpc->m_strength + dt, 1.0f);
}
