/*
 * Neither function reads its arguments: the search answers 0 and the lookahead leaves the path
 * unchanged.
 */
#include "game/path_services_botpath.h"

int Bot_FindPath(PathFindInput *input)
{
    return 0;
}

void Path_UpdateLookahead(path_t *path, const vec3_t pos, bool bResetAmount, bool bTrim, bool bExtend,
                          bool bBetterLookahead)
{
}
