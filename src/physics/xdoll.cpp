/*
 * Simulates a few bones of an entity's model as rigid bodies, either one loose bone or several
 * bones joined by constraints from a definition. Callers hold a handle to a slot in a fixed table,
 * and a slot is shared by whoever asks for the same entity and key. Creation makes the bodies; the
 * constraints come later, when XDoll_UpdateConstraints is called with the entity's health.
 * XDoll_Update then copies each body's pose into the slot's snapshots, and XDoll_UpdateDObjSkel
 * writes those snapshots into the skeleton, so drawing never reads the bodies themselves.
 */
#include "physics/xdoll.h"

#include <cmath>
#include <cstring>

#include "cgame/cg_entity_record.h"
#include "clientscript/scr_stringlist.h"
#include "physics/phys_assets.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_gjk_geoms.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_surfacetypes.h"
#include "win32/win_critsect_scope.h"
#include "win32/win_threads.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/xmodel.h"
#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

// Values of PhysConstraint::type that XDoll_CreateConstraint can build. XDoll_ReleaseConstraint
// switches on the same values, so a new kind needs a case in both.
enum : int32_t {
    XDOLL_CONSTRAINT_POINT = 1,
    XDOLL_CONSTRAINT_HINGE = 3,
    XDOLL_CONSTRAINT_ACTUATOR = 5,
};

// Contents of a whole model's collision maps that make a bone's body.
#define XDOLL_MODEL_CONTENTS 0x0280EC93
// Used for the fallback box when the model lists no collision surface to take a type from.
#define XDOLL_DEFAULT_SURFACE_TYPE 13
#define XDOLL_DEG_TO_RAD 0.017453292f

// A slot is in use while refCount is above 0. Inside a slot, constraints[i] is the state of
// constraintsDef->data[i] and snapshots[i] is the pose of bones[i], so these indices must stay in
// step.
static XDoll s_xdolls[XDOLL_MAX];

// Claims the first free slot, cleared and holding one reference. Handles are the index plus one,
// so slot 0 gives 1 and 0 is left to mean that the table is full.
xdollHandle XDoll_Alloc()
{
    for (int i = 0; i < XDOLL_MAX; ++i) {
        if (s_xdolls[i].refCount <= 0) {
            memset(&s_xdolls[i], 0, sizeof(s_xdolls[i]));
            s_xdolls[i].refCount = 1;
            return static_cast<xdollHandle>(i + 1);
        }
    }
    return 0;
}

// The handle must be a real one. The unsigned compare checks both ends at once: handle 0 becomes a
// huge number and fails just as 129 does. Callers that may hold 0 test it first.
XDoll *XDoll_Get(xdollHandle xdollHandle)
{
    ASSERT_MSG((unsigned)(xdollHandle - 1) < (unsigned)(128), "xdollHandle - 1 doesn't index XDOLL_MAX\n\t%i not in [0, %i)",
               static_cast<int>(xdollHandle - 1), XDOLL_MAX);
    return &s_xdolls[xdollHandle - 1];
}

// A definition is used up to as many constraints as a slot has states.
static int XDoll_ConstraintCount(const PhysConstraints *def)
{
    return def->count <= XDOLL_MAX_CONSTRAINTS ? static_cast<int>(def->count) : XDOLL_MAX_CONSTRAINTS;
}

static void XDoll_WarnClippedConstraints(const PhysConstraints *def)
{
    if (def->count > XDOLL_MAX_CONSTRAINTS)
        Com_PrintWarning(CON_CHANNEL_PHYS, "XDoll: constraints '%s' has %u entries, using the first %d\n",
                         def->name ? def->name : "", def->count, XDOLL_MAX_CONSTRAINTS);
}

// Wider than the enum: 2 and 4 pass as well, so bones named by such entries get bodies, while
// XDoll_CreateConstraint leaves their state without a constraint.
static bool XDoll_IsConstraintType(int32_t type)
{
    return type >= 1 && type <= 5;
}

// The lower bound is exclusive and the upper inclusive: with a window of 0 to 50, health 50 is
// inside and health 0 is outside.
static bool XDoll_InHealthWindow(const PhysConstraint &entry, int health)
{
    return entry.minHealth < health && health <= entry.maxHealth;
}

// Only the entity and the key are compared, not the local client. A claim is made only after this
// search fails, so a pair has at most one slot in use.
static XDoll *XDoll_FindInUse(int entnum, int key)
{
    for (XDoll &xdoll : s_xdolls) {
        if (xdoll.refCount > 0 && xdoll.entnum == entnum && xdoll.key == key)
            return &xdoll;
    }
    return nullptr;
}

// The pointer must point into s_xdolls; s_xdolls[4] gives handle 5, the inverse of XDoll_Get.
static xdollHandle XDoll_HandleOf(const XDoll *xdoll)
{
    return static_cast<xdollHandle>(xdoll - s_xdolls + 1);
}

// ---------------------------------------------------------------------------------------------
// Bodies

static void XDoll_BuildGeometry(const XModel *model, const XDollBone *bone, gjk_geom_list *list)
{
    create_gjk_geom_collision_visitor builder(list);
    // Bone index 0 stands for the whole model here, so all its collision maps go into one body,
    // filtered by contents.
    if (model->collmapCount && bone->boneIndex == 0) {
        create_gjk_geom(model, &builder, -1, XDOLL_MODEL_CONTENTS, true, 0, nullptr);
        return;
    }
    // Any other bone uses its own collision map if it has one; a collmapIndex of 255 marks a bone
    // without. No contents filter applies here, since every bit of the mask is set.
    if (model->collmapCount && model->boneBounds && bone->boneIndex < model->numBones &&
        model->boneBounds[bone->boneIndex].collmapIndex != 255) {
        create_gjk_geom(model, &builder, bone->boneIndex, static_cast<int>(0xFFFFFFFF), true, 0, nullptr);
        return;
    }
    // Last resort: a box of the whole model's bounds, even for a single bone, so that the body
    // still has a shape.
    const int surfaceType =
        model->collSurfCount > 0 ? Com_SurfaceTypeFromFlags(model->collSurfs[0].surfFlags) : XDOLL_DEFAULT_SURFACE_TYPE;
    gjk_aabb_t *box = gjk_aabb_create_from_bounds(model->mins, model->maxs, surfaceType, &builder);
    ASSERT(box);
    builder.push_geom(box);
}

static void XDoll_SetBoneCollision(XDollBone *bone, bool enable)
{
    if (bone->body) {
        if (enable)
            Phys_ObjAddCollisionFlags(bone->body, 0x3);
        else
            Phys_ObjRemoveCollisionFlags(bone->body, 0x3);
    }
    // The flag is kept even when the bone has no body, because XDoll_ApplyImpact reads it to give
    // a recreated body the same collision state.
    bone->flags = enable ? (bone->flags | XDOLL_BONE_COLLIDES) : (bone->flags & ~XDOLL_BONE_COLLIDES);
}

static void XDoll_SetCollision(XDoll *xdoll, bool enable)
{
    ASSERT(xdoll->numBones < 4);
    for (int i = 0; i < xdoll->numBones; ++i)
        XDoll_SetBoneCollision(&xdoll->bones[i], enable);
}

// Places a new body at the bone's current world pose. The entity must have a DObj. On failure it
// returns false with the bone's flags untouched, so a bone at rest stays marked and the next hit
// tries again.
bool XDoll_CreatePhysObj(XDoll *xdoll, const XModel *model, XDollBone *bone, const PhysPreset *physPreset, bool collide)
{
    ASSERT(Com_GetClientDObj(xdoll->entnum, xdoll->localClientNum));
    vec3_t axis[3], origin;
    if (!CG_DObjGetWorldTagMatrix(xdoll->localClientNum, xdoll->entnum, bone->boneName, axis, origin)) {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "XDoll: Failed to get world tag matrix for bone %s in XDoll_CreatePhysObj!\n",
                         bone->boneName ? SL_ConvertToString(bone->boneName) : "");
        return false;
    }
    vec4_t quat;
    AxisToQuat(axis, quat);
    if (!physPreset) {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "XDoll: Failed to model physPreset\n");
        return false;
    }
    gjk_geom_list list = {nullptr, 0};
    XDoll_BuildGeometry(model, bone, &list);
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    {
        // The doll's bodies meet the world only: their nodes leave the body-against-body pairs.
        CriticalSectionScope objects(CRITSECT_PHYSICS);
        // Stored on the bone because XDoll_ApplyImpact needs the preset again, to recreate the
        // body and to apply hits. Creation and the removal below share one lock, so no other
        // holder of it sees the body while its node is still among the pairs.
        bone->physPreset = physPreset;
        bone->body = Phys_ObjCreate(origin, quat, still, physPreset, &list, -1, xdoll->entnum, PHYS_OBJ_TYPE_XDOLL);
        if (!bone->body) {
            Com_PrintWarning(CON_CHANNEL_CLIENT, "XDoll: Failed to create rigid body\n");
            return false;
        }
        ASSERT(bone->body->m_bpb);
        broad_phase_remove_from_sap(bone->body->m_bpb);
    }
    XDoll_SetBoneCollision(bone, collide);
    bone->flags &= ~XDOLL_BONE_AT_REST;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Creation

static const XModel *XDoll_FirstModel(int entnum, int localClientNum)
{
    const DObj *obj = Com_GetClientDObj(entnum, localClientNum);
    return obj ? DObjGetModel(obj, 0) : nullptr;
}

static void XDoll_FindBoneIndex(const XDoll *xdoll, XDollBone *bone)
{
    // Index 0 stands unless the lookup writes another. It selects the whole model in
    // XDoll_BuildGeometry and is skipped by XDoll_UpdateDObjSkel.
    bone->boneIndex = 0;
    DObjGetBoneIndex(Com_GetClientDObj(xdoll->entnum, xdoll->localClientNum), bone->boneName, &bone->boneIndex);
}

// The xdoll of (entity, key) gains a reference, or a free slot is claimed for it; 0 when none.
static xdollHandle XDoll_ShareOrClaim(int localClientNum, int entnum, int key, const PhysConstraints *def,
                                      bool *shared)
{
    if (XDoll *existing = XDoll_FindInUse(entnum, key)) {
        // A shared xdoll keeps the client, definition and bodies of its first creator. The flag is
        // written on this path only, so callers start it at false and return early when it is set,
        // or they would build the bodies twice.
        ++existing->refCount;
        *shared = true;
        return XDoll_HandleOf(existing);
    }
    const xdollHandle handle = XDoll_Alloc();
    if (!handle)
        return 0;
    XDoll *xdoll = XDoll_Get(handle);
    xdoll->localClientNum = localClientNum;
    xdoll->entnum = entnum;
    xdoll->key = key;
    xdoll->constraintsDef = def;
    return handle;
}

// Makes a single loose bone that collides from the start. With no definition stored,
// XDoll_UpdateConstraints returns at once for it. The handle is returned even if the body could
// not be made, which is why later loops test the body pointer.
xdollHandle XDoll_Create(int localClientNum, int entnum, int key, const char *boneName, const PhysPreset *physPreset)
{
    const XModel *model = XDoll_FirstModel(entnum, localClientNum);
    if (!model || !physPreset)
        return 0;
    bool shared = false;
    const xdollHandle handle = XDoll_ShareOrClaim(localClientNum, entnum, key, nullptr, &shared);
    if (!handle || shared)
        return handle;
    XDoll *xdoll = XDoll_Get(handle);
    xdoll->numBones = 1;
    xdoll->bones[0].boneName = SL_FindLowercaseString(boneName);
    XDoll_FindBoneIndex(xdoll, &xdoll->bones[0]);
    XDoll_CreatePhysObj(xdoll, model, &xdoll->bones[0], physPreset, true);
    return handle;
}

// Looks only at the entries that a slot has states for, so an active entry beyond that limit does
// not count.
static bool XDoll_DefHasActiveConstraint(const PhysConstraints *def, int health)
{
    const int count = XDoll_ConstraintCount(def);
    for (int i = 0; i < count; ++i) {
        if (XDoll_IsConstraintType(def->data[i].type) && XDoll_InHealthWindow(def->data[i], health))
            return true;
    }
    return false;
}

static void XDoll_AddBoneName(XDoll *xdoll, const char *name)
{
    if (!name || !I_stricmp(name, "parent"))
        return;
    const uint32_t boneName = SL_FindLowercaseString(name);
    // A name from the constraints file that no string holds names no bone of any model.
    if (!boneName) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "XDoll: no bone is named '%s'\n", name);
        return;
    }
    // A bone named by several constraints gets one entry and so one body, which is what lets the
    // constraints link up through it.
    for (int i = 0; i < xdoll->numBones; ++i) {
        if (xdoll->bones[i].boneName == boneName)
            return;
    }
    if (xdoll->numBones >= XDOLL_MAX_BONES - 1) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "XDoll: more than %d bones, '%s' is not simulated\n", XDOLL_MAX_BONES - 1,
                         name);
        return;
    }
    xdoll->bones[xdoll->numBones++].boneName = boneName;
    ASSERT(xdoll->numBones < 4);
}

// The anchor is a user rigid body that follows the entity's own animated joint. It takes the place
// of the world as the second end of "parent" constraints, so the bones hang from the moving
// entity. Without that joint it stays null and the world body is used.
static void XDoll_CreateAnchor(XDoll *xdoll)
{
    xdoll->anchorBody = PHYS_OBJ_ID_NULL;
    xdoll->anchorBone = SL_FindLowercaseString("body_animate_jnt");
    vec3_t axis[3], origin;
    if (!xdoll->anchorBone ||
        !CG_DObjGetWorldTagMatrix(xdoll->localClientNum, xdoll->entnum, xdoll->anchorBone, axis, origin))
        return;
    xdoll->anchorBody = Phys_ObjCreateUserRigidBody(origin, xdoll->entnum, PHYS_OBJ_TYPE_XDOLL);
    if (xdoll->anchorBody)
        Phys_ObjSetUserRigidBodyPosition(xdoll->anchorBody, origin);
}

xdollHandle XDoll_CreateConstrained(int localClientNum, int entnum, int key, int health,
                                    const PhysConstraints *constraintsDef, const PhysPreset *physPreset)
{
    const XModel *model = XDoll_FirstModel(entnum, localClientNum);
    if (!model || !constraintsDef || !physPreset)
        return 0;
    XDoll_WarnClippedConstraints(constraintsDef);
    // Tested before a slot is claimed, so an entity whose health lies outside every window takes
    // none.
    if (!XDoll_DefHasActiveConstraint(constraintsDef, health))
        return 0;
    bool shared = false;
    const xdollHandle handle = XDoll_ShareOrClaim(localClientNum, entnum, key, constraintsDef, &shared);
    if (!handle || shared)
        return handle;
    XDoll *xdoll = XDoll_Get(handle);
    const int count = XDoll_ConstraintCount(constraintsDef);
    // Every name is gathered before any body is made, whatever the entry's health window, because
    // a constraint that becomes active later needs its bodies to exist by then.
    for (int i = 0; i < count; ++i) {
        if (!XDoll_IsConstraintType(constraintsDef->data[i].type))
            continue;
        XDoll_AddBoneName(xdoll, constraintsDef->data[i].bone1Name);
        XDoll_AddBoneName(xdoll, constraintsDef->data[i].bone2Name);
    }
    for (int i = 0; i < xdoll->numBones; ++i) {
        XDoll_FindBoneIndex(xdoll, &xdoll->bones[i]);
        // The bodies start without collision; it comes on when a constraint is released or through
        // XDoll_SetCollisionByHandle.
        XDoll_CreatePhysObj(xdoll, model, &xdoll->bones[i], physPreset, false);
    }
    XDoll_CreateAnchor(xdoll);
    return handle;
}

// ---------------------------------------------------------------------------------------------
// Constraints

void phys_relative_rotation(phys_transform *out, const phys_transform &a, const phys_transform &b)
{
    const phys_transform from = a;
    const phys_vec3 *rows[3] = {&b.m_axes.x, &b.m_axes.y, &b.m_axes.z};
    phys_vec3 *outRows[3] = {&out->m_axes.x, &out->m_axes.y, &out->m_axes.z};
    for (int i = 0; i < 3; ++i)
        *outRows[i] = phys_mat33_apply(from.m_axes, *rows[i]);
}

// An unknown name gives string 0, which matches nothing, because XDoll_AddBoneName refuses to
// store 0.
static XDollBone *XDoll_FindBone(XDoll *xdoll, const char *name)
{
    const uint32_t boneName = SL_FindLowercaseString(name);
    for (int i = 0; i < xdoll->numBones; ++i) {
        if (xdoll->bones[i].boneName == boneName)
            return &xdoll->bones[i];
    }
    return nullptr;
}

static rigid_body *XDoll_FindBody(XDoll *xdoll, const char *name)
{
    if (!name)
        return nullptr;
    // "parent" is the world body at this stage; XDoll_CreateConstraint swaps in the anchor for the
    // second end only.
    if (!I_stricmp(name, "parent"))
        return phys_get_world_rigid_body();
    XDollBone *bone = XDoll_FindBone(xdoll, name);
    return bone && bone->body ? bone->body->body : nullptr;
}

// A point of A's body frame in B's body frame, from both bodies' current transforms.
static phys_vec3 XDoll_PointInB(const rigid_body *a, const rigid_body *b, const phys_vec3 &pivot)
{
    // The transposed axes take a body vector to the world, the plain axes take it back. With both
    // bodies unrotated, a at x 10, b at x 4 and a pivot of x 1, the world point is 11 and the
    // result is 7.
    const phys_vec3 world = a->m_xform.m_origin + phys_mat33_transpose_apply(a->m_xform.m_axes, pivot);
    return phys_mat33_apply(b->m_xform.m_axes, world - b->m_xform.m_origin);
}

// As XDoll_PointInB but without the origins, since a direction does not move with position.
static phys_vec3 XDoll_DirInB(const rigid_body *a, const rigid_body *b, const phys_vec3 &dir)
{
    return phys_mat33_apply(b->m_xform.m_axes, phys_mat33_transpose_apply(a->m_xform.m_axes, dir));
}

static rbc_base *XDoll_AddPointConstraint(rigid_body *a, rigid_body *b, const phys_vec3 &pivot)
{
    rbc_point *point = phys_create_rbc_point(a, b, true);
    if (!point) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Physics: Out of point constraints\n");
        return nullptr;
    }
    rbc_point_set_anchors(point, pivot, XDoll_PointInB(a, b, pivot));
    return point;
}

static rbc_base *XDoll_AddHinge(rigid_body *a, rigid_body *b, const phys_vec3 &pivot, const phys_vec3 &axis,
                                const phys_vec3 &reference, float damp, float minAngle, float maxAngle)
{
    rbc_hinge *hinge = phys_create_rbc_hinge(a, b, true);
    if (!hinge) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Physics: Out of hinge constraints\n");
        return nullptr;
    }
    rbc_hinge_setup(hinge, pivot, XDoll_PointInB(a, b, pivot), axis, XDoll_DirInB(a, b, axis), reference,
                    XDoll_DirInB(a, b, reference), minAngle, maxAngle, damp);
    return hinge;
}

static rbc_base *XDoll_AddActuator(rigid_body *a, rigid_body *b, float power)
{
    // The strength is the power for each unit of the first body's mass: the world has none.
    if (!(a->m_inv_mass > 0.0f)) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "XDoll: an actuator from a body without mass is not made\n");
        return nullptr;
    }
    rbc_angular_actuator *actuator = phys_create_rbc_angular_actuator(a, b, true);
    if (!actuator) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Physics: Out of actuator constraints\n");
        return nullptr;
    }
    // The rotation the two bodies have at this moment becomes the target, so the actuator works
    // towards the pose it was created in.
    phys_transform target = {};
    phys_relative_rotation(&target, a->m_xform, b->m_xform);
    // A power from the constraints file below 0 is refused by the library.
    if (!rbc_angular_actuator_setup(actuator, power / a->m_inv_mass, target)) {
        phys_destroy_rbc_angular_actuator(actuator);
        return nullptr;
    }
    return actuator;
}

// Leaves state->constraint null when an end has no body or the library has no constraint left; the
// next XDoll_UpdateConstraints then tries again.
static void XDoll_CreateConstraint(XDoll *xdoll, const PhysConstraint &entry, XDollConstraintState *state)
{
    rigid_body *a = XDoll_FindBody(xdoll, entry.bone1Name);
    rigid_body *b = XDoll_FindBody(xdoll, entry.bone2Name);
    if (!a || !b)
        return;
    // The swap must come before the comparison below: an entry with "parent" at both ends joins
    // the world to the anchor if there is one, and is dropped otherwise.
    if (b == phys_get_world_rigid_body() && xdoll->anchorBody)
        b = xdoll->anchorBody->body;
    ASSERT(b);
    // Both ends named the same body (in the constraints file): it would join the body to itself.
    if (a == b)
        return;
    // The type is remembered for XDoll_ReleaseConstraint, which needs it to cast the base pointer
    // back. A new constraint starts its timeout afresh.
    state->type = entry.type;
    state->activeTime = 0;
    // A "parent" first bone has no object of its own: its pivot stays as given.
    const XDollBone *boneA = XDoll_FindBone(xdoll, entry.bone1Name);
    // The definition's offset is shifted by the object's centre of mass offset before it serves as
    // a point in the body's frame.
    phys_vec3 pivot(entry.offset[0], entry.offset[1], entry.offset[2]);
    if (boneA && boneA->body)
        pivot = pivot + boneA->body->centerOfMassOffset.m_origin;
    switch (entry.type) {
    case XDOLL_CONSTRAINT_POINT:
        state->constraint = XDoll_AddPointConstraint(a, b, pivot);
        break;
    case XDOLL_CONSTRAINT_HINGE:
        // The hinge turns about the first body's z axis, with its y axis as the zero reference for
        // the angles. Limits are in degrees in the definition: 90 becomes about 1.571.
        state->constraint = XDoll_AddHinge(a, b, pivot, phys_vec3(0.0f, 0.0f, 1.0f), phys_vec3(0.0f, 1.0f, 0.0f),
                                           entry.damp, entry.minAngle * XDOLL_DEG_TO_RAD,
                                           entry.maxAngle * XDOLL_DEG_TO_RAD);
        break;
    case XDOLL_CONSTRAINT_ACTUATOR:
        state->constraint = XDoll_AddActuator(a, b, entry.power);
        break;
    default:
        state->constraint = nullptr;
        break;
    }
}

// Does nothing without a constraint. activeTime is left as it is, and XDoll_UpdateConstraints
// relies on that to tell a constraint that timed out.
static void XDoll_ReleaseConstraint(XDollConstraintState *state)
{
    if (!state->constraint)
        return;
    switch (state->type) {
    case XDOLL_CONSTRAINT_POINT:
        phys_destroy_rbc_point(static_cast<rbc_point *>(state->constraint));
        break;
    case XDOLL_CONSTRAINT_HINGE:
        phys_destroy_rbc_hinge(static_cast<rbc_hinge *>(state->constraint));
        break;
    case XDOLL_CONSTRAINT_ACTUATOR:
        phys_destroy_rbc_angular_actuator(static_cast<rbc_angular_actuator *>(state->constraint));
        break;
    default:
        break;
    }
    state->constraint = nullptr;
}

// Makes and releases constraints as health moves. The handle must be valid, and an xdoll without a
// definition is left alone.
void XDoll_UpdateConstraints(xdollHandle handle, int health)
{
    XDoll *xdoll = XDoll_Get(handle);
    if (!xdoll->constraintsDef)
        return;
    const int count = XDoll_ConstraintCount(xdoll->constraintsDef);
    for (int i = 0; i < count; ++i) {
        const PhysConstraint &entry = xdoll->constraintsDef->data[i];
        XDollConstraintState *state = &xdoll->constraints[i];
        if (!XDoll_IsConstraintType(entry.type))
            continue;
        if (state->constraint) {
            if (health < entry.minHealth || health >= entry.maxHealth) {
                XDoll_ReleaseConstraint(state);
                XDoll_SetCollision(xdoll, true);
            }
        } else if (XDoll_InHealthWindow(entry, health) &&
                   (state->activeTime < entry.timeout * 1000 || entry.timeout == 0)) {
            XDoll_CreateConstraint(xdoll, entry, state);
            // The switch covers all the xdoll's bones, not just the two joined here, so the last
            // change in this loop decides.
            XDoll_SetCollision(xdoll, false);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The physics step

static void XDoll_SnapshotBones(XDoll *xdoll)
{
    ASSERT(xdoll->numBones < 4);
    for (int i = 0; i < xdoll->numBones; ++i) {
        // A bone without a body keeps its previous snapshot, so a bone at rest is still drawn
        // where it stopped.
        if (xdoll->bones[i].body)
            Phys_ObjGetInterpolatedState(xdoll->bones[i].body, xdoll->snapshots[i].origin, xdoll->snapshots[i].quat);
    }
}

static void XDoll_UpdateConstraintTimers(XDoll *xdoll, int msec)
{
    for (int i = 0; i < XDOLL_MAX_CONSTRAINTS; ++i) {
        XDollConstraintState *state = &xdoll->constraints[i];
        if (!state->constraint)
            continue;
        state->activeTime += msec;
        // Indexing the definition is in range here: only entries below XDoll_ConstraintCount ever
        // get a constraint, and states without one were skipped above.
        const int timeout = xdoll->constraintsDef ? xdoll->constraintsDef->data[i].timeout : 0;
        // Strictly past the limit: a timeout of 2 still holds at 2000 ms and is released on the
        // first step beyond it.
        if (timeout != 0 && timeout * 1000 < state->activeTime) {
            XDoll_ReleaseConstraint(state);
            XDoll_SetCollision(xdoll, true);
        }
    }
}

static bool XDoll_HasActiveConstraint(const XDoll *xdoll)
{
    for (const XDollConstraintState &state : xdoll->constraints) {
        if (state.constraint)
            return true;
    }
    return false;
}

static void XDoll_UpdateRest(XDoll *xdoll)
{
    ASSERT(xdoll->numBones < 4);
    for (int i = 0; i < xdoll->numBones; ++i) {
        XDollBone *bone = &xdoll->bones[i];
        // No body is removed while any constraint is alive, since the library takes constraints
        // down with their bodies and a state would be left pointing at one that is gone.
        if (!bone->body || XDoll_HasActiveConstraint(xdoll) || !Phys_ObjIsLostOrBroken(bone->body))
            continue;
        Phys_ObjDestroy(bone->body);
        // Tells XDoll_ApplyImpact that this bone had a body and may have one again; a bone whose
        // first body could not be made does not get the flag.
        bone->flags |= XDOLL_BONE_AT_REST;
        bone->body = PHYS_OBJ_ID_NULL;
    }
}

static void XDoll_Free(XDoll *xdoll)
{
    for (int i = 0; i < xdoll->numBones; ++i) {
        if (xdoll->bones[i].body)
            Phys_ObjDestroy(xdoll->bones[i].body);
        xdoll->bones[i].body = PHYS_OBJ_ID_NULL;
    }
    // The library took the constraints down with their bodies.
    for (XDollConstraintState &state : xdoll->constraints)
        state.constraint = nullptr;
    if (xdoll->anchorBody)
        Phys_ObjDestroy(xdoll->anchorBody);
    xdoll->anchorBody = PHYS_OBJ_ID_NULL;
    // Set to 0 outright, whatever the count was, so the slot can be claimed again at once. Handles
    // still held elsewhere can be checked with XDoll_BelongsTo.
    xdoll->refCount = 0;
}

// Returns false when the slot was freed because its entity is gone.
static bool XDoll_UpdateAnchor(XDoll *xdoll)
{
    // An xdoll without an anchor is not checked for a lost entity here; it lives until it is freed
    // by handle or by XDoll_FreeAll.
    if (!xdoll->anchorBody)
        return true;
    if (!CG_EntityHasDestructible(xdoll->localClientNum, xdoll->entnum) ||
        !Com_GetClientDObj(xdoll->entnum, xdoll->localClientNum)) {
        XDoll_Free(xdoll);
        return false;
    }
    vec3_t axis[3], origin;
    // If the joint cannot be found this time, the anchor stays at its last position.
    if (CG_DObjGetWorldTagMatrix(xdoll->localClientNum, xdoll->entnum, xdoll->anchorBone, axis, origin))
        Phys_ObjSetUserRigidBodyPosition(xdoll->anchorBody, origin);
    return true;
}

void XDoll_Update(int msec)
{
    ASSERT(Sys_IsMainThread());
    for (XDoll &xdoll : s_xdolls) {
        if (xdoll.refCount <= 0)
            continue;
        // The order matters. Snapshots come first, so a body removed by XDoll_UpdateRest leaves
        // its final pose behind. Timers run before the rest test, so a constraint expiring now no
        // longer holds bodies back. The anchor is last because it may free the slot.
        XDoll_SnapshotBones(&xdoll);
        XDoll_UpdateConstraintTimers(&xdoll, msec);
        XDoll_UpdateRest(&xdoll);
        XDoll_UpdateAnchor(&xdoll);
    }
}

// ---------------------------------------------------------------------------------------------
// The client game's calls

void XDoll_UpdateDObjSkel(xdollHandle handle, const uint32_t *partBits, int localClientNum)
{
    if (!handle)
        return;
    XDoll *xdoll = XDoll_Get(handle);
    // The DObj is that of the client passed in, which need not be the one the xdoll was created
    // for.
    const DObj *obj = Com_GetClientDObj(xdoll->entnum, localClientNum);
    DObjAnimMat *skel = obj ? DObjGetSkelMat(obj) : nullptr;
    if (!skel)
        return;
    ASSERT(xdoll->numBones < 4);
    for (int i = 0; i < xdoll->numBones; ++i) {
        const int boneIndex = xdoll->bones[i].boneIndex;
        // Bone 0 is never overwritten, and neither is a bone whose bit is not set in partBits.
        if (!boneIndex || !DObjPartBitsTest(partBits, boneIndex))
            continue;
        DObjAnimMat *mat = &skel[boneIndex];
        const XDollBoneSnapshot &snapshot = xdoll->snapshots[i];
        memcpy(mat->trans, snapshot.origin, sizeof(mat->trans));
        memcpy(mat->quat, snapshot.quat, sizeof(mat->quat));
        const float lengthSq = mat->quat[0] * mat->quat[0] + mat->quat[1] * mat->quat[1] +
                               mat->quat[2] * mat->quat[2] + mat->quat[3] * mat->quat[3];
        // Guards the division against a quaternion near zero, such as a snapshot that was never
        // filled: w becomes 1, which gives no rotation.
        if (lengthSq <= 0.001f) {
            mat->quat[3] = 1.0f;
            mat->transWeight = 2.0f;
        } else {
            // The weight scales the quaternion's products when a matrix is built from it, so the
            // quaternion need not be normalised: a squared length of 1 gives 2, and 4 gives 0.5.
            mat->transWeight = 2.0f / lengthSq;
        }
    }
}

void XDoll_ApplyImpact(xdollHandle handle, const vec3_t point, const vec3_t direction, int meansOfDeath)
{
    XDoll *xdoll = XDoll_Get(handle);
    for (int i = 0; i < xdoll->numBones; ++i) {
        XDollBone *bone = &xdoll->bones[i];
        // A hit wakes a bone at rest: it gets a new body at its current pose first, so the impact
        // below has something to act on. If that fails, the bone is passed over.
        if (bone->flags & XDOLL_BONE_AT_REST) {
            if (const XModel *model = XDoll_FirstModel(xdoll->entnum, xdoll->localClientNum))
                XDoll_CreatePhysObj(xdoll, model, bone, bone->physPreset, (bone->flags & XDOLL_BONE_COLLIDES) != 0);
        }
        if (bone->body)
            Phys_ObjApplyHit(bone->body, point, direction, meansOfDeath, bone->physPreset);
    }
}

void XDoll_SetCollisionByHandle(xdollHandle handle, bool enable)
{
    if (handle)
        XDoll_SetCollision(XDoll_Get(handle), enable);
}

void XDoll_FreeByHandle(xdollHandle handle)
{
    if (handle)
        XDoll_Free(XDoll_Get(handle));
}

// Checks the range itself instead of calling XDoll_Get, so 0 or a stale handle gives false and no
// assertion. It tells a holder whether the slot still serves its entity and key after others may
// have freed or claimed it.
bool XDoll_BelongsTo(xdollHandle handle, int entnum, int key)
{
    if (handle < 1 || handle > XDOLL_MAX)
        return false;
    const XDoll &xdoll = s_xdolls[handle - 1];
    return xdoll.refCount > 0 && xdoll.entnum == entnum && xdoll.key == key;
}

void XDoll_FreeAll()
{
    for (XDoll &xdoll : s_xdolls) {
        if (xdoll.refCount > 0)
            XDoll_Free(&xdoll);
    }
}
