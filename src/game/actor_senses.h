#pragma once
// What an actor sees: sight from a position to a point.
#include "universal/q_shared.h"

struct actor_t;

// False past maxDistSq (when not 0) or the actor's sight distance; otherwise the sight trace from
// the position to the point, which the actor's own entity does not block.
bool Actor_CanSeePointFrom(actor_t *self, const vec3_t from, const vec3_t target, float maxDistSq, int options);
