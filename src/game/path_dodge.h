#pragma once
// A side-step spliced into the front of a path: the follower walks to the dodge start and end
// beside an obstacle and rejoins the path, every leg checked against the listed entities and the
// world first.
#include "game/actor_navigation.h"
#include "universal/q_shared.h"

bool Path_AttemptDodge(path_t *path, const vec3_t pos, const vec3_t vDodgeStart, const vec3_t vDodgeEnd,
                       int startIndex, const int *entities, int count, int passEntNum, int contentMask,
                       bool bSideStep);
