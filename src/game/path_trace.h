#pragma once
// The prediction trace: whether a mover can walk straight from one point to another, sweeping its
// box over the ground (up small ledges, down to the floor after each move, never up steep
// ground), other actors passed according to how they move.
#include "game/actor_navigation.h"
#include "universal/q_shared.h"

enum : int {
    PATH_TRACE_CLEAR = 0,
    PATH_TRACE_BLOCKED_WORLD = 1,
    PATH_TRACE_BLOCKED_ENTITY = 2,
};

enum : int {
    PATH_TRACE_CONTENTS = 0x820011,
    PATH_TRACE_DODGE_CONTENTS = 0x2820011,
    PATH_TRACE_WIDE_CONTENTS = 0x211,
};

struct moveclip_t;
// A clip of the box moved from start to end, centred as the entity box tests expect.
void Path_InitBoxClip(moveclip_t *clip, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs);
float Path_StepHeightForWidth(float width);
bool Path_PredictionTraceForPath(const path_t *path, const vec3_t start, const vec3_t end);
bool pathpredictiontrace(const vec3_t start, const vec3_t end, int passEntNum, int contentMask, vec3_t out,
                         float stepHeight, bool bAllowShrink, float width, float height, bool bFlying,
                         bool bIgnoreActors);
int Path_TraceAgainstEntities(const vec3_t start, const vec3_t end, const int *entities, int count, int passEntNum,
                              int contentMask, vec3_t out);
