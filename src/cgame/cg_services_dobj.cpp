#include "cgame/cg_services_dobj.h"

int CG_GetPredictedPlayerEntNum(int)
{
    return -1;
}
