#pragma once
// What the bots need of the path searches and the path following not built yet: the bot path
// search finds no path, so no path is ever followed.
#include <cstdint>

#include "universal/q_shared.h"

struct path_node_t;
struct path_t;

struct PathFindInput {
    path_t *pPath;
    const float *vStartPos;
    const float *vGoalPos;
    path_node_t *pNodeFrom;
    path_node_t *pNodeTo;
    int32_t bAllowNegotiationLinks;
    int32_t bAllowSpecialNegotiationLinks;
    int32_t bUseChokePoints;
    int32_t searchEntNum;
    int32_t eTeam;
    float fWidth;
    float fHeight;
};

int Bot_FindPath(PathFindInput *input);
void Path_UpdateLookahead(path_t *path, const vec3_t pos, bool bResetAmount, bool bTrim, bool bExtend,
                          bool bBetterLookahead);
