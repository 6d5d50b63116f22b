#include "cgame/cg_lean.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_pmove.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/cl_input.h"
#include "qcommon/dvar.h"

namespace {

int s_leanCount;

int LeanCountMin()
{
    return cl_leanCountMin ? Dvar_GetInt(cl_leanCountMin) : 0;
}

} // namespace

void CG_ResetLeanCount()
{
    s_leanCount = 0;
}

void CG_CountLean()
{
    if (LeanCountMin() != 0)
        ++s_leanCount;
}

bool CG_LeanCountReached()
{
    const int needed = LeanCountMin();
    return needed != 0 && s_leanCount >= needed;
}

bool CG_CanLean(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !player_standingViewHeight)
        return false;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // The bit the query tests is the movement's sprint flag; the lean keys do not ask it, since it
    // would allow leaning only while sprinting.
    return ps.viewHeightCurrent >= static_cast<float>(Dvar_GetInt(player_standingViewHeight)) &&
           (ps.pm_flags & PMF_SPRINTING) != 0;
}
