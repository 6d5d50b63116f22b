/*
 * Answers the rank queries with fixed values; the XP argument is ignored.
 */
#include "client/cl_services_rank.h"

#include <climits>

int CL_GetRankForXp(int xp)
{
    (void)xp;
    return 0;
}

int CL_GetMaxPrestige()
{
    return -1;
}

int CL_GetHighestRankXp()
{
    return INT_MAX;
}
