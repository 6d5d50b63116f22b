/*
 * Builds hinge and swing constraints between two bodies from a pivot and axes in world space. Both
 * creation functions take a constraint from the library, anchor it at the pivot, then set its axes
 * and angle limits in each body's own frame. When the library rejects the axes, the constraint is
 * destroyed again and the caller gets null, so a joint that is returned is fully set up. The two
 * damping setters work later on such a joint and replace its friction.
 */
#include "physics/phys_joint.h"

#include <algorithm>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

// The first swing range is held inside this, radians.
#define PHYS_JOINT_MAX_SWING 1.2f

static phys_vec3 Phys_JointVec(const vec3_t v)
{
    return phys_vec3(v[0], v[1], v[2]);
}

static phys_vec3 Phys_JointPointInBody(const rigid_body *body, const vec3_t point)
{
    // The body's origin is subtracted before the rotation, since the matrix only turns. Directions
    // go through the sibling below, which must not subtract it.
    const phys_vec3 &origin = body->m_xform.m_origin;
    return phys_mat33_apply(body->m_xform.m_axes,
                            phys_vec3(point[0] - origin.x, point[1] - origin.y, point[2] - origin.z));
}

static phys_vec3 Phys_JointDirInBody(const rigid_body *body, const phys_vec3 &dir)
{
    return phys_mat33_apply(body->m_xform.m_axes, dir);
}

// The constraint of both creations, anchored at the pivot in each body.
static rbc_ragdoll *Phys_JointCreate(physObjId idA, physObjId idB, const vec3_t pivot)
{
    ASSERT(idA);
    ASSERT(idB);
    rbc_ragdoll *joint = phys_create_rbc_ragdoll(idA->body, idB->body, true);
    if (!joint) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Physics: Out of hinge joints (%d max)\n", PHYS_MAX_HINGE_JOINTS);
        return nullptr;
    }
    rbc_ragdoll_set_anchors(joint, Phys_JointPointInBody(idA->body, pivot), Phys_JointPointInBody(idB->body, pivot));
    return joint;
}

// Axes the library refused (a zero axis of a definition, a swing without a second axis) leave
// no joint: the constraint would solve along them.
static PhysJoint Phys_JointRefused(rbc_ragdoll *joint)
{
    phys_destroy_rbc_ragdoll(joint);
    return nullptr;
}

PhysJoint Phys_JointCreateHinge(physObjId idA, physObjId idB, const vec3_t pivot, const vec3_t axis, float damping,
                                float minAngle, float maxAngle)
{
    rbc_ragdoll *joint = Phys_JointCreate(idA, idB, pivot);
    if (!joint)
        return nullptr;
    const phys_vec3 worldAxis = Phys_JointVec(axis);
    // The same world direction is expressed in both frames, so the two references coincide in the
    // pose the bodies have at creation.
    const phys_vec3 reference(1.0f, 0.0f, 0.0f);
    if (!rbc_ragdoll_set_hinge(joint, Phys_JointDirInBody(idA->body, worldAxis),
                               Phys_JointDirInBody(idB->body, worldAxis), Phys_JointDirInBody(idA->body, reference),
                               Phys_JointDirInBody(idB->body, reference), minAngle, maxAngle))
        return Phys_JointRefused(joint);
    rbc_ragdoll_set_friction(joint, damping);
    return joint;
}

PhysJoint Phys_JointCreateSwing(physObjId idA, physObjId idB, const vec3_t pivot, int numAxes, const vec3_t axes[3],
                                const float minAngles[], const float maxAngles[])
{
    rbc_ragdoll *joint = Phys_JointCreate(idA, idB, pivot);
    if (!joint)
        return nullptr;
    ASSERT(numAxes >= 0 && numAxes <= 3);
    // The first two axes and the first pair of limits are read whatever numAxes says, so the
    // arrays must hold them even for a count of 0 or 1.
    const phys_vec3 swingAxis = Phys_JointVec(axes[0]);
    const phys_vec3 reference = Phys_JointVec(axes[1]) * -1.0f;
    const phys_vec3 axisA = Phys_JointDirInBody(idA->body, swingAxis);
    // Each end is held on its own side only: a range of -1.5 to 0.8 becomes -1.2 to 0.8.
    if (!rbc_ragdoll_set_cone_joint(joint, axisA, Phys_JointDirInBody(idB->body, swingAxis),
                                    Phys_JointDirInBody(idA->body, reference),
                                    Phys_JointDirInBody(idB->body, reference),
                                    std::max(minAngles[0], -PHYS_JOINT_MAX_SWING),
                                    std::min(maxAngles[0], PHYS_JOINT_MAX_SWING)))
        return Phys_JointRefused(joint);
    // Just the width of a further range counts, not where it lies: -0.4 to 0.6 gives a limit of
    // 0.5.
    for (int i = 1; i < numAxes; ++i)
        rbc_ragdoll_add_joint_limit(joint, axisA, (maxAngles[i] - minAngles[i]) * 0.5f);
    return joint;
}

void Phys_JointSetDampScale(PhysJoint joint, float value)
{
    ASSERT(joint);
    rbc_ragdoll_set_friction(joint, Dvar_GetFloat(phys_ragdoll_joint_damp_scale) * value);
}

void Phys_JointSetDampRange(PhysJoint joint, const float range[2])
{
    ASSERT(joint);
    // Friction takes a single value, so the larger end stands for the range: 2 to 5 at a scale of
    // 0.5 sets 2.5.
    rbc_ragdoll_set_friction(joint, Dvar_GetFloat(phys_ragdoll_joint_damp_scale) * std::max(range[0], range[1]));
}
