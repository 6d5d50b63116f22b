#include "bgame/bg_services_pmove.h"

#include "bgame/bg_pmove.h"
#include "bgame/bg_slidemove.h"
#include "universal/com_vector.h"
#include "universal/assertive.h"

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

void BG_StartBodyPartAnim(player_state_t *ps, int animIndex, int bodyPart, int duration, int setTimer, int isContinue,
                          int force)
{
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

void Mantle_CapViewYaw(player_state_t *ps)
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

void Mantle_RegisterDvars()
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

void BG_SteerMissileAngles(const user_cmd_t *, int, vec3_t)
{
}
