#pragma once
// Path following: the follower's progress point on its path and the lookahead, a point further
// along whose distance is an area budget (each segment adds its length times the follower's
// distance from its line), grown while the prediction trace finds the way clear, cut when not.
#include "game/actor_navigation.h"
#include "universal/q_shared.h"

struct actor_t;

void Path_UpdateLookahead(path_t *path, const vec3_t pos, bool bResetAmount, bool bTrim, bool bExtend,
                          bool bBetterLookahead);
void Path_ResetLookahead(path_t *path, const vec3_t pos, bool bTrim);
void Path_InitialLookahead(path_t *path, const vec3_t start);
void Path_CarryOverLookahead(path_t *path, const vec3_t newStart);
void Path_SubtractTraversedArea(path_t *path, const vec3_t pos);
void Path_TrimCompletedPath(path_t *path, const vec3_t pos);
void Path_RestoreCompletedPath(path_t *path, const vec3_t pos);
void Path_SkipPassedPoint(path_t *path, const vec3_t oldPos, const vec3_t newPos);
void Path_SetLookaheadAmount(path_t *path, float amount);
void Path_IncreaseLookaheadAmount(path_t *path);
bool Path_RemainingLongerThan(const path_t *path, float dist);
bool Path_EndWithinDist(const path_t *path, float dist);
bool Path_LookaheadAgeCheck(const path_t *path, const float *dir2D);
bool Path_GetNearLookaheadPoint(const path_t *path, const vec3_t pos, vec3_t out);
void Path_DebugDraw(const path_t *path, const vec3_t pos, bool bDrawLookahead);
bool Actor_BeginNegotiationTraversal(actor_t *actor);
// The post-think's step of a path the animation moves the actor along: skip what it passed.
void Actor_AdvancePath(actor_t *self);
