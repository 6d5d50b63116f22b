/*
 * Lets game code read, place and push physics objects without handling rigid bodies itself. A
 * body's origin is its centre of mass, while callers speak of the object's origin, so positions
 * are converted through centerOfMassOffset in both directions. Transform and velocity reads come
 * from copies in the user data, which Phys_ObjPostStepUpdate refreshes; velocity writes go to the
 * body alone, so they can be read back only after that update. Vectors holding NaN and forces or
 * torques at or over the limits are reported through the debug callback and dropped.
 */
#include "physics/phys_objects.h"

#include <cmath>
#include <cstring>

#include "DynEntity/dynent_dvars.h"
#include "physics/phys_assets.h"
#include "physics/phys_debug_draw.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_random.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/phys_mutex.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/include/rigid_body.h"
#include "win32/win_shared.h"
#include "zk/zk_system.h"

// Means of death that push an object their own way.
enum : int {
    HIT_MOD_UNKNOWN = 0,
    HIT_MOD_GRENADE_SPLASH = 4,
    HIT_MOD_PROJECTILE_SPLASH = 6,
    HIT_MOD_EXPLOSIVE = 15,
    HIT_MOD_BURNED = 17,
};

#define PHYS_OBJ_MAX_FORCE 100000.0f
#define PHYS_OBJ_MAX_TORQUE 10000.0f
#define PHYS_OBJ_LOST_Z -10000.0f

static phys_vec3 Phys_Vec(const vec3_t v)
{
    return phys_vec3(v[0], v[1], v[2]);
}

static phys_mat33 Phys_Axes(const vec3_t axis[3])
{
    return {Phys_Vec(axis[0]), Phys_Vec(axis[1]), Phys_Vec(axis[2])};
}

static void Phys_CopyVec(const phys_vec3 &from, vec3_t to)
{
    to[0] = from.x;
    to[1] = from.y;
    to[2] = from.z;
}

static bool Phys_HasNaN(const vec3_t v)
{
    return std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]);
}

static phys_user_data *Phys_LiveObj(physObjId id)
{
    // Callers must rule out the null and dead ids first where those can occur; Phys_IsGone does
    // that for forces and hits. The id is itself the pointer to the user data.
    ASSERT(id != PHYS_OBJ_ID_NULL && id != PHYS_OBJ_ID_DEAD);
    ASSERT(id->body);
    return id;
}

// A written value that is not a number is refused: the body is reported and keeps its value.
static bool Phys_RefuseNaN(rigid_body *body, const vec3_t value)
{
    if (!Phys_HasNaN(value))
        return false;
    phys_invoke_debug_callback(body);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The step's follow-up

void Phys_ObjPostStepUpdate(phys_user_data *userData, float dt)
{
    rigid_body *body = userData->body;
    ASSERT(body);
    // The body's pose combined with the offset gives the object's pose. This runs before the early
    // return below, so user-driven bodies get fresh copies too, though no damping or timers.
    phys_transform_compose(&userData->objectTransform, body->m_xform, userData->centerOfMassOffset);
    userData->t_vel = body->t_vel;
    userData->a_vel = body->a_vel;
    if (body->is_user_rigid_body())
        return;
    // The flag selects the plain console drag and its absence doubles it: a phys_dragLinear of
    // 0.03 gives 0.03 with the flag and 0.06 without. Bodies owned by a vehicle skip both writes
    // and keep the damping they have.
    const float scale = (userData->flags & PHYS_USER_DATA_FLAG_FULL_DRAG) ? 1.0f : 2.0f;
    if (!userData->ownerVehicle) {
        body->m_linear_damping = Dvar_GetFloat(phys_dragLinear) * scale;
        body->m_angular_damping = Dvar_GetFloat(phys_dragAngular) * scale;
    }
    userData->impactSilenceTimer += dt;
    userData->reevalTimer += dt;
}

// ---------------------------------------------------------------------------------------------
// Reads

void Phys_ObjGetTransform(physObjId id, vec3_t origin, vec3_t axis[3])
{
    // Reads the stored copy, so the pose is that of the last follow-up or placement, not one the
    // body may have reached since.
    const phys_transform &xform = Phys_LiveObj(id)->objectTransform;
    Phys_CopyVec(xform.m_origin, origin);
    Phys_CopyVec(xform.m_axes.x, axis[0]);
    Phys_CopyVec(xform.m_axes.y, axis[1]);
    Phys_CopyVec(xform.m_axes.z, axis[2]);
}

void Phys_ObjGetMatrix(physObjId id, vec3_t matrix[4])
{
    Phys_ObjGetTransform(id, matrix[3], matrix);
}

void Phys_ObjGetInterpolatedState(physObjId id, vec3_t origin, vec4_t quat)
{
    vec3_t axis[3];
    Phys_ObjGetTransform(id, origin, axis);
    AxisToQuat(axis, quat);
    if (Dvar_GetInt(phys_msecStep) > 0) {
        vec4_t same = {quat[0], quat[1], quat[2], quat[3]};
        QuatLerp(same, same, 1.0f, quat);
        Vec4Normalize(quat);
    }
}

void Phys_ObjGetCenterOfMass(physObjId id, vec3_t center)
{
    Phys_CopyVec(Phys_LiveObj(id)->body->position(), center);
}

// The body's position for an object origin under the axes.
static phys_vec3 Phys_BodyPositionUnder(const phys_user_data *userData, const phys_mat33 &axes, const phys_vec3 &origin)
{
    // The offset is the object's origin seen from the body, so it is turned into world space and
    // subtracted. With unrotated axes, an offset of (0, 0, -10) and an object origin at height
    // 100, the body sits at height 110.
    return origin - phys_mat33_transpose_apply(axes, userData->centerOfMassOffset.m_origin);
}

void Phys_ObjGetCenterOfMassUnder(physObjId id, const vec3_t position, const vec3_t axis[3], vec3_t center)
{
    const phys_mat33 axes = Phys_Axes(axis);
    // Answers for a pose the object need not have; nothing is moved.
    Phys_CopyVec(Phys_BodyPositionUnder(Phys_LiveObj(id), axes, Phys_Vec(position)), center);
}

void Phys_ObjGetVelocity(physObjId id, vec3_t velocity, vec3_t angularVelocity)
{
    const phys_user_data *userData = Phys_LiveObj(id);
    Phys_CopyVec(userData->t_vel, velocity);
    Phys_CopyVec(userData->a_vel, angularVelocity);
}

int Phys_ObjIsRunaway(physObjId id)
{
    return Phys_LiveObj(id)->body->get_flag(rigid_body::FLAG_TOO_FAST) ? 1 : 0;
}

int Phys_ObjIsUnstable(physObjId id)
{
    return Phys_LiveObj(id)->body->get_flag(rigid_body::FLAG_QUERY_PROBLEM) ? 1 : 0;
}

static phys_token_mutex s_dangerousBodyLock;

#define PHYS_DANGEROUS_LINE_HEIGHT 10000.0f
#define PHYS_DANGEROUS_LINE_MSEC 2000

// An unstable or runaway body: a line to the sky from where it was; a runaway also says it is
// about to leave the world.
static void Phys_ShowDangerousBody(const rigid_body *body)
{
    if (!Dvar_GetBool(phys_debugDangerousRigidBodies))
        return;
    if (!body->get_flag(rigid_body::FLAG_TOO_FAST | rigid_body::FLAG_QUERY_PROBLEM))
        return;
    static const vec4_t red = {1.0f, 0.0f, 0.0f, 1.0f};
    phys_token_mutex_lock(&s_dangerousBodyLock);
    const vec3_t from = {body->m_last_position.x, body->m_last_position.y, body->m_last_position.z};
    const vec3_t sky = {from[0], from[1], from[2] + PHYS_DANGEROUS_LINE_HEIGHT};
    phys_debug_draw_line(from, sky, red, PHYS_DANGEROUS_LINE_MSEC, false);
    if (body->get_flag(rigid_body::FLAG_TOO_FAST)) {
        const phys_vec3 &p = body->m_last_position;
        zkWarning("The rigid body at (%6.2f, %6.2f, %6.2f) is about to freak out! Check if it was improperly placed "
                  "in solid.",
                  p.x, p.y, p.z);
    }
    phys_token_mutex_unlock(&s_dangerousBodyLock);
}

// True for a runaway body, one below the height limit, or one with the extra flag the caller
// names. A body at exactly -10000 is not yet lost. Each query may also draw the debug line, so
// asking has a visible side effect when that console switch is on.
static bool Phys_ObjIsLostOr(physObjId id, uint32_t flag)
{
    const rigid_body *body = Phys_LiveObj(id)->body;
    Phys_ShowDangerousBody(body);
    return body->get_flag(rigid_body::FLAG_TOO_FAST | flag) || body->position().z < PHYS_OBJ_LOST_Z;
}

bool Phys_ObjIsLostOrBroken(physObjId id)
{
    // The extra flag here is the island's sleep flag, so a body carrying it counts whatever its
    // speed or height.
    return Phys_ObjIsLostOr(id, rigid_body::FLAG_ISLAND_ASLEEP);
}

bool Phys_ObjIsLostOrAtRest(physObjId id)
{
    return Phys_ObjIsLostOr(id, rigid_body::FLAG_AT_REST);
}

// ---------------------------------------------------------------------------------------------
// Writes

// The body's position for an object origin under the body's current axes.
static phys_vec3 Phys_BodyPositionFor(const phys_user_data *userData, const phys_vec3 &origin)
{
    return Phys_BodyPositionUnder(userData, userData->body->m_xform.m_axes, origin);
}

static void Phys_PlaceBody(phys_user_data *userData, const phys_vec3 &origin)
{
    rigid_body *body = userData->body;
    // Uses the body's current axes, so a caller that also turns the body must write the axes
    // first. The last position is set to the same point, which leaves no travel between the old
    // place and the new one, and the object's copy is updated so that reads before the next step
    // already agree.
    body->m_xform.m_origin = Phys_BodyPositionFor(userData, origin);
    body->m_last_position = body->m_xform.m_origin;
    userData->objectTransform.m_origin = origin;
    rigid_body_check_value(body, body->m_xform.m_origin);
}

void Phys_ObjSetPosition(physObjId id, const vec3_t position)
{
    phys_user_data *userData = Phys_LiveObj(id);
    if (Phys_RefuseNaN(userData->body, position))
        return;
    Phys_PlaceBody(userData, Phys_Vec(position));
}

void Phys_ObjSetTransform(physObjId id, const vec3_t position, const vec3_t angles)
{
    phys_user_data *userData = Phys_LiveObj(id);
    // Both vectors are tested before anything is written, so bad angles cannot leave the object
    // moved but not turned.
    if (Phys_RefuseNaN(userData->body, position) || Phys_RefuseNaN(userData->body, angles))
        return;
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    const phys_mat33 axes = Phys_Axes(axis);
    userData->objectTransform.m_axes = axes;
    userData->body->m_xform.m_axes = axes;
    Phys_PlaceBody(userData, Phys_Vec(position));
}

void Phys_ObjSetLastPosition(physObjId id, const vec3_t position, const vec3_t axis[3])
{
    phys_user_data *userData = Phys_LiveObj(id);
    if (Phys_RefuseNaN(userData->body, position))
        return;
    const phys_mat33 axes = Phys_Axes(axis);
    rigid_body *body = userData->body;
    body->m_last_position = Phys_BodyPositionUnder(userData, axes, Phys_Vec(position));
    rigid_body_check_value(body, body->m_last_position);
}

// The member pointer picks which body vector to write, so velocity, angular velocity and gravity
// share one NaN test and one value check. The user data's copies are not touched.
static void Phys_SetBodyVector(physObjId id, phys_vec3 rigid_body::*field, const vec3_t value)
{
    rigid_body *body = Phys_LiveObj(id)->body;
    if (Phys_RefuseNaN(body, value))
        return;
    body->*field = Phys_Vec(value);
    rigid_body_check_value(body, body->*field);
}

void Phys_ObjSetVelocity(physObjId id, const vec3_t velocity)
{
    Phys_SetBodyVector(id, &rigid_body::t_vel, velocity);
}

void Phys_ObjSetAngularVelocity(physObjId id, const vec3_t angularVelocity)
{
    Phys_SetBodyVector(id, &rigid_body::a_vel, angularVelocity);
}

// For example, rates of 10 pitch, 20 yaw and 30 roll are stored as (30, 10, 20).
void Phys_ObjSetAngularVelocityFromAngles(physObjId id, const vec3_t angularVelocity)
{
    // Angles are pitch, yaw, roll; the body turns about x by roll, y by pitch and z by yaw.
    const vec3_t rates = {angularVelocity[2], angularVelocity[0], angularVelocity[1]};
    Phys_SetBodyVector(id, &rigid_body::a_vel, rates);
}

void Phys_ObjSetGravity(physObjId id, const vec3_t gravity)
{
    Phys_SetBodyVector(id, &rigid_body::m_gravity, gravity);
}

void Phys_ObjSetUserRigidBodyPosition(physObjId id, const vec3_t position)
{
    phys_user_data *userData = Phys_LiveObj(id);
    ASSERT(userData->body->is_user_rigid_body());
    if (Phys_RefuseNaN(userData->body, position))
        return;
    phys_transform pose;
    phys_transform_identity(&pose);
    // The pose keeps identity axes, so the offset is subtracted without being turned first. The
    // cast below relies on the assert above: only a body made as a user rigid body may come here.
    // The object's own transform follows at the next post-step update.
    pose.m_origin = Phys_Vec(position) - userData->centerOfMassOffset.m_origin;
    rigid_body_set_user_pose(static_cast<user_rigid_body *>(userData->body), pose);
}

// A group node's own mask stays; its members' change.
template <class Change> static void Phys_ChangeCollisionMask(physObjId id, Change &&change)
{
    broad_phase_base *bpb = Phys_LiveObj(id)->m_bpb;
    if (!bpb)
        return;
    if (!bpb->is_bpg()) {
        change(bpb->m_contents);
        return;
    }
    for (broad_phase_info *member = static_cast<broad_phase_group *>(bpb)->m_list_bpi_head; member;
         member = static_cast<broad_phase_info *>(member->m_list_bpb_next))
        change(member->m_contents);
}

void Phys_ObjAddCollisionFlags(physObjId id, uint32_t bits)
{
    Phys_ChangeCollisionMask(id, [bits](uint32_t &mask) { mask |= bits; });
}

void Phys_ObjRemoveCollisionFlags(physObjId id, uint32_t bits)
{
    Phys_ChangeCollisionMask(id, [bits](uint32_t &mask) { mask &= ~bits; });
}

void Phys_ObjAddFlags(physObjId id, uint32_t bits)
{
    Phys_LiveObj(id)->flags |= bits;
}

// ---------------------------------------------------------------------------------------------
// Forces

static bool Phys_IsGone(physObjId id)
{
    return id == PHYS_OBJ_ID_NULL || id == PHYS_OBJ_ID_DEAD;
}

// A force at a world point; at (0, 0, 0) on the centre of mass. Forces out of range come from
// tuned data (presets, console values): the body is reported and the force dropped.
static void Phys_ApplyWorldForce(rigid_body *body, const phys_vec3 &point, const phys_vec3 &force)
{
    // Written as a negated less-than so that a NaN length fails the test as well; a plain
    // greater-or-equal would let it through. A force of exactly 100000 is dropped too.
    if (!(Vec3Length(force) < PHYS_OBJ_MAX_FORCE)) {
        phys_invoke_debug_callback(body);
        return;
    }
    if (point.x == 0.0f && point.y == 0.0f && point.z == 0.0f) {
        // Adding straight to the accumulator gives a push without any turning.
        body->m_force_accum = body->m_force_accum + force;
        rigid_body_check_value(body, body->m_force_accum);
        return;
    }
    rigid_body_add_force(body, force, point, 1.0f);
}

void Phys_ObjAddForce(physObjId id, const vec3_t point, const vec3_t force, bool local)
{
    if (Phys_IsGone(id))
        return;
    rigid_body *body = Phys_LiveObj(id)->body;
    phys_vec3 worldPoint = Phys_Vec(point), worldForce = Phys_Vec(force);
    if (local) {
        // Point and force are both turned from the body's axes to the world's, but only the point
        // gains the body's position, since a force has no place. A local point of (0, 0, 0)
        // therefore becomes the centre of mass.
        worldPoint = body->position() + phys_mat33_transpose_apply(body->m_xform.m_axes, worldPoint);
        worldForce = phys_mat33_transpose_apply(body->m_xform.m_axes, worldForce);
    }
    Phys_ApplyWorldForce(body, worldPoint, worldForce);
}

void Phys_ObjAddTorque(physObjId id, const vec3_t torque)
{
    rigid_body *body = Phys_LiveObj(id)->body;
    const phys_vec3 t = Phys_Vec(torque);
    if (!(Vec3Length(t) < PHYS_OBJ_MAX_TORQUE)) {
        phys_invoke_debug_callback(body);
        return;
    }
    phys_rigid_body_add_torque(body, t);
}

void Phys_ObjBulletImpact(physObjId id, const vec3_t hitPoint, const vec3_t direction, float magnitude, float scale)
{
    if (id == PHYS_OBJ_ID_DEAD)
        return;
    rigid_body *body = Phys_LiveObj(id)->body;
    const phys_vec3 c = body->position();
    // The upward bias is added before normalising, so it tilts the push without changing its
    // strength. Direction (1, 0, 0) with a bias of 0.5 becomes about (0.89, 0, 0.45), and the
    // force still has length magnitude times scale.
    const phys_vec3 biased = Phys_Vec(direction) + phys_vec3(0.0f, 0.0f, Dvar_GetFloat(phys_bulletUpBias));
    const float length = Vec3Length(biased);
    // A direction that exactly cancels the bias has length 0; dividing by 1 instead leaves a zero
    // force rather than NaN.
    const phys_vec3 d = biased * (1.0f / (length > 0.0f ? length : 1.0f));
    const phys_vec3 hit = Phys_Vec(hitPoint);
    // Moves the point of attack further out along the line from the centre of mass, which
    // lengthens the lever and adds spin. With the centre at 100, the hit at 110 and a scale of
    // 0.5, the force acts at 115; a scale of 0 leaves it at the hit.
    const phys_vec3 point = hit + (hit - c) * Dvar_GetFloat(phys_bulletSpinScale);
    Phys_ApplyWorldForce(body, point, d * (magnitude * scale));
}

// A push of magnitude along direction at the lever's fraction from the centre of mass to the hit.
uint16_t Phys_ObjGetImpulseCount(physObjId id)
{
    return Phys_LiveObj(id)->impulseCount;
}

void Phys_ObjSetImpulseCount(physObjId id, uint16_t count)
{
    Phys_LiveObj(id)->impulseCount = count;
}

void Phys_ObjApplyImpulse(physObjId id, const vec3_t linearVelocity, const vec3_t angularAxis, float angularSpeed,
                          float factor)
{
    rigid_body *body = Phys_LiveObj(id)->body;
    const vec3_t turn = {angularAxis[0] * angularSpeed, angularAxis[1] * angularSpeed, angularAxis[2] * angularSpeed};
    // The inputs are tested before either velocity changes, so the impulse is applied whole or not
    // at all. A NaN angular speed shows up in turn, while factor needs its own test and is refused
    // without a report.
    if (Phys_RefuseNaN(body, linearVelocity) || Phys_RefuseNaN(body, turn) || std::isnan(factor))
        return;
    // Changes velocity directly, so mass plays no part and the force limit does not apply. A
    // linear velocity of 200 with a factor of 0.5 adds 100.
    body->t_vel = body->t_vel + Phys_Vec(linearVelocity) * factor;
    body->a_vel = body->a_vel + Phys_Vec(turn) * factor;
    rigid_body_check_value(body, body->t_vel);
    rigid_body_check_value(body, body->a_vel);
}

static void Phys_ObjPushFromHit(physObjId id, const vec3_t hitPoint, const vec3_t direction, float magnitude, float lever)
{
    rigid_body *body = Phys_LiveObj(id)->body;
    const phys_vec3 c = body->position();
    const phys_vec3 point = c + (Phys_Vec(hitPoint) - c) * lever;
    Phys_ApplyWorldForce(body, point, Phys_Vec(direction) * magnitude);
}

void Phys_ObjApplyHit(physObjId id, const vec3_t hitPoint, const vec3_t direction, int meansOfDeath,
                      const PhysPreset *preset)
{
    if (Phys_IsGone(id))
        return;
    switch (meansOfDeath) {
    case HIT_MOD_UNKNOWN: {
        // Here the length of direction carries the strength of the hit. It is split into a unit
        // vector and a magnitude because the upward bias must be added to a unit direction to tilt
        // every hit by the same rule.
        vec3_t unit = {direction[0], direction[1], direction[2]};
        const float length = Vec3Normalize(unit);
        Phys_ObjBulletImpact(id, hitPoint, unit, length, preset->bulletForceScale);
        return;
    }
    case HIT_MOD_GRENADE_SPLASH:
    case HIT_MOD_PROJECTILE_SPLASH:
    case HIT_MOD_EXPLOSIVE:
        Phys_ObjPushFromHit(id, hitPoint, direction, DynEnt_ExplodeForce() * preset->explosiveForceScale, 0.15f);
        return;
    case HIT_MOD_BURNED: {
        // A small random twist on each axis, far below the torque limit, followed by a light push
        // through the centre of mass. This case does not read the preset.
        const vec3_t torque = {RandomFloatRange(-5.0f, 5.0f), RandomFloatRange(-5.0f, 5.0f),
                               RandomFloatRange(-5.0f, 5.0f)};
        Phys_ObjAddTorque(id, torque);
        Phys_ObjPushFromHit(id, hitPoint, direction, 1.0f, 0.0f);
        return;
    }
    default:
        Phys_ObjPushFromHit(id, hitPoint, direction, DynEnt_BulletForce() * preset->bulletForceScale, 0.8f);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Presets made without a file

void Phys_PresetFillDefaults(PhysPreset *preset, const vec3_t size, int surfaceType)
{
    ASSERT(preset);
    // Zero stands for "not set" in bounce, friction and mass, so a preset cannot ask for a true
    // zero in them. The fields that follow are overwritten whatever they held.
    if (preset->bounce == 0.0f)
        preset->bounce = 0.25f;
    if (preset->friction == 0.0f)
        preset->friction = 1.0f;
    preset->bulletForceScale = 1.0f;
    preset->explosiveForceScale = 1.0f;
    preset->canFloat = Phys_SurfaceTypeFloats(surfaceType) ? 1 : 0;
    preset->gravityScale = surfaceType == SURF_TYPE_FOLIAGE ? 0.3f : 1.0f;
    if (preset->mass == 0.0f) {
        // Uses the sum of the three sides, not the volume: a size of (20, 30, 50) with a mass
        // scale of 2 gives 200. The result is held between 1 and 1000 before the scaling below.
        const float mass = (size[0] + size[1] + size[2]) * Phys_SurfaceTypeMassScale(surfaceType);
        preset->mass = mass <= 1.0f ? 1.0f : mass >= 1000.0f ? 1000.0f : mass;
    }
    // Applies to a mass the caller supplied as well as to a derived one, so 200 becomes 0.2 either
    // way. Fill a preset only once: a second pass would find 0.2 already set and shrink it to
    // 0.0002.
    preset->mass *= 0.001f;
    memset(preset->massOffset, 0, sizeof(preset->massOffset));
    memset(preset->buoyancyMin, 0, sizeof(preset->buoyancyMin));
    memset(preset->buoyancyMax, 0, sizeof(preset->buoyancyMax));
    preset->flags |= 0x2;
}
