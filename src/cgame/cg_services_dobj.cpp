/*
 * Answers -1 unless client 0 has both globals and a snapshot; other client numbers never reach the
 * accessor.
 */
#include "cgame/cg_services_dobj.h"

#include "cgame/cg_main.h"

int CG_GetPredictedPlayerEntNum(int localClientNum)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    return cgameGlob && cgameGlob->snap ? cgameGlob->predictedPlayerState.clientNum : -1;
}
