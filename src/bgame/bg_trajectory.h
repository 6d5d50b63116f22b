#pragma once
// Trajectories: the parametric motion an entity state carries for its origin and angles, so that
// both ends compute the value at any time from a few numbers.
#include "bgame/bg_entity_state.h"
#include "universal/q_shared.h"

enum trType_t : int {
    TR_STATIONARY = 0,
    TR_INTERPOLATE = 1,
    // Set by the server's mover code on a mover while it pushes other entities; not evaluable.
    TR_MOVER_PUSH = 2,
    TR_LINEAR = 3,
    TR_LINEAR_STOP = 4,
    TR_SINE = 5,
    TR_GRAVITY = 6,
    TR_LOW_GRAVITY = 7,
    TR_ACCELERATE = 8,
    TR_DECELERATE = 9,
    TR_PHYSICS = 10,
    // Linear in value; it has no rate.
    TR_LINEAR_VALUE_ONLY = 11,
    TR_RAGDOLL = 12,
    TR_RAGDOLL_GRAVITY = 13,
    TR_RAGDOLL_INTERPOLATE = 14,
    TR_MOON_GRAVITY = 15,
    NUM_TRTYPES = 16,
};

// The entry for callers: the types that stand still answer trBase without reading a dvar, the
// rest go through BG_EvaluateTrajectory.
void BG_EvaluateTrajectoryFast(const trajectory_t *tr, int atTime, vec3_t result);
// The value at atTime; an unknown type raises ERR_DROP.
void BG_EvaluateTrajectory(const trajectory_t *tr, int atTime, vec3_t result);
// The rate of change per second at atTime; an unknown type raises ERR_DROP.
void BG_EvaluateTrajectoryDelta(const trajectory_t *tr, int atTime, vec3_t result);
