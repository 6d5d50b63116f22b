/*
 * Serves the multiplayer builtins' screen effect requests and notes each one in a shared log.
 * Water sheeting is passed on to the client game, the fog query answers -1, and the effect
 * attachment is only noted.
 */
#include "cgame/cscr_services_mp.h"

#include "cgame/cg_dof.h"
#include "cgame/cg_services_calllog.h"

namespace {

// Shared by every service here and not split by local client, so a test should clear it before
// counting calls.
CgServiceCallLog s_log;

} // namespace

void CG_StartWaterSheetingFx(int localClientNum, int durationMs, float radius)
{
    s_log.Note("CG_StartWaterSheetingFx %i %i %g", localClientNum, durationMs, radius);
    CG_StartWaterSheeting(localClientNum, durationMs, radius);
}

void CG_StopWaterSheetingFx(int localClientNum, int fadeMs)
{
    s_log.Note("CG_StopWaterSheetingFx %i %i", localClientNum, fadeMs);
    CG_StopWaterSheeting(localClientNum, fadeMs);
}

int R_GetWorldFogScriptId(const float *, uint32_t mask)
{
    // The world's fog volume records carry no script id yet: no volume is a scripted one.
    s_log.Note("R_GetWorldFogScriptId %u", mask);
    return -1;
}

void DynEnt_AttachEffect(const FxEffectDef *, int dynEntId)
{
    s_log.Note("DynEnt_AttachEffect %i", dynEntId);
}

const std::vector<std::string> &CScr_MPServiceCallsForTest()
{
    return s_log.Calls();
}

void CScr_ClearMPServiceCallsForTest()
{
    s_log.Clear();
}
