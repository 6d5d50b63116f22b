#include "client/cl_services_rank.h"

int CL_GetRankForXp(int xp)
{
    (void)xp;
    return 0;
}

int CL_GetMaxPrestige()
{
    return -1;
}
