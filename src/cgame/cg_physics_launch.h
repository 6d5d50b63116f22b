#pragma once
// A client physics copy of a model thrown into the world: a loose model entity with the model's
// physics preset, launched at a point with an impulse.
#include "universal/q_shared.h"

struct XModel;

// The model's copy at origin turned by angles, launched with the impulse vector at the point
// (the centre of mass when null). Returns the copy's id, or -1 when the model has no physics
// preset, a value is not finite or no slot is free.
int CG_LaunchPhysicsModel(int localClientNum, XModel *model, const vec3_t origin, const vec3_t angles,
                          const vec3_t launchPoint, const vec3_t launchVector, int launchKind);
