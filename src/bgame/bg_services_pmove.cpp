#include "bgame/bg_services_pmove.h"

#include "bgame/bg_pmove.h"
#include "bgame/bg_slidemove.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "universal/assertive.h"

void PM_CheckDuck(pmove_t *pm, pml_t *pml)
{
}

void PM_UpdateProneOrientation(pmove_t *pm, pml_t *pml)
{
}

void PM_UpdateViewAngles(int localClientNum, player_state_t *ps, int msec, const user_cmd_t *cmd, uint8_t handler)
{
}

int PM_GetViewHeightLerpTime(const player_state_t *ps, int target, int down)
{
    if (target == PRONE_VIEWHEIGHT)
        return 600;
    if (target == CROUCH_VIEWHEIGHT)
        return down ? 200 : 400;
    return 200;
}

void PM_UpdateSprint(pmove_t *pm)
{
}

void PM_MeleeLungeStart(pmove_t *pm)
{
}

void PM_MeleeChargeMove(pmove_t *pm, pml_t *pml)
{
}

void PM_UpdateMeleeCharge(pmove_t *pm, pml_t *pml)
{
}

void PM_CrashLand(pmove_t *pm, pml_t *pml)
{
}

void PM_Footsteps(pmove_t *pm, pml_t *pml)
{
}

void PM_FootstepEvent(pmove_t *pm, pml_t *pml, int oldBob, int newBob, int allowed)
{
}

int PM_FootstepsAudible(pmove_t *pm, pml_t *pml)
{
    return 0;
}

void PM_SetIdleAnim(pmove_t *pm, pml_t *pml, int allowFlinch)
{
}

void PM_UpdateScriptedAnim(pmove_t *pm, pml_t *pml)
{
}

void PM_UpdateShellshockAnim(pmove_t *pm, pml_t *pml)
{
}

void PM_FoliageSounds(pmove_t *pm)
{
}

void BG_UpdatePlayerConditions(pmove_t *pm)
{
}

int BG_RunAnimScriptEvent(pmove_t *pm, int event, int isContinue, int force, int32_t *seed)
{
    // No animation script is loaded: no command plays.
    return -1;
}

int32_t PM_DtpSurfaceClass(pmove_t *pm, pml_t *pml)
{
    return 0;
}

bool PM_DtpAllowsMovement(pmove_t *pm)
{
    return true;
}

void PM_DtpCancel(pmove_t *pm)
{
}

void PM_DtpCheckMinSpeed(pmove_t *pm)
{
}

float PM_DtpSlideFrictionScale(pmove_t *pm, player_state_t *ps)
{
    return 1.0f;
}

bool PM_DtpCheck(pmove_t *pm, pml_t *pml)
{
    return false;
}

bool BG_IsDtpSliding(const player_state_t *ps)
{
    return false;
}

void PM_DtpAirMove(player_state_t *ps, pmove_t *pm)
{
}

void Jump_ClearState(player_state_t *ps)
{
}

bool Jump_Check(pmove_t *pm, pml_t *pml)
{
    return false;
}

bool Jump_ApplyLandingSlowdown(player_state_t *ps)
{
    return false;
}

bool Jump_GetStepHeight(player_state_t *ps, const vec3_t startOrigin, float *stepHeight)
{
    return false;
}

bool Jump_ReachedMaxHeight(const player_state_t *ps)
{
    return false;
}

void Jump_ClampVelocity(player_state_t *ps, const vec3_t plainOrigin)
{
}

float Jump_GetFrictionScale(player_state_t *ps)
{
    return 1.0f;
}

void Mantle_Check(pmove_t *pm, pml_t *pml)
{
}

void Mantle_Move(pmove_t *pm, player_state_t *ps, pml_t *pml)
{
}

void Mantle_ClearHintFlags(player_state_t *ps)
{
}

void BG_VehicleMove(pmove_t *pm, pml_t *pml)
{
}

void BG_InitPmoveTraceContext(pmove_t *pm, gjk_collision_client_t *outContext)
{
    outContext->key = pm;
    outContext->isServer = pm->handler == PMOVE_HANDLER_SERVER;
    outContext->contentMask = PLAYER_TRACE_CONTENTS_ALLOWED;
    outContext->passEntityNum = outContext->isServer ? pm->ps->clientNum : -1;
    outContext->queryKind = GJK_QUERY_KIND_PLAYER;
}

void Jump_RegisterDvars()
{
}

void Mantle_RegisterDvars()
{
}

void BG_RegisterDtpDvars()
{
}

void BG_RegisterVehicleAnimDvars()
{
}

void BG_RegisterWindDvars()
{
}

void BG_SteerMissileAngles(const user_cmd_t *, int, vec3_t)
{
}
