#pragma once
// Joints between two physics objects: a pivot and axes given in world space become a ragdoll
// constraint of the physics library in the two bodies' frames.
#include "physics/phys_objects.h"
#include "universal/q_shared.h"

struct rbc_ragdoll;

enum : int {
    // The library's ragdoll constraints the joints come from.
    PHYS_MAX_HINGE_JOINTS = 256,
};

typedef rbc_ragdoll *PhysJoint;

// Null when the library has no constraint left or refuses the axes (a warning is printed).
PhysJoint Phys_JointCreateHinge(physObjId idA, physObjId idB, const vec3_t pivot, const vec3_t axis, float damping,
                                float minAngle, float maxAngle);
// The first axis is the swing axis; each further axis adds a limit of half its range.
PhysJoint Phys_JointCreateSwing(physObjId idA, physObjId idB, const vec3_t pivot, int numAxes, const vec3_t axes[3],
                                const float minAngles[], const float maxAngles[]);
void Phys_JointSetDampScale(PhysJoint joint, float value);
void Phys_JointSetDampRange(PhysJoint joint, const float range[2]);
