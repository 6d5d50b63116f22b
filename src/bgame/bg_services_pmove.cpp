#include "bgame/bg_services_pmove.h"

#include "bgame/bg_pmove.h"
#include "universal/assertive.h"

enum : int {
    SHELLSHOCK_PARMS_COUNT = 16,
};

static const shellshock_parms_t s_shellshockParms[SHELLSHOCK_PARMS_COUNT] = {};

const shellshock_parms_t *BG_GetShellshockParms(int index)
{
    ASSERT_MSG((index >= 0 && index < 16), "(index) = %i", index);
    if (index < 0 || index >= SHELLSHOCK_PARMS_COUNT)
        index = 0;
    return &s_shellshockParms[index];
}

void PM_WalkMove(pmove_t *pm, pml_t *pml)
{
}

void PM_AirMove(pmove_t *pm, pml_t *pml)
{
}

void PM_WaterMove(pmove_t *pm, pml_t *pml)
{
}

void PM_LadderMove(pml_t *pml, pmove_t *pm)
{
}

void PM_NoclipMove(pmove_t *pm, pml_t *pml)
{
}

void PM_UfoMove(pmove_t *pm, pml_t *pml)
{
}

void PM_SpectatorMove(pml_t *pml, pmove_t *pm)
{
}

void PM_CheckLadderMove(pml_t *pml, pmove_t *pm)
{
}

void PM_LastStandSlide(player_state_t *ps, pml_t *pml)
{
}

void PM_JetgunPush(pmove_t *pm, pml_t *pml)
{
}

void PM_PlayerPush(pmove_t *pm, pml_t *pml)
{
}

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

void PM_StepSlideMove(pmove_t *pm, pml_t *pml, int gravity)
{
}

void Jump_ClearState(player_state_t *ps)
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

void BG_EvaluateMoverPosition(int side, int localClientNum, int moverNum, int fromTime, int toTime, vec3_t inoutOrigin,
                              vec3_t inoutAngles)
{
    // No mover keeps a position history yet: nothing moves.
}

void AdjustMovers(int side, int localClientNum, int time, int relink)
{
}

void RestoreMovers(int side, int localClientNum, int relink)
{
}

void BG_VehicleMove(pmove_t *pm, pml_t *pml)
{
}

void BG_ClipFreeCamToHeliPatches(vec3_t inoutPos, const vec3_t prevPos, vec3_t outVelocity, const vec3_t fallbackPos)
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

void GjkCollision_Begin(gjk_collision_client_t *client, const vec3_t origin)
{
}

void GjkCollision_End(gjk_collision_client_t *client, const vec3_t origin)
{
}

// The player's pmove record behind a description; none outside a command.
static pmove_t *GjkCollision_GetPmove(gjk_collision_client_t *context)
{
    return context ? static_cast<pmove_t *>(const_cast<void *>(context->key)) : nullptr;
}

static void GjkCollision_SweepBox(gjk_collision_client_t *context, TraceResults *result, const vec3_t start,
                                  const vec3_t end, const vec3_t mins, const vec3_t maxs, int passEntityNum,
                                  int contentMask)
{
    pmove_t *pm = GjkCollision_GetPmove(context);
    if (!pm) {
        *result = {};
        result->fraction = 1.0f;
        return;
    }
    PM_trace(pm, result, start, mins, maxs, end, passEntityNum, contentMask);
}

void GjkCollision_Trace(gjk_collision_client_t *context, TraceResults *result, const vec3_t start, const vec3_t end,
                        const vec3_t mins, const vec3_t maxs, int passEntityNum, int contentMask)
{
    GjkCollision_SweepBox(context, result, start, end, mins, maxs, passEntityNum, contentMask);
}

void GjkCollision_GroundTrace(gjk_collision_client_t *context, TraceResults *result, const vec3_t start,
                              const vec3_t end, const vec3_t mins, const vec3_t maxs, int passEntityNum,
                              int contentMask, float *hitFraction)
{
    GjkCollision_SweepBox(context, result, start, end, mins, maxs, passEntityNum, contentMask);
    *hitFraction = result->fraction;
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

void BG_RegisterRiotShieldDvars()
{
}

void BG_RegisterVehicleAnimDvars()
{
}

void BG_RegisterWindDvars()
{
}
