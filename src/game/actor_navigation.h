#pragma once
// The path an actor or a bot follows: up to 32 points of the path-node graph stored goal first,
// with the follower's progress and lookahead, and the small operations on it.
#include <cstdint>

#include "universal/q_shared.h"

struct actor_t;
struct actor_goal_t;
struct game_entity_t;
struct path_node_t;

enum : int {
    PATH_MAX_POINTS = 32,
};

enum : uint32_t {
    PATH_LOOKAHEAD_AT_END = 0x1,
    PATH_LOOKAHEAD_RAISED = 0x2,
    PATH_TRUNCATED = 0x4,
    PATH_NEGOTIATION_LINKS = 0x10,
    PATH_RESTORE_FAR = 0x20,
    PATH_LOOKAHEAD_AT_END_ALT = 0x40,
    PATH_PROGRESS_MOVED_BACK = 0x8000,
};

struct pathpoint_t {
    vec3_t vOrigPoint;
    float fDir2D[2];
    float fOrigLength;
    int32_t iNodeNum;
};

struct path_t {
    pathpoint_t pts[PATH_MAX_POINTS];
    int16_t wPathLen;
    int16_t wOrigPathLen;
    int16_t wDodgeCount;
    int16_t wNegotiationStartNode;
    int16_t lookaheadNextNode;
    int16_t wDodgeEntity;
    vec3_t vFinalGoal;
    vec3_t vStartPos;
    vec3_t lookaheadDir;
    vec3_t vLastLookaheadPos;
    float fLookaheadDist;
    float fLookaheadAmount;
    float fLookaheadDistToNextNode;
    int32_t lookaheadMinNodes;
    uint32_t flags;
    int32_t iPathTime;
    int32_t iPathEndTime;
    int32_t eTeam;
    float fCurrLength;
    vec3_t vCurrPoint;
    int32_t iGoalArrivalTime;
    float fStopAnimDistSq;
    uint8_t bStopAnimNotified;
    int16_t bUseChokePoints;
    int32_t iRandomPercent;
    int32_t owner;
    float fWidth;
    float fHeight;
};

// An animation script an actor runs: the function, a value its runner keeps, its name.
struct ai_animscript_t {
    const char *func;
    int32_t param;
    uint16_t name; // script string
};

// The incremental cut of a path at the first point from which a target is seen.
struct PathTrim {
    int32_t iIndex;
    int32_t iDelta;
};

void Path_Init(path_t *path);
void Path_Clear(path_t *path);
// Whether a path read from outside (a saved state) is one its followers can take: at least one
// point, counts and indices in range, nodes of the level's graph, finite values.
bool Path_IsSound(const path_t *path);
bool Path_Exists(const path_t *path);
bool Path_HasNegotiationNode(const path_t *path);
void Path_Backup(const path_t *path);
void Path_Restore(path_t *path);
void Path_IncrementNegotiationUsers(path_t *path);
void Path_DecrementNegotiationUsers(path_t *path);
// Direction and 2-D length of the segment arriving at the point from the next position.
float Path_CalcSegment(pathpoint_t *point, const vec3_t nextPos);
float Path_DistToPointLine(const pathpoint_t *pt, const vec3_t pos);
void Path_TrimGoalEnd(path_t *path, int n, bool keepGoal);
bool Path_ClipToGoal(path_t *path, const actor_goal_t *goal);
void Path_BeginTrimToVisible(const path_t *path, PathTrim *trim);
bool Path_TrimToVisibleStep(path_t *path, PathTrim *trim, actor_t *actor, const vec3_t target, float maxDistSq,
                            int sightOptions);
void Path_TrimAtBadPlace(path_t *path, int eTeam);
void Path_SetCurrentSegment(path_t *path, int i);
void Path_SetLengthAndGrowLookahead(path_t *path, int len, float amount);
// Room for count points from startIndex on: trims the goal end; the caller's point and index
// move back with it.
void Path_MakeRoomForPoints(path_t *path, int count, pathpoint_t **pointRef, int *startIndex);
int Path_GetAllowedStances(const path_t *path);
// The traverse script of the negotiation begin node; out's name takes a reference.
void Path_GetNegotiationAnimScript(const path_t *path, ai_animscript_t *out);

bool Path_IsLookaheadAtEnd(const path_t *path);
bool Path_IsLookaheadAtEndAlt(const path_t *path);
bool Path_AllowsNegotiationLinks(const path_t *path);
bool Path_CheckedHasNegotiation(const path_t *path);
bool Path_CurrentSegmentDescends(const path_t *path);
bool Path_CurrentLinkDisconnected(const path_t *path);
bool Path_NeedsRepath(const path_t *path);
bool Path_LookaheadAmountOutOfRange(const path_t *path);
bool Path_IsLookaheadAmountSpent(const path_t *path);
bool Path_CanExtendLookahead(const path_t *path);
