#include "cgame/cg_services_entities.h"

int CG_GetClientTime(int localClientNum)
{
    return 0;
}
