#pragma once
// The placement routine of inverse kinematics that the physics library uses.
#include "zk/physics/include/phys_math.h"

// Q expressed in P's frame: Q's axis rows and (Q's origin - P's origin) taken into P's axes.
// out may be P.
void phys_relative_placement(phys_transform *out, const phys_transform &P, const phys_transform &Q);
