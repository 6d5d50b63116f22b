// The six states of a ragdoll body and the per-step update: waiting for the skeleton, capturing
// two poses, building the physics, simulating with the idle test, joint friction and the debug
// hold, and freezing until an impulse wakes the body again.
#include <cmath>
#include <cstring>

#include "cgame/cg_ragdoll_queries.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_joint.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "ragdoll/ragdoll.h"
#include "ragdoll/ragdoll_dvars.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "win32/win_threads.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/xanim.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

enum : int {
    RAGDOLL_SKELETON_WAIT_FRAMES = 4,
    RAGDOLL_READY_BONES = 3,
    RAGDOLL_REST_MSEC = 250,
    RAGDOLL_HOLD_BONE = 3,
    RAGDOLL_DEBUG_DRAWN_BONES = 8,
    RAGDOLL_DEBUG_JOINTS = 4,
};

enum : uint32_t {
    RAGDOLL_OBJ_FLAG_HELD = 0x40,
};

#define RAGDOLL_MAX_CAPTURE_SPEED 600.0f
#define RAGDOLL_MAX_CAPTURE_UP 50.0f
#define RAGDOLL_FALLING_SPEED -2500.0f
#define RAGDOLL_REST_SHARE 0.75f
#define RAGDOLL_HOLD_RAISE 60.0f

typedef bool (*RagdollEnterFn)(RagdollBody *body, int prevState, int state);
typedef bool (*RagdollExitFn)(RagdollBody *body, int prevState, int state);
typedef void (*RagdollUpdateFn)(RagdollBody *body, int msec);

// One row per state. A null handler counts as success, and false from enter or exit refuses the
// transition in Ragdoll_SetState. An update leaves its state by calling Ragdoll_SetState itself.
struct RagdollStateHandlers {
    RagdollEnterFn enter;
    RagdollExitFn exit;
    RagdollUpdateFn update;
};

// ---------------------------------------------------------------------------------------------
// State 0: no body

static bool Ragdoll_EnterNone(RagdollBody *body, int, int)
{
    // The physics is reset before the memset, which wipes the object and joint pointers needed to
    // release it. The references and the definition are put back afterwards.
    Ragdoll_ResetPhysics(body);
    const int references = body->references;
    const int ragdollDef = body->ragdollDef;
    memset(static_cast<void *>(body), 0, sizeof(*body));
    body->references = references;
    body->ragdollDef = ragdollDef;
    return true;
}

static void Ragdoll_CopyCounts(RagdollBody *body)
{
    const RagdollDef *def = Ragdoll_BodyGetDef(body);
    body->numBones = def->numBones;
    body->numJoints = def->numJoints;
    body->numLerpBones = 0;
}

static bool Ragdoll_ExitNone(RagdollBody *body, int, int)
{
    Ragdoll_CopyCounts(body);
    return true;
}

// ---------------------------------------------------------------------------------------------
// State 1: waiting for the skeleton

// A fresh lookup each time: the model instance may have changed since the last one.
static bool Ragdoll_FindBone(const DObj *obj, uint32_t name, uint8_t *index)
{
    *index = DOBJ_BONE_NOT_LOOKED_UP;
    return name && DObjGetBoneIndex(obj, name, index);
}

// Looks up the one or two model bones a ragdoll bone follows. On failure animBones[0] is 255,
// which Ragdoll_CapturePose tests. Without a second name animBones[1] is 0; a second name that is
// not found fails the whole bone.
bool Ragdoll_FindAnimBones(const DObj *obj, const RagdollBoneDef *boneDef, RagdollBone *bone)
{
    if (!Ragdoll_FindBone(obj, boneDef->animBoneNames[0], &bone->animBones[0])) {
        bone->animBones[0] = 255;
        return false;
    }
    bone->animBones[1] = 0;
    if (boneDef->animBoneNames[1] && !Ragdoll_FindBone(obj, boneDef->animBoneNames[1], &bone->animBones[1])) {
        bone->animBones[0] = bone->animBones[1] = 255;
        return false;
    }
    return true;
}

// Ready means that the model instance exists and the names of the first three definition bones
// resolve. A first name of zero counts as not found; a second name may be zero.
bool Ragdoll_SkeletonReady(RagdollBody *body)
{
    const DObj *obj = Ragdoll_BodyGetObj(body);
    if (!obj)
        return false;
    const RagdollDef *def = Ragdoll_BodyGetDef(body);
    for (int i = 0; i < RAGDOLL_READY_BONES; ++i) {
        const RagdollBoneDef &boneDef = def->bones[i];
        uint8_t index;
        if (!Ragdoll_FindBone(obj, boneDef.animBoneNames[0], &index))
            return false;
        if (boneDef.animBoneNames[1] && !Ragdoll_FindBone(obj, boneDef.animBoneNames[1], &index))
            return false;
    }
    return true;
}

// A bone that fails the lookup does not stop the others; its 255 makes the captures pass over it.
static void Ragdoll_BindBones(RagdollBody *body, const DObj *obj)
{
    const RagdollDef *def = Ragdoll_BodyGetDef(body);
    for (int i = 0; i < body->numBones; ++i) {
        body->bones[i].parentBone = def->bones[i].parent;
        Ragdoll_FindAnimBones(obj, &def->bones[i], &body->bones[i]);
    }
}

// Tries again for stateFrames 0 to 3; at 4 it warns and drops the body without another look.
static void Ragdoll_UpdateWaitForSkeleton(RagdollBody *body, int)
{
    if (body->stateFrames < RAGDOLL_SKELETON_WAIT_FRAMES) {
        if (Ragdoll_SkeletonReady(body))
            Ragdoll_SetState(body, BS_VELOCITY_CAPTURE);
        return;
    }
    Com_PrintWarning(CON_CHANNEL_PHYS, "Ragdoll activation timed out waiting for dobj 0x%x\n", body->dobj);
    Ragdoll_SetState(body, BS_NONE);
}

static bool Ragdoll_EnterWaitForSkeleton(RagdollBody *body, int, int)
{
    Ragdoll_UpdateWaitForSkeleton(body, 0);
    return true;
}

// Binds on the way out, so that the indexes are set before the first pose is captured.
static bool Ragdoll_ExitWaitForSkeleton(RagdollBody *body, int, int state)
{
    if (state == BS_NONE)
        return true;
    if (const DObj *obj = Ragdoll_BodyGetObj(body))
        Ragdoll_BindBones(body, obj);
    return true;
}

// Bodies in BS_NONE or still waiting are turned down, since the wait binds the bones when it ends.
// An unready skeleton leaves the old indexes in place.
bool Ragdoll_RebindSkeleton(RagdollHandle handle)
{
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    if (body->state <= BS_WAIT_FOR_SKELETON)
        return false;
    if (!Ragdoll_SkeletonReady(body))
        return false;
    Ragdoll_BindBones(body, Ragdoll_BodyGetObj(body));
    return true;
}

// ---------------------------------------------------------------------------------------------
// State 2: velocity capture

bool Ragdoll_GetBoneWorldTransform(DObj *obj, const cpose_t *pose, int boneIndex, vec3_t position, vec4_t quat)
{
    // The bone is calculated before the matrices are read, or the copy could be of an older pose.
    // Without matrices both outputs stay untouched.
    CG_DObjCalcBone(pose, obj, boneIndex);
    const DObjAnimMat *skel = DObjGetSkelMat(obj);
    if (!skel)
        return false;
    Vec3Copy(skel[boneIndex].trans, position);
    Vec4Copy(skel[boneIndex].quat, quat);
    return true;
}

// Bones marked 255 keep what the buffer held. A missing model instance changes nothing, but a
// missing pose moves the body to BS_NONE, so callers test body->state afterwards.
void Ragdoll_CapturePose(RagdollBody *body, RagdollOrientation *buffer)
{
    DObj *obj = Ragdoll_BodyGetObj(body);
    if (!obj)
        return;
    const cpose_t *pose = Ragdoll_BodyGetPose(body);
    if (!pose) {
        Ragdoll_SetState(body, BS_NONE);
        return;
    }
    for (int i = 0; i < body->numBones; ++i) {
        if (body->bones[i].animBones[0] != 255)
            Ragdoll_GetBoneWorldTransform(obj, pose, body->bones[i].animBones[0], buffer[i].origin,
                                          buffer[i].orientation);
    }
}

// Takes two poses one step apart. The first step captures and returns; the next flips the buffers,
// so that the first pose becomes the previous one, and stateMsec is the time between them, for
// example 50 after a step of 50 ms.
static void Ragdoll_UpdateVelocityCapture(RagdollBody *body, int)
{
    body->curOrientationBuffer ^= 1;
    if (body->stateFrames > 0) {
        body->captureMsec = body->stateMsec;
    } else {
        Ragdoll_CapturePose(body, Ragdoll_CurrentOrientations(body));
        if (body->state != BS_VELOCITY_CAPTURE)
            return;
        if (!(body->flags & RAGDOLL_FLAG_NO_INITIAL_VELOCITY))
            return;
        // With the flag set both buffers are filled in one step. Equal poses give zero velocity,
        // and a captureMsec of 1 avoids a division by zero.
        body->curOrientationBuffer ^= 1;
        body->captureMsec = 1;
    }
    Ragdoll_CapturePose(body, Ragdoll_CurrentOrientations(body));
    if (body->state == BS_VELOCITY_CAPTURE)
        Ragdoll_SetState(body, BS_BUILD_PHYSICS);
}

// ---------------------------------------------------------------------------------------------
// State 3: building the physics

static void Ragdoll_ClampCaptureVelocity(vec3_t velocity)
{
    // The length is limited first, keeping the direction, then the upward part: (600, 0, 800) has
    // length 1000, is scaled by 0.6 to (360, 0, 480) and ends as (360, 0, 50).
    if (Vec3LengthSq(velocity) > RAGDOLL_MAX_CAPTURE_SPEED * RAGDOLL_MAX_CAPTURE_SPEED)
        Vec3Scale(velocity, RAGDOLL_MAX_CAPTURE_SPEED / Vec3Length(velocity), velocity);
    if (velocity[2] > RAGDOLL_MAX_CAPTURE_UP)
        velocity[2] = RAGDOLL_MAX_CAPTURE_UP;
}

static void Ragdoll_NormalizeQuat(vec4_t quat)
{
    if (Vec4LengthSq(quat) > 0.0f)
        Vec4Normalize(quat);
}

void Ragdoll_CaptureVelocity(const RagdollOrientation &previous, const RagdollOrientation &current, int captureMsec,
                             vec3_t velocity, vec3_t angularVelocity)
{
    // Turns a change per captureMsec into one per second: at 50 ms the factor is 20, so 10 units
    // become 200 units per second. Callers must not pass 0.
    const float s = 1000.0f / static_cast<float>(captureMsec);
    Vec3Sub(current.origin, previous.origin, velocity);
    Vec3Scale(velocity, s, velocity);
    vec4_t qc, qp, dq;
    Vec4Copy(current.orientation, qc);
    Ragdoll_NormalizeQuat(qc);
    Vec4Copy(previous.orientation, qp);
    // A quaternion and its negative are the same rotation; the flip makes the difference take the
    // short way round.
    if (Vec4Dot(qc, qp) < 0.0f) {
        for (float &c : qp)
            c = -c;
    }
    Ragdoll_NormalizeQuat(qp);
    RagdollQuat_MultiplyConjugate(qc, qp, dq);
    Ragdoll_NormalizeQuat(dq);
    RagdollQuat_ToRotationVector(dq, angularVelocity);
    Vec3Scale(angularVelocity, Dvar_GetFloat(ragdoll_rotvel_scale) * s, angularVelocity);
    Ragdoll_ClampCaptureVelocity(velocity);
}

static void Ragdoll_SetInitialVelocities(RagdollBody *body)
{
    if (body->captureMsec == 0)
        return;
    const RagdollOrientation *current = Ragdoll_CurrentOrientations(body);
    const RagdollOrientation *previous = Ragdoll_PreviousOrientations(body);
    for (int i = 0; i < body->numBones; ++i) {
        const physObjId obj = body->bones[i].physObj;
        if (!obj)
            continue;
        vec3_t velocity, angularVelocity;
        Ragdoll_CaptureVelocity(previous[i], current[i], body->captureMsec, velocity, angularVelocity);
        Phys_ObjSetAngularVelocity(obj, angularVelocity);
        Phys_ObjSetVelocity(obj, velocity);
    }
}

static void Ragdoll_DumpAnims(RagdollBody *body)
{
    if (!Dvar_GetBool(ragdoll_dump_anims))
        return;
    const cpose_t *pose = Ragdoll_BodyGetPose(body);
    static const vec3_t noOrigin = {0.0f, 0.0f, 0.0f};
    const float *origin = pose ? pose->origin : noOrigin;
    Com_Printf(CON_CHANNEL_PHYS, "Ragdoll initial state in solid, using regular anim. Pos (%0.f %0.f %0.f)\n",
               origin[0], origin[1], origin[2]);
    if (const DObj *obj = Ragdoll_BodyGetObj(body))
        XAnimDisplay(obj, "Ragdoll anim tree: ");
}

// The body does not stay in this state: the handler moves it on to BS_SIMULATING or BS_NONE from
// inside the outer Ragdoll_SetState call, so the state needs no update.
static bool Ragdoll_EnterBuildPhysics(RagdollBody *body, int, int)
{
    DObj *obj = Ragdoll_BodyGetObj(body);
    if (!obj || !DObjGetSkelMat(obj) || !Ragdoll_BuildPhysics(body)) {
        Ragdoll_SetState(body, BS_NONE);
        return false;
    }
    Ragdoll_SetBodiesFromOrientations(body, Ragdoll_CurrentOrientations(body));
    Ragdoll_SetInitialVelocities(body);
    // Tested only once the bodies stand in the captured pose. A failure wipes the body, which
    // releases the physics just built.
    if (Ragdoll_TunnelTest(body)) {
        Ragdoll_SetState(body, BS_SIMULATING);
    } else {
        Ragdoll_DumpAnims(body);
        Ragdoll_SetState(body, BS_NONE);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// State 4: simulating

static bool Ragdoll_IsIdle(RagdollBody *body, int msec)
{
    // A held or tied body does not go idle, not even at the life limit. Below, restMsec is
    // advanced as a side effect, so one call per step keeps it right.
    if (body->debugHold || body->tiedEntity)
        return false;
    int withBody = 0;
    int atRest = 0;
    float fallSum = 0.0f;
    for (int i = 0; i < body->numBones; ++i) {
        const physObjId obj = body->bones[i].physObj;
        if (!obj)
            continue;
        ++withBody;
        vec3_t velocity, angular;
        Phys_ObjGetVelocity(obj, velocity, angular);
        fallSum += velocity[2];
        atRest += Phys_ObjIsLostOrBroken(obj) ? 1 : 0;
    }
    // A mean vertical velocity under -2500 freezes the body without the rest time; withBody guards
    // the division.
    if (withBody && fallSum / static_cast<float>(withBody) < RAGDOLL_FALLING_SPEED)
        return true;
    if (body->stateMsec > Dvar_GetInt(ragdoll_max_life))
        return true;
    // The share must be exceeded: 6 of 8 bodies are not enough, 7 are. A step without it clears
    // the time. With steps of 50 ms the fifth reaches 250 and the sixth, at 300, freezes the body.
    if (static_cast<float>(atRest) > RAGDOLL_REST_SHARE * static_cast<float>(withBody))
        body->restMsec += msec;
    else
        body->restMsec = 0;
    return body->restMsec > RAGDOLL_REST_MSEC;
}

// Raises the friction from one to two times the definition's value. If ragdoll_jointlerp_time is
// 1000, a body 500 ms into the simulation has a factor of 1.5, so a friction of 4 becomes 6; from
// 1000 ms on the factor stays 2.
static void Ragdoll_UpdateJointFriction(RagdollBody *body)
{
    const RagdollDef *def = Ragdoll_BodyGetDef(body);
    float blend = static_cast<float>(body->stateMsec) / static_cast<float>(Dvar_GetInt(ragdoll_jointlerp_time));
    blend = blend < 0.0f ? 0.0f : blend > 1.0f ? 1.0f : blend;
    const float factor = 1.0f + blend;
    for (int j = 0; j < def->numJoints && j < RAGDOLL_MAX_JOINTS; ++j) {
        const PhysJoint joint = body->joints[j].constraint;
        if (!joint)
            continue;
        const RagdollJointDef &jointDef = def->joints[j];
        if (jointDef.type == RAGDOLL_JOINT_HINGE) {
            Phys_JointSetDampScale(joint, jointDef.friction[0] * factor);
        } else if (jointDef.type == RAGDOLL_JOINT_SWIVEL) {
            const float range[2] = {jointDef.friction[0] * factor, jointDef.friction[1] * factor};
            Phys_JointSetDampRange(joint, range);
        }
    }
}

static void Ragdoll_ReleaseDebugHold(RagdollBody *body)
{
    if (!body->debugHold)
        return;
    if (const physObjId held = body->bones[RAGDOLL_HOLD_BONE].physObj)
        held->flags &= ~RAGDOLL_OBJ_FLAG_HELD;
    phys_destroy_rbc_point(body->debugHold);
    // Null in debugHold is what lets Ragdoll_IsIdle freeze the body and Ragdoll_DebugDraw create a
    // new hold.
    body->debugHold = nullptr;
}

// Ties the bone to a world point 60 units above it, so a bone at height 100 is pulled towards 160.
// The caller has checked that the bone has a physics object. If no constraint is returned,
// debugHold stays null and the next step tries again.
static void Ragdoll_CreateDebugHold(RagdollBody *body)
{
    const physObjId held = body->bones[RAGDOLL_HOLD_BONE].physObj;
    rbc_point *hold = phys_create_rbc_point(held->body, phys_get_world_rigid_body(), true);
    if (!hold)
        return;
    vec3_t position, axis[3];
    Phys_ObjGetTransform(held, position, axis);
    // The bone-side anchor sits at the bone's origin, in the rigid body's own frame.
    const rigid_body *rb = held->body;
    const phys_vec3 origin(position[0], position[1], position[2]);
    const phys_vec3 boneAnchor = phys_mat33_apply(rb->m_xform.m_axes, origin - rb->m_xform.m_origin);
    const phys_vec3 worldAnchor(position[0], position[1], position[2] + RAGDOLL_HOLD_RAISE);
    rbc_point_set_anchors(hold, boneAnchor, worldAnchor);
    held->flags |= RAGDOLL_OBJ_FLAG_HELD;
    body->debugHold = hold;
}

// The collision geometry of the first eight bones, each in its object's frame.
static void Ragdoll_DrawBoneGeometry(const RagdollBody *body)
{
    for (int i = 0; i < body->numBones && i < RAGDOLL_DEBUG_DRAWN_BONES; ++i) {
        const physObjId obj = body->bones[i].physObj;
        if (!obj)
            continue;
        vec3_t origin, axis[3];
        Phys_ObjGetTransform(obj, origin, axis);
        for (const gjk_base_t *geom = obj->m_gjk_geom_list.m_head; geom; geom = geom->m_next) {
            const phys_debug_geom_t placed = {geom, origin, axis};
            PhysDebug_DrawGeom(&placed);
        }
    }
}

static void Ragdoll_DrawJoints(const RagdollBody *body)
{
    for (const RagdollJoint &joint : body->joints) {
        if (joint.constraint)
            phys_debug_draw_constraint(joint.constraint);
    }
}

// Level 1 draws bone geometry, 2 and 3 add the hold, 4 also draws the joints. Any level below 2
// releases an existing hold.
static void Ragdoll_DebugDraw(RagdollBody *body)
{
    const int debug = Dvar_GetInt(ragdoll_debug);
    if (debug == RAGDOLL_DEBUG_JOINTS)
        Ragdoll_DrawJoints(body);
    if (debug > 0)
        Ragdoll_DrawBoneGeometry(body);
    if (debug < 2)
        Ragdoll_ReleaseDebugHold(body);
    else if (!body->debugHold && body->bones[RAGDOLL_HOLD_BONE].physObj)
        Ragdoll_CreateDebugHold(body);
}

// The idle test comes first: freezing resets the physics, so the bodies must not be read after it.
// The pose read back here is the one Ragdoll_ExitFrozen rebuilds from.
static void Ragdoll_UpdateSimulating(RagdollBody *body, int msec)
{
    if (Ragdoll_IsIdle(body, msec)) {
        Ragdoll_SetState(body, BS_FROZEN);
        return;
    }
    Ragdoll_ReadBodies(body, Ragdoll_CurrentOrientations(body));
    Ragdoll_UpdateJointFriction(body);
    Ragdoll_ApplyPendingImpulses(body);
    Ragdoll_DebugDraw(body);
}

// ---------------------------------------------------------------------------------------------
// State 5: frozen

static bool Ragdoll_EnterFrozen(RagdollBody *body, int, int)
{
    Ragdoll_ResetPhysics(body);
    return true;
}

// Waking rebuilds the physics from the stored pose without captured velocities. False leaves the
// body frozen.
static bool Ragdoll_ExitFrozen(RagdollBody *body, int, int state)
{
    if (state == BS_NONE || state == BS_WAIT_FOR_SKELETON)
        return true;
    // The build comes last, so a refusal by an earlier test leaves nothing built.
    if (!Ragdoll_SkeletonReady(body) || !Ragdoll_BodyHasPose(body) ||
        Ragdoll_CountSimulating() >= Dvar_GetInt(ragdoll_max_simulating) || !Ragdoll_BuildPhysics(body))
        return false;
    const RagdollOrientation *current = Ragdoll_CurrentOrientations(body);
    Ragdoll_SetBodiesFromOrientations(body, current);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Transitions and the step

static const RagdollStateHandlers s_ragdollStates[RAGDOLL_NUM_STATES] = {
    {Ragdoll_EnterNone, Ragdoll_ExitNone, nullptr},
    {Ragdoll_EnterWaitForSkeleton, Ragdoll_ExitWaitForSkeleton, Ragdoll_UpdateWaitForSkeleton},
    {nullptr, nullptr, Ragdoll_UpdateVelocityCapture},
    {Ragdoll_EnterBuildPhysics, nullptr, nullptr},
    {nullptr, nullptr, Ragdoll_UpdateSimulating},
    {Ragdoll_EnterFrozen, Ragdoll_ExitFrozen, nullptr},
};

// Exit runs while body->state is still the old state and may refuse. Enter runs with the new state
// already set, so it can make a further transition itself. Asking for the current state succeeds
// without running handlers or clearing counters.
bool Ragdoll_SetState(RagdollBody *body, int state)
{
    ASSERT_MSG(static_cast<unsigned>(state) < static_cast<unsigned>(RAGDOLL_NUM_STATES),
               "state doesn't index RAGDOLL_NUM_STATES\n\t%i not in [0, %i)", state, RAGDOLL_NUM_STATES);
    const int prevState = body->state;
    ASSERT_MSG(static_cast<unsigned>(prevState) < static_cast<unsigned>(RAGDOLL_NUM_STATES),
               "prevState doesn't index RAGDOLL_NUM_STATES\n\t%i not in [0, %i)", prevState, RAGDOLL_NUM_STATES);
    if (state == prevState)
        return true;
    if (s_ragdollStates[prevState].exit && !s_ragdollStates[prevState].exit(body, prevState, state))
        return false;
    body->state = state;
    if (s_ragdollStates[state].enter && !s_ragdollStates[state].enter(body, prevState, state)) {
        // Rolls back only if enter left the state alone. After a failed build
        // Ragdoll_EnterBuildPhysics has already moved the body to BS_NONE, and that stands.
        if (body->state == state)
            body->state = prevState;
        return false;
    }
    body->stateMsec = 0;
    body->stateFrames = 0;
    body->restMsec = 0;
    return true;
}

// Runs again while the update changes the state, so a body whose skeleton is ready captures its
// first pose in the same step. Counters grow after the loop, for the state the body ends in.
void Ragdoll_StepBody(RagdollBody *body, int msec)
{
    ASSERT(static_cast<unsigned>(body->state) < static_cast<unsigned>(RAGDOLL_NUM_STATES));
    int state;
    do {
        state = body->state;
        if (s_ragdollStates[state].update)
            s_ragdollStates[state].update(body, msec);
    } while (body->state != state);
    ++body->stateFrames;
    body->stateMsec += msec;
}

void Ragdoll_RestartBodies()
{
    for (RagdollBody *body = Ragdoll_FirstBody(); body; body = Ragdoll_NextBody(body)) {
        ASSERT(Ragdoll_BodyInUse(body));
        if (body->state < BS_VELOCITY_CAPTURE)
            continue;
        // The rebuild makes new rigid bodies and the counts may have changed: the old physics
        // goes first and the counts follow the definition again.
        Ragdoll_ResetPhysics(body);
        Ragdoll_CopyCounts(body);
        Ragdoll_SetState(body, BS_WAIT_FOR_SKELETON);
    }
}

void Ragdoll_Update(int msec)
{
    ASSERT(Sys_IsMainThread());
    // The dvars are tested for null before their values are read. While the game is paused no
    // state or rest time passes.
    if (!Ragdoll_IsClientInitialised() || !ragdoll_enable || !Dvar_GetBool(ragdoll_enable) || !cl_paused ||
        Dvar_GetInt(cl_paused))
        return;
    for (RagdollBody *body = Ragdoll_FirstBody(); body; body = Ragdoll_NextBody(body)) {
        ASSERT(Ragdoll_BodyInUse(body));
        Ragdoll_StepBody(body, msec);
    }
}
