// A ragdoll body's physics: one capsule rigid body per bone, one broad-phase group holding them
// with the bone pairs that collide with each other, the hinge and swivel joints, the tunnel test
// against the world, the moves between the orientation buffers and the rigid bodies, and the
// teardown.
#include <cmath>
#include <cstring>

#include "cgame/cg_ragdoll_queries.h"
#include "physics/phys_assets.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_world.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "ragdoll/ragdoll.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

enum : uint32_t {
    // Physics-object flags the client entity asks for (its flag bits 23 and 24), and the one every
    // ragdoll bone carries.
    RAGDOLL_OBJ_FLAG_ENT_BIT23 = 0x4,
    RAGDOLL_OBJ_FLAG_ENT_BIT24 = 0x10,
    RAGDOLL_OBJ_FLAG_BONE = 0x20,
    RAGDOLL_ENT_FLAG_BIT23 = 1u << 23,
    RAGDOLL_ENT_FLAG_BIT24 = 1u << 24,
    // Contents mask that Ragdoll_Trace passes to CM_BoxTrace for the root's own test and for the
    // root-to-bone traces.
    RAGDOLL_TUNNEL_CONTENTS = 0x280ec93,
};

enum : int {
    RAGDOLL_CAPSULE_SURFACE_TYPE = 7,
    // Upper bound on passes in Ragdoll_RelaxJoints, so joints that never settle cannot hold up the
    // caller.
    RAGDOLL_RELAX_ITERATIONS = 100,
    // Bone 3's capsule reaches two units further out.
    RAGDOLL_LONG_BONE = 3,
};

#define RAGDOLL_LONG_BONE_EXTRA 2.0f
// Largest joint error that still counts as settled; a pass at or below it ends the relaxing early.
#define RAGDOLL_RELAX_TOLERANCE 1e-5f
#define RAGDOLL_JOINT_FRICTION_SCALE 15.0f
#define RAGDOLL_HALF_PI 1.5707964f
// Share of the unblocked part of a trace that a bone is moved to, which leaves it short of the
// surface that was hit.
#define RAGDOLL_TUNNEL_PULL_BACK 0.8f
#define RAGDOLL_ANCHOR_RAISE 15.0f
#define RAGDOLL_ANCHOR_REACH 10.0f
#define RAGDOLL_LOST_COORD 100000.0f

// ---------------------------------------------------------------------------------------------
// One bone's rigid body

static void Ragdoll_BonePreset(const RagdollBoneDef *boneDef, PhysPreset *preset)
{
    // Clearing first means each preset field not named below is zero rather than stack garbage.
    memset(preset, 0, sizeof(*preset));
    preset->name = "ragdoll_bone";
    preset->mass = boneDef->mass;
    preset->bounce = 0.0f;
    preset->friction = boneDef->friction;
    preset->bulletForceScale = 1.0f;
    preset->explosiveForceScale = 1.0f;
    preset->canFloat = 1;
    preset->gravityScale = 1.0f;
}

// Takes a model-space point to world space by weighting the rows of the pose axis and adding the
// pose origin. With the origin at (10, 0, 0) and a yaw of 90 degrees, axis[0] is (0, 1, 0), so the
// local point (5, 0, 0) becomes (10, 5, 0).
static void Ragdoll_PosePoint(const vec3_t axis[3], const cpose_t *pose, const float *local, vec3_t out)
{
    for (int c = 0; c < 3; ++c)
        out[c] = pose->origin[c] + local[0] * axis[0][c] + local[1] * axis[1][c] + local[2] * axis[2][c];
}

// Needs bone->length and bone->capsuleCentre to be filled in already, since the capsule is built
// from them in the bone's own frame. Mass and friction come from the definition, by way of the
// preset.
static physObjId Ragdoll_CreateCapsuleBody(const RagdollBody *body, int i, const vec3_t position, const vec4_t quat)
{
    const RagdollBoneDef *boneDef = &Ragdoll_BodyGetDef(body)->bones[i];
    const RagdollBone *bone = &body->bones[i];
    const float halfLength = bone->length * 0.5f + (i == RAGDOLL_LONG_BONE ? RAGDOLL_LONG_BONE_EXTRA : 0.0f);
    // The list starts empty and the builder is bound to it, so the capsule pushed below is what
    // Phys_ObjCreate finds in the list.
    gjk_geom_list list = {nullptr, 0};
    create_gjk_geom_collision_visitor builder(&list);
    builder.push_geom(
        gjk_capsule_create(bone->capsuleCentre, boneDef->radius, halfLength, 0, RAGDOLL_CAPSULE_SURFACE_TYPE, &builder));
    PhysPreset preset;
    Ragdoll_BonePreset(boneDef, &preset);
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    return Phys_ObjCreate(position, quat, still, &preset, &list, -1, body->dobj, PHYS_OBJ_TYPE_RAGDOLL);
}

// A capsule too thin or too light for its mass and size (a definition's radius or mass near 0)
// has its inertia refused by the library: a joint between such bodies cannot be solved.
static bool Ragdoll_BodyCanTurn(physObjId obj)
{
    // Each of the three axes has to pass; one zero component is enough to reject the body, and a
    // NaN fails the comparison too.
    const phys_vec3 &inverse = obj->body->m_inv_inertia;
    return inverse.x > 0.0f && inverse.y > 0.0f && inverse.z > 0.0f;
}

// False only when the body cannot be made; a bone whose animation bones are missing gets none.
static bool Ragdoll_CreateBoneBody(RagdollBody *body, int i)
{
    const RagdollDef *def = Ragdoll_BodyGetDef(body);
    const RagdollBoneDef *boneDef = &def->bones[i];
    ASSERT(def->bound);
    DObj *obj = Ragdoll_BodyGetObj(body);
    if (!obj)
        return false;
    RagdollBone *bone = &body->bones[i];
    // Leaving here keeps parentBone, length and the capsule unset, yet it is not a failure: the
    // loops over bones test physObj and pass over a bone that has none.
    if (!Ragdoll_FindAnimBones(obj, boneDef, bone))
        return true;
    const cpose_t *pose = Ragdoll_BodyGetPose(body);
    ASSERT(pose);
    if (!pose)
        return false;
    vec3_t axis[3];
    Ragdoll_PoseAxis(pose, axis);
    DObjAnimMat base;
    // The base pose matrix is relative to the model, so its rotation and translation are both
    // combined with the entity's pose to place the body in the world.
    DObjGetBasePoseMatrix(obj, bone->animBones[0], &base);
    vec4_t poseQuat, quat;
    RagdollQuat_FromAxis(axis, poseQuat);
    RagdollQuat_Multiply(poseQuat, base.quat, quat);
    vec4_t flipped;
    // The flip turns the bone half a turn about its own z axis, so a capsule laid along local x
    // points the opposite way while the origin stays put.
    RagdollQuat_ApplyFlip(quat, boneDef->flip, flipped);
    vec3_t p0, p1;
    Ragdoll_PosePoint(axis, pose, base.trans, p0);
    Vec3Copy(p0, p1);
    // The second animation bone marks the far end. Without one p1 stays equal to p0 and the length
    // is 0, leaving the capsule's size to its radius, plus the extra on the long bone.
    if (boneDef->animBoneNames[1]) {
        DObjAnimMat second;
        DObjGetBasePoseMatrix(obj, bone->animBones[1], &second);
        Ragdoll_PosePoint(axis, pose, second.trans, p1);
    }
    bone->parentBone = boneDef->parent;
    bone->length = Vec3Distance(p1, p0);
    const float half = bone->length * 0.5f;
    // The root's capsule lies along its local z axis and the others along local x. The centre is
    // moved out by the same amount as the half length, which keeps the near end at the bone's
    // origin: a length of 20 gives a centre at 10, and for the long bone both the centre and the
    // half length are 12.
    if (i == 0)
        Vec3Set(bone->capsuleCentre, 0.0f, 0.0f, half);
    else
        Vec3Set(bone->capsuleCentre, half + (i == RAGDOLL_LONG_BONE ? RAGDOLL_LONG_BONE_EXTRA : 0.0f), 0.0f, 0.0f);
    bone->physObj = Ragdoll_CreateCapsuleBody(body, i, p0, flipped);
    // A body that cannot turn is destroyed and its id cleared, so it takes the same failure path
    // as a body that was never created.
    if (bone->physObj && !Ragdoll_BodyCanTurn(bone->physObj)) {
        Phys_ObjDestroy(bone->physObj);
        bone->physObj = PHYS_OBJ_ID_NULL;
    }
    if (!bone->physObj) {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "Ragdoll: Failed to create rigid body\n");
        // Bodies made for earlier bones are still alive at this point; Ragdoll_BuildPhysics
        // releases them through the teardown.
        return false;
    }
    const uint32_t entityFlags = CG_GetEntityFlags(body->localClientNum, body->dobj);
    // The flags are sampled once, when the body is made; later changes to the entity's flags do
    // not reach the physics object through this code.
    if (entityFlags & RAGDOLL_ENT_FLAG_BIT23)
        bone->physObj->flags |= RAGDOLL_OBJ_FLAG_ENT_BIT23;
    if (entityFlags & RAGDOLL_ENT_FLAG_BIT24)
        bone->physObj->flags |= RAGDOLL_OBJ_FLAG_ENT_BIT24;
    bone->physObj->flags |= RAGDOLL_OBJ_FLAG_BONE;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The broad-phase group and the self-collision pairs

static void Ragdoll_AddSelfPairs(RagdollBody *body)
{
    // In a zombies session a marked entity gets no explicit pairs at all, and selfPairs stays as
    // it was.
    if (Com_SessionMode_IsZombiesGame() && CG_EntityHasRagdollExclusionMark(body->localClientNum, body->dobj))
        return;
    const RagdollDef *def = Ragdoll_BodyGetDef(body);
    for (int i = 0; i < def->numSelfPairs; ++i) {
        const int a = def->selfPairs[i][0];
        const int b = def->selfPairs[i][1];
        // The definition commands let a bone be paired with itself; the broad phase pairs two
        // bodies only.
        if (a >= body->numBones || b >= body->numBones || a == b)
            continue;
        const physObjId userData0 = body->bones[a].physObj;
        const physObjId userData1 = body->bones[b].physObj;
        // Either bone may have been left without a body, and a pair needs the broad-phase entry of
        // both.
        if (!userData0 || !userData1)
            continue;
        ASSERT(userData0->m_bpb && userData0->m_bpb->is_bpi());
        ASSERT(userData1->m_bpb && userData1->m_bpb->is_bpi());
        broad_phase_explicit_pair *pair = broad_phase_alloc_explicit_pair();
        // Running out of pairs costs only this one collision pair; the ragdoll is still built.
        if (!pair)
            continue;
        pair->m_a = static_cast<broad_phase_info *>(userData0->m_bpb);
        pair->m_b = static_cast<broad_phase_info *>(userData1->m_bpb);
        // Pushed on the head of the body's chain, which Ragdoll_TeardownPhysics frees as a whole.
        pair->m_next = body->selfPairs;
        body->selfPairs = pair;
    }
}

// Hands a bone's broad-phase entry over from its rigid body to the group. The entry leaves the
// sweep, and the pending list if it is on it, because the group is entered there in its place.
static void Ragdoll_MoveIntoGroup(broad_phase_group *group, phys_user_data *userData)
{
    ASSERT(userData->m_bpb && userData->m_bpb->is_bpi());
    broad_phase_info *entry = static_cast<broad_phase_info *>(userData->m_bpb);
    broad_phase_remove_from_sap(entry);
    entry->m_flags &= ~broad_phase_base::FLAG_HAS_AUTO_ACTIVATE;
    entry->m_flags |= broad_phase_base::FLAG_COMPOSE_XFORM;
    if (entry->get_flag(broad_phase_base::FLAG_ON_ENV_LIST))
        phys_bpb_remove_pending(entry);
    entry->m_flags |= broad_phase_base::FLAG_ON_BPG_LIST;
    // Links the entry at the head of the list, so members end up in reverse bone order.
    entry->m_list_bpb_next = group->m_list_bpi_head;
    group->m_list_bpi_head = entry;
    ++group->m_count;
    // The group's masks are the union of its members' masks: members with contents 0x1 and 0x4
    // give 0x5. A group that lacked a member's bits would misrepresent that member to the broad
    // phase.
    group->m_contents |= entry->m_contents;
    group->m_second_mask |= entry->m_second_mask;
    // The group's list now owns the entry and Ragdoll_FreeGroup frees it, so the body must not
    // keep a second pointer to it. After this, code that needs the entry cannot get it from the
    // body.
    userData->m_bpb = nullptr;
}

// Returns false only when no group can be allocated. Bones without a body are passed over, so the
// group may hold fewer members than numBones.
static bool Ragdoll_BuildGroup(RagdollBody *body)
{
    broad_phase_group *group = broad_phase_alloc_group();
    if (!group)
        return false;
    // The list head, count and masks must start at zero, because Ragdoll_MoveIntoGroup adds to
    // them.
    memset(static_cast<void *>(group), 0, sizeof(*group));
    group->m_flags = broad_phase_base::FLAG_IS_BPG;
    body->bpGroup = group;
    for (int i = 0; i < body->numBones; ++i) {
        if (body->bones[i].physObj)
            Ragdoll_MoveIntoGroup(group, body->bones[i].physObj);
    }
    // The group is handed to the broad phase after its members are linked, so its list and masks
    // are already complete.
    phys_bpb_add_pending(group);
    broad_phase_add_to_sap(group);
    return true;
}

// Holds the physics lock across the whole build and releases it on both the failure and the normal
// path. It is released before returning, so the teardown that follows a failure takes the lock
// afresh.
static bool Ragdoll_CreateBodiesAndGroup(RagdollBody *body)
{
    Phys_Lock();
    for (int i = 0; i < body->numBones; ++i) {
        if (!Ragdoll_CreateBoneBody(body, i)) {
            Phys_Unlock();
            return false;
        }
    }
    // Pairs come before the group: they read each body's m_bpb, which moving the bodies into the
    // group sets to null.
    Ragdoll_AddSelfPairs(body);
    const bool grouped = Ragdoll_BuildGroup(body);
    Phys_Unlock();
    return grouped;
}

// ---------------------------------------------------------------------------------------------
// Joints

static void Ragdoll_CreateJoint(RagdollBody *body, RagdollJointDef *jointDef, RagdollJoint *slot)
{
    ASSERT_MSG(jointDef->bone < body->numBones, "jointDef->bone doesn't index body->numBones\n\t%i not in [0, %i)",
               jointDef->bone, body->numBones);
    if (jointDef->bone >= body->numBones)
        return;
    const RagdollBone *child = &body->bones[jointDef->bone];
    // A joint needs both bodies: a bone without a parent, or a parent without a body, has none.
    if (!child->physObj || child->parentBone < 0 || child->parentBone >= body->numBones ||
        !body->bones[child->parentBone].physObj)
        return;
    const physObjId parent = body->bones[child->parentBone].physObj;
    vec3_t position, axis[3];
    // The joint is anchored at the child's body origin, and the child's axis is used to turn the
    // limit axes into world space.
    Phys_ObjGetTransform(child->physObj, position, axis);
    // A joint defined without limits gets one about local z, from -90 to 90 degrees with no
    // friction. This is written into the shared definition, so later bodies built from it find
    // numLimits already at 1.
    if (jointDef->numLimits == 0) {
        Vec3Set(jointDef->axes[0], 0.0f, 0.0f, 1.0f);
        jointDef->friction[0] = 0.0f;
        jointDef->minAngle[0] = -RAGDOLL_HALF_PI;
        jointDef->maxAngle[0] = RAGDOLL_HALF_PI;
        jointDef->numLimits = 1;
    }
    // Zeroed so that the slots past numLimits hold no stray values when the whole array is passed
    // on.
    vec3_t worldAxes[RAGDOLL_MAX_LIMITS] = {};
    float friction[RAGDOLL_MAX_LIMITS] = {};
    // Each limit axis is given in the child's frame; summing the rows of the child's axis weighted
    // by its components yields the world direction.
    for (int l = 0; l < jointDef->numLimits; ++l) {
        for (int c = 0; c < 3; ++c)
            worldAxes[l][c] = jointDef->axes[l][0] * axis[0][c] + jointDef->axes[l][1] * axis[1][c] +
                              jointDef->axes[l][2] * axis[2][c];
    }
    // Scales each slot, not just the used ones, since the swivel passes the whole array. A
    // friction of 2 becomes 30.
    for (int l = 0; l < RAGDOLL_MAX_LIMITS; ++l)
        friction[l] = jointDef->friction[l] * RAGDOLL_JOINT_FRICTION_SCALE;
    slot->reserved = 0;
    // A hinge uses only the first axis, angle range and friction, whatever numLimits says; a
    // swivel uses numLimits of them.
    if (jointDef->type == RAGDOLL_JOINT_HINGE) {
        slot->constraint = Phys_JointCreateHinge(child->physObj, parent, position, worldAxes[0], 0.0f,
                                                 jointDef->minAngle[0], jointDef->maxAngle[0]);
        if (slot->constraint)
            Phys_JointSetDampScale(slot->constraint, friction[0]);
    } else if (jointDef->type == RAGDOLL_JOINT_SWIVEL) {
        slot->constraint = Phys_JointCreateSwing(child->physObj, parent, position, jointDef->numLimits, worldAxes,
                                                 jointDef->minAngle, jointDef->maxAngle);
        if (slot->constraint)
            Phys_JointSetDampRange(slot->constraint, friction);
    }
}

static void Ragdoll_CreateJoints(RagdollBody *body)
{
    // Fetched as non-const because Ragdoll_CreateJoint may fill in default limits.
    RagdollDef *def = Ragdoll_GetDef(body->ragdollDef);
    // The smaller count keeps both arrays in range: 12 slots in the body and 14 joints in the
    // definition give 12 joints.
    const int count = body->numJoints < def->numJoints ? body->numJoints : def->numJoints;
    for (int j = 0; j < count; ++j)
        Ragdoll_CreateJoint(body, &def->joints[j], &body->joints[j]);
}

// On failure everything built so far is torn down before returning false. Joints are made last
// because they need the bodies, and a joint that cannot be made does not turn the result into a
// failure.
bool Ragdoll_BuildPhysics(RagdollBody *body)
{
    ASSERT(Ragdoll_BodyInUse(body));
    ASSERT(body->state > BS_VELOCITY_CAPTURE);
    if (!Ragdoll_CreateBodiesAndGroup(body)) {
        Ragdoll_TeardownPhysics(body);
        return false;
    }
    Ragdoll_CreateJoints(body);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Teardown

static void Ragdoll_FreeGroup(broad_phase_group *group)
{
    for (broad_phase_info *member = group->m_list_bpi_head; member;) {
        // The link has to be read before the entry is freed.
        broad_phase_info *next = static_cast<broad_phase_info *>(member->m_list_bpb_next);
        member->m_flags &= ~broad_phase_base::FLAG_ON_BPG_LIST;
        broad_phase_free_info(member);
        member = next;
    }
    // The group itself comes out of the sweep, and out of the pending list if it is there, before
    // its memory is given back.
    broad_phase_remove_from_sap(group);
    if (group->get_flag(broad_phase_base::FLAG_ON_ENV_LIST))
        phys_bpb_remove_pending(group);
    broad_phase_free_group(group);
}

// Copes with a partly built ragdoll, and each pointer is cleared after release so a second call
// does not release it again. The pairs go first because they point at entries that freeing the
// group releases. Joint constraint pointers are left alone; Ragdoll_ResetPhysics clears those.
void Ragdoll_TeardownPhysics(RagdollBody *body)
{
    Phys_Lock();
    broad_phase_free_explicit_pair_chain(body->selfPairs);
    body->selfPairs = nullptr;
    if (body->bpGroup)
        Ragdoll_FreeGroup(body->bpGroup);
    body->bpGroup = nullptr;
    // Walks the full array rather than numBones, so a body in a slot past the current count is
    // released as well.
    for (int i = 0; i < RAGDOLL_MAX_BONES; ++i) {
        if (body->bones[i].physObj)
            Phys_ObjDestroy(body->bones[i].physObj);
        body->bones[i].physObj = PHYS_OBJ_ID_NULL;
    }
    Phys_Unlock();
}

void Ragdoll_ResetPhysics(RagdollBody *body)
{
    // The constraints go with their bodies.
    for (RagdollJoint &joint : body->joints)
        joint.constraint = nullptr;
    Ragdoll_TeardownPhysics(body);
    body->debugHold = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Poses to and from the rigid bodies

static void Ragdoll_PlaceBone(physObjId obj, const vec3_t position, const vec4_t quat)
{
    vec3_t angles;
    // Works on a copy because the input is const. A quaternion of zero length cannot be normalized
    // and becomes the identity (0, 0, 0, 1).
    vec4_t unit = {quat[0], quat[1], quat[2], quat[3]};
    if (Vec4LengthSq(unit) > 0.0f)
        Vec4Normalize(unit);
    else
        unit[3] = 1.0f;
    QuatToAngles(unit, angles);
    Phys_ObjSetTransform(obj, position, angles);
}

// Joints share bones, so they are worked on in repeated passes instead of once each. A pass whose
// largest error is 0.002 leads to another, one with 0.000005 ends the loop, and a body without
// constraints stops after the first pass.
static void Ragdoll_RelaxJoints(RagdollBody *body)
{
    for (int pass = 0; pass < RAGDOLL_RELAX_ITERATIONS; ++pass) {
        float largest = 0.0f;
        for (const RagdollJoint &joint : body->joints) {
            if (!joint.constraint)
                continue;
            const float error = rbc_ragdoll_snap(joint.constraint);
            largest = error > largest ? error : largest;
        }
        if (largest <= RAGDOLL_RELAX_TOLERANCE)
            return;
    }
}

// Places each body from its own buffer entry, then relaxes the joints, because bones placed one by
// one need not meet exactly at their joints.
void Ragdoll_SetBodiesFromOrientations(RagdollBody *body, const RagdollOrientation *buffer)
{
    const RagdollDef *def = Ragdoll_BodyGetDef(body);
    for (int i = 0; i < body->numBones; ++i) {
        if (!body->bones[i].physObj)
            continue;
        vec4_t quat;
        RagdollQuat_ApplyFlip(buffer[i].orientation, def->bones[i].flip, quat);
        Ragdoll_PlaceBone(body->bones[i].physObj, buffer[i].origin, quat);
    }
    Ragdoll_RelaxJoints(body);
}

// Outside the states from BS_WAIT_FOR_SKELETON to BS_SIMULATING the buffer is left untouched, as
// are the entries of bones without a body.
void Ragdoll_ReadBodies(RagdollBody *body, RagdollOrientation *buffer)
{
    if (body->state < BS_WAIT_FOR_SKELETON || body->state > BS_SIMULATING)
        return;
    const RagdollDef *def = Ragdoll_BodyGetDef(body);
    for (int i = 0; i < body->numBones; ++i) {
        if (!body->bones[i].physObj)
            continue;
        vec4_t quat;
        Phys_ObjGetInterpolatedState(body->bones[i].physObj, buffer[i].origin, quat);
        // The same flip undoes itself: two half turns about z give the negated quaternion, which
        // stands for the same rotation. The buffers therefore hold unflipped orientations.
        RagdollQuat_ApplyFlip(quat, def->bones[i].flip, buffer[i].orientation);
    }
}

// ---------------------------------------------------------------------------------------------
// The tunnel test

static void Ragdoll_Trace(TraceResults *trace, const vec3_t start, const vec3_t end)
{
    // A box with zero mins and maxs makes the trace a plain line.
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    CM_BoxTrace(trace, start, end, zero, zero, RAGDOLL_TUNNEL_CONTENTS, nullptr);
}

// Passes if either direction is unobstructed. When a lies in solid, it is enough that b does not.
// Otherwise a forward fraction of 0.6 still passes if the trace back reaches 1.0, and fails if
// that one is stopped as well.
static bool Ragdoll_TwoWayTest(const vec3_t a, const vec3_t b)
{
    TraceResults forward, back;
    Ragdoll_Trace(&forward, a, b);
    if (forward.startsolid) {
        Ragdoll_Trace(&back, b, a);
        return !back.startsolid;
    }
    if (forward.fraction == 1.0f)
        return true;
    Ragdoll_Trace(&back, b, a);
    return back.fraction == 1.0f;
}

// Gives the point at a distance along the bone's flipped x axis. From (0, 0, 50) facing +x, a
// distance of 8 gives (8, 0, 50), or (-8, 0, 50) with the flip.
static void Ragdoll_BoneAxisPoint(const RagdollOrientation &entry, bool flip, float distance, vec3_t out)
{
    vec4_t quat;
    RagdollQuat_ApplyFlip(entry.orientation, flip, quat);
    vec3_t forward;
    QuatToForward(quat, forward);
    Vec3Mad(entry.origin, distance, forward, out);
}

// Bones past the root are pulled back along the line from the root where the world lies
// between; false when a segment starts in solid.
static bool Ragdoll_TunnelTraceBones(RagdollBody *body, const RagdollOrientation *current)
{
    const RagdollDef *def = Ragdoll_BodyGetDef(body);
    for (int i = 0; i < body->numBones; ++i) {
        const RagdollBone *bone = &body->bones[i];
        if (!bone->physObj)
            continue;
        // The root has no line from itself to follow, so its own length is tested, and an
        // obstruction there fails the whole ragdoll instead of moving a bone.
        if (i == 0) {
            vec3_t end;
            Ragdoll_BoneAxisPoint(current[0], def->bones[0].flip, bone->length, end);
            if (!Ragdoll_TwoWayTest(current[0].origin, end))
                return false;
            continue;
        }
        vec3_t mid;
        Ragdoll_BoneAxisPoint(current[i], def->bones[i].flip, bone->length * 0.5f, mid);
        TraceResults trace;
        Ragdoll_Trace(&trace, current[0].origin, mid);
        // A start in solid leaves no usable fraction to pull back by. Bones already moved earlier
        // in the loop stay moved.
        if (trace.startsolid)
            return false;
        ASSERT(!trace.allsolid);
        if (trace.fraction < 1.0f) {
            vec3_t delta, at;
            Vec3Sub(mid, current[0].origin, delta);
            // For a midpoint 20 units from the root and a fraction of 0.5, the body goes 0.5 * 0.8
            // = 0.4 of the way, 8 units out. Only the body moves; the orientation buffer keeps its
            // old origin.
            Vec3Mad(current[0].origin, trace.fraction * RAGDOLL_TUNNEL_PULL_BACK, delta, at);
            Phys_ObjSetPosition(bone->physObj, at);
        }
    }
    return true;
}

// NaN needs its own test because comparing it with the limit is false; infinities are caught by
// the limit.
static bool Ragdoll_IsLostPoint(const vec3_t p)
{
    for (int c = 0; c < 3; ++c) {
        if (std::isnan(p[c]) || std::fabs(p[c]) > RAGDOLL_LOST_COORD)
            return true;
    }
    return false;
}

// The sweeps of the first step start near the anchor above the pose's origin.
static void Ragdoll_PullTowardsAnchor(RagdollBody *body)
{
    const cpose_t *pose = Ragdoll_BodyGetPose(body);
    if (!pose)
        return;
    vec3_t anchor;
    Vec3Copy(pose->origin, anchor);
    anchor[2] += RAGDOLL_ANCHOR_RAISE;
    // Counted from 1, the walk visits bones 0 to numBones - 2.
    for (int count = 1, i = 0; count < body->numBones; ++count, ++i) {
        const physObjId obj = body->bones[i].physObj;
        if (!obj)
            continue;
        vec3_t position, axis[3];
        Phys_ObjGetTransform(obj, position, axis);
        vec3_t offset;
        Vec3Sub(position, anchor, offset);
        const float distance = Vec3Length(offset);
        // Points further out are brought to 10 units from the anchor: at a distance of 40 the
        // offset is scaled by 0.25. The test also keeps a zero distance out of the division.
        if (distance > RAGDOLL_ANCHOR_REACH)
            Vec3Mad(anchor, RAGDOLL_ANCHOR_REACH / distance, offset, position);
        rigid_body *rb = obj->body;
        // The object's origin and the rigid body's origin may differ, so the shift is taken from
        // the one and applied to the other. An object moved from x = 40 to 10 shifts by -30, and a
        // rigid body at 44 gets a last position of 14. The current transform is not changed.
        const phys_vec3 moved = phys_vec3(position[0], position[1], position[2]) - obj->objectTransform.m_origin;
        rb->m_last_position = rb->m_xform.m_origin + moved;
        const vec3_t last = {rb->m_last_position.x, rb->m_last_position.y, rb->m_last_position.z};
        if (Ragdoll_IsLostPoint(last))
            phys_invoke_debug_callback(rb);
    }
}

// Traces first, since a failed trace must leave the last positions and the group flag alone. The
// flag is set after the last positions are in place, as those are where the first sweeps start.
bool Ragdoll_TunnelTest(RagdollBody *body)
{
    const RagdollOrientation *current = Ragdoll_CurrentOrientations(body);
    if (!Ragdoll_TunnelTraceBones(body, current))
        return false;
    Ragdoll_PullTowardsAnchor(body);
    if (body->bpGroup)
        body->bpGroup->m_flags |= broad_phase_base::FLAG_DO_INITIAL_TUNNEL_TEST;
    return true;
}

// The rows come out as the rotated x, y and z axes, the layout both Ragdoll_PosePoint and
// RagdollQuat_FromAxis rely on.
void Ragdoll_PoseAxis(const cpose_t *pose, vec3_t axis[3])
{
    AnglesToAxis(pose->angles, axis);
}
